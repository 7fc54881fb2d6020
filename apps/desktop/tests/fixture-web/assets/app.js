import { describe } from "./chunk.mjs";

const log = (text) => window.dispatchEvent(new CustomEvent("kestro:testlog", { detail: text }));
const native = window.__KESTRO_NATIVE__;
document.getElementById("status").textContent = describe(native);
window.fixtureEvents = [];
// How long saving before quit takes; a test sets it with the link
// kestro://fixture/quit-delay?ms=<n> at launch.
let quitDelayMs = 0;
if (native) {
  native.listen("auth-callback", (payload) => {
    window.fixtureEvents.push(payload);
    log("auth-callback " + payload);
    const delay = /^kestro:\/\/fixture\/quit-delay\?ms=(\d+)$/.exec(payload);
    if (delay) quitDelayMs = Number(delay[1]);
  });
  native.listen("before-quit", () => {
    log("before-quit");
    return new Promise((resolve) =>
      setTimeout(() => {
        log("saved before quit");
        resolve();
      }, quitDelayMs),
    );
  });
}
window.fixtureReady = true;
log("ready " + location.href);
