import { QueryClient, QueryClientProvider } from "@tanstack/react-query";
import { act, configure, render, screen, waitFor, within } from "@testing-library/react";
import userEvent, { PointerEventsCheckLevel } from "@testing-library/user-event";
import { queryKeys } from "../api";
import { envelope, scriptFetch } from "../api/testing";
import { useAuthStore } from "../auth";
import { passwordSecretKey, readRememberedAccounts, rememberAccount } from "../auth/rememberedAccounts";
import { FreshPageState } from "../layout/testing";
import { installFakeShell, type FakeShell } from "../native/testing";
import { SettingsPage } from "./SettingsPage";

function renderPage() {
  const client = new QueryClient({ defaultOptions: { queries: { retry: false }, mutations: { retry: false } } });
  render(
    <QueryClientProvider client={client}>
      <FreshPageState>
        <SettingsPage />
      </FreshPageState>
    </QueryClientProvider>,
  );
  return client;
}

function signIn(phone: string) {
  useAuthStore.setState({ isLoggedIn: true, phone });
}

// The page's sheets are not loaded here, so an element is hidden only when it is not rendered:
// role queries skip the visibility walk through computed styles, which alone cost seconds per
// test on a busy machine.
configure({ defaultHidden: true });

// No pause between keys and no pointer-events look-up through the styles at every action: the
// page's sheets are not loaded here, and both cost whole seconds on a busy machine.
const user = () => userEvent.setup({ delay: null, pointerEventsCheck: PointerEventsCheckLevel.Never });

/** A reply the test sends when it chooses: `fetch` waits on it. */
function heldFetch() {
  let answer: (reply: Response) => void = () => undefined;
  const sent: URL[] = [];
  const fetchStub = vi.fn((input: RequestInfo | URL) => {
    sent.push(new URL(String(input)));
    return new Promise<Response>((resolve) => {
      answer = resolve;
    });
  });
  vi.stubGlobal("fetch", fetchStub);
  return {
    sent,
    reply: (data: unknown, code = 200, message = "ok") => act(async () => answer(new Response(JSON.stringify({ code, message, data })))),
  };
}

const openTab = async (name: string) => user().click(within(screen.getByRole("tablist", { name: "系统设置" })).getByRole("tab", { name }));
let shell: FakeShell | null = null;

beforeEach(() => {
  localStorage.clear();
  useAuthStore.setState({ isLoggedIn: false, phone: "" });
});

afterEach(() => {
  shell?.remove();
  shell = null;
  vi.unstubAllGlobals();
});

describe("tabs", () => {
  it("opens the stored tab, stores every change and follows the tab event", async () => {
    localStorage.setItem("music.settings.activeTab", "about");
    renderPage();
    const tabs = within(screen.getByRole("tablist", { name: "系统设置" }));
    expect(tabs.getByRole("tab", { name: "关于" })).toHaveAttribute("aria-selected", "true");
    await user().click(tabs.getByRole("tab", { name: "播放" }));
    expect(localStorage.getItem("music.settings.activeTab")).toBe("playback");
    act(() => void window.dispatchEvent(new CustomEvent("music-settings-tab", { detail: "nope" })));
    expect(tabs.getByRole("tab", { name: "播放" })).toHaveAttribute("aria-selected", "true");
    act(() => void window.dispatchEvent(new CustomEvent("music-settings-tab", { detail: "maintenance" })));
    expect(tabs.getByRole("tab", { name: "维护工具" })).toHaveAttribute("aria-selected", "true");
  });
});

