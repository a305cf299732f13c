import { useEffect, useRef, useState } from "react";
import { KeyRound, Music, UserRound } from "lucide-react";
import { AuthApi, formatErrorMessage, getBaseUrl, type AuthResult, type CaptchaScene, type LoginType } from "../../api";
import { useAuthStore, useSpaceStore } from "..";
import {
  LOGIN_ACCOUNT_KEY,
  REMEMBER_PASSWORD_KEY,
  isValidPhone,
  readRememberedAccounts,
  rememberAccount,
  removeRememberedAccount,
  type RememberedAccount,
} from "./rememberedAccounts";
import { readItem, writeItem } from "../../shared/storage";

type Mode = "login" | "register";
type PhoneCheckState = "idle" | "checking" | "available" | "registered";

const PHONE_RULE_TEXT = "请输入正确的手机号";
const PHONE_REGISTERED_TEXT = "手机号已注册，可以直接切换到登录";
const DEFAULT_COOLDOWN_SECONDS = 60;

/** The connection failure text names the address in use and where to change it. */
export function loginFailureText(error: unknown, baseUrl: string): string {
  const text = formatErrorMessage(error);
  if (!text.includes("无法连接服务器")) return text;
  return `${text}（当前地址：${baseUrl.trim() || "未填写"}，可在设置 → 服务连接中修改）`;
}

class SilentFailure extends Error {}

