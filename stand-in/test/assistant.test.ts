import { afterAll, beforeAll, beforeEach, describe, expect, it } from "vitest";
import { startStandIn, type StandIn } from "../src/server.ts";
import { ANON_KEY, DEMO_USER } from "../src/areas/identity.ts";

let app: StandIn;
let token = "";

beforeAll(async () => {
  app = await startStandIn();
});
afterAll(() => app.close());
beforeEach(async () => {
  app.reset();
  const res = await fetch(`${app.origin}/auth/v1/token?grant_type=password`, {
    method: "POST",
    headers: { "content-type": "application/json", apikey: ANON_KEY },
    body: JSON.stringify({ email: DEMO_USER.email, password: DEMO_USER.password }),
  });
  token = ((await res.json()) as { access_token: string }).access_token;
});

const call = (path: string, init: { method?: string; body?: unknown; auth?: boolean; signal?: AbortSignal } = {}) =>
  fetch(app.origin + path, {
    method: init.method ?? "GET",
    headers: { "content-type": "application/json", ...(init.auth === false ? {} : { authorization: `Bearer ${token}` }) },
    body: init.body === undefined ? undefined : JSON.stringify(init.body),
    signal: init.signal,
  });
const control = (path: string, body: unknown) => call(path, { method: "POST", body, auth: false });

async function newSession(): Promise<string> {
  const res = await call("/v1/cowriter/sessions", { method: "POST", body: { documentId: "doc-1" } });
  return ((await res.json()) as { data: { id: string } }).data.id;
}

/** Reads raw text of a stream until `until` matches or the body ends. */
async function readText(res: Response, until?: (text: string) => boolean): Promise<string> {
  const reader = res.body!.getReader();
  const decoder = new TextDecoder();
  let text = "";
  for (;;) {
    const { done, value } = await reader.read();
    if (done) break;
    text += decoder.decode(value, { stream: true });
    if (until?.(text)) {
      await reader.cancel();
      break;
    }
  }
  return text;
}

const dataOf = (text: string) =>
  text
    .split(/\r?\n\r?\n/)
    .map((frame) => frame.split(/\r?\n/).filter((l) => l.startsWith("data:")).map((l) => l.slice(5)).join("\n"))
    .filter((d) => d.trim().startsWith("{"))
    .map((d) => JSON.parse(d) as { type: string; text?: string; runId?: string });

const delta = (text: string) => ({ event: { type: "text_delta", text } });

