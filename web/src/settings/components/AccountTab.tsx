import { ShieldAlert, UserX, type LucideIcon } from "lucide-react";
import { accountActionTag } from "../accountRules";

function AccountAction({
  icon: Icon,
  title,
  note,
  tag,
  danger = false,
  disabled,
  onClick,
}: {
  icon: LucideIcon;
  title: string;
  note: string;
  tag: string;
  danger?: boolean;
  disabled: boolean;
  onClick: () => void;
}) {
  return (
    <button type="button" className={danger ? "danger" : ""} disabled={disabled} onClick={onClick}>
      <span className="account-action-icon">
        <Icon size={20} />
      </span>
      <span className="account-action-text">
        <strong>{title}</strong>
        <span>{note}</span>
      </span>
      <span className="account-action-tag">{tag}</span>
    </button>
  );
}

export function AccountTab({ signedIn, onOpen }: { signedIn: boolean; onOpen: (dialog: "password" | "delete") => void }) {
  return (
    <section className="settings-card">
      <h2>账号安全</h2>
      <div className="account-security-actions">
        <AccountAction
          icon={ShieldAlert}
          title="修改登录密码"
          note="修改后下次登录使用新密码，当前设备登录态继续保留。"
          tag={accountActionTag(signedIn, "password")}
          disabled={!signedIn}
          onClick={() => onOpen("password")}
        />
        <AccountAction
          icon={UserX}
          title="注销账号"
          note="删除账号和云端数据。需要手机号、密码和确认文本二次确认。"
          tag={accountActionTag(signedIn, "delete")}
          danger
          disabled={!signedIn}
          onClick={() => onOpen("delete")}
        />
      </div>
    </section>
  );
}