describe("page state across tabs", () => {
  it("the edited address, a result box and a typed feedback are still there after a look at another tab", async () => {
    renderPage();
    await user().click(screen.getByRole("button", { name: "本机地址" }));
    const field = screen.getByLabelText("服务器地址");
    await user().clear(field);
    await user().type(field, "10.0.0.2");
    await openTab("意见反馈");
    await user().type(screen.getByPlaceholderText("简单描述一下问题或建议"), "黑屏");
    await user().click(screen.getByPlaceholderText(/可以写复现步骤/));
    await user().paste("打开歌词窗口后主窗口黑屏，切换皮肤后恢复。".repeat(20));
    await openTab("关于");
    await openTab("服务连接");
    expect(screen.getByLabelText("服务器地址")).toHaveValue("10.0.0.2");
    expect(document.querySelector(".settings-success")).toHaveTextContent("已重置为本机地址：http://127.0.0.1:8080");
    await openTab("意见反馈");
    expect(screen.getByPlaceholderText("简单描述一下问题或建议")).toHaveValue("黑屏");
    expect(screen.getByPlaceholderText(/可以写复现步骤/)).toHaveValue("打开歌词窗口后主窗口黑屏，切换皮肤后恢复。".repeat(20));
  });

  it("a feedback that fails while another tab is shown shows its failure on return and keeps the text", async () => {
    signIn("13800138000");
    localStorage.setItem("music.settings.activeTab", "feedback");
    const service = heldFetch();
    renderPage();
    await user().type(screen.getByPlaceholderText("简单描述一下问题或建议"), "黑屏");
    await user().type(screen.getByPlaceholderText(/可以写复现步骤/), "切换后黑屏");
    await user().click(screen.getByRole("button", { name: "提交反馈" }));
    expect(screen.getByRole("button", { name: "提交中..." })).toBeDisabled();
    await openTab("关于");
    await openTab("意见反馈");
    expect(screen.getByRole("button", { name: "提交中..." })).toBeDisabled();
    await openTab("关于");
    await service.reply(null, 500, "反馈服务不可用");
    await openTab("意见反馈");
    expect(document.querySelector(".settings-error")).toHaveTextContent("反馈服务不可用");
    expect(screen.getByPlaceholderText("简单描述一下问题或建议")).toHaveValue("黑屏");
    expect(screen.getByRole("button", { name: "提交反馈" })).toBeEnabled();
    expect(service.sent).toHaveLength(1);
  });

  it("a running lyric reindex stays busy across tabs and cannot be started twice", async () => {
    signIn("13800138000");
    localStorage.setItem("music.settings.activeTab", "maintenance");
    const service = heldFetch();
    renderPage();
    await user().click(screen.getByRole("button", { name: "回填歌词索引" }));
    await openTab("关于");
    await openTab("维护工具");
    expect(screen.getByRole("button", { name: "回填中..." })).toBeDisabled();
    await user().click(screen.getByRole("button", { name: "回填中..." }));
    expect(service.sent.filter((url) => url.pathname === "/api/search/lyrics/reindex")).toHaveLength(1);
    await service.reply({ scanned: 3, updated: 2, failed: 1 });
    await waitFor(() => expect(screen.getByRole("status")).toHaveTextContent("歌词索引回填完成：扫描 3 首，更新 2 首，失败 1 首。"));
    expect(screen.getByRole("button", { name: "回填歌词索引" })).toBeEnabled();
  });
});

describe("downloads and cache", () => {
  beforeEach(() => localStorage.setItem("music.settings.activeTab", "downloads"));

  it.each([
    ["5gb", "5 GB"],
    ["10gb", "1 GB"],
    ["", "1 GB"],
  ])("a stored cache limit %j shows %s", (stored, shown) => {
    localStorage.setItem("music.settings.cacheLimit", stored);
    renderPage();
    expect(screen.getByRole("button", { name: "缓存上限" })).toHaveTextContent(shown);
  });

  it("outside the shell 选择目录 only explains", async () => {
    renderPage();
    await user().click(screen.getByRole("button", { name: "选择目录" }));
    expect(screen.getByRole("status")).toHaveTextContent("浏览器预览模式不支持选择本机目录，请在桌面客户端中使用。");
    expect(localStorage.getItem("music.settings.downloadDir")).toBeNull();
  });

  it("inside the shell a chosen folder is stored, a cancel keeps it, a failure says so, and 恢复默认 restores the marker", async () => {
    shell = installFakeShell();
    const answers: Array<() => unknown> = [
      () => "/home/u/下载音乐",
      () => null,
      () => {
        throw "对话框打不开";
      },
    ];
    shell.handlers.set("select_directory", () => answers.shift()!());
    renderPage();
    const reset = screen.getByRole("button", { name: "恢复默认" });
    expect(reset).toBeDisabled();

    await user().click(screen.getByRole("button", { name: "选择目录" }));
    await waitFor(() => expect(screen.getByRole("status")).toHaveTextContent("已设置下载目录：/home/u/下载音乐"));
    expect(localStorage.getItem("music.settings.downloadDir")).toBe("/home/u/下载音乐");
    expect(screen.getByLabelText("下载目录")).toHaveValue("/home/u/下载音乐");
    expect(reset).toBeEnabled();

    await user().click(screen.getByRole("button", { name: "选择目录" }));
    await waitFor(() => expect(screen.getByRole("button", { name: "选择目录" })).toBeEnabled());
    expect(localStorage.getItem("music.settings.downloadDir")).toBe("/home/u/下载音乐");

    await user().click(screen.getByRole("button", { name: "选择目录" }));
    await waitFor(() => expect(screen.getByRole("status")).toHaveTextContent("选择下载目录失败：对话框打不开"));

    await user().click(reset);
    expect(localStorage.getItem("music.settings.downloadDir")).toBe("系统默认音乐目录");
    expect(screen.getByRole("status")).toHaveTextContent("已恢复为每次下载时选择保存位置。");
    expect(reset).toBeDisabled();
  });
});

