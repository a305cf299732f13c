// What the page keeps for as long as it is loaded, apart from its stores: the tag reader's memory
// and database, what the local scans settled, and the uploads. One is made per page load and
// handed down to every page; a test makes its own.
import type { ReactNode } from "react";
import { createLocalScanState, type LocalScanState } from "../local/localScan";
import { LocalScanStateProvider } from "../local/localScanContext";
import { createTagState, TagStateProvider, type TagState } from "../tags";
import { UploadStateProvider } from "../upload/uploadContext";
import { createUploadState, type UploadPageState } from "../upload/uploadState";

export interface PageState {
  readonly tags: TagState;
  readonly localScan: LocalScanState;
  readonly upload: UploadPageState;
}

export function createPageState(): PageState {
  const tags = createTagState();
  return { tags, localScan: createLocalScanState(tags), upload: createUploadState(tags) };
}

export function PageStateProvider({ value, children }: { value: PageState; children: ReactNode }) {
  return (
    <TagStateProvider value={value.tags}>
      <LocalScanStateProvider value={value.localScan}>
        <UploadStateProvider value={value.upload}>{children}</UploadStateProvider>
      </LocalScanStateProvider>
    </TagStateProvider>
  );
}
