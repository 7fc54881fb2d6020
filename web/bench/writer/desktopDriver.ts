// The desktop side of apps/desktop/bench/writer_bench.sh, run inside its private
// desktop session: starts the stand-in on 127.0.0.1:8787 (the port the shell's front
// end talks to), seeds the demo user's documents, and drives a benchmark build of
// kestro-desktop (the real shell with the probe's front end and the test log on)
// through XTest as a writer would: start it signed out and signed in, type, open the
// long document from the list, keep typing; and a bare WebKitGTK window for
// comparison. Writes every raw figure to <out>/desktop.json.
//   npx tsx web/bench/writer/desktopDriver.ts <settings JSON>
import { execFile, spawn, type ChildProcess } from "node:child_process";
import fs from "node:fs";
import path from "node:path";
import readline from "node:readline";
import { promisify } from "node:util";
import { generateDocument } from "../generatedDocument.ts";
import { addKey, emptyBreakdown, SUSTAINED_TEXT as SUSTAINED, TYPED_TEXT as TYPED, type KeyBreakdown, type ProbeKey } from "./keys.ts";

const run = promisify(execFile);

export interface DriverSettings {
  root: string;
  shell: string;
  bare: string;
  xinput: string;
  frontEnd: string;
  out: string;
  runs: number;
  keys: number;
  typingMinutes: number;
  keyIntervalMs: number;
  idleSeconds: number;
  /** The Chromium editor bench's built page (web/bench/dist). */
  editorPage: string;
  /** Only the starts (and the memory after them), or only the editor page: to look at one part alone. */
  only?: "start" | "editor-page";
}

/** The shell's own rendering choice (apps/desktop/src/rendering.h). */
function gpuRenderNodePresent(): boolean {
  try {
    return fs.readdirSync("/dev/dri").some((name) => name.startsWith("renderD"));
  } catch {
    return false;
  }
}

export interface KeyFigures extends KeyBreakdown {
  words: number;
  sent: number;
  matched: number;
  withoutTransaction: number;
  /** XTest key press sent -> the page has finished the frame that shows the character. */
  sendToPaint: number[];
  /** XTest key press sent -> that frame's pixels changed on the X server. */
  sendToScreen: number[];
  /** XTest key press sent -> the page's keydown event (X server, shell, web process). */
  sendToDown: number[];
  /** Animations running on the page as typing began. */
  animations: string[];
  /** How long each serialisation of the document took while typing (autosave). */
  serialisedMs: number[];
}

export interface StartSteps {
  navigation: number;
  script: number;
}

export interface DesktopFigures {
  runs: number;
  /** The machine's load average (1 min) as the desktop part began and ended. */
  load: { start: number; end: number };
  /** Process start to the page's frame, and to that frame on screen. */
  startup: {
    signedOut: number[];
    signedIn: number[];
    bare: number[];
    signedOutOnScreen: number[];
    signedInOnScreen: number[];
    bareOnScreen: number[];
    /** The bare window painting directly, as the shell does without a GPU (empty with one). */
    bareDirect: number[];
    bareDirectOnScreen: number[];
    /** Where the time goes, from process start: the page's navigation begins, its code runs. */
    signedOutSteps: StartSteps[];
    signedInSteps: StartSteps[];
  };
  memoryKb: {
    bareIdle: number[];
    idleSignedIn: number[];
    afterOpening: number[];
    typing: Array<{ minute: number; kb: number }>;
  };
  typing: { small: KeyFigures | null; large: KeyFigures | null; sustained: KeyFigures | null };
  /** The editor bench page (no app around the editor) in a bare WebKitGTK window. */
  editorPage: { small: KeyFigures | null; large: KeyFigures | null };
  opening: { sendToPaint: number[]; sendToScreen: number[]; clickToPaint: number[]; words: number };
  screenshots: string[];
}

