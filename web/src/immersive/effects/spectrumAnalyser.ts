// One analyser per audio element for the life of the page. Once an element feeds an audio
// graph its sound only reaches the speakers through it, so the graph is never torn down,
// and the context is resumed whenever the element plays (a suspended context is silent).
import { SPECTRUM_FFT_SIZE, SPECTRUM_SMOOTHING } from "./effectsRules";

export interface SpectrumAnalyser {
  context: AudioContext;
  analyser: AnalyserNode;
  bins: Uint8Array<ArrayBuffer>;
}

const records = new WeakMap<HTMLMediaElement, SpectrumAnalyser>();

type AudioContextConstructor = new () => AudioContext;

function audioContextClass(): AudioContextConstructor | null {
  if (typeof window === "undefined") return null;
  const scope = window as unknown as { AudioContext?: AudioContextConstructor; webkitAudioContext?: AudioContextConstructor };
  return scope.AudioContext ?? scope.webkitAudioContext ?? null;
}

export function resumeSpectrum(record: SpectrumAnalyser): void {
  if (record.context.state !== "running") record.context.resume().catch(() => undefined);
}

export function attachSpectrumAnalyser(audio: HTMLMediaElement | null | undefined): SpectrumAnalyser | null {
  if (!audio) return null;
  const existing = records.get(audio);
  if (existing) return existing;
  const Context = audioContextClass();
  if (!Context) return null;
  let context: AudioContext | null = null;
  try {
    context = new Context();
    const source = context.createMediaElementSource(audio);
    const analyser = context.createAnalyser();
    analyser.fftSize = SPECTRUM_FFT_SIZE;
    analyser.smoothingTimeConstant = SPECTRUM_SMOOTHING;
    source.connect(analyser);
    analyser.connect(context.destination);
    const record: SpectrumAnalyser = { context, analyser, bins: new Uint8Array(new ArrayBuffer(analyser.frequencyBinCount)) };
    records.set(audio, record);
    audio.addEventListener("play", () => resumeSpectrum(record));
    return record;
  } catch {
    context?.close().catch(() => undefined);
    return null;
  }
}
