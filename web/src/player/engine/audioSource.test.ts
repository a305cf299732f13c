import { afterEach, describe, expect, it } from "vitest";
import { getBaseUrl } from "../../api";
import { installFakeShell, removeFakeShell } from "../../native/testing";
import type { PlayableSong } from "../../shared/songs";
import {
  crossOriginFor,
  elementSource,
  engineInputsChanged,
  FETCHED_AUDIO_RETRIES,
  fetchedAudioExtension,
  isFetchableCloudSong,
  retriesFailedLoad,
  songAudioSource,
  songIdentity,
  type EngineInputs,
  type FailedLoad,
} from "./audioSource";

function inShell(on: boolean) {
  if (on) installFakeShell({ convertFileSrc: (path) => `asset://localhost/${encodeURIComponent(path)}` });
  else removeFakeShell();
}

afterEach(() => inShell(false));

const local = (fields: Partial<PlayableSong>): PlayableSong => ({ id: "/m/a.mp3", sourceType: "local", ...fields });

describe("the element's source", () => {
  it.each([
    ["no song", null, false, ""],
    [
      "a local song's asset address first",
      local({ localAssetUrl: "asset://x", browserObjectUrl: "blob:y", localPath: "/m/a.mp3" }),
      false,
      "asset://x",
    ],
    ["a local song's object address next", local({ browserObjectUrl: "blob:y", localPath: "/m/a.mp3" }), false, "blob:y"],
    ["a local path outside the shell: nothing", local({ localPath: "/m/a.mp3" }), false, ""],
    [
      "a local path inside the shell: its asset address",
      local({ localPath: "/m/a b#.mp3" }),
      true,
      `asset://localhost/${encodeURIComponent("/m/a b#.mp3")}`,
    ],
    ["a local song with nothing", local({}), true, ""],
    ["an untagged entry with a numeric id: the stream address", { id: 12 }, false, "STREAM:12"],
    ["an untagged entry without a numeric id: its object address", { id: "x", browserObjectUrl: "blob:z" }, false, "blob:z"],
    ["an untagged entry without either", { id: "x" }, false, ""],
    ["a cloud song never plays from the stream address itself", { id: 12, sourceType: "cloud" }, false, ""],
  ] as const)("%s", (_name, song, shell, expected) => {
    inShell(shell);
    const want = expected.startsWith("STREAM:") ? `${getBaseUrl()}/api/songs/${expected.slice(7)}/stream` : expected;
    expect(songAudioSource(song as PlayableSong | null)).toBe(want);
  });

  it("a cloud song plays from its fetched audio only", () => {
    const song: PlayableSong = { id: 5, sourceType: "cloud", browserObjectUrl: "blob:stale" };
    expect(elementSource(song, "")).toBe("");
    expect(elementSource(song, "blob:audio")).toBe("blob:audio");
    expect(elementSource(local({ localAssetUrl: "asset://x" }), "blob:audio")).toBe("asset://x");
  });

  it.each([
    [{ id: 5, sourceType: "cloud" }, true],
    [{ id: "5", sourceType: "cloud" }, false],
    [{ id: Number.NaN, sourceType: "cloud" }, false],
    [{ id: 5 }, false],
    [{ id: 5, sourceType: "local" }, false],
  ] as const)("%j is fetched with the token: %s", (song, fetched) => {
    expect(isFetchableCloudSong(song as PlayableSong)).toBe(fetched);
  });

  it("tells songs apart by id, its type and the source", () => {
    expect(songIdentity({ id: 5, sourceType: "cloud" })).toBe(songIdentity({ id: 5 }));
    expect(songIdentity({ id: 5, sourceType: "cloud" })).not.toBe(songIdentity({ id: "5", sourceType: "cloud" }));
    expect(songIdentity({ id: 5, sourceType: "cloud" })).not.toBe(songIdentity({ id: 5, sourceType: "local" }));
    expect(songIdentity(null)).toBe("");
  });
});

