import { Maximize2, Minimize2, Minus, X } from "lucide-react";
import { minimizeWindow, quitApplication, toggleFullscreen } from "../../native/windowControls";

export function ImmersiveWindowButtons({ fullscreen, onFullscreen }: { fullscreen: boolean; onFullscreen: (fullscreen: boolean) => void }) {
  return (
    <div className="immersive-window-buttons" onDoubleClick={(event) => event.stopPropagation()}>
      <button type="button" title="最小化" aria-label="最小化" onClick={() => void minimizeWindow()}>
        <Minus size={16} />
      </button>
      <button
        type="button"
        title={fullscreen ? "退出全屏" : "全屏"}
        aria-label={fullscreen ? "退出全屏" : "全屏"}
        onClick={() => void toggleFullscreen().then(onFullscreen, () => undefined)}
      >
        {fullscreen ? <Minimize2 size={16} /> : <Maximize2 size={16} />}
      </button>
      <button type="button" className="immersive-close" title="关闭" aria-label="关闭" onClick={() => void quitApplication()}>
        <X size={16} />
      </button>
    </div>
  );
}
