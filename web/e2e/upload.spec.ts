import type { Locator, Page } from "@playwright/test";
import { test, expect, type FakeShell } from "./fixtures";
import { holdRequests } from "./support/heldRequests";

interface UploadSpan {
  method: string;
  path: string;
  startedAt: number;
  endedAt: number;
  parts?: Array<{ name: string; value?: string; fileName?: string; size?: number; sha256?: string }>;
}

async function openUploadPage(page: Page) {
  await page.getByRole("button", { name: "上传与整理" }).click();
  await expect(page.getByRole("heading", { name: "上传与整理" })).toBeVisible();
}

/** Chooses files through the page's browser file input; each gets bytes of its own. */
async function pickFiles(page: Page, names: string[], size = 2048) {
  await page
    .getByTestId("upload-file-input")
    .setInputFiles(names.map((name, index) => ({ name, mimeType: "audio/mpeg", buffer: Buffer.alloc(size, index + 1) })));
}

/**
 * Files the desktop picker offers (their entries are kept in the stored queue, unlike files a
 * browser chose); each reads back with bytes of its own.
 */
function offerDesktopFiles(shell: FakeShell, names: string[]) {
  shell.handle("select_audio_entries", () =>
    names.map((fileName) => ({
      path: `/music/${fileName}`,
      fileName,
      fileSize: 2048,
      modifiedAt: 1,
      fileFormat: "mp3",
      lyricPath: null,
      lyricBytes: null,
      title: null,
      singer: null,
      album: null,
    })),
  );
  shell.handle("read_local_file_bytes", ({ path }) => {
    const fileName = String(path).split("/").pop()!;
    return {
      fileName,
      bytes: Array.from({ length: 256 }, (_, i) => (i * 7 + fileName.length * 31 + fileName.charCodeAt(fileName.length - 5)) % 256),
    };
  });
}

const rows = (page: Page) => page.locator(".upload-row-block");

async function switchSpace(page: Page, name: string) {
  await page.getByRole("button", { name: "切换空间" }).click();
  await page.getByRole("option", { name }).click();
  await expect(page.getByRole("button", { name: "切换空间" })).toHaveText(name);
}

function row(page: Page, fileName: string) {
  return page.locator(".upload-row-block", { has: page.getByText(fileName, { exact: true }) });
}

/** Whether the element is what a press at its centre reaches: on screen and covered by nothing. */
function onTop(locator: Locator): Promise<boolean> {
  return locator.evaluate((element) => {
    const box = element.getBoundingClientRect();
    const hit = document.elementFromPoint(box.left + box.width / 2, box.top + box.height / 2);
    return hit !== null && (hit === element || element.contains(hit));
  });
}

/** The most uploads the stand-in had open at one moment. */
function mostAtOnce(spans: UploadSpan[]): number {
  const edges = spans.flatMap((s) => [
    { at: s.startedAt, step: 1 },
    { at: s.endedAt, step: -1 },
  ]);
  edges.sort((a, b) => a.at - b.at || a.step - b.step);
  let open = 0;
  let most = 0;
  for (const edge of edges) {
    open += edge.step;
    most = Math.max(most, open);
  }
  return most;
}

async function token(url: string): Promise<string> {
  const login = await (
    await fetch(`${url}/api/auth/login`, {
      method: "POST",
      headers: { "Content-Type": "application/json" },
      body: JSON.stringify({ phone: "13800138000", password: "orvale-demo-1", loginType: "password" }),
    })
  ).json();
  return login.data.accessToken;
}

/** A song put into the first space behind the page's back. */
async function uploadDirect(url: string, title: string, singerId: number) {
  const form = new FormData();
  form.append("file", new Blob([new Uint8Array(64)]), `${title}.mp3`);
  form.append("title", title);
  form.append("singerId", String(singerId));
  const reply = await fetch(`${url}/api/songs/upload`, {
    method: "POST",
    headers: { Authorization: `Bearer ${await token(url)}` },
    body: form,
  });
  expect(reply.status).toBe(200);
}

