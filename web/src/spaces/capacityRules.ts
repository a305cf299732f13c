// How much storage a space may take from the user's plan, and how sizes are written on
// the spaces pages. One GB here is one GiB.
import type { Space } from "../api/records";

export const GIB = 1_073_741_824;

/** The size offered for a new space when the plan allows it. */
export const SUGGESTED_NEW_SPACE_BYTES = 5 * GIB;

/** The capacity text of the create form before the dialog writes the suggestion. */
export const INITIAL_CAPACITY_TEXT = "5";

function bytesOf(value: unknown): number {
  const n = typeof value === "number" ? value : Number(value);
  return Number.isFinite(n) && n > 0 ? n : 0;
}

/**
 * A byte count in tenths of a GiB. A size typed as "2.3" is stored as the nearest whole
 * byte, which can lie a fraction of a byte below 2.3 GiB; reading the count as the upper
 * end of its byte keeps that size at 2.3 instead of dropping it a tenth, while a size that
 * is a whole byte below a tenth still stays below it.
 */
function tenthsOf(bytes: number): number {
  return ((bytes + 0.5) * 10) / GIB;
}

/** Size text of the summaries and messages: the nearest tenth of a GB, halves up. */
export function formatGigabytes(bytes: number | null | undefined): string {
  const value = typeof bytes === "number" ? bytes : Number.NaN;
  if (!Number.isFinite(value) || value <= 0) return "0 GB";
  const tenths = Math.max(1, Math.floor(tenthsOf(value) + 0.5));
  return `${tenthText(tenths)} GB`;
}

/** The text written into a capacity box: cut down to a tenth, so a preset never exceeds its limit. */
export function gigabyteInputText(bytes: number | null | undefined): string {
  const value = typeof bytes === "number" ? bytes : Number.NaN;
  if (!Number.isFinite(value) || value <= 0) return "0";
  return tenthText(Math.floor(tenthsOf(value)));
}

function tenthText(tenths: number): string {
  return tenths % 10 === 0 ? String(tenths / 10) : (tenths / 10).toFixed(1);
}

/**
 * The shortest GB text that stands for exactly these bytes, so that saving it again asks for
 * the same size (2 GiB gives "2", 2.25 GiB "2.25", 3 GiB less one byte a text with enough
 * decimals to name that byte).
 */
export function exactGigabyteText(bytes: number | null | undefined): string {
  const value = bytesOf(bytes);
  if (value === 0) return "0";
  for (let decimals = 0; decimals <= 12; decimals++) {
    const text = String(Number((value / GIB).toFixed(decimals)));
    if (Math.round(Number(text) * GIB) === Math.round(value)) return text;
  }
  return String(value / GIB);
}

/** A typed capacity in bytes; null for an empty, unreadable or non-positive text. */
export function capacityBytes(text: string): number | null {
  const trimmed = text.trim();
  if (trimmed === "") return null;
  const value = Number(trimmed);
  if (!Number.isFinite(value) || value <= 0) return null;
  return Math.round(value * GIB);
}

export interface NewSpaceCapacity {
  planStorageLimit: number;
  allocatedLimit: number;
  usedStorage: number;
  maxNewSpaceLimit: number;
}

function ownedSpaces(spaces: readonly Space[]): Space[] {
  return spaces.filter((space) => space.role === "OWNER");
}

/** Plan storage of the current subscription; 0 when it is missing. */
export function planStorageOf(subscription: { storageLimit?: number | null } | null | undefined): number {
  return bytesOf(subscription?.storageLimit);
}

/**
 * The figures of the create dialog; null while the plan storage is unknown. A new space
 * may take what the plan has not handed out plus the limit of owned spaces that holds no
 * data (each space keeps at least one byte).
 */
export function newSpaceCapacity(spaces: readonly Space[], planStorage: number): NewSpaceCapacity | null {
  const plan = bytesOf(planStorage);
  if (plan === 0) return null;
  const owned = ownedSpaces(spaces);
  const allocatedLimit = owned.reduce((sum, space) => sum + bytesOf(space.storageLimit), 0);
  const usedStorage = owned.reduce((sum, space) => sum + bytesOf(space.storageUsed), 0);
  const unallocated = Math.max(0, plan - allocatedLimit);
  const slack = owned.reduce((sum, space) => sum + Math.max(0, bytesOf(space.storageLimit) - Math.max(bytesOf(space.storageUsed), 1)), 0);
  return { planStorageLimit: plan, allocatedLimit, usedStorage, maxNewSpaceLimit: unallocated + slack };
}

export function suggestedNewSpaceBytes(capacity: NewSpaceCapacity | null): number {
  const most = capacity?.maxNewSpaceLimit ?? 0;
  return most > 0 ? Math.min(most, SUGGESTED_NEW_SPACE_BYTES) : SUGGESTED_NEW_SPACE_BYTES;
}

export interface CapacityPreset {
  label: string;
  /** What a press writes into the capacity box. */
  text: string;
  bytes: number;
}

