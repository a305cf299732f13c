// node:assert/strict, except that a failed `assert(value)` or `assert.ok(value)` without a message
// fails at once: Node would otherwise build the message by reading the test file back and parsing
// it from the failing call, which on files with wide characters can run for minutes. The stack
// still names the failing line.
import strict from "node:assert/strict";

const UNNAMED = "expected a truthy value";

function ok(value, message) {
  strict.ok(value, message ?? UNNAMED);
}

const assert = Object.assign(ok, strict, { ok });
export default assert;
