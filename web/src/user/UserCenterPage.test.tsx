import { QueryClient, QueryClientProvider } from "@tanstack/react-query";
import { act, render, screen, waitFor } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { envelope, scriptFetch, type ScriptedReply, type SentRequest } from "../api/testing";
import { useAuthStore, useSpaceStore } from "../auth";
import { usePlayerStore } from "../player/store/playerStore";
import { UserCenterPage } from "./UserCenterPage";
import * as rules from "./userCenterRules";

// The page's summary is built once per render of the page: counting its calls counts those renders.
vi.mock("./userCenterRules", async (original) => {
  const actual = await original<typeof import("./userCenterRules")>();
  return { ...actual, userCenterSummary: vi.fn(actual.userCenterSummary) };
});

function serve(routes: Record<string, unknown>, failing: Record<string, string> = {}) {
  return scriptFetch((request: SentRequest): ScriptedReply => {
    const path = request.url.pathname;
    if (failing[path]) return envelope(null, 500, failing[path]);
    return envelope(path in routes ? routes[path] : null);
  });
}

const routes = {
  "/api/user/profile": { nickname: "小明", phone: "13800138000", avatarUrl: "" },
  "/api/user/me": { planLevel: "VIP", spaceName: "家庭空间", usagePercent: 12 },
  "/api/stats": {
    songCount: 6,
    albumCount: 3,
    favoriteCount: 2,
    playlistCount: 1,
    usagePercent: 130,
    storageUsedFormatted: "2.6 GB",
    storageLimitFormatted: "2 GB",
    spaceName: "家庭空间",
    overQuota: true,
  },
  "/api/favorites": { list: [{ id: 501, title: "晨光", singerName: "林乔", albumTitle: "潮汐之歌" }], total: 1 },
  "/api/playlists": [{ id: 9, name: "通勤", songCount: 4 }],
};

function renderPage(onPageChange = vi.fn()) {
  const client = new QueryClient({ defaultOptions: { queries: { retry: false }, mutations: { retry: false } } });
  render(
    <QueryClientProvider client={client}>
      <UserCenterPage onPageChange={onPageChange} />
    </QueryClientProvider>,
  );
  return onPageChange;
}

beforeEach(() => {
  localStorage.clear();
  useAuthStore.setState({ isLoggedIn: true, phone: "13800138000" });
  useSpaceStore.setState({ currentSpaceId: 2, currentSpaceName: "家庭空间" });
  usePlayerStore.setState({ recentSongs: [], currentSong: null });
});

afterEach(() => vi.unstubAllGlobals());

