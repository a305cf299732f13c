import { describe, expect, it } from "vitest";
import type { Album, Singer, Song } from "../api/records";
import {
  applyBatch,
  applyQueueTool,
  applyUploadTags,
  editItem,
  inferTagsFromPath,
  keepDuplicateItem,
  matchesFilter,
  matchUploadItem,
  noticeIsWarning,
  parseStoredUploadQueue,
  parseUploadMode,
  planUploadEntries,
  precheckLabel,
  progressPercent,
  progressText,
  recheckItems,
  refreshItems,
  runCandidates,
  runSummary,
  sameText,
  serializeUploadQueue,
  templateErrorText,
  toggleAll,
  uploadQueueKey,
  uploadStatusLabel,
  workspaceMissingText,
  EMPTY_CATALOGUE,
  KEEP_DUPLICATE_REASON,
  RECHECK_SKIP_REASON,
  USER_SKIP_REASON,
  type UploadCatalogue,
  type UploadQueueItem,
} from "./uploadRules";

const singers: Singer[] = [
  { id: 1, name: "Lin" },
  { id: 2, name: "Band X" },
  { id: 3, name: "lin" },
];
const albums: Album[] = [
  { id: 11, title: "First Light", singerId: 2 },
  { id: 12, title: "First Light", singerId: 1 },
];
const songs: Song[] = [
  { id: 501, title: "River", singerName: "Lin", albumTitle: "First Light" },
  { id: 502, title: "River", singerName: "Lin", albumTitle: "", albumName: "Other" },
  { id: 503, title: "Sea", singerName: "Band X" },
];
const catalogue: UploadCatalogue = { singers, albums, songs };

function item(overrides: Partial<UploadQueueItem> = {}): UploadQueueItem {
  return {
    id: overrides.filePath ? `${overrides.filePath}-1-0` : "a.mp3-1-0",
    filePath: "a.mp3",
    fileName: "a.mp3",
    fileSize: 10,
    modifiedAt: 0,
    fileFormat: "mp3",
    title: "Song",
    singer: "Lin",
    album: "",
    lyricPath: "",
    source: "songs",
    status: "ready",
    action: "create",
    actionReason: "",
    allowDuplicate: false,
    ...overrides,
  };
}

describe("small helpers", () => {
  it("compares texts trimmed and case-blind, and keys the queue by space", () => {
    expect(sameText("  Lin ", "lin")).toBe(true);
    expect(sameText("Lin", "Lynn")).toBe(false);
    expect(uploadQueueKey(7)).toBe("music.uploadQueue.7");
  });

  it.each([
    ["filename", "filename"],
    ["manual", "manual"],
    ["smart", "smart"],
    ["MANUAL", "smart"],
    [null, "smart"],
  ])("stored mode %s reads as %s", (stored, mode) => expect(parseUploadMode(stored)).toBe(mode));
});

describe("inference from a path", () => {
  it.each([
    ["D:\\Music\\Band_X - Night Road - Blue Hour.flac", "smart", "Band X", "Night Road", "Blue Hour"],
    ["D:\\Music\\Pop\\Lin - River.mp3", "smart", "Lin", "", "River"],
    ["D:\\Music\\Lin\\First Light\\03 River.mp3", "filename", "Lin", "First Light", "03 River"],
    ["D:\\Music\\A-B - C - D.mp3", "smart", "A", "B", "C - D"],
    ["/music/x/y/a--b.mp3", "smart", "a", "", "-b"],
    ["/music/x/y/- lead - title.mp3", "smart", "- lead", "", "title"],
    ["/music/x/y/trail -.mp3", "smart", "x", "y", "trail -"],
    ["river.mp3", "smart", "", "", "river"],
    ["D:\\river.mp3", "filename", "", "", "river"],
    ["D:\\Music\\Lin\\First Light\\Lin - River.mp3", "manual", "", "", "Lin - River"],
    ["/a/b/c/__under__score__.mp3", "manual", "", "", "__under__score__"],
    ["/a/b/c/__under__score__.mp3", "smart", "b", "c", "under score"],
  ])("%s in %s: %s / %s / %s", (path, mode, singer, album, title) => {
    expect(inferTagsFromPath(path, mode as "smart")).toEqual({ singer, album, title });
  });
});

