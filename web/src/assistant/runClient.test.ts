import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { EventStreamDeps } from "../core/stream/openEventStream.ts";

const api = vi.hoisted(() => ({ get: vi.fn(), post: vi.fn() }));
vi.mock("../core/api/apiClient.ts", () => ({ apiClient: api }));

import { createTestEditor } from "../editor/proposedEdits/testEditor.ts";
import { buildRunBody, limitAnchorText, runEdit, setEventStreamDeps, setStreamIdleLimit } from "./runClient.ts";
import { messageFailureEvent, runErrorDisplayText } from "./runErrors.ts";
import { executePlan } from "./planStream.ts";
import { cowriterRunStore, forgetSeenBatchIds, setBatchHost } from "./runStore.ts";

const encoder = new TextEncoder();
const store = () => cowriterRunStore.getState();

/** A body that sends the frames and then ends, or stays silent when `stall` is set. */
function sse(events: object[], { stall = false, firstId = 1 } = {}): Response {
  const text = events.map((e, i) => `id: ${firstId + i}\ndata: ${JSON.stringify(e)}\n\n`).join("");
  const body = new ReadableStream<Uint8Array>({
    start(c) {
      if (text) c.enqueue(encoder.encode(text));
      if (!stall) c.close();
    },
  });
  return new Response(body, { status: 200, headers: { "content-type": "text/event-stream" } });
}

const json = (status: number, body: unknown) =>
  new Response(JSON.stringify(body), { status, headers: { "content-type": "application/json" } });

interface Call {
  url: string;
  method: string;
  auth: string | null;
  body: unknown;
}

let calls: Call[];
let answers: Array<(call: Call) => Response>;
let refreshes: number;

function useFakeStreams(): EventStreamDeps {
  return {
    baseUrl: "http://api.test/v1",
    fetch: async (input, init) => {
      const headers = new Headers(init?.headers);
      const call = {
        url: String(input),
        method: init?.method ?? "GET",
        auth: headers.get("authorization"),
        body: init?.body ? JSON.parse(String(init.body)) : undefined,
      };
      calls.push(call);
      const answer = answers.shift();
      if (!answer) throw new Error(`unexpected request ${call.url}`);
      return answer(call);
    },
    getAccessToken: async () => "token-1",
    refreshAccessToken: async () => {
      refreshes++;
      return "token-2";
    },
  };
}

const delta = (text: string) => ({ type: "text_delta", text });

beforeEach(() => {
  calls = [];
  answers = [];
  refreshes = 0;
  api.get.mockReset();
  api.post.mockReset();
  forgetSeenBatchIds();
  cowriterRunStore.setState({ sessionId: null, sessionDocumentId: null, heldBatches: [], error: null, errorCode: null });
  setBatchHost({ now: () => 0, signedInUserId: () => "user-a", targetEditor: () => null });
  setEventStreamDeps(useFakeStreams());
  setStreamIdleLimit(40);
});
afterEach(() => setStreamIdleLimit(0));

function sessionsExist(list: Array<{ id: string; archived?: boolean }>, created = "s-new") {
  api.get.mockImplementation(async (path: string) => {
    if (path.startsWith("/v1/cowriter/runs/active")) return { data: { data: { run: activeRun } } };
    return { data: { data: list } };
  });
  api.post.mockResolvedValue({ data: { data: { id: created } } });
}
let activeRun: { runId: string; status: string; documentId: string | null } | null = null;

