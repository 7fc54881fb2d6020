// Page side of the desktop writer benchmark (apps/desktop/bench/writer_bench.sh).
// Only the benchmark's own build holds this module: main.tsx loads it behind the
// __KESTRO_BENCH_PROBE__ flag, which every other build defines as false, and a
// production build that still contains any trace of it fails (benchProbeGuard.ts).
//
// It watches the way a writer would and reports through the shell's test log channel
// (a "kestro:testlog" event, printed by a benchmark build of the shell), one line per
// finding: "kestro-bench-probe <kind> <JSON>". Times are milliseconds since the epoch,
// so the benchmark sets them against the moments it started the program or sent a
// key through XTest.
import type { Editor } from "@tiptap/core";
import type { Transaction } from "@tiptap/pm/state";
import { editorStore } from "../../editor/editorStore.ts";
import { authStore } from "../../core/session/authStore.ts";

const MARKER = "kestro-bench-probe";
/** Results go out in batches so that reporting does not sit inside the typing it measures. */
const BATCH = 100;
const QUIET_MS = 1_000;
/** A key whose transaction has not come by then produced none (a shortcut, a key the editor ignored). */
const KEY_MATCH_MS = 5_000;

const now = () => performance.timeOrigin + performance.now();

function report(kind: string, data: unknown): void {
  window.dispatchEvent(new CustomEvent("kestro:testlog", { detail: `${MARKER} ${kind} ${JSON.stringify(data)}` }));
}

/**
 * The next rendering update: when its animation frame callbacks ran (`frame`), and its
 * end (`painted`), seen from a task queued in the callback. A timer task, not a
 * MessageChannel: WebKit keeps every channel in its port registry across processes,
 * and one channel per key made each later message slower (ten minutes of typing
 * ended a minute behind).
 */
function nextFrame(): Promise<{ frame: number; painted: number }> {
  return new Promise((resolve) => {
    requestAnimationFrame(() => {
      const frame = now();
      setTimeout(() => resolve({ frame, painted: now() }), 0);
    });
  });
}
const afterNextFrame = async () => (await nextFrame()).painted;

const shown = (element: Element | null | undefined): boolean => !!element && element.isConnected && element.getClientRects().length > 0;

function signInFormShown(): boolean {
  if (!location.pathname.startsWith("/login")) return false;
  return shown(document.querySelector('input[type="email"]'));
}

function documentIdOfPath(): string | null {
  const match = /^\/documents\/([^/]+)\/?$/.exec(location.pathname);
  return match && match[1] !== "new" ? decodeURIComponent(match[1]!) : null;
}

/** The open document's text, loaded into an editable editor that is not hidden. */
function openDocument(): { id: string; words: number } | null {
  const id = documentIdOfPath();
  const state = editorStore.getState();
  const editor = state.editorInstance;
  if (!id || !editor || editor.isDestroyed || state.documentId !== id || state.wordCount === 0) return null;
  if (!editor.isEditable || !shown(editor.view.dom)) return null;
  return { id, words: state.wordCount };
}

/** Resolves at the first frame painted after `ready` holds; checks on every change of the page or the editor store. */
function whenPainted<T>(ready: () => T | null): Promise<{ value: T; painted: number }> {
  return new Promise((resolve) => {
    let done = false;
    const check = () => {
      if (done) return;
      const value = ready();
      if (value === null) return;
      done = true;
      observer.disconnect();
      unsubscribe();
      void afterNextFrame().then((painted) => resolve({ value, painted }));
    };
    const observer = new MutationObserver(check);
    observer.observe(document.documentElement, {
      subtree: true,
      childList: true,
      attributes: true,
      attributeFilter: ["contenteditable", "hidden", "class", "style"],
    });
    const unsubscribe = editorStore.subscribe(check);
    check();
  });
}

