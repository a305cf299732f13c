// What a sign-out or a change of the current space drops outside the session: the cloud songs of
// the player's queue belong to the account and the space that listed them. Their owner signs up
// here, so the session tells it without knowing it.

type Listener = () => void;

const cloudSongsDroppedListeners = new Set<Listener>();

/** Calls `listener` each time the session drops the cloud songs; returns the call that stops it. */
export function onCloudSongsDropped(listener: Listener): () => void {
  cloudSongsDroppedListeners.add(listener);
  return () => cloudSongsDroppedListeners.delete(listener);
}

export function dropCloudSongs(): void {
  for (const listener of cloudSongsDroppedListeners) listener();
}
