// Opening what an activity names: its song plays, its album, singer or playlist opens. An
// activity of another space switches to that space first.
import { useRef, useState } from "react";
import { useQueryClient } from "@tanstack/react-query";
import { formatErrorMessage, type Space, type SpaceActivity } from "../api";
import { useSpaceStore } from "../auth";
import type { PageChange } from "../shared/navigation";
import { usePlayerStore } from "../player/store/playerStore";
import { useLibrarySelectionStore, usePlaylistSelectionStore } from "../shared/selection";
import { activityTargetKind, isOpenableActivity } from "./activityRules";
import { fetchActivityTarget } from "./spaceQueries";
import type { DetailTexts } from "./useSpaceProfile";

export function useActivityTarget(space: Space | null, isCurrent: boolean, onPageChange: PageChange, texts: DetailTexts) {
  const queryClient = useQueryClient();
  const switchSpace = useSpaceStore((state) => state.switchSpace);
  const [openingId, setOpeningId] = useState<number | null>(null);
  // One opening at a time: a second press while the first still loads is ignored.
  const openingRef = useRef(false);

  const openActivityTarget = async (entry: SpaceActivity) => {
    const kind = activityTargetKind(entry);
    if (!space || !kind || !isOpenableActivity(entry) || openingRef.current) return;
    openingRef.current = true;
    texts.clearTexts();
    setOpeningId(entry.id);
    try {
      // Another space picked meanwhile decides: what this activity names belongs elsewhere now.
      if (!isCurrent && !(await switchSpace(space.spaceId, queryClient))) return;
      const target = await fetchActivityTarget(kind, Number(entry.targetId));
      switch (target.kind) {
        case "SONG":
          usePlayerStore.getState().setCurrentSong({ ...target.song, sourceType: "cloud" });
          texts.setSuccess(`已开始播放《${target.song.title}》。`);
          break;
        case "ALBUM":
          useLibrarySelectionStore.getState().openAlbum(target.album);
          onPageChange("library-album-detail");
          break;
        case "SINGER":
          useLibrarySelectionStore.getState().openSinger(target.singer);
          onPageChange("library-singer-detail");
          break;
        case "PLAYLIST":
          usePlaylistSelectionStore.getState().openPlaylist(target.playlistId);
          onPageChange("playlist-detail");
          break;
      }
    } catch (failure) {
      texts.setPageError(`无法打开该动态关联的内容：${formatErrorMessage(failure)}`);
    } finally {
      openingRef.current = false;
      setOpeningId(null);
    }
  };

  return { openingId, openActivityTarget };
}
