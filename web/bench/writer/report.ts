// Prints the desktop writer bench's figures, each beside its budget and beside the
// same figure from the Chromium editor bench of the same run, and (unless --short)
// exits 1 when a budget is missed. A release build holding the benchmark probe fails
// in both modes.
//   npx tsx web/bench/writer/report.ts <results folder> [--short]
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import type { BundleFigures } from "./bundle.ts";
import type { DesktopFigures, KeyFigures } from "./desktopDriver.ts";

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

export function buildReport(desktop: DesktopFigures, chromium: ChromiumResult[] | null, bundle: BundleFigures, settings: { keyIntervalMs: number; typingMinutes: number }): { lines: string[]; checks: Check[] } {
  const lines: string[] = [];
  const checks: Check[] = [];
  const ms = (v: number) => (Number.isFinite(v) ? `${v.toFixed(v < 100 ? 1 : 0)} ms` : "n/a");
  const mb = (kb: number) => (Number.isFinite(kb) ? `${(kb / 1024).toFixed(0)} MB` : "n/a");
  const kbText = (bytes: number) => `${(bytes / 1024).toFixed(1)} KB`;
  const med = (v: number[]) => percentile(v, 50);
  const row = (what: string, figure: string, budget: string, chromiumText = "") =>
    lines.push(`  ${what.padEnd(44)} ${figure.padEnd(30)} ${budget.padEnd(30)} ${chromiumText}`);
  const check = (what: string, ok: boolean) => {
    checks.push({ what, ok });
    return ok ? "ok" : "MISSED";
  };
  const chromiumFor = (words: number) => chromium?.find((r) => r.words === words) ?? null;

  lines.push(`kestro-desktop (WebKitGTK) under Xvfb: ${desktop.runs} run(s); keys every ${settings.keyIntervalMs} ms; Chromium: headless, same run`);
  lines.push(`load average ${desktop.load.start} at the start of the desktop part, ${desktop.load.end} at its end (${os.cpus().length} cores)`);
  row("", "median / p95", "budget", "Chromium");

  lines.push("start to usable");
  const s = desktop.startup;
  const startup = (what: string, values: number[], onScreen: number[], factor: number) => {
    const ratio = med(onScreen) / med(s.bareOnScreen);
    row(`${what}, page frame`, `${ms(med(values))} / ${ms(percentile(values, 95))}`, `(bare ${(med(values) / med(s.bare)).toFixed(2)}x)`);
    row(`${what}, on screen`, `${ms(med(onScreen))} / ${ms(percentile(onScreen, 95))}`, `<= ${factor}x bare: ${ratio.toFixed(2)}x ${check(`${what} within ${factor}x of the bare window`, ratio <= factor)}`);
  };
  startup("signed out: sign-in form", s.signedOut, s.signedOutOnScreen, 1.3);
  startup("signed in: last document editable", s.signedIn, s.signedInOnScreen, 1.6);
  row("bare WebKitGTK window, page frame", `${ms(med(s.bare))} / ${ms(percentile(s.bare, 95))}`, "(same entry page)");
  row("bare WebKitGTK window, on screen", `${ms(med(s.bareOnScreen))} / ${ms(percentile(s.bareOnScreen, 95))}`, "");

  const typing = (label: string, figures: KeyFigures | null, words: number, budget: number | null) => {
    if (!figures) return;
    const c = chromiumFor(words);
    lines.push(`${label}: ${figures.sendToPaint.length} keys painted of ${figures.sent} sent (${figures.withoutTransaction} without a transaction), ${figures.words} words`);
    const p95 = percentile(figures.sendToPaint, 95);
    row(
      "XTest key press to the frame showing it",
      `${ms(med(figures.sendToPaint))} / ${ms(p95)}`,
      budget === null ? "(no budget)" : `p95 <= ${budget} ms ${check(`${label}: key to paint p95 <= ${budget} ms`, p95 <= budget)}`,
      c ? `keydown to paint ${ms(c.p50)} / ${ms(c.p95)}` : "",
    );
    row("XTest key press to that frame on screen", `${ms(med(figures.sendToScreen))} / ${ms(percentile(figures.sendToScreen, 95))}`, "");
    row("keydown event to that frame", `${ms(med(figures.downToPaint))} / ${ms(percentile(figures.downToPaint, 95))}`, "", c ? `${ms(c.p50)} / ${ms(c.p95)}` : "");
    row("editor's own work per key", `${ms(med(figures.work))} / ${ms(percentile(figures.work, 95))}`, "(reported)", c ? `${ms(c.workP50)} / ${ms(c.workP95)}` : "");
  };
  typing("typing, 5,000 words", desktop.typing.small, 5_000, 16);
  typing("typing, 50,000 words", desktop.typing.large, 50_000, 50);
  typing(`sustained typing, ${settings.typingMinutes} min, 50,000 words`, desktop.typing.sustained, 50_000, 50);

  lines.push(`opening from the documents list (${desktop.opening.words} words)`);
  const open = desktop.opening;
  const c50 = chromiumFor(50_000);
  row("XTest click to the document painted", `${ms(med(open.sendToPaint))} / ${ms(percentile(open.sendToPaint, 95))}`, "(no budget)", c50 ? `editor open alone ${ms(c50.openMedian)}` : "");
  row("XTest click to the document on screen", `${ms(med(open.sendToScreen))} / ${ms(percentile(open.sendToScreen, 95))}`, "");
  row("page mousedown to the document painted", `${ms(med(open.clickToPaint))} / ${ms(percentile(open.clickToPaint, 95))}`, "");

  lines.push("memory (PSS of the shell and its web processes)");
  const bareKb = med(desktop.memoryKb.bareIdle);
  const idle = med(desktop.memoryKb.idleSignedIn);
  row("idle after sign-in, last document open", mb(idle), `<= 1.2x bare: ${(idle / bareKb).toFixed(2)}x ${check("idle memory within 1.2x of the bare window", idle / bareKb <= 1.2)}`);
  row("bare WebKitGTK window, idle", mb(bareKb), "");
  row("after opening the 50,000-word document", mb(med(desktop.memoryKb.afterOpening)), "(reported)");
  const samples = desktop.memoryKb.typing;
  if (samples.length > 0) {
    const growth = slope(samples.map((s) => ({ x: s.minute, y: s.kb / 1024 })));
    const last = samples[samples.length - 1]!;
    row(`typing for ${settings.typingMinutes} min into it`, `${mb(samples[0]!.kb)} -> ${mb(last.kb)}`, `growth ${growth.toFixed(1)} MB/min (reported)`);
  }

  lines.push("bundle (release build, brotli 11)");
  row("entry chunk JS (+ CSS)", `${kbText(bundle.entry.js)} (+ ${kbText(bundle.entry.css)})`, `<= 250 KB ${check("entry JS <= 250 KB", bundle.entry.js <= 250 * 1024)}`);
  row("sign-in route JS (+ CSS)", `${kbText(bundle.signIn.js)} (+ ${kbText(bundle.signIn.css)})`, `<= 250 KB ${check("sign-in route JS <= 250 KB", bundle.signIn.js <= 250 * 1024)}`);
  row("document route JS (+ CSS)", `${kbText(bundle.documentRoute.js)} (+ ${kbText(bundle.documentRoute.css)})`, "");
  row("  of which beyond the entry (workspace)", kbText(bundle.workspace.js), `<= 300 KB ${check("workspace JS <= 300 KB", bundle.workspace.js <= 300 * 1024)}`);
  if (bundle.featureInEntry.length === 0) lines.push("  feature code in the entry chunk: none");
  for (const f of bundle.featureInEntry) lines.push(`  feature code in the entry chunk ${f.file}: ${f.modules.join(", ")}`);
  lines.push(`  benchmark probe in the release build: ${bundle.probeTraces.length === 0 ? "none" : bundle.probeTraces.join(", ")}`);
  return { lines, checks };
}

if (process.argv[1] && import.meta.url.endsWith(path.basename(process.argv[1]))) {
  const dir = process.argv[2]!;
  const short = process.argv.includes("--short");
  const read = <T>(name: string): T => JSON.parse(fs.readFileSync(path.join(dir, name), "utf8")) as T;
  const settings = read<{ keyIntervalMs: number; typingMinutes: number }>("settings.json");
  const chromium = fs.existsSync(path.join(dir, "chromium.json")) ? read<{ results: ChromiumResult[] }>("chromium.json").results : null;
  const bundle = read<BundleFigures>("bundle.json");
  const { lines, checks } = buildReport(read<DesktopFigures>("desktop.json"), chromium, bundle, settings);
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
