import { QueryClient, QueryClientProvider } from "@tanstack/react-query";
import { act, render, screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { envelope, scriptFetch } from "../api/testing";
import { useAuthStore } from "../auth";
import { passwordSecretKey, readRememberedAccounts, rememberAccount } from "../auth/components/rememberedAccounts";
import { installFakeShell, type FakeShell } from "../native/testing";
import { SettingsPage } from "./SettingsPage";

function renderPage() {
  const client = new QueryClient({ defaultOptions: { queries: { retry: false }, mutations: { retry: false } } });
  render(
    <QueryClientProvider client={client}>
      <SettingsPage />
    </QueryClientProvider>,
  );
  return client;
}

function signIn(phone: string) {
  useAuthStore.setState({ isLoggedIn: true, phone, accessToken: "token" });
}

const user = () => userEvent.setup();
let shell: FakeShell | null = null;

beforeEach(() => {
  localStorage.clear();
  useAuthStore.setState({ isLoggedIn: false, phone: "", accessToken: "" });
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
    expect(screen.getByRole("tab", { name: "关于" })).toHaveAttribute("aria-selected", "true");
    await user().click(screen.getByRole("tab", { name: "播放" }));
    expect(localStorage.getItem("music.settings.activeTab")).toBe("playback");
    act(() => void window.dispatchEvent(new CustomEvent("music-settings-tab", { detail: "nope" })));
    expect(screen.getByRole("tab", { name: "播放" })).toHaveAttribute("aria-selected", "true");
    act(() => void window.dispatchEvent(new CustomEvent("music-settings-tab", { detail: "maintenance" })));
    expect(screen.getByRole("tab", { name: "维护工具" })).toHaveAttribute("aria-selected", "true");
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
    await user().type(field, "192.168.1.20:8080/");
    await user().click(screen.getByRole("button", { name: "测试连接" }));
    await waitFor(() => expect(screen.getByText(`服务器已连通：http://192.168.1.20:8080${suffix}`)).toBeInTheDocument());
    expect(fetched.last().url.href).toBe("http://192.168.1.20:8080/api/health");
    expect(localStorage.getItem("music.baseUrl")).toBe("http://192.168.1.20:8080");
    expect(field).toHaveValue("http://192.168.1.20:8080");
  });

  it("a test without a reply names the typed address and keeps the stored one", async () => {
    localStorage.setItem("music.baseUrl", "http://127.0.0.1:18080");
    vi.stubGlobal("fetch", vi.fn(async () => Promise.reject(new TypeError("Failed to fetch"))));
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
    expect(JSON.parse(String(fetched.last().body))).toEqual({ oldPassword: "old-pass", newPassword: "new-pass", confirmPassword: "new-pass" });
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
    client.setQueryData(["favorites", 1, ""], { list: [] });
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
