// The cloud library's catalogue dialogs against the stand-in: what each sends, its notice,
// its failure text, its busy state and the refreshed lists.
import type { Page } from "@playwright/test";
import { test, expect } from "./fixtures";
import { holdRequests, settled } from "./support/heldRequests";

type Part = { name: string; fileName?: string; contentType?: string; size?: number; value?: string };
type LogEntry = {
  method: string;
  path: string;
  query?: Record<string, unknown>;
  headers?: Record<string, string>;
  body?: unknown;
  parts?: Part[];
};

async function library(app: { open(): Promise<void>; signIn(): Promise<void> }, page: Page) {
  await app.open();
  await app.signIn();
  await expect(page.locator(".cloud-song-row.dblclick-play-row").first()).toBeVisible();
}

const row = (page: Page, title: string) => page.locator(".cloud-song-row.dblclick-play-row", { hasText: title });
const notice = (page: Page) => page.locator(".library-toast");
const entries = async (standIn: { log(): Promise<unknown> }, method: string, path: string | RegExp) =>
  ((await standIn.log()) as LogEntry[]).filter(
    (e) => e.method === method && (typeof path === "string" ? e.path === path : path.test(e.path)),
  );

async function songMenu(page: Page, title: string, item: string) {
  await row(page, title).click({ button: "right" });
  await page.getByRole("menuitem", { name: item }).click();
}

/** Every text the library's notice shows from now on, however briefly (it clears itself after 3 s). */
async function watchNotices(page: Page): Promise<() => Promise<string[]>> {
  await page.evaluate(() => {
    const seen: string[] = [];
    (window as unknown as { __notices: string[] }).__notices = seen;
    const note = () => {
      const text = document.querySelector(".library-toast-text")?.textContent ?? "";
      if (text && seen[seen.length - 1] !== text) seen.push(text);
    };
    new MutationObserver(note).observe(document.body, { childList: true, subtree: true, characterData: true });
    note();
  });
  return () => page.evaluate(() => (window as unknown as { __notices: string[] }).__notices);
}

/**
 * A picture of the given size made by the page's own canvas, as a PNG file to choose. It is drawn
 * in flat quarters: at 4000 × 3000 that is a PNG of a few hundred KB, where a gradient made one of
 * 11 MB whose encoding and round trip through the browser took most of a loaded machine's budget.
 */
async function picture(page: Page, width: number, height: number, name: string) {
  const base64 = await page.evaluate(
    async ([w, h]) => {
      const canvas = document.createElement("canvas");
      canvas.width = w;
      canvas.height = h;
      const context = canvas.getContext("2d")!;
      context.fillStyle = "#2a6f97";
      context.fillRect(0, 0, w, h);
      context.fillStyle = "#f4a261";
      context.fillRect(w / 2, 0, w - w / 2, h / 2);
      context.fillRect(0, h / 2, w / 2, h - h / 2);
      const blob = await new Promise<Blob>((done) => canvas.toBlob((b) => done(b!), "image/png"));
      const bytes = new Uint8Array(await blob.arrayBuffer());
      let text = "";
      for (let i = 0; i < bytes.length; i += 0x8000) text += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
      return btoa(text);
    },
    [width, height] as const,
  );
  return { name, mimeType: "image/png", buffer: Buffer.from(base64, "base64") };
}

/** Width and height from a JPEG's first frame header. */
function jpegSize(bytes: Buffer): { width: number; height: number } {
  expect([bytes[0], bytes[1]]).toEqual([0xff, 0xd8]);
  let at = 2;
  while (at < bytes.length) {
    const marker = bytes[at + 1]!;
    const length = bytes.readUInt16BE(at + 2);
    if (marker >= 0xc0 && marker <= 0xc3) return { height: bytes.readUInt16BE(at + 5), width: bytes.readUInt16BE(at + 7) };
    at += 2 + length;
  }
  throw new Error("no frame header");
}

