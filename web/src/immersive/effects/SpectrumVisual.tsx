import { useEffect, useRef } from "react";
import { animationFrames, fitCanvas } from "./canvasFrame";
import {
  SPECTRUM_BARS,
  SPECTRUM_FLOOR_LEVEL,
  spectrumBarGeometry,
  spectrumTargetsFromBins,
  stepSpectrumLevel,
  syntheticSpectrumTargets,
} from "./effectsRules";
import { attachSpectrumAnalyser, resumeSpectrum } from "./spectrumAnalyser";

/** 64 bars of the music that plays through `audioElement`, or synthetic bars without audio analysis. */
export function SpectrumVisual({ audioElement, playing }: { audioElement: HTMLAudioElement | null; playing: boolean }) {
  const canvasRef = useRef<HTMLCanvasElement | null>(null);

  useEffect(() => {
    const canvas = canvasRef.current;
    if (!canvas) return;
    const context = canvas.getContext("2d");
    const record = attachSpectrumAnalyser(audioElement);
    if (record) resumeSpectrum(record);
    const levels = new Float32Array(SPECTRUM_BARS).fill(SPECTRUM_FLOOR_LEVEL);
    const targets = new Float32Array(SPECTRUM_BARS);
    let reported = 0;
    canvas.dataset.source = record ? "analyser" : "synthetic";
    // One gradient for every bar and one for every glow, built once: each is laid from 0 to 1
    // and stretched onto its bar or glow by the transform in force when it fills.
    const barFill = context?.createLinearGradient(0, 0, 0, 1);
    barFill?.addColorStop(0, "#34db77");
    barFill?.addColorStop(1, "#3498db");
    const glowFill = context?.createRadialGradient(0, 0, 0, 0, 0, 1);
    glowFill?.addColorStop(0, "rgba(255, 255, 255, 0.8)");
    glowFill?.addColorStop(0.5, "rgba(52, 219, 119, 0.5)");
    glowFill?.addColorStop(1, "rgba(52, 219, 119, 0)");
    const draw = () => {
      const { ratio: d } = fitCanvas(canvas);
      if (!context || !barFill || !glowFill) return;
      const W = canvas.width;
      const H = canvas.height;
      context.setTransform(1, 0, 0, 1, 0, 0);
      context.clearRect(0, 0, W, H);
      if (record) {
        record.analyser.getByteFrequencyData(record.bins);
        spectrumTargetsFromBins(record.bins, targets);
        // The loudest bin, for anyone checking that sound reaches the analyser; written twice a second.
        const now = performance.now();
        if (now - reported > 500) {
          reported = now;
          canvas.dataset.peak = String(Math.max(...record.bins));
        }
      } else {
        syntheticSpectrumTargets(Date.now(), playing, targets);
      }
      const floor = H - 8 * d;
      for (let i = 0; i < SPECTRUM_BARS; i += 1) {
        levels[i] = stepSpectrumLevel(levels[i], targets[i]);
        const bar = spectrumBarGeometry(i, levels[i], W, H, d);
        // The path in canvas pixels, the gradient from the floor (0) up to the bar's top (1).
        context.setTransform(1, 0, 0, 1, 0, 0);
        context.beginPath();
        context.roundRect(bar.x, bar.y, bar.width, bar.height, bar.radius);
        context.setTransform(1, 0, 0, bar.y - floor, 0, floor);
        context.fillStyle = barFill;
        context.fill();
        const cx = i * (W / SPECTRUM_BARS) + W / SPECTRUM_BARS / 2;
        const r = (1.5 + 3 * bar.n) * d;
        context.setTransform(1, 0, 0, 1, 0, 0);
        context.beginPath();
        context.arc(cx, bar.y, 1.5 * r, 0, Math.PI * 2);
        context.setTransform(2 * r, 0, 0, 2 * r, cx, bar.y);
        context.fillStyle = glowFill;
        context.fill();
      }
      context.setTransform(1, 0, 0, 1, 0, 0);
    };
    return animationFrames(draw, true);
  }, [audioElement, playing]);

  return <canvas ref={canvasRef} className="spectrum-visual" data-effect="spectrum" />;
}
