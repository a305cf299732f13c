import { useEffect, useMemo, useRef, useState, type CSSProperties } from "react";
import { Home, Lock, LockOpen, Pause, Play, Rewind, FastForward, Settings, SkipBack, SkipForward, X } from "lucide-react";
import { findCurrentLyricIndex, parseLrc } from "../lyrics/lrc";
import { currentShellWindow, emitShellEventTo, findShellWindow, isDesktopShell, createWebviewWindow } from "../native";
import {
  CHANNEL_POLL_MS,
  LYRICS_CLOSE_EVENT,
  LYRICS_SETTINGS_WINDOW_LABEL,
  MAIN_WINDOW_LABEL,
  postDesktopLyricsCommand,
  readDesktopLyricsSnapshot,
  type DesktopLyricsSnapshot,
} from "./desktopLyricsChannel";
import {
  dockTarget,
  formatLyricOffset,
  lyricLineProgress,
  nextInteractive,
  pointInRect,
  readDesktopLyricsPrefs,
  readLyricFontSize,
  readLyricOffset,
  readLyricPosition,
  readLyricsLocked,
  settingsAwayStep,
  settingsWindowPlace,
  stepLyricOffset,
  writeLyricOffset,
  writeLyricsLocked,
  type DesktopLyricsPrefs,
  type LyricPosition,
  type Rect,
} from "./desktopLyricsRules";
import { closeLyricsSettingsWindow, settingsWindowOptions } from "./desktopLyricsWindows";
import { DRAG_REGION, keepDoublePressToRegions } from "./dragRegion";
import "./desktopLyrics.css";

export const POINTER_POLL_MS = 90;
const DRAG = DRAG_REGION;

let lastDock: { position: LyricPosition; x: number; y: number } | null = null;

/** Moves this window to where `position` docks it on its monitor's work area. */
export async function dockLyricsWindow(position: LyricPosition): Promise<void> {
  const window = currentShellWindow();
  const monitor = await window.currentMonitor();
  if (!monitor) return;
  const size = await window.outerSize();
  const area = monitor.workArea ?? { position: monitor.position, size: monitor.size };
  const target = dockTarget(
    position,
    { x: area.position.x, y: area.position.y, width: area.size.width, height: area.size.height },
    size,
    monitor.scaleFactor,
  );
  if (lastDock && lastDock.position === position && lastDock.x === target.x && lastDock.y === target.y) return;
  lastDock = { position, ...target };
  await window.setPosition({ type: "Physical", x: target.x, y: target.y }).catch(() => undefined);
}

function sameSnapshot(a: DesktopLyricsSnapshot, b: DesktopLyricsSnapshot): boolean {
  return (
    a.open === b.open &&
    a.playing === b.playing &&
    a.currentTime === b.currentTime &&
    a.songKey === b.songKey &&
    a.title === b.title &&
    a.artist === b.artist &&
    a.lyricText === b.lyricText
  );
}

function samePrefs(a: DesktopLyricsPrefs, b: DesktopLyricsPrefs): boolean {
  return a.align === b.align && a.doneColor === b.doneColor && a.pendingColor === b.pendingColor && a.panelColor === b.panelColor;
}

function boxOf(element: Element | null): Rect | null {
  if (!element) return null;
  const r = element.getBoundingClientRect();
  return { x: r.left, y: r.top, width: r.width, height: r.height };
}

async function closeSelf(): Promise<void> {
  await closeLyricsSettingsWindow();
  await currentShellWindow()
    .close()
    .catch(() => undefined);
}

async function openSettingsWindow(): Promise<void> {
  const existing = await findShellWindow(LYRICS_SETTINGS_WINDOW_LABEL);
  if (existing) {
    await existing.show().catch(() => undefined);
    await existing.setFocus().catch(() => undefined);
    return;
  }
  let cursor: { x: number; y: number } | null = null;
  let scale = 1;
  try {
    const window = currentShellWindow();
    cursor = await window.cursorPosition();
    scale = await window.scaleFactor();
  } catch {
    cursor = null;
    scale = 1;
  }
  await createWebviewWindow(settingsWindowOptions(settingsWindowPlace(cursor, scale)));
}

function dropFocus(event: React.MouseEvent<HTMLButtonElement>): void {
  event.currentTarget.blur();
}

