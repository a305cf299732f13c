import { describe, expect, it } from "vitest";
import { applyUploadTags, planUploadEntries } from "./uploadIntakeRules";
import { KEEP_DUPLICATE_REASON, RECHECK_SKIP_REASON, USER_SKIP_REASON } from "./uploadMatchRules";
import { catalogue, item } from "./testing";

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
    expect(planned.added[0]).toMatchObject({
      title: "Template Title",
      singer: "Lin",
      album: "First Light",
      action: "reuse",
      source: "package",
    });
    expect(planned.notice).toBe("资料包扫描完成，已加入 1 个音频到整理队列。");
  });

  it.each([
    [[{ path: "/m/a.mp3" }], "这些文件已经在整理队列中。"],
    [[], null],
  ])("adding nothing new: %j gives %s", (entries, notice) => {
    expect(planUploadEntries([item({ filePath: "/m/a.mp3" })], entries, base).notice).toBe(notice);
  });

  it("names the intent's album in the notice; manual mode leaves most entries conflicts", () => {
    const withIntent = planUploadEntries([], [{ path: "/a.mp3" }], {
      ...base,
      intent: { type: "album", albumTitle: "专辑", singerName: "" },
    });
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
    expect([bare.lyricPath, bare.lyricSource, bare.action, bare.actionReason]).toEqual([
      "Song.lrc",
      "tags",
      "reuse",
      "已优先读取文件元信息",
    ]);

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
