import { QueryClient, QueryClientProvider } from "@tanstack/react-query";
import { act, render, screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it } from "vitest";
import { envelope, scriptFetch } from "../api/testing";
import { useSpaceStore } from "../auth/spaceStore";
import { installFakeShell, type FakeShell } from "../native/testing";
import { clearLocalMetadata, resolveLocalMetadata } from "../tags/metadataCache";
import { createTagState, type TagState } from "../tags/tagState";
import type { ImportWorkspaceScan, LocalAudioEntry } from "../native/types";
import { UploadPage } from "./UploadPage";
import { ADD_BATCH_SIZE, addUploadEntries } from "./uploadIntake";
import { UploadStateProvider } from "./uploadContext";
import { settleOnPageEnd } from "./uploadPersistence";
import { leaveUploadPage, openUploadSpace } from "./uploadSpace";
import { createUploadState, type UploadPageState } from "./uploadState";
import { uploadQueueKey } from "./uploadStoredQueueRules";

function audioEntry(path: string, extra: Partial<LocalAudioEntry> = {}): LocalAudioEntry {
  return {
    path,
    fileName: path.split("/").pop()!,
    fileSize: 1024,
    modifiedAt: 1,
    fileFormat: path.split(".").pop()!,
    lyricPath: null,
    lyricBytes: null,
    title: null,
    singer: null,
    album: null,
    ...extra,
  };
}

function scan(directory: string, extra: Partial<ImportWorkspaceScan> = {}): ImportWorkspaceScan {
  return {
    directory,
    initialized: true,
    hasExcel: true,
    hasReadme: true,
    missingDirs: [],
    audioCount: 0,
    lyricCount: 0,
    artistImageCount: 0,
    albumImageCount: 0,
    otherImageCount: 0,
    totalFiles: 0,
    totalBytes: 0,
    templateSongCount: 0,
    templateErrors: [],
    artists: [],
    albums: [],
    entries: [],
    ...extra,
  };
}

/** An ID3v2.3 tag of UTF-8 frames: text frames, and USLT for lyrics. */
function id3Tag(frames: Record<string, string>): number[] {
  const utf8 = (text: string) => [...new TextEncoder().encode(text)];
  const body = Object.entries(frames).flatMap(([id, text]) => {
    const data = id === "USLT" ? [3, ...utf8("eng"), 0, ...utf8(text)] : [3, ...utf8(text)];
    return [...utf8(id), 0, 0, data.length >> 8, data.length & 0xff, 0, 0, ...data];
  });
  const size = body.length;
  return [...utf8("ID3"), 3, 0, 0, (size >> 21) & 0x7f, (size >> 14) & 0x7f, (size >> 7) & 0x7f, size & 0x7f, ...body];
}

let shell: FakeShell;
let tags: TagState;
let upload: UploadPageState;
let stopSettling: () => void;

function renderPage() {
  const client = new QueryClient({ defaultOptions: { queries: { retry: false } } });
  return render(
    <QueryClientProvider client={client}>
      <UploadStateProvider value={upload}>
        <UploadPage onPageChange={() => undefined} />
      </UploadStateProvider>
    </QueryClientProvider>,
  );
}

const rows = () => document.querySelectorAll(".upload-row-block");
/** The table puts its rows on screen once it has measured its scroller. */
const rowsShown = (n: number) => waitFor(() => expect(rows()).toHaveLength(n));

// jsdom lays nothing out; the table's scroller reports the size of a window so that it shows rows.
const clientHeight = Object.getOwnPropertyDescriptor(HTMLElement.prototype, "clientHeight");
const clientWidth = Object.getOwnPropertyDescriptor(HTMLElement.prototype, "clientWidth");
beforeAll(() => {
  Object.defineProperty(HTMLElement.prototype, "clientHeight", { configurable: true, get: () => 720 });
  Object.defineProperty(HTMLElement.prototype, "clientWidth", { configurable: true, get: () => 1200 });
});
afterAll(() => {
  if (clientHeight) Object.defineProperty(HTMLElement.prototype, "clientHeight", clientHeight);
  if (clientWidth) Object.defineProperty(HTMLElement.prototype, "clientWidth", clientWidth);
});