describe("assistant streams", () => {
  it("streams a scripted run with ids, and replays it after a given event id", async () => {
    const sessionId = await newSession();
    await control("/__control/assistant/script", { scripts: [{ steps: [delta("Hello "), delta("world"), { event: { type: "message_end" } }] }] });
    const res = await call(`/v1/cowriter/sessions/${sessionId}/messages`, { method: "POST", body: { prompt: "hi" } });
    expect(res.headers.get("content-type")).toContain("text/event-stream");
    const text = await readText(res);
    const events = dataOf(text);
    expect(events.map((e) => e.type)).toEqual(["run_start", "text_delta", "text_delta", "message_end"]);
    expect(text).toMatch(/^id: 1\n/);

    const active = (await (await call(`/v1/cowriter/runs/active?sessionId=${sessionId}`)).json()) as {
      data: { run: { runId: string; status: string; documentId: string } };
    };
    expect(active.data.run).toEqual({ runId: events[0]!.runId, status: "completed", documentId: "doc-1" });
    const replay = dataOf(await readText(await call(`/v1/cowriter/runs/${events[0]!.runId}/stream?lastEventId=2`)));
    expect(replay.map((e) => e.text ?? e.type)).toEqual(["world", "message_end"]);
  });

  it("holds a stalled reader open and continues the run for the next reader", async () => {
    const sessionId = await newSession();
    await control("/__control/assistant/script", { scripts: [{ steps: [delta("one "), { stall: true }, delta("two")] }] });
    const abort = new AbortController();
    const first = await call(`/v1/cowriter/sessions/${sessionId}/messages`, { method: "POST", body: { prompt: "hi" }, signal: abort.signal });
    const reader = first.body!.getReader();
    let seen = "";
    while (!seen.includes("one ")) seen += new TextDecoder().decode((await reader.read()).value);
    // Nothing more arrives on the stalled connection, yet it stays open.
    const pending = reader.read();
    const quiet = await Promise.race([pending.then(() => "data"), new Promise((r) => setTimeout(() => r("quiet"), 150))]);
    expect(quiet).toBe("quiet");

    const runId = dataOf(seen)[0]!.runId!;
    const again = dataOf(await readText(await call(`/v1/cowriter/runs/${runId}/stream?lastEventId=0`)));
    expect(again.map((e) => e.text ?? e.type)).toEqual(["run_start", "one ", "two"]);
    abort.abort();
    await pending.catch(() => {});
  });

  it("shapes the framing as scripted", async () => {
    const sessionId = await newSession();
    const framing = { crlf: true, junkFrames: true, heartbeats: true, multiLineData: true, unterminatedLast: true };
    await control("/__control/assistant/script", { scripts: [{ framing, steps: [delta("ä")] }] });
    const text = await readText(await call(`/v1/cowriter/sessions/${sessionId}/messages`, { method: "POST", body: { prompt: "hi" } }));
    expect(text).toContain('data: {"type":"heartbeat"}\r\n\r\n');
    expect(text).toContain("id: 1\r\ndata: this frame carries no JSON\r\n\r\n");
    expect(text).toContain('data: {\r\ndata:   "type": "text_delta",');
    expect(text.endsWith("}\r\n")).toBe(true);
  });

  it("refuses a second run in a busy session, unknown sessions and missing tokens", async () => {
    const sessionId = await newSession();
    await control("/__control/assistant/script", { scripts: [{ steps: [{ gate: true }] }] });
    const first = await call(`/v1/cowriter/sessions/${sessionId}/messages`, { method: "POST", body: { prompt: "a" } });
    const second = await call(`/v1/cowriter/sessions/${sessionId}/messages`, { method: "POST", body: { prompt: "b" } });
    expect(second.status).toBe(409);
    await control("/__control/assistant/release", {});
    await readText(first);
    expect((await call(`/v1/cowriter/sessions/nope/messages`, { method: "POST", body: { prompt: "a" } })).status).toBe(404);
    expect((await call(`/v1/cowriter/sessions/${sessionId}/messages`, { method: "POST", body: { prompt: "a" }, auth: false })).status).toBe(401);
  });

  it("executes the approved steps of a plan proposed by a run", async () => {
    const sessionId = await newSession();
    const plan = { steps: [{ id: "s1", title: "Tighten the intro" }, { id: "s2", title: "Add a summary" }] };
    await control("/__control/assistant/script", { scripts: [{ steps: [{ event: { type: "plan", messageId: "m1", plan } }] }] });
    await readText(await call(`/v1/cowriter/sessions/${sessionId}/messages`, { method: "POST", body: { prompt: "plan" } }));
    const res = await call(`/v1/cowriter/sessions/${sessionId}/plan/m1/execute`, { method: "POST", body: { approvedStepIds: ["s2"] } });
    const events = dataOf(await readText(res)) as Array<{ type: string; stepId?: string; batch?: { documentId: string } }>;
    expect(events.map((e) => [e.type, e.stepId])).toEqual([["plan_step_start", "s2"], ["plan_step_done", "s2"], ["plan_done", undefined]]);
    expect(events[1]!.batch!.documentId).toBe("doc-1");
  });
});

