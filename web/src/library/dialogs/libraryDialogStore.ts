// Which catalogue dialog is open, and the failure text and busy flag of its request.
//
// Each opening of a dialog is a session of its own. A request belongs to the session that
// started it: its busy flag and its failure text show only while that session is open, so a
// request that ends after its dialog was closed never marks the next dialog busy or shows
// its failure there. Its success still counts (the notice, the refreshed lists), and its
// failure is shown on the page instead.
import { create } from "zustand";
import type { Album, Singer, Song } from "../../api";
import type { DeleteType, ReportTarget } from "./songDialogRules";

export type LibraryDialog =
  | { kind: "rename"; song: Song }
  | { kind: "edit-song"; song: Song }
  | { kind: "delete"; target: { type: DeleteType; id: number; name: string } }
  | { kind: "report"; target: ReportTarget }
  | { kind: "add-to-playlist"; song: Song }
  | { kind: "singer"; singer: Singer | null }
  | { kind: "album"; album: Album | null };

export interface DialogTicket {
  readonly session: number;
  /** The dialog that started the request is still the one open. */
  isCurrent(): boolean;
  /**
   * Shows a failure text, only in the dialog that started the request; false when that dialog
   * is gone and the text has to be shown elsewhere.
   */
  fail(text: string): boolean;
  /** Closes the dialog that started the request, not a later one. */
  close(): void;
  /** The request has ended: its busy flag goes. */
  end(): void;
}

interface LibraryDialogState {
  dialog: LibraryDialog | null;
  session: number;
  failure: string;
  /** The session whose request is running, if any. */
  busySession: number | null;
  open(dialog: LibraryDialog): void;
  close(): void;
  /** A validation text of the open dialog. */
  setFailure(text: string): void;
  /** Starts a request of the open dialog: busy, the failure text emptied. */
  begin(): DialogTicket;
}

export const useLibraryDialogStore = create<LibraryDialogState>()((set, get) => ({
  dialog: null,
  session: 0,
  failure: "",
  busySession: null,
  open: (dialog) => set((s) => ({ dialog, session: s.session + 1, failure: "", busySession: null })),
  close: () => set((s) => ({ dialog: null, session: s.session + 1, failure: "", busySession: null })),
  setFailure: (failure) => set({ failure }),
  begin: () => {
    const session = get().session;
    set({ busySession: session, failure: "" });
    const isCurrent = () => get().session === session && get().dialog !== null;
    return {
      session,
      isCurrent,
      fail: (text) => {
        if (!isCurrent()) return false;
        set({ failure: text });
        return true;
      },
      close: () => {
        if (isCurrent()) get().close();
      },
      end: () => {
        if (get().busySession === session) set({ busySession: null });
      },
    };
  },
}));

/** The open dialog's busy flag. */
export function useDialogBusy(): boolean {
  return useLibraryDialogStore((s) => s.busySession !== null && s.busySession === s.session);
}

export function useDialogFailure(): string {
  return useLibraryDialogStore((s) => s.failure);
}

export function openLibraryDialog(dialog: LibraryDialog): void {
  useLibraryDialogStore.getState().open(dialog);
}

export function closeLibraryDialog(): void {
  useLibraryDialogStore.getState().close();
}
