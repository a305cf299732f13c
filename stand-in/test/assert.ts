// node:assert/strict, except that a failed `assert(value)` or `assert.ok(value)` without a message
// fails at once. Without a message Node builds one by reading this test file back and parsing it
// from the failing call; with tsx's line mapping and the wide characters in these files that parse
// can run for many minutes, so a single failed check held the whole run. The stack still names the
// failing line.
import strict from "node:assert/strict";

const UNNAMED = "expected a truthy value";

function ok(value: unknown, message?: string | Error): asserts value {
  strict.ok(value, message ?? UNNAMED);
}

const assert = Object.assign(ok, strict, { ok }) as typeof strict;
export default assert;