const API = "http://127.0.0.1:8787";
const DEMO_EMAIL = "demo@kestro.test";
const SMALL_WORDS = 5_000;
const LARGE_WORDS = 50_000;
const SMALL_TITLE = "Benchmark 5,000 words";
const LARGE_TITLE = "Benchmark 50,000 words";
const PROBE = "kestro-test-log: kestro-bench-probe ";

const now = () => performance.timeOrigin + performance.now();
const sleep = (ms: number) => new Promise((resolve) => setTimeout(resolve, ms));
const log = (text: string) => console.log(`writer bench: ${text}`);

class BenchError extends Error {}

async function poll<T>(what: string, timeoutMs: number, probe: () => Promise<T | null> | T | null, everyMs = 100): Promise<T> {
  const end = Date.now() + timeoutMs;
  for (;;) {
    const value = await probe();
    if (value !== null) return value;
    if (Date.now() > end) throw new BenchError(`timed out waiting for ${what}`);
    await sleep(everyMs);
  }
}

async function http<T>(method: string, url: string, body?: unknown): Promise<T> {
  const res = await fetch(API + url, {
    method,
    headers: body === undefined ? {} : { "content-type": "application/json" },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  if (!res.ok) throw new BenchError(`${method} ${url}: ${res.status} ${await res.text()}`);
  return (await res.json()) as T;
}

// ---- processes -----------------------------------------------------------------

function childrenOf(): Map<number, number[]> {
  const children = new Map<number, number[]>();
  for (const entry of fs.readdirSync("/proc")) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = fs.readFileSync(`/proc/${entry}/stat`, "utf8");
      const ppid = Number(stat.slice(stat.lastIndexOf(")") + 2).split(" ")[1]);
      children.set(ppid, [...(children.get(ppid) ?? []), Number(entry)]);
    } catch {
      // the process ended meanwhile
    }
  }
  return children;
}

/** PSS of a process and all its descendants (the shell and its web engine processes), in kB. */
export function pssKb(pid: number): number {
  const children = childrenOf();
  let total = 0;
  const queue = [pid];
  while (queue.length > 0) {
    const p = queue.shift()!;
    queue.push(...(children.get(p) ?? []));
    try {
      const rollup = fs.readFileSync(`/proc/${p}/smaps_rollup`, "utf8");
      total += Number(/^Pss:\s+(\d+)/m.exec(rollup)?.[1] ?? 0);
    } catch {
      // ended meanwhile
    }
  }
  return total;
}

interface ProbeReport {
  kind: string;
  data: any;
  at: number;
}

/** KESTRO_BENCH_SHELL_ENV="NAME=value ...": extra environment for the shell alone, to try an engine setting. */
function shellEnvironment(): Record<string, string> {
  const extra: Record<string, string> = {};
  for (const pair of (process.env.KESTRO_BENCH_SHELL_ENV ?? "").split(/\s+/).filter(Boolean)) {
    const at = pair.indexOf("=");
    if (at > 0) extra[pair.slice(0, at)] = pair.slice(at + 1);
  }
  return extra;
}

/** Watches a window's pixels on the X server (kestro-xtest-input watch). */
class DamageWatch {
  /** When the window's pixels changed (ms since the epoch). */
  readonly at: number[] = [];

  private constructor(private readonly child: ChildProcess) {}

  static async start(settings: DriverSettings, window: string): Promise<DamageWatch> {
    const child = spawn(settings.xinput, ["watch", window], { stdio: ["ignore", "pipe", "ignore"] });
    const watch = new DamageWatch(child);
    const lines = readline.createInterface({ input: child.stdout! });
    await new Promise<void>((resolve, reject) => {
      child.on("exit", () => reject(new BenchError("the damage watcher ended")));
      lines.on("line", (line) => {
        if (line.startsWith("watching")) resolve();
        const m = /^damage (\d+)/.exec(line);
        if (m) watch.at.push(Number(m[1]) / 1000);
      });
    });
    return watch;
  }

  /**
   * A frame the page finished at `painted`, on screen: the first change of the
   * window's pixels from then on (NaN when none comes within 3 s).
   */
  async presented(painted: number): Promise<number> {
    return poll("the frame on screen", 3_000, () => this.at.find((t) => t >= painted) ?? null, 20).catch(() => NaN);
  }

