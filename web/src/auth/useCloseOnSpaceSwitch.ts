// What a dialog of one space does when the current space changes under it.
import { useEffect, useRef } from "react";
import { useSpaceStore } from "./spaceStore";

/**
 * Closes a dialog once the current space is no longer the one it opened in. Whatever it edits
 * belongs to the old space, while every request from now on carries the new space's token: left
 * open, its save would land in the wrong space. Closes even while the dialog's own request runs;
 * that request ends with the old token.
 */
export function useCloseOnSpaceSwitch(close: () => void): void {
  const currentSpaceId = useSpaceStore((state) => state.currentSpaceId);
  const openedIn = useRef(currentSpaceId);
  const latestClose = useRef(close);
  useEffect(() => {
    latestClose.current = close;
  });
  useEffect(() => {
    if (currentSpaceId !== openedIn.current) latestClose.current();
  }, [currentSpaceId]);
}
