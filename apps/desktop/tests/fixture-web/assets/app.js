import { describe } from "./chunk.mjs";

const log = (text) => window.dispatchEvent(new CustomEvent("kestro:testlog", { detail: text }));
const native = window.__KESTRO_NATIVE__;
document.getElementById("status").textContent = describe(native);
window.fixtureEvents = [];
if (native) {
  native.listen("auth-callback", (payload) => {
    window.fixtureEvents.push(payload);
    log("auth-callback " + payload);
  });
}
window.fixtureReady = true;
log("ready " + location.href);
