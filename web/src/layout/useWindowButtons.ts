// The title bar's window buttons: fullscreen with its shown state, and closing, which follows
// the remembered choice or asks for one.
import { useEffect, useState } from "react";
import { isDesktopShell } from "../native";
import { readCloseBehavior, rememberCloseBehavior } from "./closeBehavior";
import { minimizeWindow, quitApplication, readFullscreen, toggleFullscreen } from "../native/windowControls";

export function useWindowButtons() {
  const inShell = isDesktopShell();
  const [dialogOpen, setDialogOpen] = useState(false);
  const [remember, setRemember] = useState(false);
  const [fullscreen, setFullscreen] = useState(false);

  useEffect(() => {
    if (!inShell) return;
    let alive = true;
    readFullscreen().then((value) => {
      if (alive) setFullscreen(value);
    });
    return () => {
      alive = false;
    };
  }, [inShell]);

  const close = () => {
    const behavior = readCloseBehavior();
    if (behavior === "quit") void quitApplication();
    else if (behavior === "minimize") void minimizeWindow();
    else {
      setRemember(false);
      setDialogOpen(true);
    }
  };

  const choose = (choice: "minimize" | "quit") => {
    if (remember) rememberCloseBehavior(choice);
    setDialogOpen(false);
    if (choice === "minimize") void minimizeWindow();
    else void quitApplication();
  };

  const switchFullscreen = async () => {
    try {
      setFullscreen(await toggleFullscreen());
    } catch {
      // The shown state follows only a successful switch.
    }
  };

  return {
    inShell,
    fullscreen,
    switchFullscreen,
    close,
    closeDialog: { open: dialogOpen, remember, setRemember, choose, dismiss: () => setDialogOpen(false) },
  };
}
