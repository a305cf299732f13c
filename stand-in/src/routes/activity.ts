// The activity log of a space: every change leaves an entry.
import type { State } from "../state.ts";
import { dateTime, nextId } from "../state.ts";

export function recordActivity(
  state: State,
  spaceId: number,
  userId: number,
  title: string,
  content: string,
  targetType: string,
  targetId: number | null,
): void {
  state.activities.push({ id: nextId(state), spaceId, userId, title, content, targetType, targetId, createTime: dateTime() });
}
