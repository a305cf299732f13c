// The state of the sign-in and registration form and what its buttons do.
import { useState } from "react";
import { formatErrorMessage, getBaseUrl, type CaptchaScene, type LoginType } from "../../api";
import { useAuthStore } from "../authStore";
import { formProblem, loginFailureText, phoneProblem, type LoginMode } from "../loginRules";
import type { RememberedAccount } from "../rememberedAccounts";
import { SilentFailure, useRegisterPhoneCheck } from "./useRegisterPhoneCheck";
import { useRememberedLogin } from "./useRememberedLogin";
import { useVerificationCodes } from "./useVerificationCodes";

export function useLoginForm() {
  const [mode, setMode] = useState<LoginMode>("login");
  const [loginType, setLoginType] = useState<LoginType>("password");
  const [regPhone, setRegPhone] = useState("");
  const [nickname, setNickname] = useState("");
  const [regPassword, setRegPassword] = useState("");
  const [confirmPassword, setConfirmPassword] = useState("");
  const [error, setError] = useState("");
  const [notice, setNotice] = useState("");
  const [busy, setBusy] = useState(false);
  const remembered = useRememberedLogin();
  const codes = useVerificationCodes();
  const registerPhone = useRegisterPhoneCheck(mode, regPhone, () => setError(""));
  const { phone, password } = remembered;

  const scene: CaptchaScene = mode;
  const isRegister = mode === "register";
  const isPasswordLogin = !isRegister && loginType === "password";
  const usesCode = isRegister || loginType === "captcha";

  const clearTexts = () => {
    setError("");
    setNotice("");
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
      await registerPhone.check();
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
    await codes.send(value, scene, setNotice, (failure) => setError(formatErrorMessage(failure)));
  };

  const submit = async () => {
    if (busy) return;
    clearTexts();
    const value = (isRegister ? regPhone : phone).trim();
    if (!(await acceptPhone(value, "请输入手机号"))) return;
    const code = codes.codes[scene].trim();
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
        codes.clear("register");
        registerPhone.reset();
      } else {
        await useAuthStore.getState().login(value, isPasswordLogin ? password : "", isPasswordLogin ? undefined : code, loginType);
        await remembered.keepAfterSignIn(value, isPasswordLogin);
      }
    } catch (failure) {
      setError(loginFailureText(failure, getBaseUrl()));
    } finally {
      setBusy(false);
    }
  };

  const switchMode = () => {
    clearTexts();
    remembered.closeMenu();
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
    if (next === "captcha") remembered.closeMenu();
  };

  const onPhoneInput = (text: string) => {
    remembered.markTyped();
    const value = text.trim();
    if (isRegister) {
      setRegPhone(value);
      registerPhone.reset();
      setError("");
      return;
    }
    remembered.typePhone(value);
  };

  const onPhoneBlur = () => {
    remembered.blurPhone();
    if (isRegister) registerPhone.check().catch(() => undefined);
  };

  const onPasswordInput = (text: string) => {
    remembered.markTyped();
    if (isRegister) setRegPassword(text);
    else remembered.setPassword(text);
  };

  const pickAccount = (account: RememberedAccount) => {
    remembered.pickAccount(account);
    clearTexts();
  };

  return {
    mode,
    loginType,
    scene,
    isRegister,
    isPasswordLogin,
    usesCode,
    accounts: remembered.accounts,
    phone: isRegister ? regPhone : phone,
    loginPhone: phone,
    password: isRegister ? regPassword : password,
    nickname,
    confirmPassword,
    code: codes.codes[scene],
    cooldown: codes.cooldowns[scene],
    sending: codes.sending[scene],
    remember: remembered.remember,
    error,
    notice,
    busy,
    menuOpen: isPasswordLogin && remembered.menuOpen && remembered.accounts.length > 0,
    phoneCheck: registerPhone.phoneCheck,
    setNickname,
    setConfirmPassword,
    sendCode,
    submit,
    switchMode,
    switchMethod,
    onPhoneInput,
    onPhoneFocus: () => remembered.focusPhone(isPasswordLogin),
    onPhoneBlur,
    onPasswordInput,
    onCodeInput: (text: string) => codes.type(scene, text),
    pickAccount,
    forgetAccount: remembered.forgetAccount,
    onRememberChange: remembered.onRememberChange,
  };
}

export type LoginForm = ReturnType<typeof useLoginForm>;
