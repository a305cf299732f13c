import type { PlayableSong } from "../../shared/songs";
import { usePlayerStore } from "../../player/store";
import { ArtworkImage } from "../../shared/components/ArtworkImage";
import { singerDisplayName } from "../../shared/playerHelpers";
import { DRAG_REGION as DRAG } from "../../native/dragRegion";
import { AquariumVisual } from "../effects/AquariumVisual";
import { CityNeonVisual } from "../effects/CityNeonVisual";
import { SpectrumVisual } from "../effects/SpectrumVisual";
import { useMemo } from "react";
import { findCurrentLyricIndex, parseLrc } from "../../lyrics/lrc";
import { useWhileVisible } from "../../shared/usePageVisible";
import { linesAround } from "../immersiveRules";
import type { ImmersiveModel } from "../useImmersivePage";

/** The lines around the current one: parsed once per lyric, rendered again only when the current line changes. */
function LyricLines({ lyricText }: { lyricText: string | null | undefined }) {
  const lines = useMemo(() => parseLrc(lyricText), [lyricText]);
  const index = useWhileVisible(usePlayerStore, (s) => findCurrentLyricIndex(lines, s.currentTime));
  const shown = useMemo(() => linesAround(lines, index), [lines, index]);
  return (
    <div className="immersive-lyrics-lines" {...DRAG}>
      {shown.map((line) => (
        <p key={line.key} className={line.active ? "active" : undefined}>
          {line.text}
        </p>
      ))}
    </div>
  );
}

/** The turntable with the cover, the lyrics beside it and the effect below. */
export function ImmersiveStage({
  model,
  song,
  audioElement,
}: {
  model: ImmersiveModel;
  song: PlayableSong;
  audioElement: HTMLAudioElement | null;
}) {
  const { player, cover, effect } = model;
  const { playing } = player;
  const title = String(song.title ?? "");
  return (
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
              <LyricLines lyricText={song.lyricText} />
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
  );
}