// Where a start's time goes: the session, the address and the editor as they change,
// and every file and request the page fetched, reported with "usable".
const steps: Array<{ at: number; what: string }> = [];
const step = (what: string) => steps.push({ at: now(), what });
authStore.subscribe((state, previous) => {
  if (state.accessToken !== previous.accessToken) step(state.accessToken ? "session token held" : "no session token");
  if (state.user !== previous.user && state.user) step("profile loaded");
  if (state.authReady !== previous.authReady) step(`session ready: ${state.authReady}`);
});
for (const method of ["pushState", "replaceState"] as const) {
  const original = history[method].bind(history);
  history[method] = (...args: Parameters<History["pushState"]>) => {
    original(...args);
    step(`address ${location.pathname}`);
  };
}
editorStore.subscribe((state, previous) => {
  if (state.editorInstance !== previous.editorInstance && state.editorInstance) step("editor created");
  if (state.wordCount !== previous.wordCount && previous.wordCount === 0) step(`editor holds ${state.wordCount} words`);
});
// The code and styles the page loads as it goes (the bundler adds a link for each one
// ahead of a dynamic import): when each was asked for and when it had loaded.
new MutationObserver((changes) => {
  for (const change of changes) {
    for (const node of change.addedNodes) {
      if (!(node instanceof HTMLLinkElement || node instanceof HTMLScriptElement)) continue;
      const name = (node instanceof HTMLLinkElement ? node.href : node.src).replace(/^[a-z-]+:\/\/[^/]+/, "");
      if (!name) continue;
      const asked = now();
      node.addEventListener("load", () => steps.push({ at: asked, what: `loaded ${name} (in ${Math.round(now() - asked)} ms)` }), { once: true });
    }
  }
}).observe(document.head, { childList: true });
// The page's thread busy (no timer ran for a while) during the start.
let startDone = false;
let lastBeat = now();
const beat = () => {
  const at = now();
  if (at - lastBeat > 30) steps.push({ at: lastBeat, what: `busy for ${Math.round(at - lastBeat)} ms` });
  lastBeat = at;
  if (!startDone) setTimeout(beat, 0);
};
setTimeout(beat, 0);
function timeline(): Array<{ at: number; end?: number; what: string }> {
  const origin = performance.timeOrigin;
  const fetched = (performance.getEntriesByType("resource") as PerformanceResourceTiming[]).map((r) => ({
    at: origin + r.startTime,
    end: origin + r.responseEnd,
    what: `fetch ${r.name.replace(/^[a-z-]+:\/\/[^/]+/, "")}`,
  }));
  return [...steps, ...fetched].sort((a, b) => a.at - b.at);
}

// Start to usable: the sign-in form or the last document, whichever this start shows.
const loadedAt = now();
step(`probe running at ${location.pathname}`);
void whenPainted(() => {
  if (signInFormShown()) return { screen: "signin" };
  const open = openDocument();
  return open && { screen: "document", ...open };
}).then(({ value, painted }) => {
  startDone = true;
  report("usable", { ...value, painted, probeLoaded: loadedAt, timeline: timeline() });
});

// Typing: each character key, the transaction it produced, and the frame that shows it.
interface KeyRecord {
  n: number;
  key: string;
  down: number;
  /** The key's transaction began and (with its layout) ended. */
  dispatched?: number;
  work: number | null;
  /** The rendering update that shows it: its animation frame callbacks, and its end. */
  frame?: number;
  painted: number | null;
}
let keysSeen = 0;
const pending: Array<{ n: number; key: string; down: number }> = [];
let results: KeyRecord[] = [];
const serialisations: Array<{ at: number; ms: number; chars: number }> = [];
let quietTimer: ReturnType<typeof setTimeout> | null = null;

function flush(): void {
  if (quietTimer) clearTimeout(quietTimer);
  quietTimer = null;
  if (results.length === 0) return;
  report("keys", results);
  results = [];
  if (serialisations.length > 0) report("serialised", serialisations.splice(0));
}

function record(entry: KeyRecord): void {
  results.push(entry);
  if (results.length >= BATCH) setTimeout(flush, 0);
  else {
    if (quietTimer) clearTimeout(quietTimer);
    quietTimer = setTimeout(flush, QUIET_MS);
  }
}

function takePending(at: number): { n: number; key: string; down: number } | undefined {
  while (pending.length > 0 && at - pending[0]!.down > KEY_MATCH_MS) {
    const stale = pending.shift()!;
    record({ ...stale, work: null, painted: null });
  }
  return pending.shift();
}

