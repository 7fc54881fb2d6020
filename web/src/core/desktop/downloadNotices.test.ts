import { afterEach, describe, expect, it } from "vitest";
import { toastStore } from "../ui/toastStore.ts";
import { listenForDesktopDownloads } from "./downloadNotices.ts";
import { fakeShellEvents } from "../../core/desktop/fakeShellEvents.ts";

function fakeShell() {
  const send = fakeShellEvents();
  return (payload: unknown) => send("download-finished", payload);
}

afterEach(() => {
  delete window.__KESTRO_NATIVE__;
  toastStore.getState().clearNotifications();
});

describe("downloads in the desktop app", () => {
  it("tells the writer the name a second export got, and says so when a file was not saved", () => {
    const finish = fakeShell();
    const stop = listenForDesktopDownloads();
    finish({ saved: true, name: "references (1).bib", folder: "/home/writer/Downloads" });
    finish({ saved: false });
    finish("not an object");
    stop();
    finish({ saved: true, name: "after.bib", folder: "/tmp" });
    const shown = toastStore.getState().notifications.map((n) => [n.type, n.title, n.message]);
    expect(shown).toHaveLength(2);
    expect(shown).toEqual(
      expect.arrayContaining([
        ["success", "Saved “references (1).bib”", "In /home/writer/Downloads"],
        ["error", "The file could not be saved", expect.stringContaining("Downloads folder")],
      ]),
    );
  });
});
