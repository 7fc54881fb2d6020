import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { getSchema } from "@tiptap/core";
import { EditorState, TextSelection } from "@tiptap/pm/state";
import { EditorView } from "@tiptap/pm/view";
import { ApiError } from "../../core/api/apiError.ts";
import { createEditorExtensions } from "../../editor/schema/index.ts";
import * as detector from "../detector/detector.ts";
import type { SuggestionAnswer, SuggestionRequest } from "./autocompleteApi.ts";
import { AutocompleteSession, setNativeHints, nativeHintsOn, type NoticeKey, type SessionSettings } from "./autocompleteSession.ts";
import { ghostKey, ghostPlugin } from "./ghostPlugin.ts";

const schema = getSchema(createEditorExtensions());

const answer = (over: Partial<SuggestionAnswer> = {}): SuggestionAnswer => ({
  suggestion: "examine how teams work.",
  citations: [],
  replacesTail: false,
  reason: null,
  upgradeOffer: false,
  cached: false,
  l1Hints: false,
  ...over,
});

interface Harness {
  view: EditorView;
  session: AutocompleteSession;
  requests: SuggestionRequest[];
  notices: NoticeKey[];
  upgrades: () => number;
  respond: (handler: (body: SuggestionRequest) => Promise<SuggestionAnswer>) => void;
  type: (text: string) => void;
}

let views: EditorView[] = [];
afterEach(() => {
  for (const view of views) view.destroy();
  views = [];
  vi.useRealTimers();
});
beforeEach(() => setNativeHints(false));

function harness(text: string, settings: Partial<SessionSettings> = {}): Harness {
  const doc = schema.node("doc", null, [schema.node("paragraph", null, [schema.text(text)])]);
  let state = EditorState.create({ schema, doc, plugins: [ghostPlugin({ accept: () => {}, dismiss: () => {} })] });
  state = state.apply(state.tr.setSelection(TextSelection.create(state.doc, doc.firstChild!.nodeSize - 1)));
  const requests: SuggestionRequest[] = [];
  const notices: NoticeKey[] = [];
  let upgrades = 0;
  let handler: (body: SuggestionRequest) => Promise<SuggestionAnswer> = async () => answer();
  let session: AutocompleteSession | null = null;
  const place = document.createElement("div");
  document.body.append(place);
  const view: EditorView = new EditorView(place, {
    state,
    dispatchTransaction(tr) {
      view.updateState(view.state.apply(tr));
      if (tr.getMeta(ghostKey)) return;
      if (tr.docChanged) session?.onDocumentChange();
      else if (tr.selectionSet) session?.onSelectionChange();
    },
  });
  views.push(view);
  session = new AutocompleteSession({
    view: () => view,
    settings: () => ({ enabled: true, documentId: "doc-1", language: null, citeLibrary: false, l1: "es", keyboardLanguage: null, ...settings }),
    docMeta: () => "Remote work — An essay on teams",
    loadDetector: async () => detector,
    request: (body) => {
      requests.push(body);
      return handler(body);
    },
    desktop: false,
    userAgent: "test",
    now: () => Date.now(),
    setTimer: (run, ms) => setTimeout(run, ms),
    clearTimer: (timer) => clearTimeout(timer as ReturnType<typeof setTimeout>),
    notice: (key) => void notices.push(key),
    openUpgrade: () => void (upgrades += 1),
    track: () => {},
    announce: () => {},
    setGenerating: () => {},
  });
  return {
    view,
    session,
    requests,
    notices,
    upgrades: () => upgrades,
    respond: (next) => void (handler = next),
    type: (typed) => {
      for (const char of typed) view.dispatch(view.state.tr.insertText(char));
    },
  };
}

const ghostText = (view: EditorView) => ghostKey.getState(view.state)!.text;