async function serviceSongs(url: string, keyword: string): Promise<Array<{ title: string; singerName: string; albumTitle: string }>> {
  const reply = await (
    await fetch(`${url}/api/songs?keyword=${encodeURIComponent(keyword)}&pageSize=100`, {
      headers: { Authorization: `Bearer ${await token(url)}` },
    })
  ).json();
  return reply.data.list;
}

test.describe("upload page", () => {
  test("picked files become entries with what their names say, matched against the space", async ({ app, page }) => {
    await app.open();
    await app.signIn();
    await openUploadPage(page);
    await expect(page.getByText("整理队列还是空的。先选择几首歌、一个文件夹，或者扫描资料包工作区。")).toBeVisible();
    await pickFiles(page, ["新歌手 - 新专辑 - 第一首.mp3", "林乔 - 港口灯火.flac", "林乔 - 新的歌.mp3", "无名.mp3"]);
    await expect(page.locator(".success-panel")).toHaveText("已加入 4 个音频文件。");
    await expect(rows(page)).toHaveCount(4);

    const first = row(page, "新歌手 - 新专辑 - 第一首.mp3");
    await expect(first.getByLabel("歌曲名")).toHaveValue("第一首");
    await expect(first.getByLabel("歌手")).toHaveValue("新歌手");
    await expect(first.getByLabel("专辑")).toHaveValue("新专辑");
    await expect(first.locator(".status-pill.action-create")).toHaveText("新建");

    const existing = row(page, "林乔 - 港口灯火.flac");
    await expect(existing.locator(".status-pill.action-skip")).toHaveText("跳过");
    await expect(existing.locator(".queue-action-note")).toHaveText(/当前空间已存在同名歌曲（ID \d+），默认跳过/);
    await expect(row(page, "林乔 - 新的歌.mp3").locator(".status-pill.action-reuse")).toHaveText("复用已有");
    await expect(row(page, "无名.mp3").locator(".status-pill.review")).toHaveText("待处理");

    // The same files again add nothing.
    await pickFiles(page, ["无名.mp3"]);
    await expect(page.locator(".success-panel")).toHaveText("这些文件已经在整理队列中。");
    // The folder picker needs the desktop client.
    await page.getByRole("button", { name: "选择文件夹" }).click();
    await expect(page.locator(".error-panel")).toHaveText("文件夹扫描需要在桌面客户端中使用。");
    // Pending shows ready entries only; conflicts are under their own filter.
    await page.getByRole("button", { name: "待处理", exact: true }).click();
    await expect(rows(page)).toHaveCount(2);
    await page.getByRole("button", { name: "更多筛选" }).click();
    await page.getByRole("menuitem", { name: "冲突" }).click();
    await expect(rows(page)).toHaveCount(1);
    await app.screenshot("upload-queue");
  });

  test("a run uploads three at a time, creates a named singer and album once and lists what it finished", async ({
    app,
    page,
    standIn,
  }) => {
    await app.open();
    await app.signIn();
    await openUploadPage(page);
    const names = Array.from({ length: 6 }, (_, i) => `晨星乐团 - 初次登场 - 曲目${i + 1}.mp3`);
    await pickFiles(page, names);
    await expect(rows(page)).toHaveCount(6);
    await standIn.faults([{ method: "POST", path: "/api/songs/upload", delayMs: 300, times: 6 }]);
    await page.getByRole("button", { name: "上传入库" }).click();
    await expect(page.locator(".success-panel")).toHaveText("正式上传完成：成功 6 首，失败 0 首。", { timeout: 15_000 });
    await expect(page.locator(".upload-progress-panel")).toContainText("6/6，成功 6，失败 0");
    await expect(page.locator(".upload-completed-panel summary")).toContainText("本次完成 6 首");
    await expect(page.getByText("待处理队列已清空。可以继续选择歌曲，或查看下方本次完成记录。")).toBeVisible();

    const log = (await standIn.log()) as unknown as UploadSpan[];
    const uploads = log.filter((e) => e.method === "POST" && e.path === "/api/songs/upload");
    expect(uploads).toHaveLength(6);
    expect(mostAtOnce(uploads)).toBe(3);
    expect(log.filter((e) => e.method === "POST" && e.path === "/api/singers")).toHaveLength(1);
    expect(log.filter((e) => e.method === "POST" && e.path === "/api/albums")).toHaveLength(1);
    expect(log.filter((e) => e.path === "/api/upload/precheck")).toHaveLength(6);
    const songs = await serviceSongs(standIn.url, "曲目");
    expect(songs.map((s) => s.title).sort()).toEqual(names.map((_, i) => `曲目${i + 1}`));
    expect(new Set(songs.map((s) => `${s.singerName}/${s.albumTitle}`))).toEqual(new Set(["晨星乐团/初次登场"]));
    await page.locator(".upload-completed-panel summary").click();
    await app.screenshot("upload-completed");
  });

  test("pause stops after the uploads in flight and continuing uploads the rest", async ({ app, page, standIn }) => {
    await app.open();
    await app.signIn();
    await openUploadPage(page);
    await pickFiles(
      page,
      Array.from({ length: 10 }, (_, i) => `林乔 - 停顿${i + 1}.mp3`),
    );
    await expect(rows(page)).toHaveCount(10);
    // The first three uploads wait until the pause has been asked for.
    const uploads = await holdRequests(page, "POST", "/api/songs/upload");
    await page.getByRole("button", { name: "上传入库" }).click();
    await uploads.waitForHeld(3);
    await expect(page.locator(".upload-progress-panel")).toContainText("正在上传");
    await page.getByRole("button", { name: "暂停", exact: true }).click();
    await expect(page.locator(".warning-panel")).toHaveText("正在暂停，等待当前上传中的歌曲完成...");
    await uploads.release();
    await expect(page.locator(".warning-panel")).toHaveText("上传已暂停：本轮完成 3/10，可以继续上传剩余项目。");
    await expect(page.locator(".upload-progress-panel strong")).toHaveText("已暂停");
    await expect(rows(page)).toHaveCount(7);

    await page.getByRole("button", { name: "继续上传" }).click();
    await expect(page.locator(".success-panel")).toHaveText("正式上传完成：成功 7 首，失败 0 首。", { timeout: 15_000 });
    expect(await serviceSongs(standIn.url, "停顿")).toHaveLength(10);
  });

  test("leaving the page during a run and coming back sends every song once, never more than three at a time", async ({
    app,
    page,
    shell,
    standIn,
  }) => {
    const names = Array.from({ length: 6 }, (_, i) => `林乔 - 往返${i + 1}.mp3`);
    offerDesktopFiles(shell, names);
    await app.open({ shell: true });
    await app.signIn();
    await openUploadPage(page);
    await page.getByRole("button", { name: "选择音频文件" }).click();
    await expect(rows(page)).toHaveCount(6);
    const first = await holdRequests(page, "POST", "/api/songs/upload");
    await page.getByRole("button", { name: "上传入库" }).click();
    await first.waitForHeld(3);

    // Away and back while three uploads are on their way: they show as being uploaded.
    await page.getByRole("button", { name: "我的音乐" }).click();
    await expect(page.getByRole("heading", { name: "上传与整理" })).toHaveCount(0);
    await openUploadPage(page);
    await expect(rows(page)).toHaveCount(6);
    await expect(rows(page).locator(".status-pill", { hasText: "上传中" })).toHaveCount(3);
    // A new run waits for them: it neither sends them again nor opens more uploads meanwhile.
    await page.getByRole("button", { name: "上传入库" }).click();
    await expect(page.locator(".success-panel, .warning-panel")).toHaveText("正在等待上一轮上传中的歌曲完成...");
    expect(first.count()).toBe(3);

    const second = await holdRequests(page, "POST", "/api/songs/upload");
    await first.release();
    await second.waitForHeld(3);
    // The earlier run's end left the run state to this one.
    await expect(page.getByRole("button", { name: "暂停", exact: true })).toBeEnabled();
    await expect(page.getByRole("button", { name: "上传入库" })).toHaveCount(0);
    await expect(rows(page)).toHaveCount(3);
    await second.release();
    await expect(page.locator(".success-panel")).toHaveText("正式上传完成：成功 3 首，失败 0 首。");

    const log = (await standIn.log()) as unknown as UploadSpan[];
    const uploads = log.filter((e) => e.method === "POST" && e.path === "/api/songs/upload");
    const titles = uploads.map((e) => e.parts?.find((part) => part.name === "title")?.value);
    expect(titles.sort()).toEqual(names.map((_, i) => `往返${i + 1}`).sort());
    expect(mostAtOnce(uploads)).toBeLessThanOrEqual(3);
    expect(await serviceSongs(standIn.url, "往返")).toHaveLength(6);
  });

  test("a page shown again keeps its queue but not the last visit's message, filter and batch texts", async ({ app, page, shell }) => {
    offerDesktopFiles(shell, ["林乔 - 回访一.mp3", "林乔 - 回访二.mp3"]);
    await app.open({ shell: true });
    await app.signIn();
    await openUploadPage(page);
    await page.getByRole("button", { name: "选择音频文件" }).click();
    await expect(page.locator(".success-panel")).toHaveText("已加入 2 个音频文件。");
    await page.getByRole("button", { name: "失败", exact: true }).click();
    await expect(rows(page)).toHaveCount(0);
    await page.getByRole("button", { name: "全部", exact: true }).click();
    await rows(page).first().getByRole("checkbox", { name: "选择项目" }).check();
    await page.getByPlaceholder("批量设置歌手").fill("上次的歌手");
    await page.getByRole("button", { name: "失败", exact: true }).click();

    await page.getByRole("button", { name: "我的音乐" }).click();
    await expect(page.getByRole("heading", { name: "上传与整理" })).toHaveCount(0);
    await openUploadPage(page);
    await expect(page.getByRole("button", { name: "全部", exact: true })).toHaveAttribute("aria-pressed", "true");
    await expect(rows(page)).toHaveCount(2);
    await expect(page.locator(".success-panel, .error-panel")).toHaveCount(0);
    await rows(page).first().getByRole("checkbox", { name: "选择项目" }).check();
    await expect(page.getByPlaceholder("批量设置歌手")).toHaveValue("");
  });

  test("a failed upload marks its entry and the run ends with the failure count", async ({ app, page, standIn }) => {
    // In the light skin, to look at both.
    await app.open({ storage: { "music.theme": "light" } });
    await app.signIn();
    await openUploadPage(page);
    await pickFiles(page, ["林乔 - 失败一.mp3", "林乔 - 失败二.mp3", "林乔 - 失败三.mp3"]);
    await standIn.faults([{ method: "POST", path: "/api/songs/upload", status: 500, message: "存储服务暂时不可用", times: 1 }]);
    await page.getByRole("button", { name: "上传入库" }).click();
    await expect(page.locator(".warning-panel")).toHaveText("正式上传完成：成功 2 首，失败 1 首。");
    await expect(page.getByRole("button", { name: "失败", exact: true })).toHaveAttribute("aria-pressed", "true");
    await expect(rows(page)).toHaveCount(1);
    await expect(rows(page).locator(".status-pill.review")).toHaveText("上传失败");
    await expect(rows(page).locator(".upload-error")).toHaveText("存储服务暂时不可用");
    await app.screenshot("upload-failed");
    // Retrying makes it ready; the next run uploads it.
    await rows(page).getByRole("button", { name: "重试该项目" }).click();
    await page.getByRole("button", { name: "上传入库" }).click();
    await expect(page.locator(".success-panel")).toHaveText("正式上传完成：成功 1 首，失败 0 首。");
    expect(await serviceSongs(standIn.url, "失败")).toHaveLength(3);
  });

  test("the last check skips a song that reached the space meanwhile, and then asks for no precheck", async ({ app, page, standIn }) => {
    await app.open();
    await app.signIn();
    await openUploadPage(page);
    await pickFiles(page, ["无名.mp3", "林乔 - 半路.mp3"]);
    await expect(row(page, "林乔 - 半路.mp3").locator(".status-pill.action-reuse")).toBeVisible();
    await uploadDirect(standIn.url, "半路", 101);
    await page.getByRole("button", { name: "上传入库" }).click();
    await expect(row(page, "林乔 - 半路.mp3").locator(".queue-action-note")).toHaveText("正式上传前发现当前空间已有同名歌曲，默认跳过");
    await expect(page.locator(".error-panel")).toHaveText("没有可上传的歌曲。请先补齐歌曲名和歌手，或移除冲突项。");
    expect((await standIn.log()).some((e) => e.path === "/api/upload/precheck")).toBe(false);
  });

  test("the queue comes back after a reload, without the files a browser chose", async ({ app, page }) => {
    await app.open();
    await app.signIn();
    await openUploadPage(page);
    await pickFiles(page, ["林乔 - 留存.mp3"]);
    await expect(rows(page)).toHaveCount(1);
    const stored = await app.localStorage();
    expect(JSON.parse(stored["music.uploadQueue.1"]).items).toEqual([]);
  });

  test("a switch of space during a run stops it: nothing goes into the other space", async ({ app, page, shell, standIn }) => {
    const names = Array.from({ length: 12 }, (_, i) => `林乔 - 换空间${i + 1}.mp3`);
    offerDesktopFiles(shell, names);
    await app.open({ shell: true });
    await app.signIn();
    await openUploadPage(page);
    await page.getByRole("button", { name: "选择音频文件" }).click();
    await expect(rows(page)).toHaveCount(12);
    const uploads = await holdRequests(page, "POST", "/api/songs/upload");
    await page.getByRole("button", { name: "上传入库" }).click();
    await uploads.waitForHeld(3);
    await switchSpace(page, "工作室");
    await expect(page.getByText("整理队列还是空的。先选择几首歌、一个文件夹，或者扫描资料包工作区。")).toBeVisible();
    // The three on their way finish in the first space; the run takes no more.
    await uploads.release();
    await switchSpace(page, "我的音乐空间");
    await expect(rows(page)).toHaveCount(9);
    await expect(rows(page).locator(".status-pill", { hasText: "上传中" })).toHaveCount(0);

    const log = (await standIn.log()) as unknown as Array<UploadSpan & { headers: Record<string, string> }>;
    const sent = log.filter((e) => e.method === "POST" && e.path === "/api/songs/upload");
    expect(sent).toHaveLength(3);
    // Every upload went out with the first space's token.
    expect(new Set(sent.map((e) => e.headers.authorization)).size).toBe(1);
    expect(await serviceSongs(standIn.url, "换空间")).toHaveLength(3);
  });

  test("a switch of space while a run looks up its singer sends nothing more: no singer or album in either space", async ({
    app,
    page,
    shell,
    standIn,
  }) => {
    offerDesktopFiles(
      shell,
      [1, 2, 3].map((n) => `晚风乐队 - 新的专辑 - 第${n}首.mp3`),
    );
    await app.open({ shell: true });
    await app.signIn();
    await openUploadPage(page);
    await page.getByRole("button", { name: "选择音频文件" }).click();
    await expect(rows(page)).toHaveCount(3);
    const lookup = await holdRequests(page, "GET", "/api/singers", (url) => url.searchParams.get("keyword") === "晚风乐队");
    await page.getByRole("button", { name: "上传入库" }).click();
    await lookup.waitForHeld(1);
    await expect(rows(page).locator(".status-pill", { hasText: "上传中" })).toHaveCount(3);

    await switchSpace(page, "工作室");
    await lookup.release();
    // Back in the first space its entries show as being uploaded until the run has stopped, and
    // then wait there as they were.
    await switchSpace(page, "我的音乐空间");
    await expect(rows(page)).toHaveCount(3);
    await expect(rows(page).locator(".status-pill", { hasText: "上传中" })).toHaveCount(0);

    const log = await standIn.log();
    const sent = log.filter(
      (e) =>
        e.method === "POST" ||
        (e.method === "GET" && e.path === "/api/albums" && typeof e.query === "object" && e.query.keyword === "新的专辑"),
    );
    expect(
      sent.filter((e) => ["/api/singers", "/api/albums", "/api/songs/upload"].includes(e.path)).map((e) => `${e.method} ${e.path}`),
    ).toEqual([]);
    expect(await serviceSongs(standIn.url, "晚风")).toEqual([]);
  });

  test("a row's suggestions are all on top and can be chosen, in the first row and in the last", async ({ app, page }) => {
    await app.open();
    await app.signIn();
    await openUploadPage(page);
    const names = Array.from({ length: 12 }, (_, i) => `无名${i + 1}.mp3`);
    await pickFiles(page, names);
    await expect(row(page, names[0])).toBeVisible();
    const table = page.locator(".upload-table-body");
    for (const [name, choice] of [
      [names[0], "Echo Rivers"],
      [names[11], "海岸线乐队"],
    ]) {
      if (name === names[11]) await table.evaluate((element) => element.scrollTo(0, element.scrollHeight));
      const field = row(page, name).getByLabel("歌手");
      await field.click();
      const options = page.getByRole("option");
      await expect(options).toHaveText(["林乔", "海岸线乐队", "Echo Rivers"], { useInnerText: true });
      for (const option of await options.all()) expect(await onTop(option), await option.innerText()).toBe(true);
      await options.filter({ hasText: choice }).click();
      await expect(field).toHaveValue(choice);
      await expect(options).toHaveCount(0);
    }
  });

  test("the tool menu opens where it fits at the window's default height", async ({ app, page }) => {
    await app.open();
    await app.signIn();
    await openUploadPage(page);
    await pickFiles(page, ["无名.mp3", "林乔 - 菜单.mp3"]);
    await expect(rows(page)).toHaveCount(2);
    await page.getByRole("button", { name: "更多操作" }).click();
    const items = page.getByRole("menuitem");
    await expect(items).toHaveCount(9);
    for (const item of await items.all()) expect(await onTop(item), await item.innerText()).toBe(true);
    await items.filter({ hasText: "清空整个队列" }).click();
    await expect(page.getByRole("dialog")).toContainText("确定清空整个上传队列吗？");
  });

  for (const skin of ["dark", "light"] as const) {
    test(`at the window's default size the queue table fits its column in the ${skin} skin, no cell spilling into the next, its boxes ticked in the skin's accent`, async ({
      app,
      page,
    }) => {
      // The client's window, with the sidebar expanded: the content column is what is left of it.
      await page.setViewportSize({ width: 1200, height: 800 });
      await app.open({ storage: { "music.theme": skin } });
      await app.signIn();
      await openUploadPage(page);
      await expect(page.locator("html")).toHaveAttribute("data-theme", skin);
      await expect(page.locator(".content-area")).toHaveJSProperty("offsetWidth", 1200 - 224);
      // Long names, and the widest pills and row buttons there are: reuse, skipped with "仍然导入", conflict.
      await pickFiles(page, [
        "一个名字很长很长的歌手 - 一张标题同样很长很长的专辑 - 一首标题长得要用省略号才放得下的歌.mp3",
        "林乔 - 新的歌.mp3",
        "林乔 - 港口灯火.flac",
        "无名.mp3",
      ]);
      await expect(rows(page).locator(".status-pill.action-reuse")).toHaveText("复用已有");
      await expect(rows(page).getByRole("button", { name: "仍然导入同名歌曲" })).toHaveCount(1);
      await expect(rows(page).locator(".status-pill.review")).toHaveText(["已跳过", "待处理"]);
      await app.screenshot(`upload-queue-1200-${skin}`);

      const wrap = page.locator(".upload-table-wrap");
      const { scrollWidth, clientWidth } = await wrap.evaluate((element) => ({
        scrollWidth: element.scrollWidth,
        clientWidth: element.clientWidth,
      }));
      expect(scrollWidth, "the table's width beside the room it has").toBeLessThanOrEqual(clientWidth);
      const room = (await wrap.boundingBox())!;
      for (const cell of await page.locator(".upload-head-row > *").all()) {
        await expect(cell).toBeVisible();
        const box = (await cell.boundingBox())!;
        const name = (await cell.textContent()) || (await cell.getAttribute("title"));
        expect([box.x >= room.x, box.x + box.width <= room.x + room.width], `head cell ${name} inside the table's box`).toEqual([
          true,
          true,
        ]);
      }

      // What each cell shows stays inside its own column (a pill or a button wider than its
      // column would reach into the next one).
      const spills = await page.locator(".upload-table-body .upload-row").evaluateAll((found) =>
        found.flatMap((row, index) => {
          const style = getComputedStyle(row);
          const gap = parseFloat(style.columnGap);
          let left = row.getBoundingClientRect().left + parseFloat(style.paddingLeft) + parseFloat(style.borderLeftWidth);
          const columns = style.gridTemplateColumns.split(" ").map((track) => {
            const column = { left, right: left + parseFloat(track) };
            left = column.right + gap;
            return column;
          });
          return [...row.children].flatMap((cell, column) =>
            [cell, ...cell.querySelectorAll("*:not(svg *)")]
              .map((element) => element.getBoundingClientRect())
              .filter((box) => box.width > 0 && (box.left < columns[column].left - 0.5 || box.right > columns[column].right + 0.5))
              .map(
                (box) =>
                  `row ${index + 1}, column ${column + 1}: ${Math.round(box.left)}–${Math.round(box.right)} px in a column of ${Math.round(columns[column].left)}–${Math.round(columns[column].right)} px`,
              ),
          );
        }),
      );
      expect(spills).toEqual([]);

      // The selection boxes are ticked in the skin's accent, not the engine's own colour (a blue
      // that has nothing to do with the dark skin's green).
      await rows(page).first().getByRole("checkbox", { name: "选择项目" }).check();
      const accents = await page.locator(".upload-table-wrap input[type=checkbox]").evaluateAll((boxes) => {
        const probe = document.createElement("span");
        probe.style.color = "var(--color-accent)";
        document.body.append(probe);
        const accent = getComputedStyle(probe).color;
        probe.remove();
        return boxes.map((box) => ({ box: box.getAttribute("title"), accent: getComputedStyle(box).accentColor === accent }));
      });
      expect(accents.length).toBeGreaterThan(1);
      expect(accents.filter((a) => !a.accent)).toEqual([]);
    });
  }

  test("a viewer sees the read-only view", async ({ app, page }) => {
    await app.open();
    await app.signIn();
    await openUploadPage(page);
    await page.getByRole("button", { name: "切换空间" }).click();
    await page.getByRole("option", { name: "乐队共享空间" }).click();
    await expect(page.getByText("当前空间是只读权限，你可以浏览和播放音乐，但不能上传、整理或修改空间内容。")).toBeVisible();
    await expect(page.getByText("如需上传歌曲，请联系空间所有者把你的角色调整为“可编辑”。")).toBeVisible();
    await expect(page.getByRole("button", { name: "选择音频文件" })).toHaveCount(0);
    await app.screenshot("upload-viewer");
  });
});
