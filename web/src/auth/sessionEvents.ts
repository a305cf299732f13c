// What the session tells those outside it, who sign up here so that it tells them without knowing
// them: a sign-out or a change of the current space drops the cloud songs of the player's queue
// (they belong to the account and the space that listed them), and a sign-in (or the restored one)
// brings a token that what waited for one can now use.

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

const signedInListeners = new Set<Listener>();

/**
 * Calls `listener` each time a sign-in or the restored sign-in brings a token other than the one
 * held before (a space switch's new token is no sign-in); returns the call that stops it.
 */
export function onSignedIn(listener: Listener): () => void {
  signedInListeners.add(listener);
  return () => signedInListeners.delete(listener);
}

export function tellSignedIn(): void {
  for (const listener of signedInListeners) listener();
}
