// The current space as local storage keeps it between starts. The one owner of these keys:
// the space state writes through here and the player reads the stored space id from here.
import { readItem, readNumber, removeItem, writeItem } from "../native/storage";

export const SPACE_ID_KEY = "music.spaceId";
export const SPACE_NAME_KEY = "music.spaceName";
export const SPACE_ROLE_KEY = "music.spaceRole";

export interface StoredSpace {
  spaceId: number;
  spaceName: string;
  role: string;
}

/** The current space id as stored; 0 when none. */
export function storedSpaceId(): number {
  return readNumber(SPACE_ID_KEY);
}

export function readStoredSpace(): StoredSpace {
  return { spaceId: storedSpaceId(), spaceName: readItem(SPACE_NAME_KEY) ?? "", role: readItem(SPACE_ROLE_KEY) ?? "OWNER" };
}

export function writeStoredSpace(space: StoredSpace): void {
  writeItem(SPACE_ID_KEY, String(space.spaceId));
  writeItem(SPACE_NAME_KEY, space.spaceName);
  writeItem(SPACE_ROLE_KEY, space.role);
}

export function writeStoredSpaceName(name: string): void {
  writeItem(SPACE_NAME_KEY, name);
}

export function writeStoredSpaceRole(role: string): void {
  writeItem(SPACE_ROLE_KEY, role);
}

export function clearStoredSpace(): void {
  removeItem(SPACE_ID_KEY);
  removeItem(SPACE_NAME_KEY);
  removeItem(SPACE_ROLE_KEY);
}
