// A record of what the page did in each test, for comparing two builds of it: with ORVALE_E2E_DUMP=DIR
// every test writes DIR/<test>.json.gz holding the computed styles of every element of its page at
// each app.screenshot(...) and at the end of the test, and the stand-in's request log of the test.
// Values that differ from run to run of the same build (tokens, signatures, clock times, animations
// in flight) are left out or written as placeholders, so two runs of one commit write the same
// files and a refactor's differences stand out (scripts/compare-e2e-dump compares two folders).
import { createHash } from "node:crypto";
import { mkdirSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { gzipSync } from "node:zlib";
import type { Page, Request, TestInfo } from "@playwright/test";
import type { StandInLogEntry } from "./standIn";

export const dumpDir = (): string | undefined => process.env.ORVALE_E2E_DUMP || undefined;

/** One element: its path from the root ("html>body>div:2>span"), its tag and its styles that differ from the tag's own. */
export interface DumpedElement {
  path: string;
  tag: string;
  style: Record<string, string>;
}

export interface DumpSnapshot {
  at: string;
  url?: string;
  elements?: DumpedElement[];
  /** Why the page could not be read (closed, navigating). */
  error?: string;
  /** Requests still on their way when the snapshot was taken (held back by the test). */
  pending?: number;
}

export interface DumpedRequest {
  method: string;
  path: string;
  query: Array<[string, string]>;
  body?: unknown;
}

export interface TestDump {
  title: string[];
  status?: string;
  snapshots: DumpSnapshot[];
  requests: DumpedRequest[];
}

/** Collects one test's record; written once the stand-in's log of the test has been read. */
export class DumpRecorder {
  readonly snapshots: DumpSnapshot[] = [];
  private readonly inFlight = new Set<Request>();
  // What the browser fetched to draw the page (images, media, fonts, and what the page fetched as
  // pictures or sound) and the reads given up on, by method, path and query: left out of the log.
  private readonly drawn = new Set<string>();
  private quiet: Array<() => void> = [];

  constructor(private readonly testInfo: TestInfo) {}

  /**
   * Follows the page's requests, so that a snapshot waits for the answers on their way: a test
   * ends as soon as what it checks is shown, while the rest of the page may still be loading.
   * Media and event streams stay open while they play and are not waited for.
   */
  watch(page: Page): void {
    const done = (request: Request) => {
      if (!this.inFlight.delete(request) || this.inFlight.size > 0) return;
      for (const wake of this.quiet.splice(0)) wake();
    };
    page.on("request", (request) => {
      const type = request.resourceType();
      if (DRAWN_TYPES.has(type)) {
        const url = new URL(request.url());
        this.drawn.add(requestKey(request.method(), url.pathname, [...url.searchParams]));
      }
      if (!["media", "eventsource", "websocket"].includes(type)) this.inFlight.add(request);
    });
    page.on("requestfinished", (request) => {
      // The page fetches covers and songs itself too (with its token, into its media cache).
      void request.response().then(
        (response) => {
          const contentType = response?.headers()["content-type"] ?? "";
          if (/^(image|audio|video)\//.test(contentType)) {
            const url = new URL(request.url());
            this.drawn.add(requestKey(request.method(), url.pathname, [...url.searchParams]));
          }
        },
        () => undefined,
      );
      done(request);
    });
    page.on("requestfailed", (request) => {
      // A read the page gave up on (a sign-out cuts off the covers on their way) reaches the
      // stand-in or not as the moment falls.
      if (request.method() === "GET") {
        const url = new URL(request.url());
        this.drawn.add(requestKey(request.method(), url.pathname, [...url.searchParams]));
      }
      done(request);
    });
  }

  // Until no request is on its way and the page has drawn what came in, some rounds at most; a
  // request a test holds back on purpose never ends, so a bound on the wait is given as well.
  private async settle(page: Page): Promise<number> {
    const until = Date.now() + 10_000;
    for (let round = 0; round < 10; round++) {
      while (this.inFlight.size > 0 && Date.now() < until) {
        await new Promise<void>((wake) => {
          this.quiet.push(wake);
          setTimeout(wake, Math.max(0, until - Date.now()));
        });
      }
      await page.evaluate(domQuiet, [Math.max(0, until - Date.now()), CLOCK_DRIVEN] as [number, Array<[string, string[]]>]);
      await settleAnimations(page, Math.max(0, until - Date.now()));
      if (this.inFlight.size === 0 || Date.now() >= until) break;
    }
    return this.inFlight.size;
  }

  /** Never fails the test: a page that cannot be read is recorded as such. */
  async snapshot(page: Page, at: string): Promise<void> {
    if (page.isClosed()) {
      this.snapshots.push({ at, error: "the page is closed" });
      return;
    }
    try {
      const pending = await this.settle(page);
      const { url, elements } = await page.evaluate(collectStyles, CLOCK_DRIVEN);
      // Styles may name addresses of the run (a cover as a blob: address of the page's origin).
      for (const element of elements) for (const [name, value] of Object.entries(element.style)) element.style[name] = normaliseText(value);
      this.snapshots.push({ at, url: normaliseUrl(url), elements, ...(pending ? { pending } : {}) });
    } catch (error) {
      this.snapshots.push({ at, error: String((error as Error)?.message ?? error).split("\n")[0] });
    }
  }

  write(dir: string, log: StandInLogEntry[]): void {
    const title = this.testInfo.titlePath;
    const dump: TestDump = { title, status: this.testInfo.status, snapshots: this.snapshots, requests: normaliseLog(log, this.drawn) };
    mkdirSync(dir, { recursive: true });
    writeFileSync(join(dir, dumpFileName(title, this.testInfo.repeatEachIndex)), gzipSync(JSON.stringify(dump, null, 1)));
  }
}

// Loads the browser makes when and as often as it draws (a cached image is not asked for again,
// a playing song is read in ranges as it buffers), not when the page decides to.
const DRAWN_TYPES = new Set(["image", "media", "font"]);

export function requestKey(method: string, path: string, query: Array<[string, string]>): string {
  const sorted = [...query].sort((a, b) => (a[0] === b[0] ? cmp(a[1], b[1]) : cmp(a[0], b[0])));
  return JSON.stringify([method.toUpperCase(), path, sorted]);
}

/** A readable, unique file name for a test: its file and title cut short, and a hash of the whole title. */
export function dumpFileName(title: string[], repeat = 0): string {
  const whole = title.join(" › ") + (repeat ? ` #${repeat}` : "");
  const hash = createHash("sha1").update(whole).digest("hex").slice(0, 10);
  const readable = whole.replace(/[^\p{L}\p{N}._-]+/gu, "_").slice(0, 80);
  return `${readable}-${hash}.json.gz`;
}

// Runs in the page: resolves once three frames have been drawn without a change to the document
// and with nothing marked busy (what arrived has been rendered, a loaded part of the page has been
// shown), or after `bound` ms for a page that keeps changing.
function domQuiet([bound, clockDriven]: [number, Array<[string, string[]]>]): Promise<void> {
  const selectors = clockDriven.map(([selector]) => selector).join(",");
  return new Promise((quiet) => {
    let frames = 0;
    // A playing song moves its sliders every frame: that is no change the snapshot waits out.
    const observer = new MutationObserver((records) => {
      if (records.some((r) => r.type !== "attributes" || !(r.target as Element).matches(selectors))) frames = 0;
    });
    const end = () => {
      observer.disconnect();
      clearTimeout(timer);
      quiet();
    };
    const timer = setTimeout(end, Math.min(bound, 3000));
    observer.observe(document, { subtree: true, childList: true, attributes: true, characterData: true });
    // A part of the page that says it is busy (a page whose code is still loading) is waited for too.
    const tick = () => {
      if (document.querySelector('[aria-busy="true"]')) frames = 0;
      if (++frames >= 3) end();
      else requestAnimationFrame(tick);
    };
    requestAnimationFrame(tick);
  });
}

// Finite animations and transitions are waited for, so that a snapshot sees where they end, not
// where they happen to be; endless ones (spinners, scrolling lyrics) are left out by the collector.
async function settleAnimations(page: Page, bound: number): Promise<void> {
  await page.evaluate(async (bound) => {
    const until = performance.now() + bound;
    for (let round = 0; round < 5 && performance.now() < until; round++) {
      const finite = document.getAnimations().filter((a) => {
        const end = a.effect?.getComputedTiming().endTime;
        return a.playState === "running" && typeof end === "number" && Number.isFinite(end);
      });
      if (finite.length === 0) return;
      const finished = Promise.all(finite.map((a) => a.finished.catch(() => undefined)));
      await Promise.race([finished, new Promise((late) => setTimeout(late, Math.max(0, until - performance.now())))]);
    }
  }, bound);
}

/**
 * Styles that follow a playing song's clock, which no two runs read at the same moment: the
 * position sliders draw the played part with them. [selector, properties left out]
 */
const CLOCK_DRIVEN: Array<[string, string[]]> = [
  ['input[type="range"][aria-label="播放进度"]', ["--progress", "background-image"]],
  [".user-progress > span", ["width", "inline-size", "perspective-origin", "transform-origin"]],
  // Which line of a timed lyric is the current one ("*": every property).
  [".immersive-lyrics-lines p", ["*"]],
  // The box of the lines is as wide as its widest line, the current one drawn larger.
  [".immersive-lyrics-lines", ["width", "inline-size", "perspective-origin", "transform-origin"]],
];

// Runs in the page. The tag's own styles come from the same tag in an empty frame of the page, so
// a file holds what the page's styles and layout make of each element, not the browser's defaults.
function collectStyles(clockDriven: Array<[string, string[]]>): { url: string; elements: DumpedElement[] } {
  const leftOut = new Map<Element, Set<string>>();
  for (const [selector, names] of clockDriven)
    for (const element of Array.from(document.querySelectorAll(selector))) leftOut.set(element, new Set(names));
  const frame = document.createElement("iframe");
  frame.style.cssText = "position:fixed;left:0;top:0;width:0;height:0;border:0;visibility:hidden";
  document.documentElement.appendChild(frame);
  const blank = frame.contentDocument!;
  const defaults = new Map<string, Map<string, string>>();
  const defaultsOf = (element: Element): Map<string, string> => {
    const key = `${element.namespaceURI} ${element.localName}`;
    let found = defaults.get(key);
    if (found) return found;
    const twin = blank.createElementNS(element.namespaceURI, element.localName);
    const holder =
      element.namespaceURI === "http://www.w3.org/2000/svg" && element.localName !== "svg"
        ? blank.body.appendChild(blank.createElementNS("http://www.w3.org/2000/svg", "svg"))
        : blank.body;
    holder.appendChild(twin);
    const style = frame.contentWindow!.getComputedStyle(twin);
    found = new Map();
    for (let i = 0; i < style.length; i++) found.set(style[i]!, style.getPropertyValue(style[i]!));
    if (holder !== blank.body) holder.remove();
    else twin.remove();
    defaults.set(key, found);
    return found;
  };

  // Properties moved by an endless animation of the element vary with the moment of the snapshot.
  const animated = (element: Element): Set<string> => {
    const names = new Set<string>();
    for (const animation of element.getAnimations()) {
      if (animation instanceof CSSTransition) names.add(animation.transitionProperty);
      const effect = animation.effect as KeyframeEffect | null;
      for (const keyframe of effect?.getKeyframes() ?? []) {
        for (const name of Object.keys(keyframe)) {
          if (name === "offset" || name === "easing" || name === "composite" || name === "computedOffset") continue;
          names.add(name.replace(/[A-Z]/g, (c) => `-${c.toLowerCase()}`));
        }
      }
    }
    return names;
  };
  // A property that names a group animated above moves with it (transform moves transform-origin
  // no further, but "inset" moves "top").
  const moves = (name: string, moving: Set<string>): boolean => {
    if (moving.size === 0) return false;
    if (moving.has(name) || moving.has("all")) return true;
    for (const group of moving) if (name.startsWith(`${group}-`)) return true;
    return false;
  };

  const elements: DumpedElement[] = [];
  const walk = (element: Element, path: string): void => {
    if (element === frame) return;
    const base = defaultsOf(element);
    const style = getComputedStyle(element);
    const moving = animated(element);
    const clock = leftOut.get(element);
    const own: Record<string, string> = {};
    for (let i = 0; i < style.length; i++) {
      const name = style[i]!;
      const value = style.getPropertyValue(name);
      if (value === base.get(name) || moves(name, moving) || clock?.has(name) || clock?.has("*")) continue;
      own[name] = value;
    }
    elements.push({ path, tag: element.localName, style: own });
    // What the head holds is never drawn, and the build's loader adds links to it as the page's
    // parts load, in an order that varies.
    if (element === document.head) return;
    const seen = new Map<string, number>();
    for (const child of Array.from(element.children)) {
      if (child === frame) continue;
      const n = (seen.get(child.localName) ?? 0) + 1;
      seen.set(child.localName, n);
      walk(child, `${path}>${child.localName}${n > 1 ? `:${n}` : ""}`);
    }
  };
  try {
    walk(document.documentElement, "html");
  } finally {
    frame.remove();
  }
  return { url: location.href, elements };
}

// The page's own address holds the static server's port, which each run picks anew.
function normaliseUrl(url: string): string {
  return url.replace(/^http:\/\/(127\.0\.0\.1|localhost):\d+/, "<page>");
}

// Run-to-run values in requests: the stand-in's tokens (random after their user and space), signed
// media addresses, random keys and codes, clock times, and the stand-in's and the page's ports.
const TEXT_RULES: Array<[RegExp, string]> = [
  [/\b(at|rt)-((?:\d+-)+)[A-Za-z0-9_-]{24}\b/g, "$1-$2<random>"],
  [/http:\/\/(127\.0\.0\.1|localhost):\d+/g, "<origin>"],
  // Signed addresses inside other values (a cover address passed on as a query value).
  [/([?&](?:sig|signature|expires|nonce)=)[^&\s"]*/gi, "$1<varies>"],
  [/\b[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}\b/gi, "<uuid>"],
  [/\b\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}(\.\d+)?(Z|[+-]\d{2}:?\d{2})?\b/g, "<time>"],
  [/\b1[6-9]\d{11}\b/g, "<ms-time>"],
  // Keys of uploaded covers and avatars end in random hex.
  [/\b(space-covers|avatars)\/(\d+)\/[0-9a-f]{12}\b/g, "$1/$2/<random>"],
];
// Invitation codes are random.
const VARYING_VALUES: Array<[RegExp, RegExp, string]> = [[/^code$/, /^[A-Z0-9]{8}$/, "<invitation-code>"]];
const VARYING_KEYS = /^(sig|signature|expires|nonce)$/i;

export function normaliseText(text: string): string {
  let out = text;
  for (const [pattern, replacement] of TEXT_RULES) out = out.replace(pattern, replacement);
  return out;
}

export function normaliseValue(value: unknown, key = ""): unknown {
  if (VARYING_KEYS.test(key) && value !== null && value !== undefined) return "<varies>";
  if (typeof value === "string") {
    for (const [keyPattern, valuePattern, placeholder] of VARYING_VALUES)
      if (keyPattern.test(key) && valuePattern.test(value)) return placeholder;
    return normaliseText(value);
  }
  if (typeof value === "number" && value >= 1.6e12 && value < 2e12) return "<ms-time>";
  if (Array.isArray(value)) return value.map((v) => normaliseValue(v));
  if (value && typeof value === "object") {
    const out: Record<string, unknown> = {};
    for (const k of Object.keys(value).sort()) out[k] = normaliseValue((value as Record<string, unknown>)[k], k);
    return out;
  }
  return value;
}

/**
 * The log as method, path, sorted query and normalised body, without the loads in `drawn`.
 * Requests the page makes side by side reach the stand-in in either order, so the entries are
 * sorted: a difference is then a request made, left out or changed, not a race won by another.
 * A GET repeated is written once: whether a query is read again (a refresh racing a cache, a
 * second reader) is a matter of timing, while a change that is made twice is a fault to see.
 */
export function normaliseLog(log: StandInLogEntry[], drawn: ReadonlySet<string> = new Set()): DumpedRequest[] {
  const seen = new Set<string>();
  const entries: DumpedRequest[] = [];
  for (const entry of log) {
    const query: Array<[string, string]> = [];
    const raw = entry.query;
    if (typeof raw === "string") {
      for (const [k, v] of new URLSearchParams(raw)) query.push([k, v]);
    } else if (raw) {
      for (const [k, v] of Object.entries(raw)) {
        for (const one of Array.isArray(v) ? v : [v]) query.push([k, String(one)]);
      }
    }
    if (drawn.has(requestKey(entry.method, entry.path, query))) continue;
    const normalisedQuery = query
      .map(([k, v]): [string, string] => [k, VARYING_KEYS.test(k) ? "<varies>" : normaliseText(v)])
      .sort((a, b) => (a[0] === b[0] ? cmp(a[1], b[1]) : cmp(a[0], b[0])));
    const out: DumpedRequest = { method: entry.method, path: normaliseText(entry.path), query: normalisedQuery };
    const parts = (entry as { parts?: unknown }).parts;
    if (parts !== undefined) out.body = normaliseValue(parts);
    else if (entry.body !== undefined) out.body = normaliseValue(entry.body);
    const key = JSON.stringify(out);
    if (out.method === "GET" || out.method === "HEAD") {
      if (seen.has(key)) continue;
      seen.add(key);
    }
    entries.push(out);
  }
  const keyed = entries.map((e) => [JSON.stringify(e), e] as const);
  keyed.sort((a, b) => cmp(a[0], b[0]));
  return keyed.map(([, e]) => e);
}

function cmp(a: string, b: string): number {
  return a < b ? -1 : a > b ? 1 : 0;
}
