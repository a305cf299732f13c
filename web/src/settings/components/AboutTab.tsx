import { ABOUT_ROWS } from "../settingsRules";

export function AboutTab() {
  return (
    <section className="settings-card">
      <h2>关于</h2>
      <dl className="settings-about">
        {ABOUT_ROWS.map((row) => (
          <div key={row.label} style={{ display: "contents" }}>
            <dt>{row.label}</dt>
            <dd>{row.value}</dd>
          </div>
        ))}
      </dl>
    </section>
  );
}
