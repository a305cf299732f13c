import { progressPercent, progressText, progressTitle, type UploadProgress } from "../uploadTextRules";

export function UploadProgressPanel({ progress, running, paused }: { progress: UploadProgress; running: boolean; paused: boolean }) {
  if (progress.total <= 0) return null;
  const percent = progressPercent(progress);
  return (
    <div className="upload-progress-panel">
      <div className="upload-progress-head">
        <strong>{progressTitle(running, paused)}</strong>
        <span>{progressText(progress)}</span>
      </div>
      <div
        className="upload-progress-track"
        role="progressbar"
        aria-label="上传进度"
        aria-valuenow={percent}
        aria-valuemin={0}
        aria-valuemax={100}
      >
        <div className="upload-progress-bar" style={{ width: `${percent}%` }} />
      </div>
    </div>
  );
}
