// The bilingual fragment detector runs on every pause in typing. Budget: median at most
// 0.2 ms on a 600-character window of real text, and linear on hostile input (no spaces,
// a wall of quotation marks, unclosed parentheses, a 100 KB block): each case is run at
// 25 KB and at 100 KB, and the two times should differ by about four.
import { bench, describe } from "vitest";
import { detectFragment, type DetectInput } from "../src/language/detector/detector.ts";
import { ENGLISH_ACADEMIC, NATIVE_SLIPS } from "../src/language/detector/fixtures/corpora.ts";

function request(text: string, l1: string, explicit = false): DetectInput {
  return {
    textBeforeCaret: text,
    l1,
    docLanguage: "en",
    explicit,
    keyboardLanguage: l1,
    allowRtl: false,
    isSwitcher: true,
    layoutRunStart: 0,
    context: { composing: false, inCode: false, inLink: false },
  };
}

/** 600-character windows: English paragraphs ending in each corpus sentence, for each native language. */
const windows: DetectInput[] = [];
const english = ENGLISH_ACADEMIC.join(". ");
for (const [l1, slips] of Object.entries(NATIVE_SLIPS)) {
  for (const [text] of slips) windows.push(request(`${english.slice(-(600 - text.length - 2))}. ${text}`, l1));
  for (let i = 0; i < ENGLISH_ACADEMIC.length; i += 10) {
    const ending = ENGLISH_ACADEMIC[i]!;
    windows.push(request(`${english.slice(-(600 - ending.length - 2))}. ${ending}`, l1));
  }
}
windows.push(request(`${english.slice(-560)} это очень важно`, "ru"));

/** The budget is on the median of single detections, which the bench table does not show. */
function medianMs(): number {
  for (let round = 0; round < 3; round += 1) for (const window of windows) detectFragment(window);
  const times = windows.map((window) => {
    const started = performance.now();
    for (let i = 0; i < 20; i += 1) detectFragment(window);
    return (performance.now() - started) / 20;
  });
  times.sort((a, b) => a - b);
  return times[times.length >> 1]!;
}
console.log(`detector: median ${medianMs().toFixed(4)} ms over ${windows.length} windows of 600 characters (budget 0.2 ms)`);

let next = 0;
describe("600-character window", () => {
  bench(`one detection over ${windows.length} windows in turn`, () => {
    detectFragment(windows[next]!);
    next = (next + 1) % windows.length;
  });
});

const KB = 1024;
const hostile: Record<string, (size: number) => string> = {
  "no spaces": (size) => "palabra".repeat(Math.ceil(size / 7)).slice(0, size),
  "quote marks": (size) => `${"a ".repeat(size / 2 - 300)}${"“".repeat(600)}`,
  "unclosed parentheses": (size) => "(Smith ".repeat(Math.ceil(size / 7)).slice(0, size),
  "one long block of prose": (size) => `${english.repeat(Math.ceil(size / english.length)).slice(0, size - 30)} que es muy importante`,
  "a block of one line with many line-like headings": (size) => "Sources of data\n".repeat(Math.ceil(size / 16)).slice(0, size),
};

for (const [name, make] of Object.entries(hostile)) {
  describe(`hostile input: ${name}`, () => {
    const small = request(make(25 * KB), "es", true);
    const large = request(make(100 * KB), "es", true);
    bench("25 KB", () => void detectFragment(small));
    bench("100 KB", () => void detectFragment(large));
  });
}
