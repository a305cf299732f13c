import type { InputHTMLAttributes } from "react";

/** A labelled plain input of the form (nickname, passwords). */
export function LoginTextField({
  label,
  onText,
  ...input
}: { label: string; onText: (text: string) => void } & InputHTMLAttributes<HTMLInputElement>) {
  return (
    <label className="login-field">
      {label}
      <input className="login-plain-input" {...input} onChange={(event) => onText(event.target.value)} />
    </label>
  );
}
