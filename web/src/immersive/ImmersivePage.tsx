import { useQuery } from "@tanstack/react-query";
import {
  Activity,
  Captions,
  ChevronDown,
  Download,
  Heart,
  ListMusic,
  ListPlus,
  Maximize2,
  Minimize2,
  Minus,
  Pause,
  Play,
  SkipBack,
  SkipForward,
  Volume2,
  X,
} from "lucide-react";
import { useEffect, useRef, useState, type CSSProperties } from "react";
import { formatErrorMessage } from "../api";
import { useAuthStore, useCurrentSpaceId } from "../auth";
import { minimizeWindow, quitApplication, readFullscreen, startWindowDrag, toggleFullscreen } from "../layout/windowControls";
import { isDesktopShell } from "../native";
import { PlayModeMenu } from "../player/components/PlayModeMenu";
import { QueueCover, QueueRemoveButton } from "../player/components/QueueDrawer";
import { queueBadge, queueRowTitle } from "../player/engine/queueBadges";
import { usePlayerStore } from "../player/store";
import { ArtworkImage } from "../shared/components/ArtworkImage";
import { formatDuration } from "../shared/format";
import { useOutsidePress } from "../shared/useOutsidePress";
import { useCachedMediaUrl } from "../shared/media/useCachedMediaUrl";
import { playModeInfo, singerDisplayName, songCoverPath, songCoverUrl } from "../shared/playerHelpers";
import { resolveImmersiveStyle, useImmersiveStyleStore } from "../skins/immersiveStyle";
import type { Theme } from "../skins/theme";
import { coverAccentFromImage } from "./coverAccent";
import { DEFAULT_COVER_ACCENT, cssUrl, progressPercent, type CoverAccent } from "./coverAccentRules";
import { AquariumVisual } from "./effects/AquariumVisual";
import { CityNeonVisual } from "./effects/CityNeonVisual";
import { SpectrumVisual } from "./effects/SpectrumVisual";
import { favoriteStatusQuery, useToggleFavorite } from "../favorites/favoriteQueries";
import { downloadNotice } from "../local/downloadRules";
import { useDownloadCloudSong } from "../local/localQueries";
import { DRAG_REGION, keepDoublePressToRegions } from "../windows/dragRegion";
import { immersivePlaylistsQuery, useAddToPlaylist } from "./immersiveQueries";
import { ACTION_MESSAGE_MS, IMMERSIVE_EFFECTS, immersiveLyricLines, isImmersiveCloudSong, type ImmersiveEffect } from "./immersiveRules";
import { useTimedText } from "../shared/useTimedText";
import "./immersive.css";

export interface ImmersivePageProps {
  theme: Theme;
  audioElement: HTMLAudioElement | null;
  onSeek: (seconds: number) => void;
}

type Popover = "mode" | "volume" | "effect" | "playlist" | null;
const DRAG = DRAG_REGION;

/** The accent of the cover in use, the default while it loads or when it cannot be read. */
function useCoverAccent(cover: string, fromCover: boolean): CoverAccent {
  const [accent, setAccent] = useState<CoverAccent>(DEFAULT_COVER_ACCENT);
  useEffect(() => {
    if (!fromCover || !cover) {
      setAccent(DEFAULT_COVER_ACCENT);
      return;
    }
    let current = true;
    coverAccentFromImage(cover).then(
      (value) => current && setAccent(value),
      () => current && setAccent(DEFAULT_COVER_ACCENT),
    );
    return () => {
      current = false;
    };
  }, [cover, fromCover]);
  return accent;
}

