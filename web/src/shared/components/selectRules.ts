export interface SelectOption {
  value: string;
  label: string;
  disabled?: boolean;
}

/** One step among the enabled options, wrapping around; null when none is enabled. */
export function moveSelection(options: SelectOption[], value: string, step: 1 | -1): string | null {
  const enabled = options.filter((option) => !option.disabled);
  if (enabled.length === 0) return null;
  const at = enabled.findIndex((option) => option.value === value);
  const from = at < 0 ? 0 : at;
  const next = (from + step + enabled.length) % enabled.length;
  return enabled[next].value;
}

export function edgeSelection(options: SelectOption[], edge: "first" | "last"): string | null {
  const enabled = options.filter((option) => !option.disabled);
  if (enabled.length === 0) return null;
  return (edge === "first" ? enabled[0] : enabled[enabled.length - 1]).value;
}
