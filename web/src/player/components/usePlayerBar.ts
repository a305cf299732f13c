// The player bar's state: the player's fields it shows, the engine, the pop-overs and the song's actions.
import { useTimedText } from "../../shared/useTimedText";
import { useLibrarySelectionStore } from "../../shared/selection";
import { usePlayerStore } from "../store/playerStore";
import { useCurrentSongActions } from "./useCurrentSongActions";
import { usePageAudioEngine } from "./usePageAudioEngine";
import { usePlayerBarPopovers } from "./usePlayerBarPopovers";

const NOTICE_MS = 2200;

export function usePlayerBar() {
  const [notice, showNotice] = useTimedText(NOTICE_MS);
  // One field a selector: the bar renders again only when a field it shows changes. The
  // position is not among them: only the parts that show it follow it (see BarProgress).
  const currentSong = usePlayerStore((s) => s.currentSong);
  const playing = usePlayerStore((s) => s.playing);
  const queueLength = usePlayerStore((s) => s.queue.length);
  const volume = usePlayerStore((s) => s.volume);
  const playMode = usePlayerStore((s) => s.playMode);
  const desktopLyricsOpen = usePlayerStore((s) => s.desktopLyricsOpen);
  const queueOpen = usePlayerStore((s) => s.queueOpen);
  const immersiveOpen = usePlayerStore((s) => s.immersiveOpen);
  const openSinger = useLibrarySelectionStore((s) => s.openSinger);

  const audioRef = usePageAudioEngine(showNotice);
  const popovers = usePlayerBarPopovers(queueOpen, immersiveOpen);
  const songActions = useCurrentSongActions(currentSong, showNotice);

  return {
    notice,
    currentSong,
    playing,
    queueLength,
    volume,
    playMode,
    desktopLyricsOpen,
    queueOpen,
    immersiveOpen,
    openSinger,
    audioRef,
    ...popovers,
    ...songActions,
  };
}

export type PlayerBarModel = ReturnType<typeof usePlayerBar>;
