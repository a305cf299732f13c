// A guard for the look of every page at the window's default size (1200 × 800), in both skins:
// every page the sidebar and the user menu lead to, and every tab of each (tabs that appear inside
// a tab too). On each view it fails on
// - text squeezed into a narrow column: an element with four or more characters of its own,
//   wrapped to three or more lines in a box narrower than two of its characters;
// - a page frame wider than its window (its box or what it holds reaching past the window's edge);
// - a message panel (failure, success, note, warning) not in its kind's colours of the skin, the
//   same on every page and in every dialog, so that a failure never reads as a success;
// - a context menu or a player pop-over reaching past the window's edge;
// - a player pop-over whose contents (the upright volume slider, its percentage) spill out of it;
// - the player bar's song lines running under its controls or its times;
// - a header figure broken over two lines.
// The pop-overs, the menus (opened at the window's far corner) and the messages of the local page,
// the checkout and the order dialogs are opened for a look at 1200 × 800 and at the 980 × 680
// minimum. Every view is looked at before the test ends; the failure lists each offender with its
// page, tab, skin, element and text.
import type { Locator, Page } from "@playwright/test";
import { test, expect, SEEDED_PASSWORD, SEEDED_PHONE } from "./fixtures";

const SECOND_PHONE = "13800138001";
const SECOND_PASSWORD = "orvale-demo-2";
const ADMIN_PHONE = "13800138009";
const ADMIN_PASSWORD = "orvale-admin-9";
const SKINS = ["dark", "light"] as const;

type Opener = (page: Page) => Promise<void>;

const sidebarItem =
  (label: string): Opener =>
  async (page) => {
    await page.getByRole("navigation", { name: "主导航" }).getByRole("button", { name: label }).click();
  };
const sidebarFooter =
  (label: string): Opener =>
  async (page) => {
    await page.getByRole("complementary", { name: "侧栏" }).getByRole("button", { name: label, exact: true }).click();
  };
const userMenu =
  (label: string): Opener =>
  async (page) => {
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
  {
    name: "订阅中心（待支付订单）",
    id: "subscription",
    open: userMenu("订阅中心"),
    account: { phone: SECOND_PHONE, password: SECOND_PASSWORD },
  },
  { name: "订阅中心（管理员）", id: "subscription", open: userMenu("订阅中心"), account: { phone: ADMIN_PHONE, password: ADMIN_PASSWORD } },
];

type OffenceKind = "squeezed" | "frame" | "panel" | "outside" | "spill" | "covered" | "broken";

const WHAT: Record<OffenceKind, string> = {
  squeezed: "text squeezed into a column",
  frame: "frame wider than the window",
  panel: "message panel not in its kind's colours",
  outside: "menu or pop-over past the window's edge",
  spill: "pop-over contents outside its box",
  covered: "song line under the player's controls",
  broken: "figure broken over two lines",
};

interface Offence {
  kind: OffenceKind;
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
      const classes = [...node.classList]
        .slice(0, 2)
        .map((name) => `.${name}`)
        .join("");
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

  const viewHeight = document.documentElement.clientHeight;
  const shown = (element: Element): element is HTMLElement => {
    if (!(element instanceof HTMLElement) || !element.checkVisibility({ checkVisibilityCSS: true })) return false;
    const box = element.getBoundingClientRect();
    return box.width > 1 && box.height > 1;
  };
  const span = (box: DOMRect) => `${Math.round(box.left)},${Math.round(box.top)}–${Math.round(box.right)},${Math.round(box.bottom)}`;
  const overlaps = (a: DOMRect, b: DOMRect) =>
    Math.min(a.right, b.right) - Math.max(a.left, b.left) > 0.5 && Math.min(a.bottom, b.bottom) - Math.max(a.top, b.top) > 0.5;
  const textBox = (element: Element) => {
    const range = document.createRange();
    range.selectNodeContents(element);
    return range.getBoundingClientRect();
  };
  const shortText = (element: Element) => {
    const text = (element.textContent ?? "").replace(/\s+/g, " ").trim();
    return text.length > 40 ? `${text.slice(0, 40)}…` : text;
  };

