// The state of the sign-in and registration form and what its buttons do.
import { useEffect, useRef, useState } from "react";
import { AuthApi, formatErrorMessage, getBaseUrl, type CaptchaScene, type LoginType } from "../../api";
import { useAuthStore } from "../authStore";
import {
  CODE_SENT_TEXT,
  DEFAULT_COOLDOWN_SECONDS,
  formProblem,
  loginFailureText,
  PHONE_REGISTERED_TEXT,
  PHONE_RULE_TEXT,
  phoneProblem,
  tickCooldowns,
  type LoginMode,
  type PhoneCheckState,
} from "../loginRules";
import {
  isValidPhone,
  readLastAccount,
  readRememberedAccounts,
  readRememberPasswordFlag,
  rememberAccount,
  removeRememberedAccount,
  writeLastAccount,
  type RememberedAccount,
} from "./rememberedAccounts";

/** A check that ended because the form moved on: nothing to show. */
class SilentFailure extends Error {}

export function useLoginForm() {
  const [mode, setMode] = useState<LoginMode>("login");
  const [loginType, setLoginType] = useState<LoginType>("password");
  const [accounts, setAccounts] = useState<RememberedAccount[]>([]);
  const [phone, setPhone] = useState(readLastAccount);
  const [password, setPassword] = useState("");
  const [regPhone, setRegPhone] = useState("");
  const [nickname, setNickname] = useState("");
  const [regPassword, setRegPassword] = useState("");
  const [confirmPassword, setConfirmPassword] = useState("");
  const [codes, setCodes] = useState<Record<CaptchaScene, string>>({ login: "", register: "" });
  const [cooldowns, setCooldowns] = useState<Record<CaptchaScene, number>>({ login: 0, register: 0 });
  const [sending, setSending] = useState<Record<CaptchaScene, boolean>>({ login: false, register: false });
  const [remember, setRemember] = useState(readRememberPasswordFlag);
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
    const timer = window.setInterval(() => setCooldowns(tickCooldowns), 1000);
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

  /** The phone typed for the current mode, checked; false (with the text shown) when it may not be used. */
  const acceptPhone = async (value: string, emptyText: string): Promise<boolean> => {
    const problem = phoneProblem(value, emptyText);
    if (problem) {
      setError(problem);
      return false;
    }
    if (!isRegister) return true;
    try {
      await checkRegisterPhone();
      return true;
    } catch (failure) {
      showFailure(failure);
      return false;
    }
  };

  const sendCode = async () => {
    clearTexts();
    const value = (isRegister ? regPhone : phone).trim();
    if (!(await acceptPhone(value, "请先输入手机号"))) return;
    const sendingScene = scene;
    setSending((current) => ({ ...current, [sendingScene]: true }));
    try {
      const reply = await AuthApi.sendCaptcha(value, sendingScene);
      setCooldowns((current) => ({ ...current, [sendingScene]: reply?.cooldownSeconds || DEFAULT_COOLDOWN_SECONDS }));
      setNotice(reply?.message || CODE_SENT_TEXT);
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
    if (!(await acceptPhone(value, "请输入手机号"))) return;
    const code = codes[scene].trim();
    const problem = formProblem({
      mode,
      usesPassword: isPasswordLogin,
      usesCode,
      password: isRegister ? regPassword : password,
      nickname,
      confirmPassword,
      code,
    });
    if (problem) return setError(problem);

    setBusy(true);
    try {
      // The sign-in takes its space along (the store makes it current before the pages show).
      if (isRegister) {
        await useAuthStore.getState().register(value, regPassword, code, confirmPassword, nickname.trim() || undefined);
        setRegPhone("");
        setNickname("");
        setRegPassword("");
        setConfirmPassword("");
        setCodes((current) => ({ ...current, register: "" }));
        setPhoneCheck({ state: "idle", phone: "" });
      } else {
        await useAuthStore
          .getState()
          .login(value, isPasswordLogin ? password : "", isPasswordLogin ? undefined : code, loginType);
        if (isPasswordLogin && remember) {
          setAccounts(await rememberAccount(live.current.accounts, value, password));
        } else {
          if (isPasswordLogin) setAccounts(await removeRememberedAccount(live.current.accounts, value));
          writeLastAccount(value);
        }
      }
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

  const onPhoneFocus = () => {
    window.clearTimeout(blurTimer.current);
    if (isPasswordLogin && accounts.length > 0) setMenuOpen(true);
  };

  const onPhoneBlur = () => {
    blurTimer.current = window.setTimeout(() => setMenuOpen(false), 120);
    if (isRegister) checkRegisterPhone().catch(() => undefined);
  };

  const onPasswordInput = (text: string) => {
    typed.current = true;
    if (isRegister) setRegPassword(text);
    else setPassword(text);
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

  const onCodeInput = (text: string) => {
    const value = text.trim();
    setCodes((current) => ({ ...current, [scene]: value }));
  };

  return {
    mode,
    loginType,
    scene,
    isRegister,
    isPasswordLogin,
    usesCode,
    accounts,
    phone: isRegister ? regPhone : phone,
    loginPhone: phone,
    password: isRegister ? regPassword : password,
    nickname,
    confirmPassword,
    code: codes[scene],
    cooldown: cooldowns[scene],
    sending: sending[scene],
    remember,
    error,
    notice,
    busy,
    menuOpen: isPasswordLogin && menuOpen && accounts.length > 0,
    phoneCheck,
    setNickname,
    setConfirmPassword,
    sendCode,
    submit,
    switchMode,
    switchMethod,
    onPhoneInput,
    onPhoneFocus,
    onPhoneBlur,
    onPasswordInput,
    onCodeInput,
    pickAccount,
    forgetAccount,
    onRememberChange,
  };
}

export type LoginForm = ReturnType<typeof useLoginForm>;