export function ImmersivePage({ theme, audioElement, onSeek }: ImmersivePageProps) {
  const player = usePlayerStore();
  const { currentSong: song, queue, nextUpQueue, currentIndex, playing, volume, currentTime, duration, playMode, desktopLyricsOpen, queueOpen } = player;
  const styleSource = useImmersiveStyleStore((s) => s.immersiveStyleSource);
  const globalStyle = useImmersiveStyleStore((s) => s.immersiveGlobalStyle);
  const reducedMotion = useImmersiveStyleStore((s) => s.immersiveReducedMotion);
  const spaceId = useCurrentSpaceId();
  const hasToken = useAuthStore((s) => s.accessToken !== "");
  const [popover, setPopover] = useState<Popover>(null);
  const [effect, setEffect] = useState<ImmersiveEffect>("none");
  const [fullscreen, setFullscreen] = useState(false);
  const [message, showMessage] = useTimedText(ACTION_MESSAGE_MS);
  const queuePanelRef = useRef<HTMLElement | null>(null);
  const queueButtonRef = useRef<HTMLButtonElement | null>(null);

  const cloudId = isImmersiveCloudSong(song) ? song.id : null;
  const favorite = useQuery(favoriteStatusQuery(spaceId, cloudId, hasToken));
  const favorited = !!favorite.data?.favorited;
  const playlists = useQuery(immersivePlaylistsQuery(spaceId, cloudId !== null && popover === "playlist"));
  const toggleFavorite = useToggleFavorite();
  const downloadSong = useDownloadCloudSong();
  const addToPlaylist = useAddToPlaylist();

  const coverPath = songCoverPath(song);
  const cached = useCachedMediaUrl(coverPath);
  const cover = cached || songCoverUrl(song);
  const styleName = resolveImmersiveStyle(styleSource, globalStyle, theme);
  const accent = useCoverAccent(cover, styleSource === "cover");

  useEffect(() => {
    if (isDesktopShell()) readFullscreen().then(setFullscreen, () => undefined);
  }, []);

  // Presses outside the open pop-over close it; presses outside the queue panel and its button
  // close the queue, and so do presses on the stage.
  const groupRefs = {
    mode: useRef<HTMLDivElement | null>(null),
    volume: useRef<HTMLDivElement | null>(null),
    effect: useRef<HTMLDivElement | null>(null),
    playlist: useRef<HTMLDivElement | null>(null),
  };
  const noRef = useRef<HTMLDivElement | null>(null);
  useOutsidePress(popover !== null, [popover ? groupRefs[popover] : noRef], () => setPopover(null));
  useOutsidePress(queueOpen, [queuePanelRef, queueButtonRef], () => player.toggleQueue(false));

  if (!song) return null;

  const title = String(song.title ?? "");
  const lines = immersiveLyricLines(song.lyricText, currentTime);
  const modeInfo = playModeInfo(playMode);
  const ModeIcon = modeInfo.icon;
  const shownDuration = duration > 0 ? duration : 0;
  const togglePopover = (name: Exclude<Popover, null>) => setPopover((open) => (open === name ? null : name));

  const download = async () => {
    if (cloudId === null) return;
    try {
      showMessage(downloadNotice(await downloadSong.mutateAsync(song)));
    } catch (error) {
      showMessage(`下载失败：${formatErrorMessage(error)}`);
    }
  };

  const overlayStyle = {
    "--immersive-cover-accent": accent.accent,
    "--immersive-cover-accent-soft": accent.accentSoft,
    "--immersive-cover-glow": accent.accentGlow,
    "--immersive-cover-url": cssUrl(cover),
  } as CSSProperties;

  return (
    <div
      className={`immersive-overlay immersive-style-${styleName}${reducedMotion ? " immersive-reduced-motion" : ""}`}
      style={overlayStyle}
      role="dialog"
      aria-label="沉浸播放页"
      onMouseDown={(event) => {
        // A double press maximises only on the marked elements themselves, not on a text, a
        // picture, the bottom bar or the queue inside them.
        keepDoublePressToRegions(event);
        startWindowDrag(event);
      }}
      {...DRAG}
    >
      <div className="immersive-cover-blur" aria-hidden="true" />
      <div className="immersive-backdrop" aria-hidden="true" />
      <button type="button" className="immersive-collapse" title="收起沉浸页" aria-label="收起沉浸页" onClick={() => player.toggleImmersive(false)}>
        <ChevronDown size={22} />
      </button>
      <div className="immersive-window-buttons" onDoubleClick={(event) => event.stopPropagation()}>
        <button type="button" title="最小化" aria-label="最小化" onClick={() => void minimizeWindow()}>
          <Minus size={16} />
        </button>
        <button
          type="button"
          title={fullscreen ? "退出全屏" : "全屏"}
          aria-label={fullscreen ? "退出全屏" : "全屏"}
          onClick={() => void toggleFullscreen().then(setFullscreen, () => undefined)}
        >
          {fullscreen ? <Minimize2 size={16} /> : <Maximize2 size={16} />}
        </button>
        <button type="button" className="immersive-close" title="关闭" aria-label="关闭" onClick={() => void quitApplication()}>
          <X size={16} />
        </button>
      </div>

      <div className="immersive-page" {...DRAG}>
        <div
          className="immersive-stage"
          {...DRAG}
          onMouseDown={() => {
            if (usePlayerStore.getState().queueOpen) player.toggleQueue(false);
          }}
        >
          <div className="immersive-main" {...DRAG}>
            <section className="immersive-record-section" {...DRAG}>
              <div className="immersive-plinth" {...DRAG}>
                <span className="immersive-screw top-left" />
                <span className="immersive-screw bottom-right" />
                <div className={`immersive-record${playing ? " spinning" : ""}`} {...DRAG}>
                  <div className="immersive-record-shine" />
                  <div className="immersive-record-ring" {...DRAG}>
                    <div className="immersive-record-label" {...DRAG}>
                      <ArtworkImage src={cover} kind="song" text={title} />
                    </div>
                  </div>
                  <span className="immersive-spindle" />
                </div>
                <div className={`immersive-tonearm${playing ? " playing" : ""}`} {...DRAG}>
                  <span className="tonearm-base" />
                  <span className="tonearm-arm" />
                  <span className="tonearm-head" />
                </div>
              </div>
            </section>
            <section className="immersive-lyrics-section" {...DRAG}>
              <div className="immersive-lyrics-panel" {...DRAG}>
                <div className="immersive-lyrics-heading" {...DRAG}>
                  <h2 className="immersive-title">{title}</h2>
                  <div className="immersive-singer">{singerDisplayName(song)}</div>
                </div>
                <div className="immersive-lyrics-lines" {...DRAG}>
                  {lines.map((line) => (
                    <p key={line.key} className={line.active ? "active" : undefined}>
                      {line.text}
                    </p>
                  ))}
                </div>
              </div>
            </section>
          </div>
          <section className="immersive-visualizer" {...DRAG}>
            <div className="immersive-effect-slot" {...DRAG}>
              {effect === "spectrum" && <SpectrumVisual audioElement={audioElement} playing={playing} />}
              {effect === "aquarium" && <AquariumVisual playing={playing} />}
              {effect === "cityNeon" && <CityNeonVisual mode={effect} playing={playing} />}
            </div>
          </section>
        </div>
      </div>

      <div className="immersive-bottom-zone">
      <footer className="immersive-bottom-bar">
        <div className="immersive-bar-row">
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
              <button type="button" className="immersive-icon-button" title="加入歌单" aria-label="加入歌单" disabled={cloudId === null} onClick={() => togglePopover("playlist")}>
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
            <button type="button" className="immersive-icon-button" title="下载" aria-label="下载" disabled={cloudId === null} onClick={() => void download()}>
              <Download size={18} />
            </button>
            {message && (
              <span className="immersive-message" role="status">
                {message}
              </span>
            )}
          </div>

          <div className="immersive-bar-center">
            <div className="immersive-popover-group" ref={groupRefs.mode}>
              <button type="button" className="immersive-icon-button" title={modeInfo.label} aria-label={modeInfo.label} onClick={() => togglePopover("mode")}>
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
            <button type="button" className="immersive-play-button" title="播放/暂停" aria-label="播放/暂停" onClick={() => player.togglePlaying()}>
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
        </div>
        <div className="immersive-progress">
          <span>{formatDuration(Math.min(currentTime, shownDuration || currentTime))}</span>
          <input
            type="range"
            aria-label="播放进度"
            min={0}
            max={shownDuration}
            step={0.1}
            value={Math.min(currentTime, shownDuration)}
            style={{ ["--progress" as string]: progressPercent(currentTime, shownDuration) }}
            onChange={(event) => onSeek(Number(event.target.value))}
          />
          <span>{formatDuration(shownDuration)}</span>
        </div>
      </footer>
      </div>

      {queueOpen && (
        <aside className="immersive-queue-panel" ref={queuePanelRef} aria-label="播放队列">
          <div className="immersive-queue-head">
            <strong>播放队列</strong>
            <span>{queue.length} 首歌曲</span>
            <button type="button" title="关闭播放队列" aria-label="关闭播放队列" onClick={() => player.toggleQueue(false)}>
              <X size={16} />
            </button>
          </div>
          {queue.length === 0 ? (
            <div className="immersive-queue-empty">播放队列还是空的。</div>
          ) : (
            <ul className="immersive-queue-list">
              {queue.map((entry, index) => {
                const badge = queueBadge(entry, nextUpQueue);
                return (
                  <li
                    key={`${String(entry.sourceType ?? "cloud")}-${String(entry.id)}-${index}`}
                    className={`queue-item${index === currentIndex ? " active" : ""}`}
                    title={queueRowTitle(badge)}
                    onDoubleClick={() => player.playAt(index)}
                  >
                    <span className="queue-cover">
                      <QueueCover song={entry} />
                    </span>
                    <span className="queue-item-text">
                      <span className="queue-item-title">{String(entry.title ?? "")}</span>
                      <span className="queue-item-singer">{singerDisplayName(entry)}</span>
                    </span>
                    {badge && <span className="queue-badge">{badge}</span>}
                    <QueueRemoveButton onRemove={() => player.removeFromQueue(index)} />
                  </li>
                );
              })}
            </ul>
          )}
        </aside>
      )}
    </div>
  );
}
