// The browser clipboard, whose refusals (no permission, no focus, no API) are a plain false.

/** Writes the text; resolves true only once the clipboard took it. */
export async function writeClipboard(text: string): Promise<boolean> {
  try {
    if (!navigator.clipboard?.writeText) return false;
    await navigator.clipboard.writeText(text);
    return true;
  } catch {
    return false;
  }
}
