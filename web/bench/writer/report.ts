// Prints the desktop writer bench's figures, each beside its budget and beside the
// same figure from the Chromium editor bench of the same run, and (unless --short)
// exits 1 when a budget is missed. A release build holding the benchmark probe fails
// in both modes.
//   npx tsx web/bench/writer/report.ts <results folder> [--short]
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import type { BundleFigures } from "./bundle.ts";
import type { ChromiumAppFigures, ChromiumAppKeys } from "./chromiumApp.ts";
import type { DesktopFigures, KeyFigures, StartSteps } from "./desktopDriver.ts";

interface ChromiumResult {
  words: number;
  p50: number;
  p95: number;
  workP50: number;
  workP95: number;
  openMedian: number;
  keys: number;
}

export function percentile(values: number[], p: number): number {
  const sorted = values.filter((v) => Number.isFinite(v)).sort((a, b) => a - b);
  if (sorted.length === 0) return NaN;
  return sorted[Math.min(sorted.length - 1, Math.max(0, Math.ceil((p / 100) * sorted.length) - 1))]!;
}

/** Least-squares slope of y over x. */
export function slope(points: Array<{ x: number; y: number }>): number {
  if (points.length < 2) return NaN;
  const n = points.length;
  const mx = points.reduce((s, p) => s + p.x, 0) / n;
  const my = points.reduce((s, p) => s + p.y, 0) / n;
  const sxx = points.reduce((s, p) => s + (p.x - mx) ** 2, 0);
  return sxx === 0 ? NaN : points.reduce((s, p) => s + (p.x - mx) * (p.y - my), 0) / sxx;
}

export interface Check {
  what: string;
  ok: boolean;
}

