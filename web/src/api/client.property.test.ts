// The service client's reply handling over any status and any body: every request ends in a value
// or in one failure, and that failure always has a text to show.
import fc from "fast-check";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { ApiClient, ApiError, fetchAuthorizedBlob, formatErrorMessage, setAccessToken, setBaseUrl } from "./client";
import { scriptFetch } from "./testing";

const json = fc.jsonValue({ maxDepth: 3 });
// Bodies a service, a proxy or a cut connection may send.
const body = fc.oneof(
  fc
    .record(
      { code: fc.oneof(fc.integer(), fc.string(), json), message: fc.oneof(fc.string(), json), data: json },
      {
        requiredKeys: [],
      },
    )
    .map((value) => JSON.stringify(value)),
  json.map((value) => JSON.stringify(value)),
  fc.string({ maxLength: 120 }),
  fc.constantFrom("", "{", "<html>502 Bad Gateway</html>", '{"code":200', "null", "[]", '{"code":"200","data":1}'),
);
const status = fc.oneof(fc.integer({ min: 200, max: 599 }), fc.constantFrom(200, 204, 401, 403, 404, 409, 413, 461, 500));
const statusText = fc.oneof(
  fc.constant(""),
  fc.string({ maxLength: 20 }).map((t) => t.replace(/[^\x20-\x7e]/g, "")),
);

beforeEach(() => {
  localStorage.clear();
  setBaseUrl("http://127.0.0.1:9999");
});

afterEach(() => {
  vi.unstubAllGlobals();
  setAccessToken("");
});

describe("reply handling on any reply", () => {
  it.each([
    ["GET", () => ApiClient.get("/api/songs")],
    ["POST", () => ApiClient.post("/api/songs", { title: "x" })],
    ["a file fetch", () => fetchAuthorizedBlob("/api/songs/1/stream")],
  ])(
    "%s resolves with a value or rejects with one shown text",
    async (_name, send) => {
      await fc.assert(
        fc.asyncProperty(status, statusText, body, fc.boolean(), async (code, text, reply, withToken) => {
          setAccessToken(withToken ? "token" : "");
          scriptFetch({ status: code, statusText: text, body: reply });
          let outcome: "value" | "failure";
          try {
            await send();
            outcome = "value";
          } catch (failure) {
            outcome = "failure";
            expect(failure).toBeInstanceOf(ApiError);
            const shown = formatErrorMessage(failure);
            expect(typeof shown).toBe("string");
            expect(shown.length).toBeGreaterThan(0);
            expect(Array.from(shown).length).toBeLessThanOrEqual(83);
          }
          // A status outside 2xx is never a value.
          if (code < 200 || code > 299) expect(outcome).toBe("failure");
        }),
        { numRuns: 300 },
      );
    },
    60_000,
  );

  it("formats any thrown value as a non-empty text of bounded length", () => {
    fc.assert(
      fc.property(
        fc.oneof(
          fc.anything(),
          fc.string().map((m) => new Error(m)),
        ),
        (failure) => {
          const shown = formatErrorMessage(failure);
          expect(shown.length).toBeGreaterThan(0);
          expect(Array.from(shown).length).toBeLessThanOrEqual(83);
        },
      ),
      { numRuns: 2000 },
    );
  }, 60_000);
});