describe("matching against the catalogue", () => {
  it.each([
    ["missing title", { title: " ", singer: "Lin", album: "" }, "conflict", "conflict", "缺少歌名或歌手，需要确认"],
    ["missing singer", { title: "River", singer: "", album: "" }, "conflict", "conflict", "缺少歌名或歌手，需要确认"],
    ["same song, album given", { title: "river", singer: " LIN ", album: "First Light" }, "skip", "skipped", "当前空间已存在同名歌曲（ID 501），默认跳过"],
    ["same song on the album by its second name", { title: "River", singer: "Lin", album: "other" }, "skip", "skipped", "当前空间已存在同名歌曲（ID 502），默认跳过"],
    ["no album: any same-named song of the singer", { title: "River", singer: "Lin", album: "" }, "skip", "skipped", "当前空间已存在同名歌曲（ID 501），默认跳过"],
    ["same title on another album", { title: "River", singer: "Lin", album: "Elsewhere" }, "create", "ready", "未匹配到完全一致资料"],
    ["singer and its album exist", { title: "New", singer: "Lin", album: "First Light" }, "reuse", "ready", "匹配到已有歌手或专辑"],
    ["singer exists, no album", { title: "New", singer: "band x", album: "" }, "reuse", "ready", "匹配到已有歌手或专辑"],
    ["album belongs to another singer", { title: "New", singer: "Band X", album: "Night" }, "create", "ready", "未匹配到完全一致资料"],
    ["unknown singer", { title: "New", singer: "Nobody", album: "First Light" }, "create", "ready", "未匹配到完全一致资料"],
  ])("%s", (_name, candidate, action, status, reason) => {
    expect(matchUploadItem(candidate, catalogue)).toEqual({ action, status, reason });
  });

  it("uses the first singer of a name: an album of a later same-named singer does not count", () => {
    const cat: UploadCatalogue = { singers, albums: [{ id: 13, title: "Only Third", singerId: 3 }], songs: [] };
    expect(matchUploadItem({ title: "x", singer: "LIN", album: "Only Third" }, cat).action).toBe("create");
  });

  it("matches against empty lists as new", () => {
    expect(matchUploadItem({ title: "River", singer: "Lin", album: "" }, EMPTY_CATALOGUE).action).toBe("create");
  });
});