export function buildReport(
  desktop: DesktopFigures,
  chromium: ChromiumResult[] | null,
  app: ChromiumAppFigures | null,
  bundle: BundleFigures,
  settings: { keyIntervalMs: number; typingMinutes: number },
): { lines: string[]; checks: Check[] } {
  const lines: string[] = [];
  const checks: Check[] = [];
  const ms = (v: number) => (Number.isFinite(v) ? `${v.toFixed(v < 100 ? 1 : 0)} ms` : "n/a");
  const mb = (kb: number) => (Number.isFinite(kb) ? `${(kb / 1024).toFixed(0)} MB` : "n/a");
  const kbText = (bytes: number) => `${(bytes / 1024).toFixed(1)} KB`;
  const med = (v: number[]) => percentile(v, 50);
  const spread = (v: number[] | undefined) => (v && v.length ? `${ms(med(v))} / ${ms(percentile(v, 95))}` : "");
  const row = (what: string, figure: string, budget = "", inApp = "", inPage = "") =>
    lines.push(`  ${what.padEnd(42)} ${figure.padEnd(22)} ${budget.padEnd(28)} ${inApp.padEnd(22)} ${inPage}`.trimEnd());
  const check = (what: string, ok: boolean) => {
    checks.push({ what, ok });
    return ok ? "ok" : "MISSED";
  };
  const page = (words: number) => chromium?.find((r) => r.words === words) ?? null;

  lines.push(`kestro-desktop (WebKitGTK) under Xvfb, ${desktop.runs} run(s), keys every ${settings.keyIntervalMs} ms; Chromium headless in the same run`);
  lines.push(`load average ${desktop.load.start} as the desktop part began, ${desktop.load.end} as it ended (${os.cpus().length} cores)`);
  row("", "kestro-desktop", "budget", "Chromium, same app", "Chromium, editor page");
  row("", "median / p95", "", "median / p95", "median / p95");

  lines.push("start to usable (process start; in Chromium a page load)");
  const s = desktop.startup;
  const direct = s.bareDirectOnScreen ?? [];
  const startup = (what: string, values: number[], onScreen: number[], factor: number, inApp: number[] | undefined) => {
    const ratio = med(onScreen) / med(s.bareOnScreen);
    row(`${what}, page frame`, spread(values), `(${(med(values) / med(s.bare)).toFixed(2)}x bare)`, spread(inApp));
    row(`${what}, on screen`, spread(onScreen), `<= ${factor}x bare: ${ratio.toFixed(2)}x ${check(`${what}: within ${factor}x of the bare window`, ratio <= factor)}`);
    if (direct.length) row("", "", `(${(med(onScreen) / med(direct)).toFixed(2)}x bare painting directly)`);
  };
  const steps = (list: StartSteps[] | undefined) => {
    if (!list?.length) return;
    row("  of which: to the page's navigation start", spread(list.map((x) => x.navigation)));
    row("  of which: to the app's code running", spread(list.map((x) => x.script)));
  };
  startup("signed out: sign-in form", s.signedOut, s.signedOutOnScreen, 1.3, app?.loadToSignIn);
  steps(s.signedOutSteps);
  startup("signed in: last document editable", s.signedIn, s.signedInOnScreen, 1.6, app?.loadToDocument);
  steps(s.signedInSteps);
  row("bare WebKitGTK window, page frame", spread(s.bare), "(same entry page)");
  row("bare WebKitGTK window, on screen", spread(s.bareOnScreen));
  if (direct.length) {
    row("  the same painting directly, page frame", spread(s.bareDirect), "(the shell's setting here)");
    row("  the same painting directly, on screen", spread(direct));
  }

  const typing = (label: string, figures: KeyFigures | null, words: number, budget: number, inApp: ChromiumAppKeys | null | undefined) => {
    if (!figures) return;
    const c = page(words);
    lines.push(`${label}: ${figures.sendToPaint.length} of ${figures.sent} keys painted (${figures.withoutTransaction} without a transaction), ${figures.words} words`);
    if (figures.animations?.length) lines.push(`  animations running on the page: ${figures.animations.join(", ")}`);
    const p95 = percentile(figures.sendToPaint, 95);
    row("XTest key press to the frame showing it", spread(figures.sendToPaint), `p95 <= ${budget} ms ${check(`${label}: key to paint p95 <= ${budget} ms`, p95 <= budget)}`);
    row("XTest key press to that frame on screen", spread(figures.sendToScreen));
    row("XTest key press to the page's keydown", spread(figures.sendToDown));
    row("keydown event to that frame", spread(figures.downToPaint), "", spread(inApp?.downToPaint), c ? `${ms(c.p50)} / ${ms(c.p95)}` : "");
    row("  keydown to the key's transaction", spread(figures.downToDispatch), "", spread(inApp?.downToDispatch));
    row("  editor's own work per key", spread(figures.work), "(reported)", spread(inApp?.work), c ? `${ms(c.workP50)} / ${ms(c.workP95)}` : "");
    row("  then waiting for a frame", spread(figures.workToFrame), "", spread(inApp?.workToFrame));
    row("  the frame's rendering update", spread(figures.frameToPaint), "", spread(inApp?.frameToPaint));
    if (figures.serialisedMs?.length || inApp?.serialisedMs?.length) {
      row(`document serialised (autosave), ${figures.serialisedMs?.length ?? 0}x`, spread(figures.serialisedMs), "", `${spread(inApp?.serialisedMs)}, ${inApp?.serialisedMs?.length ?? 0}x`);
    }
  };
  const editorPage = (figures: KeyFigures | null | undefined, words: number) => {
    if (!figures) return;
    const c = page(words);
    row("the editor page alone, bare WebKitGTK window:", "");
    row("  keydown event to the frame", spread(figures.downToPaint), "", "", c ? `${ms(c.p50)} / ${ms(c.p95)}` : "");
    row("  editor's own work per key", spread(figures.work), "", "", c ? `${ms(c.workP50)} / ${ms(c.workP95)}` : "");
    row("  then waiting for a frame", spread(figures.workToFrame));
    row("  the frame's rendering update", spread(figures.frameToPaint));
  };
  typing("typing, 5,000 words", desktop.typing.small, 5_000, 16, app?.typing.small);
  editorPage(desktop.editorPage?.small, 5_000);
  typing("typing, 50,000 words", desktop.typing.large, 50_000, 50, app?.typing.large);
  editorPage(desktop.editorPage?.large, 50_000);
  typing(`sustained typing for ${settings.typingMinutes} min, 50,000 words`, desktop.typing.sustained, 50_000, 50, app?.typing.sustained);

  lines.push(`opening from the documents list (${desktop.opening.words} words)`);
  const open = desktop.opening;
  const c50 = page(50_000);
  row("XTest click to the document's frame", spread(open.sendToPaint), "(no budget)");
  row("XTest click to that frame on screen", spread(open.sendToScreen));
  row("page mousedown to the document's frame", spread(open.clickToPaint), "", spread(app?.opening.clickToPaint), c50 ? `editor alone ${ms(c50.openMedian)}` : "");

  lines.push("memory (PSS of the shell and its web processes)");
  const bareKb = med(desktop.memoryKb.bareIdle);
  const idle = med(desktop.memoryKb.idleSignedIn);
  row("idle after sign-in, last document open", mb(idle), `<= 1.2x bare: ${(idle / bareKb).toFixed(2)}x ${check("idle memory within 1.2x of the bare window", idle / bareKb <= 1.2)}`);
  row("bare WebKitGTK window, idle", mb(bareKb));
  row("after opening the 50,000-word document", mb(med(desktop.memoryKb.afterOpening)), "(reported)");
  const samples = desktop.memoryKb.typing;
  if (samples.length > 0) {
    const growth = slope(samples.map((p) => ({ x: p.minute, y: p.kb / 1024 })));
    row(`typing for ${settings.typingMinutes} min into it`, `${mb(samples[0]!.kb)} -> ${mb(samples[samples.length - 1]!.kb)}`, `${growth.toFixed(1)} MB/min (reported)`);
  }

  lines.push("bundle (release build, brotli quality 11)");
  row("entry chunk JS (+ CSS)", `${kbText(bundle.entry.js)} (+ ${kbText(bundle.entry.css)})`, `<= 250 KB ${check("entry JS <= 250 KB", bundle.entry.js <= 250 * 1024)}`);
  row("sign-in route JS (+ CSS)", `${kbText(bundle.signIn.js)} (+ ${kbText(bundle.signIn.css)})`, `<= 250 KB ${check("sign-in route JS <= 250 KB", bundle.signIn.js <= 250 * 1024)}`);
  row("document route JS (+ CSS)", `${kbText(bundle.documentRoute.js)} (+ ${kbText(bundle.documentRoute.css)})`);
  row("  of it beyond the entry (workspace)", kbText(bundle.workspace.js), `<= 300 KB ${check("workspace JS <= 300 KB", bundle.workspace.js <= 300 * 1024)}`);
  if (bundle.featureInEntry.length === 0) lines.push("  feature code in the entry chunk: none");
  for (const f of bundle.featureInEntry) {
    lines.push(`  feature code in the entry chunk ${f.file}: ${f.count} modules: ${f.modules.join(", ")}${f.count > f.modules.length ? ", ..." : ""}`);
  }
  lines.push(`  benchmark probe in the release build: ${bundle.probeTraces.length === 0 ? "none" : bundle.probeTraces.join(", ")}`);
  lines.push("Chromium, same app: this app and probe against a stand-in, keys through the DevTools protocol, timed from the");
  lines.push("  page's first keydown listener as in the shell. Chromium, editor page: web/bench/run-editor-bench.mjs, an editor");
  lines.push("  without the app, timed from the key event's own timestamp. Page frame: the page has finished the frame (an");
  lines.push("  animation frame, then a task queued from it); on screen: the window's pixels changed on the X server after it.");
  return { lines, checks };
}

