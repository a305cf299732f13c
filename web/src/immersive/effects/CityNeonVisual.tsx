import { useEffect, useRef } from "react";
import type { ImmersiveEffect } from "../immersiveRules";
import { animationFrames, fitCanvas, offscreenLayer } from "./canvasFrame";
import {
  CITY_BUILDINGS,
  CITY_PARTICLES,
  CITY_STREAKS,
  buildingHeight,
  cityDistanceStep,
  frameStep,
  streakX,
  windowLit,
} from "./effectsRules";

/** The sky and the buildings with their windows at time t: all but the streaks. */
function drawSkyline(c: CanvasRenderingContext2D, w: number, h: number, t: number): void {
  const sky = c.createLinearGradient(0, 0, w, h);
  sky.addColorStop(0, "rgba(8, 9, 24, 0.08)");
  sky.addColorStop(0.5, "rgba(18, 6, 36, 0.34)");
  sky.addColorStop(1, "rgba(3, 8, 19, 0.14)");
  c.fillStyle = sky;
  c.fillRect(0, 0, w, h);
  const horizon = 0.72 * h;
  const column = w / CITY_BUILDINGS;
  for (let b = 0; b < CITY_BUILDINGS; b += 1) {
    const x = b * column;
    const height = buildingHeight(b);
    const top = horizon - height;
    c.fillStyle = b % 2 === 0 ? "rgba(17, 15, 35, 0.86)" : "rgba(12, 18, 32, 0.88)";
    c.fillRect(x, top, column - 2, height);
    c.fillStyle = b % 3 === 0 ? "rgba(0, 245, 212, 0.55)" : "rgba(255, 66, 190, 0.48)";
    for (let y = top + 7; y < horizon - 5; y += 12) {
      if (windowLit(b, y, t)) c.fillRect(x + 6, y, 0.35 * column, 3);
    }
  }
}

/**
 * The skyline changes only when its lit windows do, every 700 ms, and repeats every third
 * change: each of the three pictures is drawn once for a canvas size and then copied.
 */
class Skylines {
  private readonly pictures = new Map<number, HTMLCanvasElement | null>();
  constructor(
    readonly key: string,
    private readonly w: number,
    private readonly h: number,
    private readonly ratio: number,
  ) {}

  at(t: number): HTMLCanvasElement | null {
    const tick = Math.floor(t / 700);
    const phase = ((tick % 3) + 3) % 3;
    let picture = this.pictures.get(phase);
    if (picture === undefined) {
      const layer = offscreenLayer(this.w * this.ratio, this.h * this.ratio);
      picture = layer.context ? layer.canvas : null;
      if (layer.context) {
        layer.context.setTransform(this.ratio, 0, 0, this.ratio, 0, 0);
        // Any time with the same lit pattern draws the same picture.
        drawSkyline(layer.context, this.w, this.h, phase * 700);
      }
      this.pictures.set(phase, picture);
    }
    return picture;
  }
}

function drawStreaks(c: CanvasRenderingContext2D, w: number, h: number, distance: number): void {
  const horizon = 0.72 * h;
  c.lineWidth = 1;
  for (let i = 0; i < CITY_STREAKS; i += 1) {
    const p = CITY_PARTICLES[i];
    const X = streakX(p, w, distance);
    const Y = horizon + p.y * (h - horizon);
    c.strokeStyle = p.phase % 2 > 1 ? "rgba(0, 245, 212, 0.42)" : "rgba(255, 66, 190, 0.34)";
    c.beginPath();
    c.moveTo(X, Y);
    c.lineTo(X + 28 * p.size, Y);
    c.stroke();
  }
}

/** A neon skyline with light streaks that travel faster while the music plays. */
export function CityNeonVisual({ mode, playing }: { mode: ImmersiveEffect; playing: boolean }) {
  const canvasRef = useRef<HTMLCanvasElement | null>(null);

  useEffect(() => {
    const canvas = canvasRef.current;
    if (!canvas) return;
    const context = canvas.getContext("2d");
    let previous: number | null = null;
    let distance = 0;
    let skylines: Skylines | null = null;
    return animationFrames((t) => {
      const dt = frameStep(previous, t);
      previous = t;
      const { w, h, ratio } = fitCanvas(canvas);
      if (!context) return;
      context.setTransform(ratio, 0, 0, ratio, 0, 0);
      context.clearRect(0, 0, w, h);
      if (mode !== "cityNeon") return;
      distance = cityDistanceStep(distance, dt, playing);
      const key = `${w}x${h}@${ratio}`;
      if (!skylines || skylines.key !== key) skylines = new Skylines(key, w, h, ratio);
      const skyline = skylines.at(t);
      if (skyline) context.drawImage(skyline, 0, 0, w, h);
      drawStreaks(context, w, h, distance);
    });
  }, [mode, playing]);

  return <canvas ref={canvasRef} className="ambience-visual" data-effect="cityNeon" />;
}
