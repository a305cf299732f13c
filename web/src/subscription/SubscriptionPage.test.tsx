import { QueryClient, QueryClientProvider } from "@tanstack/react-query";
import { render, screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { envelope, scriptFetch, type ScriptedReply, type SentRequest } from "../api/testing";
import { useAuthStore, useSpaceStore } from "../auth";
import { SubscriptionPage } from "./SubscriptionPage";

const plans = [
  { id: 1, level: "FREE", name: "免费版", price: 0, durationDays: 0, sortOrder: 1 },
  { id: 2, level: "VIP", name: "VIP", price: 18, durationDays: 30, sortOrder: 2 },
];
const soon = () => new Date(Date.now() + 20 * 60_000).toISOString();
const pendingOrder = (extra: Record<string, unknown>) => ({
  orderNo: "ORV1",
  planId: 2,
  planName: "VIP",
  amount: 18,
  payMethod: "MOCK",
  payStatus: "PENDING",
  paymentAction: "MOCK_CONFIRM",
  expireTime: soon(),
  createTime: "2026-12-16 10:00:00",
  ...extra,
});

function serve(routes: Record<string, unknown>, failing: Record<string, string> = {}) {
  return scriptFetch((request: SentRequest): ScriptedReply => {
    const path = request.url.pathname;
    if (failing[path]) return envelope(null, 500, failing[path]);
    return envelope(path in routes ? routes[path] : null);
  });
}

const base = {
  "/api/subscription/plans": plans,
  "/api/subscription/payment-config": { availablePayMethods: ["MOCK", "MANUAL"], defaultPayMethod: "MOCK", mockEnabled: true },
  "/api/user/me": { systemRole: "USER", planLevel: "FREE" },
  "/api/subscription/current": { planName: "免费版", planLevel: "FREE", status: "ACTIVE", permanent: true },
  "/api/space": { storageUsedFormatted: "1 GB", storageLimitFormatted: "5 GB", overQuota: false },
  "/api/subscription/orders": [],
};

function renderPage() {
  const client = new QueryClient({ defaultOptions: { queries: { retry: false }, mutations: { retry: false } } });
  render(
    <QueryClientProvider client={client}>
      <SubscriptionPage />
    </QueryClientProvider>,
  );
}

beforeEach(() => {
  useAuthStore.setState({ isLoggedIn: true, phone: "13800138001", planLevel: "FREE" });
  useSpaceStore.setState({ currentSpaceId: 2, currentSpaceName: "乐队共享空间" });
});
afterEach(() => vi.unstubAllGlobals());

async function openBilling() {
  await userEvent.click(await screen.findByRole("tab", { name: /订单与支付/ }));
}

describe("SubscriptionPage", () => {
  it("a failed order list shows its error, not the empty list", async () => {
    serve(base, { "/api/subscription/orders": "订单服务不可用" });
    renderPage();
    await openBilling();
    expect(await screen.findByText(/订单服务不可用/)).toBeInTheDocument();
    expect(screen.queryByText(/暂无订单/)).not.toBeInTheDocument();
  });

  it("a pending order whose plan is not loaded is not loaded into the checkout and says why", async () => {
    serve({ ...base, "/api/subscription/orders": [pendingOrder({ planId: 99 })] });
    renderPage();
    await openBilling();
    await userEvent.click(
      await within(document.querySelector(".subscription-pending-callout") as HTMLElement).findByRole("button", { name: "继续支付" }),
    );
    expect(await screen.findByText("该订单的套餐信息未能读取，请刷新后重试。")).toBeInTheDocument();
    expect(document.querySelector(".subscription-checkout-dialog")).toBeNull();
  });

  it.each([
    ["the clipboard refuses", () => Promise.reject(new Error("denied")), "复制失败，可以手动选中订单号复制。"],
    ["the clipboard takes it", () => Promise.resolve(), "订单号已复制。"],
  ])("copying the order number when %s", async (_name, writeText, expected) => {
    vi.stubGlobal("navigator", { ...navigator, clipboard: { writeText: vi.fn(writeText) } });
    serve({ ...base, "/api/subscription/orders": [pendingOrder({})] });
    renderPage();
    await openBilling();
    await userEvent.click(await screen.findByRole("button", { name: "详情" }));
    await userEvent.click(screen.getByRole("button", { name: /复制订单号/ }));
    expect(await screen.findByText(expected)).toBeInTheDocument();
  });

  it.each([
    ["https://pay.example.com/o/1", 1],
    ["javascript:alert(1)", 0],
  ])("a payment link %s is opened only when it is a web address", async (url, opened) => {
    const open = vi.fn();
    vi.stubGlobal("open", open);
    serve({ ...base, "/api/subscription/orders": [pendingOrder({ payMethod: "WECHAT", paymentAction: "OPEN_URL", paymentUrl: url })] });
    renderPage();
    await openBilling();
    await userEvent.click(
      await within(document.querySelector(".subscription-pending-callout") as HTMLElement).findByRole("button", { name: "继续支付" }),
    );
    await userEvent.click(await screen.findByRole("button", { name: /打开支付链接/ }));
    expect(open).toHaveBeenCalledTimes(opened);
    if (opened) expect(open).toHaveBeenCalledWith(url, "_blank", "noopener,noreferrer");
    else expect(screen.getByText("支付链接无效，请刷新订单后重试。")).toBeInTheDocument();
  });

  it("an ordinary user gets no console tab and no operators' request", async () => {
    const fetched = serve(base);
    renderPage();
    await openBilling();
    await waitFor(() => expect(screen.getByText(/暂无订单/)).toBeInTheDocument());
    expect(screen.queryByRole("tab", { name: /运营处理/ })).not.toBeInTheDocument();
    expect(fetched.sent.length).toBeGreaterThan(0);
    expect(fetched.sent.filter((r) => r.url.pathname.includes("/admin/"))).toEqual([]);
  });

  it("the confirming operator's name is shown repaired like the service's other texts", async () => {
    const garbled = new TextDecoder("windows-1252").decode(new TextEncoder().encode("运营小王"));
    const paid = {
      ...pendingOrder({}),
      payStatus: "PAID",
      paymentAction: "NONE",
      confirmOperatorName: garbled,
      confirmTime: "2026-12-16T10:05:00Z",
    };
    serve({ ...base, "/api/subscription/orders": [paid] });
    renderPage();
    await openBilling();
    await userEvent.click(await screen.findByRole("button", { name: "详情" }));
    const row = (await screen.findByText("确认人")).parentElement!;
    expect(within(row).getByText("运营小王")).toBeInTheDocument();
  });

  it("a user who stops being an administrator while on the console sees nothing there", async () => {
    let role = "ADMIN";
    const fetched = scriptFetch((request: SentRequest): ScriptedReply => {
      const path = request.url.pathname;
      if (path === "/api/user/me") return envelope({ systemRole: role, planLevel: "FREE" });
      return envelope(
        path in base ? base[path as keyof typeof base] : path.includes("/admin/") && !path.endsWith("reconciliation") ? [] : null,
      );
    });
    renderPage();
    await userEvent.click(await screen.findByRole("tab", { name: /运营处理/ }));
    expect(await screen.findByText("支付运营风险概览")).toBeInTheDocument();
    role = "USER";
    await userEvent.click(within(document.querySelector(".header-stats") as HTMLElement).getByRole("button", { name: /刷新/ }));
    await waitFor(() => expect(screen.queryByRole("tab", { name: /运营处理/ })).not.toBeInTheDocument());
    expect(fetched.sent.filter((r) => r.url.pathname === "/api/user/me").length).toBe(2);
    expect(screen.queryByText("支付运营风险概览")).not.toBeInTheDocument();
    expect(document.querySelector(".subscription-overview, .plan-showcase, .subscription-billing")).toBeNull();
    expect(screen.queryAllByRole("tab", { selected: true })).toEqual([]);
  });
});