describe("assistant plans", () => {
  const snapshot = "# Method\n\nWe asked forty students about their drafts.\n\n# Results\n\nMost of them revised twice before submitting.\n\nFew used a checklist at all.";
  type PlanEvent = { type: string; stepId?: string; batch?: { searchReplaceBlocks: Array<{ searchContent: string; replaceContent: string }> } };

  async function proposed(sessionId: string) {
    await readText(await call(`/v1/cowriter/sessions/${sessionId}/messages`, { method: "POST", body: { prompt: "/plan", skillId: "plan", documentSnapshot: snapshot } }));
    const detail = (await (await call(`/v1/cowriter/sessions/${sessionId}`)).json()) as { data: { messages: Array<{ id: string; plan?: { steps: Array<{ id: string; title: string }>; execution?: Record<string, unknown> } }> } };
    return detail.data.messages.find((m) => m.plan)!;
  }
  const execute = async (sessionId: string, messageId: string, approvedStepIds: string[]) =>
    dataOf(await readText(await call(`/v1/cowriter/sessions/${sessionId}/plan/${messageId}/execute`, { method: "POST", body: { approvedStepIds, documentSnapshot: snapshot, documentRevision: 0 } }))) as PlanEvent[];

  it("proposes steps from the headings, runs them as search blocks on the snapshot and saves the execution", async () => {
    const sessionId = await newSession();
    const message = await proposed(sessionId);
    expect(message.plan!.steps.map((s) => s.title)).toEqual(["Revise “Method”", "Revise “Results”", "Tighten the introduction"]);
    await control("/__control/assistant/plan", { failSteps: ["step-2"], skipSteps: ["step-3"], stepDelayMs: 1 });
    const events = await execute(sessionId, message.id, ["step-1", "step-2", "step-3"]);
    expect(events.map((e) => [e.type, e.stepId])).toEqual([
      ["plan_step_start", "step-1"],
      ["plan_step_done", "step-1"],
      ["plan_step_start", "step-2"],
      ["plan_step_failed", "step-2"],
      ["plan_step_skipped", "step-3"],
      ["plan_done", undefined],
    ]);
    const block = events[1]!.batch!.searchReplaceBlocks[0]!;
    expect(snapshot).toContain(block.searchContent);
    expect(block.replaceContent).toBe("Notably, we asked forty students about their drafts.");
    const saved = (await proposed(sessionId)).plan!.execution as { steps: Record<string, { status: string }> };
    expect(Object.fromEntries(Object.entries(saved.steps).map(([id, s]) => [id, s.status]))).toEqual({ "step-1": "generated", "step-2": "failed", "step-3": "skipped" });
  });

  it("honours a pause at the next step boundary, and never confirms one when told to", async () => {
    const sessionId = await newSession();
    const message = await proposed(sessionId);
    await control("/__control/assistant/plan", { stepDelayMs: 40 });
    const res = await call(`/v1/cowriter/sessions/${sessionId}/plan/${message.id}/execute`, { method: "POST", body: { approvedStepIds: ["step-1", "step-2"], documentSnapshot: snapshot } });
    const reading = readText(res);
    await new Promise((r) => setTimeout(r, 60));
    expect((await call(`/v1/cowriter/sessions/${sessionId}/plan/${message.id}/pause`, { method: "POST", body: {} })).status).toBe(200);
    const events = dataOf(await reading);
    expect(events.at(-1)!.type).toBe("plan_paused");
    expect(events.some((e) => (e as PlanEvent).stepId === "step-2")).toBe(false);
    expect((await call(`/v1/cowriter/sessions/${sessionId}/plan/${message.id}/pause`, { method: "DELETE" })).status).toBe(200);

    await control("/__control/assistant/plan", { stepDelayMs: 20, ignorePause: true });
    const again = readText(await call(`/v1/cowriter/sessions/${sessionId}/plan/${message.id}/execute`, { method: "POST", body: { approvedStepIds: ["step-2", "step-3"], documentSnapshot: snapshot } }));
    await call(`/v1/cowriter/sessions/${sessionId}/plan/${message.id}/pause`, { method: "POST", body: {} });
    expect(dataOf(await again).at(-1)!.type).toBe("plan_done");
  });

  it("keeps a prepared step's result for recovery, for its owner only", async () => {
    const sessionId = await newSession();
    const message = await proposed(sessionId);
    await control("/__control/assistant/plan", { prepareSteps: ["step-1"], resultMatches: false, stepDelayMs: 1 });
    const events = await execute(sessionId, message.id, ["step-1"]);
    expect(events.map((e) => e.type)).toEqual(["plan_step_start", "plan_step_prepared", "plan_done"]);
    const result = (await (await call(`/v1/cowriter/sessions/${sessionId}/plan/${message.id}/steps/step-1/result`)).json()) as { data: Record<string, unknown> };
    expect(result.data).toMatchObject({ type: "plan_step_done", stepId: "step-1", matchesBaseSnapshot: false, baseSnapshot: snapshot });
    expect((await call(`/v1/cowriter/sessions/${sessionId}/plan/${message.id}/steps/step-2/result`)).status).toBe(404);
  });
});

