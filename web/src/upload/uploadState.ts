// Everything the upload page keeps for one page life: the queue's store and its gathered results,
// the stored queue's writes, the runs still on their way, the page's life with a space, and the
// tag state the queue reads tags through. The app makes one when the page loads and hands it down
// (uploadContext for the components); it outlives the upload tab, as an upload under way must. A
// test makes its own.
import type { TagState } from "../tags";
import { createQueueWrites, watchQueueWrites, type QueueWrites } from "./uploadPersistence";
import { createUploadsInFlight, type UploadsInFlight } from "./uploadQueueRun";
import { createSpaceLife, type UploadSpaceLife } from "./uploadSpace";
import { createItemUpdates, createUploadStore, type UploadQueueState } from "./uploadStore";

export interface UploadPageState extends UploadQueueState {
  readonly queueWrites: QueueWrites;
  readonly inFlight: UploadsInFlight;
  readonly space: UploadSpaceLife;
  readonly tags: TagState;
}

/** A page load's upload state: the metadata mode is read from storage, the queue is written as it changes. */
export function createUploadState(tags: TagState): UploadPageState {
  const queue: UploadQueueState = { store: createUploadStore(), itemUpdates: createItemUpdates() };
  const upload: UploadPageState = {
    ...queue,
    queueWrites: createQueueWrites(),
    inFlight: createUploadsInFlight(),
    space: createSpaceLife(queue),
    tags,
  };
  watchQueueWrites(upload);
  return upload;
}
