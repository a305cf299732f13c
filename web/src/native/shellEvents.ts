// Shell events. The shell delivers every event as one "orvale-shell-event" window
// event per listener id; this module routes each to the handler of that id.
import { invokeShell, isDesktopShell } from "./bridge";

export const SHELL_EVENT_DOM_NAME = "orvale-shell-event";
/** Sent to a window's page instead of closing it while the page listens for it. */
export const CLOSE_REQUESTED_EVENT = "shell://close-requested";

export interface ShellEvent<T = unknown> {
  event: string;
  id: number;
  payload: T;
}

type Handler = (event: ShellEvent) => void;

const handlers = new Map<number, Handler>();
let routing = false;

// An event may arrive between the shell registering a listener and the page learning
// its id; while a listen call is unanswered such events wait here (a bounded few).
const MAX_EARLY_EVENTS = 64;
let listensInFlight = 0;
let earlyEvents: ShellEvent[] = [];

function route(domEvent: Event): void {
  const detail = (domEvent as CustomEvent<ShellEvent>).detail;
  if (!detail || typeof detail.id !== "number") return;
  const handler = handlers.get(detail.id);
  if (handler) handler(detail);
  else if (listensInFlight > 0 && earlyEvents.length < MAX_EARLY_EVENTS) earlyEvents.push(detail);
}

function takeEarlyEvents(id: number): ShellEvent[] {
  const mine = earlyEvents.filter((event) => event.id === id);
  earlyEvents = earlyEvents.filter((event) => event.id !== id);
  return mine;
}

function ensureRouting(): void {
  if (routing || typeof window === "undefined") return;
  window.addEventListener(SHELL_EVENT_DOM_NAME, route);
  routing = true;
}

export type Unlisten = () => void;

/**
 * Listens for a shell event (optionally only one sent to `target`). Resolves with a
 * function that stops listening. Outside the shell nothing is ever delivered.
 */
export async function listenShellEvent<T = unknown>(
  event: string,
  handler: (event: ShellEvent<T>) => void,
  target?: string,
): Promise<Unlisten> {
  if (!isDesktopShell()) return () => undefined;
  ensureRouting();
  const args: Record<string, unknown> = { event };
  if (target !== undefined) args.target = target;
  let id: number;
  listensInFlight += 1;
  try {
    id = Number(await invokeShell<number>("plugin:event|listen", args));
  } finally {
    listensInFlight -= 1;
  }
  handlers.set(id, handler as Handler);
  const early = takeEarlyEvents(id);
  if (listensInFlight === 0) earlyEvents = [];
  for (const event of early) handler(event as ShellEvent<T>);
  let active = true;
  return () => {
    if (!active) return;
    active = false;
    handlers.delete(id);
    invokeShell("plugin:event|unlisten", { event, eventId: id }).catch(() => undefined);
  };
}

/** Sends an event to every window. */
export function emitShellEvent(event: string, payload?: unknown): Promise<void> {
  return invokeShell("plugin:event|emit", { event, payload: payload ?? null }).then(() => undefined);
}

/** Sends an event to the window with the given label. */
export function emitShellEventTo(target: string, event: string, payload?: unknown): Promise<void> {
  return invokeShell("plugin:event|emit_to", { target, event, payload: payload ?? null }).then(() => undefined);
}

/**
 * Takes over the close request of this page's window: while listening the shell
 * does not close it; the handler decides and destroys the window itself.
 */
export function onCloseRequested(handler: () => void): Promise<Unlisten> {
  return listenShellEvent(CLOSE_REQUESTED_EVENT, () => handler());
}
