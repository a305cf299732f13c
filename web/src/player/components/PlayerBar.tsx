import { useQuery } from "@tanstack/react-query";
import { Captions, Download, Heart, ListMusic, Pause, Play, SkipBack, SkipForward, Volume2 } from "lucide-react";
import { Suspense, lazy, useEffect, useRef, useState } from "react";
import { formatErrorMessage } from "../../api";
import { useAuthStore, useCurrentSpaceId } from "../../auth";
import { favoriteStatusQuery, useToggleFavorite } from "../../favorites/favoriteQueries";
import { useTimedText } from "../../shared/useTimedText";
import { currentLyricText } from "../../lyrics/lrc";
import { isDesktopShell } from "../../native";
import { downloadNotice } from "../../local/downloadRules";
import { useDownloadCloudSong } from "../../local/localQueries";
import { formatDuration } from "../../shared/format";
import { playModeInfo, singerDisplayName } from "../../shared/playerHelpers";
import { useLibrarySelectionStore } from "../../shared/selection";
import { useOutsidePress } from "../../shared/useOutsidePress";
import type { Theme } from "../../skins/theme";
import { startAudioEngine, type AudioEngine } from "../engine/audioEngine";
import { isFetchableCloudSong } from "../engine/audioSource";
import { handlePlayerKey } from "../engine/keyboard";
import { usePlayerStore } from "../store/playerStore";
import { PlayModeMenu } from "./PlayModeMenu";
import { QueueCover, QueueDrawer } from "./QueueDrawer";
import "./playerBar.css";

// The immersive view loads the first time it is opened.
const ImmersivePage = lazy(() => import("../../immersive/ImmersivePage").then((m) => ({ default: m.ImmersivePage })));

const NOTICE_MS = 2200;

export interface PlayerBarProps {
  theme?: Theme;
  onPageChange?: (page: "library-singer-detail") => void;
}

/** The one engine of the page, so that the immersive view can seek through it too. */
let activeEngine: AudioEngine | null = null;

/** Sets the position of the audio element and the store. */
export function seekTo(seconds: number): void {
  if (activeEngine) activeEngine.seekTo(seconds);
  else usePlayerStore.getState().setCurrentTime(seconds);
}