  /** The same, from the changes seen so far. */
  presentedSoFar(painted: number): number {
    return this.at.find((t) => t >= painted) ?? NaN;
  }

  stop(): void {
    this.child.kill("SIGTERM");
  }
}

class Shell {
  readonly reports: ProbeReport[] = [];
  readonly output: string[] = [];
  readonly started: number;
  private exited = false;
  window = "";
  origin = { x: 0, y: 0 };
  damage: DamageWatch | null = null;
  /** The window is found and watched. */
  readonly watched: Promise<void>;

  private constructor(
    private readonly settings: DriverSettings,
    private readonly child: ChildProcess,
    started: number,
    /** The bare window with the editor page, not the shell. */
    private readonly bare = false,
  ) {
    this.started = started;
    child.on("exit", () => (this.exited = true));
    this.watched = this.findWindow().then(() => this.watch());
    this.watched.catch(() => undefined);
    const lines = readline.createInterface({ input: child.stdout! });
    lines.on("line", (line) => {
      if (line.startsWith(PROBE)) {
        const rest = line.slice(PROBE.length);
        const space = rest.indexOf(" ");
        this.reports.push({ kind: rest.slice(0, space), data: JSON.parse(rest.slice(space + 1)), at: now() });
      } else if (this.output.length < 400) this.output.push(line);
    });
    readline.createInterface({ input: child.stderr! }).on("line", (line) => {
      if (this.output.length < 400) this.output.push(line);
    });
  }

  static start(settings: DriverSettings, overlayStub: string): Shell {
    const started = now();
    const child = spawn(settings.shell, [], { env: { ...process.env, KESTRO_OVERLAY_APP: overlayStub, ...shellEnvironment() }, stdio: ["ignore", "pipe", "pipe"] });
    return new Shell(settings, child, started);
  }

  /** The editor bench page in a bare WebKitGTK window, rendering as the shell does here, reporting like it. */
  static startEditorPage(settings: DriverSettings, words: number): Shell {
    const args = [settings.editorPage, `/?open=${words}`, "--test-log", ...(gpuRenderNodePresent() ? [] : ["--paint-directly"])];
    const child = spawn(settings.bare, args, { env: { ...process.env, ...shellEnvironment() }, stdio: ["ignore", "pipe", "pipe"] });
    return new Shell(settings, child, now(), true);
  }

  private async watch(): Promise<void> {
    this.damage = await DamageWatch.start(this.settings, this.window);
  }

  /** The page's frame on screen (see DamageWatch.presented). */
  presented(painted: number): Promise<number> {
    return this.damage ? this.damage.presented(painted) : Promise.resolve(NaN);
  }

  /** From process start to the page's navigation start, and to its code running (the probe loading). */
  startSteps(): StartSteps {
    const loaded = this.reports.find((r) => r.kind === "loaded");
    return loaded ? { navigation: loaded.data.timeOrigin - this.started, script: loaded.data.at - this.started } : { navigation: NaN, script: NaN };
  }

  get pid(): number {
    return this.child.pid!;
  }

  async report(kind: string, what: string, timeoutMs: number, accept: (data: any) => boolean = () => true, after = 0): Promise<ProbeReport> {
    return poll(what, timeoutMs, () => {
      if (this.exited) throw new BenchError(`kestro-desktop ended while waiting for ${what}:\n${this.output.slice(-30).join("\n")}`);
      return this.reports.find((r) => r.kind === kind && r.at >= after && accept(r.data)) ?? null;
    }, 20);
  }

  private async findWindow(): Promise<void> {
    const search = this.bare ? ["--pid", String(this.child.pid)] : ["--name", "^Kestro Desktop$"];
    this.window = await poll("the program's window", 30_000, async () => {
      const { stdout } = await run("xdotool", ["search", "--onlyvisible", ...search]).catch(() => ({ stdout: "" }));
      return stdout.trim().split("\n")[0] || null;
    }, 25);
    const { stdout } = await run("xdotool", ["getwindowgeometry", "--shell", this.window]);
    this.origin = { x: Number(/X=(-?\d+)/.exec(stdout)?.[1] ?? 0), y: Number(/Y=(-?\d+)/.exec(stdout)?.[1] ?? 0) };
  }

