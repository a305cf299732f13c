// The operations console's state, queries and decisions. They belong to the page, not to the
// console's tab: the queries start when an administrator opens the page, and the sub-tab, the
// filters, a pending confirmation and a running decision survive a look at another tab.
import { useState } from "react";
import { formatErrorMessage, type SubscriptionOrder } from "../api";
import {
  fetchAdminOrder,
  useCloseExpiredOrders,
  useIgnoreCallbackLog,
  useOperationsLists,
  useReviewInvoice,
  useReviewRefund,
} from "./subscriptionQueries";
import { type AdminCopyKind, type OperationsTab } from "./subscriptionRules";
import { adminOrderText, callbackLogText } from "./operationsRules";

export interface ConfirmRequest {
  title: string;
  description: string;
  confirmText: string;
  tone?: "danger";
  onConfirm: () => Promise<void>;
}

export interface ConsoleTexts {
  setSuccess: (text: string) => void;
  setError: (text: string) => void;
  clear: () => void;
}

const COPY_DONE: Record<AdminCopyKind, string> = {
  manual: "人工支付处理信息已复制。",
  refund: "退款审核信息已复制。",
  invoice: "发票处理信息已复制。",
};

const REVIEW_DONE = {
  refund: {
    true: "退款申请已通过；若当前权益来自该订单，已回落免费版。真实打款仍需人工处理。",
    false: "退款申请已驳回，用户可以重新提交原因。",
  },
  invoice: { true: "发票申请已标记为已开票。", false: "发票申请已驳回，用户可以重新提交备注。" },
} as const;

export function useOperationsConsole({
  isAdmin,
  onOperationsTab,
  texts,
  openDetail,
  replaceOrder,
  writeClipboard,
}: {
  isAdmin: boolean;
  /** The page's open tab is the console. */
  onOperationsTab: boolean;
  texts: ConsoleTexts;
  openDetail: (order: SubscriptionOrder) => void;
  replaceOrder: (order: SubscriptionOrder) => void;
  writeClipboard: (text: string) => Promise<boolean>;
}) {
  const [tab, setTab] = useState<OperationsTab>("reconcile");
  const [channel, setChannel] = useState("ALL");
  const [status, setStatus] = useState("ALL");
  const [keyword, setKeyword] = useState("");
  const [lookup, setLookup] = useState<number | null>(null);
  const [confirm, setConfirm] = useState<ConfirmRequest | null>(null);

  const { manual, refund, invoice, reconciliation, logs } = useOperationsLists(isAdmin, onOperationsTab, tab, { channel, status, keyword });
  const queries = [manual, refund, invoice, reconciliation, logs];

  const reviewRefund = useReviewRefund();
  const reviewInvoice = useReviewInvoice();
  const closeExpired = useCloseExpiredOrders();
  const ignoreLog = useIgnoreCallbackLog();
  const busy = closeExpired.isPending || reviewRefund.isPending || reviewInvoice.isPending;

  const fail = (failure: unknown) => texts.setError(formatErrorMessage(failure));

  const ask = (request: ConfirmRequest) => {
    texts.clear();
    setConfirm(request);
  };
  const runConfirm = () => {
    if (!confirm || busy) return;
    const action = confirm.onConfirm;
    setConfirm(null);
    void action();
  };
  const dismissConfirm = () => {
    if (!busy) setConfirm(null);
  };

  const decide = (kind: "refund" | "invoice", order: SubscriptionOrder, approved: boolean) => async () => {
    try {
      const mutation = kind === "refund" ? reviewRefund : reviewInvoice;
      const reply = await mutation.mutateAsync({ orderNo: order.orderNo, approved });
      replaceOrder(reply);
      texts.setSuccess(REVIEW_DONE[kind][approved ? "true" : "false"]);
    } catch (failure) {
      fail(failure);
    }
  };

  const closeExpiredOrders = async () => {
    try {
      const n = await closeExpired.mutateAsync();
      texts.setSuccess(n > 0 ? `已关闭 ${n} 笔过期待支付订单。` : "当前没有需要关闭的过期待支付订单。");
    } catch (failure) {
      fail(failure);
    }
  };

  const copyOrder = async (order: SubscriptionOrder, kind: AdminCopyKind) => {
    if (await writeClipboard(adminOrderText(order, kind))) texts.setSuccess(COPY_DONE[kind]);
    else texts.setError("复制失败，可以打开详情后手动复制。");
  };

  const copyLog = (log: Parameters<typeof callbackLogText>[0]) => {
    void writeClipboard(callbackLogText(log));
    texts.setSuccess("回调日志已复制。");
  };

  const markLog = (logId: number) => void ignoreLog.mutateAsync(logId).then(() => texts.setSuccess("回调日志已标记为已知悉。"), fail);

  const lookUp = async (logId: number, orderNo: string) => {
    texts.clear();
    setLookup(logId);
    try {
      openDetail(await fetchAdminOrder(orderNo));
      texts.setSuccess("已打开匹配订单详情。");
    } catch (failure) {
      fail(failure);
    } finally {
      setLookup(null);
    }
  };

  const clearFilters = () => {
    setChannel("ALL");
    setStatus("ALL");
    setKeyword("");
  };

  /** Fetches the five lists again; nothing is asked for a user who is no administrator. */
  const refetch = () => {
    if (!isAdmin) return;
    for (const query of queries) void query.refetch();
  };

  return {
    tab,
    setTab,
    filters: { channel, status, keyword, setChannel, setStatus, setKeyword, clear: clearFilters },
    lookup,
    manual,
    refund,
    invoice,
    reconciliation,
    logs,
    fetching: isAdmin && queries.some((query) => query.isFetching),
    refetch,
    confirm,
    ask,
    runConfirm,
    dismissConfirm,
    busy,
    decide,
    reviewingRefund: reviewRefund.isPending,
    reviewingInvoice: reviewInvoice.isPending,
    closingExpired: closeExpired.isPending,
    closeExpiredOrders,
    markingLog: ignoreLog.isPending,
    markLog,
    copyOrder,
    copyLog,
    lookUp,
  };
}

export type OperationsConsoleModel = ReturnType<typeof useOperationsConsole>;
