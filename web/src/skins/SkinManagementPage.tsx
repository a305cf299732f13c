import { useEffect, useState } from "react";
import { Monitor, RotateCcw, SlidersHorizontal } from "lucide-react";
import { useShallow } from "zustand/react/shallow";
import { SettingsToast } from "../shared/components/SettingsToast";
import { SettingsToggle } from "../shared/components/SettingsToggle";
import { useToast } from "../shared/useToast";
import {
  IMMERSIVE_SOURCES,
  IMMERSIVE_STYLES,
  resolveImmersiveStyle,
  useImmersiveStyleStore,
  type ImmersiveGlobalStyle,
} from "../shared/immersiveStyle";
import {
  ALREADY_DEFAULT_TEXT,
  isDefaultSkinConfig,
  readSkinTab,
  reducedMotionText,
  RESET_DONE_TEXT,
  sourceChoiceText,
  styleChoiceText,
  themeChoiceText,
  writeSkinTab,
  type SkinTab,
} from "./skinRules";
import { THEMES, type Theme } from "../shared/theme";
import "../shared/settings.css";
import "./skinManagement.css";

function InUse() {
  return <span className="skin-in-use">使用中</span>;
}

function MainSkins({ theme, choose }: { theme: Theme; choose: (theme: Theme) => void }) {
  return (
    <div className="skin-card-grid">
      {THEMES.map((skin) => (
        <button
          key={skin.value}
          type="button"
          className={`skin-card${skin.value === theme ? " active" : ""}`}
          aria-pressed={skin.value === theme}
          title={skin.description}
          onClick={() => choose(skin.value)}
        >
          <span className={`skin-preview skin-preview-${skin.value}`} aria-hidden="true">
            <span className="skin-preview-rail" />
            <span className="skin-preview-header" />
            <span className="skin-preview-tile" />
            <span className="skin-preview-footer" />
          </span>
          <span className="skin-card-name">{skin.name}</span>
          {skin.value === theme && <InUse />}
        </button>
      ))}
    </div>
  );
}

function ImmersiveSettings({ theme, toast }: { theme: Theme; toast: (text: string) => void }) {
  const { source, style, reduced, setSource, setStyle, setReduced } = useImmersiveStyleStore(
    useShallow((state) => ({
      source: state.immersiveStyleSource,
      style: state.immersiveGlobalStyle,
      reduced: state.immersiveReducedMotion,
      setSource: state.setImmersiveStyleSource,
      setStyle: state.setImmersiveGlobalStyle,
      setReduced: state.setImmersiveReducedMotion,
    })),
  );
  const followsCover = source === "cover";
  const previewOf = (value: ImmersiveGlobalStyle) => resolveImmersiveStyle("global", value, theme);

  return (
    <>
      <div className="skin-section">
        <h3>风格跟随方式</h3>
        <div className="skin-source-grid">
          {IMMERSIVE_SOURCES.map((item) => (
            <button
              key={item.value}
              type="button"
              className={`skin-source-card${item.value === source ? " active" : ""}`}
              aria-pressed={item.value === source}
              onClick={() => {
                if (item.value !== source) setSource(item.value);
                toast(sourceChoiceText(source, item.value));
              }}
            >
              <strong>{item.name}</strong>
              {item.value === source && <InUse />}
            </button>
          ))}
        </div>
      </div>
      <div className="skin-section">
        <h3>全局皮肤下的静态风格</h3>
        <div className="skin-style-grid">
          {IMMERSIVE_STYLES.map((item) => (
            <button
              key={item.value}
              type="button"
              className={`skin-style-card${item.value === style ? " active" : ""}`}
              aria-pressed={item.value === style}
              disabled={followsCover}
              onClick={() => {
                if (item.value !== style) setStyle(item.value);
                toast(styleChoiceText(style, item.value));
              }}
            >
              <span className={`skin-record skin-record-${previewOf(item.value)}`} aria-hidden="true" />
              <span className="skin-style-text">
                <strong>{item.name}</strong>
                <span>{item.description}</span>
                {item.value === "auto" && <span className="skin-default-mark">默认</span>}
              </span>
            </button>
          ))}
        </div>
      </div>
      <div className="skin-section">
        <h3>沉浸页动效</h3>
        <p className="settings-card-note">如果觉得唱片旋转、弹窗位移或氛围色过渡太晃，可以只在应用内减少沉浸页动效。</p>
        <div className="skin-motion-row">
          <SettingsToggle
            checked={reduced}
            label="减少沉浸页动效"
            onChange={(on) => {
              setReduced(on);
              toast(reducedMotionText(on));
            }}
          />
          <span className={`skin-motion-badge${reduced ? " on" : ""}`}>{reduced ? "已减少" : "正常"}</span>
        </div>
      </div>
    </>
  );
}

export function SkinManagementPage({ theme, onThemeChange }: { theme: Theme; onThemeChange: (theme: Theme) => void }) {
  const [tab, setTab] = useState<SkinTab>(readSkinTab);
  const toast = useToast();

  useEffect(() => writeSkinTab(tab), [tab]);

  const chooseTheme = (chosen: Theme) => {
    if (chosen !== theme) onThemeChange(chosen);
    toast.show(themeChoiceText(theme, chosen));
  };

  const reset = () => {
    const immersive = useImmersiveStyleStore.getState();
    const config = {
      theme,
      source: immersive.immersiveStyleSource,
      style: immersive.immersiveGlobalStyle,
      reducedMotion: immersive.immersiveReducedMotion,
    };
    if (isDefaultSkinConfig(config)) {
      toast.show(ALREADY_DEFAULT_TEXT);
      return;
    }
    onThemeChange("dark");
    immersive.resetImmersiveStyle();
    toast.show(RESET_DONE_TEXT);
  };

  return (
    <section className="settings-page skin-management-page">
      <div className="settings-page-header">
        <h1>皮肤管理</h1>
        <button type="button" className="ghost-button" onClick={reset}>
          <RotateCcw size={16} />
          恢复默认
        </button>
      </div>
      <div className="settings-tabs" role="tablist" aria-label="皮肤管理">
        <button
          type="button"
          role="tab"
          aria-selected={tab === "main"}
          className={tab === "main" ? "active" : ""}
          onClick={() => setTab("main")}
        >
          <Monitor size={16} />
          主界面皮肤
        </button>
        <button
          type="button"
          role="tab"
          aria-selected={tab === "immersive"}
          className={tab === "immersive" ? "active" : ""}
          onClick={() => setTab("immersive")}
        >
          <SlidersHorizontal size={16} />
          沉浸页风格
        </button>
      </div>
      <div className="settings-card" role="tabpanel">
        {tab === "main" ? <MainSkins theme={theme} choose={chooseTheme} /> : <ImmersiveSettings theme={theme} toast={toast.show} />}
      </div>
      <SettingsToast text={toast.text} onClose={toast.hide} />
    </section>
  );
}
