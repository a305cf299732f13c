import { installFakeShell, removeFakeShell, type FakeShellHandler } from "./testing";
import { minimizeWindow, quitApplication, startWindowDrag, toggleFullscreen } from "./windowControls";

type Call = [string, Record<string, unknown>];

/** The shell answering every window command: with the given reply, else with nothing. */
function installShell(replies: Record<string, FakeShellHandler> = {}): () => Call[] {
  const shell = installFakeShell({ handlers: replies, otherCommands: () => null });
  return () => shell.calls.map(({ command, args }): Call => [command, args]);
}

afterEach(() => {
  removeFakeShell();
  document.body.innerHTML = "";
});

const flush = () => new Promise((resolve) => setTimeout(resolve, 0));

describe("startWindowDrag", () => {
  function target(html: string, selector: string): Element {
    document.body.innerHTML = html;
    return document.querySelector(selector)!;
  }

  it.each([
    ["a plain element, primary button", '<div><span id="t">x</span></div>', 0, 1, true],
    ["the second press of a double click", '<div><span id="t">x</span></div>', 0, 2, false],
    ["the secondary button", '<div><span id="t">x</span></div>', 2, 1, false],
    ["inside a button", '<button><span id="t">x</span></button>', 0, 1, false],
    ["an input", '<input id="t">', 0, 1, false],
    ["a link", '<a href="#"><b id="t">x</b></a>', 0, 1, false],
    ["an area the shell moves itself", '<div data-shell-drag-region><span id="t">x</span></div>', 0, 1, false],
    ["a part kept from moving the window", '<div data-shell-no-drag><span id="t">x</span></div>', 0, 1, false],
  ])("%s", async (_name, html, button, detail, drags) => {
    const calls = installShell();
    startWindowDrag({ button, detail, target: target(html, "#t") });
    await flush();
    expect(calls().some(([command]) => command === "plugin:window|start_dragging")).toBe(drags);
  });

  it("does nothing outside the desktop shell", () => {
    expect(() => startWindowDrag({ button: 0, detail: 1, target: document.body })).not.toThrow();
  });
});

describe("window functions", () => {
  it("toggleFullscreen reads the state and sets the opposite", async () => {
    let fullscreen = false;
    const calls = installShell({
      "plugin:window|is_fullscreen": () => fullscreen,
      "plugin:window|set_fullscreen": ({ value }) => {
        fullscreen = Boolean(value);
        return null;
      },
    });
    expect(await toggleFullscreen()).toBe(true);
    expect(await toggleFullscreen()).toBe(false);
    expect(
      calls()
        .filter(([c]) => c === "plugin:window|set_fullscreen")
        .map(([, a]) => a),
    ).toEqual([
      { label: "main", value: true },
      { label: "main", value: false },
    ]);
  });

  it("outside the shell fullscreen stays false and minimise does nothing", async () => {
    expect(await toggleFullscreen()).toBe(false);
    await expect(minimizeWindow()).resolves.toBeUndefined();
  });

  it("a failed quit closes the window and says so in the console", async () => {
    const errors: unknown[][] = [];
    const spy = vi.spyOn(console, "error").mockImplementation((...args: unknown[]) => void errors.push(args));
    const calls = installShell({
      quit_app: () => {
        throw "no quitting";
      },
      "plugin:window|close": () => {
        throw "no closing";
      },
    });
    await quitApplication();
    expect(calls().map(([c]) => c)).toEqual(["quit_app", "plugin:window|close"]);
    expect(errors.map((args) => args[0])).toEqual(["退出应用失败，尝试关闭当前窗口", "关闭窗口失败"]);
    spy.mockRestore();
  });
});
