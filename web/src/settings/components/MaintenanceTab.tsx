import { useEffect, useState } from "react";
import { formatErrorMessage } from "../../api";
import { useLocalLibraryStore } from "../../local/LocalLibraryStore";
import { clearLocalMetadata, localMetadataStats } from "../../tags";
import {
  EMPTY_METADATA_STATS,
  LOCAL_METADATA_CLEARED_TEXT,
  metadataSummaryText,
  reindexDoneText,
  reindexFailedText,
  type MetadataStats,
} from "../settingsRules";
import { useReindexLyrics } from "../settingsQueries";

export function MaintenanceTab({ toast }: { toast: (text: string) => void }) {
  const [stats, setStats] = useState<MetadataStats>(EMPTY_METADATA_STATS);
  const [clearing, setClearing] = useState(false);
  const reindex = useReindexLyrics();

  // The statistics load each time the tab is entered; a late answer after leaving is dropped.
  useEffect(() => {
    let shown = true;
    localMetadataStats().then(
      (result) => shown && setStats(result),
      () => shown && setStats(EMPTY_METADATA_STATS),
    );
    return () => {
      shown = false;
    };
  }, []);

  const runReindex = async () => {
    toast("");
    try {
      toast(reindexDoneText(await reindex.mutateAsync()));
    } catch (failure) {
      toast(reindexFailedText(formatErrorMessage(failure)));
    }
  };

  const clearMetadata = async () => {
    setClearing(true);
    try {
      await clearLocalMetadata();
      useLocalLibraryStore.getState().clearRuntimeMetadata();
      setStats(EMPTY_METADATA_STATS);
      toast(LOCAL_METADATA_CLEARED_TEXT);
    } catch (failure) {
      toast(formatErrorMessage(failure));
    } finally {
      setClearing(false);
    }
  };

  return (
    <section className="settings-card">
      <h2>维护工具</h2>
      <div className="settings-block">
        <h3>歌词搜索索引</h3>
        <p>扫描当前空间里已有歌词文件但尚未写入搜索正文的歌曲，把歌词内容回填到服务端索引字段。适合旧数据迁移后执行。</p>
        <button type="button" className="ghost-button" disabled={reindex.isPending} onClick={runReindex}>
          {reindex.isPending ? "回填中..." : "回填歌词索引"}
        </button>
      </div>
      <div className="settings-block">
        <h3>本地音乐元信息缓存</h3>
        <p>{metadataSummaryText(stats)}</p>
        <button type="button" className="ghost-button" disabled={clearing} onClick={clearMetadata}>
          {clearing ? "清理中..." : "清理本地元信息"}
        </button>
      </div>
    </section>
  );
}
