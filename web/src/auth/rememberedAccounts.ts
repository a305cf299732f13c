// Up to five accounts whose passwords the user chose to keep. The list of phones lives in
// local storage; every password lives only in the secret store (in memory outside the shell).
import { deleteSecret, readSecret, storeSecret } from "../native";
import { readItem, removeItem, writeItem } from "../native/storage";

export interface RememberedAccount {
  phone: string;
  updatedAt: number;
  password: string;
}

export const REMEMBERED_ACCOUNTS_KEY = "music.login.rememberedAccounts";
export const LOGIN_ACCOUNT_KEY = "music.login.account";
export const REMEMBER_PASSWORD_KEY = "music.login.rememberPassword";
export const LEGACY_PASSWORD_SECRET = "music.login.password";
export const MAX_REMEMBERED_ACCOUNTS = 5;

export function passwordSecretKey(phone: string): string {
  return `${LEGACY_PASSWORD_SECRET}.${phone}`;
}

async function readSecretOrNull(key: string): Promise<string | null> {
  try {
    return await readSecret(key);
  } catch {
    return null;
  }
}

function quiet(promise: Promise<unknown>): void {
  promise.catch(() => undefined);
}

/** Phones and times as stored; null when the key is absent. */
function readStoredEntries(): { phone: string; updatedAt: number }[] | null {
  const raw = readItem(REMEMBERED_ACCOUNTS_KEY);
  if (raw === null) return null;
  let parsed: unknown;
  try {
    parsed = JSON.parse(raw);
  } catch {
    return [];
  }
  if (!Array.isArray(parsed)) return [];
  const entries: { phone: string; updatedAt: number }[] = [];
  for (const item of parsed) {
    if (!item || typeof item !== "object") continue;
    const { phone, updatedAt } = item as { phone?: unknown; updatedAt?: unknown };
    if (typeof phone !== "string") continue;
    entries.push({ phone: phone.trim(), updatedAt: typeof updatedAt === "number" && Number.isFinite(updatedAt) ? updatedAt : 0 });
  }
  return entries;
}

/** Keeps complete entries, newest first, at most five. */
export function normalizeRememberedAccounts(list: RememberedAccount[]): RememberedAccount[] {
  return list
    .filter((account) => account.phone.trim() !== "" && account.password !== "")
    .map((account) => ({ ...account, phone: account.phone.trim() }))
    .sort((a, b) => b.updatedAt - a.updatedAt)
    .slice(0, MAX_REMEMBERED_ACCOUNTS);
}

export async function readRememberedAccounts(now: () => number = Date.now): Promise<RememberedAccount[]> {
  const stored = readStoredEntries();
  const entries = stored ?? [];
  const withPasswords = await Promise.all(
    entries.map(async (entry) => ({ ...entry, password: (await readSecretOrNull(passwordSecretKey(entry.phone))) ?? "" })),
  );

  // The single-account form of older versions. It is taken only while no list was ever
  // written: once a list exists, "music.login.account" may name a phone that signed in
  // without remembering, and the old secret belongs to another account.
  if (stored === null && readItem(REMEMBER_PASSWORD_KEY) === "true") {
    const legacyPhone = (readItem(LOGIN_ACCOUNT_KEY) ?? "").trim();
    if (legacyPhone !== "" && !withPasswords.some((entry) => entry.phone === legacyPhone)) {
      const legacyPassword = await readSecretOrNull(LEGACY_PASSWORD_SECRET);
      if (legacyPassword) withPasswords.push({ phone: legacyPhone, updatedAt: now(), password: legacyPassword });
    }
  }
  return normalizeRememberedAccounts(withPasswords);
}

export async function saveRememberedAccounts(list: RememberedAccount[]): Promise<RememberedAccount[]> {
  const previous = readStoredEntries() ?? [];
  const saved = normalizeRememberedAccounts(list);
  writeItem(REMEMBERED_ACCOUNTS_KEY, JSON.stringify(saved.map(({ phone, updatedAt }) => ({ phone, updatedAt }))));
  for (const account of saved) quiet(storeSecret(passwordSecretKey(account.phone), account.password));
  const kept = new Set(saved.map((account) => account.phone));
  for (const entry of previous) {
    if (entry.phone !== "" && !kept.has(entry.phone)) quiet(deleteSecret(passwordSecretKey(entry.phone)));
  }
  if (saved.length > 0) {
    writeItem(REMEMBER_PASSWORD_KEY, "true");
    writeItem(LOGIN_ACCOUNT_KEY, saved[0].phone);
    quiet(storeSecret(LEGACY_PASSWORD_SECRET, saved[0].password));
  } else {
    removeItem(REMEMBER_PASSWORD_KEY);
    quiet(deleteSecret(LEGACY_PASSWORD_SECRET));
  }
  return saved;
}

export function rememberAccount(
  list: RememberedAccount[],
  phone: string,
  password: string,
  now: () => number = Date.now,
): Promise<RememberedAccount[]> {
  const trimmed = phone.trim();
  const others = list.filter((account) => account.phone !== trimmed);
  return saveRememberedAccounts([{ phone: trimmed, password, updatedAt: now() }, ...others]);
}

export function removeRememberedAccount(list: RememberedAccount[], phone: string): Promise<RememberedAccount[]> {
  const trimmed = phone.trim();
  return saveRememberedAccounts(list.filter((account) => account.phone !== trimmed));
}

export async function forgetRememberedPhone(phone: string): Promise<void> {
  const trimmed = phone.trim();
  if (trimmed === "") return;
  const list = await readRememberedAccounts();
  await saveRememberedAccounts(list.filter((account) => account.phone !== trimmed));
  if ((readItem(LOGIN_ACCOUNT_KEY) ?? "").trim() === trimmed) {
    removeItem(LOGIN_ACCOUNT_KEY);
    quiet(deleteSecret(LEGACY_PASSWORD_SECRET));
    if ((await readRememberedAccounts()).length === 0) removeItem(REMEMBER_PASSWORD_KEY);
  }
}

export async function updateRememberedPassword(phone: string, newPassword: string): Promise<boolean> {
  const trimmed = phone.trim();
  if (trimmed === "" || newPassword === "") return false;
  const list = await readRememberedAccounts();
  if (!list.some((account) => account.phone === trimmed)) return false;
  await saveRememberedAccounts(
    list.map((account) => (account.phone === trimmed ? { ...account, password: newPassword, updatedAt: Date.now() } : account)),
  );
  return true;
}

/** The phone rule of the sign-in form: 11 digits, "1" first, 3 to 9 second. */
/** The phone last signed in with (or typed at a sign-in that kept no password), for the form's start. */
export function readLastAccount(): string {
  return (readItem(LOGIN_ACCOUNT_KEY) ?? "").trim();
}

export function writeLastAccount(phone: string): void {
  writeItem(LOGIN_ACCOUNT_KEY, phone);
}

/** Whether the last sign-in kept its password (the form starts with the box ticked). */
export function readRememberPasswordFlag(): boolean {
  return readItem(REMEMBER_PASSWORD_KEY) === "true";
}

export function isValidPhone(text: string): boolean {
  return /^1[3-9]\d{9}$/.test(text.trim());
}
