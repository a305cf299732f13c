// Test helper: the one fake of the global the desktop shell injects, recording every call.
// Every page test that runs "inside the shell" installs it; `removeFakeShell` (or `remove`) puts
// the page back outside.
import type { ShellBridge } from "./bridge";

export type FakeShellHandler = (args: Record<string, unknown>) => unknown;

export interface FakeShell {
  calls: Array<{ command: string; args: Record<string, unknown> }>;
  secrets: Map<string, string>;
  /** The replies by command; a command without one is refused as the shell refuses an unknown one. */
  handlers: Map<string, FakeShellHandler>;
  remove(): void;
}

export interface FakeShellOptions {
  label?: string;
  /** Replies added to (or replacing) the secret-store commands. */
  handlers?: Record<string, FakeShellHandler>;
  /** The secret store's entries at the start. */
  secrets?: Record<string, string>;
  /** The reply of a command without a handler; without it such a command is refused. */
  otherCommands?: FakeShellHandler;
  convertFileSrc?: (path: string) => string;
}

export function installFakeShell(options: FakeShellOptions = {}): FakeShell {
  const calls: FakeShell["calls"] = [];
  const secrets = new Map<string, string>(Object.entries(options.secrets ?? {}));
  const handlers = new Map<string, FakeShellHandler>();
  handlers.set("store_secret", (args) => {
    secrets.set(String(args.key), String(args.value));
    return null;
  });
  handlers.set("read_secret", (args) => secrets.get(String(args.key)) ?? null);
  handlers.set("delete_secret", (args) => {
    secrets.delete(String(args.key));
    return null;
  });
  for (const [command, handler] of Object.entries(options.handlers ?? {})) handlers.set(command, handler);
  const bridge: ShellBridge = {
    label: options.label ?? "main",
    invoke(command, args = {}) {
      calls.push({ command, args });
      const handler = handlers.get(command) ?? options.otherCommands;
      if (!handler) return Promise.reject(`Command ${command} not found`);
      try {
        return Promise.resolve(handler(args));
      } catch (error) {
        return Promise.reject(error instanceof Error ? error.message : error);
      }
    },
    convertFileSrc: options.convertFileSrc ?? ((path) => `file://${path}`),
  };
  window.__ORVALE_SHELL__ = bridge;
  return { calls, secrets, handlers, remove: removeFakeShell };
}

/** The page outside the shell again. */
export function removeFakeShell(): void {
  delete window.__ORVALE_SHELL__;
}