/** Drops presets of 0 bytes and those that would write the same text as an earlier one. */
function distinctPresets(candidates: { bytes: number; label: (text: string) => string; write?: string }[]): CapacityPreset[] {
  const presets: CapacityPreset[] = [];
  const seen: string[] = [];
  for (const candidate of candidates) {
    if (!(candidate.bytes > 0)) continue;
    const text = gigabyteInputText(candidate.bytes);
    if (seen.includes(text)) continue;
    seen.push(text);
    presets.push({ label: candidate.label(text), text: candidate.write ?? text, bytes: candidate.bytes });
  }
  return presets;
}

export function newSpacePresets(capacity: NewSpaceCapacity | null): CapacityPreset[] {
  return distinctPresets([
    { bytes: GIB, label: () => "1GB" },
    { bytes: suggestedNewSpaceBytes(capacity), label: (x) => `建议 ${x}GB` },
    { bytes: capacity?.maxNewSpaceLimit ?? 0, label: (x) => `最大 ${x}GB` },
  ]);
}

export type NewSpaceCheck = { ok: true; name: string; bytes: number } | { ok: false; error: string };

/** The create form's checks, in the order the user meets them. */
export function checkNewSpace(nameText: string, capacityText: string, capacity: NewSpaceCapacity | null): NewSpaceCheck {
  const name = nameText.trim();
  if (name === "") return { ok: false, error: "请输入空间名称。" };
  const bytes = capacityBytes(capacityText);
  if (bytes === null) return { ok: false, error: "请输入有效的空间容量。" };
  // With no plan storage, or nothing left to give, the service decides.
  if (capacity && capacity.maxNewSpaceLimit > 0 && bytes > capacity.maxNewSpaceLimit) {
    return { ok: false, error: `当前账号最多还能为新空间分配 ${formatGigabytes(capacity.maxNewSpaceLimit)}。` };
  }
  return { ok: true, name, bytes };
}

export interface SpaceResizeCapacity {
  planStorageLimit: number;
  otherAllocatedLimit: number;
  currentSpaceUsed: number;
  maxCurrentSpaceLimit: number;
}

/**
 * The bounds of resizing one owned space: it may grow into what the plan has not given to
 * the user's other spaces (never into their empty limit), and never below what it holds.
 */
export function spaceResizeCapacity(spaces: readonly Space[], space: Space, planStorage: number): SpaceResizeCapacity | null {
  const plan = bytesOf(planStorage);
  if (plan === 0) return null;
  const otherAllocatedLimit = ownedSpaces(spaces)
    .filter((owned) => owned.spaceId !== space.spaceId)
    .reduce((sum, owned) => sum + bytesOf(owned.storageLimit), 0);
  const currentSpaceUsed = bytesOf(space.storageUsed);
  return {
    planStorageLimit: plan,
    otherAllocatedLimit,
    currentSpaceUsed,
    maxCurrentSpaceLimit: Math.max(currentSpaceUsed, plan - otherAllocatedLimit),
  };
}

export function resizePresets(space: Space, capacity: SpaceResizeCapacity | null): CapacityPreset[] {
  const used = bytesOf(space.storageUsed);
  return distinctPresets([
    { bytes: used, label: (x) => `已用 ${x}GB`, write: usedPresetText(used, capacity?.maxCurrentSpaceLimit) },
    { bytes: bytesOf(space.storageLimit), label: (x) => `当前 ${x}GB` },
    { bytes: capacity?.maxCurrentSpaceLimit ?? 0, label: (x) => `最大 ${x}GB` },
  ]);
}

/**
 * What the used-size preset writes. The used size cut down to a tenth would lie below what
 * the space holds and be refused, so it writes the smallest tenth at or above it; where
 * that tenth is beyond the largest allowed size, the used size itself, written exactly.
 */
export function usedPresetText(usedBytes: number, maxBytes?: number): string {
  const used = bytesOf(usedBytes);
  if (used === 0) return "0";
  const down = gigabyteInputText(used);
  if ((capacityBytes(down) ?? 0) >= used) return down;
  const up = tenthText(Math.floor(tenthsOf(used)) + 1);
  if (maxBytes !== undefined && (capacityBytes(up) ?? 0) > maxBytes) return exactGigabyteText(used);
  return up;
}

/** The resize box opens with the space's limit written exactly. */
export function resizeFieldText(space: Space): string {
  return exactGigabyteText(space.storageLimit);
}

export type ResizeCheck = { kind: "unchanged" } | { kind: "error"; error: string } | { kind: "send"; bytes: number };

/**
 * The capacity dialog's save. A size equal to the present limit sends nothing, so an
 * untouched dialog can neither shrink the space nor be refused.
 */
export function checkResize(text: string, space: Space, capacity: SpaceResizeCapacity | null): ResizeCheck {
  const bytes = capacityBytes(text);
  if (bytes === null) return { kind: "error", error: "请输入有效的空间容量。" };
  if (bytes === Math.round(bytesOf(space.storageLimit))) return { kind: "unchanged" };
  if (bytes < bytesOf(space.storageUsed)) {
    return {
      kind: "error",
      error: `空间容量不能小于当前已用容量（${space.storageUsedFormatted ?? formatGigabytes(space.storageUsed)}）。`,
    };
  }
  if (capacity && bytes > capacity.maxCurrentSpaceLimit) {
    return { kind: "error", error: `当前账号下，这个空间最多可调整到 ${formatGigabytes(capacity.maxCurrentSpaceLimit)}。` };
  }
  return { kind: "send", bytes };
}
