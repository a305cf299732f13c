import { Activity, Captions, Download, Heart, ListMusic, ListPlus, Pause, Play, SkipBack, SkipForward, Volume2 } from "lucide-react";
import { useRef } from "react";
import { PlayModeMenu } from "../../player/components/PlayModeMenu";
import { useDrawnProgress } from "../../player/components/useDrawnProgress";
import { usePlayerStore } from "../../player/store";
import { formatDuration } from "../../shared/format";
import { useWhileVisible } from "../../shared/usePageVisible";
import { playModeInfo } from "../../shared/playerHelpers";
import { NO_DRAG } from "../../native/dragRegion";
import { IMMERSIVE_EFFECTS } from "../immersiveRules";
import type { ImmersiveModel } from "../useImmersivePage";

/** Favourite, add to a playlist and download, with the message they leave. */
function SongButtons({ model }: { model: ImmersiveModel }) {
  const {
    cloudId,
    favorited,
    toggleFavorite,
    popover,
    groupRefs,
    togglePopover,
    playlists,
    addToPlaylist,
    setPopover,
    showMessage,
    message,
  } = model;
  return (
    <div className="immersive-bar-left">
      {cloudId !== null && (
        <button
          type="button"
          className={`immersive-icon-button${favorited ? " active" : ""}`}
          title={favorited ? "取消收藏" : "收藏"}
          aria-label={favorited ? "取消收藏" : "收藏"}
          onClick={() => cloudId !== null && toggleFavorite.mutate({ songId: cloudId, favorited })}
        >
          <Heart size={18} fill={favorited ? "currentColor" : "none"} />
        </button>
      )}
      <div className="immersive-popover-group" ref={groupRefs.playlist}>
        <button
          type="button"
          className="immersive-icon-button"
          title="加入歌单"
          aria-label="加入歌单"
          disabled={cloudId === null}
          onClick={() => togglePopover("playlist")}
        >
          <ListPlus size={18} />
        </button>
        {popover === "playlist" && cloudId !== null && (
          <div className="immersive-popover immersive-playlist-picker" role="menu">
            {playlists.isPending ? (
              <div className="immersive-popover-note">加载中...</div>
            ) : (playlists.data ?? []).length === 0 ? (
              <div className="immersive-popover-note">暂无歌单</div>
            ) : (
              (playlists.data ?? []).map((playlist) => (
                <button
                  key={playlist.id}
                  type="button"
                  role="menuitem"
                  onClick={() =>
                    addToPlaylist.mutate(
                      { playlistId: playlist.id, songId: cloudId },
                      {
                        onSuccess: () => {
                          setPopover(null);
                          showMessage("已加入歌单");
                        },
                      },
                    )
                  }
                >
                  {playlist.name}
                </button>
              ))
            )}
          </div>
        )}
      </div>
      <button
        type="button"
        className="immersive-icon-button"
        title="下载"
        aria-label="下载"
        disabled={cloudId === null}
        onClick={() => void model.download()}
      >
        <Download size={18} />
      </button>
      {message && (
        <span className="immersive-message" role="status">
          {message}
        </span>
      )}
    </div>
  );
}

/** The play mode, previous, play or pause, next and the volume. */
function PlaybackButtons({ model }: { model: ImmersiveModel }) {
  const { player, popover, groupRefs, togglePopover, setPopover } = model;
  const { playing, volume, playMode } = player;
  const modeInfo = playModeInfo(playMode);
  const ModeIcon = modeInfo.icon;
  return (
    <div className="immersive-bar-center">
      <div className="immersive-popover-group" ref={groupRefs.mode}>
        <button
          type="button"
          className="immersive-icon-button"
          title={modeInfo.label}
          aria-label={modeInfo.label}
          onClick={() => togglePopover("mode")}
        >
          <ModeIcon size={18} />
        </button>
        {popover === "mode" && (
          <PlayModeMenu
            className="immersive-popover"
            current={playMode}
            onChoose={(mode) => {
              player.setPlayMode(mode);
              setPopover(null);
            }}
          />
        )}
      </div>
      <button type="button" className="immersive-icon-button" title="上一曲" aria-label="上一曲" onClick={() => player.playPrev()}>
        <SkipBack size={20} />
      </button>
      <button
        type="button"
        className="immersive-play-button"
        title="播放/暂停"
        aria-label="播放/暂停"
        onClick={() => player.togglePlaying()}
      >
        {playing ? <Pause size={22} /> : <Play size={22} />}
      </button>
      <button type="button" className="immersive-icon-button" title="下一曲" aria-label="下一曲" onClick={() => player.playNext()}>
        <SkipForward size={20} />
      </button>
      <div className="immersive-popover-group" ref={groupRefs.volume}>
        <button type="button" className="immersive-icon-button" title="音量" aria-label="音量" onClick={() => togglePopover("volume")}>
          <Volume2 size={18} />
        </button>
        {popover === "volume" && (
          <div className="immersive-popover immersive-volume">
            <input
              type="range"
              aria-label="音量"
              min={0}
              max={1}
              step={0.01}
              value={volume}
              style={{ ["--volume" as string]: `${Math.round(volume * 100)}%` }}
              onChange={(event) => player.setVolume(Number(event.target.value))}
            />
            <span>{Math.round(volume * 100)}%</span>
          </div>
        )}
      </div>
    </div>
  );
}

