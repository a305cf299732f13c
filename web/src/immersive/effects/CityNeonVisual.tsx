import { useEffect, useRef } from "react";
import type { ImmersiveEffect } from "../immersiveRules";
import { fitCanvas } from "./canvasFrame";
import { CITY_BUILDINGS, CITY_PARTICLES, CITY_STREAKS, buildingHeight, cityDistanceStep, frameStep, streakX, windowLit } from "./effectsRules";

function drawCity(c: CanvasRenderingContext2D, w: number, h: number, t: number, distance: number): void {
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
    let frame = 0;
    const draw = (t: number) => {
      const dt = frameStep(previous, t);
      previous = t;
      const { w, h, ratio } = fitCanvas(canvas);
      if (context) {
        context.setTransform(ratio, 0, 0, ratio, 0, 0);
        context.clearRect(0, 0, w, h);
        if (mode === "cityNeon") {
          distance = cityDistanceStep(distance, dt, playing);
          drawCity(context, w, h, t, distance);
        }
      }
      frame = requestAnimationFrame(draw);
    };
    frame = requestAnimationFrame(draw);
    return () => cancelAnimationFrame(frame);
  }, [mode, playing]);

  return <canvas ref={canvasRef} className="ambience-visual" data-effect="cityNeon" />;
}