describe("custom skills", () => {
  it("accepts only typeable, unused commands and keeps a command fixed after creation", async () => {
    const create = (slug: string) => call("/v1/cowriter/skills", { method: "POST", body: { slug, label: "Warm", instruction: "Be warm.", mode: "ask" } });
    for (const bad of ["my tone", "My-Tone", "", "cite"]) expect((await create(bad)).status, bad).toBe(400);
    const created = (await (await create("my-tone")).json()) as { data: { id: string; slug: string } };
    expect((await create("my-tone")).status).toBe(409);
    const all = (await (await call("/v1/cowriter/skills")).json()) as { data: Array<{ slug: string; builtin: boolean }> };
    expect(all.data.filter((s) => s.builtin)).toHaveLength(51);
    expect(all.data.map((s) => s.slug)).toContain("my-tone");
    const path = `/v1/cowriter/skills/${created.data.id}`;
    expect((await call(path, { method: "PATCH", body: { slug: "other" } })).status).toBe(400);
    expect((await call(path, { method: "PATCH", body: { label: "Warmer" } })).status).toBe(200);
    expect((await call(path, { method: "DELETE" })).status).toBe(200);
    expect(((await (await call("/v1/cowriter/skills/custom")).json()) as { data: unknown[] }).data).toEqual([]);
  });
});

describe("assistant memory", () => {
  async function writerOn(plan: string): Promise<void> {
    const email = `${plan}-${Math.random().toString(36).slice(2, 8)}@kestro.test`;
    await control("/__control/identity/users", { email, password: "pw-123456", plan });
    const res = await call("/v1/auth/login", { method: "POST", body: { email, password: "pw-123456" }, auth: false });
    token = ((await res.json()) as { data: { tokens: { accessToken: string } } }).data.tokens.accessToken;
  }
  const status = async () => ((await (await call("/v1/cowriter/memory/status")).json()) as { data: { enabled: boolean; optedOut: boolean; count: number } }).data;

  it("is off on the free plan and refuses to store", async () => {
    await writerOn("free");
    expect(await status()).toMatchObject({ enabled: false, count: 0 });
    expect((await call("/v1/cowriter/memory", { method: "POST", body: { kind: "fact", content: "I study law." } })).status).toBe(403);
  });

  it("keeps, edits and pins memories; opting out erases them and stops new ones", async () => {
    await writerOn("spark");
    expect((await call("/v1/cowriter/memory", { method: "POST", body: { kind: "fact", content: "x" } })).status).toBe(400);
    const created = (await (await call("/v1/cowriter/memory", { method: "POST", body: { kind: "fact", content: "I write in British English." } })).json()) as { data: { id: string } };
    const item = `/v1/cowriter/memory/${created.data.id}`;
    expect((await call(item, { method: "PATCH", body: { pinned: true } })).status).toBe(200);
    expect((await call(item, { method: "PATCH", body: { kind: "nonsense" } })).status).toBe(400);
    const list = (await (await call("/v1/cowriter/memory")).json()) as { data: Array<{ pinned: boolean; content: string }> };
    expect(list.data).toEqual([expect.objectContaining({ pinned: true, content: "I write in British English." })]);
    expect((await call("/v1/cowriter/memory/opt-out", { method: "PATCH", body: { optedOut: true } })).status).toBe(200);
    expect(await status()).toMatchObject({ optedOut: true, count: 0 });
    expect((await call("/v1/cowriter/memory", { method: "POST", body: { kind: "fact", content: "Again." } })).status).toBe(409);
  });
});

