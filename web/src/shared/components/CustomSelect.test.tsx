import { useState } from "react";
import { render, screen, fireEvent } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { CustomSelect } from "./CustomSelect";
import { edgeSelection, moveSelection, type SelectOption } from "./selectRules";
import { ArtworkImage } from "./ArtworkImage";

const OPTIONS: SelectOption[] = [
  { value: "a", label: "甲" },
  { value: "b", label: "乙", disabled: true },
  { value: "c", label: "丙" },
  { value: "d", label: "丁" },
];

describe("select moves", () => {
  it.each<[string, 1 | -1, string | null]>([
    ["a", 1, "c"],
    ["c", -1, "a"],
    ["d", 1, "a"],
    ["a", -1, "d"],
    ["b", 1, "c"], // a disabled value counts as the first enabled position
    ["zzz", -1, "d"],
  ])("from %s by %s gives %s", (value, step, expected) => {
    expect(moveSelection(OPTIONS, value, step)).toBe(expected);
  });

  it("does nothing when every option is disabled", () => {
    const none = OPTIONS.map((option) => ({ ...option, disabled: true }));
    expect(moveSelection(none, "a", 1)).toBeNull();
    expect(edgeSelection(none, "first")).toBeNull();
    expect(edgeSelection(none, "last")).toBeNull();
  });

  it("first and last skip disabled options", () => {
    const list = [{ value: "x", label: "x", disabled: true }, ...OPTIONS];
    expect(edgeSelection(list, "first")).toBe("a");
    expect(edgeSelection(list, "last")).toBe("d");
  });
});

function Harness({ initial = "a", disabled = false }: { initial?: string; disabled?: boolean }) {
  const [value, setValue] = useState(initial);
  return (
    <div>
      <CustomSelect value={value} options={OPTIONS} onChange={setValue} ariaLabel="切换空间" disabled={disabled} />
      <output data-testid="value">{value}</output>
      <button type="button">outside</button>
    </div>
  );
}

