import { X } from "lucide-react";
import { useRef } from "react";
import { ModalFocus } from "../../shared/components/ModalFrame";

export function ClearQueueDialog({ onClose, onConfirm }: { onClose: () => void; onConfirm: () => void }) {
  const box = useRef<HTMLDivElement | null>(null);
  return (
    <ModalFocus box={() => box.current}>
      <div className="modal-backdrop upload-confirm-backdrop" onMouseDown={(event) => event.target === event.currentTarget && onClose()}>
        <div ref={box} className="upload-confirm-dialog" role="dialog" aria-modal="true" aria-labelledby="upload-clear-title" tabIndex={-1}>
          <div className="upload-confirm-head">
            <h2 id="upload-clear-title">清空上传队列</h2>
            <button type="button" className="icon-button" title="关闭" aria-label="关闭" onClick={onClose}>
              <X size={16} />
            </button>
          </div>
          <p>确定清空整个上传队列吗？这只会移除当前整理队列，不会删除已经上传到音乐库的歌曲。</p>
          <div className="upload-confirm-actions">
            <button type="button" className="ghost-button" onClick={onClose}>
              取消
            </button>
            <button type="button" className="ghost-button danger" onClick={onConfirm}>
              确认清空
            </button>
          </div>
        </div>
      </div>
    </ModalFocus>
  );
}