export function LoginPage() {
  const [mode, setMode] = useState<Mode>("login");
  const [loginType, setLoginType] = useState<LoginType>("password");
  const [accounts, setAccounts] = useState<RememberedAccount[]>([]);
  const [phone, setPhone] = useState(() => (readItem(LOGIN_ACCOUNT_KEY) ?? "").trim());
  const [password, setPassword] = useState("");
  const [regPhone, setRegPhone] = useState("");
  const [nickname, setNickname] = useState("");
  const [regPassword, setRegPassword] = useState("");
  const [confirmPassword, setConfirmPassword] = useState("");
  const [codes, setCodes] = useState<Record<CaptchaScene, string>>({ login: "", register: "" });
  const [cooldowns, setCooldowns] = useState<Record<CaptchaScene, number>>({ login: 0, register: 0 });
  const [sending, setSending] = useState<Record<CaptchaScene, boolean>>({ login: false, register: false });
  const [remember, setRemember] = useState(() => readItem(REMEMBER_PASSWORD_KEY) === "true");
  const [error, setError] = useState("");
  const [notice, setNotice] = useState("");
  const [busy, setBusy] = useState(false);
  const [menuOpen, setMenuOpen] = useState(false);
  const [phoneCheck, setPhoneCheck] = useState<{ state: PhoneCheckState; phone: string }>({ state: "idle", phone: "" });

  // Live values for answers that arrive later (the phone check compares against these).
  const live = useRef({ mode, regPhone, accounts });
  live.current = { mode, regPhone, accounts };
  const typed = useRef(false);
  const blurTimer = useRef<number | undefined>(undefined);

  const scene: CaptchaScene = mode;
  const isRegister = mode === "register";
  const isPasswordLogin = !isRegister && loginType === "password";
  const usesCode = isRegister || loginType === "captcha";

  useEffect(() => {
    let alive = true;
    readRememberedAccounts().then((list) => {
      if (!alive) return;
      setAccounts(list);
      if (!typed.current && list.length > 0) {
        setPhone(list[0].phone);
        setPassword(list[0].password);
        setRemember(true);
      }
    });
    return () => {
      alive = false;
      window.clearTimeout(blurTimer.current);
    };
  }, []);

  const counting = cooldowns.login > 0 || cooldowns.register > 0;
  useEffect(() => {
    if (!counting) return;
    const timer = window.setInterval(() => {
      setCooldowns((current) => ({ login: Math.max(0, current.login - 1), register: Math.max(0, current.register - 1) }));
    }, 1000);
    return () => window.clearInterval(timer);
  }, [counting]);

  const clearTexts = () => {
    setError("");
    setNotice("");
  };

  /** The registration phone check; resolves when the phone may be used, else fails with the text to show. */
  const checkRegisterPhone = async (): Promise<void> => {
    if (live.current.mode !== "register") return;
    const value = regPhone.trim();
    if (!value) return;
    if (!isValidPhone(value)) {
      setPhoneCheck({ state: "idle", phone: value });
      throw new Error(PHONE_RULE_TEXT);
    }
    if (phoneCheck.phone === value && phoneCheck.state === "available") return;
    if (phoneCheck.phone === value && phoneCheck.state === "registered") throw new Error(PHONE_REGISTERED_TEXT);
    setPhoneCheck({ state: "checking", phone: value });
    let registered: boolean;
    try {
      const reply = await AuthApi.checkPhoneRegistered(value);
      registered = Boolean(reply?.registered);
    } catch (failure) {
      if (live.current.mode !== "register" || live.current.regPhone.trim() !== value) {
        setPhoneCheck({ state: "idle", phone: "" });
        throw new SilentFailure();
      }
      setPhoneCheck({ state: "idle", phone: value });
      throw new Error(formatErrorMessage(failure));
    }
    if (live.current.mode !== "register" || live.current.regPhone.trim() !== value) {
      if (live.current.mode !== "register") setPhoneCheck({ state: "idle", phone: "" });
      throw new SilentFailure();
    }
    if (registered) {
      setPhoneCheck({ state: "registered", phone: value });
      throw new Error(PHONE_REGISTERED_TEXT);
    }
    setPhoneCheck({ state: "available", phone: value });
    setError("");
  };

  const showFailure = (failure: unknown) => {
    if (failure instanceof SilentFailure) return;
    setError(failure instanceof Error ? failure.message : String(failure));
  };

  const sendCode = async () => {
    clearTexts();
    const value = (isRegister ? regPhone : phone).trim();
    if (!value) return setError("请先输入手机号");
    if (!isValidPhone(value)) return setError(PHONE_RULE_TEXT);
    if (isRegister) {
      try {
        await checkRegisterPhone();
      } catch (failure) {
        return showFailure(failure);
      }
    }
    const sendingScene = scene;
    setSending((current) => ({ ...current, [sendingScene]: true }));
    try {
      const reply = await AuthApi.sendCaptcha(value, sendingScene);
      setCooldowns((current) => ({ ...current, [sendingScene]: reply?.cooldownSeconds || DEFAULT_COOLDOWN_SECONDS }));
      setNotice(reply?.message || "验证码已发送，请留意短信或消息通知");
    } catch (failure) {
      setError(formatErrorMessage(failure));
    } finally {
      setSending((current) => ({ ...current, [sendingScene]: false }));
    }
  };

  const submit = async () => {
    if (busy) return;
    clearTexts();
    const value = (isRegister ? regPhone : phone).trim();
    if (!value) return setError("请输入手机号");
    if (!isValidPhone(value)) return setError(PHONE_RULE_TEXT);
    if (isRegister) {
      try {
        await checkRegisterPhone();
      } catch (failure) {
        return showFailure(failure);
      }
    }
    const secret = isRegister ? regPassword : password;
    if ((isRegister || isPasswordLogin) && secret.length < 6) return setError("密码至少需要 6 位");
    if (isRegister) {
      if (nickname.trim().length > 50) return setError("昵称长度不能超过 50 位");
      if (confirmPassword !== regPassword) return setError("两次输入的密码不一致");
    }
    const code = codes[scene].trim();
    if (usesCode && !code) return setError("请输入验证码");

    setBusy(true);
    try {
      let result: AuthResult;
      if (isRegister) {
        result = await useAuthStore.getState().register(value, regPassword, code, confirmPassword, nickname.trim() || undefined);
        setRegPhone("");
        setNickname("");
        setRegPassword("");
        setConfirmPassword("");
        setCodes((current) => ({ ...current, register: "" }));
        setPhoneCheck({ state: "idle", phone: "" });
      } else {
        result = await useAuthStore
          .getState()
          .login(value, isPasswordLogin ? password : "", isPasswordLogin ? undefined : code, loginType);
        if (isPasswordLogin && remember) {
          setAccounts(await rememberAccount(live.current.accounts, value, password));
        } else {
          if (isPasswordLogin) setAccounts(await removeRememberedAccount(live.current.accounts, value));
          writeItem(LOGIN_ACCOUNT_KEY, value);
        }
      }
      useSpaceStore.getState().applyAuthSpace(result);
    } catch (failure) {
      setError(loginFailureText(failure, getBaseUrl()));
    } finally {
      setBusy(false);
    }
  };

  const switchMode = () => {
    clearTexts();
    setMenuOpen(false);
    if (isRegister) {
      setMode("login");
      setLoginType("password");
    } else {
      setMode("register");
    }
  };

  const switchMethod = (next: LoginType) => {
    clearTexts();
    setLoginType(next);
    if (next === "captcha") setMenuOpen(false);
  };

  const onPhoneInput = (text: string) => {
    typed.current = true;
    const value = text.trim();
    if (isRegister) {
      setRegPhone(value);
      setPhoneCheck({ state: "idle", phone: "" });
      setError("");
      return;
    }
    setPhone(value);
    const known = accounts.find((account) => account.phone === value);
    if (known) {
      setPassword(known.password);
      setRemember(true);
    }
  };

  const pickAccount = (account: RememberedAccount) => {
    setPhone(account.phone);
    setPassword(account.password);
    setRemember(true);
    setMenuOpen(false);
    clearTexts();
  };

  const forgetAccount = async (account: RememberedAccount) => {
    const next = await removeRememberedAccount(accounts, account.phone);
    setAccounts(next);
    if (account.phone === phone.trim()) {
      setPassword("");
      setRemember(false);
    }
  };

  const onRememberChange = async (checked: boolean) => {
    setRemember(checked);
    if (!checked && phone.trim()) setAccounts(await removeRememberedAccount(accounts, phone));
  };

  const cooldown = cooldowns[scene];
  const sendLabel = cooldown > 0 ? `${cooldown}s` : sending[scene] ? "发送中..." : "发送验证码";

  return (
    <div className="login-page">
      <form
        className="login-panel"
        noValidate
        onSubmit={(event) => {
          event.preventDefault();
          void submit();
        }}
      >
        <header className="login-header">
          <div className="login-mark" aria-hidden>
            <Music size={24} />
          </div>
          <h1>{isRegister ? "创建音乐账号" : "登录Orvale"}</h1>
          {isRegister && <p>创建后自动拥有音乐空间。</p>}
        </header>

        {!isRegister && (
          <div className="login-method-tabs" role="tablist" aria-label="登录方式">
            <button type="button" role="tab" aria-selected={loginType === "password"} className={loginType === "password" ? "active" : ""} onClick={() => switchMethod("password")}>
              密码登录
            </button>
            <button type="button" role="tab" aria-selected={loginType === "captcha"} className={loginType === "captcha" ? "active" : ""} onClick={() => switchMethod("captcha")}>
              验证码登录
            </button>
          </div>
        )}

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
                value={isRegister ? regPhone : phone}
                onChange={(event) => onPhoneInput(event.target.value)}
                onFocus={() => {
                  window.clearTimeout(blurTimer.current);
                  if (isPasswordLogin && accounts.length > 0) setMenuOpen(true);
                }}
                onBlur={() => {
                  blurTimer.current = window.setTimeout(() => setMenuOpen(false), 120);
                  if (isRegister) checkRegisterPhone().catch(() => undefined);
                }}
              />
              {isRegister && phoneCheck.state === "checking" && phoneCheck.phone === regPhone.trim() && (
                <span className="login-inline-status" aria-label="正在检查手机号" title="正在检查手机号" />
              )}
              {isRegister && phoneCheck.state === "available" && phoneCheck.phone === regPhone.trim() && (
                <span className="login-inline-status is-ok" aria-label="手机号可注册">
                  可用
                </span>
              )}
              {isRegister && phoneCheck.state === "registered" && phoneCheck.phone === regPhone.trim() && (
                <span className="login-inline-status is-warn" aria-label="手机号已注册">
                  已注册
                </span>
              )}
            </div>
            {isPasswordLogin && menuOpen && accounts.length > 0 && (
              <div className="login-account-menu" role="listbox" aria-label="已记住的账号">
                {accounts.map((account) => (
                  <div
                    key={account.phone}
                    role="option"
                    aria-selected={account.phone === phone.trim()}
                    className={`login-account-option${account.phone === phone.trim() ? " active" : ""}`}
                    onMouseDown={(event) => {
                      event.preventDefault();
                      pickAccount(account);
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
                        void forgetAccount(account);
                      }}
                    >
                      移除
                    </button>
                  </div>
                ))}
              </div>
            )}
          </div>
        </label>

        {isRegister && (
          <label className="login-field">
            昵称
            <input className="login-plain-input" maxLength={50} placeholder="请输入昵称，可选" value={nickname} onChange={(event) => setNickname(event.target.value)} />
          </label>
        )}

        {(isRegister || isPasswordLogin) && (
          <label className="login-field">
            密码
            <input
              className="login-plain-input"
              type="password"
              placeholder="请输入密码"
              autoComplete={isRegister ? "new-password" : "current-password"}
              value={isRegister ? regPassword : password}
              onChange={(event) => {
                typed.current = true;
                if (isRegister) setRegPassword(event.target.value);
                else setPassword(event.target.value);
              }}
            />
          </label>
        )}

        {isRegister && (
          <label className="login-field">
            确认密码
            <input
              className="login-plain-input"
              type="password"
              placeholder="请再次输入密码"
              autoComplete="new-password"
              value={confirmPassword}
              onChange={(event) => setConfirmPassword(event.target.value)}
            />
          </label>
        )}

        {usesCode && (
          <div className="login-field">
            <label htmlFor={`login-code-${scene}`}>验证码</label>
            <div className="login-code-field">
              <div className="login-input-wrap">
                <KeyRound size={16} aria-hidden />
                <input
                  id={`login-code-${scene}`}
                  inputMode="numeric"
                  autoComplete="one-time-code"
                  placeholder="请输入验证码"
                  value={codes[scene]}
                  onChange={(event) => {
                    const value = event.target.value.trim();
                    setCodes((current) => ({ ...current, [scene]: value }));
                  }}
                />
              </div>
              <button type="button" className="login-send-code-button" disabled={cooldown > 0 || busy || sending[scene]} onClick={() => void sendCode()}>
                {sendLabel}
              </button>
            </div>
          </div>
        )}

        {isPasswordLogin && (
          <label className="login-remember-row">
            <input type="checkbox" checked={remember} onChange={(event) => void onRememberChange(event.target.checked)} />
            记住密码
          </label>
        )}

        {notice && <div className="form-notice login-notice-box" role="status">{notice}</div>}
        {error && <div className="form-error login-error-box" role="alert">{error}</div>}

        <button type="submit" className="primary-button" disabled={busy}>
          {busy ? "请稍候..." : isRegister ? "注册" : "登录"}
        </button>
        <button type="button" className="ghost-button" onClick={switchMode}>
          {isRegister ? "已有账号？登录" : "没有账号？注册"}
        </button>
      </form>
    </div>
  );
}
