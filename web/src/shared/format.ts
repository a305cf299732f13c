/** A whole number of at least two digits: 7 -> "07", 12 -> "12" (clock and calendar fields). */
export function twoDigits(value: number): string {
  return String(value).padStart(2, "0");
}

/** "mm:ss" for a duration in seconds; "--:--" for anything that is not a positive finite number. */
export function formatDuration(seconds?: number | string | null): string {
  const value = typeof seconds === "number" ? seconds : seconds == null ? 0 : Number.NaN;
  if (!Number.isFinite(value) || value <= 0) return "--:--";
  const whole = Math.floor(value);
  const minutes = Math.floor(whole / 60);
  const rest = whole % 60;
  return `${twoDigits(minutes)}:${twoDigits(rest)}`;
}

const ROLE_LABELS: Record<string, string> = {
  OWNER: "所有者",
  EDITOR: "可编辑",
  VIEWER: "只读",
};

/** The Chinese label of a space role; unknown roles are shown as they are. */
export function roleLabel(role?: string | null): string {
  if (!role) return "-";
  return ROLE_LABELS[role] ?? role;
}