const watched = new WeakSet<Editor>();
function watchEditor(editor: Editor | null): void {
  if (!editor || editor.isDestroyed || watched.has(editor)) return;
  watched.add(editor);
  // Serialising a long document is a long task (autosave does it while the writer types).
  const getHTML = editor.getHTML.bind(editor);
  editor.getHTML = () => {
    const start = now();
    const html = getHTML();
    serialisations.push({ at: start, ms: now() - start, chars: html.length });
    return html;
  };
  const view = editor.view;
  const dispatch = view.dispatch.bind(view);
  // The editor's own work for a key: the transaction, its listeners and the DOM update,
  // and the layout they need (as the Chromium editor bench counts it).
  view.dispatch = (tr: Transaction) => {
    const start = now();
    const key = tr.docChanged ? takePending(start) : undefined;
    dispatch(tr);
    if (!key) return;
    void (view.dom as HTMLElement).getBoundingClientRect();
    const dispatched = now();
    let taskEnd = 0;
    setTimeout(() => (taskEnd = now()), 0);
    void nextFrame().then(({ frame, painted }) => record({ ...key, dispatched: start, work: dispatched - start, frame, painted, taskEnd } as KeyRecord));
  };
}
watchEditor(editorStore.getState().editorInstance);
editorStore.subscribe((state, previous) => {
  if (state.editorInstance !== previous.editorInstance) watchEditor(state.editorInstance);
});

/** Where the links to documents are, so the benchmark can click them through XTest. */
function reportTargets(): void {
  const links = [...document.querySelectorAll<HTMLAnchorElement>("a[href]")]
    .filter((a) => a.pathname === "/documents" || a.pathname.startsWith("/documents/"))
    .map((a) => {
      const r = a.getBoundingClientRect();
      return {
        href: a.pathname,
        text: (a.textContent ?? "").replace(/\s+/g, " ").trim().slice(0, 80),
        x: Math.round(r.left + Math.min(r.width / 2, 40)),
        y: Math.round(r.top + r.height / 2),
        visible: r.width > 0 && r.height > 0 && r.bottom > 0 && r.top < window.innerHeight,
      };
    });
  // Running animations keep frames coming, and each key's frame waits behind them.
  const animations = document
    .getAnimations()
    .filter((a) => a.playState === "running")
    .map((a) => {
      const target = (a.effect as KeyframeEffect | null)?.target;
      return `${(a as CSSAnimation).animationName ?? "animation"} on ${target ? `${target.tagName.toLowerCase()}.${String(target.className).split(" ").join(".")}` : "?"}`;
    });
  const editor = editorStore.getState().editorInstance;
  const editing = editor && !editor.isDestroyed && editor.isEditable ? { words: editorStore.getState().wordCount } : null;
  report("targets", { path: location.pathname, document: openDocument(), editor: editing, keysSeen, links, animations });
}

window.addEventListener(
  "keydown",
  (event) => {
    // Ctrl+Alt+Shift+F9 from the benchmark: a new run of keys starts; say where things are.
    if (event.key === "F9" && event.ctrlKey && event.altKey && event.shiftKey) {
      event.preventDefault();
      event.stopImmediatePropagation();
      for (const stale of pending.splice(0)) record({ ...stale, work: null, painted: null });
      flush();
      keysSeen = 0;
      reportTargets();
      return;
    }
    if (event.key.length !== 1 || event.ctrlKey || event.altKey || event.metaKey || event.isComposing) return;
    // The moment this first listener runs, not event.timeStamp: WebKitGTK stamps key
    // events on another clock (tens of ms after the page's own handlers ran).
    pending.push({ n: keysSeen++, key: event.key, down: now() });
  },
  true,
);

// Opening: a click on a link to a document, to the frame that shows its text.
document.addEventListener(
  "mousedown",
  (event) => {
    const link = event.target instanceof Element ? event.target.closest<HTMLAnchorElement>("a[href]") : null;
    const match = link && /^\/documents\/([^/]+)$/.exec(link.pathname);
    if (!match) return;
    const id = decodeURIComponent(match[1]!);
    const clicked = now();
    void whenPainted(() => {
      const open = openDocument();
      return open && open.id === id ? open : null;
    }).then(({ value, painted }) => report("opened", { id, words: value.words, clicked, painted }));
  },
  true,
);

report("loaded", { at: loadedAt, dateNow: Date.now(), timeOrigin: performance.timeOrigin });
