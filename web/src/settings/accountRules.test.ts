import {
  accountActionTag,
  canConfirmDeletion,
  deletionError,
  deletionRequest,
  feedbackError,
  feedbackRequest,
  passwordChangedText,
  passwordChangeError,
  type DeletionForm,
  type FeedbackForm,
  type PasswordForm,
} from "./accountRules";

const feedback = (fields: Partial<FeedbackForm> = {}): FeedbackForm => ({
  type: "BUG",
  title: "播放失败",
  content: "点播放没有声音",
  contact: "",
  ...fields,
});

describe("feedback", () => {
  it.each<[Partial<FeedbackForm>, string | null]>([
    [{}, null],
    [{ title: "   " }, "请填写反馈标题。"],
    [{ title: "", content: "" }, "请填写反馈标题。"],
    [{ content: " \n " }, "请填写反馈内容。"],
  ])("%j is refused with %j", (fields, error) => {
    expect(feedbackError(feedback(fields))).toBe(error);
  });

  it("sends trimmed texts and an empty contact as the empty text", () => {
    expect(feedbackRequest(feedback({ type: "FEATURE", title: " 标题 ", content: " 内容 ", contact: "  " }))).toEqual({
      type: "FEATURE",
      title: "标题",
      content: "内容",
      contact: "",
    });
  });
});

const passwords = (fields: Partial<PasswordForm> = {}): PasswordForm => ({
  oldPassword: "old-pass",
  newPassword: "abcdef",
  confirmPassword: "abcdef",
  ...fields,
});

describe("password change", () => {
  it.each<[string, Partial<PasswordForm>, boolean, string | null]>([
    ["six characters", {}, true, null],
    ["signed out", {}, false, "请先登录后再修改密码。"],
    ["no old password", { oldPassword: "" }, true, "请输入原密码。"],
    ["five characters", { newPassword: "abcde", confirmPassword: "abcde" }, true, "新密码至少需要 6 位。"],
    ["blanks count as characters", { newPassword: "  abcd", confirmPassword: "  abcd" }, true, null],
    ["a confirmation that differs", { confirmPassword: "abcdeg" }, true, "两次输入的新密码不一致。"],
    ["a confirmation with a trailing blank", { confirmPassword: "abcdef " }, true, "两次输入的新密码不一致。"],
  ])("%s", (_name, fields, signedIn, error) => {
    expect(passwordChangeError(passwords(fields), signedIn)).toBe(error);
  });

  it.each([
    [true, "密码已修改，已同步更新本机记住的密码。"],
    [false, "密码已修改。"],
  ])("remembered %s reads %s", (remembered, text) => {
    expect(passwordChangedText(remembered)).toBe(text);
  });
});

const deletion = (fields: Partial<DeletionForm> = {}): DeletionForm => ({
  phone: "13800138000",
  password: "secret",
  confirmText: "注销账号",
  ...fields,
});

describe("account deletion", () => {
  it.each<[string, Partial<DeletionForm>, boolean, string, string | null]>([
    ["complete", {}, true, "13800138000", null],
    ["signed out", {}, false, "", "请先登录后再注销账号。"],
    ["no phone", { phone: "  " }, true, "13800138000", "请输入当前账号手机号。"],
    ["another phone", { phone: "13900000000" }, true, "13800138000", "输入的手机号与当前登录账号不一致。"],
    ["inner blanks", { phone: "138 0013 8000" }, true, "13800138000", "输入的手机号与当前登录账号不一致。"],
    ["blanks around the phone", { phone: " 13800138000 " }, true, "13800138000", null],
    ["no signed-in phone known", { phone: "13900000000" }, true, "", null],
    ["no password", { password: "" }, true, "13800138000", "请输入当前账号密码。"],
    ["a wrong confirmation", { confirmText: "注销" }, true, "13800138000", "请输入确认文本：注销账号"],
  ])("%s", (_name, fields, signedIn, phone, error) => {
    expect(deletionError(deletion(fields), signedIn, phone)).toBe(error);
  });

  it("sends the phone and the confirmation trimmed, the password as typed", () => {
    expect(deletionRequest(deletion({ phone: " 13800138000 ", password: " pw ", confirmText: " 注销账号 " }))).toEqual({
      phone: "13800138000",
      password: " pw ",
      confirmText: "注销账号",
    });
  });

  it.each<[string, boolean, boolean, boolean]>([
    ["注销账号", true, false, true],
    ["  注销账号 ", true, false, true],
    ["注销", true, false, false],
    ["注销账号", false, false, false],
    ["注销账号", true, true, false],
  ])("confirmation %j, signed in %s, deleting %s: button enabled %s", (text, signedIn, deleting, enabled) => {
    expect(canConfirmDeletion(text, signedIn, deleting)).toBe(enabled);
  });

  it.each<[boolean, "password" | "delete", string]>([
    [true, "password", "设置"],
    [true, "delete", "确认"],
    [false, "password", "未登录"],
    [false, "delete", "未登录"],
  ])("signed in %s, the %s row is tagged %s", (signedIn, action, tag) => {
    expect(accountActionTag(signedIn, action)).toBe(tag);
  });
});
