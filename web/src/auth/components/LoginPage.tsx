import { Music } from "lucide-react";
import { LoginCodeField } from "./LoginCodeField";
import { LoginMethodTabs } from "./LoginMethodTabs";
import { LoginPhoneField } from "./LoginPhoneField";
import { LoginTextField } from "./LoginTextField";
import { useLoginForm } from "./useLoginForm";

export function LoginPage() {
  const form = useLoginForm();
  const { isRegister, isPasswordLogin } = form;

  return (
    <div className="login-page">
      <form
        className="login-panel"
        noValidate
        onSubmit={(event) => {
          event.preventDefault();
          void form.submit();
        }}
      >
        <header className="login-header">
          <div className="login-mark" aria-hidden>
            <Music size={24} />
          </div>
          <h1>{isRegister ? "创建音乐账号" : "登录Orvale"}</h1>
          {isRegister && <p>创建后自动拥有音乐空间。</p>}
        </header>

        {!isRegister && <LoginMethodTabs value={form.loginType} onChange={form.switchMethod} />}

        <LoginPhoneField form={form} />

        {isRegister && (
          <LoginTextField label="昵称" maxLength={50} placeholder="请输入昵称，可选" value={form.nickname} onText={form.setNickname} />
        )}

        {(isRegister || isPasswordLogin) && (
          <LoginTextField
            label="密码"
            type="password"
            placeholder="请输入密码"
            autoComplete={isRegister ? "new-password" : "current-password"}
            value={form.password}
            onText={form.onPasswordInput}
          />
        )}

        {isRegister && (
          <LoginTextField
            label="确认密码"
            type="password"
            placeholder="请再次输入密码"
            autoComplete="new-password"
            value={form.confirmPassword}
            onText={form.setConfirmPassword}
          />
        )}

        {form.usesCode && <LoginCodeField form={form} />}

        {isPasswordLogin && (
          <label className="login-remember-row">
            <input type="checkbox" checked={form.remember} onChange={(event) => void form.onRememberChange(event.target.checked)} />
            记住密码
          </label>
        )}

        {form.notice && (
          <div className="form-notice login-notice-box" role="status">
            {form.notice}
          </div>
        )}
        {form.error && (
          <div className="form-error login-error-box" role="alert">
            {form.error}
          </div>
        )}

        <button type="submit" className="primary-button" disabled={form.busy}>
          {form.busy ? "请稍候..." : isRegister ? "注册" : "登录"}
        </button>
        <button type="button" className="ghost-button" onClick={form.switchMode}>
          {isRegister ? "已有账号？登录" : "没有账号？注册"}
        </button>
      </form>
    </div>
  );
}
