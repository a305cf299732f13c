import { useRef, useState, type Dispatch, type SetStateAction } from "react";
import { postDesktopLyricsCommand } from "./desktopLyricsChannel";
import { stepLyricOffset, writeLyricOffset } from "./desktopLyricsRules";
import type { ToolAction } from "./components/LyricsToolbar";
import { closeSelfTellingMain, openSettingsWindow, showMainWindow } from "./lyricsWindowShell";

interface ToolbarInputs {
  songKey: string;
  offset: number;
  setOffset: (offset: number) => void;
  setLocked: Dispatch<SetStateAction<boolean>>;
  inShell: boolean;
}

/**
 * What the toolbar's buttons do. The handler stays the same object for the window's life, so
 * the toolbar renders only when what it shows changes; it calls the latest actions.
 */
export function useLyricsToolbarActions({ songKey, offset, setOffset, setLocked, inShell }: ToolbarInputs): (action: ToolAction) => void {
  const changeOffset = (step: 0.5 | -0.5) => {
    if (!songKey) return;
    const next = stepLyricOffset(offset, step);
    writeLyricOffset(songKey, next);
    setOffset(next);
  };

  const close = () => {
    postDesktopLyricsCommand("close");
    if (!inShell) return;
    void closeSelfTellingMain();
  };

  const toMain = () => {
    postDesktopLyricsCommand("main");
    if (!inShell) return;
    void showMainWindow();
  };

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
  return onTool;
}
