import { useEffect, useId, useLayoutEffect, useRef, useState, type KeyboardEvent as ReactKeyboardEvent } from "react";
import { ChevronDown } from "lucide-react";
import { moveSelection, edgeSelection, type SelectOption } from "./selectRules";

export type { SelectOption } from "./selectRules";

export interface CustomSelectProps {
  value: string;
  options: SelectOption[];
  onChange: (value: string) => void;
  ariaLabel?: string;
  disabled?: boolean;
  className?: string;
  /**
   * Only an explicit choice (a click on an option, or Enter on the one the arrow keys moved
   * to) calls `onChange`; moving through the open list only marks an option, and closing
   * the list otherwise keeps the value. For selects whose change is sent to the service.
   */
  choiceOnly?: boolean;
}

export function CustomSelect({
  value,
  options,
  onChange,
  ariaLabel,
  disabled = false,
  className = "",
  choiceOnly = false,
}: CustomSelectProps) {
  const [open, setOpenState] = useState(false);
  // In choice-only mode: the option the arrow keys moved to while the list is open.
  const [marked, setMarked] = useState<string | null>(null);
  const setOpen = (next: boolean | ((was: boolean) => boolean)) => {
    setOpenState(next);
    setMarked(null);
  };
  const rootRef = useRef<HTMLDivElement>(null);
  const baseId = useId();
  const menuId = `${baseId}-menu`;
  const triggerId = `${baseId}-trigger`;

  const shownValue = open && marked !== null ? marked : value;
  const shownIndex = Math.max(
    0,
    options.findIndex((option) => option.value === shownValue),
  );
  const shown = options.length > 0 ? options[shownIndex] : undefined;

  // Latest props for the page-wide key handler without re-binding it on every render.
  const move = (next: string) => (choiceOnly ? setMarked(next) : onChange(next));
  const live = useRef({ value: shownValue, options, move, onChange, marked });
  live.current = { value: shownValue, options, move, onChange, marked };

  useEffect(() => {
    if (disabled) setOpen(false);
  }, [disabled]);

  // Bound as the list opens, before the next key can arrive: keys pressed in quick
  // succession after the one that opened it must not be lost.
  useLayoutEffect(() => {
    if (!open) return;
    const onPointerDown = (event: PointerEvent) => {
      if (rootRef.current && !rootRef.current.contains(event.target as Node)) setOpen(false);
    };
    // While the menu is open its keys win over every other key handler of the page
    // (the player's global shortcuts included): capture on the window, then stop.
    const onKeyDown = (event: KeyboardEvent) => {
      const { value: current, options: list, move: change, onChange: choose, marked: pending } = live.current;
      let handled = true;
      switch (event.key) {
        case "ArrowDown":
        case "ArrowUp": {
          const next = moveSelection(list, current, event.key === "ArrowDown" ? 1 : -1);
          if (next !== null) change(next);
          break;
        }
        case "Home":
        case "End": {
          const next = edgeSelection(list, event.key === "Home" ? "first" : "last");
          if (next !== null) change(next);
          break;
        }
        case "Enter":
          if (pending !== null) choose(pending);
          setOpen(false);
          break;
        case "Escape":
          setOpen(false);
          break;
        case " ":
          if (event.target instanceof Node && event.target === document.getElementById(triggerId)) setOpen(false);
          else handled = false;
          break;
        default:
          handled = false;
      }
      if (handled) {
        event.preventDefault();
        event.stopImmediatePropagation();
      }
    };
    document.addEventListener("pointerdown", onPointerDown, true);
    window.addEventListener("keydown", onKeyDown, true);
    return () => {
      document.removeEventListener("pointerdown", onPointerDown, true);
      window.removeEventListener("keydown", onKeyDown, true);
    };
  }, [open, triggerId]);

  const onTriggerKeyDown = (event: ReactKeyboardEvent<HTMLButtonElement>) => {
    if (disabled || open) return;
    let handled = true;
    switch (event.key) {
      case "ArrowDown":
      case "ArrowUp":
        setOpen(true);
        break;
      case "Home":
      case "End": {
        const next = edgeSelection(options, event.key === "Home" ? "first" : "last");
        setOpen(true);
        if (next !== null) move(next);
        break;
      }
      case "Enter":
      case " ":
        // The button's own click opens the menu; the key itself goes no further.
        event.stopPropagation();
        handled = false;
        break;
      default:
        handled = false;
    }
    if (handled) {
      event.preventDefault();
      event.stopPropagation();
    }
  };

  const choose = (option: SelectOption) => {
    if (option.disabled) return;
    onChange(option.value);
    setOpen(false);
  };

  const optionId = (index: number) => `${menuId}-option-${index}`;

  return (
    <div ref={rootRef} className={`custom-select${open ? " open" : ""}${disabled ? " disabled" : ""}${className ? ` ${className}` : ""}`}>
      <button
        type="button"
        id={triggerId}
        className="custom-select-trigger"
        aria-haspopup="listbox"
        aria-expanded={open}
        aria-label={ariaLabel}
        aria-controls={open ? menuId : undefined}
        aria-activedescendant={open && shown ? optionId(shownIndex) : undefined}
        disabled={disabled}
        onClick={() => setOpen((was) => !was)}
        onKeyDown={onTriggerKeyDown}
      >
        <span className="custom-select-value">{shown ? shown.label : "请选择"}</span>
        <ChevronDown size={15} className="custom-select-chevron" aria-hidden />
      </button>
      {open && (
        <div
          id={menuId}
          className="custom-select-menu"
          role="listbox"
          aria-label={ariaLabel}
          aria-labelledby={ariaLabel ? undefined : triggerId}
        >
          {options.map((option, index) => {
            const selected = shown !== undefined && index === shownIndex;
            return (
              <button
                type="button"
                key={`${option.value}-${index}`}
                id={optionId(index)}
                role="option"
                aria-selected={selected}
                aria-disabled={option.disabled || undefined}
                disabled={option.disabled}
                tabIndex={-1}
                className={`custom-select-option${selected ? " selected" : ""}`}
                onClick={() => choose(option)}
              >
                {option.label}
              </button>
            );
          })}
        </div>
      )}
    </div>
  );
}
