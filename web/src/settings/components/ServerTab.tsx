import { PRODUCTION_BASE_URL } from "../../api";
import type { SettingsPageModel } from "../useSettingsPage";

/** The service address: saved, tested, or set to one of the two presets. */
export function ServerTab({ server }: { server: SettingsPageModel["server"] }) {
  const { address, setAddress, success, error, testing } = server;
  return (
    <form className="settings-card" onSubmit={server.save}>
      <h2>服务连接</h2>
      <label className="settings-field">
        服务器地址
        <input value={address} placeholder={PRODUCTION_BASE_URL} onChange={(event) => setAddress(event.target.value)} />
      </label>
      <div className="settings-actions">
        <button type="submit" className="primary-button">
          保存
        </button>
        <button type="button" className="ghost-button" disabled={testing} onClick={() => void server.test()}>
          {testing ? "检测中..." : "测试连接"}
        </button>
        <button type="button" className="ghost-button" onClick={server.useLocal}>
          本机地址
        </button>
        <button type="button" className="ghost-button" onClick={server.useProduction}>
          正式服务
        </button>
      </div>
      {success && <div className="settings-success">{success}</div>}
      {error && <div className="settings-error">{error}</div>}
    </form>
  );
}
