/** A status line at the bottom right of the window with its close button. */
export function Toast({ text, onClose }: { text: string; onClose: () => void }) {
  if (!text) return null;
  return (
    <div className="app-toast" role="status">
      <span>{text}</span>
      <button type="button" title="关闭提示" aria-label="关闭提示" onClick={onClose}>
        ×
      </button>
    </div>
  );
}
