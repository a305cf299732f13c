import { queryKeys, type Space } from "../api";
import {
  dropWhileBusy,
  handleAuthExpired,
  handleOtherSpaceRefused,
  handleSpaceAccessLost,
  handleSpaceRoleStale,
  pickFallbackSpace,
  refusedSpaceId,
  type AccessDeps,
} from "./accessEvents";

const space = (spaceId: number, extra: Partial<Space> = {}): Space =>
  ({ spaceId, name: `空间${spaceId}`, role: "OWNER", isDefault: 0, ...extra }) as Space;

function deps(overrides: Partial<AccessDeps> & { current?: number } = {}) {
  const calls: string[] = [];
  const d: AccessDeps = {
    queryClient: {
      clear: () => void calls.push("clear"),
      invalidateQueries: async (filters?: { queryKey?: readonly unknown[] }) =>
        void calls.push(`invalidate:${JSON.stringify(filters?.queryKey)}`),
    } as AccessDeps["queryClient"],
    logout: () => void calls.push("logout"),
    currentSpaceId: () => overrides.current ?? 1,
    loadSpaces: async () => [],
    switchSpace: async (id) => void calls.push(`switch:${id}`),
    updateCurrentSpaceRole: (role) => void calls.push(`role:${role}`),
    forgetSpace: (id) => void calls.push(`forget:${id}`),
    ...overrides,
  };
  return { d, calls };
}

describe("pickFallbackSpace", () => {
  it.each<[string, Space[], number | undefined]>([
    ["another default space first", [space(1), space(2), space(3, { isDefault: 1 })], 3],
    ["the current default does not count", [space(1, { isDefault: 1 }), space(2)], 2],
    ["else another space", [space(2), space(1)], 2],
    ["else the current one", [space(1, { isDefault: true })], 1],
    ["none in an empty list", [], undefined],
  ])("%s", (_name, list, expected) => {
    expect(pickFallbackSpace(list, 1)?.spaceId).toBe(expected);
  });
});

describe("which space a refusal is about", () => {
  it.each<[string | undefined, number]>([
    ["/api/spaces/2/members", 2],
    ["/api/spaces/2/activities", 2],
    ["/api/spaces/2", 2],
    ["/api/spaces/12/switch", 12],
    ["/api/spaces/1/invitations", 1],
    // Everything else answers for the token's space.
    ["/api/songs", 1],
    ["/api/spaces", 1],
    ["/api/spaces/join", 1],
    ["/api/spacesx/2", 1],
    [undefined, 1],
  ])("%s: space %i", (path, expected) => {
    expect(refusedSpaceId(path, 1)).toBe(expected);
  });

  it.each<[string, string | undefined, boolean, string[]]>([
    ["another space's members end only that space", "/api/spaces/2/members", true, ["forget:2"]],
    ["another space's activity poll likewise", "/api/spaces/3/activities", true, ["forget:3"]],
    ["the current space's members are the current space lost", "/api/spaces/1/members", false, []],
    ["a catalogue request is the current space lost", "/api/songs", false, []],
  ])("%s", (_name, path, handled, expected) => {
    const { d, calls } = deps();
    expect(handleOtherSpaceRefused(d, path)).toBe(handled);
    expect(calls).toEqual(expected);
  });
});

describe("handleSpaceAccessLost", () => {
  it("switches to the fallback and shows the spaces page", async () => {
    const { d, calls } = deps({ loadSpaces: async () => [space(1), space(4, { name: "乐队" })] });
    expect(await handleSpaceAccessLost(d)).toEqual({ notice: "当前空间权限已变化，已切换到「乐队」。", page: "spaces", reset: true });
    expect(calls).toEqual(["switch:4"]);
  });

  it("with only the current space left switches nothing and drops the cache", async () => {
    const { d, calls } = deps({ loadSpaces: async () => [space(1, { name: "唯一" })] });
    expect((await handleSpaceAccessLost(d)).notice).toBe("当前空间权限已变化，已切换到「唯一」。");
    expect(calls).toEqual(["clear"]);
  });

  it.each<[string, Partial<AccessDeps>, string]>([
    ["no space", { loadSpaces: async () => [] }, "当前空间权限已变化，暂时没有可访问空间，请重新登录或联系空间所有者。"],
    [
      "the list fails",
      { loadSpaces: async () => Promise.reject(new Error("HTTP 500")) },
      "当前空间权限已变化，刷新空间列表失败，请重新登录。",
    ],
    [
      "the switch fails",
      { loadSpaces: async () => [space(2)], switchSpace: async () => Promise.reject(new Error("x")) },
      "当前空间权限已变化，刷新空间列表失败，请重新登录。",
    ],
  ])("signs out when %s", async (_name, overrides, notice) => {
    const { d, calls } = deps(overrides);
    expect(await handleSpaceAccessLost(d)).toEqual({ notice, page: "library", reset: true });
    expect(calls).toEqual(["logout", "clear"]);
  });
});

describe("handleSpaceRoleStale", () => {
  it("takes the role from the list and refreshes the user records", async () => {
    const { d, calls } = deps({ loadSpaces: async () => [space(1, { role: "VIEWER" })] });
    expect(await handleSpaceRoleStale(d)).toEqual({ notice: "当前空间角色已更新为「只读」。", page: null, reset: false });
    expect(calls).toEqual(["role:VIEWER", `invalidate:${JSON.stringify(queryKeys.userMe.all)}`]);
  });

  it.each<[string, Partial<AccessDeps>]>([
    ["the space left the list", { loadSpaces: async () => [space(2)] }],
    ["the reload fails", { loadSpaces: async () => Promise.reject(new Error("x")) }],
  ])("changes nothing when %s", async (_name, overrides) => {
    const { d, calls } = deps(overrides);
    expect(await handleSpaceRoleStale(d)).toBeNull();
    expect(calls).toEqual([]);
  });
});

it("handleAuthExpired signs out, drops the cache and goes to the library", () => {
  const { d, calls } = deps();
  expect(handleAuthExpired(d)).toEqual({ notice: "", page: "library", reset: true });
  expect(calls).toEqual(["logout", "clear"]);
});

it("dropWhileBusy drops a second event while the first is handled", async () => {
  let loads = 0;
  let release!: () => void;
  const run = dropWhileBusy(async () => {
    loads += 1;
    await new Promise<void>((done) => (release = done));
    return loads;
  });
  const first = run();
  const second = run();
  release();
  expect(await first).toBe(1);
  expect(await second).toBeUndefined();
  const third = run();
  release();
  expect(await third).toBe(2);
});
