import type { LoginType } from "../../api";

const METHODS: ReadonlyArray<[LoginType, string]> = [
  ["password", "密码登录"],
  ["captcha", "验证码登录"],
];

export function LoginMethodTabs({ value, onChange }: { value: LoginType; onChange: (next: LoginType) => void }) {
  return (
    <div className="login-method-tabs" role="tablist" aria-label="登录方式">
      {METHODS.map(([method, label]) => (
        <button
          key={method}
          type="button"
          role="tab"
          aria-selected={value === method}
          className={value === method ? "active" : ""}
          onClick={() => onChange(method)}
        >
          {label}
        </button>
      ))}
    </div>
  );
}
