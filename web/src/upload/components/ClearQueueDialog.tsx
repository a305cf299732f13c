import { ModalFrame } from "../../shared/components/ModalFrame";

export function ClearQueueDialog({ onClose, onConfirm }: { onClose: () => void; onConfirm: () => void }) {
  return (
    <ModalFrame
      backdropClassName="modal-backdrop upload-confirm-backdrop"
      className="upload-confirm-dialog"
      headClassName="upload-confirm-head"
      headBare
      title="清空上传队列"
      titleId="upload-clear-title"
      text="确定清空整个上传队列吗？这只会移除当前整理队列，不会删除已经上传到音乐库的歌曲。"
      closeClassName="icon-button"
      closeTooltip
      onClose={onClose}
      insidePress="target"
    >
      <div className="upload-confirm-actions">
        <button type="button" className="ghost-button" onClick={onClose}>
          取消
        </button>
        <button type="button" className="ghost-button danger" onClick={onConfirm}>
          确认清空
        </button>
      </div>
    </ModalFrame>
  );
}