/** The effect, the desktop lyrics and the queue. */
function ViewButtons({ model }: { model: ImmersiveModel }) {
  const { player, popover, groupRefs, togglePopover, setPopover, effect, setEffect, queueButtonRef } = model;
  const { desktopLyricsOpen, queueOpen } = player;
  return (
    <div className="immersive-bar-right">
      <div className="immersive-popover-group" ref={groupRefs.effect}>
        <button
          type="button"
          className={`immersive-icon-button${effect !== "none" ? " active" : ""}`}
          title="视觉效果"
          aria-label="视觉效果"
          onClick={() => togglePopover("effect")}
        >
          <Activity size={18} />
        </button>
        {popover === "effect" && (
          <div className="immersive-popover immersive-effect-popover" role="menu">
            {IMMERSIVE_EFFECTS.map((option) => (
              <button
                key={option.value}
                type="button"
                role="menuitemradio"
                aria-checked={option.value === effect}
                className={option.value === effect ? "active" : undefined}
                onClick={() => {
                  setEffect(option.value);
                  setPopover(null);
                }}
              >
                {option.label}
              </button>
            ))}
          </div>
        )}
      </div>
      <button
        type="button"
        className={`immersive-icon-button${desktopLyricsOpen ? " active" : ""}`}
        title="桌面歌词"
        aria-label="桌面歌词"
        onClick={() => player.toggleDesktopLyrics()}
      >
        <Captions size={18} />
      </button>
      <button
        type="button"
        ref={queueButtonRef}
        className={`immersive-icon-button${queueOpen ? " active" : ""}`}
        title="播放队列"
        aria-label="播放队列"
        onClick={() => player.toggleQueue()}
      >
        <ListMusic size={18} />
      </button>
    </div>
  );
}

/**
 * The one part of the bar that follows the position, several times a second while a song
 * plays: the times render when their text changes, the slider is drawn outside rendering.
 */
function ProgressRow({ onSeek }: { onSeek: (seconds: number) => void }) {
  const sliderRef = useRef<HTMLInputElement | null>(null);
  useDrawnProgress(sliderRef, immersiveSlider);
  return (
    <div className="immersive-progress">
      <ProgressElapsed />
      <input
        ref={sliderRef}
        type="range"
        aria-label="播放进度"
        min={0}
        step={0.1}
        onChange={(event) => onSeek(Number(event.target.value))}
      />
      <ProgressDuration />
    </div>
  );
}

// The times on their own: a render of the slider's element rewrites some of its attributes.
function ProgressElapsed() {
  const elapsed = useWhileVisible(usePlayerStore, (s) =>
    formatDuration(Math.min(s.currentTime, (s.duration > 0 ? s.duration : 0) || s.currentTime)),
  );
  return <span>{elapsed}</span>;
}

function ProgressDuration() {
  const duration = useWhileVisible(usePlayerStore, (s) => (s.duration > 0 ? s.duration : 0));
  return <span>{formatDuration(duration)}</span>;
}

function immersiveSlider(currentTime: number, duration: number) {
  const shownDuration = duration > 0 ? duration : 0;
  return { max: shownDuration, value: Math.min(currentTime, shownDuration) };
}

export function ImmersiveBottomBar({ model, onSeek }: { model: ImmersiveModel; onSeek: (seconds: number) => void }) {
  return (
    <div className="immersive-bottom-zone">
      {/* The bar is all controls: a press on it, even between them, never moves the window. */}
      <footer className="immersive-bottom-bar" {...NO_DRAG}>
        <div className="immersive-bar-row">
          <SongButtons model={model} />
          <PlaybackButtons model={model} />
          <ViewButtons model={model} />
        </div>
        <ProgressRow onSeek={onSeek} />
      </footer>
    </div>
  );
}
