import { describe, expect, it } from "vitest";
import { parseStoredUploadQueue, serializeUploadQueue, uploadQueueKey } from "./uploadStoredQueueRules";
import { item } from "./testing";

describe("persistence", () => {
  it("keys the queue by space", () => {
    expect(uploadQueueKey(7)).toBe("music.uploadQueue.7");
  });

  it("stores entries without their memory-only parts and restores uploading as ready", () => {
    const file = new File(["x"], "b.mp3");
    const text = serializeUploadQueue(
      [
        item({
          id: "1",
          status: "uploading",
          lyricBytes: [1, 2],
          lyricPath: "a.lrc",
          lyricSource: "tags",
          precheck: { allowed: true },
          embeddedArtwork: { bytes: new Uint8Array(1), mimeType: "", fileName: "" },
          duration: 12,
        }),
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
