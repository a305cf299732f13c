// The one modal frame of the page: a dimmed backdrop, the box (a form when it submits), a heading
// with an optional explanation, and the close button. Each area keeps its own class names, so the
// frame takes them instead of choosing a look.
import { useRef, type FormEvent, type ReactElement, type ReactNode } from "react";
import { FocusTrap } from "focus-trap-react";
import { X } from "lucide-react";

export interface ModalFrameProps {
  backdropClassName: string;
  /** Whether the backdrop says it is only presentation (it then carries no meaning of its own). */
  backdropPresentation?: boolean;
  className: string;
  headClassName: string;
  /** The element of the heading row: the centre's dialogs use a `header`. */
  headAs?: "div" | "header";
  /**
   * Whether the heading stands alone in its row beside the close button, the explanation
   * following under the row (a confirmation's question), rather than in a column with it.
   */
  headBare?: boolean;
  title: string;
  /** With an id the box is labelled by its heading; without one by the title as its label. */
  titleId?: string;
  /** The paragraph under the heading; left out while undefined. */
  text?: ReactNode;
  textClassName?: string;
  closeClassName: string;
  /** Whether the close button also shows its name as a tooltip. */
  closeTooltip?: boolean;
  closeDisabled?: boolean;
  onClose: () => void;
  /** What a press on the backdrop does; by default the same as the close button. */
  onBackdrop?: () => void;
  /**
   * How a press inside the box is kept from the backdrop: "stop" ends its propagation there (so
   * nothing above the box sees it), "target" lets it pass and the backdrop answers only presses
   * on itself.
   */
  insidePress?: "stop" | "target";
  /** Makes the box a form; the page does not reload on submit. */
  onSubmit?: () => void;
  /** Whether the form lets the browser check its fields' own constraints before submitting. */
  nativeValidation?: boolean;
  children: ReactNode;
}

export function ModalFrame({
  backdropClassName,
  backdropPresentation = false,
  className,
  headClassName,
  headAs: Head = "div",
  headBare = false,
  title,
  titleId,
  text,
  textClassName,
  closeClassName,
  closeTooltip = false,
  closeDisabled,
  onClose,
  onBackdrop = onClose,
  insidePress = "stop",
  onSubmit,
  nativeValidation = false,
  children,
}: ModalFrameProps) {
  const heading = <h2 id={titleId}>{title}</h2>;
  const explanation = text !== undefined && <p className={textClassName}>{text}</p>;
  const head = (
    <Head className={headClassName}>
      {headBare ? (
        heading
      ) : (
        <div>
          {heading}
          {explanation}
        </div>
      )}
      <button
        type="button"
        className={closeClassName}
        title={closeTooltip ? "关闭" : undefined}
        aria-label="关闭"
        disabled={closeDisabled}
        onClick={onClose}
      >
        <X size={16} aria-hidden />
      </button>
    </Head>
  );
  const boxRef = useRef<HTMLElement | null>(null);
  const box = {
    className,
    role: "dialog",
    "aria-modal": true,
    // Focus rests on the box itself while nothing inside can take it (every control disabled).
    tabIndex: -1,
    ref: (node: HTMLElement | null) => {
      boxRef.current = node;
    },
    ...(titleId ? { "aria-labelledby": titleId } : { "aria-label": title }),
    ...(insidePress === "stop" ? { onMouseDown: (event: { stopPropagation: () => void }) => event.stopPropagation() } : {}),
  } as const;
  return (
    <ModalFocus box={() => boxRef.current}>
      <div
        className={backdropClassName}
        role={backdropPresentation ? "presentation" : undefined}
        onMouseDown={(event) => {
          if (insidePress === "stop" || event.target === event.currentTarget) onBackdrop();
        }}
      >
        {onSubmit ? (
          <form
            {...box}
            noValidate={!nativeValidation}
            onSubmit={(event: FormEvent) => {
              event.preventDefault();
              onSubmit();
            }}
          >
            {head}
            {headBare && explanation}
            {children}
          </form>
        ) : (
          <div {...box}>
            {head}
            {headBare && explanation}
            {children}
          </div>
        )}
      </div>
    </ModalFocus>
  );
}

/**
 * Keeps keyboard focus inside a modal dialog while it is open: Tab cannot reach the page behind it
 * (the sidebar's space switch among others). Presses outside go on as before (the backdrop answers
 * them), Escape is left to the dialog, and focus goes back where it was when the dialog closes.
 * Focus rests on `box` (the dialog, with a tabIndex of -1) while nothing inside can take it.
 */
export function ModalFocus({ box, children }: { box: () => HTMLElement | null; children: ReactElement }) {
  return (
    <FocusTrap
      focusTrapOptions={{
        allowOutsideClick: true,
        escapeDeactivates: false,
        fallbackFocus: () => box() ?? document.body,
      }}
    >
      {children}
    </FocusTrap>
  );
}
