// What a game played by ear in a tree (Orca 48 and later) must have said.
import assert from "node:assert/strict";
import { PLAY, READ_BACK, assertEveryAnswerTold } from "../../testing/orca.mjs";

/**
 * Every answer told, with the read-back; focus mode before the first
 * answer, and browse mode only for the read-back, after its answer.
 */
export function assertPlayedInFocusMode(said) {
  const heard = JSON.stringify(said);
  const banner = assertEveryAnswerTold(said, { readBack: READ_BACK });
  const focusMode = said.indexOf("Focus mode");
  const firstAnswer = said.findIndex((utterance, i) => i > banner && utterance.includes(PLAY[0].said[0]));
  assert.ok(focusMode >= 0 && focusMode < firstAnswer, `focus mode before the first answer: ${heard}`);
  const browseModes = said.flatMap((utterance, i) => (utterance === "Browse mode" ? [i] : []));
  const readBackAnswer = said.findIndex((utterance) => utterance.startsWith(READ_BACK.said.at(-1)) && utterance.includes(READ_BACK.said[0]));
  assert.equal(browseModes.length, 1, `browse mode once, to read back: ${heard}`);
  assert.ok(browseModes[0] > readBackAnswer, `browse mode after the answer read back: ${heard}`);
}
