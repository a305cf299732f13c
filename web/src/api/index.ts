export * from "./client";
export * from "./endpoints";
export * from "./subscriptionEndpoints";
export * from "./records";
export { CATALOGUE_CHANGED_FAMILIES, queryKeys, SPACE_SCOPED_FAMILIES, SPACE_SHARED_KEYS } from "./queryKeys";
export type { QueryKeyPart } from "./queryKeys";
export { createQueryClient } from "./queryClient";
