// What the sign-in and registration form checks and says, before and after asking the service.
import { formatErrorMessage } from "../api";
import { isValidPhone } from "./rememberedAccounts";

export type LoginMode = "login" | "register";
export type PhoneCheckState = "idle" | "checking" | "available" | "registered";

export const PHONE_RULE_TEXT = "请输入正确的手机号";
export const PHONE_REGISTERED_TEXT = "手机号已注册，可以直接切换到登录";
export const DEFAULT_COOLDOWN_SECONDS = 60;
export const CODE_SENT_TEXT = "验证码已发送，请留意短信或消息通知";

/** The connection failure text names the address in use and where to change it. */
export function loginFailureText(error: unknown, baseUrl: string): string {
  const text = formatErrorMessage(error);
  if (!text.includes("无法连接服务器")) return text;
  return `${text}（当前地址：${baseUrl.trim() || "未填写"}，可在设置 → 服务连接中修改）`;
}

/** The problem with a typed phone ("" when none); `emptyText` is said when nothing is typed. */
export function phoneProblem(phone: string, emptyText: string): string {
  if (!phone) return emptyText;
  return isValidPhone(phone) ? "" : PHONE_RULE_TEXT;
}

export interface LoginFields {
  mode: LoginMode;
  usesPassword: boolean;
  usesCode: boolean;
  password: string;
  nickname: string;
  confirmPassword: string;
  code: string;
}

/** The first problem with the rest of the form once the phone is good ("" when none), in the order shown. */
export function formProblem(fields: LoginFields): string {
  const isRegister = fields.mode === "register";
  if ((isRegister || fields.usesPassword) && fields.password.length < 6) return "密码至少需要 6 位";
  if (isRegister) {
    if (fields.nickname.trim().length > 50) return "昵称长度不能超过 50 位";
    if (fields.confirmPassword !== fields.password) return "两次输入的密码不一致";
  }
  if (fields.usesCode && !fields.code.trim()) return "请输入验证码";
  return "";
}

/** The send button's label: the seconds left, then whether a send is on its way. */
export function sendCodeLabel(cooldown: number, sending: boolean): string {
  if (cooldown > 0) return `${cooldown}s`;
  return sending ? "发送中..." : "发送验证码";
}

/** One second off every running cooldown. */
export function tickCooldowns<K extends string>(cooldowns: Record<K, number>): Record<K, number> {
  const next = { ...cooldowns };
  for (const key of Object.keys(next) as K[]) next[key] = Math.max(0, next[key] - 1);
  return next;
}

/** The mark beside the registration phone: shown only for the phone that was checked. */
export function phoneCheckMark(check: { state: PhoneCheckState; phone: string }, typed: string): Exclude<PhoneCheckState, "idle"> | null {
  if (check.state === "idle" || check.phone !== typed.trim()) return null;
  return check.state;
}
