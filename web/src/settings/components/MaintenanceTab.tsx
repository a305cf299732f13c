import { metadataSummaryText } from "../settingsRules";
import type { SettingsPageModel } from "../useSettingsPage";

export function MaintenanceTab({ maintenance }: { maintenance: SettingsPageModel["maintenance"] }) {
  const { stats, reindexing, clearing } = maintenance;
  return (
    <section className="settings-card">
      <h2>维护工具</h2>
      <div className="settings-block">
        <h3>歌词搜索索引</h3>
        <p>扫描当前空间里已有歌词文件但尚未写入搜索正文的歌曲，把歌词内容回填到服务端索引字段。适合旧数据迁移后执行。</p>
        <button type="button" className="ghost-button" disabled={reindexing} onClick={() => void maintenance.runReindex()}>
          {reindexing ? "回填中..." : "回填歌词索引"}
        </button>
      </div>
      <div className="settings-block">
        <h3>本地音乐元信息缓存</h3>
        <p>{metadataSummaryText(stats)}</p>
        <button type="button" className="ghost-button" disabled={clearing} onClick={() => void maintenance.clearMetadata()}>
          {clearing ? "清理中..." : "清理本地元信息"}
        </button>
      </div>
    </section>
  );
}