beforeEach(() => {
  localStorage.clear();
  tags = createTagState();
  upload = createUploadState(tags);
  stopSettling = settleOnPageEnd(upload);
  useSpaceStore.setState({ currentSpaceId: 1, role: "OWNER" });
  // The catalogue lists are empty: every entry with a title and singer is new.
  scriptFetch(envelope({ list: [], total: 0 }));
  shell = installFakeShell();
  shell.handlers.set("read_local_file_head_bytes", () => ({ fileName: "x", bytes: [] }));
});

afterEach(() => {
  // The page life of the test ends: what it still has going is dropped.
  leaveUploadPage(upload);
  stopSettling();
  shell.remove();
});

describe("UploadPage inside the desktop shell", { timeout: 20_000 }, () => {
  it("adds a picked folder once, with its sidecar lyric, and says when a folder holds nothing", async () => {
    const entries = [
      audioEntry("/music/林乔/潮汐之歌/01 港口.mp3", { lyricPath: "/music/林乔/潮汐之歌/01 港口.lrc", lyricBytes: [91, 48] }),
      audioEntry("/music/Pop/Echo - Morning.flac"),
    ];
    let reply: unknown = { directory: "/music", entries };
    shell.handlers.set("select_audio_directory_entries", () => reply);
    renderPage();
    await userEvent.click(screen.getByRole("button", { name: "选择文件夹" }));
    expect(await screen.findByText("已加入 2 个音频文件。")).toBeInTheDocument();
    await rowsShown(2);
    const first = rows()[0] as HTMLElement;
    expect(within(first).getByLabelText("歌手")).toHaveValue("林乔");
    expect(within(first).getByLabelText("专辑")).toHaveValue("潮汐之歌");
    expect(within(first).getByText("01 港口.lrc")).toBeInTheDocument();

    await userEvent.click(screen.getByRole("button", { name: "选择文件夹" }));
    expect(await screen.findByText("这些文件已经在整理队列中。")).toBeInTheDocument();
    reply = { directory: "/empty", entries: [] };
    await userEvent.click(screen.getByRole("button", { name: "选择文件夹" }));
    expect(await screen.findByText("这个文件夹里没有扫描到支持的音频文件。")).toBeInTheDocument();
    reply = null;
    await userEvent.click(screen.getByRole("button", { name: "选择文件夹" }));
    await rowsShown(2);
  });

  it("mounts a chosen lyric on its entry; a failed read shows the host's text", async () => {
    shell.handlers.set("select_audio_entries", () => [audioEntry("/m/a/b/Lin - River.mp3")]);
    shell.handlers.set("select_lyric_file", () => "/m/lyrics/river.krc");
    shell.handlers.set("read_local_file_bytes", () => ({ fileName: "river.krc", bytes: [1, 2, 3] }));
    renderPage();
    await userEvent.click(screen.getByRole("button", { name: "选择音频文件" }));
    await screen.findByText("已加入 1 个音频文件。");
    await userEvent.click(await screen.findByRole("button", { name: "选择歌词" }));
    expect(await screen.findByText("歌词文件已挂到当前条目，上传入库时会统一处理编码并保存为 UTF-8。")).toBeInTheDocument();
    expect(screen.getByText("river.krc")).toHaveAttribute("title", "/m/lyrics/river.krc");

    shell.handlers.set("read_local_file_bytes", () => {
      throw "文件不存在，请重新选择";
    });
    await userEvent.click(screen.getByRole("button", { name: "选择歌词" }));
    expect(await screen.findByText("文件不存在，请重新选择")).toHaveClass("error-panel");
  });

  it("fills an entry from the tags the local page stored, without reading the file again after a reload", async () => {
    const entry = audioEntry("/m/cache/track01.mp3");
    const tag = id3Tag({ TIT2: "晚风", TPE1: "林乔", USLT: "[00:01]晚风吹过" });
    const headReads: unknown[] = [];
    shell.handlers.set("read_local_file_head_bytes", (args) => {
      headReads.push(args.path);
      return { fileName: "track01.mp3", bytes: tag.slice(0, Number(args.maxBytes)) };
    });
    await clearLocalMetadata(tags);
    expect(await resolveLocalMetadata(tags, entry)).toMatchObject({ title: "晚风", singer: "林乔" });
    // A reload: what the page parsed is gone, the stored records stay.
    tags.parsed.clear();
    tags.records.known.clear();
    headReads.length = 0;

    shell.handlers.set("select_audio_entries", () => [entry]);
    renderPage();
    await userEvent.click(screen.getByRole("button", { name: "选择音频文件" }));
    await screen.findByText("已加入 1 个音频文件。");
    await waitFor(() => expect(within(rows()[0] as HTMLElement).getByLabelText("歌曲名")).toHaveValue("晚风"));
    const row = rows()[0] as HTMLElement;
    expect(within(row).getByLabelText("歌手")).toHaveValue("林乔");
    expect(within(row).getByText("track01.lrc")).toBeInTheDocument();
    expect(headReads).toEqual([]);
  });

  it("keeps each space's queue apart and restores it with the workspace it was scanned from", async () => {
    localStorage.setItem(
      uploadQueueKey(1),
      JSON.stringify({
        items: [
          {
            id: "/w/songs/a.mp3-1-0",
            filePath: "/w/songs/a.mp3",
            fileName: "a.mp3",
            title: "A",
            singer: "S",
            status: "uploading",
            action: "create",
            source: "package",
          },
        ],
        workspaceDirectory: "/w",
      }),
    );
    localStorage.setItem(uploadQueueKey(2), "{broken");
    shell.handlers.set("scan_import_workspace", (args) => scan(String(args.directory), { audioCount: 1 }));
    renderPage();
    await rowsShown(1);
    expect(within(rows()[0] as HTMLElement).getByText("待上传")).toBeInTheDocument();
    await waitFor(() => expect(shell.calls.some((c) => c.command === "scan_import_workspace" && c.args.directory === "/w")).toBe(true));

    act(() => useSpaceStore.setState({ currentSpaceId: 2 }));
    expect(screen.getByText("整理队列还是空的。先选择几首歌、一个文件夹，或者扫描资料包工作区。")).toBeInTheDocument();
    // An unreadable stored queue is dropped, not kept around.
    expect(localStorage.getItem(uploadQueueKey(2))).toBe(JSON.stringify({ items: [] }));
    act(() => useSpaceStore.setState({ currentSpaceId: 1 }));
    await rowsShown(1);
    expect(JSON.parse(localStorage.getItem(uploadQueueKey(1))!).workspaceDirectory).toBe("/w");
  });

  it("scans a workspace into the queue with its template data and shows at most three template problems", async () => {
    const entry = audioEntry("/w/songs/x.wav", { title: "模板歌名", singer: "模板歌手", album: "模板专辑" });
    shell.handlers.set("select_import_workspace", () => "/w");
    shell.handlers.set("scan_import_workspace", () =>
      scan("/w", {
        hasExcel: false,
        missingDirs: ["lyrics"],
        audioCount: 1,
        totalBytes: 2_621_440,
        entries: [entry],
        templateErrors: ["第 2 行缺少歌曲名", "第 3 行缺少歌手名", "模板音频不存在：a.mp3", "模板歌词不存在：b.lrc"],
      }),
    );
    renderPage();
    await userEvent.click(screen.getByRole("button", { name: "更多" }));
    await userEvent.click(screen.getByRole("menuitem", { name: "资料包导入" }));
    await userEvent.click(screen.getByRole("button", { name: "选择资料包文件夹" }));
    expect(await screen.findByText("已识别资料包工作区。")).toBeInTheDocument();
    await rowsShown(0);
    expect(screen.getByText("2.5 MB")).toBeInTheDocument();
    expect(
      screen.getByText("这个目录还不是完整资料包。缺少： 歌手/专辑/歌曲 CSV 模板 lyrics。可以点击“初始化/补齐结构”。"),
    ).toBeInTheDocument();

    await userEvent.click(screen.getByRole("button", { name: "扫描资料包" }));
    expect(await screen.findByText("资料包扫描完成，已加入 1 个音频到整理队列。")).toBeInTheDocument();
    expect(screen.getByText("资料模板有 4 个问题：第 2 行缺少歌曲名；第 3 行缺少歌手名；模板音频不存在：a.mp3")).toBeInTheDocument();
    await rowsShown(1);
    const row = rows()[0] as HTMLElement;
    expect(within(row).getByLabelText("歌曲名")).toHaveValue("模板歌名");
    expect(within(row).getByLabelText("歌手")).toHaveValue("模板歌手");
    expect(within(row).getByLabelText("专辑")).toHaveValue("模板专辑");
  });

  it("asks before clearing the whole queue", async () => {
    shell.handlers.set("select_audio_entries", () => [audioEntry("/m/a.mp3"), audioEntry("/m/b.mp3")]);
    renderPage();
    await userEvent.click(screen.getByRole("button", { name: "选择音频文件" }));
    await screen.findByText("已加入 2 个音频文件。");
    await userEvent.click(screen.getByRole("button", { name: "更多操作" }));
    await userEvent.click(screen.getByRole("menuitem", { name: "清空整个队列" }));
    const dialog = screen.getByRole("dialog");
    await userEvent.click(within(dialog).getByRole("button", { name: "取消" }));
    await rowsShown(2);
    await userEvent.click(screen.getByRole("button", { name: "更多操作" }));
    await userEvent.click(screen.getByRole("menuitem", { name: "清空整个队列" }));
    await userEvent.click(screen.getByRole("button", { name: "确认清空" }));
    await rowsShown(0);
    expect(JSON.parse(localStorage.getItem(uploadQueueKey(1))!).items).toEqual([]);
  });
});

