// Autosave soak against the real stand-in over HTTP. A scripted writer makes hundreds
// of edits in a real editor whose autosave talks to the stand-in through the app's own
// API client. Through the stand-in's fault controls a random share of the writer's
// requests meet 5xx answers, 429s with Retry-After, dropped connections and saves whose
// answer is lost, and a second client edits the same document between keystrokes. At
// the end (faults off, writer stopped, everything settled) every token the writer typed
// must be in the server's document or in one of its conflict copies, no token may be
// stored twice, no edit of the second client may be overwritten, no conflict may be
// reported without a change from elsewhere, and editor and server must agree.
// Two faults end the page itself: the writer's sessions are revoked ("sign out
// everywhere" elsewhere; the page signs out, the writer signs in again and reopens the
// document), and the tab is closed right after typing while the other client has saved
// meanwhile (a stale tab; the document is reopened). Text typed before either must come
// back from the journal on this device.
//
// Run from the repository root or web/: npx vitest run --config web/vitest.soak.config.ts
// KESTRO_SOAK_SEED picks the script (pauses, positions, faults); KESTRO_SOAK_EDITS its
// length; KESTRO_SOAK_DEBUG=1 also prints the stand-in's request log on the virtual clock.
// Left out: faults on the conflict-copy POST (a copy the server refuses is reported to
// the writer, who can still copy the text).
//
// Time: the autosave's timers (2 s start, 5-60 s retries, resume waits, gate waits) run
// on a virtual clock owned by this file and mirrored into `Date`, so the app's
// reachability gate, its token checks and the stand-in's stamps all read the same time.
// No autosave timer fires while an HTTP exchange is on its way: the clock waits for the
// answers first. The writer may type while a request travels, as a person would.
import "fake-indexeddb/auto";
import { afterAll, expect, it, vi } from "vitest";
import { startStandIn, type StandIn } from "../../stand-in/src/server.ts";

const SEED = Number(process.env.KESTRO_SOAK_SEED ?? 20261217);
const EDITS = Number(process.env.KESTRO_SOAK_EDITS ?? 1500);
/** Share of the writer's saves that meet a fault, and of its reads of the document. */
const SAVE_FAULT_RATE = 0.25;
const READ_FAULT_RATE = 0.15;
/** Now and then the network has a bad spell: for a stretch of keystrokes most saves fail. */
const STORM_START_RATE = 0.01;
const STORM_SAVE_FAULT_RATE = 0.85;
/**
 * The second client comes and goes: while it is active, the chance per keystroke that
 * it edits the document first; the chance per keystroke that it comes or goes.
 */
const OTHER_EDIT_RATE = 0.06;
const OTHER_TOGGLE_RATE = 0.01;
/** Chance per keystroke that the writer's sessions are revoked, and that a stale tab is closed. */
const REVOKE_RATE = 0.002;
const STALE_CLOSE_RATE = 0.003;