export function PlayerBar({ theme = "dark", onPageChange }: PlayerBarProps = {}) {
  const audioRef = useRef<HTMLAudioElement | null>(null);
  const engineRef = useRef<AudioEngine | null>(null);
  const [notice, showNotice] = useTimedText(NOTICE_MS);
  const [modeOpen, setModeOpen] = useState(false);
  const [volumeOpen, setVolumeOpen] = useState(false);
  const modeGroup = useRef<HTMLDivElement | null>(null);
  const volumeGroup = useRef<HTMLDivElement | null>(null);
  const drawerRef = useRef<HTMLElement | null>(null);
  const queueButtonRef = useRef<HTMLButtonElement | null>(null);

  const currentSong = usePlayerStore((s) => s.currentSong);
  const playing = usePlayerStore((s) => s.playing);
  const queueLength = usePlayerStore((s) => s.queue.length);
  const currentTime = usePlayerStore((s) => s.currentTime);
  const duration = usePlayerStore((s) => s.duration);
  const volume = usePlayerStore((s) => s.volume);
  const playMode = usePlayerStore((s) => s.playMode);
  const desktopLyricsOpen = usePlayerStore((s) => s.desktopLyricsOpen);
  const queueOpen = usePlayerStore((s) => s.queueOpen);
  const immersiveOpen = usePlayerStore((s) => s.immersiveOpen);
  const lyricText = usePlayerStore((s) => s.currentSong?.lyricText);
  const actions = usePlayerStore.getState;
  const openSinger = useLibrarySelectionStore((s) => s.openSinger);
  const spaceId = useCurrentSpaceId();
  const toggleFavoriteMark = useToggleFavorite();
  const downloadSong = useDownloadCloudSong();

  useEffect(() => {
    const audio = audioRef.current;
    if (!audio) return;
    const engine = startAudioEngine(audio, { onNotice: showNotice });
    engineRef.current = engine;
    activeEngine = engine;
    return () => {
      engine.stop();
      if (activeEngine === engine) activeEngine = null;
      engineRef.current = null;
    };
  }, [showNotice]);

  // Keys anywhere in the main window.
  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      const state = usePlayerStore.getState();
      const suppress = handlePlayerKey(event, {
        hasSong: !!state.currentSong,
        immersiveOpen: state.immersiveOpen,
        queueOpen: state.queueOpen,
        closeImmersive: () => state.toggleImmersive(false),
        closeQueue: () => state.toggleQueue(false),
        togglePlaying: state.togglePlaying,
        seekBy: (delta) => engineRef.current?.seekBy(delta),
        playPrev: state.playPrev,
        playNext: state.playNext,
      });
      if (suppress) event.preventDefault();
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, []);

  // Presses outside close the pop-overs and the drawer.
  useOutsidePress(volumeOpen, [volumeGroup], () => setVolumeOpen(false));
  useOutsidePress(modeOpen, [modeGroup], () => setModeOpen(false));
  useOutsidePress(queueOpen && !immersiveOpen, [drawerRef, queueButtonRef], () => usePlayerStore.getState().toggleQueue(false));

  const cloudId = isFetchableCloudSong(currentSong) ? currentSong.id : null;
  // A cloud song restored at start asks for its mark once the restored sign-in is there.
  const hasToken = useAuthStore((s) => s.accessToken !== "");
  const favoriteQuery = useQuery(favoriteStatusQuery(spaceId, cloudId, hasToken));
  const favorited = !!favoriteQuery.data?.favorited;

  const toggleFavorite = async () => {
    if (cloudId === null) return;
    try {
      await toggleFavoriteMark.mutateAsync({ songId: cloudId, favorited });
    } catch {
      // The button stays as it was.
    }
  };

  const download = async () => {
    if (!currentSong || cloudId === null) return;
    try {
      showNotice(downloadNotice(await downloadSong.mutateAsync(currentSong)));
    } catch (error) {
      showNotice(`下载失败：${formatErrorMessage(error)}`);
    }
  };

  const modeInfo = playModeInfo(playMode);
  const ModeIcon = modeInfo.icon;
  const shownDuration = duration > 0 ? duration : 0;
  const position = Math.min(currentTime, shownDuration || currentTime);
  const progress = shownDuration > 0 ? Math.min(100, Math.max(0, (position / shownDuration) * 100)) : 0;
  const singerId = currentSong?.singerId;
  const singerName = currentSong?.singerName;
  const title = currentSong ? String(currentSong.title ?? "") : "";

  let meta: React.ReactNode;
  // A notice goes first: it may speak of a song that has just left the queue.
  if (notice) meta = <span className="player-notice">{notice}</span>;
  else if (!currentSong) meta = "从云端或本地音乐库选择一首歌";
  else if (singerId !== undefined && singerId !== null && singerName) {
    meta = (
      <button
        type="button"
        className="singer-link"
        onClick={() => {
          openSinger({ id: Number(singerId), name: String(singerName) });
          onPageChange?.("library-singer-detail");
        }}
      >
        {singerDisplayName(currentSong)}
      </button>
    );
  } else meta = singerDisplayName(currentSong);

  return (
    <>
      <footer className="player-bar">
        <audio ref={audioRef} preload="auto" />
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

        <div className="player-center">
          <div className="player-controls">
            <div className="popover-group" ref={modeGroup}>
              <button type="button" className="icon-button mode-button" title={modeInfo.label} aria-label={modeInfo.label} onClick={() => setModeOpen((open) => !open)}>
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
            <button type="button" className="icon-button" title="上一曲" aria-label="上一曲" disabled={queueLength === 0} onClick={() => actions().playPrev()}>
              <SkipBack size={18} />
            </button>
            <button type="button" className="play-button" title="播放/暂停" aria-label="播放/暂停" disabled={!currentSong} onClick={() => actions().togglePlaying()}>
              {playing ? <Pause size={20} /> : <Play size={20} />}
            </button>
            <button type="button" className="icon-button" title="下一曲" aria-label="下一曲" disabled={queueLength === 0} onClick={() => actions().playNext()}>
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
          <div className="mini-progress">
            <span className="progress-time">{formatDuration(position)}</span>
            <input
              type="range"
              className="progress-slider"
              aria-label="播放进度"
              min={0}
              max={shownDuration}
              step={0.1}
              value={position}
              style={{ ["--progress" as string]: `${progress}%` }}
              onChange={(event) => seekTo(Number(event.target.value))}
            />
            <span className="progress-time">{formatDuration(shownDuration)}</span>
          </div>
        </div>

        <div className="player-extra">
          {cloudId !== null && (
            <>
              <button
                type="button"
                className={`favorite-button${favorited ? " active" : ""}`}
                title={favorited ? "取消收藏" : "收藏"}
                aria-label={favorited ? "取消收藏" : "收藏"}
                onClick={toggleFavorite}
              >
                <Heart size={16} fill="currentColor" />
              </button>
              <button type="button" className="favorite-button download-button" title="下载" aria-label="下载" onClick={download}>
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
      </footer>

      {queueOpen && !immersiveOpen && <QueueDrawer ref={drawerRef} />}

      {immersiveOpen && currentSong && (
        <Suspense fallback={null}>
          <ImmersivePage theme={theme} audioElement={audioRef.current} onSeek={seekTo} />
        </Suspense>
      )}

      {!isDesktopShell() && desktopLyricsOpen && (
        <div className="desktop-lyrics-preview" role="status">
          <div className="desktop-lyrics-preview-title">{title || "桌面歌词"}</div>
          <div className="desktop-lyrics-preview-line">{currentLyricText(lyricText, currentTime) || "暂无歌词"}</div>
        </div>
      )}
    </>
  );
}