describe("scripted assistant demo", () => {
  it("applies five real grammar rules, each match fixed by its replacement", async () => {
    const { grammarIssues } = await import("../src/areas/assistantDemo.ts");
    const text = "She has a apple. The the cat could of run , and i know.";
    const issues = grammarIssues(text);
    expect(issues.map((i) => i.rule)).toEqual(["EN_A_VS_AN", "ENGLISH_WORD_REPEAT", "COULD_OF", "COMMA_WHITESPACE", "I_LOWERCASE"]);
    let fixed = text;
    for (const issue of [...issues].reverse()) fixed = fixed.slice(0, issue.from) + issue.replacements[0] + fixed.slice(issue.to);
    expect(fixed).toBe("She has an apple. The cat could have run, and I know.");
  });

  it("rewrites the anchored selection, stores the thread, and refuses past the plan's limit", async () => {
    const id = await newSession();
    // A blank prompt is refused unless a skill stands for it.
    const res = await call(`/v1/cowriter/sessions/${id}/messages`, { method: "POST", body: { prompt: " ", documentSnapshot: "We can't stop." } });
    expect(res.status).toBe(400);
    const ok = await call(`/v1/cowriter/sessions/${id}/messages`, {
      method: "POST",
      body: { prompt: "", skillId: "formalize", documentSnapshot: "We can't stop.", anchor: { kind: "selection", from: 0, to: 14, text: "We can't stop." } },
    });
    const events = dataOf(await readText(ok)) as Array<Record<string, any>>;
    expect(events[1]!.type).toBe("thinking");
    const done = events.find((e) => e.type === "edit_batch_done")!;
    expect(done.searchReplaceBlocks).toEqual([{ id: "s1", searchContent: "We can't stop.", replaceContent: "We cannot stop.", reason: "formalize: expanded contractions" }]);
    const detail = (await (await call(`/v1/cowriter/sessions/${id}`)).json()) as {
      data: { messages: Array<{ role: string; content: string; toolEvents: Array<{ tool: string; status: string }> }> };
    };
    expect(detail.data.messages.map((m) => [m.role, m.role === "user" ? m.content : ""])).toEqual([["user", "/formalize"], ["assistant", ""]]);
    expect(detail.data.messages[1]!.toolEvents).toMatchObject([{ tool: "rewrite", status: "ok" }]);

    await control("/__control/billing", { email: DEMO_USER.email, limits: { cowriter: 0 } });
    const refused = await call(`/v1/cowriter/sessions/${id}/messages`, { method: "POST", body: { prompt: "Hello" } });
    expect(refused.status).toBe(402);
    expect(((await refused.json()) as { error: { code: string } }).error.code).toBe("feature_not_available");
  });

  it("researches a chat without a document in exactly the chosen sources, and refuses unknown ones", async () => {
    const res = await call("/v1/cowriter/sessions", { method: "POST", body: {} });
    const id = ((await res.json()) as { data: { id: string } }).data.id;
    const tools = async (body: unknown) => {
      const answer = await call(`/v1/cowriter/sessions/${id}/messages`, { method: "POST", body });
      expect(answer.status).toBe(200);
      return (dataOf(await readText(answer)) as Array<Record<string, any>>).filter((e) => e.type === "tool_call").map((e) => e.tool);
    };
    // "sources" in the prompt would pick the citation demo in a document chat; here the sources decide.
    expect(await tools({ prompt: "What do my sources say about sleep?", mode: "edit", sources: ["library", "web"] })).toEqual(["ask_sources", "web_search"]);
    expect(await tools({ prompt: "Sleep and memory", mode: "edit", sources: ["academic"] })).toEqual(["find_papers"]);
    expect(await tools({ prompt: "Sleep and memory", mode: "edit", sources: ["web"], skillId: "deep-research" })).toEqual(["deep_research"]);
    for (const sources of [[], ["web", "web"], ["gopher"], "web"]) {
      const refused = await call(`/v1/cowriter/sessions/${id}/messages`, { method: "POST", body: { prompt: "Hi", sources } });
      expect(refused.status).toBe(400);
    }
  });
});