test.describe("song dialogs", () => {
  test("rename: busy while it runs, then the notice and the renamed row; a failure stays in the dialog", async ({ app, page, standIn }) => {
    await library(app, page);
    await songMenu(page, "晨光", "重命名");
    const dialog = page.getByRole("dialog", { name: "重命名歌曲" });
    const save = dialog.getByRole("button", { name: "保存名称" });
    await expect(save).toBeDisabled();
    await dialog.getByLabel("歌曲名称").fill("  晨光 ");
    await expect(save).toBeDisabled();

    await standIn.faults([{ method: "PUT", path: "/api/songs/502", status: 500, message: "重命名服务繁忙", times: 1 }]);
    await dialog.getByLabel("歌曲名称").fill("晨光（现场）");
    await save.click();
    await expect(dialog.locator(".error-panel")).toHaveText("重命名服务繁忙");

    // The update is held back while the busy dialog is looked at.
    const update = await holdRequests(page, "PUT", "/api/songs/502");
    await save.click();
    await update.waitForHeld();
    await expect(dialog.getByRole("button", { name: "保存中..." })).toBeDisabled();
    await expect(dialog.getByRole("button", { name: "关闭" })).toBeDisabled();
    await update.release();
    await expect(dialog).toHaveCount(0, { timeout: 10_000 });
    await expect(notice(page)).toContainText("已重命名为「晨光（现场）」");
    await expect(row(page, "晨光（现场）")).toBeVisible();
    const sent = await entries(standIn, "PUT", "/api/songs/502");
    expect(sent.at(-1)?.body).toEqual({ title: "晨光（现场）", singerId: "101", albumId: "151", genre: "POP", language: "MANDARIN" });
  });

  test("edit with a lyric file sends the update then the lyric part alone; a failed replacement says the data was saved", async ({
    app,
    page,
    standIn,
  }) => {
    await library(app, page);
    await songMenu(page, "晨光", "编辑");
    const dialog = page.getByRole("dialog", { name: "编辑歌曲" });
    await expect(dialog.getByRole("button", { name: "歌曲专辑" })).toContainText("潮汐之歌");
    await dialog.getByLabel("歌曲名称").fill("晨光 2");
    await dialog
      .getByLabel("替换歌词文件（可选）")
      .setInputFiles({ name: "晨光.lrc", mimeType: "text/plain", buffer: Buffer.from("[00:00.50]新的第一行\n") });
    await expect(dialog.getByText("已选择：晨光.lrc")).toBeVisible();

    await standIn.faults([{ method: "POST", path: "/api/songs/502/files", status: 413, message: "歌词文件太大", times: 1 }]);
    await dialog.getByRole("button", { name: "保存歌曲" }).click();
    await expect(dialog.locator(".error-panel")).toHaveText("歌曲资料已保存，但文件替换失败：歌词文件太大");
    await expect(dialog.getByText("已选择：晨光.lrc")).toBeVisible();

    await dialog.getByRole("button", { name: "保存歌曲" }).click();
    await expect(dialog).toHaveCount(0);
    await expect(notice(page)).toContainText("歌曲信息已更新");
    await expect(row(page, "晨光 2")).toBeVisible();
    const updates = await entries(standIn, "PUT", "/api/songs/502");
    expect(updates.map((e) => e.body)).toEqual([
      { title: "晨光 2", singerId: "101", albumId: "151", genre: "POP", language: "MANDARIN" },
      { title: "晨光 2", singerId: "101", albumId: "151", genre: "POP", language: "MANDARIN" },
    ]);
    const files = await entries(standIn, "POST", "/api/songs/502/files");
    expect(files.map((e) => e.parts?.map((p) => [p.name, p.fileName]))).toEqual([[["lyricFile", "晨光.lrc"]], [["lyricFile", "晨光.lrc"]]]);
  });

  test("delete: the confirmation names the song, cannot be closed while busy, and the row goes", async ({ app, page, standIn }) => {
    await library(app, page);
    await songMenu(page, "Slow River", "删除歌曲");
    const dialog = page.getByRole("dialog", { name: "删除歌曲" });
    await expect(dialog).toContainText("确定删除歌曲「Slow River」吗？删除后会从当前空间移除。");
    await standIn.faults([{ method: "DELETE", path: "/api/songs/506", status: 403, message: "当前空间角色没有编辑权限", times: 1 }]);
    await dialog.getByRole("button", { name: "确认删除" }).click();
    await expect(dialog.locator(".error-panel")).toHaveText("当前空间角色没有编辑权限");
    // The removal is held back while the busy dialog is looked at.
    const removal = await holdRequests(page, "DELETE", "/api/songs/506");
    await dialog.getByRole("button", { name: "确认删除" }).click();
    await removal.waitForHeld();
    await expect(dialog.getByRole("button", { name: "删除中..." })).toBeDisabled();
    await page.mouse.click(5, 5);
    await expect(dialog).toBeVisible();
    await removal.release();
    await expect(notice(page)).toContainText("歌曲已删除", { timeout: 10_000 });
    await expect(row(page, "Slow River")).toHaveCount(0);
  });

  test("report: 其他问题 needs a description; the report is sent and nothing is refreshed", async ({ app, page, standIn }) => {
    await library(app, page);
    await songMenu(page, "港口灯火", "举报");
    const dialog = page.getByRole("dialog", { name: "举报内容" });
    await expect(dialog).toContainText("港口灯火 · 歌曲");
    await dialog.getByRole("radio", { name: /其他问题/ }).click();
    await dialog.getByRole("button", { name: "提交举报" }).click();
    await expect(dialog.locator(".error-panel")).toHaveText("选择“其他问题”时，请补充说明。");
    expect(await entries(standIn, "POST", "/api/reports")).toHaveLength(0);
    await dialog.getByLabel("补充说明").fill("  重复上传  ");
    const songListsBefore = (await entries(standIn, "GET", "/api/songs")).length;
    await dialog.getByRole("button", { name: "提交举报" }).click();
    await expect(notice(page)).toContainText("举报已提交，我们会保留线索并进入人工处理。");
    expect((await entries(standIn, "POST", "/api/reports")).map((e) => e.body)).toEqual([
      { targetType: "SONG", targetId: 501, targetName: "港口灯火", reason: "OTHER", description: "重复上传" },
    ]);
    expect((await entries(standIn, "GET", "/api/songs")).length).toBe(songListsBefore);
  });

  test("add to playlist: the first playlist is chosen; the playlists are refreshed", async ({ app, page, standIn }) => {
    await library(app, page);
    await songMenu(page, "夜航船", "加入歌单");
    const dialog = page.getByRole("dialog", { name: "加入歌单" });
    await expect(dialog.getByRole("button", { name: "选择歌单" })).toContainText("通勤路上");
    const before = (await entries(standIn, "GET", "/api/playlists")).length;
    await dialog.getByRole("button", { name: "加入歌单" }).click();
    await expect(notice(page)).toContainText("已将「夜航船」加入歌单");
    expect((await entries(standIn, "POST", "/api/playlists/701/songs")).map((e) => e.body)).toEqual([{ songIds: [503] }]);
    await expect.poll(async () => (await entries(standIn, "GET", "/api/playlists")).length).toBeGreaterThan(before);
  });

  test("a failure that arrives after its dialog was closed shows in no later dialog, which is not busy", async ({ app, page, standIn }) => {
    await library(app, page);
    await standIn.faults([{ method: "POST", path: "/api/reports", status: 500, message: "举报服务故障", times: 1 }]);
    // The report is held back until its dialog is closed and the next one open.
    const report = await holdRequests(page, "POST", "/api/reports");
    await songMenu(page, "港口灯火", "举报");
    await page.getByRole("dialog", { name: "举报内容" }).getByRole("button", { name: "提交举报" }).click();
    await report.waitForHeld();
    await page.getByRole("dialog", { name: "举报内容" }).getByRole("button", { name: "取消" }).click();
    await songMenu(page, "晨光", "举报");
    const next = page.getByRole("dialog", { name: "举报内容" });
    await expect(next).toContainText("晨光 · 歌曲");
    await expect(next.getByRole("button", { name: "提交举报" })).toBeEnabled();
    await report.release();
    await expect.poll(async () => (await entries(standIn, "POST", "/api/reports")).length).toBe(1);
    await settled(page);
    await expect(next.locator(".error-panel")).toHaveCount(0);
    await expect(next.getByRole("button", { name: "提交举报" })).toBeEnabled();
  });

  // Each dialog closes on the service's answer; the lists reload behind it.
  for (const { name, open, act, heading, noticeText } of [
    {
      name: "rename",
      heading: "重命名歌曲",
      open: (page: Page) => songMenu(page, "晨光", "重命名"),
      act: async (page: Page) => {
        const dialog = page.getByRole("dialog", { name: "重命名歌曲" });
        await dialog.getByLabel("歌曲名称").fill("晨光（现场）");
        await dialog.getByRole("button", { name: "保存名称" }).click();
      },
      noticeText: "已重命名为「晨光（现场）」",
    },
    {
      name: "edit",
      heading: "编辑歌曲",
      open: (page: Page) => songMenu(page, "晨光", "编辑"),
      act: async (page: Page) => {
        const dialog = page.getByRole("dialog", { name: "编辑歌曲" });
        await dialog.getByLabel("歌曲名称").fill("晨光 2");
        await dialog.getByRole("button", { name: "保存歌曲" }).click();
      },
      noticeText: "歌曲信息已更新",
    },
    {
      name: "delete",
      heading: "删除歌曲",
      open: (page: Page) => songMenu(page, "Slow River", "删除歌曲"),
      act: (page: Page) => page.getByRole("dialog", { name: "删除歌曲" }).getByRole("button", { name: "确认删除" }).click(),
      noticeText: "歌曲已删除",
    },
  ]) {
    test(`${name}: the dialog closes with its notice while the lists are still reloading`, async ({ app, page }) => {
      await library(app, page);
      await open(page);
      await expect(page.getByRole("dialog", { name: heading })).toBeVisible();
      const lists = await holdRequests(page, "GET", "/api/songs");
      await act(page);
      await lists.waitForHeld();
      await expect(page.getByRole("dialog")).toHaveCount(0);
      await expect(notice(page)).toContainText(noticeText);
      await lists.release();
    });
  }

  test("a failure of an edit whose dialog was closed shows on the page", async ({ app, page, standIn }) => {
    await library(app, page);
    await standIn.faults([{ method: "PUT", path: "/api/songs/502", status: 500, message: "歌曲服务繁忙", times: 1 }]);
    const update = await holdRequests(page, "PUT", "/api/songs/502");
    await songMenu(page, "晨光", "编辑");
    const dialog = page.getByRole("dialog", { name: "编辑歌曲" });
    await dialog.getByLabel("歌曲名称").fill("晨光 2");
    await dialog.getByRole("button", { name: "保存歌曲" }).click();
    await update.waitForHeld();
    await dialog.getByRole("button", { name: "取消" }).click();
    await expect(dialog).toHaveCount(0);
    await update.release();
    await expect(page.locator(".library-page > .error-panel")).toHaveText("歌曲服务繁忙");
  });

  test("add to playlist opened before the playlists arrived chooses the first one when they come", async ({ app, page, standIn }) => {
    const playlists = await holdRequests(page, "GET", "/api/playlists");
    await library(app, page);
    await playlists.waitForHeld();
    await songMenu(page, "夜航船", "加入歌单");
    const dialog = page.getByRole("dialog", { name: "加入歌单" });
    await expect(dialog.getByRole("button", { name: "选择歌单" })).toContainText("请选择");
    await playlists.release();
    await expect(dialog.getByRole("button", { name: "选择歌单" })).toContainText("通勤路上");
    await dialog.getByRole("button", { name: "加入歌单" }).click();
    await expect(notice(page)).toContainText("已将「夜航船」加入歌单");
    expect((await entries(standIn, "POST", "/api/playlists/701/songs")).map((e) => e.body)).toEqual([{ songIds: [503] }]);
  });

  test("a viewer's menus offer report and add to playlist but no editing", async ({ app, page }) => {
    await library(app, page);
    await page.getByRole("button", { name: "切换空间" }).click();
    await page.getByRole("option", { name: "乐队共享空间" }).click();
    await expect(row(page, "雨夜")).toBeVisible();
    await row(page, "雨夜").click({ button: "right" });
    await expect(page.getByRole("menuitem", { name: "举报" })).toBeVisible();
    await expect(page.getByRole("menuitem", { name: "加入歌单" })).toBeVisible();
    for (const item of ["重命名", "编辑", "删除歌曲"]) await expect(page.getByRole("menuitem", { name: item })).toHaveCount(0);
  });
});