/** mulberry32: small and seedable. */
function seededRandom(seed: number): () => number {
  let a = seed >>> 0;
  return () => {
    a = (a + 0x6d2b79f5) >>> 0;
    let t = a;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

/** The autosave's timers on a virtual clock; `Date` follows it. */
class VirtualClock {
  private readonly timers = new Map<number, { at: number; fn: () => void }>();
  private nextId = 1;
  constructor(public now: number) {
    vi.setSystemTime(now);
  }
  setTimer = (fn: () => void, ms: number): number => {
    const id = this.nextId++;
    this.timers.set(id, { at: this.now + Math.max(0, ms), fn });
    return id;
  };
  clearTimer = (handle: unknown): void => {
    this.timers.delete(handle as number);
  };
  /** The earliest due timer (ties in the order they were set). */
  nextDue(): { id: number; at: number } | null {
    let best: { id: number; at: number } | null = null;
    for (const [id, t] of this.timers) if (!best || t.at < best.at) best = { id, at: t.at };
    return best;
  }
  fire(id: number): void {
    const t = this.timers.get(id);
    if (!t) return;
    this.timers.delete(id);
    this.advanceTo(t.at);
    t.fn();
  }
  advanceTo(at: number): void {
    if (at <= this.now) return;
    this.now = at;
    vi.setSystemTime(at);
  }
}

// Every request of the page is counted while it is on the wire, body included, so
// the clock knows when the answers have landed.
const realFetch = globalThis.fetch;
let inFlight = 0;
const NULL_BODY = new Set([101, 204, 205, 304]);
async function countedFetch(input: string | URL | Request, init?: RequestInit, before?: () => Promise<void>): Promise<Response> {
  inFlight++;
  try {
    await before?.();
    const res = await realFetch(input, init);
    const body = NULL_BODY.has(res.status) ? null : await res.arrayBuffer();
    return new Response(body, { status: res.status, statusText: res.statusText, headers: res.headers });
  } finally {
    inFlight--;
  }
}

const nextTurn = () => new Promise<void>((r) => setImmediate(r));

/** Waits until no request has been on the wire for a few turns of the event loop. */
async function settle(): Promise<void> {
  let quiet = 0;
  while (quiet < 4) {
    await new Promise((r) => setTimeout(r, 0));
    quiet = inFlight === 0 ? quiet + 1 : 0;
  }
}

let standIn: StandIn | null = null;
afterAll(async () => {
  vi.useRealTimers();
  vi.unstubAllGlobals();
  vi.unstubAllEnvs();
  await standIn?.close();
});

it("loses no typed text under the stand-in's faults", async () => {
  const random = seededRandom(SEED);
  const realStart = performance.now();
  standIn = await startStandIn();
  const origin = standIn.origin;
  const control = (path: string, method: string, body?: unknown) =>
    realFetch(origin + path, {
      method,
      headers: { "content-type": "application/json" },
      body: body === undefined ? undefined : JSON.stringify(body),
    }).then((r) => r.json() as Promise<Record<string, unknown>>);

  vi.useFakeTimers({ toFake: ["Date"] });
  const clock = new VirtualClock(Date.now());
  const startedAt = clock.now;

  // The writer's requests: a random share meets a fault, armed at the stand-in just
  // before the request goes out, so the fault is the writer's and no one else's.
  let documentPath: string | null = null;
  let faultsOn = false;
  let serverErrorRun: { status: number; left: number } | null = null;
  let writerSaves = 0;
  let faultedSaves = 0;
  let stormLeft = 0;
  let storms = 0;
  const faultFor = (method: string, path: string): Record<string, unknown> | null => {
    if (path !== documentPath) return null;
    if (method === "PATCH") writerSaves++;
    if (!faultsOn) return null;
    const target = { path: "/v1/documents/:id", method, count: 1 };
    if (method === "GET") {
      if (random() >= READ_FAULT_RATE) return null;
      return random() < 0.5 ? { ...target, kind: "drop" } : { ...target, kind: "status", status: 503 };
    }
    if (method !== "PATCH") return null;
    if (serverErrorRun && serverErrorRun.left > 0) {
      serverErrorRun.left--;
      return { ...target, kind: "status", status: serverErrorRun.status };
    }
    if (random() >= (stormLeft > 0 ? STORM_SAVE_FAULT_RATE : SAVE_FAULT_RATE)) return null;
    // The first four faulted saves meet each kind once, so every run has them all.
    const roll = faultedSaves < 4 ? [0.1, 0.4, 0.6, 0.9][faultedSaves]! : random();
    faultedSaves++;
    if (roll < 0.3) {
      // A run of server errors; now and then a longer one than the five retries outlast.
      const length = random() < 0.1 ? 6 : 1 + Math.floor(random() * 3);
      serverErrorRun = { status: [500, 502, 503][Math.floor(random() * 3)]!, left: length - 1 };
      return { ...target, kind: "status", status: serverErrorRun.status };
    }
    if (roll < 0.5) {
      return {
        ...target,
        kind: "status",
        status: 429,
        headers: { "Retry-After": String(1 + Math.floor(random() * 4)) },
        body: { error: { code: "RATE_LIMITED", message: "Too many requests" } },
      };
    }
    return roll < 0.75 ? { ...target, kind: "drop" } : { ...target, kind: "lost" };
  };
  vi.stubGlobal("fetch", (input: string | URL | Request, init?: RequestInit) => {
    const url = new URL(typeof input === "string" ? input : input instanceof URL ? input.href : input.url);
    const fault = faultFor((init?.method ?? "GET").toUpperCase(), url.pathname);
    return countedFetch(input, init, fault ? () => control("/__control/fail", "POST", fault).then(() => undefined) : undefined);
  });
  // The app reads its API base when its modules load: point it at the stand-in first.
  vi.stubEnv("VITE_KESTRO_API_BASE", origin);

  const { Editor } = await import("@tiptap/core");
  const { createEditorExtensions, PARSE_OPTIONS } = await import("../src/editor/schema/index.ts");
  const { editorStore } = await import("../src/editor/editorStore.ts");
  const { DocumentEditorController } = await import("../src/editor/core/documentEditorController.ts");
  const { AutosaveController } = await import("../src/editor/autosave/autosaveController.ts");
  const { browserAutosaveDeps } = await import("../src/editor/autosave/autosaveDeps.ts");
  const { queryClient } = await import("../src/core/api/queryClient.ts");
  const { authStore } = await import("../src/core/session/authStore.ts");
  const { passwordSignIn } = await import("../src/auth/signIn.ts");
  const { identityClient } = await import("../src/core/session/identityClient.ts");
  const { t } = await import("../src/core/i18n/t.ts");
  const documentsApi = await import("../src/core/documents/documentsApi.ts");
  const { documentDetailKey } = await import("../src/core/documents/documentTypes.ts");

  // The writer signs in through the app; the second client has a session of its own.
  const email = `soak-${SEED}@kestro.test`;
  const password = "correct-horse-battery";
  await control("/__control/identity/users", "POST", { email, password, emailVerified: true, onboardingCompleted: true });
  await passwordSignIn(email, password);
  expect(authStore.getState().isAuthenticated).toBe(true);
  const otherHeaders: Record<string, string> = { "content-type": "application/json" };
  /** The second client signs in (again, after its session was revoked). */
  const otherSignIn = async () => {
    const login = (await control("/v1/auth/login", "POST", { email, password })) as { data: { tokens: { accessToken: string } } };
    otherHeaders.authorization = `Bearer ${login.data.tokens.accessToken}`;
  };
  await otherSignIn();

  const created = await documentsApi.createDocument({ title: "Soak", content: "<p>Soak start</p>" });
  const documentId = created.id;
  documentPath = `/v1/documents/${encodeURIComponent(documentId)}`;
  queryClient.setQueryData(documentDetailKey(documentId), created);

  // What the writer is told, and whether each conflict brought something from elsewhere.
  const toasts: Record<string, number> = {};
  const foreignSeen = new Set<string>();
  let falseConflicts = 0;

  /** The document open in a page: editor, its controller and autosave (a reload makes new ones). */
  let editor!: InstanceType<typeof Editor>;
  let controller!: InstanceType<typeof DocumentEditorController>;
  let autosave!: InstanceType<typeof AutosaveController>;
  const openPage = async () => {
    // Opening the document may meet the faults too: the writer tries again a little later.
    let fresh: Awaited<ReturnType<typeof documentsApi.getDocument>> | null = null;
    while (!fresh) {
      fresh = await documentsApi.getDocument(documentId).catch(() => null);
      if (!fresh) await runUntil(clock.now + 5000, true);
    }
    queryClient.setQueryData(documentDetailKey(documentId), fresh);
    const element = document.createElement("div");
    document.body.appendChild(element);
    editor = new Editor({ element, extensions: createEditorExtensions(), content: "<p></p>", parseOptions: PARSE_OPTIONS });
    controller = new DocumentEditorController(editor, { queryClient, mayPlaceCaret: () => false });
    const shown = editor;
    autosave = new AutosaveController(controller, {
      ...browserAutosaveDeps(queryClient),
      setTimer: clock.setTimer,
      clearTimer: clock.clearTimer,
      now: () => clock.now,
      toast: (toast) => {
        toasts[toast.title] = (toasts[toast.title] ?? 0) + 1;
        if (toast.title === t("editor.conflict.title")) {
          const fresh = (shown.getHTML().match(/\bo\d+\b/g) ?? []).filter((token) => !foreignSeen.has(token));
          if (fresh.length === 0) falseConflicts++;
          for (const token of fresh) foreignSeen.add(token);
        }
      },
    });
    editorStore.getState().setDocumentContext(documentId);
    editorStore.getState().setEditorInstance(editor);
    controller.load(documentId, fresh.content);
    await settle();
  };
  /** The page goes away: its leave handlers run, the editor unmounts. */
  const closePage = async (how: "close" | "unmount") => {
    if (how === "close") {
      window.dispatchEvent(new Event("beforeunload"));
      window.dispatchEvent(new Event("pagehide"));
    }
    autosave.dispose();
    controller.dispose();
    editor.destroy();
    editorStore.getState().setDocumentContext(null);
    await settle();
  };

  /**
   * Runs the autosave's timers up to `at`, never one while an answer is on its way.
   * After the last one the clock moves on as soon as its request is on the wire (the
   * writer may type while it travels), or once everything settled when asked.
   */
  const runUntil = async (at: number, settled = false) => {
    for (;;) {
      const due = clock.nextDue();
      if (!due || due.at > at) break;
      await settle();
      const again = clock.nextDue();
      if (!again || again.id !== due.id) continue;
      clock.fire(due.id);
      if (settled) await settle();
      else await nextTurn();
    }
    clock.advanceTo(at);
  };

  await openPage();

  // The second client: reads, edits with its own expected revision, reads again on 409.
  const otherTokens: string[] = [];
  const otherClientEdit = async () => {
    const token = `o${otherTokens.length + 1}`;
    otherTokens.push(token);
    for (let tries = 0; tries < 5; tries++) {
      const read = await countedFetch(origin + documentPath, { headers: otherHeaders });
      if (read.status === 401) {
        await otherSignIn();
        continue;
      }
      const doc = ((await read.json()) as { data: { content: string; revision: number } }).data;
      const roll = random();
      let content = doc.content.replace(/([^>])<\/p>$/, `$1 ${token}</p>`);
      if (roll < 0.4 || content === doc.content) content = `${doc.content}<p>${token}</p>`;
      else if (roll < 0.6) content = `<p>${token}</p>${doc.content}`;
      const res = await countedFetch(origin + documentPath, {
        method: "PATCH",
        headers: otherHeaders,
        body: JSON.stringify({ content, expectedRevision: doc.revision, source: "autosave" }),
      });
      if (res.ok) return;
      if (res.status === 401) {
        await otherSignIn();
        continue;
      }
      if (res.status !== 409) throw new Error(`the second client's edit answered ${res.status}`);
    }
    throw new Error("the second client could not store its edit");
  };

  // The writer: mostly at the end of the text, sometimes at the end of an earlier
  // paragraph, sometimes in a new paragraph.
  const typed: string[] = [];
  const type = (token: string) => {
    const paragraphEnds: number[] = [];
    editor.state.doc.forEach((node, offset) => {
      if (node.type.name === "paragraph") paragraphEnds.push(offset + node.nodeSize - 1);
    });
    const roll = random();
    const last = paragraphEnds.at(-1) ?? editor.state.doc.content.size - 1;
    const at = roll < 0.2 && paragraphEnds.length > 1 ? paragraphEnds[Math.floor(random() * paragraphEnds.length)]! : last;
    editor.commands.setTextSelection(at);
    if (roll > 0.93) {
      editor.commands.splitBlock();
      editor.commands.insertContent(token);
    } else {
      const before = editor.state.doc.textBetween(Math.max(0, at - 1), at);
      editor.commands.insertContent(before === "" || before === " " ? token : ` ${token}`);
    }
    typed.push(token);
  };

  faultsOn = true;
  let typedDuringSave = 0;
  let otherActive = true;
  let sessionsRevoked = 0;
  let signInsAgain = 0;
  let staleTabsClosed = 0;
  for (let i = 1; i <= EDITS; i++) {
    // The session ended (revoked elsewhere): the page signed out and left the editor.
    // The writer signs in again and reopens the document.
    if (authStore.getState().user === null) {
      await closePage("unmount");
      await passwordSignIn(email, password);
      signInsAgain++;
      await openPage();
    }
    await runUntil(clock.now + 150 + Math.floor(random() * 1000));
    if (inFlight > 0 && random() < 0.6) typedDuringSave++;
    else await settle();
    // Keys pressed while a conflict loads the server's copy do not type.
    while (!editor.isEditable) await settle();
    if (stormLeft > 0) stormLeft--;
    else if (random() < STORM_START_RATE) {
      storms++;
      stormLeft = 120 + Math.floor(random() * 280);
    }
    if (random() < OTHER_TOGGLE_RATE) otherActive = !otherActive;
    if (random() < REVOKE_RATE) {
      sessionsRevoked++;
      await control("/__control/identity/revoke", "POST", { email });
    }
    if (random() < STALE_CLOSE_RATE) {
      // A stale tab: the other client saved, the writer types on here and closes the tab at once.
      staleTabsClosed++;
      await settle();
      await otherClientEdit();
      type(`w${i}s`);
      await closePage("close");
      if (authStore.getState().user === null) {
        await passwordSignIn(email, password);
        signInsAgain++;
      }
      await openPage();
    }
    if (otherActive && random() < OTHER_EDIT_RATE) {
      await settle();
      await otherClientEdit();
    }
    type(`w${i}`);
  }

  // The writer stops, the network heals, everything settles. A session revoked near the
  // end shows only now: the writer signs in again and the document is reopened.
  await settle();
  faultsOn = false;
  stormLeft = 0;
  const faultsLeft = (await control("/__control/fail", "DELETE")).cleared as number;
  const settleSignedIn = async (ms: number) => {
    for (;;) {
      await runUntil(clock.now + ms, true);
      if (authStore.getState().user !== null) return;
      await closePage("unmount");
      await passwordSignIn(email, password);
      signInsAgain++;
      await openPage();
    }
  };
  await settleSignedIn(1000);
  while (!editor.isEditable) await settle();
  type("end");
  await settleSignedIn(600_000);

  // Read at the stand-in itself: the writer's own session plays no part in the count.
  const final = (await control(`/__control/documents/${encodeURIComponent(documentId)}`, "GET")) as {
    document: { content: string; revision: number };
    versions: Array<{ trigger: string; content?: string }>;
  };
  const server = final.document;
  const copies = final.versions.filter((v) => v.trigger === "conflict_copy");
  const log = (await control("/__control/log", "GET")).entries as Array<{ fault: string | null; method: string; path: string; status: number | null }>;
  const faults = { "5xx": 0, "429": 0, drop: 0, lost: 0, onReads: 0 };
  for (const e of log) {
    if (e.fault === null) continue;
    if (e.fault === "status") faults[e.status === 429 ? "429" : "5xx"]++;
    else if (e.fault === "drop" || e.fault === "lost") faults[e.fault]++;
    if (e.method === "GET") faults.onReads++;
  }

  const wordsOf = (html: string) => html.replace(/<[^>]*>/g, " ").split(/\s+/).filter(Boolean);
  const serverWords = new Map<string, number>();
  for (const w of wordsOf(server.content)) serverWords.set(w, (serverWords.get(w) ?? 0) + 1);
  const inCopies = new Set(copies.flatMap((c) => wordsOf(c.content ?? "")));
  const lost = typed.filter((token) => !serverWords.has(token) && !inCopies.has(token));
  const doubled = typed.filter((token) => (serverWords.get(token) ?? 0) > 1);
  const overwritten = otherTokens.filter((token) => !serverWords.has(token));
  const state = editorStore.getState();
  const summary = {
    seed: SEED,
    edits: typed.length,
    typedDuringSave,
    saves: writerSaves,
    faults,
    faultsLeftUnmet: faultsLeft,
    storms,
    concurrentEdits: otherTokens.length,
    sessionsRevoked,
    signInsAgain,
    staleTabsClosed,
    conflictCopies: copies.length,
    revisions: server.revision,
    virtualMinutes: Math.round((clock.now - startedAt) / 600) / 100,
    realSeconds: Math.round((performance.now() - realStart) / 100) / 10,
    toasts,
    tokensLost: lost.length,
    tokensDoubled: doubled.length,
    otherEditsOverwritten: overwritten.length,
    falseConflicts,
    editorAgreesWithServer: editor.getHTML() === server.content,
    cleanAtEnd: !state.isDirty && !state.isSaving && state.saveError === null,
  };
  console.log(`autosave soak: ${JSON.stringify(summary)}`);
  if (process.env.KESTRO_SOAK_DEBUG) {
    const lines = (log as Array<{ at: number; method: string; path: string; status: number | null; fault: string | null; body?: { expectedRevision?: number; source?: string } }>).map(
      (e) => `${((e.at - startedAt) / 1000).toFixed(1)} ${e.method} ${e.path.slice(0, 40)} ${e.status} ${e.fault ?? ""} ${e.body?.expectedRevision ?? ""}`,
    );
    console.log(lines.join("\n"));
  }

  autosave.dispose();
  controller.dispose();
  editor.destroy();
  await identityClient().stopAutoRefresh();

  expect(lost).toEqual([]);
  expect(doubled).toEqual([]);
  expect(overwritten).toEqual([]);
  expect(falseConflicts).toBe(0);
  expect(summary.editorAgreesWithServer).toBe(true);
  expect(summary.cleanAtEnd).toBe(true);
  // The run exercised what it claims to.
  for (const kind of ["5xx", "429", "drop", "lost"] as const) expect(faults[kind], kind).toBeGreaterThan(0);
  expect(otherTokens.length).toBeGreaterThan(0);
  expect(sessionsRevoked + staleTabsClosed).toBeGreaterThan(0);
});
