import { CircleHelp, RefreshCw } from "lucide-react";
import { refreshUploadCatalogue } from "../uploadEdits";
import { useUploadState } from "../uploadContext";

const TIPS = [
  "选择音频文件或文件夹后，系统会自动识别歌手、专辑和歌曲名。",
  "点击“上传入库”时会自动检查容量，不需要单独预检。",
  "歌词支持 .lrc、.txt、.krc，和音频同名放在同一目录时会自动匹配。",
  "资料包导入在“更多”里，适合长期复用的本地整理目录。",
];

export function UploadHeader({
  queued,
  pending,
  completed,
  loading,
  refreshDisabled,
}: {
  queued: number;
  pending: number;
  completed: number;
  loading: boolean;
  refreshDisabled: boolean;
}) {
  const upload = useUploadState();
  return (
    <header className="page-header">
      <div className="upload-title">
        <h1>上传与整理</h1>
        <button type="button" className="help-tip-button" aria-label="查看上传建议">
          <CircleHelp size={15} />
          <span className="help-popover" role="tooltip">
            <strong>上传整理建议</strong>
            {TIPS.map((tip) => (
              <span key={tip}>{tip}</span>
            ))}
          </span>
        </button>
      </div>
      <div className="header-stats">
        <button
          type="button"
          className="ghost-button"
          disabled={loading || refreshDisabled}
          onClick={() => void refreshUploadCatalogue(upload)}
        >
          <RefreshCw size={15} />
          {loading ? "刷新中" : "刷新云端资料"}
        </button>
        <div className="header-stat">
          <strong>{queued}</strong>
          <span>队列</span>
        </div>
        <div className="header-stat">
          <strong>{pending}</strong>
          <span>待上传</span>
        </div>
        <div className="header-stat">
          <strong>{completed}</strong>
          <span>本次完成</span>
        </div>
      </div>
    </header>
  );
}
