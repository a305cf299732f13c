import { useEffect, useState } from "react";
import type { CaptchaScene } from "../../api";
import { sendVerificationCode } from "../loginQueries";
import { CODE_SENT_TEXT, DEFAULT_COOLDOWN_SECONDS, tickCooldowns } from "../loginRules";

type PerScene<T> = Record<CaptchaScene, T>;

/** The typed code, the cool-down after a send and the sending flag, each kept per scene (sign-in, registration). */
export function useVerificationCodes() {
  const [codes, setCodes] = useState<PerScene<string>>({ login: "", register: "" });
  const [cooldowns, setCooldowns] = useState<PerScene<number>>({ login: 0, register: 0 });
  const [sending, setSending] = useState<PerScene<boolean>>({ login: false, register: false });

  const counting = cooldowns.login > 0 || cooldowns.register > 0;
  useEffect(() => {
    if (!counting) return;
    const timer = window.setInterval(() => setCooldowns(tickCooldowns), 1000);
    return () => window.clearInterval(timer);
  }, [counting]);

  /** Sends a code; `onSent` gets the text to show, `onFailed` the failure, both before the flag drops. */
  const send = async (phone: string, scene: CaptchaScene, onSent: (text: string) => void, onFailed: (failure: unknown) => void) => {
    setSending((current) => ({ ...current, [scene]: true }));
    try {
      const reply = await sendVerificationCode(phone, scene);
      setCooldowns((current) => ({ ...current, [scene]: reply?.cooldownSeconds || DEFAULT_COOLDOWN_SECONDS }));
      onSent(reply?.message || CODE_SENT_TEXT);
    } catch (failure) {
      onFailed(failure);
    } finally {
      setSending((current) => ({ ...current, [scene]: false }));
    }
  };

  const type = (scene: CaptchaScene, text: string) => {
    const value = text.trim();
    setCodes((current) => ({ ...current, [scene]: value }));
  };

  const clear = (scene: CaptchaScene) => setCodes((current) => ({ ...current, [scene]: "" }));

  return { codes, cooldowns, sending, send, type, clear };
}
