/// <reference types="node" />
import { mkdtempSync, readFileSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { act, fireEvent, render, screen, waitFor } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { useDownloadHistoryStore } from "../downloads/downloadHistoryStore";
import { useLocalLibraryStore } from "./localLibraryStore";
import { LocalDownloadsPage } from "./LocalDownloadsPage";
import { FreshPageState } from "../layout/testing";
import { installFakeShell, removeFakeShell } from "../native/testing";
import { usePlayerStore } from "../player/store/playerStore";
import type { LocalSong } from "./localSong";
import { FIRST_ROWS } from "./localRules";

const song = (path: string, extra: Partial<LocalSong> = {}): LocalSong => ({
  id: path,
  localPath: path,
  sourceType: "local",
  title: path.split("/").pop()!,
  singerName: "歌手",
  albumTitle: "专辑",
  fileSize: 2_097_152,
  ...extra,
});

afterEach(() => {
  removeFakeShell();
});

beforeEach(() => {
  localStorage.clear();
  useLocalLibraryStore.getState().clearSongs();
  useDownloadHistoryStore.getState().clearRecords();
});

describe("LocalDownloadsPage", () => {
  it("shows the library with its summary, filters it and clears it", async () => {
    useLocalLibraryStore
      .getState()
      .replaceFromDirectory(
        [song("/home/u/Music/a/b/晴天.mp3", { duration: 269 }), song("/m/other.flac", { duration: 100, fileFormat: "flac" })],
        "/home/u/Music/a/b",
      );
    render(<LocalDownloadsPage />, { wrapper: FreshPageState });
    expect(screen.getByText("本地共有 2 首音乐")).toBeInTheDocument();
    expect(screen.getByText("总大小 4.0 MB")).toBeInTheDocument();
    expect(screen.getByText("当前目录：.../Music/a/b")).toBeInTheDocument();
    expect(screen.getByText("04:29")).toBeInTheDocument();
    await userEvent.type(screen.getByPlaceholderText("搜索本地歌曲、歌手、专辑"), " FLAC ");
    expect(screen.getByText("当前显示 1 首")).toBeInTheDocument();
    expect(screen.queryByText("晴天.mp3")).not.toBeInTheDocument();
    await userEvent.click(screen.getByRole("button", { name: "清空列表" }));
    expect(screen.getByText("暂无本地音乐，请先选择音乐文件夹。")).toBeInTheDocument();
    expect(screen.getByText("总大小 0 MB")).toBeInTheDocument();
  });

  it("a double click plays the filtered list from that row, also after the list has changed", async () => {
    const songs = ["/m/a/一.mp3", "/m/a/二.mp3", "/m/b/三.flac"].map((p) => song(p, { duration: 60, fileFormat: p.split(".").pop() }));
    useLocalLibraryStore.getState().setSongs(songs);
    render(<LocalDownloadsPage />, { wrapper: FreshPageState });
    await userEvent.type(screen.getByPlaceholderText("搜索本地歌曲、歌手、专辑"), "/m/a/");
    await userEvent.dblClick(screen.getByText("二.mp3"));
    expect(usePlayerStore.getState().queue.map((s) => s.id)).toEqual(["/m/a/一.mp3", "/m/a/二.mp3"]);
    expect(usePlayerStore.getState().currentSong?.id).toBe("/m/a/二.mp3");
    expect(screen.getByText("二.mp3").closest('[role="row"]')).toHaveClass("active");
    act(() => useLocalLibraryStore.getState().setSongs([{ ...songs[0], title: "改名" }, songs[1], songs[2]]));
    await userEvent.dblClick(screen.getByText("改名"));
    expect(usePlayerStore.getState().queue.map((s) => s.title)).toEqual(["改名", "二.mp3"]);
    expect(screen.getByText("二.mp3").closest('[role="row"]')).not.toHaveClass("active");
  });

  it("puts every row of a long library on screen as the table scrolls, and plays from the right one", async () => {
    // Three screens of rows (the table holds about 14 in view and 8 more either side): most rows
    // are put on screen only by scrolling, and the last one is far from the first screen.
    const count = 60;
    const name = (i: number) => `${String(i).padStart(3, "0")}.mp3`;
    const many = Array.from({ length: count }, (_, i) => song(`/m/${name(i)}`, { duration: 60 }));
    useLocalLibraryStore.getState().setSongs(many);
    render(<LocalDownloadsPage />, { wrapper: FreshPageState });
    // The table puts on screen the rows in view: scroll it from top to bottom and gather every row met.
    const scroller = await waitFor(() => document.querySelector<HTMLElement>(".local-table-body")!);
    const met = new Set<string>();
    const gather = () => document.querySelectorAll(".local-row:not(.table-head) strong").forEach((cell) => met.add(cell.textContent ?? ""));
    // The first screen comes a few rows a frame; once it is whole, scrolled rows come at once.
    await waitFor(() => expect(document.querySelectorAll(".local-row:not(.table-head)").length).toBeGreaterThanOrEqual(14));
    // Steps of 20 rows: each one's rows overlap the last one's.
    for (let top = 0; top <= count * 52; top += 20 * 52) {
      scroller.scrollTop = top;
      fireEvent.scroll(scroller);
      gather();
    }
    expect(met).toEqual(new Set(many.map((_, i) => name(i))));
    await userEvent.dblClick(screen.getByText(name(count - 1)));
    expect(usePlayerStore.getState().currentSong?.id).toBe(`/m/${name(count - 1)}`);
    expect(usePlayerStore.getState().queue).toHaveLength(count);
  }, 20_000);

  it("puts the rows of a table shown anew on screen a few a frame from the top, and starts over after an empty library", async () => {
    const name = (i: number) => `${String(i).padStart(3, "0")}.mp3`;
    const many = Array.from({ length: 60 }, (_, i) => song(`/m/${name(i)}`, { duration: 60 }));
    const shown = () => [...document.querySelectorAll(".local-row:not(.table-head) strong")].map((cell) => cell.textContent);
    const first = (count: number) => many.slice(0, count).map((_, i) => name(i));
    useLocalLibraryStore.getState().setSongs(many);
    render(<LocalDownloadsPage />, { wrapper: FreshPageState });
    await waitFor(() => expect(shown()).toEqual(first(FIRST_ROWS)));
    // Then every row in view and either side, still in the list's order.
    await waitFor(() => expect(shown().length).toBeGreaterThanOrEqual(14));
    const whole = shown().length;
    expect(shown()).toEqual(first(whole));
    act(() => useLocalLibraryStore.getState().clearSongs());
    expect(screen.getByText("暂无本地音乐，请先选择音乐文件夹。")).toBeInTheDocument();
    act(() => useLocalLibraryStore.getState().setSongs(many));
    await waitFor(() => expect(shown()).toEqual(first(FIRST_ROWS)));
    await waitFor(() => expect(shown()).toEqual(first(whole)));
  });

  it("holds back no row scrolled into view while the first screen is still coming", async () => {
    const name = (i: number) => `${String(i).padStart(3, "0")}.mp3`;
    useLocalLibraryStore.getState().setSongs(Array.from({ length: 60 }, (_, i) => song(`/m/${name(i)}`, { duration: 60 })));
    render(<LocalDownloadsPage />, { wrapper: FreshPageState });
    const scroller = await waitFor(() => document.querySelector<HTMLElement>(".local-table-body")!);
    expect(document.querySelectorAll(".local-row:not(.table-head)")).toHaveLength(FIRST_ROWS);
    scroller.scrollTop = 30 * 52;
    fireEvent.scroll(scroller);
    // The rows in view at once, with the ones either side.
    for (let i = 30; i < 40; i++) expect(screen.getByText(name(i))).toBeInTheDocument();
  });

  it("stops showing the metadata notice when the list it was reading is cleared", async () => {
    // Outside the shell a browser file without a duration is probed; jsdom never loads it, so the
    // pass waits on its timer.
    useLocalLibraryStore.getState().setSongs([song("a.mp3", { browserObjectUrl: "blob:a" })]);
    render(<LocalDownloadsPage />, { wrapper: FreshPageState });
    expect(await screen.findByText("正在读取歌曲信息...")).toBeInTheDocument();
    await userEvent.click(screen.getByRole("button", { name: "清空列表" }));
    expect(screen.queryByText("正在读取歌曲信息...")).not.toBeInTheDocument();
  });

  it("starts a duration probe only after the task that put the list on screen", async () => {
    // An audio element's player is set up when its address is set, for tens of milliseconds in
    // the desktop engine: a probe begun by the effects of the render would hold up the list.
    const addressed = vi.spyOn(HTMLMediaElement.prototype, "src", "set");
    try {
      useLocalLibraryStore.getState().setSongs([song("a.mp3", { browserObjectUrl: "blob:a" })]);
      render(<LocalDownloadsPage />, { wrapper: FreshPageState });
      expect(screen.getByText("正在读取歌曲信息...")).toBeInTheDocument();
      expect(addressed).not.toHaveBeenCalled();
      await waitFor(() => expect(addressed).toHaveBeenCalledWith("blob:a"));
    } finally {
      addressed.mockRestore();
    }
  });

  it("shows the download history and removes a record without touching files", async () => {
    useDownloadHistoryStore.getState().addRecord({
      songId: 3,
      title: "夜航船",
      singerName: "海岸线乐队",
      albumTitle: "夜航",
      fileName: "夜航船.mp3",
      filePath: "/home/u/Downloads/music/夜航船.mp3",
      fileSize: 1_048_576,
    });
    render(<LocalDownloadsPage />, { wrapper: FreshPageState });
    await userEvent.click(screen.getByRole("tab", { name: "下载音乐" }));
    expect(screen.getByText("最近下载 1 首")).toBeInTheDocument();
    expect(screen.getByText("海岸线乐队 · 夜航")).toBeInTheDocument();
    expect(screen.getByText(".../Downloads/music/夜航船.mp3")).toBeInTheDocument();
    await act(async () => {
      await userEvent.click(screen.getByTitle("移除记录"));
    });
    expect(screen.getByText("在沉浸页点击“下载”并保存到本地后，会在这里显示最近下载记录。")).toBeInTheDocument();
  });

  it("inside the shell shows the tags read from the file without waiting for the duration probes", async () => {
    const dir = mkdtempSync(join(tmpdir(), "orvale-page-"));
    const path = join(dir, "a - b.mp3");
    const text = [3, ...new TextEncoder().encode("标签标题")];
    const frame = [0x54, 0x49, 0x54, 0x32, 0, 0, 0, text.length, 0, 0, ...text];
    const bytes = new Uint8Array([0x49, 0x44, 0x33, 3, 0, 0, 0, 0, 0, frame.length, ...frame]);
    writeFileSync(path, bytes);
    installFakeShell({
      handlers: {
        read_local_file_head_bytes: (args) => ({ fileName: "a - b.mp3", bytes: new Uint8Array(readFileSync(String(args.path))) }),
      },
    });
    // No duration: jsdom never loads the audio, so a probe waits on its 5 s timer.
    useLocalLibraryStore.getState().setSongs([song(path, { title: "b", fileSize: bytes.length, fileFormat: "mp3", modifiedAt: 1 })]);
    render(<LocalDownloadsPage />, { wrapper: FreshPageState });
    expect(await screen.findByText("标签标题", undefined, { timeout: 2000 })).toBeInTheDocument();
    expect(screen.getByText("正在读取歌曲信息...")).toBeInTheDocument();
    expect(useLocalLibraryStore.getState().songs[0].title).toBe("标签标题");
  });

  describe("the folder buttons inside the shell", () => {
    const entry = (path: string) => ({
      path,
      fileName: path.split("/").pop()!,
      fileSize: 1_048_576,
      modifiedAt: 1,
      fileFormat: "wav",
      lyricPath: null,
      lyricBytes: null,
      title: null,
      singer: null,
      album: null,
    });
    const kept = song("/old/kept.wav", { duration: 10 });
    const shell = (replies: Record<string, () => unknown>) => installFakeShell({ handlers: replies });

    it.each([
      [
        "a picked folder replaces the list and the folder",
        "选择目录",
        { select_audio_directory_entries: () => ({ directory: "/new", entries: [entry("/new/甲 - 乙.wav")] }) },
        ["已扫描 1 首本地歌曲。"],
        "/new",
        ["/new/甲 - 乙.wav"],
      ],
      [
        "a rescan replaces the whole list",
        "重新扫描",
        { scan_audio_directory: () => ({ directory: "/old", entries: [entry("/old/a.wav"), entry("/old/b.wav")] }) },
        ["重新扫描完成，共 2 首本地歌曲。"],
        "/old",
        ["/old/a.wav", "/old/b.wav"],
      ],
      [
        "a failed rescan shows the shell's text and keeps the list",
        "重新扫描",
        { scan_audio_directory: () => Promise.reject("目录不存在") },
        ["目录不存在"],
        "/old",
        ["/old/kept.wav"],
      ],
    ])("%s", async (_name, button, replies, messages, folder, paths) => {
      shell(replies as Record<string, () => unknown>);
      useLocalLibraryStore.getState().replaceFromDirectory([kept], "/old");
      render(<LocalDownloadsPage />, { wrapper: FreshPageState });
      await userEvent.click(screen.getByRole("button", { name: button }));
      await screen.findByText(messages[0]);
      expect(Array.from(document.querySelectorAll(".error-panel, .success-panel")).map((el) => el.textContent)).toEqual(messages);
      expect(screen.getByText(`当前目录：${folder}`)).toBeInTheDocument();
      expect(useLocalLibraryStore.getState().songs.map((s) => s.localPath)).toEqual(paths);
      expect(screen.getByRole("button", { name: "选择目录" })).toBeEnabled();
    });

    it("a rescan keeps the duration of a file that did not change and leaves a changed one to be probed", async () => {
      const unchanged = entry("/old/a.wav");
      const changed = { ...entry("/old/b.wav"), modifiedAt: 2 };
      shell({ scan_audio_directory: () => ({ directory: "/old", entries: [unchanged, changed] }) });
      const keyOf = (path: string) => `${path}:1048576:1:wav`;
      useLocalLibraryStore.getState().replaceFromDirectory(
        ["/old/a.wav", "/old/b.wav"].map((path, i) =>
          song(path, { duration: [125, 61][i], fileSize: 1_048_576, modifiedAt: 1, fileFormat: "wav", localMetadataKey: keyOf(path) }),
        ),
        "/old",
      );
      render(<LocalDownloadsPage />, { wrapper: FreshPageState });
      await userEvent.click(screen.getByRole("button", { name: "重新扫描" }));
      await screen.findByText("重新扫描完成，共 2 首本地歌曲。");
      expect(useLocalLibraryStore.getState().songs.map((s) => s.duration)).toEqual([125, undefined]);
      // The table follows the list a step behind.
      await waitFor(() => expect(screen.queryByText("01:01")).not.toBeInTheDocument());
      expect(screen.getByText("02:05")).toBeInTheDocument();
    });

    it("shows 扫描中... on the pressed button and holds both folder buttons while a scan runs", async () => {
      let finish: (scan: unknown) => void = () => {};
      shell({ scan_audio_directory: () => new Promise((resolve) => (finish = resolve)) });
      useLocalLibraryStore.getState().replaceFromDirectory([kept], "/old");
      render(<LocalDownloadsPage />, { wrapper: FreshPageState });
      await userEvent.click(screen.getByRole("button", { name: "重新扫描" }));
      expect(screen.getByRole("button", { name: "扫描中..." })).toBeDisabled();
      expect(screen.getByRole("button", { name: "选择目录" })).toBeDisabled();
      expect(screen.getByRole("button", { name: "清空列表" })).toBeEnabled();
      await act(async () => finish({ directory: "/old", entries: [] }));
      expect(await screen.findByRole("button", { name: "重新扫描" })).toBeEnabled();
      expect(screen.getByText("重新扫描完成，共 0 首本地歌曲。")).toBeInTheDocument();
    });

    it.each([
      ["a rescan's message", false, ".success-panel", "重新扫描完成，共 1 首本地歌曲。"],
      ["a failed rescan's text", true, ".error-panel", "目录不存在"],
    ])("puts %s and the freed buttons on screen in the task the reply lands in", async (_name, fails, panel, text) => {
      // The second rescan finds the file as the first one did, or fails: the list does not change.
      const scan = { directory: "/old", entries: [entry("/old/a.wav")] };
      let answer: (() => void) | undefined;
      shell({
        scan_audio_directory: () =>
          answer === undefined ? scan : new Promise((resolve, reject) => (answer = () => (fails ? reject("目录不存在") : resolve(scan)))),
      });
      useLocalLibraryStore.getState().replaceFromDirectory([kept], "/old");
      render(<LocalDownloadsPage />, { wrapper: FreshPageState });
      await userEvent.click(screen.getByRole("button", { name: "重新扫描" }));
      await screen.findByText("重新扫描完成，共 1 首本地歌曲。");
      const list = useLocalLibraryStore.getState().songs;
      answer = () => {};
      await userEvent.click(screen.getByRole("button", { name: "重新扫描" }));
      expect(screen.getByRole("button", { name: "扫描中..." })).toBeDisabled();
      answer();
      // Promise continuations only: no other task runs before the checks.
      for (let i = 0; i < 200; i++) await Promise.resolve();
      expect(document.querySelector(panel)?.textContent).toBe(text);
      expect(screen.getByRole("button", { name: "重新扫描" })).toBeEnabled();
      expect(screen.getByRole("button", { name: "选择目录" })).toBeEnabled();
      expect(useLocalLibraryStore.getState().songs).toBe(list);
    });

    it("a cancelled picker leaves the list and removes the earlier message", async () => {
      shell({ scan_audio_directory: () => Promise.reject("目录不存在"), select_audio_directory_entries: () => null });
      useLocalLibraryStore.getState().replaceFromDirectory([kept], "/old");
      render(<LocalDownloadsPage />, { wrapper: FreshPageState });
      await userEvent.click(screen.getByRole("button", { name: "重新扫描" }));
      expect(await screen.findByText("目录不存在")).toBeInTheDocument();
      await userEvent.click(screen.getByRole("button", { name: "选择目录" }));
      await act(async () => {});
      expect(screen.queryByText("目录不存在")).not.toBeInTheDocument();
      expect(document.querySelector(".success-panel")).toBeNull();
      expect(useLocalLibraryStore.getState().songs.map((s) => s.localPath)).toEqual(["/old/kept.wav"]);
      expect(screen.getByText("当前目录：/old")).toBeInTheDocument();
    });
  });

  it("tells a signed-out user what works without an account", () => {
    render(<LocalDownloadsPage />, { wrapper: FreshPageState });
    expect(screen.getByText("当前是未登录模式。你可以先试听和整理本地音乐，云端空间、歌单和上传能力登录后再接入。")).toBeInTheDocument();
  });
});
