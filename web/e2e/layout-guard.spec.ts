// A guard for the look of every page at the window's default size (1200 × 800), in both skins:
// every page the sidebar and the user menu lead to, and every tab of each (tabs that appear inside
// a tab too). On each view it fails on
// - text squeezed into a narrow column: an element with four or more characters of its own,
//   wrapped to three or more lines in a box narrower than two of its characters;
// - a page frame wider than its window (its box or what it holds reaching past the window's edge).
// Every view is looked at before the test ends; the failure lists each offender with its page,
// tab, skin, element and text.
import type { Page } from "@playwright/test";
import { test, expect, SEEDED_PASSWORD, SEEDED_PHONE } from "./fixtures";

const SECOND_PHONE = "13800138001";
const SECOND_PASSWORD = "orvale-demo-2";
const ADMIN_PHONE = "13800138009";
const ADMIN_PASSWORD = "orvale-admin-9";
const SKINS = ["dark", "light"] as const;

type Opener = (page: Page) => Promise<void>;

const sidebarItem = (label: string): Opener => async (page) => {
  await page.getByRole("navigation", { name: "主导航" }).getByRole("button", { name: label }).click();
};
const sidebarFooter = (label: string): Opener => async (page) => {
  await page.getByRole("complementary", { name: "侧栏" }).getByRole("button", { name: label, exact: true }).click();
};
const userMenu = (label: string): Opener => async (page) => {
  await page.locator(".user-chip").click();
  await page.getByRole("menuitem", { name: label }).click();
};

interface PageCase {
  name: string;
  id: string;
  open: Opener;
  account?: { phone: string; password: string };
}

const PAGES: PageCase[] = [
  { name: "云端音乐库", id: "library", open: sidebarItem("云端音乐库") },
  { name: "我的音乐", id: "my-music", open: sidebarItem("我的音乐") },
  { name: "本地与下载", id: "local-downloads", open: sidebarItem("本地与下载") },
  { name: "上传与整理", id: "upload", open: sidebarItem("上传与整理") },
  { name: "皮肤管理", id: "skins", open: sidebarFooter("皮肤管理") },
  { name: "设置", id: "settings", open: sidebarFooter("设置") },
  { name: "空间（管理空间）", id: "spaces", open: async (page) => void (await page.getByRole("button", { name: "管理空间" }).click()) },
  { name: "用户中心", id: "user-center", open: userMenu("用户中心") },
  { name: "空间（用户菜单）", id: "spaces", open: userMenu("空间") },
  { name: "订阅中心", id: "subscription", open: userMenu("订阅中心") },
  // A member with an order waiting for payment; an administrator also sees the operations console.
  { name: "订阅中心（待支付订单）", id: "subscription", open: userMenu("订阅中心"), account: { phone: SECOND_PHONE, password: SECOND_PASSWORD } },
  { name: "订阅中心（管理员）", id: "subscription", open: userMenu("订阅中心"), account: { phone: ADMIN_PHONE, password: ADMIN_PASSWORD } },
];

interface Offence {
  kind: "squeezed" | "frame";
  element: string;
  text: string;
  detail: string;
}

/** Runs in the page: every offence of the view on screen now. */
function findOffences(): Offence[] {
  const offences: Offence[] = [];
  const describe = (element: Element): string => {
    const parts: string[] = [];
    for (let node: Element | null = element; node && node !== document.body && parts.length < 4; node = node.parentElement) {
      const classes = [...node.classList].slice(0, 2).map((name) => `.${name}`).join("");
      parts.unshift(`${node.tagName.toLowerCase()}${classes}`);
    }
    return parts.join(" > ");
  };
  const viewWidth = document.documentElement.clientWidth;

  const frame = document.querySelector("[data-page-id]");
  if (frame instanceof HTMLElement) {
    const box = frame.getBoundingClientRect();
    const right = Math.max(box.right, box.left + frame.scrollWidth);
    if (box.left < -0.5 || right > viewWidth + 0.5) {
      offences.push({
        kind: "frame",
        element: describe(frame),
        text: "",
        detail: `the page frame spans ${Math.round(box.left)}–${Math.round(right)} px in a window ${viewWidth} px wide`,
      });
    }
  }

  for (const element of document.body.querySelectorAll("*")) {
    if (!(element instanceof HTMLElement) || ["SCRIPT", "STYLE", "SVG"].includes(element.tagName)) continue;
    const texts = [...element.childNodes].filter((node): node is Text => node instanceof Text && node.data.trim() !== "");
    if (texts.length === 0) continue;
    const own = texts.map((node) => node.data).join("").replace(/\s+/g, " ").trim();
    const characters = [...own.replace(/\s/g, "")];
    if (characters.length < 4) continue;
    if (!element.checkVisibility({ checkVisibilityCSS: true })) continue;
    const style = getComputedStyle(element);
    const box = element.getBoundingClientRect();
    if (box.width <= 1 || box.height <= 1) continue; // hidden from the eye on purpose
    const inline = style.display === "inline";
    const width = inline
      ? box.width
      : element.clientWidth - parseFloat(style.paddingLeft) - parseFloat(style.paddingRight);
    // A character is at most about one and a half of the font size wide: a wider box cannot hold
    // fewer than two of them on a line.
    if (width >= 3 * parseFloat(style.fontSize)) continue;

    const glyphs: DOMRect[] = [];
    const range = document.createRange();
    for (const node of texts) {
      const data = node.data;
      for (let at = 0; at < data.length; ) {
        const size = (data.codePointAt(at) ?? 0) > 0xffff ? 2 : 1;
        if (data.slice(at, at + size).trim() !== "") {
          range.setStart(node, at);
          range.setEnd(node, at + size);
          const rect = [...range.getClientRects()].find((r) => r.width > 0 && r.height > 0);
          if (rect) glyphs.push(rect);
        }
        at += size;
      }
    }
    if (glyphs.length < 4) continue;
    const glyphWidth = glyphs.reduce((sum, rect) => sum + rect.width, 0) / glyphs.length;
    const lineHeight = Math.min(...glyphs.map((rect) => rect.height));
    const tops: number[] = [];
    for (const rect of [...glyphs].sort((a, b) => a.top - b.top)) {
      if (tops.length === 0 || rect.top - tops[tops.length - 1] > lineHeight / 2) tops.push(rect.top);
    }
    if (tops.length >= 3 && width < 2 * glyphWidth) {
      offences.push({
        kind: "squeezed",
        element: describe(element),
        text: own.length > 40 ? `${own.slice(0, 40)}…` : own,
        detail: `${tops.length} lines in a box ${width.toFixed(1)} px wide (a character ${glyphWidth.toFixed(1)} px)`,
      });
    }
  }
  return offences;
}

