import { Clock3, Disc3, HardDrive, Heart, ListMusic, Music2, Pause, Play, Users } from "lucide-react";
import type { Playlist, Song } from "../../api";
import type { RecentPlay } from "../../player/store/persistence";
import type { PlayableSong } from "../../shared/songs";
import { singerDisplayName } from "../../shared/playerHelpers";
import {
  formatPlayedAt,
  meterWidth,
  OVER_QUOTA_TEXT,
  RECENT_OVERVIEW_SIZE,
  songSubtitle,
  type UserCenterSummary,
} from "../userCenterRules";
import { usePlayProgress } from "../useUserCenterPage";
import { NowPlayingCover, PreviewPlaylistCover, PreviewSongCover } from "./SongCovers";

/** The playing song's progress bar: the one part of the overview that follows the position. */
function NowPlayingProgress() {
  const progress = usePlayProgress();
  return (
    <div className="user-progress">
      <span style={{ width: `${progress}%` }} />
    </div>
  );
}

export function StatTile({ icon: Icon, label, value }: { icon: typeof Heart; label: string; value: string }) {
  return (
    <div className="user-stat-tile">
      <span>
        <Icon size={15} />
        {label}
      </span>
      <strong title={value}>{value}</strong>
    </div>
  );
}

export interface OverviewProps {
  summary: UserCenterSummary;
  statsLoading: boolean;
  meLoading: boolean;
  favoritesLoading: boolean;
  playlistsLoading: boolean;
  songCount: number;
  albumCount: number;
  currentSong: PlayableSong | null;
  playing: boolean;
  recent: RecentPlay[];
  onTogglePlaying: () => void;
  onOpenImmersive: () => void;
  onPlay: (song: PlayableSong) => void;
  onManageSpaces: () => void;
}

export function Overview(props: OverviewProps) {
  const { summary, statsLoading, meLoading, currentSong, recent } = props;
  const loading = "加载中";
  const shown = recent.slice(0, RECENT_OVERVIEW_SIZE);
  return (
    <div className="user-overview-layout">
      <div className="user-overview-panel">
        <StatTile icon={Heart} label="收藏歌曲" value={statsLoading || props.favoritesLoading ? loading : `${summary.favoriteCount} 首`} />
        <StatTile
          icon={ListMusic}
          label="我的歌单"
          value={statsLoading || props.playlistsLoading ? loading : `${summary.playlistCount} 个`}
        />
        <StatTile icon={Music2} label="空间歌曲" value={statsLoading ? loading : `${props.songCount} 首`} />
        <StatTile icon={Disc3} label="空间专辑" value={statsLoading ? loading : `${props.albumCount} 张`} />
        <StatTile icon={Users} label="当前空间" value={statsLoading ? loading : summary.spaceName} />
      </div>
      <div className="user-home-card">
        <div className="user-card-head">
          <div>
            <h2>空间容量</h2>
            <p>{summary.spaceName === "-" ? "当前空间容量概览" : `当前空间：${summary.spaceName}`}</p>
          </div>
          <HardDrive size={20} />
        </div>
        <div className="user-capacity-meter">
          <span style={{ width: `${meterWidth(summary.usagePercent)}%` }} />
        </div>
        <div className="user-capacity-texts">
          <span>
            {summary.usedText} / {summary.limitText}
          </span>
          <span>{statsLoading || meLoading ? loading : `${Math.round(summary.usagePercent)}%`}</span>
        </div>
        {summary.overQuota && <p className="user-capacity-warning">{OVER_QUOTA_TEXT}</p>}
        <button type="button" className="ghost-button" onClick={props.onManageSpaces}>
          管理空间
        </button>
      </div>
      <div className="user-card user-wide">
        <div className="user-card-head">
          <div>
            <h2>正在播放</h2>
            <p>{currentSong ? "从这里快速回到当前音乐" : "还没有选择歌曲"}</p>
          </div>
        </div>
        {currentSong ? (
          <div className="user-now-playing">
            <NowPlayingCover song={currentSong} />
            <div className="user-now-playing-text">
              <strong>{currentSong.title}</strong>
              <span>{singerDisplayName(currentSong)}</span>
              <NowPlayingProgress />
            </div>
            <div className="user-now-playing-actions">
              <button type="button" className="primary-button" onClick={props.onTogglePlaying}>
                {props.playing ? <Pause size={15} /> : <Play size={15} />}
                {props.playing ? "暂停" : "播放"}
              </button>
              <button type="button" className="ghost-button" onClick={props.onOpenImmersive}>
                打开沉浸页
              </button>
            </div>
          </div>
        ) : (
          <p className="user-card-empty">去云端音乐库或我的音乐选择一首歌开始播放。</p>
        )}
      </div>
      <div className="user-card user-wide">
        <div className="user-card-head">
          <div>
            <h2>最近听过</h2>
            <p>{shown.length > 0 ? "留住刚刚路过耳朵的歌" : "播放后会在这里留下足迹"}</p>
          </div>
        </div>
        {shown.length > 0 ? (
          <div className="user-compact-list">
            {shown.map((entry) => (
              <button
                key={`${entry.song.id}-${entry.playedAt}`}
                type="button"
                className="user-compact-song-item"
                onClick={() => props.onPlay(entry.song)}
              >
                <PreviewSongCover song={entry.song} />
                <span className="user-song-text">
                  <strong>{entry.song.title}</strong>
                  <span>{singerDisplayName(entry.song)}</span>
                </span>
              </button>
            ))}
          </div>
        ) : (
          <p className="user-card-empty">最近播放会自动记录在本机，不额外打扰你。</p>
        )}
      </div>
    </div>
  );
}