  // Each kind of message panel in the skin's colours for it: background, border, text.
  const PANEL_LOOKS: Record<string, [string, string, string]> = {
    "error-panel": ["--color-error-panel-bg", "--color-error-panel-border", "--color-error-panel-text"],
    "success-panel": ["--color-success-bg", "--color-success-border", "--color-success-panel-text"],
    "info-panel": ["--color-info-bg", "--color-info-border", "--color-info-text"],
    "warning-panel": ["--color-fill", "--color-warning", "--color-warning"],
  };
  const probe = document.createElement("div");
  probe.style.cssText = "position: absolute; visibility: hidden; border: 1px solid";
  document.body.append(probe);
  for (const [kind, [background, border, text]] of Object.entries(PANEL_LOOKS)) {
    probe.style.backgroundColor = `var(${background})`;
    probe.style.borderColor = `var(${border})`;
    probe.style.color = `var(${text})`;
    const want = getComputedStyle(probe);
    const look = (style: CSSStyleDeclaration) =>
      `background ${style.backgroundColor}, border ${style.borderTopStyle === "none" ? "none" : style.borderTopColor}, text ${style.color}`;
    const wanted = look(want);
    for (const panel of document.querySelectorAll(`.${kind}`)) {
      if (!shown(panel)) continue;
      const drawn = look(getComputedStyle(panel));
      if (drawn !== wanted) {
        offences.push({
          kind: "panel",
          element: describe(panel),
          text: shortText(panel),
          detail: `drawn with ${drawn}; the skin's ${kind} is ${wanted}`,
        });
      }
    }
  }
  probe.remove();

  for (const layer of document.querySelectorAll(".context-menu, .mode-popover, .volume-popover")) {
    if (!shown(layer)) continue;
    const box = layer.getBoundingClientRect();
    if (box.left < -0.5 || box.top < -0.5 || box.right > viewWidth + 0.5 || box.bottom > viewHeight + 0.5) {
      offences.push({
        kind: "outside",
        element: describe(layer),
        text: shortText(layer),
        detail: `spans ${span(box)} in a window ${viewWidth} × ${viewHeight}`,
      });
    }
    if (layer.matches(".context-menu")) continue;
    for (const part of layer.querySelectorAll("*")) {
      if (!shown(part)) continue;
      // The box of a turned element is the box of what it draws.
      const inner = part.getBoundingClientRect();
      if (inner.left < box.left - 0.5 || inner.top < box.top - 0.5 || inner.right > box.right + 0.5 || inner.bottom > box.bottom + 0.5) {
        offences.push({
          kind: "spill",
          element: describe(part),
          text: shortText(part),
          detail: `spans ${span(inner)}, its pop-over ${span(box)}`,
        });
      }
    }
  }

  // What the song's lines draw (their text, cut at their own box) against the centre block's
  // buttons, sliders and times.
  const obstacles: Array<{ element: Element; box: DOMRect }> = [];
  for (const control of document.querySelectorAll(".player-center button, .player-center input")) {
    if (shown(control)) obstacles.push({ element: control, box: control.getBoundingClientRect() });
  }
  for (const time of document.querySelectorAll(".player-center .progress-time")) {
    if (shown(time)) obstacles.push({ element: time, box: textBox(time) });
  }
  for (const line of document.querySelectorAll(".now-playing .song-title, .now-playing .song-meta")) {
    if (!shown(line)) continue;
    const own = line.getBoundingClientRect();
    const text = textBox(line);
    const drawn = new DOMRect(Math.max(own.left, text.left), Math.max(own.top, text.top), 0, 0);
    drawn.width = Math.min(own.right, text.right) - drawn.left;
    drawn.height = Math.min(own.bottom, text.bottom) - drawn.top;
    if (drawn.width <= 0 || drawn.height <= 0) continue;
    for (const obstacle of obstacles) {
      if (overlaps(drawn, obstacle.box)) {
        offences.push({
          kind: "covered",
          element: describe(line),
          text: shortText(line),
          detail: `its text spans ${span(drawn)}, ${describe(obstacle.element)} ${span(obstacle.box)}`,
        });
      }
    }
  }

  for (const figure of document.querySelectorAll(".header-stats strong")) {
    if (!shown(figure)) continue;
    const range = document.createRange();
    range.selectNodeContents(figure);
    const rects = [...range.getClientRects()].filter((rect) => rect.width > 0 && rect.height > 0);
    const lineHeight = Math.min(...rects.map((rect) => rect.height));
    const tops: number[] = [];
    for (const rect of rects.sort((a, b) => a.top - b.top)) {
      if (tops.length === 0 || rect.top - tops[tops.length - 1] > lineHeight / 2) tops.push(rect.top);
    }
    if (tops.length > 1)
      offences.push({ kind: "broken", element: describe(figure), text: shortText(figure), detail: `${tops.length} lines` });
  }

