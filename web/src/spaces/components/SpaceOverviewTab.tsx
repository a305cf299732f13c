import { Bell, HardDrive, Music2, Users } from "lucide-react";
import type { ReactNode } from "react";
import { listItems, type Song } from "../../api";
import { toPlayerEntries } from "../../shared/songs";
import { usePlayerStore } from "../../player/store/playerStore";
import { ArtworkImage } from "../../shared/components/ArtworkImage";
import { songCoverUrl } from "../../shared/playerHelpers";
import { activityCountText, activityTimeText, isOpenableActivity } from "../activityRules";
import { overviewFigures } from "../spaceRules";
import type { SpaceDetailModel } from "../useSpaceDetailPage";

function Figure({ icon, label, value, children }: { icon: ReactNode; label: string; value: ReactNode; children?: ReactNode }) {
  return (
    <div className="space-overview-card">
      {icon}
      <span>{label}</span>
      <strong>{value}</strong>
      {children}
    </div>
  );
}

export function SpaceOverviewTab({ page, onResize }: { page: SpaceDetailModel; onResize: () => void }) {
  const space = page.space!;
  const { isCurrent } = page;
  const stats = isCurrent ? page.statsQuery.data : undefined;
  const statsLoading = isCurrent && page.statsQuery.isPending;
  const songs: Song[] = isCurrent && page.recentQuery.data ? listItems(page.recentQuery.data) : [];
  const members = page.membersQuery;
  const { shown, hasMore } = page.activities;
  const activitiesLoading = page.activitiesQuery.isPending;

  const figures = overviewFigures({
    stats,
    statsLoading,
    space,
    members: { pending: members.isPending, failed: members.isError, count: members.data?.length },
  });
  const activityCount = activitiesLoading ? "加载中" : activityCountText(shown.length, hasMore);

  const play = (index: number) => {
    const queue = toPlayerEntries(songs);
    usePlayerStore.getState().setCurrentSong(queue[index]!, queue);
  };

  return (
    <div className="space-overview">
      <div className="space-overview-grid">
        <Figure icon={<Music2 size={16} aria-hidden />} label="歌曲数量" value={figures.songs} />
        <Figure icon={<Music2 size={16} aria-hidden />} label="歌手 / 专辑" value={figures.singersAndAlbums} />
        <Figure icon={<Music2 size={16} aria-hidden />} label="歌单 / 收藏" value={figures.playlistsAndFavorites} />
        <Figure icon={<HardDrive size={16} aria-hidden />} label="容量使用" value={figures.storage}>
          {page.owner && (
            <button type="button" className="space-overview-action" onClick={onResize}>
              调整容量
            </button>
          )}
        </Figure>
        <Figure icon={<Users size={16} aria-hidden />} label="成员数量" value={figures.members} />
        <Figure icon={<Bell size={16} aria-hidden />} label="最近动态" value={activityCount} />
      </div>

      <section className="space-recent">
        <div className="space-section-head">
          <div>
            <h2>最近上传</h2>
            <p>
              {!isCurrent ? "切换到这个空间后，可以查看它的最新歌曲" : songs.length > 0 ? "空间里最新加入的歌曲" : "上传歌曲后会出现在这里"}
            </p>
          </div>
          <button type="button" className="ghost-button" disabled={page.switching} onClick={() => void page.goToLibrary()}>
            {isCurrent ? "去乐库" : page.switching ? "切换中..." : "切换后去乐库"}
          </button>
        </div>
        {isCurrent ? (
          page.recentQuery.isPending ? (
            <div className="empty-panel">加载最近歌曲中...</div>
          ) : songs.length === 0 ? (
            <div className="empty-panel">当前空间还没有歌曲。</div>
          ) : (
            <div className="space-recent-grid">
              {songs.map((song, index) => (
                <button key={song.id} type="button" className="space-recent-song" onClick={() => play(index)}>
                  <span className="space-recent-cover">
                    <ArtworkImage src={songCoverUrl(song)} kind="song" text={song.title} />
                  </span>
                  <span className="space-recent-text">
                    <strong>{song.title}</strong>
                    <span>
                      {song.singerName || "未知歌手"}
                      {song.albumTitle || song.albumName ? ` · ${song.albumTitle || song.albumName}` : ""}
                    </span>
                  </span>
                </button>
              ))}
            </div>
          )
        ) : (
          <div className="space-recent-locked">
            <strong>切换到此空间后查看最近上传</strong>
            <p>歌曲接口会按当前空间读取数据，为避免展示错空间内容，需要先切换空间。</p>
            <button type="button" className="primary-button" disabled={page.switching} onClick={() => void page.switchToShown()}>
              {page.switching ? "切换中..." : "切换到此空间"}
            </button>
          </div>
        )}
      </section>

      <section className="space-overview-activity">
        <div className="space-section-head">
          <div>
            <h2>最新动态</h2>
            <p>{shown.length > 0 ? "协作记录会沉淀在这里" : "还没有协作记录"}</p>
          </div>
          <button type="button" className="ghost-button" onClick={() => page.setTab("activity")}>
            查看全部
          </button>
        </div>
        {activitiesLoading ? (
          <div className="empty-panel">加载动态中...</div>
        ) : shown.length === 0 ? (
          <div className="empty-panel">成员上传、编辑、邀请等记录会出现在这里。</div>
        ) : (
          <div className="space-overview-activity-list">
            {shown.slice(0, 4).map((entry) => (
              <button
                key={entry.id}
                type="button"
                className="space-overview-activity-item"
                disabled={!isOpenableActivity(entry) || page.openingId !== null}
                onClick={() => void page.openActivityTarget(entry)}
              >
                <span className="space-activity-dot" aria-hidden />
                <span className="space-activity-text">
                  <strong>{entry.title}</strong>
                  <span>{activityTimeText(entry)}</span>
                </span>
              </button>
            ))}
          </div>
        )}
      </section>
    </div>
  );
}