describe("adding entries", () => {
  const base = { source: "songs" as const, mode: "smart" as const, intent: null, catalogue, now: 1000 };

  it("infers, matches, numbers ids by queue length and counts duplicate paths", () => {
    const queue = [item({ filePath: "/m/old.mp3" })];
    const planned = planUploadEntries(
      queue,
      [
        { path: "/m/old.mp3" },
        { path: "/m/Lin - River.mp3", fileName: "Lin - River.mp3", fileSize: 5, fileFormat: "mp3" },
        { path: "/m/Lin - River.mp3" },
        { path: "/m/x/y/Nobody - Tune.flac", lyricPath: "/m/x/y/Nobody - Tune.lrc", lyricBytes: [65] },
      ],
      base,
    );
    expect(planned.added.map((a) => [a.id, a.singer, a.title, a.action, a.lyricSource])).toEqual([
      ["/m/Lin - River.mp3-1000-1", "Lin", "River", "skip", undefined],
      ["/m/x/y/Nobody - Tune.flac-1000-2", "Nobody", "Tune", "create", "file"],
    ]);
    expect(planned.added[1].fileName).toBe("Nobody - Tune");
    expect(planned.duplicates).toBe(2);
    expect(planned.notice).toBe("已加入 2 个音频文件，跳过 2 个重复路径。");
  });

  it("puts the album intent first, then the template, then inference", () => {
    const planned = planUploadEntries(
      [],
      [{ path: "/w/songs/Other - Tune.mp3", title: "Template Title", singer: "Template Singer", album: "Template Album" }],
      { ...base, source: "package", intent: { type: "album", albumTitle: "First Light", singerName: "Lin" } },
    );
    expect(planned.added[0]).toMatchObject({ title: "Template Title", singer: "Lin", album: "First Light", action: "reuse", source: "package" });
    expect(planned.notice).toBe("资料包扫描完成，已加入 1 个音频到整理队列。");
  });

  it.each([
    [[{ path: "/m/a.mp3" }], "这些文件已经在整理队列中。"],
    [[], null],
  ])("adding nothing new: %j gives %s", (entries, notice) => {
    expect(planUploadEntries([item({ filePath: "/m/a.mp3" })], entries, base).notice).toBe(notice);
  });

  it("names the intent's album in the notice; manual mode leaves most entries conflicts", () => {
    const withIntent = planUploadEntries([], [{ path: "/a.mp3" }], { ...base, intent: { type: "album", albumTitle: "专辑", singerName: "" } });
    expect(withIntent.notice).toBe("已加入 1 个音频文件，已填入专辑《专辑》。");
    const manual = planUploadEntries([], [{ path: "/m/Lin/First/Lin - River.mp3" }], { ...base, mode: "manual" });
    expect(manual.added[0]).toMatchObject({ title: "Lin - River", singer: "", status: "conflict" });
  });

  it("takes tag values over inference, keeps a sidecar lyric and marks a tag lyric as such", () => {
    const art = { bytes: new Uint8Array([1]), mimeType: "image/png", fileName: "c.png" };
    const sidecar = item({ fileName: "a.mp3", lyricPath: "/m/a.lrc", lyricBytes: [1], lyricSource: "file" });
    const tagged = applyUploadTags(sidecar, { title: "T", lyricBytes: [2], artwork: art }, catalogue);
    expect([tagged.title, tagged.lyricBytes, tagged.lyricPath, tagged.lyricSource]).toEqual(["T", [1], "/m/a.lrc", "file"]);
    expect(tagged.actionReason).toBe("已读取内嵌封面；未识别专辑时将作为歌曲封面");

    const bare = applyUploadTags(item({ fileName: "Song.mp3" }), { album: "First Light", lyricBytes: [3] }, catalogue);
    expect([bare.lyricPath, bare.lyricSource, bare.action, bare.actionReason]).toEqual(["Song.lrc", "tags", "reuse", "已优先读取文件元信息"]);

    const none = applyUploadTags(item({ actionReason: "之前" }), {}, catalogue);
    expect(none.actionReason).toBe("之前");
  });

  // Tags are read in the background; they can land after the user or a run has decided.
  it.each([
    ["an entry on its way", item({ title: "River", status: "uploading" }), { title: "Other" }, { status: "uploading", title: "River" }],
    ["an uploaded entry", item({ title: "River", status: "uploaded" }), { title: "Other" }, { status: "uploaded", title: "River" }],
    [
      "the user's skip",
      item({ title: "x", status: "skipped", action: "skip", actionReason: USER_SKIP_REASON }),
      { title: "T" },
      { status: "skipped", title: "T", actionReason: USER_SKIP_REASON },
    ],
    [
      "a kept duplicate",
      item({ title: "x", allowDuplicate: true, actionReason: KEEP_DUPLICATE_REASON }),
      { title: "River", album: "First Light" },
      { status: "ready", action: "reuse", title: "River", actionReason: KEEP_DUPLICATE_REASON },
    ],
    [
      "the last check's skip",
      item({ title: "River", status: "skipped", action: "skip", actionReason: RECHECK_SKIP_REASON }),
      { album: "First Light" },
      { status: "skipped", album: "First Light", actionReason: RECHECK_SKIP_REASON },
    ],
  ])("tags that land late leave %s as it was", (_, before, tags, after) => {
    expect(applyUploadTags(before, tags, catalogue)).toMatchObject(after);
  });

  it("a skip found after the tags keeps its reason, so the row still offers to keep it", () => {
    const tagged = applyUploadTags(item({ title: "x" }), { title: "Sea", singer: "Band X" }, catalogue);
    expect(tagged.status).toBe("skipped");
    expect(tagged.actionReason).toContain("同名歌曲");
  });
});

