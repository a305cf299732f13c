import { fireEvent, render } from "@testing-library/react";
import { useRef } from "react";
import { describe, expect, it, vi } from "vitest";
import { useOutsidePress } from "./useOutsidePress";

function Probe({ open, onOutside, withSecond = true }: { open: boolean; onOutside: () => void; withSecond?: boolean }) {
  const first = useRef<HTMLDivElement>(null);
  const second = useRef<HTMLButtonElement>(null);
  useOutsidePress(open, [first, second], onOutside);
  return (
    <div>
      <div ref={first} data-testid="first">
        <span data-testid="inside-first">a</span>
      </div>
      {withSecond && <button ref={second} data-testid="second" />}
      <p data-testid="elsewhere">b</p>
    </div>
  );
}

describe("useOutsidePress", () => {
  it.each([
    ["a press outside every element", "elsewhere", true, 1],
    ["a press inside the first element", "inside-first", true, 0],
    ["a press on the second element", "second", true, 0],
    ["a press outside while closed", "elsewhere", false, 0],
  ])("%s", (_name, testId, open, calls) => {
    const onOutside = vi.fn();
    const { getByTestId } = render(<Probe open={open} onOutside={onOutside} />);
    fireEvent.mouseDown(getByTestId(testId));
    expect(onOutside).toHaveBeenCalledTimes(calls);
  });

  it("an element that is not on screen counts as outside", () => {
    const onOutside = vi.fn();
    const { getByTestId } = render(<Probe open onOutside={onOutside} withSecond={false} />);
    fireEvent.mouseDown(getByTestId("elsewhere"));
    expect(onOutside).toHaveBeenCalledTimes(1);
  });

  it("stops listening once closed and calls the latest handler", () => {
    const first = vi.fn();
    const second = vi.fn();
    const { getByTestId, rerender } = render(<Probe open onOutside={first} />);
    rerender(<Probe open onOutside={second} />);
    fireEvent.mouseDown(getByTestId("elsewhere"));
    rerender(<Probe open={false} onOutside={second} />);
    fireEvent.mouseDown(getByTestId("elsewhere"));
    expect([first.mock.calls.length, second.mock.calls.length]).toEqual([0, 1]);
  });
});