describe("sending a message", () => {
  it("reuses the document's session, streams the text, and hands the batch over once", async () => {
    sessionsExist([{ id: "s-1" }]);
    const edit = { id: "e1", kind: "insert", at: 0, text: "Hi" };
    answers.push(() =>
      sse([
        { type: "run_start", runId: "r1" },
        delta("Hello "),
        { type: "thinking", text: "hmm" },
        { type: "tool_call", callId: "c1", tool: "search", args: { q: "x" } },
        { type: "tool_result", callId: "c1", ok: true, data: 1 },
        delta("world"),
        { type: "edit", edit },
        { type: "edit_batch_done", batchId: "b1", documentRevision: 3, summary: "One edit" },
      ]),
    );
    const batch = await runEdit(null, { prompt: "  hi  ", documentId: "doc-1" });
    expect(api.get).toHaveBeenCalledWith("/v1/cowriter/sessions", { params: { documentId: "doc-1", limit: 1 } });
    expect(api.post).not.toHaveBeenCalled();
    expect(calls[0]).toMatchObject({
      url: "http://api.test/v1/cowriter/sessions/s-1/messages",
      method: "POST",
      auth: "Bearer token-1",
      body: { prompt: "hi", documentSnapshot: "", documentRevision: 0 },
    });
    expect(batch).toEqual({ batchId: "b1", documentRevision: 3, source: "cowriter", edits: [edit], summary: "One edit" });
    expect(store()).toMatchObject({
      streamingText: "Hello world",
      thinking: "hmm",
      isStreaming: false,
      error: null,
      lastBatchId: "b1",
      lastSummary: "One edit",
      sessionId: "s-1",
      sessionDocumentId: "doc-1",
    });
    expect(store().heldBatches.map((h) => h.documentId)).toEqual(["doc-1"]);
  });

  it("reports edits that no batch closed", async () => {
    sessionsExist([]);
    const edit = (id: string) => ({ type: "edit", edit: { id, kind: "insert", at: 0, text: id } });
    answers.push(() => sse([edit("e1"), edit("e2")]));
    expect(await runEdit(null, { prompt: "hi", documentId: "doc-1" })).toBeNull();
    expect(api.post).toHaveBeenCalledWith("/v1/cowriter/sessions", { documentId: "doc-1" });
    expect(store().error).toBe("stream ended without edit_batch_done — 2 edits dropped");
  });

  it("refreshes the token once after a 401 and sends again", async () => {
    sessionsExist([{ id: "s-1" }]);
    answers.push(() => json(401, { error: { code: "UNAUTHORIZED", message: "expired" } }));
    answers.push(() => sse([delta("ok")]));
    await runEdit(null, { prompt: "hi" });
    expect(refreshes).toBe(1);
    expect(calls.map((c) => c.auth)).toEqual(["Bearer token-1", "Bearer token-2"]);
    expect(store().streamingText).toBe("ok");
  });

  it("unpins a session the server no longer knows, so the next message starts a new one", async () => {
    cowriterRunStore.getState().setSessionId("s-old", "doc-1");
    sessionsExist([], "s-new");
    answers.push(() => json(404, { error: { code: "SESSION_NOT_FOUND", message: "Session not found" } }));
    await runEdit(null, { prompt: "hi", documentId: "doc-1" });
    expect(store().error).toBe("Session is no longer available — start a new one.");
    expect(store().sessionId).toBeNull();
    answers.push(() => sse([delta("fresh")]));
    await runEdit(null, { prompt: "again", documentId: "doc-1" });
    expect(calls[1]!.url).toContain("/sessions/s-new/messages");
    expect(store()).toMatchObject({ error: null, streamingText: "fresh" });
  });
});

describe("re-attaching", () => {
  it("re-attaches after a stall and reads the run from its first event", async () => {
    sessionsExist([{ id: "s-1" }]);
    activeRun = { runId: "r1", status: "running", documentId: "doc-1" };
    answers.push(() => sse([{ type: "run_start", runId: "r1" }, delta("Hel")], { stall: true }));
    answers.push(() => sse([{ type: "run_start", runId: "r1" }, delta("Hel"), delta("lo")]));
    await runEdit(null, { prompt: "hi", documentId: "doc-1" });
    expect(calls[1]!.url).toBe("http://api.test/v1/cowriter/runs/r1/stream?lastEventId=0");
    expect(store()).toMatchObject({ streamingText: "Hello", error: null, isStreaming: false });
  });

  it("gives up after the third stall in a row, resuming from the last event id each time", async () => {
    sessionsExist([{ id: "s-1" }]);
    activeRun = { runId: "r1", status: "running", documentId: null };
    answers.push(() => sse([delta("a")], { stall: true }));
    answers.push(() => sse([delta("a"), delta("b")], { stall: true }));
    answers.push(() => sse([delta("c")], { stall: true, firstId: 3 }));
    answers.push(() => sse([], { stall: true }));
    await runEdit(null, { prompt: "hi" });
    expect(calls.slice(1).map((c) => new URL(c.url).search)).toEqual(["?lastEventId=0", "?lastEventId=2", "?lastEventId=3"]);
    expect(store().errorCode).toBe("stream_stalled");
    expect(store().error).toMatch(/^The assistant stopped responding for 0 seconds/);
    expect(store().streamingText).toBe("abc");
  });

  it.each([
    ["still running: shows the running run's text", "running", null, "Earlier answer"],
    ["already ended: asks to resend", "completed", "Another run just finished in this session — please resend.", ""],
  ])("after a 409 with the run %s", async (_name, status, error, text) => {
    sessionsExist([{ id: "s-1" }]);
    activeRun = { runId: "r9", status, documentId: null };
    answers.push(() => json(409, { error: { code: "RUN_ACTIVE", message: "busy" } }));
    if (status === "running") answers.push(() => sse([delta("Earlier answer")]));
    await runEdit(null, { prompt: "hi" });
    expect(store()).toMatchObject({ error, streamingText: text });
  });
});

