// Thin helpers over the shell's window and web-view commands. Each acts on the
// window named by its label; failures reject with the shell's text.
import { currentWindowLabel, invokeShell } from "./bridge";

export interface PhysicalPosition {
  x: number;
  y: number;
}

/** The screen cursor, and the same point from the calling window's top left corner. */
export interface ScreenCursor extends PhysicalPosition {
  window: PhysicalPosition;
}

export interface PhysicalSize {
  width: number;
  height: number;
}

export interface ShellMonitor {
  name: string | null;
  position: PhysicalPosition;
  size: PhysicalSize;
  /** The part of the screen left free by panels and docks, in physical pixels. */
  workArea?: { position: PhysicalPosition; size: PhysicalSize };
  scaleFactor: number;
}

export type PositionValue = { type: "Logical" | "Physical"; x: number; y: number };
export type SizeValue = { type: "Logical" | "Physical"; width: number; height: number };

export interface WebviewWindowOptions {
  label: string;
  /** Relative to the app origin, e.g. "index.html?view=desktop-lyrics". */
  url: string;
  title?: string;
  width?: number;
  height?: number;
  minWidth?: number;
  minHeight?: number;
  x?: number;
  y?: number;
  decorations?: boolean;
  transparent?: boolean;
  alwaysOnTop?: boolean;
  resizable?: boolean;
  skipTaskbar?: boolean;
  focus?: boolean;
  visible?: boolean;
  center?: boolean;
  shadow?: boolean;
}

function windowCall<T>(name: string, label: string, extra: Record<string, unknown> = {}): Promise<T> {
  return invokeShell<T>(`plugin:window|${name}`, { label, ...extra });
}

/** The commands of one shell window, bound to its label. */
export interface ShellWindow {
  readonly label: string;
  minimize(): Promise<void>;
  unminimize(): Promise<void>;
  show(): Promise<void>;
  setFocus(): Promise<void>;
  close(): Promise<void>;
  destroy(): Promise<void>;
  toggleMaximize(): Promise<void>;
  /** Moves the window from the press now held, once the pointer passes the drag threshold. */
  startDragging(): Promise<void>;
  setFullscreen(value: boolean): Promise<void>;
  setAlwaysOnTop(value: boolean): Promise<void>;
  setIgnoreCursorEvents(value: boolean): Promise<void>;
  isFullscreen(): Promise<boolean>;
  isMaximized(): Promise<boolean>;
  isMinimized(): Promise<boolean>;
  isVisible(): Promise<boolean>;
  isFocused(): Promise<boolean>;
  isAlwaysOnTop(): Promise<boolean>;
  setPosition(value: PositionValue): Promise<void>;
  setSize(value: SizeValue): Promise<void>;
  outerPosition(): Promise<PhysicalPosition>;
  innerPosition(): Promise<PhysicalPosition>;
  outerSize(): Promise<PhysicalSize>;
  innerSize(): Promise<PhysicalSize>;
  scaleFactor(): Promise<number>;
  cursorPosition(): Promise<ScreenCursor>;
  currentMonitor(): Promise<ShellMonitor | null>;
  primaryMonitor(): Promise<ShellMonitor | null>;
  title(): Promise<string>;
}

export function shellWindow(label: string): ShellWindow {
  const none = (name: string, extra?: Record<string, unknown>) => windowCall<unknown>(name, label, extra).then(() => undefined);
  return {
    label,
    minimize: () => none("minimize"),
    unminimize: () => none("unminimize"),
    show: () => none("show"),
    setFocus: () => none("set_focus"),
    close: () => none("close"),
    destroy: () => none("destroy"),
    toggleMaximize: () => none("toggle_maximize"),
    startDragging: () => none("start_dragging"),
    setFullscreen: (value) => none("set_fullscreen", { value }),
    setAlwaysOnTop: (value) => none("set_always_on_top", { value }),
    setIgnoreCursorEvents: (value) => none("set_ignore_cursor_events", { value }),
    isFullscreen: () => windowCall<boolean>("is_fullscreen", label).then(Boolean),
    isMaximized: () => windowCall<boolean>("is_maximized", label).then(Boolean),
    isMinimized: () => windowCall<boolean>("is_minimized", label).then(Boolean),
    isVisible: () => windowCall<boolean>("is_visible", label).then(Boolean),
    isFocused: () => windowCall<boolean>("is_focused", label).then(Boolean),
    isAlwaysOnTop: () => windowCall<boolean>("is_always_on_top", label).then(Boolean),
    setPosition: (value) => none("set_position", { value }),
    setSize: (value) => none("set_size", { value }),
    outerPosition: () => windowCall<PhysicalPosition>("outer_position", label),
    innerPosition: () => windowCall<PhysicalPosition>("inner_position", label),
    outerSize: () => windowCall<PhysicalSize>("outer_size", label),
    innerSize: () => windowCall<PhysicalSize>("inner_size", label),
    scaleFactor: () => windowCall<number>("scale_factor", label).then(Number),
    cursorPosition: () => windowCall<ScreenCursor>("cursor_position", label),
    currentMonitor: () => windowCall<ShellMonitor | null>("current_monitor", label),
    primaryMonitor: () => windowCall<ShellMonitor | null>("primary_monitor", label),
    title: () => windowCall<string>("title", label),
  };
}

/** The window that runs this page. */
export function currentShellWindow(): ShellWindow {
  return shellWindow(currentWindowLabel());
}

/** Labels of every open window of the application. */
export function getAllWindowLabels(): Promise<string[]> {
  return invokeShell<string[]>("plugin:window|get_all_windows", {}).then((labels) => (Array.isArray(labels) ? labels.map(String) : []));
}

/** Finds an open window by label; null when none is open under it. */
export async function findShellWindow(label: string): Promise<ShellWindow | null> {
  const labels = await getAllWindowLabels();
  return labels.includes(label) ? shellWindow(label) : null;
}

/** Opens a new web-view window; fails when the label is already taken. */
export function createWebviewWindow(options: WebviewWindowOptions): Promise<ShellWindow> {
  return invokeShell<unknown>("plugin:webview|create_webview_window", { options }).then(() => shellWindow(options.label));
}
