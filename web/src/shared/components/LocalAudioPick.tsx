import { useRef, type RefObject } from "react";
import { isDesktopShell } from "../../native";
import { BROWSER_AUDIO_ACCEPT } from "../localFile";

/**
 * How a page picks local audio, decided in this one place for every page: inside the desktop shell
 * through the shell's own picker (it gives real paths), outside it through the browser's file
 * input, whose files come back through `BrowserAudioInput`.
 */
export function useLocalAudioPick(pickInShell: () => Promise<void> | void) {
  const input = useRef<HTMLInputElement | null>(null);
  const pick = (): Promise<void> | void => {
    if (isDesktopShell()) return pickInShell();
    input.current?.click();
  };
  return { input, pick };
}

/** The hidden file input behind `useLocalAudioPick` outside the shell: several audio files at once. */
export function BrowserAudioInput({
  input,
  testId,
  onFiles,
}: {
  input: RefObject<HTMLInputElement | null>;
  testId: string;
  onFiles: (files: File[]) => void;
}) {
  return (
    <input
      ref={input}
      type="file"
      multiple
      accept={BROWSER_AUDIO_ACCEPT}
      hidden
      data-testid={testId}
      onChange={(event) => {
        const files = Array.from(event.target.files ?? []);
        // Emptied, so that the same files can be chosen again.
        event.target.value = "";
        if (files.length > 0) onFiles(files);
      }}
    />
  );
}
