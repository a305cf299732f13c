export {
  NO_DESKTOP_SHELL_TEXT,
  currentWindowLabel,
  invokeCommand,
  invokeShell,
  isDesktopShell,
  toAssetFetchUrl,
  toAssetUrl,
  toUint8Array,
} from "./bridge";
export type { ShellBridge } from "./bridge";
export { deleteSecret, readSecret, storeSecret } from "./secrets";
export { createWebviewWindow, currentShellWindow, findShellWindow, getAllWindowLabels, shellWindow } from "./shellWindow";
export type {
  PhysicalPosition,
  ScreenCursor,
  PhysicalSize,
  PositionValue,
  ShellMonitor,
  ShellWindow,
  SizeValue,
  WebviewWindowOptions,
} from "./shellWindow";
export {
  CLOSE_REQUESTED_EVENT,
  SHELL_EVENT_DOM_NAME,
  emitShellEvent,
  emitShellEventTo,
  listenShellEvent,
  onCloseRequested,
} from "./shellEvents";
export type { ShellEvent, Unlisten } from "./shellEvents";
export type * from "./types";
