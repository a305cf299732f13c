import { describe, expect, it } from "vitest";
import { ApiError } from "../api";
import {
  formProblem,
  loginFailureText,
  PHONE_RULE_TEXT,
  phoneCheckMark,
  phoneProblem,
  sendCodeLabel,
  tickCooldowns,
  type LoginFields,
} from "./loginRules";

describe("loginFailureText", () => {
  it.each([
    [
      "a connection failure names the address",
      new TypeError("Failed to fetch"),
      "http://10.0.0.2:8080",
      "无法连接服务器，请检查服务端是否启动、服务器地址是否正确（当前地址：http://10.0.0.2:8080，可在设置 → 服务连接中修改）",
    ],
    [
      "an empty address is said to be empty",
      new TypeError("Failed to fetch"),
      "  ",
      "无法连接服务器，请检查服务端是否启动、服务器地址是否正确（当前地址：未填写，可在设置 → 服务连接中修改）",
    ],
    ["the service's own text stands alone", new ApiError("手机号或密码错误", 200, "/api/auth/login", 400), "http://x", "手机号或密码错误"],
  ])("%s", (_name, error, address, text) => {
    expect(loginFailureText(error, address)).toBe(text);
  });
});

describe("phoneProblem", () => {
  it.each([
    ["", "请输入手机号", "请输入手机号"],
    ["", "请先输入手机号", "请先输入手机号"],
    ["1380013800", "请输入手机号", PHONE_RULE_TEXT],
    ["12800138000", "请输入手机号", PHONE_RULE_TEXT],
    ["13800138000", "请输入手机号", ""],
  ])("%j", (phone, emptyText, problem) => {
    expect(phoneProblem(phone, emptyText)).toBe(problem);
  });
});

describe("formProblem", () => {
  const login: LoginFields = {
    mode: "login",
    usesPassword: true,
    usesCode: false,
    password: "secret1",
    nickname: "",
    confirmPassword: "",
    code: "",
  };
  const register: LoginFields = {
    mode: "register",
    usesPassword: false,
    usesCode: true,
    password: "secret1",
    nickname: "昵称",
    confirmPassword: "secret1",
    code: "1234",
  };
  it.each<[string, LoginFields, string]>([
    ["a good password sign-in", login, ""],
    ["a short password", { ...login, password: "12345" }, "密码至少需要 6 位"],
    ["a code sign-in asks no password", { ...login, usesPassword: false, usesCode: true, password: "", code: "1234" }, ""],
    ["a code sign-in without a code", { ...login, usesPassword: false, usesCode: true, password: "", code: "  " }, "请输入验证码"],
    ["a good registration", register, ""],
    ["a registration with a short password", { ...register, password: "1", confirmPassword: "1" }, "密码至少需要 6 位"],
    ["a nickname of 51 characters", { ...register, nickname: "a".repeat(51) }, "昵称长度不能超过 50 位"],
    ["a nickname of 50 characters and blanks", { ...register, nickname: ` ${"a".repeat(50)} ` }, ""],
    ["passwords that differ", { ...register, confirmPassword: "secret2" }, "两次输入的密码不一致"],
    ["the password is checked before the code", { ...register, password: "1", confirmPassword: "1", code: "" }, "密码至少需要 6 位"],
    ["a registration without a code", { ...register, code: "" }, "请输入验证码"],
  ])("%s", (_name, fields, problem) => {
    expect(formProblem(fields)).toBe(problem);
  });
});

describe("the code button", () => {
  it.each([
    [0, false, "发送验证码"],
    [0, true, "发送中..."],
    [42, true, "42s"],
    [1, false, "1s"],
  ])("cooldown %d, sending %s: %s", (cooldown, sending, label) => {
    expect(sendCodeLabel(cooldown, sending)).toBe(label);
  });

  it("counts every running cooldown down to zero, no further", () => {
    expect(tickCooldowns({ login: 2, register: 0 })).toEqual({ login: 1, register: 0 });
    expect(tickCooldowns({ login: 1, register: 60 })).toEqual({ login: 0, register: 59 });
  });
});

describe("phoneCheckMark", () => {
  it.each([
    ["idle", { state: "idle", phone: "13800138000" }, "13800138000", null],
    ["checking the typed phone", { state: "checking", phone: "13800138000" }, " 13800138000 ", "checking"],
    ["available", { state: "available", phone: "13800138000" }, "13800138000", "available"],
    ["registered", { state: "registered", phone: "13800138000" }, "13800138000", "registered"],
    ["a check of another phone", { state: "available", phone: "13800138000" }, "13800138001", null],
  ] as const)("%s", (_name, check, typed, mark) => {
    expect(phoneCheckMark(check, typed)).toBe(mark);
  });
});
