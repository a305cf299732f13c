// Follows an order that waits for its payment: the checkout's first, else the open detail's.
// The service settles a payment on its own (a payment page, an administrator), so the page asks
// for the order again until it leaves "PENDING".
import { useEffect, useRef } from "react";
import { useQueryClient } from "@tanstack/react-query";
import type { SubscriptionOrder } from "../api";
import { fetchOrder, refreshAfterSettled } from "./subscriptionQueries";

const WATCH_MS = 5_000;

export function usePendingOrderWatch(
  checkoutOrder: SubscriptionOrder | null,
  detailOrder: SubscriptionOrder | null,
  replaceOrder: (reply: SubscriptionOrder) => void,
) {
  const queryClient = useQueryClient();
  const watched =
    checkoutOrder?.payStatus === "PENDING" ? checkoutOrder.orderNo : detailOrder?.payStatus === "PENDING" ? detailOrder.orderNo : null;
  const watchKey = `${checkoutOrder?.orderNo}|${checkoutOrder?.payStatus}|${detailOrder?.orderNo}|${detailOrder?.payStatus}`;
  const replaceRef = useRef(replaceOrder);
  replaceRef.current = replaceOrder;
  useEffect(() => {
    if (!watched) return undefined;
    // A reply that lands after the watch moved on (another order, a closed dialog) is dropped.
    let ended = false;
    const timer = window.setInterval(() => {
      fetchOrder(watched).then(
        (reply) => {
          if (ended) return;
          replaceRef.current(reply);
          if (reply.payStatus !== "PENDING") void refreshAfterSettled(queryClient);
        },
        () => undefined,
      );
    }, WATCH_MS);
    return () => {
      ended = true;
      window.clearInterval(timer);
    };
  }, [watched, watchKey, queryClient]);
}
