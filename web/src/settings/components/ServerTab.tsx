import { useState, type FormEvent } from "react";
import { checkServerHealth, formatErrorMessage, getBaseUrl, PRODUCTION_BASE_URL, setBaseUrl } from "../../api";
import {
  addressSavedText,
  healthFailureText,
  healthReplyText,
  LOCAL_SERVICE_ADDRESS,
  localPresetText,
  productionPresetText,
} from "../settingsRules";

/** The service address: saved, tested, or set to one of the two presets. */
export function ServerTab() {
  const [address, setAddress] = useState(getBaseUrl);
  const [success, setSuccess] = useState("");
  const [error, setError] = useState("");
  const [testing, setTesting] = useState(false);

  const apply = (text: string, message: (address: string) => string) => {
    setBaseUrl(text);
    const applied = getBaseUrl();
    setAddress(applied);
    setError("");
    setSuccess(message(applied));
  };

  const save = (event: FormEvent) => {
    event.preventDefault();
    apply(address, addressSavedText);
  };

  const test = async () => {
    setTesting(true);
    setSuccess("");
    setError("");
    const typed = address;
    try {
      const health = await checkServerHealth(typed);
      setBaseUrl(health.baseUrl);
      setAddress(getBaseUrl());
      setSuccess(healthReplyText(health.status, health.baseUrl));
    } catch (failure) {
      setError(healthFailureText(formatErrorMessage(failure), typed));
    } finally {
      setTesting(false);
    }
  };

  return (
    <form className="settings-card" onSubmit={save}>
      <h2>服务连接</h2>
      <label className="settings-field">
        服务器地址
        <input value={address} placeholder={PRODUCTION_BASE_URL} onChange={(event) => setAddress(event.target.value)} />
      </label>
      <div className="settings-actions">
        <button type="submit" className="primary-button">
          保存
        </button>
        <button type="button" className="ghost-button" disabled={testing} onClick={test}>
          {testing ? "检测中..." : "测试连接"}
        </button>
        <button type="button" className="ghost-button" onClick={() => apply(LOCAL_SERVICE_ADDRESS, localPresetText)}>
          本机地址
        </button>
        <button type="button" className="ghost-button" onClick={() => apply(PRODUCTION_BASE_URL, productionPresetText)}>
          正式服务
        </button>
      </div>
      {success && <div className="settings-success">{success}</div>}
      {error && <div className="settings-error">{error}</div>}
    </form>
  );
}
