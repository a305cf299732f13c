// The bench page: one immersive effect in its slot at the view's size, or the lyrics window fed
// by a stand-in main window, or a static line (the peers). Results go back to the bench server.
import { createRoot } from "react-dom/client";
import { AquariumVisual } from "../../web/src/immersive/effects/AquariumVisual";
import { CityNeonVisual } from "../../web/src/immersive/effects/CityNeonVisual";
import { SpectrumVisual } from "../../web/src/immersive/effects/SpectrumVisual";
import "../../web/src/immersive/immersive.css";

const params = new URLSearchParams(location.search);
const mode = params.get("mode") ?? "none";
const seconds = Number(params.get("seconds") ?? "5");

function report(result: unknown): void {
  void fetch("/result", { method: "POST", body: JSON.stringify({ mode, ...((result as object) ?? {}) }) });
}

function measureFrames(): void {
  const intervals: number[] = [];
  let last = 0;
  const until = performance.now() + 1000 + seconds * 1000;
  const start = performance.now() + 1000; // let the first frames settle
  const step = (t: number) => {
    if (t > start && last > 0) intervals.push(t - last);
    last = t;
    if (t < until) requestAnimationFrame(step);
    else report({ intervals });
  };
  requestAnimationFrame(step);
}

function EffectPage() {
  const slot = { width: "min(800px, 78vw)", height: 100, display: "grid", placeItems: "center" } as const;
  return (
    <div style={{ width: 1200, height: 800, background: "#101116", display: "grid", placeItems: "center" }}>
      <div style={slot}>
        {mode === "spectrum" && <SpectrumVisual audioElement={null} playing />}
        {mode === "aquarium" && <AquariumVisual playing />}
        {mode === "cityNeon" && <CityNeonVisual mode="cityNeon" playing />}
      </div>
    </div>
  );
}

async function lyricsPage(): Promise<void> {
  // A stand-in for the shell, answering the lyrics window's pointer poll at once.
  (window as unknown as { __ORVALE_SHELL__: unknown }).__ORVALE_SHELL__ = {
    label: "desktop-lyrics",
    convertFileSrc: (path: string) => path,
    invoke: async (command: string) => {
      if (command.endsWith("cursor_position")) return { x: 5, y: 5 };
      if (command.endsWith("outer_position")) return { x: 580, y: 930 };
      if (command.endsWith("outer_size")) return { width: 760, height: 118 };
      if (command.endsWith("scale_factor")) return 1;
      if (command.endsWith("current_monitor")) return { name: "bench", position: { x: 0, y: 0 }, size: { width: 1920, height: 1080 }, workArea: { position: { x: 0, y: 0 }, size: { width: 1920, height: 1080 } }, scaleFactor: 1 };
      if (command.endsWith("get_all_windows")) return ["main", "desktop-lyrics"];
      return null;
    },
  };
  document.documentElement.classList.add("desktop-lyrics-root");
  document.body.classList.add("desktop-lyrics-body");
  const lines = Array.from({ length: 60 }, (_, i) => `[${String(Math.floor(i / 12)).padStart(2, "0")}:${String((i * 5) % 60).padStart(2, "0")}.00]第 ${i + 1} 行歌词，唱到这里`).join("\n");
  const started = Date.now();
  const publish = () =>
    localStorage.setItem(
      "music.desktopLyrics.snapshot",
      JSON.stringify({ open: true, playing: true, currentTime: (Date.now() - started) / 1000, songKey: "cloud:1", title: "基准歌曲", artist: "歌手", lyricText: lines, updatedAt: Date.now() }),
    );
  publish();
  // The main window publishes about four times a second while a song plays.
  setInterval(publish, 250);
  const { DesktopLyricsWindow } = await import("../../web/src/windows/DesktopLyricsWindow");
  createRoot(document.getElementById("root")!).render(<DesktopLyricsWindow />);
}

if (mode === "lyrics") void lyricsPage();
else if (mode === "static") document.getElementById("root")!.textContent = "第 1 行歌词，唱到这里";
else {
  createRoot(document.getElementById("root")!).render(<EffectPage />);
  measureFrames();
}
