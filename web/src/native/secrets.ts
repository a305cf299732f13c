// The page's secrets. Inside the shell they live in the platform's secret store;
// in a plain browser only in memory for the running page (never in page storage).
import { invokeCommand, isDesktopShell } from "./bridge";
import { readJson, writeItem, removeItem } from "./storage";

const pageOnlySecrets = new Map<string, string>();

/**
 * The keys whose delete the store refused (a keyring locked at sign-out): they may still hold the
 * value that was meant to go, so a later start must not take it for a live one. Only the keys are
 * kept in page storage, never a value. The next read of such a key deletes it first; a value
 * stored under it since replaces the old one, and the key is no longer owed a delete.
 */
export const UNDELETED_SECRETS_KEY = "music.undeletedSecrets";

function undeletedKeys(): string[] {
  const stored = readJson(UNDELETED_SECRETS_KEY);
  return Array.isArray(stored) ? stored.filter((key): key is string => typeof key === "string") : [];
}

function markUndeleted(key: string, undeleted: boolean): void {
  const keys = undeletedKeys();
  if (keys.includes(key) === undeleted) return;
  const next = undeleted ? [...keys, key] : keys.filter((other) => other !== key);
  if (next.length === 0) removeItem(UNDELETED_SECRETS_KEY);
  else writeItem(UNDELETED_SECRETS_KEY, JSON.stringify(next));
}

export function storeSecret(key: string, value: string): Promise<void> {
  if (!isDesktopShell()) {
    pageOnlySecrets.set(key, value);
    return Promise.resolve();
  }
  // The store carries out one operation at a time in the order asked, so a delete refused before
  // this store has already answered when this one succeeds.
  return invokeCommand("store_secret", { key, value }).then(() => markUndeleted(key, false));
}

/** The stored text, or null when there is none. */
export function readSecret(key: string): Promise<string | null> {
  if (!isDesktopShell()) return Promise.resolve(pageOnlySecrets.get(key) ?? null);
  // A value that should have been deleted is none; while the store still refuses the delete, the
  // read fails rather than hand it out.
  if (undeletedKeys().includes(key)) return deleteSecret(key).then(() => null);
  return invokeCommand("read_secret", { key }).then((value) => (typeof value === "string" ? value : null));
}

/** Fails when the store refused; the key is then deleted at its next read. */
export function deleteSecret(key: string): Promise<void> {
  if (!isDesktopShell()) {
    pageOnlySecrets.delete(key);
    return Promise.resolve();
  }
  return invokeCommand("delete_secret", { key }).then(
    () => markUndeleted(key, false),
    (error: unknown) => {
      markUndeleted(key, true);
      throw error;
    },
  );
}
