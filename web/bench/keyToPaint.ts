// Key-to-paint latency in a page: from each key event to the first task after the
// frame that paints it. Shared by the page benchmarks.
import type { Page } from "playwright-core";

export const percentile = (values: number[], p: number) => {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.ceil((p / 100) * sorted.length) - 1)]!;
};

/** Types `keys` characters with `gapMs` between them and answers each key's latency. */
export async function keyToPaint(page: Page, keys: number, gapMs: number): Promise<number[]> {
  await page.evaluate(() => {
    const w = window as unknown as { benchLatencies: number[] };
    w.benchLatencies = [];
    window.addEventListener(
      "keydown",
      (event) => {
        const start = event.timeStamp;
        requestAnimationFrame(() => {
          // After the frame's paint: the next task once the frame is done.
          const channel = new MessageChannel();
          channel.port1.onmessage = () => w.benchLatencies.push(performance.now() - start);
          channel.port2.postMessage(0);
        });
      },
      true,
    );
  });
  const text = "typing in a long document ";
  for (let i = 0; i < keys; i++) {
    await page.keyboard.type(text[i % text.length]!);
    await page.waitForTimeout(gapMs);
  }
  await page.waitForTimeout(500);
  return page.evaluate(() => (window as unknown as { benchLatencies: number[] }).benchLatencies);
}

export function latencyLine(latencies: number[]): string {
  return `key to paint p50 ${percentile(latencies, 50).toFixed(1)} ms, p95 ${percentile(latencies, 95).toFixed(1)} ms, max ${Math.max(...latencies).toFixed(1)} ms over ${latencies.length} keys`;
}
