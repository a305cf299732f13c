import { useState } from "react";
import { formatErrorMessage } from "../../api";
import { EMPTY_PASSWORD_FORM, passwordChangeError, passwordChangedText, type PasswordForm } from "../accountRules";
import { useChangePassword } from "../settingsQueries";
import { AccountDialog } from "./AccountDialog";

export function PasswordDialog({ signedIn, onClose, toast }: { signedIn: boolean; onClose: () => void; toast: (text: string) => void }) {
  const [form, setForm] = useState<PasswordForm>(EMPTY_PASSWORD_FORM);
  const [error, setError] = useState("");
  const change = useChangePassword();
  const edit = (fields: Partial<PasswordForm>) => setForm((current) => ({ ...current, ...fields }));

  const submit = async () => {
    const refusal = passwordChangeError(form, signedIn);
    if (refusal) {
      setError(refusal);
      return;
    }
    setError("");
    try {
      const remembered = await change.mutateAsync(form);
      setForm(EMPTY_PASSWORD_FORM);
      onClose();
      toast(passwordChangedText(remembered));
    } catch (failure) {
      setError(formatErrorMessage(failure));
    }
  };

  return (
    <AccountDialog title="修改登录密码" line="保存后下次登录需要使用新密码。" onClose={onClose} onSubmit={submit}>
      <div className="dialog-form-grid">
        <label className="dialog-field">
          原密码
          <input
            type="password"
            autoFocus
            placeholder="请输入原密码"
            value={form.oldPassword}
            onChange={(event) => edit({ oldPassword: event.target.value })}
          />
        </label>
        <label className="dialog-field">
          新密码
          <input
            type="password"
            placeholder="至少 6 位"
            value={form.newPassword}
            onChange={(event) => edit({ newPassword: event.target.value })}
          />
        </label>
        <label className="dialog-field">
          确认新密码
          <input
            type="password"
            placeholder="请再次输入新密码"
            value={form.confirmPassword}
            onChange={(event) => edit({ confirmPassword: event.target.value })}
          />
        </label>
      </div>
      {error && <div className="settings-error">{error}</div>}
      <div className="dialog-actions">
        <button type="button" className="ghost-button" onClick={onClose}>
          取消
        </button>
        <button type="submit" className="primary-button" disabled={change.isPending || !signedIn}>
          {change.isPending ? "保存中..." : "保存新密码"}
        </button>
      </div>
    </AccountDialog>
  );
}