describe("server", () => {
  it.each([
    [401, "（接口返回 401，表示服务在线但尚未登录）"],
    [404, "（HTTP 404）"],
  ])("a test answered with %i reports the service reachable and stores the address", async (status, suffix) => {
    const fetched = scriptFetch({ status, body: "" });
    renderPage();
    const field = screen.getByLabelText("服务器地址");
    await user().clear(field);
    await user().paste("192.168.1.20:8080/");
    await user().click(screen.getByRole("button", { name: "测试连接" }));
    await waitFor(() =>
      expect(document.querySelector(".settings-success")).toHaveTextContent(`服务器已连通：http://192.168.1.20:8080${suffix}`),
    );
    expect(fetched.last().url.href).toBe("http://192.168.1.20:8080/api/health");
    expect(localStorage.getItem("music.baseUrl")).toBe("http://192.168.1.20:8080");
    expect(field).toHaveValue("http://192.168.1.20:8080");
  });

  it("a test without a reply names the typed address and keeps the stored one", async () => {
    localStorage.setItem("music.baseUrl", "http://127.0.0.1:18080");
    vi.stubGlobal(
      "fetch",
      vi.fn(async () => Promise.reject(new TypeError("Failed to fetch"))),
    );
    renderPage();
    const field = screen.getByLabelText("服务器地址");
    await user().clear(field);
    await user().type(field, "127.0.0.1:9");
    await user().click(screen.getByRole("button", { name: "测试连接" }));
    await waitFor(() => expect(document.querySelector(".settings-error")).toHaveTextContent(/（当前地址：127\.0\.0\.1:9）$/));
    expect(localStorage.getItem("music.baseUrl")).not.toBe("http://127.0.0.1:9");
  });
});

