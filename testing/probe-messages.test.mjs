import { test } from "node:test";
import assert from "node:assert/strict";
import { parseProbeMessage } from "./probe-messages.mjs";

test("the probe's reports are told apart by their whole shape, and one of no known shape is refused", () => {
  const cases = [
    { text: '"C:\\\\>dir"', kind: "line", value: "C:\\>dir" },
    { text: '""', kind: "line", value: "" },
    { text: '{"picture":"＿","rows":1,"right":10,"width":800}', kind: "picture" },
    { text: '{"faces":{"clacon":"loaded"},"cells":[10,10,20]}', kind: "faces" },
    { text: '{"presented":null}', kind: "presented" },
    { text: '{"answered":{"focused":true}}', kind: "answered" },
    { text: '{"dialog":{"line":"x","window":0}}', kind: "dialog" },
    // Taken for a picture before: any object the parser did not know.
    { text: '{"caret":3}', refused: true },
    { text: '{"picture":"＿"}', refused: true },
    { text: '{"presented":null,"extra":1}', refused: true },
    { text: "42", refused: true },
    { text: "null", refused: true },
    { text: '["C:\\\\>"]', refused: true },
  ];
  for (const { text, kind, value, refused } of cases) {
    if (refused) {
      assert.throws(() => parseProbeMessage(text), /no known kind/, text);
      continue;
    }
    const parsed = parseProbeMessage(text);
    assert.equal(parsed.kind, kind, text);
    assert.deepEqual(parsed.value, value ?? JSON.parse(text), text);
  }
});
