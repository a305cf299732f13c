import { act, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it } from "vitest";
import { create } from "zustand";
import { useWhileVisible } from "./usePageVisible";

const useClock = create<{ time: number }>()(() => ({ time: 0 }));

function setVisibility(state: "visible" | "hidden") {
  Object.defineProperty(document, "visibilityState", { configurable: true, get: () => state });
  document.dispatchEvent(new Event("visibilitychange"));
}

function Clock({ onRender }: { onRender: () => void }) {
  const time = useWhileVisible(useClock, (s) => s.time);
  onRender();
  return <output>{time}</output>;
}

afterEach(() => {
  setVisibility("visible");
  useClock.setState({ time: 0 });
});

describe("useWhileVisible", () => {
  it("holds still while the page is hidden and shows the latest value once it is shown again", () => {
    let renders = 0;
    render(<Clock onRender={() => (renders += 1)} />);
    act(() => useClock.setState({ time: 1 }));
    expect(screen.getByRole("status")).toHaveTextContent("1");

    act(() => setVisibility("hidden"));
    const hiddenAt = renders;
    act(() => useClock.setState({ time: 2 }));
    act(() => useClock.setState({ time: 3 }));
    expect(renders).toBe(hiddenAt);
    expect(screen.getByRole("status")).toHaveTextContent("1");

    act(() => setVisibility("visible"));
    expect(screen.getByRole("status")).toHaveTextContent("3");
    act(() => useClock.setState({ time: 4 }));
    expect(screen.getByRole("status")).toHaveTextContent("4");
  });

  it("a part first rendered on a hidden page shows the value of that moment", () => {
    setVisibility("hidden");
    useClock.setState({ time: 7 });
    render(<Clock onRender={() => undefined} />);
    expect(screen.getByRole("status")).toHaveTextContent("7");
  });
});
