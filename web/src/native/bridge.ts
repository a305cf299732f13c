// The one place that touches the global the desktop shell injects. Everything
// else asks `isDesktopShell()` and goes through `invokeCommand`.
import type { NativeCommandName, NativeCommands } from "./types";

export interface ShellBridge {
  label: string;
  invoke(command: string, args?: Record<string, unknown>): Promise<unknown>;
  convertFileSrc(path: string): string;
}

declare global {
  interface Window {
    __ORVALE_SHELL__?: ShellBridge;
  }
}

/** Error text of a native call made where no desktop shell is present. */
export const NO_DESKTOP_SHELL_TEXT = "该功能需要在桌面客户端中使用";

function shellBridge(): ShellBridge | undefined {
  if (typeof window === "undefined") return undefined;
  return window.__ORVALE_SHELL__ ?? undefined;
}

/** True exactly when the page runs inside the desktop shell. */
export function isDesktopShell(): boolean {
  return shellBridge() !== undefined;
}

/** The label of the window running this page ("main" outside the shell). */
export function currentWindowLabel(): string {
  return shellBridge()?.label ?? "main";
}

/** The shell rejects with a text; keep texts as they are, give other values a text form. */
function toFailureText(reason: unknown): string {
  if (typeof reason === "string") return reason;
  if (reason instanceof Error) return reason.message;
  if (reason === undefined || reason === null) return "";
  try {
    return typeof reason === "object" ? JSON.stringify(reason) : String(reason);
  } catch {
    return String(reason);
  }
}

/**
 * Calls a command of the desktop shell (a program command, a secret operation or a
 * "plugin:" command) and resolves with its reply; fails with the shell's error text.
 */
export function invokeShell<T = unknown>(command: string, args: Record<string, unknown> = {}): Promise<T> {
  const shell = shellBridge();
  if (!shell) return Promise.reject(NO_DESKTOP_SHELL_TEXT);
  let pending: Promise<unknown>;
  try {
    pending = Promise.resolve(shell.invoke(command, args));
  } catch (error) {
    return Promise.reject(toFailureText(error));
  }
  return pending.then(
    (reply) => reply as T,
    (reason: unknown) => Promise.reject(toFailureText(reason)),
  );
}

/** Calls one of the program's named commands. */
export function invokeCommand<K extends NativeCommandName>(
  command: K,
  args: NativeCommands[K]["args"] = {} as NativeCommands[K]["args"],
): Promise<NativeCommands[K]["reply"]> {
  return invokeShell<NativeCommands[K]["reply"]>(command, args as Record<string, unknown>);
}

/** Address of a local file that media elements can play. */
export function toAssetUrl(path: string): string {
  const shell = shellBridge();
  if (shell) return shell.convertFileSrc(path);
  return toAssetFetchUrl(path);
}

/** Address of a local file on the shell's asset scheme, for fetch() and images. */
export function toAssetFetchUrl(path: string): string {
  return `asset://localhost/${encodeURIComponent(path)}`;
}

/**
 * Accepts either form a byte array may arrive in and gives a Uint8Array. Replies of the binary
 * road already are one (a view over the reply's buffer) and go through as they are, as do other
 * typed views and buffers; only a JSON road's number array is converted.
 */
export function toUint8Array(bytes: ArrayLike<number> | ArrayBufferView | ArrayBuffer | null | undefined): Uint8Array {
  if (!bytes) return new Uint8Array(0);
  if (bytes instanceof Uint8Array) return bytes;
  if (ArrayBuffer.isView(bytes)) return new Uint8Array(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  if (bytes instanceof ArrayBuffer) return new Uint8Array(bytes);
  return Uint8Array.from(bytes as ArrayLike<number>);
}
