import { useEffect, useState } from "react";
import { Captions, Database, Info, MessageSquareText, Music2, Server, ShieldAlert, Wrench, type LucideIcon } from "lucide-react";
import { useIsLoggedIn, useSignedInPhone } from "../auth";
import { readItem, writeItem } from "../native/storage";
import { SETTINGS_TAB_EVENT, SETTINGS_TAB_KEY } from "./settingsKeys";
import { initialSettingsTab, settingsTabOf, SETTINGS_TABS, type SettingsTab } from "./settingsRules";
import { useToast } from "../shared/useToast";
import { useSettingsPage } from "./useSettingsPage";
import { AboutTab } from "./components/AboutTab";
import { AccountTab } from "./components/AccountTab";
import { DeletionDialog } from "./components/DeletionDialog";
import { DownloadsTab } from "./components/DownloadsTab";
import { FeedbackTab } from "./components/FeedbackTab";
import { LyricsTab } from "./components/LyricsTab";
import { MaintenanceTab } from "./components/MaintenanceTab";
import { PasswordDialog } from "./components/PasswordDialog";
import { PlaybackTab } from "./components/PlaybackTab";
import { ServerTab } from "./components/ServerTab";
import { SettingsToast } from "../shared/components/SettingsToast";
import "../shared/settings.css";

const TAB_ICONS: Record<SettingsTab, LucideIcon> = {
  server: Server,
  playback: Music2,
  lyrics: Captions,
  downloads: Database,
  feedback: MessageSquareText,
  account: ShieldAlert,
  maintenance: Wrench,
  about: Info,
};

function useSettingsTab(): [SettingsTab, (tab: SettingsTab) => void] {
  const [tab, setTab] = useState<SettingsTab>(() => initialSettingsTab(readItem(SETTINGS_TAB_KEY)));
  const choose = (next: SettingsTab) => {
    writeItem(SETTINGS_TAB_KEY, next);
    setTab(next);
  };
  useEffect(() => {
    const onTab = (event: Event) => {
      const next = settingsTabOf((event as CustomEvent).detail);
      if (next) {
        writeItem(SETTINGS_TAB_KEY, next);
        setTab(next);
      }
    };
    window.addEventListener(SETTINGS_TAB_EVENT, onTab);
    return () => window.removeEventListener(SETTINGS_TAB_EVENT, onTab);
  }, []);
  return [tab, choose];
}

export interface SettingsPageProps {
  /** Drops what the local list took from the metadata cache, once the cache is cleared. */
  onLocalMetadataCleared?: () => void | Promise<void>;
}

export function SettingsPage({ onLocalMetadataCleared }: SettingsPageProps) {
  const [tab, setTab] = useSettingsTab();
  const toast = useToast();
  const page = useSettingsPage(tab, toast.show, onLocalMetadataCleared);
  const signedIn = useIsLoggedIn();
  const phone = useSignedInPhone();
  const [dialog, setDialog] = useState<"password" | "delete" | null>(null);

  const afterDeletion = (text: string) => {
    setDialog(null);
    setTab("server");
    toast.show(text);
  };

  return (
    <section className="settings-page">
      <div className="settings-page-header">
        <h1>系统设置</h1>
      </div>
      <div className="settings-tabs" role="tablist" aria-label="系统设置">
        {SETTINGS_TABS.map(({ id, label }) => {
          const Icon = TAB_ICONS[id];
          return (
            <button
              key={id}
              type="button"
              role="tab"
              aria-selected={tab === id}
              className={tab === id ? "active" : ""}
              onClick={() => setTab(id)}
            >
              <Icon size={16} />
              {label}
            </button>
          );
        })}
      </div>
      <div className="settings-tab-panel" role="tabpanel">
        {tab === "server" && <ServerTab server={page.server} />}
        {tab === "playback" && <PlaybackTab />}
        {tab === "lyrics" && <LyricsTab />}
        {tab === "downloads" && <DownloadsTab downloads={page.downloads} toast={toast.show} />}
        {tab === "feedback" && <FeedbackTab feedback={page.feedback} />}
        {tab === "account" && <AccountTab signedIn={signedIn} onOpen={setDialog} />}
        {tab === "maintenance" && <MaintenanceTab maintenance={page.maintenance} />}
        {tab === "about" && <AboutTab />}
      </div>
      {dialog === "password" && <PasswordDialog signedIn={signedIn} onClose={() => setDialog(null)} toast={toast.show} />}
      {dialog === "delete" && (
        <DeletionDialog signedIn={signedIn} signedInPhone={phone} onClose={() => setDialog(null)} onDeleted={afterDeletion} />
      )}
      <SettingsToast text={toast.text} onClose={toast.hide} />
    </section>
  );
}
