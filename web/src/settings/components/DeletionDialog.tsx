import { useState } from "react";
import { UserX } from "lucide-react";
import { formatErrorMessage } from "../../api";
import { ACCOUNT_DELETED_TEXT, canConfirmDeletion, DELETE_CONFIRM_TEXT, deletionError, type DeletionForm } from "../accountRules";
import { useDeleteAccount } from "../settingsQueries";
import { AccountDialog } from "./AccountDialog";

export function DeletionDialog({
  signedIn,
  signedInPhone,
  onClose,
  onDeleted,
}: {
  signedIn: boolean;
  signedInPhone: string;
  onClose: () => void;
  onDeleted: (text: string) => void;
}) {
  const [form, setForm] = useState<DeletionForm>({ phone: signedInPhone, password: "", confirmText: "" });
  const [error, setError] = useState("");
  const remove = useDeleteAccount();
  const edit = (fields: Partial<DeletionForm>) => setForm((current) => ({ ...current, ...fields }));

  const submit = async () => {
    const refusal = deletionError(form, signedIn, signedInPhone);
    if (refusal) {
      setError(refusal);
      return;
    }
    setError("");
    try {
      await remove.mutateAsync(form);
      onDeleted(ACCOUNT_DELETED_TEXT);
    } catch (failure) {
      setError(formatErrorMessage(failure));
    }
  };

  return (
    <AccountDialog title="注销账号" line="这个操作不可恢复。提交前需要完成二次确认。" onClose={onClose} onSubmit={submit}>
      <div className="settings-danger-block">
        <UserX size={18} />
        <strong>将清除账号和云端数据</strong>
        <span>包括登录态、拥有空间、云端歌曲、专辑、歌手、歌单、空间成员关系、动态、邀请码和订阅订单记录。</span>
      </div>
      <div className="dialog-form-grid">
        <label className="dialog-field">
          当前账号手机号
          <input
            autoFocus
            placeholder={signedInPhone || "请输入当前手机号"}
            value={form.phone}
            onChange={(event) => edit({ phone: event.target.value.trim() })}
          />
        </label>
        <label className="dialog-field">
          当前账号密码
          <input
            type="password"
            placeholder="请输入密码确认"
            value={form.password}
            onChange={(event) => edit({ password: event.target.value })}
          />
        </label>
        <label className="dialog-field dialog-form-wide">
          确认文本
          <input
            placeholder={`请输入：${DELETE_CONFIRM_TEXT}`}
            value={form.confirmText}
            onChange={(event) => edit({ confirmText: event.target.value })}
          />
        </label>
      </div>
      {error && <div className="settings-error">{error}</div>}
      <div className="dialog-actions">
        <button type="button" className="ghost-button" onClick={onClose}>
          取消
        </button>
        <button
          type="submit"
          className="primary-button danger-button"
          disabled={!canConfirmDeletion(form.confirmText, signedIn, remove.isPending)}
        >
          {remove.isPending ? "正在注销..." : "确认注销"}
        </button>
      </div>
    </AccountDialog>
  );
}
