import { useEffect, useId, useRef } from "react";
import { LogOut, Minus, X } from "lucide-react";
import { ModalFocus } from "../shared/components/ModalFrame";

export interface CloseChoiceDialogProps {
  remember: boolean;
  onRememberChange: (remember: boolean) => void;
  onChoose: (choice: "minimize" | "quit") => void;
  onDismiss: () => void;
}

export function CloseChoiceDialog({ remember, onRememberChange, onChoose, onDismiss }: CloseChoiceDialogProps) {
  const titleId = useId();
  const box = useRef<HTMLDivElement | null>(null);
  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      if (event.key === "Escape") onDismiss();
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, [onDismiss]);

  return (
    <ModalFocus box={() => box.current}>
      <div
        className="close-dialog-backdrop"
        onMouseDown={(event) => {
          event.stopPropagation();
          if (event.target === event.currentTarget) onDismiss();
        }}
      >
        <div ref={box} className="close-dialog" role="dialog" aria-modal="true" aria-labelledby={titleId} tabIndex={-1}>
          <button type="button" className="close-dialog-x" title="关闭" aria-label="关闭" onClick={onDismiss}>
            <X size={16} aria-hidden />
          </button>
          <h2 id={titleId}>关闭窗口</h2>
          <p>选择点击关闭按钮时要做什么。勾选“记住我的选择”后将不再询问。</p>
          <div className="close-choices">
            <button type="button" className="close-choice" onClick={() => onChoose("minimize")}>
              <span className="close-choice-icon" aria-hidden>
                <Minus size={18} />
              </span>
              <strong>最小化到任务栏</strong>
              <span>音乐继续保留，稍后可以从任务栏恢复。</span>
            </button>
            <button type="button" className="close-choice" onClick={() => onChoose("quit")}>
              <span className="close-choice-icon danger" aria-hidden>
                <LogOut size={18} />
              </span>
              <strong>退出应用</strong>
              <span>停止播放并关闭所有窗口。</span>
            </button>
          </div>
          <label className="switch-row">
            <span>记住我的选择</span>
            <span className="switch">
              <input type="checkbox" role="switch" checked={remember} onChange={(event) => onRememberChange(event.target.checked)} />
              <span className="switch-track" aria-hidden />
            </span>
          </label>
        </div>
      </div>
    </ModalFocus>
  );
}