describe("the upload queue", () => {
  // A pick of many files is taken in over several tasks; the queue must come out the same.
  it.each([
    ["runs to its end", false],
    ["is cut short by the page going away", true],
  ])("a pick of many files keeps every entry in its order when it %s", async (_, leaves) => {
    // One batch and a few more, the repeated path in the second batch.
    const paths = Array.from({ length: ADD_BATCH_SIZE + 10 }, (_, i) => `/m/林乔 - 第 ${i + 1} 首.mp3`);
    const picked = [...paths.slice(0, ADD_BATCH_SIZE + 1), paths[10], ...paths.slice(ADD_BATCH_SIZE + 1)];
    const stored = () => (JSON.parse(localStorage.getItem(uploadQueueKey(1)) ?? '{"items":[]}') as { items: { filePath: string }[] }).items;
    openUploadSpace(upload, 1, new QueryClient());
    const adding = addUploadEntries(
      upload,
      picked.map((path) => audioEntry(path)),
    );
    if (leaves) {
      window.dispatchEvent(new Event("pagehide"));
      // Stored at once, the entries not yet taken in included.
      expect(stored().map((item) => item.filePath)).toEqual(paths);
    }
    await adding;
    expect(upload.store.getState().notice).toBe(`已加入 ${paths.length} 个音频文件，跳过 1 个重复路径。`);
    expect(upload.store.getState().items.map((item) => item.filePath)).toEqual(paths);
    expect(new Set(upload.store.getState().items.map((item) => item.id)).size).toBe(paths.length);
    await waitFor(() => expect(stored().map((item) => item.filePath)).toEqual(paths));
  });
});
