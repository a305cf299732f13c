// Cached replies about the account that several pages read: the subscription of the current
// space and the signed-in user's own record.
import { queryOptions } from "@tanstack/react-query";
import { queryKeys, SubscriptionApi, UserApi } from "../api";

export function currentSubscriptionQuery() {
  return queryOptions({ queryKey: queryKeys.subscription.current, queryFn: () => SubscriptionApi.current() });
}

export function userMeQuery(spaceId: number, enabled = true) {
  return queryOptions({ queryKey: queryKeys.userMe.space({ spaceId }), queryFn: () => UserApi.me(), enabled });
}
