import { beforeEach, describe, expect, it } from "vitest";
import { useLibraryDialogStore } from "./libraryDialogStore";

const store = () => useLibraryDialogStore.getState();
const busy = () => store().busySession !== null && store().busySession === store().session;
const rename = { kind: "rename" as const, song: { id: 1, title: "a" } };
const report = { kind: "report" as const, target: { type: "SONG", id: 1, name: "a" } };

beforeEach(() => store().close());

describe("dialog sessions", () => {
  it("a request marks its dialog busy and shows its failure there", () => {
    store().open(rename);
    const ticket = store().begin();
    expect(busy()).toBe(true);
    ticket.fail("HTTP 500: 服务器错误");
    ticket.end();
    expect(busy()).toBe(false);
    expect(store().failure).toBe("HTTP 500: 服务器错误");
    expect(store().dialog).toEqual(rename);
  });

  it("a failure after its dialog was closed is not shown in the next dialog, which is not busy", () => {
    store().open(report);
    const ticket = store().begin();
    store().close();
    store().open(rename);
    expect(busy()).toBe(false);
    ticket.fail("late failure");
    ticket.end();
    expect(store().failure).toBe("");
    expect(busy()).toBe(false);
  });

  it("a late success closes only its own dialog", () => {
    store().open(report);
    const ticket = store().begin();
    store().open(rename);
    ticket.close();
    expect(store().dialog).toEqual(rename);
    expect(ticket.isCurrent()).toBe(false);
  });

  it("the end of an older request leaves a newer one busy", () => {
    store().open(report);
    const first = store().begin();
    store().open(rename);
    const second = store().begin();
    first.end();
    expect(busy()).toBe(true);
    second.end();
    expect(busy()).toBe(false);
  });

  it("opening empties the failure text; starting a request does too", () => {
    store().open(rename);
    store().setFailure("请填写歌曲名称");
    store().begin();
    expect(store().failure).toBe("");
    store().setFailure("x");
    store().open(report);
    expect(store().failure).toBe("");
  });
});
