import { useEffect, useRef } from "react";
import { fitCanvas } from "./canvasFrame";
import { createBubbles, createFish, frameStep, stepBubble, stepFish, type Bubble, type Fish } from "./effectsRules";

function drawWater(c: CanvasRenderingContext2D, w: number, h: number, t: number): void {
  const water = c.createLinearGradient(0, 0, 0, h);
  water.addColorStop(0, "rgba(45, 166, 224, 0.32)");
  water.addColorStop(0.52, "rgba(17, 88, 132, 0.2)");
  water.addColorStop(1, "rgba(8, 35, 55, 0.06)");
  c.fillStyle = water;
  c.fillRect(0, 0, w, h);
  c.strokeStyle = "rgba(209, 246, 255, 0.42)";
  c.lineWidth = 1;
  c.beginPath();
  for (let x = 0.08 * w; x <= 0.92 * w; x += 12) {
    const y = 15 + 1.8 * Math.sin(0.0018 * t + 0.035 * x);
    if (x === 0.08 * w) c.moveTo(x, y);
    else c.lineTo(x, y);
  }
  c.stroke();
  const light = c.createRadialGradient(0.45 * w, 10, 0, 0.45 * w, 20, 0.42 * w);
  light.addColorStop(0, "rgba(190, 242, 255, 0.32)");
  light.addColorStop(1, "rgba(190, 242, 255, 0)");
  c.fillStyle = light;
  c.fillRect(0, 0, w, h);
}

function drawPlants(c: CanvasRenderingContext2D, w: number, h: number, t: number): void {
  const clumps = [
    { x: 0.12 * w, stems: 4, height: 42 },
    { x: 0.86 * w, stems: 3, height: 35 },
  ];
  c.lineWidth = 4;
  c.lineCap = "round";
  for (const clump of clumps) {
    for (let k = 0; k < clump.stems; k += 1) {
      const offset = (k - clump.stems / 2) * 7;
      const sway = 5 * Math.sin(0.002 * t + k);
      c.strokeStyle = k % 2 === 0 ? "rgba(63, 213, 144, 0.62)" : "rgba(97, 255, 187, 0.46)";
      c.beginPath();
      c.moveTo(clump.x + offset, h - 12);
      c.quadraticCurveTo(clump.x + offset + sway, h - 0.56 * clump.height, clump.x + offset + 0.35 * sway, h - clump.height);
      c.stroke();
    }
  }
  c.fillStyle = "rgba(178, 209, 220, 0.34)";
  c.beginPath();
  c.ellipse(0.2 * w, h - 10, 35, 9, 0, 0, Math.PI * 2);
  c.fill();
  c.fillStyle = "rgba(119, 160, 176, 0.3)";
  c.beginPath();
  c.ellipse(0.76 * w, h - 10, 44, 10, 0, 0, Math.PI * 2);
  c.fill();
}

function drawFish(c: CanvasRenderingContext2D, fish: Fish, t: number): void {
  const s = fish.size;
  const wag = 0.34 * s * Math.sin(0.009 * t + fish.phase);
  c.save();
  c.translate(fish.x, fish.y);
  if (fish.direction === -1) c.scale(-1, 1);
  c.rotate(0.08 * Math.sin(0.002 * t + fish.phase));
  c.shadowColor = fish.glow;
  c.shadowBlur = 18;
  c.fillStyle = fish.color;
  c.beginPath();
  c.ellipse(0, 0, 1.25 * s, 0.62 * s, 0, 0, Math.PI * 2);
  c.fill();
  c.beginPath();
  c.moveTo(-1.05 * s, 0);
  c.lineTo(-1.78 * s, -0.5 * s + 0.2 * wag);
  c.lineTo(-1.72 * s, 0.5 * s + 0.2 * wag);
  c.closePath();
  c.fill();
  c.shadowBlur = 0;
  c.shadowColor = "transparent";
  c.fillStyle = "rgba(255, 255, 255, 0.75)";
  c.beginPath();
  c.arc(0.62 * s, -0.12 * s, Math.max(1.6, 0.13 * s), 0, Math.PI * 2);
  c.fill();
  c.fillStyle = "rgba(15, 18, 24, 0.8)";
  c.beginPath();
  c.arc(0.66 * s, -0.12 * s, Math.max(0.8, 0.06 * s), 0, Math.PI * 2);
  c.fill();
  c.restore();
}

/** A small aquarium whose fish slow down while the music is paused. */
export function AquariumVisual({ playing }: { playing: boolean }) {
  const canvasRef = useRef<HTMLCanvasElement | null>(null);
  const world = useRef<{ fish: Fish[]; bubbles: Bubble[] } | null>(null);

  useEffect(() => {
    const canvas = canvasRef.current;
    if (!canvas) return;
    const context = canvas.getContext("2d");
    let previous: number | null = null;
    let frame = 0;
    const draw = (t: number) => {
      const dt = frameStep(previous, t);
      previous = t;
      const { w, h, ratio } = fitCanvas(canvas);
      if (context) {
        context.setTransform(ratio, 0, 0, ratio, 0, 0);
        context.clearRect(0, 0, w, h);
        if (!world.current) world.current = { fish: createFish(w, h), bubbles: createBubbles(w, h) };
        drawWater(context, w, h, t);
        drawPlants(context, w, h, t);
        context.strokeStyle = "rgba(219, 250, 255, 0.58)";
        context.lineWidth = 1;
        for (const bubble of world.current.bubbles) {
          stepBubble(bubble, w, h, dt, playing);
          context.beginPath();
          context.arc(bubble.x + bubble.drift * Math.sin(0.002 * t + bubble.phase), bubble.y, bubble.radius, 0, Math.PI * 2);
          context.stroke();
        }
        for (const fish of world.current.fish) {
          stepFish(fish, w, h, t, dt, playing);
          drawFish(context, fish, t);
        }
      }
      frame = requestAnimationFrame(draw);
    };
    frame = requestAnimationFrame(draw);
    return () => cancelAnimationFrame(frame);
  }, [playing]);

  return <canvas ref={canvasRef} className={`aquarium-visual${playing ? " playing" : ""}`} data-effect="aquarium" />;
}
