import { act, render, screen } from "@testing-library/react";
import { useTimedText } from "./useTimedText";

describe("useTimedText", () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  function Harness({ onReady }: { onReady: (set: (text: string) => void) => void }) {
    const [text, setText] = useTimedText(4200);
    onReady(setText);
    return <output>{text}</output>;
  }

  it("clears itself 4.2 s after the last change; a new text starts the time again", () => {
    let set!: (text: string) => void;
    render(<Harness onReady={(fn) => (set = fn)} />);
    act(() => set("第一条"));
    act(() => void vi.advanceTimersByTime(3000));
    act(() => set("第二条"));
    act(() => void vi.advanceTimersByTime(3000));
    expect(screen.getByRole("status")).toHaveTextContent("第二条");
    act(() => void vi.advanceTimersByTime(1200));
    expect(screen.getByRole("status")).toHaveTextContent("");
  });

  it("the same text set again also starts over", () => {
    let set!: (text: string) => void;
    render(<Harness onReady={(fn) => (set = fn)} />);
    act(() => set("同一条"));
    act(() => void vi.advanceTimersByTime(4000));
    act(() => set("同一条"));
    act(() => void vi.advanceTimersByTime(4000));
    expect(screen.getByRole("status")).toHaveTextContent("同一条");
  });
});