describe("UserCenterPage", () => {
  it("shows the head, the counts and an overfull capacity from the statistics", async () => {
    serve(routes);
    renderPage();
    expect(await screen.findByRole("heading", { name: "小明" })).toBeInTheDocument();
    expect(screen.getByRole("img", { name: "小明的头像" })).toHaveTextContent("小");
    await waitFor(() => expect(screen.getByText("130%")).toBeInTheDocument());
    expect(screen.getByText("VIP")).toBeInTheDocument();
    expect(screen.getByText("当前空间已超出容量，请清理空间或联系管理员调整容量。")).toBeInTheDocument();
    expect(document.querySelector(".user-capacity-meter span")).toHaveStyle({ width: "100%" });
  });

  it("without a current space asks for no statistics and counts from the lists", async () => {
    useSpaceStore.setState({ currentSpaceId: 0, currentSpaceName: "" });
    const fetched = serve(routes);
    renderPage();
    await waitFor(() => expect(screen.getByText("1 个")).toBeInTheDocument());
    expect(screen.getByText("1 首", { selector: "strong" })).toBeInTheDocument();
    expect(fetched.sent.some((request) => request.url.pathname === "/api/stats")).toBe(false);
  });

  it("刷新 without a current space fetches the other four again and still no statistics", async () => {
    useSpaceStore.setState({ currentSpaceId: 0, currentSpaceName: "" });
    const fetched = serve(routes);
    renderPage();
    await waitFor(() => expect(screen.getByText("1 个")).toBeInTheDocument());
    const count = (path: string) => fetched.sent.filter((request) => request.url.pathname === path).length;
    const before = ["/api/user/me", "/api/favorites", "/api/playlists"].map(count);
    await userEvent.click(await screen.findByRole("button", { name: "刷新" }));
    await waitFor(() => expect(["/api/user/me", "/api/favorites", "/api/playlists"].map(count)).toEqual(before.map((n) => n + 1)));
    expect(await screen.findByRole("button", { name: "刷新" })).toBeEnabled();
    expect(count("/api/stats")).toBe(0);
    expect(document.querySelector(".error-panel")).toBeNull();
  });

  it("lists the recent plays of this space and local songs, and plays one", async () => {
    serve(routes);
    usePlayerStore.setState({
      recentSongs: [
        { song: { id: 503, title: "夜航船", singerName: "海岸线乐队", sourceType: "cloud" }, spaceId: 2, playedAt: Date.now() },
        { song: { id: 777, title: "别处的歌", sourceType: "cloud" }, spaceId: 5, playedAt: Date.now() },
        { song: { id: "/m/a.mp3", title: "本地歌", sourceType: "local", localPath: "/m/a.mp3" }, spaceId: 5, playedAt: Date.now() },
      ],
    });
    renderPage();
    await userEvent.click(screen.getByRole("tab", { name: "听歌" }));
    const rows = document.querySelectorAll(".user-song-row");
    expect([...rows].map((row) => row.querySelector("strong")?.textContent)).toEqual(["夜航船", "本地歌"]);
    expect(rows[0]).toHaveTextContent(/今天 \d\d:\d\d/);
    await userEvent.click(rows[1] as HTMLElement);
    expect(usePlayerStore.getState().currentSong?.title).toBe("本地歌");
  });

  it("the now-playing bar follows the position without rendering the rest of the page again", async () => {
    serve(routes);
    usePlayerStore.setState({
      currentSong: { id: 503, title: "夜航船", singerName: "海岸线乐队", sourceType: "cloud" },
      playing: true,
      currentTime: 30,
      duration: 120,
    });
    renderPage();
    await waitFor(() => expect(screen.getByText("130%")).toBeInTheDocument());
    const fill = document.querySelector(".user-progress span") as HTMLElement;
    expect(fill.style.width).toBe("25%");
    const renders = vi.mocked(rules.userCenterSummary).mock.calls.length;
    for (const t of [30.25, 30.5, 60]) act(() => usePlayerStore.getState().setCurrentTime(t));
    expect(fill.style.width).toBe("50%");
    expect(vi.mocked(rules.userCenterSummary).mock.calls.length).toBe(renders);
    act(() => usePlayerStore.getState().setCurrentTime(200));
    expect(fill.style.width).toBe("100%");
  });

  it("a failed request shows in the error panel while the rest keeps its fallbacks", async () => {
    serve(routes, { "/api/user/me": "服务暂时不可用" });
    renderPage();
    expect(await screen.findByText("服务暂时不可用")).toBeInTheDocument();
    expect(screen.getByText("FREE")).toBeInTheDocument();
  });

  it("saves the nickname and marks the user's records stale", async () => {
    const fetched = serve(routes);
    renderPage();
    await userEvent.click(await screen.findByRole("button", { name: "修改个人信息" }));
    const field = screen.getByPlaceholderText("设置一个昵称");
    expect(field).toHaveValue("小明");
    await userEvent.clear(field);
    await userEvent.type(field, "  小红 ");
    const before = fetched.sent.filter((request) => request.url.pathname === "/api/user/profile").length;
    await userEvent.click(screen.getByRole("button", { name: "保存" }));
    expect(await screen.findByText("个人信息已更新。")).toBeInTheDocument();
    expect(screen.queryByRole("dialog")).toBeNull();
    const put = fetched.sent.find((request) => request.method === "PUT");
    expect(JSON.parse(String(put?.body))).toEqual({ nickname: "小红" });
    await waitFor(() =>
      expect(fetched.sent.filter((request) => request.url.pathname === "/api/user/profile").length).toBeGreaterThan(before + 1),
    );
  });

  it("the preview buttons lead to my music on the right tab", async () => {
    serve(routes);
    const onPageChange = renderPage();
    const seen: unknown[] = [];
    window.addEventListener("music-my-music-tab", (event) => seen.push((event as CustomEvent).detail));
    await userEvent.click(screen.getByRole("tab", { name: "歌单" }));
    await userEvent.click(await screen.findByRole("button", { name: "管理歌单" }));
    expect(localStorage.getItem("music.myMusic.activeTab")).toBe("playlists");
    expect(seen).toEqual(["playlists"]);
    expect(onPageChange).toHaveBeenLastCalledWith("my-music");
    await userEvent.click(await screen.findByRole("button", { name: /通勤/ }));
    expect(onPageChange).toHaveBeenLastCalledWith("playlist-detail");
  });
});
