// Feedback, password change and account deletion: what the forms accept, what they send and the
// texts they show.

export type FeedbackType = "BUG" | "FEATURE" | "EXPERIENCE" | "OTHER";

export const FEEDBACK_TYPES: ReadonlyArray<{ value: FeedbackType; label: string; description: string }> = [
  { value: "BUG", label: "问题反馈", description: "页面异常、黑屏、播放失败、接口报错等。" },
  { value: "FEATURE", label: "功能建议", description: "希望增加或调整某个产品能力。" },
  { value: "EXPERIENCE", label: "体验优化", description: "样式、交互、文案、流程不顺手。" },
  { value: "OTHER", label: "其他", description: "暂时不好归类的反馈。" },
];

export const FEEDBACK_LIMITS = { title: 120, content: 2000, contact: 200 } as const;
export const FEEDBACK_SENT_TEXT = "反馈已提交，将进入人工处理队列。";

export interface FeedbackForm {
  type: FeedbackType;
  title: string;
  content: string;
  contact: string;
}

export const EMPTY_FEEDBACK_FORM: FeedbackForm = { type: "BUG", title: "", content: "", contact: "" };

/** The refusal of a form that cannot be sent, else null. */
export function feedbackError(form: FeedbackForm): string | null {
  if (!form.title.trim()) return "请填写反馈标题。";
  if (!form.content.trim()) return "请填写反馈内容。";
  return null;
}

/** What is sent: the texts trimmed; an empty contact is sent as the empty text. */
export function feedbackRequest(form: FeedbackForm): FeedbackForm {
  return { type: form.type, title: form.title.trim(), content: form.content.trim(), contact: form.contact.trim() };
}

export const MIN_PASSWORD_LENGTH = 6;

export interface PasswordForm {
  oldPassword: string;
  newPassword: string;
  confirmPassword: string;
}

export const EMPTY_PASSWORD_FORM: PasswordForm = { oldPassword: "", newPassword: "", confirmPassword: "" };

/** Passwords are taken as typed (never trimmed). */
export function passwordChangeError(form: PasswordForm, signedIn: boolean): string | null {
  if (!signedIn) return "请先登录后再修改密码。";
  if (!form.oldPassword) return "请输入原密码。";
  if (form.newPassword.length < MIN_PASSWORD_LENGTH) return "新密码至少需要 6 位。";
  if (form.newPassword !== form.confirmPassword) return "两次输入的新密码不一致。";
  return null;
}

export function passwordChangedText(wasRemembered: boolean): string {
  return wasRemembered ? "密码已修改，已同步更新本机记住的密码。" : "密码已修改。";
}

export const DELETE_CONFIRM_TEXT = "注销账号";
export const ACCOUNT_DELETED_TEXT = "账号已注销，本机登录态和云端播放队列已清理。";

export interface DeletionForm {
  phone: string;
  password: string;
  confirmText: string;
}

/** The deletion form's phone field keeps inner blanks; only its ends are trimmed. */
export function deletionError(form: DeletionForm, signedIn: boolean, signedInPhone: string): string | null {
  const phone = form.phone.trim();
  if (!signedIn) return "请先登录后再注销账号。";
  if (!phone) return "请输入当前账号手机号。";
  if (signedInPhone.trim() && phone !== signedInPhone.trim()) return "输入的手机号与当前登录账号不一致。";
  if (!form.password) return "请输入当前账号密码。";
  if (form.confirmText.trim() !== DELETE_CONFIRM_TEXT) return `请输入确认文本：${DELETE_CONFIRM_TEXT}`;
  return null;
}

export function deletionRequest(form: DeletionForm): DeletionForm {
  return { phone: form.phone.trim(), password: form.password, confirmText: form.confirmText.trim() };
}

/** "确认注销" unlocks once the confirmation holds the text, blanks around it allowed. */
export function canConfirmDeletion(confirmText: string, signedIn: boolean, deleting: boolean): boolean {
  return signedIn && !deleting && confirmText.trim() === DELETE_CONFIRM_TEXT;
}

/** The small tag at the right of an account action. */
export function accountActionTag(signedIn: boolean, action: "password" | "delete"): string {
  if (!signedIn) return "未登录";
  return action === "password" ? "设置" : "确认";
}