describe("crossOriginFor", () => {
  const page = "orvale://localhost";
  it.each([
    ["a stream of the service", "http://127.0.0.1:18080/api/songs/3/stream", page, "anonymous"],
    ["an https address", "https://music.example/a.mp3", page, "anonymous"],
    ["a blob of fetched audio", "blob:orvale://localhost/1234", page, null],
    ["a local file", "file:///home/u/a%20b.mp3", page, null],
    ["the page's own origin", "http://localhost:5173/a.mp3", "http://localhost:5173", null],
    ["a data address", "data:audio/wav;base64,AAAA", page, null],
  ])("%s", (_name, source, origin, mode) => {
    expect(crossOriginFor(source, origin)).toBe(mode);
  });
});

describe("what the engine follows", () => {
  const song: PlayableSong = { id: 5, sourceType: "cloud", title: "a" };
  const before: EngineInputs & { currentTime: number; duration: number } = {
    currentSong: song,
    playVersion: 2,
    playing: true,
    volume: 0.75,
    currentTime: 10,
    duration: 180,
  };
  it.each([
    ["the position moving", { currentTime: 10.25 }, false],
    ["the duration arriving", { duration: 181 }, false],
    ["the same song filled in (its lyric arrived)", { currentSong: { ...song, lyricText: "[00:01.00]x" } }, true],
    ["another song", { currentSong: { id: 6, sourceType: "cloud" } as PlayableSong }, true],
    ["the song loaded again from its start", { playVersion: 3 }, true],
    ["a pause", { playing: false }, true],
    ["the volume", { volume: 0.5 }, true],
  ] as const)("%s: %s", (_name, change, follows) => {
    expect(engineInputsChanged({ ...before, ...change }, before)).toBe(follows);
  });
});

describe("a failed load tried again", () => {
  const blob = "blob:orvale://localhost/1234";
  const failure: FailedLoad = { source: blob, elementSource: blob, readyState: 0, retries: 0 };
  it.each([
    ["fetched audio that failed before its metadata", {}, true],
    ["the last retry the bound allows", { retries: FETCHED_AUDIO_RETRIES - 1 }, true],
    ["fetched audio past the bound: the failure counts", { retries: FETCHED_AUDIO_RETRIES }, false],
    ["a failure after the metadata was read", { readyState: 1 }, false],
    ["a failure of a source the engine has since replaced", { elementSource: "blob:orvale://localhost/old" }, false],
    [
      "a stream address of the service",
      { source: "http://127.0.0.1:18080/api/songs/3/stream", elementSource: "http://127.0.0.1:18080/api/songs/3/stream" },
      false,
    ],
    ["a local file's asset address", { source: "asset://localhost/a.mp3", elementSource: "asset://localhost/a.mp3" }, false],
  ] as const)("%s", (_name, change, retried) => {
    expect(retriesFailedLoad({ ...failure, ...change })).toBe(retried);
  });
});

describe("the extension fetched audio is kept under", () => {
  const bytes = (...parts: Array<string | number[]>) =>
    new Uint8Array(parts.flatMap((part) => (typeof part === "string" ? [...part].map((c) => c.charCodeAt(0)) : part)));
  it.each([
    ["an ID3 header", bytes("ID3", [4, 0, 0]), "application/octet-stream", "mp3"],
    ["a bare MPEG layer III frame", bytes([0xff, 0xfb, 0x90, 0x64]), "", "mp3"],
    ["FLAC", bytes("fLaC", [0, 0, 0, 34]), "audio/mpeg", "flac"],
    ["RIFF WAVE", bytes("RIFF", [0, 0, 0, 0], "WAVE"), "", "wav"],
    ["RIFF that is not WAVE", bytes("RIFF", [0, 0, 0, 0], "AVI "), "", ""],
    ["Ogg", bytes("OggS", [0]), "", "ogg"],
    ["an MP4 file", bytes([0, 0, 0, 32], "ftypM4A "), "", "m4a"],
    ["ADTS AAC is no MPEG layer: the content type decides", bytes([0xff, 0xf1, 0x50, 0x80]), "audio/aac", "m4a"],
    ["unknown bytes, a content type with parameters", bytes("xxxx"), "Audio/MPEG; charset=binary", "mp3"],
    ["unknown bytes, an x- content type", bytes("xxxx"), "audio/x-flac", "flac"],
    ["unknown bytes and type", bytes("xxxx"), "application/octet-stream", ""],
    ["no bytes at all", bytes(), "", ""],
  ] as const)("%s", (_name, head, type, extension) => {
    expect(fetchedAudioExtension(head, type)).toBe(extension);
  });
});
