// The page's one road to local storage. Reading never throws (an unreadable or blocked storage
// reads as absent) and a refused write (storage full or disabled) leaves the value in memory as
// the truth for the running page; callers that must tell the user look at the result.

export function readItem(key: string): string | null {
  try {
    return window.localStorage.getItem(key);
  } catch {
    return null;
  }
}

/** Stores `value`; false when the storage refused it. */
export function writeItem(key: string, value: string): boolean {
  try {
    window.localStorage.setItem(key, value);
    return true;
  } catch {
    return false;
  }
}

export function removeItem(key: string): void {
  try {
    window.localStorage.removeItem(key);
  } catch {
    // Nothing to do: the key simply stays.
  }
}

/** A stored number, 0 when absent, empty or not a finite number. */
export function readNumber(key: string): number {
  const text = readItem(key);
  if (text === null || text.trim() === "") return 0;
  const value = Number(text);
  return Number.isFinite(value) ? value : 0;
}

/** A stored JSON record; undefined when absent or not JSON. */
export function readJson(key: string): unknown {
  const text = readItem(key);
  if (text === null) return undefined;
  try {
    return JSON.parse(text) as unknown;
  } catch {
    return undefined;
  }
}
