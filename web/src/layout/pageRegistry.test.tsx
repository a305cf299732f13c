import { QueryClient, QueryClientProvider } from "@tanstack/react-query";
import { render, screen } from "@testing-library/react";
import { preloadPages, renderPage, type PageContext } from "./pageRegistry";
import { FreshPageState } from "./testing";

const context: PageContext = { onPageChange: vi.fn(), handoff: {}, theme: "dark", onThemeChange: vi.fn() };

// Both tests import page modules for the first time, which takes seconds on a busy machine.
describe("page chunks", { timeout: 30_000 }, () => {
  it("a page shown before its chunk is in shows the loading frame, then the page", async () => {
    const { container } = render(<>{renderPage("skins", context)}</>);
    expect(container.querySelector(".page-loading")).not.toBeNull();
    expect(await screen.findByRole("button", { name: /深色经典/ }, { timeout: 20_000 })).toBeInTheDocument();
  });

  it("once the chunks are preloaded, a page's first render is the page itself, with no loading frame", async () => {
    const pauses = vi.fn(() => Promise.resolve());
    await preloadPages(pauses);
    expect(pauses.mock.calls.length).toBeGreaterThan(5); // one pause before each chunk
    // The settings page keeps its actions in mutations, so it needs a query client like in the app.
    const client = new QueryClient({ defaultOptions: { queries: { retry: false } } });
    const { container } = render(
      <QueryClientProvider client={client}>
        <FreshPageState>{renderPage("settings", context)}</FreshPageState>
      </QueryClientProvider>,
    );
    expect(container.querySelector(".page-loading")).toBeNull();
    expect(container.querySelector(".page-frame")?.childElementCount).toBeGreaterThan(0);
  });
});

describe("hand-offs", () => {
  it.each([
    [{}, "歌曲"],
    [{ libraryTab: "singers" as const }, "歌手"],
  ])("the library opened with %j starts on the %s tab", (handoff, tab) => {
    const client = new QueryClient({ defaultOptions: { queries: { retry: false } } });
    render(<QueryClientProvider client={client}>{renderPage("library", { ...context, handoff })}</QueryClientProvider>);
    expect(screen.getByRole("tab", { name: tab })).toHaveAttribute("aria-selected", "true");
  });
});
