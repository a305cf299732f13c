import { UserRound } from "lucide-react";
import { phoneCheckMark } from "../loginRules";
import type { LoginForm } from "./useLoginForm";

/** The phone input, the registration check's mark and the menu of remembered accounts. */
export function LoginPhoneField({ form }: { form: LoginForm }) {
  const mark = form.isRegister ? phoneCheckMark(form.phoneCheck, form.phone) : null;
  return (
    <label className="login-field">
      手机号
      <div className="login-account-field">
        <div className="login-input-wrap">
          <UserRound size={16} aria-hidden />
          <input
            type="tel"
            inputMode="tel"
            autoComplete="tel"
            maxLength={11}
            placeholder="请输入手机号"
            value={form.phone}
            onChange={(event) => form.onPhoneInput(event.target.value)}
            onFocus={form.onPhoneFocus}
            onBlur={form.onPhoneBlur}
          />
          {mark === "checking" && <span className="login-inline-status" aria-label="正在检查手机号" title="正在检查手机号" />}
          {mark === "available" && (
            <span className="login-inline-status is-ok" aria-label="手机号可注册">
              可用
            </span>
          )}
          {mark === "registered" && (
            <span className="login-inline-status is-warn" aria-label="手机号已注册">
              已注册
            </span>
          )}
        </div>
        {form.menuOpen && (
          <div className="login-account-menu" role="listbox" aria-label="已记住的账号">
            {form.accounts.map((account) => {
              const chosen = account.phone === form.loginPhone.trim();
              return (
                <div
                  key={account.phone}
                  role="option"
                  aria-selected={chosen}
                  className={`login-account-option${chosen ? " active" : ""}`}
                  onMouseDown={(event) => {
                    event.preventDefault();
                    form.pickAccount(account);
                  }}
                >
                  <span className="login-account-option-text">
                    <strong>{account.phone}</strong>
                    <span>已记住密码</span>
                  </span>
                  <button
                    type="button"
                    aria-label={`移除 ${account.phone}`}
                    onMouseDown={(event) => {
                      event.preventDefault();
                      event.stopPropagation();
                      void form.forgetAccount(account);
                    }}
                  >
                    移除
                  </button>
                </div>
              );
            })}
          </div>
        )}
      </div>
    </label>
  );
}