test.describe("singer and album dialogs", () => {
  test("a new singer's cropped avatar arrives as a 512 × 384 JPEG named after the picture", async ({ app, page, standIn }) => {
    await library(app, page);
    await page.locator(".library-page").getByRole("tab", { name: "歌手" }).click();
    await page.getByRole("button", { name: "新建歌手" }).click();
    const dialog = page.getByRole("dialog", { name: "新建歌手" });
    await dialog.getByLabel("歌手名称").fill(" 新歌手 ");
    await dialog.locator(".avatar-file-button input").setInputFiles(await picture(page, 4000, 3000, "cover.final.png"));
    await expect(dialog.locator(".avatar-crop-box")).toBeVisible();
    await expect(dialog.locator(".avatar-crop-handle")).toHaveCount(8);
    await dialog.getByRole("button", { name: "创建歌手" }).click();
    await expect(dialog).toHaveCount(0, { timeout: 15_000 });
    await expect(notice(page)).toContainText("歌手已创建");
    await expect(page.locator(".media-card", { hasText: "新歌手" })).toBeVisible();

    expect((await entries(standIn, "POST", "/api/singers")).map((e) => e.body)).toEqual([{ name: "新歌手" }]);
    const upload = (await entries(standIn, "POST", /^\/api\/singers\/\d+\/avatar$/))[0]!;
    expect(upload.parts?.map((p) => [p.name, p.fileName, p.contentType])).toEqual([["file", "cover.final-avatar.jpg", "image/jpeg"]]);
    const auth = Object.entries(upload.headers ?? {}).find(([k]) => k.toLowerCase() === "authorization")![1];
    const stored = await fetch(`${standIn.url}${upload.path}/image`, { headers: { Authorization: auth } });
    expect(stored.headers.get("content-type")).toBe("image/jpeg");
    expect(jpegSize(Buffer.from(await stored.arrayBuffer()))).toEqual({ width: 512, height: 384 });
  });

  test("closing the singer dialog while it saves keeps the chosen avatar: it is cropped and uploaded", async ({ app, page, standIn }) => {
    await library(app, page);
    await page.locator(".library-page").getByRole("tab", { name: "歌手" }).click();
    await page.getByRole("button", { name: "新建歌手" }).click();
    const dialog = page.getByRole("dialog", { name: "新建歌手" });
    await dialog.getByLabel("歌手名称").fill("关窗歌手");
    await dialog.locator(".avatar-file-button input").setInputFiles(await picture(page, 400, 300, "late.png"));
    const creation = await holdRequests(page, "POST", "/api/singers");
    await dialog.getByRole("button", { name: "创建歌手" }).click();
    await creation.waitForHeld();
    await dialog.getByRole("button", { name: "取消" }).click();
    await expect(dialog).toHaveCount(0);
    await creation.release();

    await expect(notice(page)).toContainText("歌手已创建");
    await expect.poll(async () => (await entries(standIn, "POST", /^\/api\/singers\/\d+\/avatar$/)).length).toBe(1);
    const upload = (await entries(standIn, "POST", /^\/api\/singers\/\d+\/avatar$/))[0]!;
    expect(upload.parts?.map((p) => [p.name, p.fileName, p.contentType])).toEqual([["file", "late-avatar.jpg", "image/jpeg"]]);
    await expect(page.locator(".library-page > .error-panel")).toHaveCount(0);
  });

  test("a new singer's avatar that fails after its dialog was closed says so on the page", async ({ app, page, standIn }) => {
    await library(app, page);
    await page.locator(".library-page").getByRole("tab", { name: "歌手" }).click();
    await page.getByRole("button", { name: "新建歌手" }).click();
    const dialog = page.getByRole("dialog", { name: "新建歌手" });
    await dialog.getByLabel("歌手名称").fill("关窗歌手");
    await dialog.locator(".avatar-file-button input").setInputFiles(await picture(page, 300, 200, "p.png"));
    // The first record made after a reset is number 1001.
    await standIn.faults([{ method: "POST", path: "/api/singers/1001/avatar", status: 500, message: "头像存储不可用", times: 1 }]);
    const creation = await holdRequests(page, "POST", "/api/singers");
    await dialog.getByRole("button", { name: "创建歌手" }).click();
    await creation.waitForHeld();
    await dialog.getByRole("button", { name: "关闭" }).click();
    await expect(dialog).toHaveCount(0);
    await creation.release();
    await expect(page.locator(".library-page > .error-panel")).toHaveText(
      "歌手已创建，但头像上传失败：头像存储不可用。请直接再次保存重试头像。",
    );
    await expect(page.locator(".media-card", { hasText: "关窗歌手" })).toBeVisible();
  });

  test("dragging a handle and the keyboard move the crop; the sliders follow", async ({ app, page }) => {
    await library(app, page);
    await page.locator(".library-page").getByRole("tab", { name: "歌手" }).click();
    await page.getByRole("button", { name: "新建歌手" }).click();
    const dialog = page.getByRole("dialog", { name: "新建歌手" });
    await dialog.locator(".avatar-file-button input").setInputFiles(await picture(page, 400, 400, "square.png"));
    const box = dialog.locator(".avatar-crop-box");
    const width = dialog.locator(".avatar-crop-controls input").nth(2);
    const x = dialog.locator(".avatar-crop-controls input").nth(0);
    await expect(width).toHaveValue("80");
    // The "w" handle dragged far right stops at the minimum width with the right edge fixed.
    const handle = dialog.locator(".avatar-crop-handle-w");
    const at = (await handle.boundingBox())!;
    await page.mouse.move(at.x + at.width / 2, at.y + at.height / 2);
    await page.mouse.down();
    await page.mouse.move(at.x + 600, at.y + at.height / 2, { steps: 4 });
    await page.mouse.up();
    await expect(width).toHaveValue("10");
    await expect(x).toHaveValue("80");
    await box.focus();
    await page.keyboard.press("Shift+ArrowLeft");
    await expect(x).toHaveValue("70");
  });

  test("a new singer whose avatar fails stays one singer: saving again updates it and retries", async ({ app, page, standIn }) => {
    await library(app, page);
    await page.locator(".library-page").getByRole("tab", { name: "歌手" }).click();
    await page.getByRole("button", { name: "新建歌手" }).click();
    const dialog = page.getByRole("dialog", { name: "新建歌手" });
    await dialog.getByLabel("歌手名称").fill("半路歌手");
    await dialog.locator(".avatar-file-button input").setInputFiles(await picture(page, 300, 200, "p.png"));
    // The first record made after a reset is number 1001.
    await standIn.faults([{ method: "POST", path: "/api/singers/1001/avatar", status: 500, message: "头像存储不可用", times: 1 }]);
    await dialog.getByRole("button", { name: "创建歌手" }).click();
    const edited = page.getByRole("dialog", { name: "编辑歌手" });
    await expect(edited.locator(".error-panel")).toHaveText("歌手已创建，但头像上传失败：头像存储不可用。请直接再次保存重试头像。");
    await expect(edited.locator(".avatar-crop-box")).toBeVisible();
    await expect(page.locator(".media-card", { hasText: "半路歌手" })).toBeVisible();
    await edited.getByRole("button", { name: "保存歌手" }).click();
    await expect(edited).toHaveCount(0, { timeout: 15_000 });
    await expect(notice(page)).toContainText("歌手信息已更新");
    expect(await entries(standIn, "POST", "/api/singers")).toHaveLength(1);
    expect((await entries(standIn, "PUT", "/api/singers/1001")).map((e) => e.body)).toEqual([{ name: "半路歌手" }]);
    expect(await entries(standIn, "POST", "/api/singers/1001/avatar")).toHaveLength(2);
    await expect(page.locator(".media-card", { hasText: "半路歌手" })).toHaveCount(1);
  });

  test("album: a year of 1e400 is refused; a cover is sent as chosen; a failed cover keeps the new album for a retry", async ({
    app,
    page,
    standIn,
  }) => {
    await library(app, page);
    await page.locator(".library-page").getByRole("tab", { name: "专辑" }).click();
    await page.getByRole("button", { name: "新建专辑" }).click();
    const dialog = page.getByRole("dialog", { name: "新建专辑" });
    await dialog.getByLabel("专辑名称").fill("新专辑");
    await dialog.getByRole("button", { name: "专辑歌手" }).click();
    await page.getByRole("option", { name: "林乔" }).click();
    await dialog.getByLabel("发行年份").fill("1e400");
    await dialog.getByRole("button", { name: "创建专辑" }).click();
    await expect(dialog.locator(".error-panel")).toHaveText("发行年份需要填写数字");
    expect(await entries(standIn, "POST", "/api/albums")).toHaveLength(0);

    await dialog.getByLabel("发行年份").fill(" 2024 ");
    const cover = await picture(page, 64, 64, "cover.final.png");
    await dialog.getByLabel("专辑封面（可选）").setInputFiles(cover);
    await standIn.faults([{ method: "POST", path: "/api/albums/upload/cover", status: 500, message: "封面存储不可用", times: 1 }]);
    // The notice comes when the album is made, before the cover fails, and clears itself after 3 s:
    // it is read as it appears rather than raced against its own timer.
    const notices = await watchNotices(page);
    await dialog.getByRole("button", { name: "创建专辑" }).click();
    const edited = page.getByRole("dialog", { name: "编辑专辑" });
    await expect(edited.locator(".error-panel")).toHaveText("专辑已创建，但封面上传失败：封面存储不可用。可以直接再次保存重试。");
    await expect.poll(async () => (await notices()).some((text) => text.includes("专辑已创建"))).toBe(true);
    await expect(edited.getByText("已选择：cover.final.png")).toBeVisible();

    await edited.getByRole("button", { name: "保存专辑" }).click();
    await expect(edited).toHaveCount(0);
    await expect(notice(page)).toContainText("专辑信息已更新");
    expect((await entries(standIn, "POST", "/api/albums")).map((e) => e.body)).toEqual([
      { title: "新专辑", singerId: 101, publishYear: 2024 },
    ]);
    const created = (await entries(standIn, "PUT", /^\/api\/albums\/\d+$/))[0]!;
    expect(created.body).toEqual({ title: "新专辑", singerId: 101, publishYear: 2024 });
    const covers = await entries(standIn, "POST", "/api/albums/upload/cover");
    expect(covers).toHaveLength(2);
    expect(covers[1]!.parts?.map((p) => [p.name, p.fileName ?? p.value])).toEqual([
      ["file", "cover.final.png"],
      ["entityId", created.path.split("/").pop()],
    ]);
    expect(covers[1]!.parts?.[0]?.size).toBe(cover.buffer.length);
    await expect(page.locator(".media-card", { hasText: "新专辑" })).toBeVisible();
  });
});