  for (const element of document.body.querySelectorAll("*")) {
    if (!(element instanceof HTMLElement) || ["SCRIPT", "STYLE", "SVG"].includes(element.tagName)) continue;
    const texts = [...element.childNodes].filter((node): node is Text => node instanceof Text && node.data.trim() !== "");
    if (texts.length === 0) continue;
    const own = texts
      .map((node) => node.data)
      .join("")
      .replace(/\s+/g, " ")
      .trim();
    const characters = [...own.replace(/\s/g, "")];
    if (characters.length < 4) continue;
    if (!element.checkVisibility({ checkVisibilityCSS: true })) continue;
    const style = getComputedStyle(element);
    const box = element.getBoundingClientRect();
    if (box.width <= 1 || box.height <= 1) continue; // hidden from the eye on purpose
    const inline = style.display === "inline";
    const width = inline ? box.width : element.clientWidth - parseFloat(style.paddingLeft) - parseFloat(style.paddingRight);
    // A character is at most about one and a half of the font size wide: a wider box cannot hold
    // fewer than two of them on a line.
    if (width >= 3 * parseFloat(style.fontSize)) continue;

    const glyphs: DOMRect[] = [];
    const range = document.createRange();
    for (const node of texts) {
      const data = node.data;
      for (let at = 0; at < data.length;) {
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

/** The page's requests under way, counted from now (media streams excepted: they may stay open). */
function countRequests(page: Page): () => number {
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
  return () => pending;
}

/** Looks at views of one test and gathers each offence once, with every view it was seen on. */
function looker(page: Page, skin: string, name: string, inFlight: () => number) {
  const findings = new Map<string, string[]>();
  const views: string[] = [];
  return {
    look: async (where: string[]) => {
      await settle(page, inFlight);
      const view = [name, ...where].join(" › ");
      views.push(view);
      for (const offence of await page.evaluate(findOffences)) {
        const key = `[${skin}] ${WHAT[offence.kind]}: ${offence.element}${offence.text ? ` "${offence.text}"` : ""}: ${offence.detail}`;
        findings.set(key, [...(findings.get(key) ?? []), view]);
      }
    },
    expectNothingWrong: () => {
      const wrong = [...findings].map(([offence, seen]) => `${offence}\n      on ${seen.join("; ")}`);
      expect(
        wrong,
        `what is wrong on ${name} in the ${skin} skin:\n  ${wrong.join("\n  ")}\nviews looked at:\n  ${views.join("\n  ")}`,
      ).toEqual([]);
    },
  };
}

const tabLabel = async (tab: ReturnType<Page["locator"]>) => ((await tab.getAttribute("aria-label")) || (await tab.innerText())).trim();

for (const skin of SKINS) {
  test.describe(`every page looks right at 1200 × 800 in the ${skin} skin`, () => {
    for (const pageCase of PAGES) {
      test(`${pageCase.name}: no text squeezed, nothing past the window, messages and the player bar drawn right`, async ({
        app,
        page,
      }) => {
        test.setTimeout(180_000);
        const inFlight = countRequests(page);
        await page.setViewportSize({ width: 1200, height: 800 });
        await app.open({ storage: { "music.theme": skin } });
        await app.signIn(pageCase.account?.phone ?? SEEDED_PHONE, pageCase.account?.password ?? SEEDED_PASSWORD);
        await pageCase.open(page);
        const frame = page.locator("[data-page-id]");
        await expect(frame).toHaveAttribute("data-page-id", pageCase.id);
        await expect(page.locator("html")).toHaveAttribute("data-theme", skin);
        const { look, expectNothingWrong } = looker(page, skin, pageCase.name, inFlight);

        // Every tab of every tab list of the page, and the tab lists that a tab shows in turn. A
        // list is known by its name and its tabs, so that it is found again after the page changed.
        const lists = frame.locator("[role=tablist]");
        const listIds = () =>
          lists.evaluateAll((found) =>
            found.map(
              (list) =>
                `${list.getAttribute("aria-label") ?? ""}|${[...list.querySelectorAll("[role=tab]")].map((tab) => tab.textContent?.trim()).join("/")}`,
            ),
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
        expectNothingWrong();
      });
    }
  });
}

const SIZES = [
  { name: "1200 × 800", width: 1200, height: 800 },
  { name: "980 × 680", width: 980, height: 680 },
] as const;

/** A right-click on `target` as if the pointer were at (`x`, `y`), wherever the element is drawn. */
async function rightClickAt(target: Locator, x: number, y: number, menu: Locator): Promise<void> {
  await target.evaluate(
    (element, [clientX, clientY]) =>
      element.dispatchEvent(
        new MouseEvent("contextmenu", { bubbles: true, cancelable: true, composed: true, clientX, clientY, button: 2 }),
      ),
    [x, y] as const,
  );
  await expect(menu).toBeVisible();
}

/** At the window's bottom-right corner a menu flips both ways: it ends at the pointer. */
async function expectEndsAtPointer(menu: Locator, x: number, y: number, what: string): Promise<void> {
  const box = await menu.boundingBox();
  expect.soft(box && [Math.round(box.x + box.width), Math.round(box.y + box.height)], `${what} ends at the pointer`).toEqual([x, y]);
}

// A local song whose name gives it a long singer and a long title, for the player bar's lines.
const LONG_SINGER = "一位名字特别特别长的歌手和他的乐队组合";
const LONG_TITLE = "一首名字非常非常长的本地歌曲用来看看歌名一行的末尾会落在哪里";
const LONG_SONG = {
  path: `/音乐/收藏/${LONG_SINGER} - ${LONG_TITLE}.mp3`,
  fileName: `${LONG_SINGER} - ${LONG_TITLE}.mp3`,
  fileSize: 4_194_304,
  modifiedAt: 0,
  fileFormat: "mp3",
  lyricPath: null,
  lyricBytes: null,
  title: null,
  singer: null,
  album: null,
};

for (const skin of SKINS) {
  for (const size of SIZES) {
    test.describe(`pop-overs, menus and messages look right at ${size.name} in the ${skin} skin`, () => {
      // The window's bottom-right corner, where a menu opened at the pointer has no room.
      const corner = { x: size.width - 2, y: size.height - 2 };

      test("the player's pop-overs, every context menu at the window's corner, the local page's messages and a long song line", async ({
        app,
        page,
        shell,
      }) => {
        test.setTimeout(180_000);
        let pickerFails = true;
        shell.handle("select_audio_directory_entries", () => {
          if (pickerFails) throw "请选择文件夹";
          return { directory: "/音乐/收藏", entries: [LONG_SONG] };
        });
        const inFlight = countRequests(page);
        await page.setViewportSize({ width: size.width, height: size.height });
        await app.open({ shell: true, storage: { "music.theme": skin } });
        await app.signIn();
        await expect(page.locator("html")).toHaveAttribute("data-theme", skin);
        const { look, expectNothingWrong } = looker(page, skin, "云端音乐库", inFlight);

        const rows = page.locator(".cloud-song-row.dblclick-play-row");
        await rows.first().dblclick();
        await page.locator(".mode-button").click();
        await expect(page.locator(".mode-popover")).toBeVisible();
        await look(["播放模式"]);
        await page.getByRole("button", { name: "音量", exact: true }).click();
        await expect(page.locator(".volume-popover")).toBeVisible();
        await look(["音量"]);

        // A press outside closes a menu or a pop-over; sent to the heading itself, so that a menu
        // drawn over it (where it does not fit) cannot take it.
        const pressOutside = () => page.locator("[data-page-id] h1").first().dispatchEvent("mousedown");
        await pressOutside();
        await expect(page.locator(".volume-popover")).toHaveCount(0);
        await rightClickAt(rows.last(), corner.x, corner.y, page.locator(".context-menu"));
        await look(["歌曲菜单"]);
        await expectEndsAtPointer(page.locator(".context-menu"), corner.x, corner.y, "the song menu");
        await pressOutside();
        await expect(page.locator(".context-menu")).toHaveCount(0);
        await page.getByRole("tab", { name: "歌手" }).click();
        await rightClickAt(page.locator(".artist-card").first(), corner.x, corner.y, page.locator(".context-menu"));
        await look(["歌手", "歌手菜单"]);
        await expectEndsAtPointer(page.locator(".context-menu"), corner.x, corner.y, "the singer menu");
        await pressOutside();
        await page.getByRole("tab", { name: "专辑" }).click();
        await rightClickAt(page.locator(".album-card").first(), corner.x, corner.y, page.locator(".context-menu"));
        await look(["专辑", "专辑菜单"]);
        await expectEndsAtPointer(page.locator(".context-menu"), corner.x, corner.y, "the album menu");
        await pressOutside();

        await sidebarItem("我的音乐")(page);
        await expect(page.locator("[data-page-id]")).toHaveAttribute("data-page-id", "my-music");
        await page.getByRole("tab", { name: "歌单" }).click();
        await rightClickAt(page.locator(".playlist-card-cover").first(), corner.x, corner.y, page.locator(".playlist-context-menu"));
        await look(["我的音乐", "歌单", "歌单菜单"]);
        await expectEndsAtPointer(page.locator(".playlist-context-menu"), corner.x, corner.y, "the playlist menu");
        await pressOutside();
        await expect(page.locator(".playlist-context-menu")).toHaveCount(0);

        await sidebarItem("本地与下载")(page);
        await expect(page.locator("[data-page-id]")).toHaveAttribute("data-page-id", "local-downloads");
        await page.getByRole("button", { name: "选择目录" }).click();
        await expect(page.locator(".error-panel")).toHaveText("请选择文件夹");
        await look(["本地与下载", "选择目录失败"]);
        pickerFails = false;
        await page.getByRole("button", { name: "选择目录" }).click();
        await expect(page.locator(".success-panel")).toHaveText("已扫描 1 首本地歌曲。");
        await look(["本地与下载", "扫描完成"]);
        await page.locator(".local-row", { hasText: LONG_TITLE }).dblclick();
        await expect(page.locator(".song-title")).toHaveText(LONG_TITLE);
        await look(["本地与下载", "长歌名"]);
        expectNothingWrong();
      });

      test("the subscription header after an upgrade, and the messages of the checkout, order and after-sales dialogs", async ({
        app,
        page,
        standIn,
      }) => {
        test.setTimeout(180_000);
        const inFlight = countRequests(page);
        await page.setViewportSize({ width: size.width, height: size.height });
        await app.open({ storage: { "music.theme": skin } });
        await app.signIn(SECOND_PHONE, SECOND_PASSWORD);
        await userMenu("订阅中心")(page);
        await expect(page.locator("[data-page-id]")).toHaveAttribute("data-page-id", "subscription");
        const { look, expectNothingWrong } = looker(page, skin, "订阅中心", inFlight);
        const tab = (name: string) => page.getByRole("tablist", { name: "订阅中心" }).getByRole("tab", { name }).click();

        await tab("套餐");
        await page.locator('.subscription-plan[data-plan-level="FAMILY"] button').click();
        const checkout = page.locator(".subscription-checkout-dialog");
        await checkout.getByRole("radio", { name: /快捷确认/ }).click();
        await standIn.faults([{ method: "POST", path: "/api/subscription/orders", status: 500, message: "下单服务繁忙", times: 1 }]);
        await checkout.getByRole("button", { name: "创建订单" }).click();
        await expect(checkout.locator(".error-panel")).toContainText("下单服务繁忙");
        await look(["套餐", "下单失败"]);
        await checkout.getByRole("button", { name: "创建订单" }).click();
        await expect(checkout.locator(".subscription-order-no")).toHaveText(/ORV/);
        const orderNo = (await checkout.locator(".subscription-order-no").textContent())!.trim();
        await checkout.getByRole("button", { name: "确认支付成功" }).click();
        await expect(checkout.locator(".success-panel")).toHaveText("支付已确认，套餐已生效。");
        await look(["套餐", "支付成功"]);
        await checkout.getByRole("button", { name: "关闭", exact: true }).last().click();
        await expect(page.locator(".header-stats")).toContainText("FAMILY");
        await look(["套餐", "升级之后"]);

        await tab("订单与支付");
        await page.locator(`.subscription-order-card[data-order-no="${orderNo}"]`).getByRole("button", { name: "详情" }).click();
        const detail = page.locator(".subscription-order-detail");
        await detail.getByRole("button", { name: "申请退款" }).click();
        const form = page.locator(".subscription-after-sales-dialog");
        await form.getByRole("button", { name: "提交申请" }).click();
        await expect(form.locator(".error-panel")).toHaveText("请填写退款原因。");
        await look(["订单与支付", "退款申请未填原因"]);
        await form.getByLabel("退款原因").fill("误购套餐");
        await form.getByRole("button", { name: "提交申请" }).click();
        await expect(form).toHaveCount(0);
        await expect(detail.locator(".success-panel")).toHaveText("退款申请已提交，将由管理员审核。");
        await look(["订单与支付", "退款申请已提交"]);
        expectNothingWrong();
      });
    });
  }
}
