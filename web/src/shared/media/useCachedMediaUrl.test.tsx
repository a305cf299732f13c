import { act, render, screen } from "@testing-library/react";

// The service is the edge faked here: each cover fetch waits until the test answers it.
const pending: Array<{ path: string; resolve: (blob: Blob) => void; reject: (error: Error) => void }> = [];
vi.mock("../../api/client", () => ({
  fetchAuthorizedBlob: (path: string) => new Promise<Blob>((resolve, reject) => pending.push({ path, resolve, reject })),
}));

const { useCachedMediaUrl, clearMediaCache } = await import("./useCachedMediaUrl");

let nextUrl = 0;
beforeAll(() => {
  URL.createObjectURL = () => `blob:test-${++nextUrl}`;
  URL.revokeObjectURL = () => undefined;
});
beforeEach(() => {
  pending.length = 0;
  clearMediaCache();
});

function Cover({ path, enabled = true, label }: { path: string; enabled?: boolean; label: string }) {
  const url = useCachedMediaUrl(path, enabled);
  return <output aria-label={label}>{url}</output>;
}

const blob = () => new Blob([new Uint8Array(4)], { type: "image/png" });

it("two components asking for one cover cause one request and both get the URL", async () => {
  render(
    <>
      <Cover path="/api/songs/1/cover" label="a" />
      <Cover path="/api/songs/1/cover" label="b" />
    </>,
  );
  expect(pending.map((p) => p.path)).toEqual(["/api/songs/1/cover"]);
  expect(screen.getByLabelText("a")).toHaveTextContent("");
  await act(async () => pending[0].resolve(blob()));
  const url = screen.getByLabelText("a").textContent;
  expect(url).toMatch(/^blob:test-/);
  expect(screen.getByLabelText("b")).toHaveTextContent(url!);
});

it("drops an answer that arrives after the path changed", async () => {
  const { rerender } = render(<Cover path="/old" label="c" />);
  rerender(<Cover path="/new" label="c" />);
  await act(async () => pending[0].resolve(blob()));
  expect(screen.getByLabelText("c")).toHaveTextContent("");
  await act(async () => pending[1].resolve(blob()));
  expect(screen.getByLabelText("c").textContent).toMatch(/^blob:test-/);
});

it("gives the empty text while disabled, for an empty path and after a failure", async () => {
  const { rerender } = render(<Cover path="/x" enabled={false} label="d" />);
  expect(pending).toHaveLength(0);
  rerender(<Cover path="" label="d" />);
  expect(pending).toHaveLength(0);
  rerender(<Cover path="/x" label="d" />);
  await act(async () => pending[0].reject(new Error("HTTP 404: Not Found")));
  expect(screen.getByLabelText("d")).toHaveTextContent("");
});

it("a change to a path already cached shows its URL from the first render on", async () => {
  const seen: string[] = [];
  function Watch({ path }: { path: string }) {
    const url = useCachedMediaUrl(path);
    seen.push(url);
    return <output aria-label="w">{url}</output>;
  }
  const { rerender } = render(<Watch path="/api/songs/1/cover" />);
  await act(async () => pending[0].resolve(blob()));
  rerender(<Watch path="/api/songs/2/cover" />);
  await act(async () => pending[1].resolve(blob()));
  const second = screen.getByLabelText("w").textContent!;
  expect(second).toMatch(/^blob:test-/);

  seen.length = 0;
  rerender(<Watch path="/api/songs/1/cover" />);
  expect(seen.length).toBeGreaterThan(0);
  expect(seen.every((url) => /^blob:test-/.test(url) && url !== second)).toBe(true);
  expect(pending).toHaveLength(2);
});