if (process.argv[1] && import.meta.url.endsWith(path.basename(process.argv[1]))) {
  const dir = process.argv[2]!;
  const short = process.argv.includes("--short");
  const read = <T>(name: string): T => JSON.parse(fs.readFileSync(path.join(dir, name), "utf8")) as T;
  const settings = read<{ keyIntervalMs: number; typingMinutes: number }>("settings.json");
  const optional = <T>(name: string): T | null => (fs.existsSync(path.join(dir, name)) ? read<T>(name) : null);
  const chromium = optional<{ results: ChromiumResult[] }>("chromium.json")?.results ?? null;
  const app = optional<ChromiumAppFigures>("chromium-app.json");
  const bundle = read<BundleFigures>("bundle.json");
  const { lines, checks } = buildReport(read<DesktopFigures>("desktop.json"), chromium, app, bundle, settings);
  console.log(lines.join("\n"));
  if (bundle.probeTraces.length > 0) {
    console.error("writer bench: the release build holds the benchmark probe");
    process.exit(1);
  }
  const missed = checks.filter((c) => !c.ok);
  if (short) console.log("short mode: budgets not checked");
  else if (missed.length > 0) {
    console.log(`budgets missed: ${missed.map((c) => c.what).join("; ")}`);
    process.exit(1);
  } else console.log("all budgets met");
}