describe("edits and tools", () => {
  it("an edit rematches and drops the precheck, error and kept duplicate", () => {
    const edited = editItem(
      item({ allowDuplicate: true, precheck: { allowed: true }, uploadError: "x", title: "River" }),
      "album",
      "First Light",
      catalogue,
    );
    expect(edited).toMatchObject({ album: "First Light", action: "skip", allowDuplicate: false, precheck: undefined, uploadError: undefined });
    // Clearing the album of a skipped entry does not unskip it: the album only narrows.
    expect(editItem(edited, "album", "", catalogue).action).toBe("skip");
  });

  it("refresh rematches all but uploaded, uploading and user-skipped entries, and keeps chosen duplicates", () => {
    const items = [
      item({ id: "1", title: "River", status: "uploaded" }),
      item({ id: "2", title: "River", status: "skipped", action: "skip", actionReason: "用户批量跳过" }),
      item({ id: "3", title: "River", allowDuplicate: true }),
      item({ id: "4", title: "New", precheck: { allowed: false } }),
    ];
    const after = refreshItems(items, catalogue);
    expect(after[0]).toBe(items[0]);
    expect(after[1]).toBe(items[1]);
    expect(after[2]).toMatchObject({ action: "create", status: "ready", actionReason: "用户选择保留同名版本" });
    expect(after[3]).toMatchObject({ action: "reuse", precheck: undefined });
  });

  it("keeping a duplicate reuses a matching singer and album, else creates", () => {
    expect(keepDuplicateItem(item({ title: "River", album: "First Light" }), catalogue)).toMatchObject({ action: "reuse", allowDuplicate: true, status: "ready" });
    expect(keepDuplicateItem(item({ singer: "Nobody" }), catalogue).action).toBe("create");
  });

  const queue = [
    item({ id: "same", status: "skipped", action: "skip", actionReason: "当前空间已存在同名歌曲（ID 1），默认跳过", allowDuplicate: true }),
    item({ id: "conf", status: "conflict", action: "conflict" }),
    item({ id: "new", precheck: { allowed: true } }),
    item({ id: "fail", status: "failed" }),
  ];
  it.each([
    ["ignoreExisting", ["same"]],
    ["skipConflicts", ["conf"]],
    ["onlyNew", ["same", "conf"]],
    ["skipSelected", ["new"]],
  ] as const)("%s skips %j", (tool, ids) => {
    const after = applyQueueTool(queue, tool, new Set(["new"]));
    const changed = after.filter((a, i) => a !== queue[i]).map((a) => a.id);
    expect(changed).toEqual(ids);
    for (const a of after.filter((x) => ids.includes(x.id as never))) expect(a).toMatchObject({ status: "skipped", action: "skip", precheck: undefined });
    if (tool === "skipSelected") expect(after[2].actionReason).toBe("用户批量跳过");
  });

  it("the batch edit sets the given fields on the selection only", () => {
    const after = applyBatch([item({ id: "a" }), item({ id: "b" })], new Set(["b"]), " Band X ", "", catalogue);
    expect(after.map((a) => [a.singer, a.action])).toEqual([["Lin", "create"], ["Band X", "reuse"]]);
  });

  it.each([
    ["all", 4],
    ["pending", 1],
    ["failed", 1],
    ["conflict", 1],
    ["skipped", 1],
    ["create", 2],
    ["reuse", 0],
  ] as const)("filter %s shows %d", (filter, n) => expect(queue.filter((q) => matchesFilter(q, filter))).toHaveLength(n));

  it("the head box selects the visible entries, and deselects them once all are selected", () => {
    const visible = queue.slice(0, 2);
    const once = toggleAll(new Set(["new"]), visible);
    expect([...once].sort()).toEqual(["conf", "new", "same"]);
    expect([...toggleAll(once, visible)]).toEqual(["new"]);
    expect(toggleAll(new Set(), []).size).toBe(0);
  });
});

describe("labels", () => {
  it.each([
    [undefined, "待上传"],
    [{ allowed: true }, "可上传"],
    [{ allowed: false, requiredPlanLevel: "VIP" }, "需要 VIP"],
    [{ allowed: false }, "需处理"],
  ] as const)("precheck %j reads %s", (precheck, label) => expect(precheckLabel(precheck as never)).toBe(label));

  it.each([
    ["conflict", "待处理"],
    ["skipped", "已跳过"],
    ["uploading", "上传中"],
    ["uploaded", "已上传"],
    ["failed", "上传失败"],
  ] as const)("status %s reads %s", (status, label) => expect(uploadStatusLabel({ status })).toBe(label));
});

