// Test helper: a fake of the global the desktop shell injects, recording every call.
import type { ShellBridge } from "./bridge";

export interface FakeShell {
  calls: Array<{ command: string; args: Record<string, unknown> }>;
  secrets: Map<string, string>;
  handlers: Map<string, (args: Record<string, unknown>) => unknown>;
  remove(): void;
}

export function installFakeShell(label = "main"): FakeShell {
  const calls: FakeShell["calls"] = [];
  const secrets = new Map<string, string>();
  const handlers = new Map<string, (args: Record<string, unknown>) => unknown>();
  handlers.set("store_secret", (args) => {
    secrets.set(String(args.key), String(args.value));
    return null;
  });
  handlers.set("read_secret", (args) => secrets.get(String(args.key)) ?? null);
  handlers.set("delete_secret", (args) => {
    secrets.delete(String(args.key));
    return null;
  });
  const bridge: ShellBridge = {
    label,
    invoke(command, args = {}) {
      calls.push({ command, args });
      const handler = handlers.get(command);
      if (!handler) return Promise.reject(`Command ${command} not found`);
      try {
        return Promise.resolve(handler(args));
      } catch (error) {
        return Promise.reject(error instanceof Error ? error.message : error);
      }
    },
    convertFileSrc: (path) => `file://${path}`,
  };
  window.__ORVALE_SHELL__ = bridge;
  return {
    calls,
    secrets,
    handlers,
    remove: () => {
      delete window.__ORVALE_SHELL__;
    },
  };
}
