import { memo, useEffect, useMemo, useRef, useState, type CSSProperties, type ReactNode, type Ref } from "react";
import { Home, Lock, LockOpen, Pause, Play, Rewind, FastForward, Settings, SkipBack, SkipForward, X } from "lucide-react";
import { parseLrc, type LyricLine } from "../lyrics/lrc";
import { currentShellWindow, emitShellEventTo, findShellWindow, isDesktopShell, createWebviewWindow } from "../native";
import {
  CHANNEL_POLL_MS,
  LYRICS_CLOSE_EVENT,
  LYRICS_SETTINGS_WINDOW_LABEL,
  MAIN_WINDOW_LABEL,
  parseDesktopLyricsSnapshot,
  postDesktopLyricsCommand,
  readDesktopLyricsSnapshot,
  SNAPSHOT_KEY,
  type DesktopLyricsSnapshot,
} from "./desktopLyricsChannel";
import {
  dockTarget,
  FONT_SIZE_KEY,
  formatLyricOffset,
  nextInteractive,
  parseDesktopLyricsPrefs,
  parseLyricFontSize,
  parseLyricPosition,
  pointInRect,
  POSITION_KEY,
  PREFS_KEY,
  readDesktopLyricsPrefs,
  readLyricFontSize,
  readLyricOffset,
  readLyricPosition,
  readLyricsLocked,
  settingsAwayStep,
  settingsWindowPlace,
  shownLyric,
  stepLyricOffset,
  storedTextReader,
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

/**
 * Whether `next` shows what `current` shows: the same song, state and texts, and a position
 * that gives the same line and fill. The main window publishes its position about four times
 * a second; between lines and without lyrics that changes nothing on screen.
 */
function sameShown(current: DesktopLyricsSnapshot, next: DesktopLyricsSnapshot, lines: readonly LyricLine[], offset: number): boolean {
  if (
    current.open !== next.open ||
    current.playing !== next.playing ||
    current.songKey !== next.songKey ||
    current.title !== next.title ||
    current.artist !== next.artist ||
    current.lyricText !== next.lyricText
  ) {
    return false;
  }
  if (current.currentTime === next.currentTime) return true;
  const a = shownLyric(lines, current, offset);
  const b = shownLyric(lines, next, offset);
  return a.text === b.text && a.fill === b.fill;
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

type ToolAction = "main" | "earlier" | "later" | "prev" | "toggle" | "next" | "lock" | "settings" | "close";

const LyricsToolbar = memo(function LyricsToolbar({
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
    { key: "lock", title: locked ? "解锁窗体位置" : "锁定窗体位置", icon: locked ? <Lock size={16} /> : <LockOpen size={16} />, active: locked },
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

/**
 * The sung part over the line: a copy of the text in the sung colour behind a window of the
 * line's width. The window slides right and the copy slides back by the same amount, so the
 * fill moves by transforms of two layers alone; the text is painted again only when it changes.
 * The copy is drawn by the style sheet, so the line's own text stays its only text.
 */
const LyricFill = memo(function LyricFill({ text, fill }: { text: string; fill: number }) {
  const hidden = 100 - fill;
  return (
    <span className="desktop-lyrics-line-done" aria-hidden="true" style={{ transform: `translateX(-${hidden}%)` }}>
      <span className="desktop-lyrics-line-done-text" data-text={text} style={{ transform: `translateX(${hidden}%)` }} />
    </span>
  );
});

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
  const lines = useMemo(() => parseLrc(snapshot.lyricText), [snapshot.lyricText]);
  // What the poll compares against: the lines and offset of the last render.
  const shownRef = useRef({ lines, offset });
  shownRef.current = { lines, offset };

  // The shared keys, every 120 ms. A key whose text is the same as at the last poll is not
  // parsed again and changes nothing; only a change on screen renders. The shown snapshot may be
  // an older one that showed the same, so a new offset compares the latest one again.
  useEffect(() => {
    const readSnapshot = storedTextReader(SNAPSHOT_KEY, parseDesktopLyricsSnapshot);
    const readPrefs = storedTextReader(PREFS_KEY, parseDesktopLyricsPrefs);
    const readFontSize = storedTextReader(FONT_SIZE_KEY, parseLyricFontSize);
    const readPosition = storedTextReader(POSITION_KEY, parseLyricPosition);
    let seen: { snapshot?: DesktopLyricsSnapshot; offset?: number; prefs?: DesktopLyricsPrefs } = {};
    const timer = setInterval(() => {
      const next = readSnapshot();
      if (next !== seen.snapshot || shownRef.current.offset !== seen.offset) {
        setSnapshot((current) => {
          if (current.lyricText !== next.lyricText) return next;
          return sameShown(current, next, shownRef.current.lines, shownRef.current.offset) ? current : next;
        });
      }
      const nextPrefs = readPrefs();
      if (nextPrefs !== seen.prefs) setPrefs((current) => (samePrefs(current, nextPrefs) ? current : nextPrefs));
      seen = { snapshot: next, offset: shownRef.current.offset, prefs: nextPrefs };
      setFontSize(readFontSize());
      setPosition(readPosition());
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

  const { text, fill } = shownLyric(lines, snapshot, offset);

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
  // The toolbar renders only when what it shows changes; its buttons call the latest actions.
  const actions = useRef<Record<ToolAction, () => void>>(null as unknown as Record<ToolAction, () => void>);
  actions.current = {
    main: toMain,
    earlier: () => changeOffset(0.5),
    later: () => changeOffset(-0.5),
    prev: () => postDesktopLyricsCommand("prev"),
    toggle: () => postDesktopLyricsCommand("toggle-play"),
    next: () => postDesktopLyricsCommand("next"),
    lock: () => setLocked((was) => !was),
    settings: () => {
      if (inShell) openSettingsWindow().catch(() => undefined);
    },
    close,
  };
  const [onTool] = useState(() => (action: ToolAction) => actions.current[action]());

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
        <LyricsToolbar
          toolbarRef={toolbarRef}
          settingsButtonRef={settingsButtonRef}
          playing={snapshot.playing}
          locked={locked}
          offsetText={offsetText}
          onTool={onTool}
        />
        <div className={`desktop-lyrics-lines align-${prefs.align}`} {...drag}>
          <div
            ref={lineRef}
            className="desktop-lyrics-line active"
            style={{ ["--lyric-progress" as string]: `${fill}%` }}
            {...drag}
          >
            {text}
            <LyricFill text={text} fill={fill} />
          </div>
        </div>
      </div>
    </div>
  );
}