/** The floating lyric line over other programs. */
export function DesktopLyricsWindow() {
  const [snapshot, setSnapshot] = useState(readDesktopLyricsSnapshot);
  const [prefs, setPrefs] = useState(readDesktopLyricsPrefs);
  const [fontSize, setFontSize] = useState(readLyricFontSize);
  const [position, setPosition] = useState(readLyricPosition);
  const [locked, setLocked] = useState(readLyricsLocked);
  const [offset, setOffset] = useState(() => readLyricOffset(snapshot.songKey));
  const [interactive, setInteractive] = useState(false);
  const lineRef = useRef<HTMLDivElement | null>(null);
  const toolbarRef = useRef<HTMLDivElement | null>(null);
  const settingsButtonRef = useRef<HTMLButtonElement | null>(null);
  const interactiveRef = useRef(false);
  const inShell = isDesktopShell();

  // The shared keys, every 120 ms.
  useEffect(() => {
    const timer = setInterval(() => {
      const next = readDesktopLyricsSnapshot();
      setSnapshot((current) => (sameSnapshot(current, next) ? current : next));
      const nextPrefs = readDesktopLyricsPrefs();
      setPrefs((current) => (samePrefs(current, nextPrefs) ? current : nextPrefs));
      setFontSize(readLyricFontSize());
      setPosition(readLyricPosition());
    }, CHANNEL_POLL_MS);
    return () => clearInterval(timer);
  }, []);

  useEffect(() => {
    setOffset(readLyricOffset(snapshot.songKey));
  }, [snapshot.songKey]);

  useEffect(() => {
    writeLyricsLocked(locked);
  }, [locked]);

  useEffect(() => {
    if (!snapshot.open && inShell) void closeSelf();
  }, [snapshot.open, inShell]);

  useEffect(() => {
    if (inShell) dockLyricsWindow(position).catch(() => undefined);
  }, [position, inShell]);

  // Clicks fall through except near the line and, once awake, on the toolbar.
  useEffect(() => {
    if (!inShell) return;
    const window = currentShellWindow();
    let alive = true;
    let busy = false;
    let awaySince: number | null = null;
    const apply = async (value: boolean) => {
      try {
        await window.setIgnoreCursorEvents(!value);
        interactiveRef.current = value;
        setInteractive(value);
      } catch {
        // The previous state stays.
      }
    };
    void apply(false);
    const poll = async () => {
      const [cursor, place, size, scale] = await Promise.all([
        window.cursorPosition(),
        window.outerPosition(),
        window.outerSize(),
        window.scaleFactor(),
      ]);
      if (!alive) return;
      const s = scale > 0 ? scale : 1;
      const local = { x: (cursor.x - place.x) / s, y: (cursor.y - place.y) / s };
      const view = { width: size.width / s, height: size.height / s };
      const was = interactiveRef.current;
      const next = nextInteractive(was, local, view, boxOf(lineRef.current), boxOf(toolbarRef.current));
      if (next !== was) await apply(next);
      if (!was || !alive) return;
      let settings = null;
      try {
        settings = await findShellWindow(LYRICS_SETTINGS_WINDOW_LABEL);
      } catch {
        settings = null;
      }
      let over = false;
      if (settings) {
        const button = boxOf(settingsButtonRef.current);
        if (button) {
          over = pointInRect(cursor, {
            x: place.x + button.x * s,
            y: place.y + button.y * s,
            width: button.width * s,
            height: button.height * s,
          });
        }
        if (!over) {
          try {
            const [sp, ss] = await Promise.all([settings.outerPosition(), settings.outerSize()]);
            over = pointInRect(cursor, { x: sp.x, y: sp.y, width: ss.width, height: ss.height });
          } catch {
            over = false;
          }
        }
      }
      const step = settingsAwayStep(!!settings, over, awaySince, Date.now());
      awaySince = step.awaySince;
      if (step.close) await closeLyricsSettingsWindow();
    };
    const timer = setInterval(() => {
      if (busy) return;
      busy = true;
      poll()
        .catch(() => undefined)
        .finally(() => {
          busy = false;
        });
    }, POINTER_POLL_MS);
    return () => {
      alive = false;
      clearInterval(timer);
      window.setIgnoreCursorEvents(false).catch(() => undefined);
    };
  }, [inShell]);

  const lines = useMemo(() => parseLrc(snapshot.lyricText), [snapshot.lyricText]);
  const t = Math.max(0, snapshot.currentTime + offset);
  const index = findCurrentLyricIndex(lines, t);
  const current = index >= 0 ? lines[index] : undefined;
  const text = current ? current.text : snapshot.title || "暂无播放内容";
  const fill = current ? lyricLineProgress(lines, index, t) : 0;

  const changeOffset = (step: 0.5 | -0.5) => {
    if (!snapshot.songKey) return;
    const next = stepLyricOffset(offset, step);
    writeLyricOffset(snapshot.songKey, next);
    setOffset(next);
  };

  const close = () => {
    postDesktopLyricsCommand("close");
    if (!inShell) return;
    void (async () => {
      await closeLyricsSettingsWindow();
      await emitShellEventTo(MAIN_WINDOW_LABEL, LYRICS_CLOSE_EVENT).catch(() => undefined);
      await currentShellWindow()
        .close()
        .catch(() => undefined);
    })();
  };

  const toMain = () => {
    postDesktopLyricsCommand("main");
    if (!inShell) return;
    void (async () => {
      const main = (await findShellWindow(MAIN_WINDOW_LABEL).catch(() => null)) ?? null;
      if (!main) return;
      await main.show().catch(() => undefined);
      await main.unminimize().catch(() => undefined);
      await main.setFocus().catch(() => undefined);
    })();
  };

  const drag = locked ? {} : DRAG;
  const windowStyle = {
    "--lyric-done-color": prefs.doneColor,
    "--lyric-pending-color": prefs.pendingColor,
    "--desktop-lyrics-panel-bg": prefs.panelColor,
    "--desktop-lyrics-font-size": `${fontSize}px`,
  } as CSSProperties;
  const offsetText = formatLyricOffset(offset);
  const tools: Array<{ title: string; icon: React.ReactNode; onClick: () => void; active?: boolean; ref?: React.Ref<HTMLButtonElement> }> = [
    { title: "回到主界面", icon: <Home size={16} />, onClick: toMain },
    { title: `歌词提前 0.5 秒，当前 ${offsetText}`, icon: <Rewind size={16} />, onClick: () => changeOffset(0.5) },
    { title: `歌词延后 0.5 秒，当前 ${offsetText}`, icon: <FastForward size={16} />, onClick: () => changeOffset(-0.5) },
    { title: "上一曲", icon: <SkipBack size={16} />, onClick: () => postDesktopLyricsCommand("prev") },
    {
      title: snapshot.playing ? "暂停" : "播放",
      icon: snapshot.playing ? <Pause size={16} /> : <Play size={16} />,
      onClick: () => postDesktopLyricsCommand("toggle-play"),
    },
    { title: "下一曲", icon: <SkipForward size={16} />, onClick: () => postDesktopLyricsCommand("next") },
    {
      title: locked ? "解锁窗体位置" : "锁定窗体位置",
      icon: locked ? <Lock size={16} /> : <LockOpen size={16} />,
      onClick: () => setLocked((was) => !was),
      active: locked,
    },
    {
      title: "桌面歌词设置",
      icon: <Settings size={16} />,
      onClick: () => {
        if (inShell) openSettingsWindow().catch(() => undefined);
      },
      ref: settingsButtonRef,
    },
    { title: "关闭桌面歌词", icon: <X size={16} />, onClick: close },
  ];

  return (
    <div
      className={`desktop-lyrics-window${snapshot.playing ? " playing" : ""}${locked ? " locked" : ""}`}
      data-view="desktop-lyrics"
      data-interactive={interactive ? "true" : "false"}
      style={windowStyle}
      onMouseDown={keepDoublePressToRegions}
      {...drag}
    >
      <div className="desktop-lyrics-card" {...drag}>
        <div className="desktop-lyrics-toolbar" ref={toolbarRef}>
          {tools.map((tool) => (
            <button
              key={tool.title.split("，")[0]}
              ref={tool.ref}
              type="button"
              className={tool.active ? "active" : undefined}
              title={tool.title}
              aria-label={tool.title}
              onClick={(event) => {
                dropFocus(event);
                tool.onClick();
              }}
            >
              {tool.icon}
            </button>
          ))}
        </div>
        <div className={`desktop-lyrics-lines align-${prefs.align}`} {...drag}>
          <div
            ref={lineRef}
            className="desktop-lyrics-line active"
            style={{ ["--lyric-progress" as string]: `${fill}%` }}
            {...drag}
          >
            {text}
          </div>
        </div>
      </div>
    </div>
  );
}
