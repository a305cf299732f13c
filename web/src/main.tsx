import { StrictMode, Suspense, lazy } from "react";
import { createRoot } from "react-dom/client";
import { App } from "./App";
import "./styles/base.css";
import "./styles/shell.css";
import "./styles/controls.css";
import "./styles/login.css";
import "./styles/light.css";

/** Which window this document is: the main application or one of the lyrics windows. */
export type WindowView = "main" | "desktop-lyrics" | "desktop-lyrics-settings";

export function windowView(search: string): WindowView {
  const view = new URLSearchParams(search).get("view");
  return view === "desktop-lyrics" || view === "desktop-lyrics-settings" ? view : "main";
}

// The lyric windows are chunks of their own, kept out of the main window's first screen.
const DesktopLyricsWindow = lazy(() => import("./windows/DesktopLyricsWindow").then((m) => ({ default: m.DesktopLyricsWindow })));
const DesktopLyricsSettingsWindow = lazy(() =>
  import("./windows/DesktopLyricsSettingsWindow").then((m) => ({ default: m.DesktopLyricsSettingsWindow })),
);

function LyricsWindow({ view }: { view: Exclude<WindowView, "main"> }) {
  return <Suspense fallback={null}>{view === "desktop-lyrics" ? <DesktopLyricsWindow /> : <DesktopLyricsSettingsWindow />}</Suspense>;
}

const view = windowView(window.location.search);
if (view !== "main") {
  // The lyrics windows are see-through and have no minimum size.
  document.documentElement.classList.add("desktop-lyrics-root");
  document.body.classList.add(view === "desktop-lyrics" ? "desktop-lyrics-body" : "desktop-lyrics-settings-body");
}

createRoot(document.getElementById("root")!).render(<StrictMode>{view === "main" ? <App /> : <LyricsWindow view={view} />}</StrictMode>);