  async focus(): Promise<void> {
    await this.watched;
    await run("xdotool", ["windowfocus", "--sync", this.window]).catch(() => undefined);
  }

  async key(...keys: string[]): Promise<void> {
    await run("xdotool", ["key", "--clearmodifiers", ...keys]);
  }

  /** Asks the probe where the links are (and starts a new count of keys). */
  async targets(): Promise<any> {
    await this.focus();
    const asked = now();
    await this.key("ctrl+alt+shift+F9");
    return (await this.report("targets", "the page's answer to the benchmark key", 10_000, () => true, asked)).data;
  }

  async quit(): Promise<void> {
    this.damage?.stop();
    if (this.exited) return;
    if (this.bare) this.child.kill("SIGTERM");
    else await run("gdbus", ["call", "--session", "--dest", "app.kestro.desktop", "--object-path", "/app/kestro/desktop", "--method", "org.gtk.Actions.Activate", "quit", "[]", "{}"]).catch(() => undefined);
    try {
      await poll("kestro-desktop to quit", 10_000, () => (this.exited ? true : null));
    } catch {
      this.child.kill("SIGKILL");
    }
  }
}

async function xinput(settings: DriverSettings, args: string[]): Promise<Array<{ n: number; key: string; at: number }>> {
  const { stdout } = await run(settings.xinput, args, { maxBuffer: 64 * 1024 * 1024 });
  return stdout
    .trim()
    .split("\n")
    .filter((line) => line.startsWith("sent "))
    .map((line) => {
      const [, n, key, at] = line.split(" ");
      return { n: Number(n), key: key === "_" ? " " : key!, at: Number(at) / 1000 };
    });
}

async function screenshotIsPainted(file: string, window: string): Promise<boolean> {
  await run("import", ["-window", window, file]);
  const { stdout } = await run("convert", [file, "-format", "%k", "info:"]);
  return Number(stdout.trim()) > 16;
}

// ---- measurements ----------------------------------------------------------------

async function startStandIn(settings: DriverSettings): Promise<ChildProcess> {
  if (await fetch(`${API}/v1/health`).then(() => true, () => false)) throw new BenchError("port 8787 is already taken");
  const child = spawn("npx", ["--no-install", "tsx", "stand-in/src/main.ts", "--port", "8787", "--dist", settings.frontEnd], {
    cwd: settings.root,
    detached: true,
    stdio: ["ignore", fs.openSync(path.join(settings.out, "stand-in.log"), "w"), fs.openSync(path.join(settings.out, "stand-in.log"), "a")],
  });
  await poll("the stand-in", 60_000, () => fetch(`${API}/v1/health`).then((r) => (r.ok ? true : null), () => null), 200);
  return child;
}

async function clearSignIn(): Promise<void> {
  for (const account of ["kestro.jwt", "kestro.refresh"]) {
    await run("secret-tool", ["clear", "service", "ai.kestro.shared", "account", account]).catch(() => undefined);
  }
  for (const base of [process.env.XDG_DATA_HOME, process.env.XDG_CACHE_HOME]) {
    if (base) fs.rmSync(path.join(base, "app.kestro.desktop"), { recursive: true, force: true });
  }
}

