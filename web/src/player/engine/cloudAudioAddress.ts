import { invokeCommand, isDesktopShell, toAssetUrl } from "../../native";
import { blobBytes } from "../../tags/readEmbeddedTags";
import { fetchedAudioExtension } from "./audioSource";

/**
 * The address the audio element plays a cloud song's fetched audio from. Inside the desktop shell
 * the bytes go to a file the shell keeps for the playing song, played by its file address: the
 * web engine plays a file straight from disk, while an object address goes through its network
 * loader and a download buffer (more memory and work per song, and now and then a failed read at
 * the end of the data that fails the whole start). Outside the shell, or when the file cannot be
 * written or its kind is unknown, the address is an object address of the fetched body.
 */
export async function playableCloudAddress(audio: Blob, songId: number): Promise<string> {
  if (isDesktopShell()) {
    try {
      const bytes = await blobBytes(audio);
      const extension = fetchedAudioExtension(bytes.subarray(0, 16), audio.type);
      if (extension) {
        const path = await invokeCommand("cache_playing_audio", { fileName: `${songId}.${extension}`, bytes });
        if (typeof path === "string" && path) return toAssetUrl(path);
      }
    } catch {
      // kept in memory instead
    }
  }
  return URL.createObjectURL(audio);
}

/** Lets go of an address `playableCloudAddress` gave (the shell replaces its file with the next song's). */
export function releaseCloudAddress(address: string): void {
  if (address.startsWith("blob:")) URL.revokeObjectURL(address);
}
