import { useMemo, useRef, useState } from "react";
import { suggestionsFor } from "../uploadRules";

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
  return (
    <div className="upload-suggest-field">
      <input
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
      {shown.length > 0 && (
        <div className="upload-suggest-menu" role="listbox">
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
        </div>
      )}
    </div>
  );
}
