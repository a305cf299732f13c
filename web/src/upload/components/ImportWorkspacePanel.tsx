import { formatFileSize } from "../../shared/localFile";
import { useUploadState, useUploadStore } from "../uploadContext";
import { chooseWorkspace, initializeWorkspace, openWorkspaceFolder, scanWorkspace } from "../uploadWorkspace";
import { workspaceMissingText } from "../uploadTextRules";

export function ImportWorkspacePanel() {
  const upload = useUploadState();
  const scan = useUploadStore((s) => s.workspace);
  const busy = useUploadStore((s) => s.workspaceBusy);
  const missing = scan ? workspaceMissingText(scan) : "";
  const figures: [string | number, string][] = scan
    ? [
        [scan.initialized ? "已初始化" : "未初始化", "工作区状态"],
        [scan.audioCount, "音频"],
        [scan.lyricCount, "歌词"],
        [scan.artistImageCount, "歌手头像"],
        [scan.artists.length, "歌手资料"],
        [scan.albumImageCount, "专辑封面"],
        [scan.albums.length, "专辑资料"],
        [scan.templateSongCount, "模板歌曲"],
        [formatFileSize(scan.totalBytes), "总大小"],
      ]
    : [];
  return (
    <section className="settings-card import-workspace-card" aria-label="资料包工作区">
      <h2>资料包工作区</h2>
      <p>选择一个长期复用的本地文件夹。客户端会初始化目录和 Excel 可打开的 CSV 模板，不会覆盖你已经填写的资料和文件。</p>
      <div className="import-workspace-path">
        <span>当前目录</span>
        <strong title={scan?.directory}>{scan?.directory ?? "未选择"}</strong>
      </div>
      <div className="import-workspace-actions">
        <button type="button" className="primary-button" disabled={busy} onClick={() => void chooseWorkspace(upload)}>
          选择资料包文件夹
        </button>
        <button type="button" className="ghost-button" disabled={!scan || busy} onClick={() => void initializeWorkspace(upload)}>
          初始化/补齐结构
        </button>
        <button type="button" className="ghost-button" disabled={!scan} onClick={() => void openWorkspaceFolder(upload)}>
          打开文件夹
        </button>
        <button type="button" className="primary-button" disabled={!scan || busy} onClick={() => void scanWorkspace(upload)}>
          {busy ? "处理中..." : "扫描资料包"}
        </button>
      </div>
      {scan && (
        <div className="import-workspace-summary">
          {figures.map(([value, caption]) => (
            <div className="import-workspace-figure" key={caption}>
              <strong>{value}</strong>
              <span>{caption}</span>
            </div>
          ))}
        </div>
      )}
      {missing && <p className="import-workspace-missing">{missing}</p>}
    </section>
  );
}
