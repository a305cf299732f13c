import { useLayoutEffect, type RefObject } from "react";
import { usePageVisible } from "../../shared/usePageVisible";
import { usePlayerStore, type PlayerStore } from "../store/playerStore";
import { barProgress, filledPixel } from "./playerBarRules";

export interface DrawnProgress {
  max: number;
  value: number;
}

/**
 * Keeps a progress slider at the player's position without rendering: the position changes
 * several times a second, but on a long song the fill moves by one pixel every few changes,
 * and each write to the slider costs the engine a new style, layout and paint of it. The
 * slider's range, value and `--progress` are written only when its range changes or its fill
 * would reach another device pixel; a hidden page writes nothing and catches up when shown.
 */
export function useDrawnProgress(
  sliderRef: RefObject<HTMLInputElement | null>,
  shown: (currentTime: number, duration: number) => DrawnProgress,
) {
  const visible = usePageVisible();
  useLayoutEffect(() => {
    const slider = sliderRef.current;
    if (!slider || !visible) return;
    let width = slider.getBoundingClientRect().width;
    let drawn: { max: number; pixel: number } | null = null;
    const draw = ({ currentTime, duration }: Pick<PlayerStore, "currentTime" | "duration">) => {
      const { max, value } = shown(currentTime, duration);
      const { percent } = barProgress(currentTime, duration);
      const pixel = filledPixel(percent, width, window.devicePixelRatio);
      if (drawn && drawn.max === max && drawn.pixel === pixel) return;
      // The range first: the element clamps a value to the range it has at that moment.
      if (drawn?.max !== max) slider.max = String(max);
      drawn = { max, pixel };
      slider.value = String(value);
      slider.style.setProperty("--progress", `${percent}%`);
    };
    draw(usePlayerStore.getState());
    const unsubscribe = usePlayerStore.subscribe(draw);
    const resized = new ResizeObserver(() => {
      width = slider.getBoundingClientRect().width;
      drawn = null;
      draw(usePlayerStore.getState());
    });
    resized.observe(slider);
    return () => {
      unsubscribe();
      resized.disconnect();
    };
  }, [sliderRef, shown, visible]);
}
