// Holds the page's requests to one path of the stand-in until the test lets them go, so that a
// state the page shows only while an answer is on its way stays on show for as long as the test
// looks at it, however slowly the machine runs.
//
//   const spaces = await holdRequests(page, "GET", "/api/spaces");
//   … the page asks; the test checks what it shows meanwhile …
//   await spaces.release();   // the requests go on to the stand-in; resolves once the page has the answers
import type { Page, Request, Route } from "@playwright/test";

export interface HeldRequests {
  /** Resolves once at least `count` requests are held. */
  waitForHeld(count?: number): Promise<void>;
  /** How many requests are held now. */
  count(): number;
  /** Stops holding, sends every held request on, and resolves once the page has received each answer. */
  release(): Promise<void>;
}

/** `accept` narrows the requests held by their address (for example one query parameter). */
export async function holdRequests(page: Page, method: string, path: string, accept?: (url: URL) => boolean): Promise<HeldRequests> {
  const held: Array<{ route: Route; request: Request }> = [];
  const waiters: Array<{ count: number; done: () => void }> = [];
  let holding = true;

  const matches = (url: URL) => url.pathname === path && (accept?.(url) ?? true);
  const handler = async (route: Route) => {
    const request = route.request();
    if (!holding || request.method() !== method) {
      await route.fallback();
      return;
    }
    held.push({ route, request });
    for (const waiter of waiters.splice(0)) {
      if (held.length >= waiter.count) waiter.done();
      else waiters.push(waiter);
    }
  };
  await page.route(matches, handler);

  return {
    waitForHeld: (count = 1) => (held.length >= count ? Promise.resolve() : new Promise<void>((done) => waiters.push({ count, done }))),
    count: () => held.length,
    release: async () => {
      holding = false;
      const going = held.splice(0);
      await Promise.all(going.map(({ route }) => route.fallback()));
      await page.unroute(matches, handler);
      for (const { request } of going) {
        const response = await request.response();
        await response?.finished();
      }
    },
  };
}

/** Resolves once the page has had two frames after this call: time to handle answers it has and draw the outcome. */
export async function settled(page: Page): Promise<void> {
  await page.evaluate(() => new Promise<void>((done) => requestAnimationFrame(() => requestAnimationFrame(() => setTimeout(done, 0)))));
}