async function signInThroughTheApp(settings: DriverSettings, stub: string): Promise<void> {
  const shell = Shell.start(settings, stub);
  try {
    await shell.report("usable", "the sign-in form", 60_000, (d) => d.screen === "signin");
    await shell.focus();
    await sleep(300);
    await run("xdotool", ["type", "--delay", "20", DEMO_EMAIL]);
    await shell.key("Return");
    const code = await poll("the sign-in code in the stand-in's mailbox", 20_000, async () => {
      const mail = await http<unknown>("GET", `/__control/mailbox?email=${encodeURIComponent(DEMO_EMAIL)}`);
      const codes = [...JSON.stringify(mail).matchAll(/"code":"(\d+)"/g)];
      return codes.length ? codes[codes.length - 1]![1]! : null;
    }, 200);
    await sleep(300);
    await run("xdotool", ["type", "--delay", "20", code]);
    await shell.key("Return");
    await poll("the session in the keyring", 30_000, async () => {
      const { stdout } = await run("secret-tool", ["lookup", "service", "ai.kestro.shared", "account", "kestro.jwt"]).catch(() => ({ stdout: "" }));
      return stdout.trim() ? true : null;
    }, 200);
    await sleep(1_000);
  } finally {
    await shell.quit();
  }
}

/** A bare WebKitGTK window loading the entry page: WebKit's own settings, or painting directly as the shell does without a GPU. */
async function bareRun(settings: DriverSettings, idle: boolean, paintDirectly = false): Promise<{ ms: number; onScreen: number; kb: number }> {
  const started = now();
  const child = spawn(settings.bare, [settings.frontEnd, ...(paintDirectly ? ["--paint-directly"] : [])], { stdio: ["ignore", "pipe", "ignore"] });
  let painted = 0;
  readline.createInterface({ input: child.stdout! }).on("line", (line) => {
    const m = /^kestro-first-paint (\d+)/.exec(line);
    if (m) painted = Number(m[1]) / 1000;
  });
  let damage: DamageWatch | null = null;
  try {
    const window = await poll("the bare window", 30_000, async () => {
      const { stdout } = await run("xdotool", ["search", "--onlyvisible", "--pid", String(child.pid)]).catch(() => ({ stdout: "" }));
      return stdout.trim().split("\n")[0] || null;
    }, 25);
    damage = await DamageWatch.start(settings, window);
    await poll("the bare window's first paint", 30_000, () => (painted ? true : null), 10);
    const onScreen = (await damage.presented(painted)) - started;
    if (idle) await sleep(settings.idleSeconds * 1000);
    return { ms: painted - started, onScreen, kb: idle ? pssKb(child.pid!) : 0 };
  } finally {
    damage?.stop();
    child.kill("SIGTERM");
  }
}

/** Types `count` keys into the open document at its end and collects what the page saw. */
async function typeInto(settings: DriverSettings, shell: Shell, label: string, text: string, count: number, duringTyping?: () => Promise<void>): Promise<KeyFigures> {
  await shell.focus();
  await shell.key("ctrl+End");
  await sleep(500);
  const targets = await shell.targets();
  const open = targets.document ?? targets.editor;
  if (!open) throw new BenchError(`no open, editable document to type into (page ${targets.path})`);
  const since = now();
  const typing = xinput(settings, ["type", String(settings.keyIntervalMs), String(count), text]);
  // A failed typist must not go unhandled while the readings run: the stand-in would outlive the bench.
  typing.catch(() => undefined);
  if (duringTyping) await duringTyping();
  const sent = await typing;
  const records = new Map<number, ProbeKey>();
  await poll(`the page's timings of ${sent.length} keys`, 30_000, () => {
    for (const r of shell.reports) if (r.kind === "keys" && r.at >= since) for (const k of r.data) records.set(k.n, k);
    return records.size >= sent.length ? true : null;
  }, 200).catch(() => undefined);
  // Every key as sent and as the page saw it, for a closer look than the summary.
  fs.writeFileSync(
    path.join(settings.out, `keys-${label}.json`),
    JSON.stringify(sent.map((key) => ({ sent: key.at, ...records.get(key.n) }))),
  );
  const figures: KeyFigures = {
    ...emptyBreakdown(),
    words: open.words,
    sent: sent.length,
    matched: 0,
    withoutTransaction: 0,
    sendToPaint: [],
    sendToScreen: [],
    sendToDown: [],
    animations: targets.animations ?? [],
    serialisedMs: shell.reports.filter((r) => r.kind === "serialised" && r.at >= since).flatMap((r) => r.data.map((e: { ms: number }) => e.ms)),
  };
  for (const key of sent) {
    const seen = records.get(key.n);
    if (!seen || seen.key !== key.key) continue;
    figures.matched++;
    if (!addKey(figures, seen)) {
      figures.withoutTransaction++;
      continue;
    }
    figures.sendToPaint.push(seen.painted! - key.at);
    figures.sendToScreen.push((shell.damage?.presentedSoFar(seen.painted!) ?? NaN) - key.at);
    figures.sendToDown.push(seen.down - key.at);
  }
  if (figures.matched < sent.length * 0.95) {
    throw new BenchError(`the page saw ${figures.matched} of ${sent.length} keys in the order they were sent (${records.size} reported)`);
  }
  return figures;
}

