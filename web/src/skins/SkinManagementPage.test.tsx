import { render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { useImmersiveStyleStore } from "../shared/immersiveStyle";
import { SkinManagementPage } from "./SkinManagementPage";

beforeEach(() => {
  localStorage.clear();
  useImmersiveStyleStore.getState().resetImmersiveStyle();
});

const toast = () => screen.getByRole("status");

describe("SkinManagementPage", () => {
  it("switches the skin through the frame, and says so when it is already in use", async () => {
    const onThemeChange = vi.fn();
    render(<SkinManagementPage theme="dark" onThemeChange={onThemeChange} />);
    expect(localStorage.getItem("music.skins.activeTab")).toBe("main");
    expect(screen.getByRole("button", { name: /深色经典/ })).toHaveAttribute("aria-pressed", "true");
    await userEvent.click(screen.getByRole("button", { name: /深色经典/ }));
    expect(toast()).toHaveTextContent("当前已在使用「深色经典」");
    expect(onThemeChange).not.toHaveBeenCalled();
    await userEvent.click(screen.getByRole("button", { name: /浅色清爽/ }));
    expect(onThemeChange).toHaveBeenCalledWith("light");
    expect(toast()).toHaveTextContent("已切换到「浅色清爽」");
  });

  it("while the immersive view follows the cover, the static styles cannot be chosen", async () => {
    render(<SkinManagementPage theme="light" onThemeChange={vi.fn()} />);
    await userEvent.click(screen.getByRole("tab", { name: "沉浸页风格" }));
    expect(localStorage.getItem("music.skins.activeTab")).toBe("immersive");
    await userEvent.click(screen.getByRole("button", { name: /星蓝夜幕/ }));
    expect(toast()).toHaveTextContent("沉浸页静态风格已切换到「星蓝夜幕」");
    expect(localStorage.getItem("music.appearance.immersiveGlobalStyle")).toBe("galaxy");
    await userEvent.click(screen.getByRole("button", { name: /跟随封面氛围/ }));
    expect(toast()).toHaveTextContent("沉浸页跟随方式已切换到「跟随封面氛围」");
    for (const card of document.querySelectorAll(".skin-style-card")) expect(card).toBeDisabled();
    // "auto" previews the style it stands for under the current skin.
    expect(document.querySelector(".skin-style-card .skin-record")).toHaveClass("skin-record-pastel");
  });

  it("resets to the defaults once, then says there is nothing to reset", async () => {
    const onThemeChange = vi.fn();
    const { rerender } = render(<SkinManagementPage theme="light" onThemeChange={onThemeChange} />);
    useImmersiveStyleStore.getState().setImmersiveReducedMotion(true);
    await userEvent.click(screen.getByRole("button", { name: "恢复默认" }));
    expect(onThemeChange).toHaveBeenCalledWith("dark");
    expect(toast()).toHaveTextContent("已恢复默认皮肤配置");
    expect(useImmersiveStyleStore.getState().immersiveReducedMotion).toBe(false);
    rerender(<SkinManagementPage theme="dark" onThemeChange={onThemeChange} />);
    await userEvent.click(screen.getByRole("button", { name: "恢复默认" }));
    expect(toast()).toHaveTextContent("当前已经是默认皮肤配置");
    expect(onThemeChange).toHaveBeenCalledTimes(1);
  });
});
