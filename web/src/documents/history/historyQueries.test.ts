import { beforeEach, describe, expect, it } from "vitest";
import { authStore } from "../../core/session/authStore.ts";
import { editorStore } from "../../editor/editorStore.ts";
import { forAccount, forDocument, labelOf } from "./historyQueries.ts";

const signIn = (id: string | null) => authStore.setState({ user: id ? ({ id } as never) : null });

beforeEach(() => {
  signIn("u1");
  editorStore.getState().setDocumentContext("d1");
});

describe("version calls are tied to the account and document they started with", () => {
  it("refuses a list answer that arrives after the account changed", async () => {
    const read = forAccount("u1", async () => {
      signIn("u2");
      return ["v1"];
    });
    await expect(read).rejects.toThrow("Account context changed");
    await expect(forAccount("u1", async () => ["v1"])).rejects.toThrow("Account context changed");
  });

  it.each([
    ["the account", () => signIn("u2")],
    ["the open document", () => editorStore.getState().setDocumentContext("d2")],
  ])("refuses a change when %s changed before or after the call", async (_name, switchAway) => {
    let sent = 0;
    const change = forDocument("d1", "u1", async () => {
      sent++;
      switchAway();
    });
    await expect(change).rejects.toThrow("Document context changed");
    await expect(forDocument("d1", "u1", async () => void sent++)).rejects.toThrow("Document context changed");
    expect(sent).toBe(1);
  });

  it("passes the answer through when nothing changed", async () => {
    await expect(forDocument("d1", "u1", async () => "ok")).resolves.toBe("ok");
  });
});

describe("version names", () => {
  it.each([
    ["Final draft", "Final draft"],
    ["  Final draft  ", "Final draft"],
    ["", null],
    ["   ", null],
    ["x".repeat(130), "x".repeat(120)],
  ])("%j is stored as %j", (typed, stored) => {
    expect(labelOf(typed)).toBe(stored);
  });
});
