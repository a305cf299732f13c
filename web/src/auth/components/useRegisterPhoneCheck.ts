import { useRef, useState } from "react";
import { formatErrorMessage } from "../../api";
import { checkPhoneRegistered } from "../loginQueries";
import { PHONE_REGISTERED_TEXT, PHONE_RULE_TEXT, type LoginMode, type PhoneCheckState } from "../loginRules";
import { isValidPhone } from "../rememberedAccounts";

/** A check that ended because the form moved on: nothing to show. */
export class SilentFailure extends Error {}

/** Whether the phone typed for a registration is still free, asked once per phone. */
export function useRegisterPhoneCheck(mode: LoginMode, regPhone: string, onAvailable: () => void) {
  const [phoneCheck, setPhoneCheck] = useState<{ state: PhoneCheckState; phone: string }>({ state: "idle", phone: "" });
  // Live values for an answer that arrives later: it counts only for the phone still typed.
  const live = useRef({ mode, regPhone });
  live.current = { mode, regPhone };

  /** Resolves when the phone may be used, else fails with the text to show (or silently). */
  const check = async (): Promise<void> => {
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
      const reply = await checkPhoneRegistered(value);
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
    onAvailable();
  };

  const reset = () => setPhoneCheck({ state: "idle", phone: "" });

  return { phoneCheck, check, reset };
}