/**
 * Where one start's time went, from process start: the page's own steps and fetches
 * (the probe's timeline) beside the requests the stand-in saw, for a look at its waterfall.
 */
async function writeStartTimeline(settings: DriverSettings, shell: Shell, usable: { painted: number; timeline?: Array<{ at: number; end?: number; what: string }> }, name: string): Promise<void> {
  const { entries } = await http<{ entries: Array<{ at: number; method: string; path: string; query: string }> }>("GET", "/__control/log");
  const at = (t: number) => String(Math.round(t - shell.started)).padStart(6);
  const lines = [
    ...entries.filter((e) => e.at >= shell.started && e.at <= usable.painted).map((e) => ({ t: e.at, text: `${at(e.at)} ms  stand-in: ${e.method} ${e.path}${e.query}` })),
    ...(usable.timeline ?? []).map((e) => ({ t: e.at, text: `${at(e.at)} ms  page: ${e.what}${e.end !== undefined ? ` (until ${at(e.end).trim()} ms)` : ""}` })),
    { t: usable.painted, text: `${at(usable.painted)} ms  usable and painted` },
  ];
  const loaded = shell.reports.find((r) => r.kind === "loaded");
  if (loaded) lines.push({ t: loaded.data.timeOrigin, text: `${at(loaded.data.timeOrigin)} ms  page: navigation start` });
  fs.writeFileSync(path.join(settings.out, name), lines.sort((a, b) => a.t - b.t).map((l) => l.text).join("\n") + "\n");
}

async function clickLink(settings: DriverSettings, shell: Shell, href: string, what: string): Promise<number> {
  const link = await poll(what, 30_000, async () => {
    const targets = await shell.targets();
    return targets.links.find((l: { href: string; visible: boolean }) => l.href === href && l.visible) ?? null;
  }, 300);
  const [sent] = await xinput(settings, ["click", String(shell.origin.x + link.x), String(shell.origin.y + link.y)]);
  return sent!.at;
}

