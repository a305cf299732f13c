// The changes the catalogue dialogs make, each a mutation that refreshes what it touched.
// A refresh is started, not awaited: the dialog closes on the service's answer and the lists
// follow when they have reloaded.
import { useMutation, useQueryClient } from "@tanstack/react-query";
import {
  AlbumApi,
  PlaylistApi,
  queryKeys,
  ReportApi,
  SingerApi,
  SongApi,
  type Album,
  type AlbumInput,
  type ReportInput,
  type Singer,
  type SingerInput,
  type Song,
  type SongUpdateFields,
} from "../../api";
import { invalidateCatalogue } from "../libraryQueries";
import { cropAvatarImage, type AvatarCrop } from "./avatarCrop";
import { renameBody, type DeleteType } from "./songDialogRules";

/**
 * A save whose record was written but whose file step failed. `createdId` names a record
 * that this save created (so that saving again updates it instead of creating another).
 */
export class PartlySavedError extends Error {
  constructor(
    readonly createdId: number | null,
    readonly reason: unknown,
  ) {
    super(reason instanceof Error ? reason.message : String(reason));
  }
}

function useCatalogueRefresh() {
  const queryClient = useQueryClient();
  return () => {
    void invalidateCatalogue(queryClient);
  };
}

export function useRenameSong() {
  const refresh = useCatalogueRefresh();
  return useMutation({
    mutationFn: ({ song, name }: { song: Song; name: string }) => SongApi.update(song.id, renameBody(song, name)),
    onSuccess: refresh,
  });
}

export function useEditSong() {
  const refresh = useCatalogueRefresh();
  return useMutation({
    mutationFn: async ({
      id,
      body,
      audioFile,
      lyricFile,
    }: {
      id: number;
      body: SongUpdateFields;
      audioFile: File | null;
      lyricFile: File | null;
    }) => {
      await SongApi.update(id, body);
      if (!audioFile && !lyricFile) return;
      try {
        await SongApi.replaceFiles(id, audioFile, lyricFile);
      } catch (reason) {
        throw new PartlySavedError(null, reason);
      }
    },
    onSuccess: refresh,
  });
}

export function useDeleteRecord() {
  const refresh = useCatalogueRefresh();
  return useMutation({
    mutationFn: ({ type, id }: { type: DeleteType; id: number }) =>
      type === "song" ? SongApi.remove(id) : type === "singer" ? SingerApi.remove(id) : AlbumApi.remove(id),
    onSuccess: refresh,
  });
}

export function useCreateReport() {
  return useMutation({ mutationFn: (report: ReportInput) => ReportApi.create(report) });
}

export function useAddSongToPlaylist() {
  const queryClient = useQueryClient();
  return useMutation({
    mutationFn: ({ playlistId, songId }: { playlistId: number; songId: number }) => PlaylistApi.addSongs(playlistId, [songId]),
    onSuccess: () => {
      void queryClient.invalidateQueries({ queryKey: queryKeys.playlists.all });
    },
  });
}

/** The chosen avatar as a save takes it: the file itself and the crop as it was at "保存". */
export interface AvatarChoice {
  file: Blob;
  crop: AvatarCrop;
}

/**
 * Crops from an object address of the save's own: the dialog's address goes with the dialog,
 * and the save may outlive it.
 */
async function cropChosenAvatar({ file, crop }: AvatarChoice): Promise<File> {
  const sourceUrl = URL.createObjectURL(file);
  try {
    return await cropAvatarImage({ ...crop, sourceUrl });
  } finally {
    URL.revokeObjectURL(sourceUrl);
  }
}

export function useSaveSinger() {
  const refresh = useCatalogueRefresh();
  return useMutation({
    mutationFn: async ({
      id,
      input,
      avatar,
    }: {
      id: number | undefined;
      input: SingerInput;
      avatar: AvatarChoice | null;
    }): Promise<Singer> => {
      const saved = id === undefined ? await SingerApi.create(input) : await SingerApi.update(id, input);
      const savedId = saved?.id ?? id;
      if (avatar && savedId !== undefined) {
        try {
          await SingerApi.uploadAvatar(savedId, await cropChosenAvatar(avatar));
        } catch (reason) {
          throw new PartlySavedError(id === undefined ? savedId : null, reason);
        }
      }
      return saved;
    },
    onSuccess: refresh,
    onError: (error) => {
      if (error instanceof PartlySavedError && error.createdId !== null) refresh();
    },
  });
}

export function useSaveAlbum() {
  const refresh = useCatalogueRefresh();
  return useMutation({
    mutationFn: async ({
      id,
      input,
      cover,
      onRecordSaved,
    }: {
      id: number | undefined;
      input: AlbumInput;
      cover: File | null;
      onRecordSaved: (created: boolean) => void;
    }): Promise<Album> => {
      const saved = id === undefined ? await AlbumApi.create(input) : await AlbumApi.update(id, input);
      const savedId = saved?.id ?? id;
      onRecordSaved(id === undefined);
      if (cover && savedId !== undefined) {
        try {
          await AlbumApi.uploadCover(savedId, cover);
        } catch (reason) {
          throw new PartlySavedError(id === undefined ? savedId : null, reason);
        }
      }
      return saved;
    },
    onSuccess: refresh,
    onError: (error) => {
      if (error instanceof PartlySavedError && error.createdId !== null) refresh();
    },
  });
}
