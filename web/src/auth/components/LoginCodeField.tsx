import { KeyRound } from "lucide-react";
import { sendCodeLabel } from "../loginRules";
import type { LoginForm } from "./useLoginForm";

export function LoginCodeField({ form }: { form: LoginForm }) {
  const id = `login-code-${form.scene}`;
  return (
    <div className="login-field">
      <label htmlFor={id}>验证码</label>
      <div className="login-code-field">
        <div className="login-input-wrap">
          <KeyRound size={16} aria-hidden />
          <input
            id={id}
            inputMode="numeric"
            autoComplete="one-time-code"
            placeholder="请输入验证码"
            value={form.code}
            onChange={(event) => form.onCodeInput(event.target.value)}
          />
        </div>
        <button
          type="button"
          className="login-send-code-button"
          disabled={form.cooldown > 0 || form.busy || form.sending}
          onClick={() => void form.sendCode()}
        >
          {sendCodeLabel(form.cooldown, form.sending)}
        </button>
      </div>
    </div>
  );
}
