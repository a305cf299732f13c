import { useEffect, useRef } from "react";
import { animationFrames, fitCanvas, offscreenLayer } from "./canvasFrame";
import { createBubbles, createFish, frameStep, stepBubble, stepFish, type Bubble, type Fish } from "./effectsRules";

/** The parts of the aquarium that do not move, drawn once for a canvas size. */
interface StillLayers {
  key: string;
  /** The water's gradient over the whole area. */
  water: HTMLCanvasElement;
  /** The light from above and the two stones, laid over the waterline. */
  light: HTMLCanvasElement;
}

function drawStillLayers(w: number, h: number, ratio: number): StillLayers | null {
  const water = offscreenLayer(w * ratio, h * ratio);
  const light = offscreenLayer(w * ratio, h * ratio);
  if (!water.context || !light.context) return null;
  const c = water.context;
  c.setTransform(ratio, 0, 0, ratio, 0, 0);
  const gradient = c.createLinearGradient(0, 0, 0, h);
  gradient.addColorStop(0, "rgba(45, 166, 224, 0.32)");
  gradient.addColorStop(0.52, "rgba(17, 88, 132, 0.2)");
  gradient.addColorStop(1, "rgba(8, 35, 55, 0.06)");
  c.fillStyle = gradient;
  c.fillRect(0, 0, w, h);
  const l = light.context;
  l.setTransform(ratio, 0, 0, ratio, 0, 0);
  const glow = l.createRadialGradient(0.45 * w, 10, 0, 0.45 * w, 20, 0.42 * w);
  glow.addColorStop(0, "rgba(190, 242, 255, 0.32)");
  glow.addColorStop(1, "rgba(190, 242, 255, 0)");
  l.fillStyle = glow;
  l.fillRect(0, 0, w, h);
  // The stones come after the plants, which never reach them: they can sit on this layer.
  l.fillStyle = "rgba(178, 209, 220, 0.34)";
  l.beginPath();
  l.ellipse(0.2 * w, h - 10, 35, 9, 0, 0, Math.PI * 2);
  l.fill();
  l.fillStyle = "rgba(119, 160, 176, 0.3)";
  l.beginPath();
  l.ellipse(0.76 * w, h - 10, 44, 10, 0, 0, Math.PI * 2);
  l.fill();
  return { key: `${w}x${h}@${ratio}`, water: water.canvas, light: light.canvas };
}

function drawWaterline(c: CanvasRenderingContext2D, w: number, t: number): void {
  c.strokeStyle = "rgba(209, 246, 255, 0.42)";
  c.lineWidth = 1;
  c.beginPath();
  for (let x = 0.08 * w; x <= 0.92 * w; x += 12) {
    const y = 15 + 1.8 * Math.sin(0.0018 * t + 0.035 * x);
    if (x === 0.08 * w) c.moveTo(x, y);
    else c.lineTo(x, y);
  }
  c.stroke();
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
  c.lineCap = "butt";
}

/** Steps of the tail's wag a fish is drawn in: a step moves the tail by under 0.15 px. */
const WAG_STEPS = 17;
/** Room around a fish for its glow (a blur of 18 device pixels). */
const GLOW_ROOM = 28;

interface FishSprite {
  canvas: HTMLCanvasElement;
  /** Where the fish's origin lies on the sprite, in layout pixels. */
  originX: number;
  originY: number;
  width: number;
  height: number;
}

/**
 * A fish at one step of its wag, unturned, with its glow, eye and pupil, at the device ratio:
 * the costly glow is blurred once per step instead of on every frame.
 */
function drawFishSprite(fish: Fish, wag: number, ratio: number): FishSprite | null {
  const s = fish.size;
  const room = GLOW_ROOM / ratio;
  const left = 1.78 * s + room;
  const right = 1.25 * s + room;
  const half = 0.62 * s + 0.2 * 0.34 * s + room;
  const layer = offscreenLayer((left + right) * ratio, 2 * half * ratio);
  const c = layer.context;
  if (!c) return null;
  c.setTransform(ratio, 0, 0, ratio, left * ratio, half * ratio);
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
  return { canvas: layer.canvas, originX: left, originY: half, width: layer.canvas.width / ratio, height: layer.canvas.height / ratio };
}

/** The sprites of every fish and wag step, made as they are first needed, for one ratio. */
class FishSprites {
  private readonly sprites = new Map<string, FishSprite | null>();
  constructor(readonly ratio: number) {}

  get(fish: Fish, index: number, t: number): FishSprite | null {
    const amplitude = 0.34 * fish.size;
    const wag = amplitude * Math.sin(0.009 * t + fish.phase);
    const step = Math.round(((wag / amplitude + 1) / 2) * (WAG_STEPS - 1));
    const key = `${index}:${step}`;
    let sprite = this.sprites.get(key);
    if (sprite === undefined) {
      sprite = drawFishSprite(fish, (step / (WAG_STEPS - 1)) * 2 * amplitude - amplitude, this.ratio);
      this.sprites.set(key, sprite);
    }
    return sprite;
  }
}

function drawFish(c: CanvasRenderingContext2D, fish: Fish, sprite: FishSprite, t: number): void {
  c.save();
  c.translate(fish.x, fish.y);
  if (fish.direction === -1) c.scale(-1, 1);
  c.rotate(0.08 * Math.sin(0.002 * t + fish.phase));
  c.drawImage(sprite.canvas, -sprite.originX, -sprite.originY, sprite.width, sprite.height);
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
    let still: StillLayers | null = null;
    let sprites: FishSprites | null = null;
    const stop = animationFrames((t) => {
      const dt = frameStep(previous, t);
      previous = t;
      const { w, h, ratio } = fitCanvas(canvas);
      if (!context) return;
      context.setTransform(ratio, 0, 0, ratio, 0, 0);
      context.clearRect(0, 0, w, h);
      if (!world.current) world.current = { fish: createFish(w, h), bubbles: createBubbles(w, h) };
      if (!still || still.key !== `${w}x${h}@${ratio}`) still = drawStillLayers(w, h, ratio);
      if (!sprites || sprites.ratio !== ratio) sprites = new FishSprites(ratio);
      if (still) context.drawImage(still.water, 0, 0, w, h);
      drawWaterline(context, w, t);
      if (still) context.drawImage(still.light, 0, 0, w, h);
      drawPlants(context, w, h, t);
      context.strokeStyle = "rgba(219, 250, 255, 0.58)";
      context.lineWidth = 1;
      for (const bubble of world.current.bubbles) {
        stepBubble(bubble, w, h, dt, playing);
        context.beginPath();
        context.arc(bubble.x + bubble.drift * Math.sin(0.002 * t + bubble.phase), bubble.y, bubble.radius, 0, Math.PI * 2);
        context.stroke();
      }
      world.current.fish.forEach((fish, index) => {
        stepFish(fish, w, h, t, dt, playing);
        const sprite = sprites?.get(fish, index, t);
        if (sprite) drawFish(context, fish, sprite, t);
      });
    });
    return stop;
  }, [playing]);

  return <canvas ref={canvasRef} className={`aquarium-visual${playing ? " playing" : ""}`} data-effect="aquarium" />;
}