describe("account", () => {
  beforeEach(() => localStorage.setItem("music.settings.activeTab", "account"));

  it("signed out, both actions are disabled and tagged 未登录", () => {
    renderPage();
    for (const name of [/修改登录密码/, /注销账号/]) {
      const row = screen.getByRole("button", { name });
      expect(row).toBeDisabled();
      expect(row).toHaveTextContent("未登录");
    }
  });

  it.each([
    ["a remembered account", true, "密码已修改，已同步更新本机记住的密码。"],
    ["an account not remembered", false, "密码已修改。"],
  ])("a password change of %s", async (_name, remembered, toastText) => {
    shell = installFakeShell();
    await rememberAccount([], "13900000001", "other-pass", () => 5);
    if (remembered) await rememberAccount(await readRememberedAccounts(), "13800138000", "old-pass", () => 1);
    signIn("13800138000");
    const fetched = scriptFetch(envelope(null));
    renderPage();
    await user().click(screen.getByRole("button", { name: /修改登录密码/ }));
    const dialog = screen.getByRole("dialog", { name: "修改登录密码" });
    await user().type(within(dialog).getByPlaceholderText("请输入原密码"), "old-pass");
    await user().type(within(dialog).getByPlaceholderText("至少 6 位"), "new-pass");
    await user().type(within(dialog).getByPlaceholderText("请再次输入新密码"), "new-pass");
    await user().click(within(dialog).getByRole("button", { name: "保存新密码" }));

    await waitFor(() => expect(screen.getByRole("status")).toHaveTextContent(toastText));
    expect(screen.queryByRole("dialog")).toBeNull();
    expect(JSON.parse(String(fetched.last().body))).toEqual({
      oldPassword: "old-pass",
      newPassword: "new-pass",
      confirmPassword: "new-pass",
    });
    const accounts = await readRememberedAccounts();
    if (remembered) {
      expect(accounts.map((a) => [a.phone, a.password])).toEqual([
        ["13800138000", "new-pass"],
        ["13900000001", "other-pass"],
      ]);
      expect(shell.secrets.get(passwordSecretKey("13800138000"))).toBe("new-pass");
    } else {
      expect(accounts.map((a) => a.phone)).toEqual(["13900000001"]);
      expect(shell.secrets.has(passwordSecretKey("13800138000"))).toBe(false);
    }
    expect(useAuthStore.getState().isLoggedIn).toBe(true);
  });

  it("a refused password change keeps the dialog, the remembered password and the sign-in", async () => {
    shell = installFakeShell();
    await rememberAccount([], "13800138000", "old-pass");
    signIn("13800138000");
    scriptFetch(envelope(null, 400, "原密码不正确"));
    renderPage();
    await user().click(screen.getByRole("button", { name: /修改登录密码/ }));
    const dialog = screen.getByRole("dialog", { name: "修改登录密码" });
    await user().type(within(dialog).getByPlaceholderText("请输入原密码"), "wrong");
    await user().type(within(dialog).getByPlaceholderText("至少 6 位"), "new-pass");
    await user().type(within(dialog).getByPlaceholderText("请再次输入新密码"), "new-pass");
    await user().click(within(dialog).getByRole("button", { name: "保存新密码" }));
    await waitFor(() => expect(within(dialog).getByText("原密码不正确")).toBeInTheDocument());
    expect(shell.secrets.get(passwordSecretKey("13800138000"))).toBe("old-pass");
  });

  it("a deletion forgets the remembered account and its password, signs out, drops the cache and shows the server tab", async () => {
    shell = installFakeShell();
    await rememberAccount([], "13900000001", "other-pass", () => 1);
    await rememberAccount(await readRememberedAccounts(), "13800138000", "doomed", () => 5);
    signIn("13800138000");
    const fetched = scriptFetch(envelope(null));
    const client = renderPage();
    client.setQueryData(queryKeys.favorites.list({ spaceId: 1, keyword: "" }), { list: [] });
    await user().click(screen.getByRole("button", { name: /注销账号/ }));
    const dialog = screen.getByRole("dialog", { name: "注销账号" });
    expect(within(dialog).getByPlaceholderText("13800138000")).toHaveValue("13800138000");
    await user().type(within(dialog).getByPlaceholderText("请输入密码确认"), "doomed");
    const confirm = within(dialog).getByRole("button", { name: "确认注销" });
    expect(confirm).toBeDisabled();
    await user().type(within(dialog).getByPlaceholderText("请输入：注销账号"), " 注销账号 ");
    await user().click(confirm);

    await waitFor(() => expect(screen.getByRole("status")).toHaveTextContent("账号已注销，本机登录态和云端播放队列已清理。"));
    expect(JSON.parse(String(fetched.last().body))).toEqual({ phone: "13800138000", password: "doomed", confirmText: "注销账号" });
    expect((await readRememberedAccounts()).map((a) => a.phone)).toEqual(["13900000001"]);
    expect(shell.secrets.has(passwordSecretKey("13800138000"))).toBe(false);
    expect(localStorage.getItem("music.login.account")).not.toBe("13800138000");
    expect(useAuthStore.getState().isLoggedIn).toBe(false);
    expect(client.getQueryCache().getAll()).toHaveLength(0);
    expect(screen.getByRole("tab", { name: "服务连接" })).toHaveAttribute("aria-selected", "true");
  });
});
