import type { FormEvent } from "react";
import { MessageSquareText } from "lucide-react";
import { FEEDBACK_LIMITS, FEEDBACK_TYPES } from "../accountRules";
import type { SettingsPageModel } from "../useSettingsPage";

export function FeedbackTab({ feedback }: { feedback: SettingsPageModel["feedback"] }) {
  const { form, edit, error, submitting } = feedback;
  const submit = (event: FormEvent) => void feedback.submit(event);

  return (
    <section className="settings-card">
      <h2>意见反馈</h2>
      <p className="settings-card-note">
        这里用于提交系统问题、体验建议、订阅支付疑问等；如果是具体歌曲/歌手/专辑侵权，请在内容右键菜单里使用“举报”。
      </p>
      <form className="settings-row-stack" onSubmit={submit}>
        <div className="feedback-type-grid">
          {FEEDBACK_TYPES.map((type) => (
            <button
              key={type.value}
              type="button"
              className={form.type === type.value ? "active" : ""}
              aria-pressed={form.type === type.value}
              onClick={() => edit({ type: type.value })}
            >
              <strong>{type.label}</strong>
              <span>{type.description}</span>
            </button>
          ))}
        </div>
        <label className="settings-field">
          标题
          <input
            value={form.title}
            maxLength={FEEDBACK_LIMITS.title}
            placeholder="简单描述一下问题或建议"
            onChange={(event) => edit({ title: event.target.value })}
          />
        </label>
        <label className="settings-field">
          详细说明
          <textarea
            value={form.content}
            maxLength={FEEDBACK_LIMITS.content}
            placeholder="可以写复现步骤、期望效果、当前不舒服的地方，越具体越好。"
            onChange={(event) => edit({ content: event.target.value })}
          />
        </label>
        <label className="settings-field">
          联系方式（可选）
          <input
            value={form.contact}
            maxLength={FEEDBACK_LIMITS.contact}
            placeholder="微信、邮箱或手机号，方便需要时追问"
            onChange={(event) => edit({ contact: event.target.value })}
          />
        </label>
        {error && <div className="settings-error">{error}</div>}
        <button type="submit" className="primary-button" disabled={submitting}>
          <MessageSquareText size={16} />
          {submitting ? "提交中..." : "提交反馈"}
        </button>
      </form>
    </section>
  );
}