describe("CustomSelect", () => {
  it("opens with ArrowDown, moves at once, closes with Enter; keys never reach page shortcuts", async () => {
    const pageKeys: string[] = [];
    const listener = (event: KeyboardEvent) => pageKeys.push(event.key);
    window.addEventListener("keydown", listener);
    const user = userEvent.setup();
    render(<Harness />);
    const trigger = screen.getByRole("button", { name: "切换空间" });
    expect(trigger).toHaveAttribute("aria-haspopup", "listbox");
    trigger.focus();
    await user.keyboard("{ArrowDown}");
    expect(trigger).toHaveAttribute("aria-expanded", "true");
    const listbox = screen.getByRole("listbox");
    expect(trigger).toHaveAttribute("aria-controls", listbox.id);
    expect(trigger).toHaveAttribute("aria-activedescendant", `${listbox.id}-option-0`);
    await user.keyboard("{ArrowDown}");
    expect(screen.getByTestId("value")).toHaveTextContent("c");
    expect(trigger).toHaveAttribute("aria-activedescendant", `${listbox.id}-option-2`);
    await user.keyboard("{End}");
    expect(screen.getByTestId("value")).toHaveTextContent("d");
    await user.keyboard("{Enter}");
    expect(trigger).toHaveAttribute("aria-expanded", "false");
    expect(pageKeys).toEqual([]);
    window.removeEventListener("keydown", listener);
  });

  it("Home on the closed trigger chooses the first enabled option and opens", async () => {
    const user = userEvent.setup();
    render(<Harness initial="d" />);
    screen.getByRole("button", { name: "切换空间" }).focus();
    await user.keyboard("{Home}");
    expect(screen.getByTestId("value")).toHaveTextContent("a");
    expect(screen.getByRole("listbox")).toBeInTheDocument();
  });

  it("chooses by click, refuses disabled options and closes on a press outside", async () => {
    const user = userEvent.setup();
    render(<Harness />);
    const trigger = screen.getByRole("button", { name: "切换空间" });
    await user.click(trigger);
    const disabled = screen.getByRole("option", { name: "乙" });
    expect(disabled).toBeDisabled();
    await user.click(screen.getByRole("option", { name: "丙" }));
    expect(screen.getByTestId("value")).toHaveTextContent("c");
    expect(screen.queryByRole("listbox")).toBeNull();
    await user.click(trigger);
    expect(screen.getByRole("option", { name: "丙" })).toHaveAttribute("aria-selected", "true");
    await user.click(screen.getByRole("button", { name: "outside" }));
    expect(screen.queryByRole("listbox")).toBeNull();
  });

  it("Escape closes; becoming disabled closes", async () => {
    const user = userEvent.setup();
    const { rerender } = render(<Harness />);
    const trigger = screen.getByRole("button", { name: "切换空间" });
    await user.click(trigger);
    await user.keyboard("{Escape}");
    expect(screen.queryByRole("listbox")).toBeNull();
    await user.click(trigger);
    rerender(<Harness disabled />);
    expect(screen.queryByRole("listbox")).toBeNull();
  });

  describe("choice only", () => {
    function Choosing({ initial = "a" }: { initial?: string }) {
      const [value, setValue] = useState(initial);
      const [changes, setChanges] = useState<string[]>([]);
      const onChange = (next: string) => {
        setChanges((was) => [...was, next]);
        setValue(next);
      };
      return (
        <div>
          <CustomSelect value={value} options={OPTIONS} onChange={onChange} ariaLabel="角色" choiceOnly />
          <output data-testid="changes">{changes.join(",")}</output>
          <button type="button">outside</button>
        </div>
      );
    }

    it.each([
      ["arrows then Escape", "{ArrowDown}{ArrowDown}{ArrowDown}{Escape}", "", "甲"],
      ["arrows then Enter", "{ArrowDown}{ArrowDown}{ArrowDown}{Enter}", "d", "丁"],
      ["Enter without moving", "{ArrowDown}{Enter}", "", "甲"],
      ["End then Enter", "{ArrowDown}{End}{Enter}", "d", "丁"],
      ["Home on the closed trigger then Escape", "{Home}{Escape}", "", "甲"],
    ])("%s sends %j and shows %s", async (_what, keys, changes, shown) => {
      const user = userEvent.setup();
      render(<Choosing />);
      const trigger = screen.getByRole("button", { name: "角色" });
      trigger.focus();
      await user.keyboard(keys);
      expect(screen.getByTestId("changes")).toHaveTextContent(changes === "" ? /^$/ : changes);
      expect(trigger).toHaveTextContent(shown);
    });

    it("marks the option the arrows moved to while open, and forgets it on a press outside", async () => {
      const user = userEvent.setup();
      render(<Choosing />);
      const trigger = screen.getByRole("button", { name: "角色" });
      trigger.focus();
      await user.keyboard("{ArrowDown}{ArrowDown}");
      expect(screen.getByRole("option", { name: "丙" })).toHaveAttribute("aria-selected", "true");
      await user.click(screen.getByRole("button", { name: "outside" }));
      expect(screen.getByTestId("changes")).toHaveTextContent(/^$/);
      expect(trigger).toHaveTextContent("甲");
      await user.click(trigger);
      await user.click(screen.getByRole("option", { name: "丁" }));
      expect(screen.getByTestId("changes")).toHaveTextContent("d");
    });
  });

  it("shows the first option for an unknown value and 请选择 without options", () => {
    const { rerender } = render(<CustomSelect value="zzz" options={OPTIONS} onChange={() => {}} />);
    expect(screen.getByRole("button")).toHaveTextContent("甲");
    rerender(<CustomSelect value="" options={[]} onChange={() => {}} />);
    expect(screen.getByRole("button")).toHaveTextContent("请选择");
  });
});

describe("ArtworkImage", () => {
  it("falls back to the placeholder after a load failure until the src changes", () => {
    const { container, rerender } = render(<ArtworkImage src="blob:1" kind="singer" text="  周杰 " />);
    fireEvent.error(container.querySelector("img")!);
    const placeholder = screen.getByRole("img", { name: /周杰\s*的默认图片/ });
    expect(placeholder).toHaveClass("image-empty", "image-empty-singer");
    expect(placeholder).toHaveTextContent("周");
    rerender(<ArtworkImage src="blob:2" kind="singer" text="周杰" />);
    expect(container.querySelector("img")).toHaveAttribute("src", "blob:2");
  });

  it("tries a src again after a change away from it and back", () => {
    const { container, rerender } = render(<ArtworkImage src="blob:1" text="歌" />);
    fireEvent.error(container.querySelector("img")!);
    expect(container.querySelector("img")).toBeNull();
    rerender(<ArtworkImage src="blob:2" text="歌" />);
    rerender(<ArtworkImage src="blob:1" text="歌" />);
    expect(container.querySelector("img")).toHaveAttribute("src", "blob:1");
  });

  it("shows 乐 for a nameless album", () => {
    render(<ArtworkImage src="" kind="album" text="" />);
    expect(screen.getByRole("img", { name: "的默认图片" })).toHaveTextContent("乐");
  });
});
