import { Captions, Download, Heart, ListMusic, Pause, Play, SkipBack, SkipForward, Volume2 } from "lucide-react";
import { useRef, type ReactNode } from "react";
import { formatDuration } from "../../shared/format";
import { playModeInfo, singerDisplayName } from "../../shared/playerHelpers";
import { usePlayerStore } from "../store/playerStore";
import { PlayModeMenu } from "./PlayModeMenu";
import { QueueCover } from "./QueueDrawer";
import { barProgress, songMetaLine } from "./playerBarRules";
import { seekTo } from "./usePageAudioEngine";
import { useDrawnProgress } from "./useDrawnProgress";
import { useWhileVisible } from "../../shared/usePageVisible";
import type { PlayerBarModel } from "./usePlayerBar";

const actions = usePlayerStore.getState;

/** The cover that opens the immersive view, the title and the line under it. */
export function NowPlaying({ model, onPageChange }: { model: PlayerBarModel; onPageChange?: (page: "library-singer-detail") => void }) {
  const { currentSong, notice, openSinger } = model;
  const title = currentSong ? String(currentSong.title ?? "") : "";
  let meta: ReactNode;
  switch (songMetaLine(notice, currentSong)) {
    case "notice":
      meta = <span className="player-notice">{notice}</span>;
      break;
    case "hint":
      meta = "从云端或本地音乐库选择一首歌";
      break;
    case "singerLink":
      meta = (
        <button
          type="button"
          className="singer-link"
          onClick={() => {
            openSinger({ id: Number(currentSong?.singerId), name: String(currentSong?.singerName) });
            onPageChange?.("library-singer-detail");
          }}
        >
          {singerDisplayName(currentSong)}
        </button>
      );
      break;
    case "singer":
      meta = singerDisplayName(currentSong);
  }
  return (
    <div className="now-playing">
      <button
        type="button"
        className="cover-thumb cover-button"
        title="打开沉浸播放页"
        disabled={!currentSong}
        onClick={() => actions().toggleImmersive(true)}
      >
        {currentSong ? <QueueCover song={currentSong} /> : "-"}
      </button>
      <div className="now-playing-text">
        <div className="song-title">{currentSong ? title : "未选择歌曲"}</div>
        <div className="song-meta">{meta}</div>
      </div>
    </div>
  );
}

/** The play mode, previous, play or pause, next, the volume, and the progress under them. */
export function PlayerCenter({ model }: { model: PlayerBarModel }) {
  const { currentSong, playing, queueLength, volume, playMode, modeOpen, setModeOpen, volumeOpen, setVolumeOpen, modeGroup, volumeGroup } =
    model;
  const modeInfo = playModeInfo(playMode);
  const ModeIcon = modeInfo.icon;
  return (
    <div className="player-center">
      <div className="player-controls">
        <div className="popover-group" ref={modeGroup}>
          <button
            type="button"
            className="icon-button mode-button"
            title={modeInfo.label}
            aria-label={modeInfo.label}
            onClick={() => setModeOpen((open) => !open)}
          >
            <ModeIcon size={18} />
          </button>
          {modeOpen && (
            <PlayModeMenu
              className="mode-popover"
              optionClassName="mode-option"
              current={playMode}
              onChoose={(mode) => {
                actions().setPlayMode(mode);
                setModeOpen(false);
              }}
            />
          )}
        </div>
        <button
          type="button"
          className="icon-button"
          title="上一曲"
          aria-label="上一曲"
          disabled={queueLength === 0}
          onClick={() => actions().playPrev()}
        >
          <SkipBack size={18} />
        </button>
        <button
          type="button"
          className="play-button"
          title="播放/暂停"
          aria-label="播放/暂停"
          disabled={!currentSong}
          onClick={() => actions().togglePlaying()}
        >
          {playing ? <Pause size={20} /> : <Play size={20} />}
        </button>
        <button
          type="button"
          className="icon-button"
          title="下一曲"
          aria-label="下一曲"
          disabled={queueLength === 0}
          onClick={() => actions().playNext()}
        >
          <SkipForward size={18} />
        </button>
        <div className="popover-group" ref={volumeGroup}>
          <button type="button" className="icon-button" title="音量" aria-label="音量" onClick={() => setVolumeOpen((open) => !open)}>
            <Volume2 size={18} />
          </button>
          {volumeOpen && (
            <div className="volume-popover">
              <input
                type="range"
                className="volume-slider"
                aria-label="音量"
                min={0}
                max={1}
                step={0.01}
                value={volume}
                onChange={(event) => actions().setVolume(Number(event.target.value))}
              />
              <span className="volume-value">{Math.round(volume * 100)}%</span>
            </div>
          )}
        </div>
      </div>
      <BarProgress />
    </div>
  );
}

/**
 * The elapsed time, the slider and the duration. The one part of the bar that follows the
 * position, which changes several times a second while a song plays: the times render when
 * their text changes, the slider is drawn outside rendering; a hidden page holds both.
 */
function BarProgress() {
  const sliderRef = useRef<HTMLInputElement | null>(null);
  useDrawnProgress(sliderRef, barSlider);
  return (
    <div className="mini-progress">
      <BarElapsed />
      <input
        ref={sliderRef}
        type="range"
        className="progress-slider"
        aria-label="播放进度"
        min={0}
        step={0.1}
        onChange={(event) => seekTo(Number(event.target.value))}
      />
      <BarDuration />
    </div>
  );
}

// The times on their own: a render of the slider's element rewrites some of its attributes.
function BarElapsed() {
  const elapsed = useWhileVisible(usePlayerStore, (s) => formatDuration(barProgress(s.currentTime, s.duration).position));
  return <span className="progress-time">{elapsed}</span>;
}

function BarDuration() {
  const duration = useWhileVisible(usePlayerStore, (s) => barProgress(0, s.duration).shownDuration);
  return <span className="progress-time">{formatDuration(duration)}</span>;
}

function barSlider(currentTime: number, duration: number) {
  const { shownDuration, position } = barProgress(currentTime, duration);
  return { max: shownDuration, value: position };
}

/** Favourite and download for a cloud song, the desktop lyrics and the queue. */
export function PlayerExtra({ model }: { model: PlayerBarModel }) {
  const { cloudId, favorited, desktopLyricsOpen, queueOpen, queueButtonRef } = model;
  return (
    <div className="player-extra">
      {cloudId !== null && (
        <>
          <button
            type="button"
            className={`favorite-button${favorited ? " active" : ""}`}
            title={favorited ? "取消收藏" : "收藏"}
            aria-label={favorited ? "取消收藏" : "收藏"}
            onClick={model.toggleFavorite}
          >
            <Heart size={16} fill="currentColor" />
          </button>
          <button type="button" className="favorite-button download-button" title="下载" aria-label="下载" onClick={model.download}>
            <Download size={16} />
          </button>
        </>
      )}
      <button
        type="button"
        className={`icon-button${desktopLyricsOpen ? " active" : ""}`}
        title="桌面歌词"
        aria-label="桌面歌词"
        onClick={() => actions().toggleDesktopLyrics()}
      >
        <Captions size={18} />
      </button>
      <button
        type="button"
        ref={queueButtonRef}
        className={`icon-button${queueOpen ? " active" : ""}`}
        title="播放队列"
        aria-label="播放队列"
        onClick={() => actions().toggleQueue()}
      >
        <ListMusic size={18} />
      </button>
    </div>
  );
}
