// The page's secrets. Inside the shell they live in the platform's secret store;
// in a plain browser only in memory for the running page (never in page storage).
import { invokeCommand, isDesktopShell } from "./bridge";

const pageOnlySecrets = new Map<string, string>();

export function storeSecret(key: string, value: string): Promise<void> {
  if (!isDesktopShell()) {
    pageOnlySecrets.set(key, value);
    return Promise.resolve();
  }
  return invokeCommand("store_secret", { key, value }).then(() => undefined);
}

/** The stored text, or null when there is none. */
export function readSecret(key: string): Promise<string | null> {
  if (!isDesktopShell()) return Promise.resolve(pageOnlySecrets.get(key) ?? null);
  return invokeCommand("read_secret", { key }).then((value) => (typeof value === "string" ? value : null));
}

export function deleteSecret(key: string): Promise<void> {
  if (!isDesktopShell()) {
    pageOnlySecrets.delete(key);
    return Promise.resolve();
  }
  return invokeCommand("delete_secret", { key }).then(() => undefined);
}

/** Test seam: forget every page-only secret. */
export function clearPageOnlySecrets(): void {
  pageOnlySecrets.clear();
}
