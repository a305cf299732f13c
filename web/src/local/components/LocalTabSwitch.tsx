import { Download, Music } from "lucide-react";
import type { LocalTab } from "../localRules";

export function LocalTabSwitch({ tab, onTab }: { tab: LocalTab; onTab: (tab: LocalTab) => void }) {
  return (
    <div className="local-tab-switch" role="tablist">
      <button
        type="button"
        role="tab"
        aria-selected={tab === "local"}
        className={tab === "local" ? "active" : ""}
        onClick={() => onTab("local")}
      >
        <Music size={16} />
        本地音乐
      </button>
      <button
        type="button"
        role="tab"
        aria-selected={tab === "downloads"}
        className={tab === "downloads" ? "active" : ""}
        onClick={() => onTab("downloads")}
      >
        <Download size={16} />
        下载音乐
      </button>
    </div>
  );
}