describe("persistence", () => {
  it("stores entries without their memory-only parts and restores uploading as ready", () => {
    const file = new File(["x"], "b.mp3");
    const text = serializeUploadQueue(
      [
        item({ id: "1", status: "uploading", lyricBytes: [1, 2], lyricPath: "a.lrc", lyricSource: "tags", precheck: { allowed: true }, embeddedArtwork: { bytes: new Uint8Array(1), mimeType: "", fileName: "" }, duration: 12 }),
        item({ id: "2", browserFile: file }),
      ],
      "/work/space",
    );
    const back = parseStoredUploadQueue(text)!;
    expect(back.workspaceDirectory).toBe("/work/space");
    expect(back.items).toHaveLength(1);
    expect(back.items[0]).toMatchObject({ id: "1", status: "ready", lyricPath: "a.lrc", lyricSource: "tags", duration: 12 });
    expect(back.items[0]).not.toHaveProperty("lyricBytes");
    expect(back.items[0]).not.toHaveProperty("precheck");
    expect(back.items[0]).not.toHaveProperty("embeddedArtwork");
  });

  it.each([
    ["without a workspace", undefined],
    ["with a workspace", "/work/space"],
  ])("writes a queue again with its changed entries as they are now (%s)", (_, directory) => {
    const first = item({ id: "1", title: "River" });
    const second = item({ id: "2", title: "Sea" });
    serializeUploadQueue([first, second], directory);
    const changed = { ...first, title: "River (live)", status: "failed" as const, uploadError: "HTTP 500" };
    const text = serializeUploadQueue([second, changed], directory);
    expect(JSON.parse(text)).toEqual({
      items: [JSON.parse(JSON.stringify(second)), JSON.parse(JSON.stringify(changed))],
      ...(directory ? { workspaceDirectory: directory } : {}),
    });
  });

  it("an older stored entry with a lyric path counts its lyric as a file and gets source songs", () => {
    const back = parseStoredUploadQueue(JSON.stringify({ items: [{ id: "x", filePath: "/a.mp3", lyricPath: "/a.lrc" }] }))!;
    expect(back.items[0]).toMatchObject({ source: "songs", lyricSource: "file", fileName: "a", status: "ready" });
  });

  it.each(["not json", "null", "{}", '{"items":[1]}', '{"items":[{"id":1}]}'])("unreadable %s gives null", (text) => {
    expect(parseStoredUploadQueue(text)).toBeNull();
  });
});

describe("the run's list and texts", () => {
  it("the last check skips entries that now match a song, except kept duplicates", () => {
    const after = recheckItems(
      [item({ id: "1", title: "River" }), item({ id: "2", title: "River", allowDuplicate: true }), item({ id: "3", title: "New" })],
      songs,
    );
    expect(after.map((a) => a.status)).toEqual(["skipped", "ready", "ready"]);
    expect(after[0].actionReason).toBe("正式上传前发现当前空间已有同名歌曲，默认跳过");
  });

  it("candidates are ready or failed entries with title and singer that are not skipped", () => {
    const list = runCandidates([
      item({ id: "r" }),
      item({ id: "f", status: "failed" }),
      item({ id: "c", status: "conflict" }),
      item({ id: "s", status: "ready", action: "skip" }),
      item({ id: "e", singer: " " }),
      item({ id: "u", status: "uploaded" }),
    ]);
    expect(list.map((l) => l.id)).toEqual(["r", "f"]);
  });

  it.each([
    ["finished", { total: 3, completed: 3, success: 2, failed: 1 }, "正式上传完成：成功 2 首，失败 1 首。"],
    ["paused", { total: 10, completed: 3, success: 3, failed: 0 }, "上传已暂停：本轮完成 3/10，可以继续上传剩余项目。"],
    ["cancelled", { total: 10, completed: 2, success: 1, failed: 1 }, "上传已取消：本轮成功 1 首，失败 1 首，剩余项目仍保留在队列。"],
  ] as const)("summary after %s", (end, progress, text) => expect(runSummary(end, progress)).toBe(text));

  it("progress reads completed/total with counts and a whole percent", () => {
    const p = { total: 3, completed: 1, success: 1, failed: 0 };
    expect(progressText(p)).toBe("1/3，成功 1，失败 0");
    expect(progressPercent(p)).toBe(33);
    expect(progressPercent({ total: 0, completed: 0, success: 0, failed: 0 })).toBe(0);
  });

  it.each([
    ["正式上传完成：成功 3 首，失败 0 首。", 0, false],
    ["正式上传完成：成功 2 首，失败 1 首。", 1, true],
    ["上传已暂停：本轮完成 1/3，可以继续上传剩余项目。", 0, true],
    ["正在取消，等待当前上传中的歌曲完成...", 0, true],
    ["失败项已清空。", 0, true],
    ["已加入 2 个音频文件。", 0, false],
    ["已加入 2 个音频文件。", 2, true],
  ])("notice %s with %d failed warns: %s", (notice, failed, warns) => {
    expect(noticeIsWarning(notice, { total: 3, completed: 3, success: 3 - failed, failed })).toBe(warns);
  });

  it("workspace texts", () => {
    expect(workspaceMissingText({ hasExcel: true, missingDirs: [] })).toBe("");
    expect(workspaceMissingText({ hasExcel: false, missingDirs: ["songs", "lyrics"] })).toBe(
      "这个目录还不是完整资料包。缺少： 歌手/专辑/歌曲 CSV 模板 songs / lyrics。可以点击“初始化/补齐结构”。",
    );
    expect(templateErrorText(["a", "b", "c", "d"])).toBe("资料模板有 4 个问题：a；b；c");
  });
});
