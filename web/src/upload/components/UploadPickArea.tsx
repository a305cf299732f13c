import { FolderOpen, MoreHorizontal, Music2, UploadCloud } from "lucide-react";
import { useRef, useState } from "react";
import { BrowserAudioInput, useLocalAudioPick } from "../../shared/components/LocalAudioPick";
import { useOutsidePress } from "../../shared/useOutsidePress";
import { UPLOAD_MODES } from "../uploadEntryRules";
import { setUploadMode } from "../uploadEdits";
import { addBrowserFiles, pickAudioFiles, pickAudioFolder } from "../uploadIntake";
import { useUploadState, useUploadStore } from "../uploadContext";
import { setUploadState } from "../uploadStore";

export function UploadPickArea({ workspaceShown, onToggleWorkspace }: { workspaceShown: boolean; onToggleWorkspace: () => void }) {
  const upload = useUploadState();
  const picking = useUploadStore((s) => s.picking);
  const mode = useUploadStore((s) => s.mode);
  const [open, setOpen] = useState(false);
  const box = useRef<HTMLDivElement>(null);
  useOutsidePress(open, [box], () => setOpen(false));
  const { input, pick } = useLocalAudioPick(() => pickAudioFiles(upload));

  const pickFiles = () => {
    // Each pick starts without the last notice or error.
    setUploadState(upload, { notice: "", error: "" });
    void pick();
  };

  return (
    <div className="upload-hero upload-dropzone">
      <div className="upload-hero-icon">
        <UploadCloud size={22} />
      </div>
      <div className="upload-hero-body">
        <p>选择文件后直接整理，确认无误就一键上传</p>
        <div className="upload-hero-actions">
          <button type="button" className="primary-button" disabled={picking} onClick={pickFiles}>
            <Music2 size={15} />
            {picking ? "读取中..." : "选择音频文件"}
          </button>
          <button type="button" className="ghost-button" disabled={picking} onClick={() => void pickAudioFolder(upload)}>
            <FolderOpen size={15} />
            选择文件夹
          </button>
          <div className="upload-menu-box" ref={box}>
            <button type="button" className="ghost-button" aria-expanded={open} onClick={() => setOpen(!open)}>
              <MoreHorizontal size={15} />
              更多
            </button>
            {open && (
              <div className="upload-menu upload-menu-left" role="menu">
                <button
                  type="button"
                  role="menuitem"
                  onClick={() => {
                    onToggleWorkspace();
                    setOpen(false);
                  }}
                >
                  {workspaceShown ? "收起资料包导入" : "资料包导入"}
                </button>
              </div>
            )}
          </div>
          <BrowserAudioInput input={input} testId="upload-file-input" onFiles={(files) => void addBrowserFiles(upload, files)} />
        </div>
        <div className="upload-mode">
          <span>识别方式</span>
          <div className="upload-mode-buttons" role="group" aria-label="上传识别方式">
            {UPLOAD_MODES.map((m) => (
              <button
                type="button"
                key={m.value}
                className={mode === m.value ? "active" : ""}
                aria-pressed={mode === m.value}
                onClick={() => setUploadMode(upload, m.value)}
              >
                {m.label}
              </button>
            ))}
          </div>
          <p className="upload-mode-hint">{UPLOAD_MODES.find((m) => m.value === mode)?.hint}</p>
        </div>
      </div>
    </div>
  );
}