export function ListeningTab({ recent, onPlay }: { recent: RecentPlay[]; onPlay: (song: PlayableSong) => void }) {
  return (
    <div className="user-card">
      <div className="user-card-head">
        <div>
          <h2>最近播放</h2>
          <p>按播放时间保存在本机，切换空间时只展示当前空间可用的云端歌曲。</p>
        </div>
        <Clock3 size={20} />
      </div>
      {recent.length === 0 ? (
        <p className="user-card-empty">还没有最近播放记录，去放一首歌试试。</p>
      ) : (
        <div className="user-song-list">
          {recent.map((entry) => (
            <button key={`${entry.song.id}-${entry.playedAt}`} type="button" className="user-song-row" onClick={() => onPlay(entry.song)}>
              <PreviewSongCover song={entry.song} />
              <span className="user-song-text">
                <strong>{entry.song.title}</strong>
                <span>{songSubtitle(entry.song)}</span>
              </span>
              <span className="user-song-time">{formatPlayedAt(entry.playedAt)}</span>
            </button>
          ))}
        </div>
      )}
    </div>
  );
}

export function FavoritesTab({ songs, loading, onShowAll }: { songs: Song[]; loading: boolean; onShowAll: () => void }) {
  return (
    <div className="user-card">
      <div className="user-card-head">
        <div>
          <h2>最近收藏</h2>
          <p>这里只展示预览，批量播放和管理仍在“我的音乐”。</p>
        </div>
        <button type="button" className="ghost-button" onClick={onShowAll}>
          查看全部
        </button>
      </div>
      {loading ? (
        <p className="user-card-empty">加载收藏中...</p>
      ) : songs.length === 0 ? (
        <p className="user-card-empty">当前空间还没有收藏歌曲。</p>
      ) : (
        <div className="user-song-list">
          {songs.map((song) => (
            <div key={song.id} className="user-song-row">
              <PreviewSongCover song={{ ...song, sourceType: "cloud" }} />
              <span className="user-song-text">
                <strong>{song.title}</strong>
                <span>{songSubtitle(song)}</span>
              </span>
            </div>
          ))}
        </div>
      )}
    </div>
  );
}

export function PlaylistsTab({
  playlists,
  loading,
  onManage,
  onOpen,
}: {
  playlists: Playlist[];
  loading: boolean;
  onManage: () => void;
  onOpen: (playlistId: number) => void;
}) {
  return (
    <div className="user-card">
      <div className="user-card-head">
        <div>
          <h2>我的歌单</h2>
          <p>常用歌单可以从这里快速进入，复杂管理继续放在“我的音乐”。</p>
        </div>
        <button type="button" className="ghost-button" onClick={onManage}>
          管理歌单
        </button>
      </div>
      {loading ? (
        <p className="user-card-empty">加载歌单中...</p>
      ) : playlists.length === 0 ? (
        <p className="user-card-empty">当前空间还没有歌单。</p>
      ) : (
        <div className="user-playlist-grid">
          {playlists.map((playlist) => (
            <button key={playlist.id} type="button" className="user-playlist-card" onClick={() => onOpen(playlist.id)}>
              <PreviewPlaylistCover playlist={playlist} />
              <strong>{playlist.name}</strong>
              <span>{playlist.songCount ?? 0} 首歌曲</span>
            </button>
          ))}
        </div>
      )}
    </div>
  );
}
