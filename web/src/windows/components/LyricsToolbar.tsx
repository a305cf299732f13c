import { memo, type ReactNode, type Ref } from "react";
import { FastForward, Home, Lock, LockOpen, Pause, Play, Rewind, Settings, SkipBack, SkipForward, X } from "lucide-react";

export type ToolAction = "main" | "earlier" | "later" | "prev" | "toggle" | "next" | "lock" | "settings" | "close";

function dropFocus(event: React.MouseEvent<HTMLButtonElement>): void {
  event.currentTarget.blur();
}

export const LyricsToolbar = memo(function LyricsToolbar({
  toolbarRef,
  settingsButtonRef,
  playing,
  locked,
  offsetText,
  onTool,
}: {
  toolbarRef: Ref<HTMLDivElement>;
  settingsButtonRef: Ref<HTMLButtonElement>;
  playing: boolean;
  locked: boolean;
  offsetText: string;
  onTool: (action: ToolAction) => void;
}) {
  const tools: Array<{ key: ToolAction; title: string; icon: ReactNode; active?: boolean; ref?: Ref<HTMLButtonElement> }> = [
    { key: "main", title: "回到主界面", icon: <Home size={16} /> },
    { key: "earlier", title: `歌词提前 0.5 秒，当前 ${offsetText}`, icon: <Rewind size={16} /> },
    { key: "later", title: `歌词延后 0.5 秒，当前 ${offsetText}`, icon: <FastForward size={16} /> },
    { key: "prev", title: "上一曲", icon: <SkipBack size={16} /> },
    { key: "toggle", title: playing ? "暂停" : "播放", icon: playing ? <Pause size={16} /> : <Play size={16} /> },
    { key: "next", title: "下一曲", icon: <SkipForward size={16} /> },
    {
      key: "lock",
      title: locked ? "解锁窗体位置" : "锁定窗体位置",
      icon: locked ? <Lock size={16} /> : <LockOpen size={16} />,
      active: locked,
    },
    { key: "settings", title: "桌面歌词设置", icon: <Settings size={16} />, ref: settingsButtonRef },
    { key: "close", title: "关闭桌面歌词", icon: <X size={16} /> },
  ];
  return (
    <div className="desktop-lyrics-toolbar" ref={toolbarRef}>
      {tools.map((tool) => (
        <button
          key={tool.key}
          ref={tool.ref}
          type="button"
          className={tool.active ? "active" : undefined}
          title={tool.title}
          aria-label={tool.title}
          onClick={(event) => {
            dropFocus(event);
            onTool(tool.key);
          }}
        >
          {tool.icon}
        </button>
      ))}
    </div>
  );
});