describe("asking after a pause", () => {
  it("sends one request 600 ms after a space, none while the writer is inside a word", async () => {
    vi.useFakeTimers();
    const h = harness("In this paper, we examine");
    h.type(" th");
    await vi.advanceTimersByTimeAsync(1000);
    expect(h.requests).toHaveLength(0);
    h.type("e ");
    await vi.advanceTimersByTimeAsync(599);
    expect(h.requests).toHaveLength(0);
    await vi.advanceTimersByTimeAsync(1);
    expect(h.requests).toHaveLength(1);
    expect(h.requests[0]).toMatchObject({
      documentId: "doc-1",
      prefix: "In this paper, we examine the ",
      suffix: "",
      mode: "continue",
      cite: "off",
      docMeta: "Remote work — An essay on teams",
    });
    await vi.waitFor(() => expect(ghostText(h.view)).toBe("examine how teams work."));
  });

  it("never shows an answer that arrives after the caret moved", async () => {
    vi.useFakeTimers();
    const h = harness("In this paper, we examine the");
    let release: (value: SuggestionAnswer) => void = () => {};
    h.respond(() => new Promise((resolve) => (release = resolve)));
    h.type(" ");
    await vi.advanceTimersByTimeAsync(600);
    expect(h.requests).toHaveLength(1);
    h.view.dispatch(h.view.state.tr.setSelection(TextSelection.create(h.view.state.doc, 3)));
    release(answer());
    await vi.advanceTimersByTimeAsync(10);
    expect(ghostText(h.view)).toBe("");
  });

  it("tells of a paused quota once while the document stays open", async () => {
    vi.useFakeTimers();
    const h = harness("In this paper, we examine the");
    h.respond(async () => answer({ suggestion: "", reason: "quota" }));
    for (const typed of [" a", " b", " c"]) {
      h.type(`${typed} `);
      await vi.advanceTimersByTimeAsync(700);
    }
    expect(h.requests).toHaveLength(3);
    expect(h.notices).toEqual(["quota_notice"]);
    expect(h.upgrades()).toBe(0);
  });
});

describe("treat as my language", () => {
  const spanish = "In this paper, the results were muy buenos";

  it("sends the run with its fields, and once more without them when the server refuses them", async () => {
    const h = harness(spanish);
    setNativeHints(true);
    h.respond(async (body) => {
      if (body.fragmentLanguage) throw new ApiError("unknown fields", 400);
      return answer({ suggestion: "very good", replacesTail: true });
    });
    h.session.treatAsMyLanguage();
    await vi.waitFor(() => expect(ghostText(h.view)).toBe("very good"));
    expect(h.requests).toHaveLength(2);
    expect(h.requests[0]).toMatchObject({ mode: "bilingual", fragment: "muy buenos", fragmentLanguage: "es", fragmentConfidence: 1 });
    expect(h.requests[1]!.fragment).toBe("muy buenos");
    expect(h.requests[1]).not.toHaveProperty("fragmentLanguage");
    expect(nativeHintsOn()).toBe(false);
    expect(ghostKey.getState(h.view.state)!.replaceFrom).toBe(h.view.state.selection.from - "muy buenos".length);
  });

  it("explains itself inside a quotation, and when nothing comes back in the document's language", async () => {
    const quoted = harness("She wrote in her diary: “los resultados son muy buenos");
    quoted.session.treatAsMyLanguage();
    await vi.waitFor(() => expect(quoted.notices).toEqual(["treat_as_l1_quote"]));
    expect(quoted.requests).toHaveLength(0);

    const plain = harness(spanish);
    plain.respond(async () => answer({ replacesTail: false }));
    plain.session.treatAsMyLanguage();
    await vi.waitFor(() => expect(plain.notices).toEqual(["treat_as_l1_not_bilingual"]));
    expect(ghostText(plain.view)).toBe("");
  });

  it("says so when suggestions are off", () => {
    const h = harness(spanish, { enabled: false });
    h.session.treatAsMyLanguage();
    expect(h.notices).toEqual(["treat_as_l1_off"]);
  });
});