describe("plan execution", () => {
  it("refreshes after a 401 like a message, and turns a refused answer into an error event", async () => {
    answers.push(() => json(401, {}));
    answers.push(() => sse([{ type: "plan_step_start", stepId: "s1" }, { type: "plan_done" }]));
    const events: Array<Record<string, unknown>> = [];
    const run = { sessionId: "s 1", planMessageId: "m1", signal: new AbortController().signal, onEvent: (e: Record<string, unknown>) => events.push(e) };
    const body = { approvedStepIds: ["s1"], documentSnapshot: "", documentRevision: 0 };
    await executePlan({ ...run, body });
    expect(calls.map((c) => [c.url, c.auth])).toEqual([
      ["http://api.test/v1/cowriter/sessions/s%201/plan/m1/execute", "Bearer token-1"],
      ["http://api.test/v1/cowriter/sessions/s%201/plan/m1/execute", "Bearer token-2"],
    ]);
    expect(events.map((e) => e.type)).toEqual(["plan_step_start", "plan_done"]);

    answers.push(() => json(500, {}));
    events.length = 0;
    await executePlan({ ...run, body });
    expect(events).toEqual([{ type: "error", message: "cowriter/plan/m1/execute failed (500)", status: 500 }]);
  });
});

describe("request body", () => {
  it("drops a snapshot over 32,000 characters but still sends the message", () => {
    const editor = createTestEditor(`<p>${"a".repeat(32_001)}</p>`);
    const body = buildRunBody({ prompt: "hi", selection: { from: 1, to: 3 } }, editor);
    expect(body).not.toHaveProperty("documentSnapshot");
    expect(body).toMatchObject({ prompt: "hi", documentRevision: 0, selection: { from: 0, to: 2 } });
    editor.destroy();
  });

  it.each([
    ["short text as it is", "abc", { text: "abc" }],
    ["8,001 units cut to 8,000", "a".repeat(8_001), { text: "a".repeat(8_000), textTotalChars: 8_001 }],
    ["a pair across the cut kept whole", "a".repeat(7_999) + "😀" + "a".repeat(10), { text: "a".repeat(7_999), textTotalChars: 8_011 }],
  ])("limits anchor text: %s", (_name, text, expected) => {
    expect(limitAnchorText(text)).toEqual(expected);
  });
});

describe("error texts", () => {
  it.each([
    [404, { error: { code: "X", message: "gone" } }, "Session is no longer available — start a new one.", undefined],
    [402, { error: { code: "quota_exceeded", message: "Daily quota exceeded" } }, "Daily quota exceeded", "quota_exceeded"],
    [412, { error: "PRECONDITION_FAILED" }, "Confirm your email before using AI features. Check your inbox for the confirmation link.", "PRECONDITION_FAILED"],
    [403, { code: "EMAIL_NOT_VERIFIED", message: "x" }, "Confirm your email before using AI features. Check your inbox for the confirmation link.", "EMAIL_NOT_VERIFIED"],
    [400, { error: { code: "BAD_REQUEST", message: "Bad Request" } }, "This message couldn't be sent. Try again, or start a new chat if it keeps happening.", "BAD_REQUEST"],
    [429, { error: "Too Many Requests" }, "Rate limit reached. Try again in a few seconds.", "Too Many Requests"],
    [503, "upstream down", "upstream down", undefined],
    [502, "", "The message couldn't be sent (error 502). Try again in a moment.", undefined],
    [422, { message: ["title is required", "prompt too long"] }, "title is required, prompt too long", undefined],
  ])("a %i answer with %j reads %j", async (status, body, message, code) => {
    const response = new Response(typeof body === "string" ? body : JSON.stringify(body), { status });
    expect(await messageFailureEvent(response)).toEqual({ type: "error", message, status, ...(code ? { code } : {}) });
  });

  it.each([
    ["Session not found", "Session expired. Send another message — I'll start a new one."],
    ["Run is no longer available.", "Run is no longer available."],
    ["FEATURE_NOT_AVAILABLE", "AI chat is not part of your current plan. Upgrading turns it on."],
    ["You reached today’s AI usage limit", "You've used today's AI allowance. It resets at 00:00 UTC — or upgrade for a higher one."],
    ["Quota exceeded for words", "Quota exceeded. Check your plan or wait for the daily reset."],
    ["upstream timed out", "The AI provider took too long. Try again."],
    ["stream interrupted", "Connection dropped mid-response. Try again."],
    ["Forbidden", "Access denied. This session belongs to another account."],
    ["something odd", "something odd"],
  ])("shows %j as %j", (error, shown) => {
    expect(runErrorDisplayText(error)).toBe(shown);
  });
});