export async function drive(settings: DriverSettings): Promise<DesktopFigures> {
  const figures: DesktopFigures = {
    runs: settings.runs,
    load: { start: loadAverage(), end: NaN },
    startup: {
      signedOut: [],
      signedIn: [],
      bare: [],
      signedOutOnScreen: [],
      signedInOnScreen: [],
      bareOnScreen: [],
      bareDirect: [],
      bareDirectOnScreen: [],
      signedOutSteps: [],
      signedInSteps: [],
    },
    memoryKb: { bareIdle: [], idleSignedIn: [], afterOpening: [], typing: [] },
    typing: { small: null, large: null, sustained: null },
    editorPage: { small: null, large: null },
    opening: { sendToPaint: [], sendToScreen: [], clickToPaint: [], words: 0 },
    screenshots: [],
  };
  const stub = path.join(settings.out, "KestroOverlay");
  // The shell starts the overlay at launch; a stub keeps a real one out of the figures.
  fs.writeFileSync(stub, "#!/bin/sh\nexit 0\n", { mode: 0o755 });
  const standIn = await startStandIn(settings);
  const screenshot = async (shell: Shell, name: string) => {
    const file = path.join(settings.out, `${name}.png`);
    if (!(await screenshotIsPainted(file, shell.window))) throw new BenchError(`${name}: the window is blank (${file})`);
    figures.screenshots.push(file);
  };
  try {
    // KESTRO_BENCH_GRAMMAR=1: the grammar check live while typing, with issues to
    // underline all through the text (the demo writer's grammar words given back).
    const grammarLive = process.env.KESTRO_BENCH_GRAMMAR === "1";
    if (grammarLive) await http("POST", "/__control/billing", { email: DEMO_EMAIL, usage: { grammar: 0 }, limits: { grammar: 10_000_000 } });
    const misspellEvery = grammarLive ? 40 : 0;
    const seeded = await http<{ documents: Array<{ id: string; wordCount: number }> }>("POST", "/__control/documents/seed", {
      email: DEMO_EMAIL,
      documents: [
        { title: LARGE_TITLE, content: generateDocument(LARGE_WORDS, LARGE_TITLE, misspellEvery) },
        { title: SMALL_TITLE, content: generateDocument(SMALL_WORDS, SMALL_TITLE, misspellEvery) },
      ],
    });
    const [large, small] = seeded.documents as [{ id: string; wordCount: number }, { id: string; wordCount: number }];
    log(`seeded "${SMALL_TITLE}" (${small.wordCount} words) and "${LARGE_TITLE}" (${large.wordCount} words)`);

    if (settings.only === "editor-page") settings.runs = -1;
    // Signed out: a first start after installing, against the bare window (run 0 warms the caches).
    for (let i = 0; i <= settings.runs; i++) {
      await clearSignIn();
      const shell = Shell.start(settings, stub);
      try {
        const usable = await shell.report("usable", "the sign-in form", 60_000, (d) => d.screen === "signin");
        await shell.watched;
        if (i > 0) {
          await writeStartTimeline(settings, shell, usable.data, `start-signed-out-${i}.txt`);
          figures.startup.signedOut.push(usable.data.painted - shell.started);
          figures.startup.signedOutSteps.push(shell.startSteps());
          figures.startup.signedOutOnScreen.push((await shell.presented(usable.data.painted)) - shell.started);
        }
        if (i === 1) await screenshot(shell, "signed-out");
      } finally {
        await shell.quit();
      }
      const bare = await bareRun(settings, i > 0);
      if (i > 0) {
        figures.startup.bare.push(bare.ms);
        figures.startup.bareOnScreen.push(bare.onScreen);
        figures.memoryKb.bareIdle.push(bare.kb);
      }
      if (i > 0 && !gpuRenderNodePresent()) {
        const direct = await bareRun(settings, false, true);
        figures.startup.bareDirect.push(direct.ms);
        figures.startup.bareDirectOnScreen.push(direct.onScreen);
      }
      log(`signed-out start ${i}/${settings.runs} done`);
    }

    if (settings.only !== "editor-page") {
      await signInThroughTheApp(settings, stub);
      log("signed in through the app");
    }

    // Signed in: the last document opens at start; then the list, and the long document from it.
    for (let i = 0; i <= settings.runs; i++) {
      await http("POST", `/__control/documents/${small.id}/edit`, { brief: `start ${i}` });
      const shell = Shell.start(settings, stub);
      try {
        const usable = await shell.report("usable", "the last document, editable", 90_000, (d) => d.screen === "document");
        if (usable.data.id !== small.id) throw new BenchError(`the app opened ${usable.data.id}, not the last document ${small.id}`);
        await shell.watched;
        if (i === 0) continue;
        figures.startup.signedIn.push(usable.data.painted - shell.started);
        figures.startup.signedInSteps.push(shell.startSteps());
        await writeStartTimeline(settings, shell, usable.data, `start-signed-in-${i}.txt`);
        figures.startup.signedInOnScreen.push((await shell.presented(usable.data.painted)) - shell.started);
        if (i === 1) await screenshot(shell, "signed-in");
        await sleep(settings.idleSeconds * 1000);
        figures.memoryKb.idleSignedIn.push(pssKb(shell.pid));

        if (settings.only === "start") continue;
        if (i === 1) {
          figures.typing.small = await typeInto(settings, shell, "app-5000", TYPED, settings.keys);
          log(`typed ${settings.keys} keys into the 5,000-word document`);
        }

        await shell.focus();
        const listSent = await clickLink(settings, shell, "/documents", "the link to the documents list");
        void listSent;
        const sent = await clickLink(settings, shell, `/documents/${large.id}`, `"${LARGE_TITLE}" in the documents list`);
        const opened = await shell.report("opened", "the 50,000-word document painted", 60_000, (d) => d.id === large.id, sent - 1);
        figures.opening.sendToPaint.push(opened.data.painted - sent);
        figures.opening.sendToScreen.push((await shell.presented(opened.data.painted)) - sent);
        figures.opening.clickToPaint.push(opened.data.painted - opened.data.clicked);
        figures.opening.words = opened.data.words;
        if (i === 1) await screenshot(shell, "opened");
        await sleep(settings.idleSeconds * 1000);
        figures.memoryKb.afterOpening.push(pssKb(shell.pid));

        if (i === settings.runs) {
          figures.typing.large = await typeInto(settings, shell, "app-50000", TYPED, settings.keys);
          log(`typed ${settings.keys} keys into the 50,000-word document`);
          const minutes = settings.typingMinutes;
          const keys = Math.round((minutes * 60_000) / settings.keyIntervalMs);
          const sampleMs = minutes >= 2 ? 60_000 : (minutes * 60_000) / 4;
          const begun = now();
          figures.memoryKb.typing.push({ minute: 0, kb: pssKb(shell.pid) });
          figures.typing.sustained = await typeInto(settings, shell, "app-sustained", SUSTAINED, keys, async () => {
            for (let k = 1; k * sampleMs <= minutes * 60_000; k++) {
              await sleep(begun + k * sampleMs - now());
              figures.memoryKb.typing.push({ minute: (now() - begun) / 60_000, kb: pssKb(shell.pid) });
            }
          });
          log(`typed for ${minutes} min into the 50,000-word document`);
        }
      } finally {
        await shell.quit();
      }
      log(`signed-in start ${i}/${settings.runs} done`);
    }
  } finally {
    if (standIn.pid) {
      try {
        process.kill(-standIn.pid, "SIGTERM");
      } catch {
        // already gone
      }
    }
  }
  // The editor alone in the same engine: what of the shell's typing figures is the app's.
  for (const [words, slot] of settings.only === "start" ? [] : ([[SMALL_WORDS, "small"], [LARGE_WORDS, "large"]] as const)) {
    const page = Shell.startEditorPage(settings, words);
    try {
      await page.report("loaded", "the editor page", 30_000);
      await poll("the editor page's document", 60_000, async () => {
        const targets = await page.targets().catch(() => null);
        return (targets?.editor?.words ?? 0) > 0 || null;
      }, 500);
      figures.editorPage[slot] = await typeInto(settings, page, `page-${words}`, TYPED, settings.keys);
    } finally {
      await page.quit();
    }
    log(`typed ${settings.keys} keys into the editor page, ${words} words`);
  }
  figures.load.end = loadAverage();
  return figures;
}

const loadAverage = () => Number(fs.readFileSync("/proc/loadavg", "utf8").split(" ")[0]);

if (process.argv[1] && import.meta.url.endsWith(path.basename(process.argv[1]))) {
  const settings = JSON.parse(fs.readFileSync(process.argv[2]!, "utf8")) as DriverSettings;
  drive(settings).then(
    (figures) => {
      fs.writeFileSync(path.join(settings.out, "desktop.json"), JSON.stringify(figures, null, 1));
      process.exit(0);
    },
    (error: unknown) => {
      console.error(`writer bench: ${error instanceof BenchError ? error.message : String((error as Error)?.stack ?? error)}`);
      process.exit(1);
    },
  );
}
