import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { installFakeShell, removeFakeShell } from "../../native/testing";
import { playableCloudAddress, releaseCloudAddress } from "./cloudAudioAddress";

const mp3 = () => new Blob([new Uint8Array([0x49, 0x44, 0x33, 4, 0, 0, 1, 2, 3])], { type: "audio/mpeg" });

describe("where a fetched cloud song plays from", () => {
  beforeEach(() => {
    URL.createObjectURL = vi.fn(() => "blob:orvale://localhost/fetched");
    URL.revokeObjectURL = vi.fn();
  });
  afterEach(() => removeFakeShell());

  it("inside the shell: the file the shell keeps the bytes in, named by song and kind", async () => {
    const shell = installFakeShell({ handlers: { cache_playing_audio: () => "/cache/orvale/playing/1/1-42.mp3" } });
    expect(await playableCloudAddress(mp3(), 42)).toBe("file:///cache/orvale/playing/1/1-42.mp3");
    const [call] = shell.calls.filter((c) => c.command === "cache_playing_audio");
    expect(call.args.fileName).toBe("42.mp3");
    expect([...(call.args.bytes as Uint8Array)]).toEqual([0x49, 0x44, 0x33, 4, 0, 0, 1, 2, 3]);
    expect(URL.createObjectURL).not.toHaveBeenCalled();
  });

  it.each([
    ["outside the shell", () => removeFakeShell()],
    [
      "when the shell cannot write the file",
      () => installFakeShell({ handlers: { cache_playing_audio: () => Promise.reject("磁盘已满") } }),
    ],
    ["when the shell does not know the command", () => installFakeShell()],
    ["when the shell answers no path", () => installFakeShell({ handlers: { cache_playing_audio: () => "" } })],
  ])("%s: an object address of the fetched body, nothing lost", async (_name, setUp) => {
    setUp();
    expect(await playableCloudAddress(mp3(), 42)).toBe("blob:orvale://localhost/fetched");
  });

  it("audio of a kind the engine cannot tell by a file name stays in memory", async () => {
    const shell = installFakeShell({ handlers: { cache_playing_audio: () => "/x" } });
    const unknown = new Blob([new Uint8Array([1, 2, 3, 4])], { type: "application/octet-stream" });
    expect(await playableCloudAddress(unknown, 7)).toBe("blob:orvale://localhost/fetched");
    expect(shell.calls.some((c) => c.command === "cache_playing_audio")).toBe(false);
  });

  it("lets go of object addresses only", () => {
    releaseCloudAddress("file:///cache/x.mp3");
    releaseCloudAddress("");
    expect(URL.revokeObjectURL).not.toHaveBeenCalled();
    releaseCloudAddress("blob:orvale://localhost/fetched");
    expect(URL.revokeObjectURL).toHaveBeenCalledWith("blob:orvale://localhost/fetched");
  });
});
