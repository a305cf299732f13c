import { useMemo, useRef, useState } from "react";
import { createPortal } from "react-dom";
import { suggestionsFor } from "../uploadEditRules";
import { useSuggestionPlacement } from "./popoverPlacement";

export function UploadSuggestField({
  value,
  options,
  placeholder,
  onChange,
  label,
}: {
  value: string;
  options: readonly string[];
  placeholder?: string;
  onChange: (value: string) => void;
  label?: string;
}) {
  const [open, setOpen] = useState(false);
  const closing = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);
  const shown = useMemo(() => (open ? suggestionsFor(value, options) : []), [open, value, options]);
  const placement = useSuggestionPlacement(shown.length > 0);
  return (
    <div className="upload-suggest-field">
      <input
        ref={placement.refs.setReference}
        value={value}
        placeholder={placeholder}
        aria-label={label ?? placeholder}
        onChange={(event) => {
          onChange(event.target.value);
          setOpen(true);
        }}
        onFocus={() => {
          clearTimeout(closing.current);
          setOpen(true);
        }}
        // Closed a moment later, so that a click on a suggestion still lands.
        onBlur={() => {
          closing.current = setTimeout(() => setOpen(false), 120);
        }}
      />
      {shown.length > 0 &&
        createPortal(
          <div
            ref={placement.refs.setFloating}
            className="upload-suggest-menu"
            role="listbox"
            style={{ ...placement.floatingStyles, visibility: placement.hidden ? "hidden" : undefined }}
          >
            {shown.map((option) => (
              <button
                type="button"
                key={option}
                role="option"
                aria-selected={option === value}
                onMouseDown={(event) => event.preventDefault()}
                onClick={() => {
                  onChange(option);
                  setOpen(false);
                }}
              >
                {option}
              </button>
            ))}
          </div>,
          document.body,
        )}
    </div>
  );
}
