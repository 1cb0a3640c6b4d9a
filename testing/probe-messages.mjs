// The test probe's reports (host/gtk/test_probe.cpp): one JSON value a line on
// its standard output. A printed line is a string; every other report is an
// object of one of the shapes below. Anything else is an error: a report
// the probe has learnt to write and the tests have not would otherwise pass
// for something it is not.
const SHAPES = {
  picture: ["picture", "rows", "right", "width"],
  faces: ["faces", "cells"],
  viewport: ["viewport"],
  presented: ["presented"],
  windowStyle: ["windowStyle"],
  reach: ["reach"],
  leave: ["leave"],
  foreignBridge: ["foreignBridge"],
  answered: ["answered"],
  probeError: ["probeError"],
  dialog: ["dialog"],
};

/** One line of the probe's output as { kind, value }: kind "line" for a printed line, else a key of SHAPES with the whole object. */
export function parseProbeMessage(text) {
  const value = JSON.parse(text);
  if (typeof value === "string") return { kind: "line", value };
  if (value !== null && typeof value === "object" && !Array.isArray(value)) {
    const keys = Object.keys(value).sort().join();
    for (const [kind, shape] of Object.entries(SHAPES)) {
      if ([...shape].sort().join() === keys) return { kind, value };
    }
  }
  throw new Error(`the test probe wrote a report of no known kind: ${text}`);
}