/** Waits until the view has what it asked the service for and has painted it. */
async function settle(page: Page, inFlight: () => number): Promise<void> {
  await expect(page.locator(".page-loading")).toHaveCount(0);
  await expect.poll(inFlight, { message: "requests of the page still under way" }).toBe(0);
  await page.evaluate(async () => {
    await document.fonts.ready;
    await new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)));
  });
}

const tabLabel = async (tab: ReturnType<Page["locator"]>) => ((await tab.getAttribute("aria-label")) || (await tab.innerText())).trim();

for (const skin of SKINS) {
  test.describe(`every page looks right at 1200 × 800 in the ${skin} skin`, () => {
    for (const pageCase of PAGES) {
      test(`${pageCase.name}: no text squeezed into a column, no frame wider than the window`, async ({ app, page }) => {
        test.setTimeout(180_000);
        // Requests of the page under way (media streams excepted: they may stay open).
        let pending = 0;
        const counted = new WeakSet<object>();
        page.on("request", (request) => {
          if (request.resourceType() === "media") return;
          counted.add(request);
          pending += 1;
        });
        const done = (request: object) => {
          if (counted.has(request)) {
            counted.delete(request);
            pending -= 1;
          }
        };
        page.on("requestfinished", done);
        page.on("requestfailed", done);

        await page.setViewportSize({ width: 1200, height: 800 });
        await app.open({ storage: { "music.theme": skin } });
        await app.signIn(pageCase.account?.phone ?? SEEDED_PHONE, pageCase.account?.password ?? SEEDED_PASSWORD);
        await pageCase.open(page);
        const frame = page.locator("[data-page-id]");
        await expect(frame).toHaveAttribute("data-page-id", pageCase.id);
        await expect(page.locator("html")).toHaveAttribute("data-theme", skin);

        // Each offence once, with every view it was seen on.
        const findings = new Map<string, string[]>();
        const views: string[] = [];
        const look = async (where: string[]) => {
          await settle(page, () => pending);
          const view = [pageCase.name, ...where].join(" › ");
          views.push(view);
          for (const offence of await page.evaluate(findOffences)) {
            const what = offence.kind === "frame" ? "frame wider than the window" : "text squeezed into a column";
            const key = `[${skin}] ${what}: ${offence.element}${offence.text ? ` "${offence.text}"` : ""}: ${offence.detail}`;
            findings.set(key, [...(findings.get(key) ?? []), view]);
          }
        };

        // Every tab of every tab list of the page, and the tab lists that a tab shows in turn. A
        // list is known by its name and its tabs, so that it is found again after the page changed.
        const lists = frame.locator("[role=tablist]");
        const listIds = () =>
          lists.evaluateAll((found) =>
            found.map((list) => `${list.getAttribute("aria-label") ?? ""}|${[...list.querySelectorAll("[role=tab]")].map((tab) => tab.textContent?.trim()).join("/")}`),
          );
        const walk = async (where: string[], known: Set<string>) => {
          const here = await listIds();
          const inner = new Set([...known, ...here]);
          for (const id of here) {
            if (known.has(id)) continue;
            const index = (await listIds()).indexOf(id);
            if (index < 0) continue; // a tab of a list before it took this one away
            const tabs = lists.nth(index).locator("[role=tab]");
            const tabCount = await tabs.count();
            for (let t = 0; t < tabCount; t += 1) {
              const now = (await listIds()).indexOf(id);
              if (now < 0) break;
              const tab = lists.nth(now).locator("[role=tab]").nth(t);
              if (await tab.isDisabled()) continue;
              const label = await tabLabel(tab);
              await tab.click();
              await expect(tab).toHaveAttribute("aria-selected", "true");
              await look([...where, label]);
              await walk([...where, label], inner);
            }
          }
        };

        await look([]);
        await walk([], new Set());
        const wrong = [...findings].map(([offence, seen]) => `${offence}\n      on ${seen.join("; ")}`);
        expect(wrong, `what is wrong on ${pageCase.name} in the ${skin} skin:\n  ${wrong.join("\n  ")}\nviews looked at:\n  ${views.join("\n  ")}`).toEqual([]);
      });
    }
  });
}
