// Draws the open catalogue dialog over the library page. The page opens dialogs through
// `openLibraryDialog` and hands in its lists and its notice.
import { useEffect } from "react";
import type { Album, Playlist, Singer } from "../../api";
import { closeLibraryDialog, useLibraryDialogStore } from "./libraryDialogStore";
import { AlbumDialog, SingerDialog } from "./RecordDialogs";
import { AddToPlaylistDialog, DeleteRecordDialog, EditSongDialog, RenameSongDialog, ReportDialog } from "./SongDialogs";
import "./dialogs.css";

export interface LibraryDialogsProps {
  singers: Singer[];
  albums: Album[];
  playlists: Playlist[];
  onNotice: (text: string) => void;
  /** The failure of a request whose dialog was closed before it ended. */
  onLateFailure: (text: string) => void;
}

export function LibraryDialogs({ singers, albums, playlists, onNotice, onLateFailure }: LibraryDialogsProps) {
  const dialog = useLibraryDialogStore((s) => s.dialog);
  const session = useLibraryDialogStore((s) => s.session);

  // Leaving the page closes its dialog.
  useEffect(() => () => closeLibraryDialog(), []);

  if (!dialog) return null;
  // Every opening starts its form afresh.
  const key = String(session);
  const notices = { onNotice, onLateFailure };
  switch (dialog.kind) {
    case "rename":
      return <RenameSongDialog key={key} song={dialog.song} {...notices} />;
    case "edit-song":
      return <EditSongDialog key={key} song={dialog.song} singers={singers} albums={albums} {...notices} />;
    case "delete":
      return <DeleteRecordDialog key={key} target={dialog.target} {...notices} />;
    case "report":
      return <ReportDialog key={key} target={dialog.target} {...notices} />;
    case "add-to-playlist":
      return <AddToPlaylistDialog key={key} song={dialog.song} playlists={playlists} {...notices} />;
    case "singer":
      return <SingerDialog key={key} singer={dialog.singer} {...notices} />;
    case "album":
      return <AlbumDialog key={key} album={dialog.album} singers={singers} {...notices} />;
  }
}
