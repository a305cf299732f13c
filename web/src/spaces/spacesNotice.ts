// Texts that an action elsewhere leaves for the spaces list to show when it opens (leaving
// a space ends on the list, which would otherwise open with empty panels).

export interface SpacesNotice {
  success: string;
  error: string;
}

let pending: SpacesNotice = { success: "", error: "" };

export function handOverSpacesNotice(notice: SpacesNotice): void {
  pending = notice;
}

export function peekSpacesNotice(): SpacesNotice {
  return pending;
}

export function clearSpacesNotice(): void {
  pending = { success: "", error: "" };
}
