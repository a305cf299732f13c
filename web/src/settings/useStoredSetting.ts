import { useCallback, useState } from "react";
import { readItem, writeItem } from "../native/storage";
import { storedSettingText, type StoredSettingDefinition } from "./settingsRules";

/** A stored setting as page state: read once when the page is shown, stored at every change. */
export function useStoredSetting({ key, defaultValue }: StoredSettingDefinition): [string, (value: string) => void] {
  const [value, setValue] = useState(() => storedSettingText(readItem(key), defaultValue));
  const update = useCallback(
    (next: string) => {
      writeItem(key, next);
      setValue(next);
    },
    [key],
  );
  return [value, update];
}
