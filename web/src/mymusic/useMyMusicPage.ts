// State and actions of "my music": the remembered tab, the page's texts, the playlist dialogs
// and the playlist menu; the components only lay them out.
import { useEffect, useRef, useState } from "react";
import { formatErrorMessage, type Playlist, type Song } from "../api";
import { useCurrentSpaceId } from "../auth";
import type { PageId } from "../shared/navigation";
import { usePlaylistSelectionStore } from "../shared/selection";
import { latestRequest } from "../shared/latestRequest";
import { readItem, writeItem } from "../native/storage";
import type { PlaylistFormValues } from "./components/PlaylistDialogs";
import { useCreatePlaylist, useDeletePlaylist, useMyMusicLists, useUnfavorite, useUpdatePlaylist } from "./myMusicQueries";
import { isNumericId, MY_MUSIC_TAB_EVENT, MY_MUSIC_TAB_KEY, readMyMusicTab, tabOfEvent, type MyMusicTab } from "./myMusicRules";

export type PlaylistDialogState = { kind: "create" } | { kind: "edit"; playlist: Playlist } | null;
export interface PlaylistMenuState {
  playlist: Playlist;
  x: number;
  y: number;
}

/** The tab, remembered across visits and switched by the other pages' event. */
function useMyMusicTab() {
  const [tab, setTab] = useState<MyMusicTab>(() => readMyMusicTab(readItem(MY_MUSIC_TAB_KEY)));
  useEffect(() => {
    writeItem(MY_MUSIC_TAB_KEY, tab);
  }, [tab]);
  useEffect(() => {
    const onTab = (event: Event) => {
      const next = tabOfEvent((event as CustomEvent).detail);
      if (next) setTab(next);
    };
    window.addEventListener(MY_MUSIC_TAB_EVENT, onTab);
    return () => window.removeEventListener(MY_MUSIC_TAB_EVENT, onTab);
  }, []);
  return [tab, setTab] as const;
}

/** The playlist menu closes on a press outside it and on any scroll. */
function usePlaylistMenu() {
  const [menu, setMenu] = useState<PlaylistMenuState | null>(null);
  const menuRef = useRef<HTMLDivElement | null>(null);
  useEffect(() => {
    if (!menu) return;
    const onPress = (event: MouseEvent) => {
      if (!menuRef.current?.contains(event.target as Node)) setMenu(null);
    };
    const onScroll = () => setMenu(null);
    document.addEventListener("mousedown", onPress);
    window.addEventListener("scroll", onScroll, true);
    return () => {
      document.removeEventListener("mousedown", onPress);
      window.removeEventListener("scroll", onScroll, true);
    };
  }, [menu]);
  return { menu, setMenu, menuRef };
}

export function useMyMusicPage(onPageChange: (page: PageId) => void) {
  const spaceId = useCurrentSpaceId();
  const [tab, setTab] = useMyMusicTab();
  const [keyword, setKeyword] = useState("");
  const [error, setError] = useState("");
  const [success, setSuccess] = useState("");
  const [dialog, setDialog] = useState<PlaylistDialogState>(null);
  const [dialogFailure, setDialogFailure] = useState("");
  const [toDelete, setToDelete] = useState<Playlist | null>(null);
  const [deleteFailure, setDeleteFailure] = useState("");
  const [busy, setBusy] = useState(false);
  const { menu, setMenu, menuRef } = usePlaylistMenu();
  // Each opening of a dialog is its own; a late answer of an earlier one stays out of it.
  const [dialogSession] = useState(latestRequest);

  const { favorites, playlists } = useMyMusicLists(spaceId, keyword);
  const unfavorite = useUnfavorite();
  const create = useCreatePlaylist();
  const update = useUpdatePlaylist();
  const remove = useDeletePlaylist();

  const clearTexts = () => {
    setError("");
    setSuccess("");
  };
  const favoriteSongs = favorites.data?.list ?? [];
  const playlistList = playlists.data ?? [];
  const favoriteCount = typeof favorites.data?.total === "number" ? favorites.data.total : favoriteSongs.length;
  const current = tab === "favorites" ? favorites : playlists;

  const openDialog = (next: PlaylistDialogState) => {
    dialogSession.drop();
    setDialogFailure("");
    setBusy(false);
    setDialog(next);
  };
  const closeDialog = () => {
    dialogSession.drop();
    setDialog(null);
    setDialogFailure("");
    setBusy(false);
  };

  const submitPlaylist = async (values: PlaylistFormValues) => {
    if (!dialog) return;
    const mine = dialogSession.watch();
    setBusy(true);
    clearTexts();
    setDialogFailure("");
    try {
      if (dialog.kind === "create") {
        await create.mutateAsync({ name: values.name, description: values.description });
        setSuccess("歌单已创建。");
      } else {
        await update.mutateAsync({ id: dialog.playlist.id, name: values.name, description: values.description, cover: values.cover });
        setSuccess("歌单信息已更新。");
      }
      if (mine()) closeDialog();
    } catch (failure) {
      if (mine()) setDialogFailure(formatErrorMessage(failure));
    } finally {
      if (mine()) setBusy(false);
    }
  };

  const askDelete = (playlist: Playlist) => {
    setDeleteFailure("");
    setToDelete(playlist);
  };

  const confirmDelete = async () => {
    if (!toDelete) return;
    setBusy(true);
    setDeleteFailure("");
    try {
      await remove.mutateAsync(toDelete.id);
      setToDelete(null);
      clearTexts();
      setSuccess("歌单已删除。");
    } catch (failure) {
      setDeleteFailure(formatErrorMessage(failure));
    } finally {
      setBusy(false);
    }
  };

  const unfavoriteSong = async (song: Song) => {
    if (!isNumericId(song.id)) return;
    clearTexts();
    try {
      await unfavorite.mutateAsync(song.id);
      setSuccess(`已取消收藏「${song.title ?? ""}」。`);
    } catch (failure) {
      setError(formatErrorMessage(failure));
    }
  };

  const openPlaylist = (playlist: Playlist) => {
    usePlaylistSelectionStore.getState().openPlaylist(playlist.id);
    clearTexts();
    onPageChange("playlist-detail");
  };

  return {
    tab,
    setTab,
    keyword,
    setKeyword,
    error,
    success,
    current,
    favoriteSongs,
    favoriteCount,
    playlistList,
    unfavoriteSong,
    openPlaylist,
    menu: { state: menu, set: setMenu, ref: menuRef },
    dialog: {
      state: dialog,
      generation: dialogSession.generation,
      busy,
      failure: dialogFailure,
      setFailure: setDialogFailure,
      open: openDialog,
      close: closeDialog,
      submit: submitPlaylist,
    },
    deletion: {
      playlist: toDelete,
      busy,
      failure: deleteFailure,
      ask: askDelete,
      close: () => setToDelete(null),
      confirm: confirmDelete,
    },
  };
}

export type MyMusicPageModel = ReturnType<typeof useMyMusicPage>;
