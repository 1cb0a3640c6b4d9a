// Runs inside the game page: the cost of printing one line (writeImmediate,
// with the style and layout it forces) when the output already holds each of
// `sizes` lines. Every other measured line is a line of the whale picture,
// which is drawn scaled. Returns milliseconds per line by size.
async (sizes = [1000, 10000, 100000]) => {
  const nextFrame = () => new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve, 0)));
  const measuredLines = 1000;
  const costs = {};
  let printed = 0;
  for (const size of sizes) {
    // Filled the way writeImmediate prints, without a layout per line.
    for (; printed < size; printed++) {
      const line = document.createElement("div");
      line.textContent = `filler line ${printed} ${"=".repeat(printed % 60)}`;
      openOutputBlock().appendChild(line);
    }
    TERMINAL.scrollTop = TERMINAL.scrollHeight;
    await nextFrame();
    await nextFrame();
    const start = performance.now();
    for (let i = 0; i < measuredLines; i++) {
      writeImmediate(i % 2 ? WHALE[i % WHALE.length] : `measured line ${i}`, i % 2 === 1 && i % 60 === 1);
    }
    await nextFrame();
    costs[size] = (performance.now() - start) / measuredLines;
    printed += measuredLines;
  }
  return costs;
}
