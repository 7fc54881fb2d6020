/*
 * Carries calls from the page to native code and events back, through two injected scripts that
 * talk to each other in DOM events with JSON text as detail. The page script turns invoke() into a
 * "kestro:invoke" event; the relay script adds the nonce and the frame's address and posts it to
 * the native handler, where readCall() checks it. The text from encodeReply() goes back through
 * the relay, which puts the call's id on it so that the page can settle the right promise. The
 * relay must be listening before the first invoke(), or that call's promise stays pending.
 */
#include "bridge_protocol.h"

#include <sys/random.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <stdexcept>

#include "kestro/native/json.h"

namespace kestro::desktop::bridge {

// Gives 64 lowercase hex characters for 32 random bytes, high half of each byte first: 0xA7
// becomes "a7".
std::string makeNonce() {
    std::array<unsigned char, 32> bytes{};
    size_t filled = 0;
    // getrandom may deliver fewer bytes than asked for, so each round continues where the last one
    // stopped.
    while (filled < bytes.size()) {
        ssize_t n = getrandom(bytes.data() + filled, bytes.size() - filled, 0);
        if (n < 0) throw std::runtime_error("no system random source");
        filled += static_cast<size_t>(n);
    }
    std::string out;
    out.reserve(64);
    static constexpr char digits[] = "0123456789abcdef";
    for (unsigned char b : bytes) {
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

// Compares every position up to the longer length and collects the differences in diff instead of
// returning at the first one, so the time taken does not show how many leading characters matched.
bool sameToken(std::string_view a, std::string_view b) {
    // Positions past the end of the shorter string read as 0, so without this start value a string
    // would equal itself with a zero byte appended.
    unsigned char diff = a.size() == b.size() ? 0 : 1;
    const size_t n = std::max(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        unsigned char x = i < a.size() ? static_cast<unsigned char>(a[i]) : 0;
        unsigned char y = i < b.size() ? static_cast<unsigned char>(b[i]) : 0;
        diff |= static_cast<unsigned char>(x ^ y);
    }
    return diff == 0;
}

// An empty prefix would match every address, so it is refused outright; an address shorter than
// the prefix simply compares unequal.
bool isAppPage(std::string_view uri, std::string_view originPrefix) {
    return !originPrefix.empty() && uri.substr(0, originPrefix.size()) == originPrefix;
}

// Checks the nonce first, then the command, the frame and the arguments. Each failure gives the
// same text, so the answer does not tell the sender which check refused it.
native::Result<Call> readCall(std::string_view message, std::string_view nonce,
                              std::string_view originPrefix) {
    Json m = native::parseJson<Json>(message);
    if (m.is_discarded() || !m.is_object()) return native::Error{"rejected"};
    auto n = m.find("nonce");
    auto command = m.find("command");
    auto args = m.find("args");
    // The type test has to precede get_ref, which throws when the value is not a string.
    if (n == m.end() || !n->is_string() || !sameToken(n->get_ref<const std::string&>(), nonce)) {
        return native::Error{"rejected"};
    }
    if (command == m.end() || !command->is_string()) return native::Error{"rejected"};
    auto frame = m.find("frame");
    if (frame == m.end() || !frame->is_object()) return native::Error{"rejected"};
    auto frameUrl = frame->find("url");
    auto top = frame->find("top");
    // Only the JSON value true passes for "top", not 1 or "true". The relay sets it from window
    // === window.top, so calls made in an embedded frame are refused.
    if (frameUrl == frame->end() || !frameUrl->is_string() || top == frame->end() || *top != Json(true) ||
        !isAppPage(frameUrl->get_ref<const std::string&>(), originPrefix)) {
        return native::Error{"rejected"};
    }
    Call call{command->get<std::string>(), Json::object()};
    if (args != m.end() && args->is_string()) {
        // The page encodes the arguments separately, so they arrive as JSON text inside JSON: {a:
        // 1} comes as the string "{\"a\":1}". A missing or non-string "args" keeps the empty
        // object set above. Apart from null the parsed value is passed on as it is, so it can also
        // be an array or a number.
        call.args = native::parseJson<Json>(args->get_ref<const std::string&>());
        if (call.args.is_discarded()) return native::Error{"rejected"};
        // invoke(name) without arguments sends nothing; treat it as no arguments.
        if (call.args.is_null()) call.args = Json::object();
    }
    return call;
}

// The reply carries no id, because readCall() does not pass one on; the relay still holds it from
// the original event.
std::string encodeReply(const native::Result<Json>& result) {
    Json out;
    if (result.ok()) {
        out = Json{{"ok", true}, {"value", result.value()}};
    } else {
        out = Json{{"ok", false}, {"error", result.error().message}};
    }
    // By default dump throws on invalid UTF-8; with replace, such bytes become U+FFFD and the page
    // still gets its reply.
    return out.dump(-1, ' ', false, Json::error_handler_t::replace);
}

// Without the native message handler the script installs nothing. A failed post is answered as an
// error reply, so the page's promise is rejected. __kestroEmit expects its payload as JSON text.
// __kestroBeforeQuit registers its listener before dispatching the request, since dispatch is
// synchronous and an answer could otherwise be missed; it resolves to false on time-out.
std::string relayScript(std::string_view nonce) {
    std::string src = R"JS((() => {
  const nonce = "@NONCE@";
  const handler = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.kestro;
  if (!handler) return;
  document.addEventListener("kestro:invoke", (event) => {
    if (typeof event.detail !== "string") return;
    let call;
    try { call = JSON.parse(event.detail); } catch (_) { return; }
    const answer = (reply) => {
      reply.id = call.id;
      document.dispatchEvent(new CustomEvent("kestro:reply", { detail: JSON.stringify(reply) }));
    };
    // Read here, in the relay's own world, where page scripts cannot redefine them.
    const frame = { url: String(location.href), top: window === window.top };
    handler.postMessage(JSON.stringify({ nonce, command: String(call.command), args: call.args, frame }))
      .then((text) => {
        try { answer(JSON.parse(text)); } catch (_) { answer({ ok: false, error: "malformed native reply" }); }
      }, (error) => answer({ ok: false, error: String((error && error.message) || error) }));
  });
  globalThis.__kestroEmit = (name, payload) => {
    window.dispatchEvent(new CustomEvent("kestro:event", { detail: JSON.stringify({ event: name, payload: JSON.parse(payload) }) }));
  };
  // Before quitting: the page saves what is unsaved and answers with the request's
  // id; true when it answered in time. The id is random so that nothing answers in
  // advance.
  globalThis.__kestroBeforeQuit = (timeoutMs) => new Promise((resolve) => {
    const id = Array.from(crypto.getRandomValues(new Uint8Array(16)), (b) => b.toString(16).padStart(2, "0")).join("");
    const onReady = (event) => { if (event.detail === id) finish(true); };
    const timer = setTimeout(() => finish(false), timeoutMs);
    function finish(answered) {
      clearTimeout(timer);
      document.removeEventListener("kestro:quit-ready", onReady);
      resolve(answered);
    }
    document.addEventListener("kestro:quit-ready", onReady);
    document.dispatchEvent(new CustomEvent("kestro:before-quit", { detail: id }));
  });
})();
)JS";
    // 7 is the length of "@NONCE@". The nonce goes into a JavaScript string literal unescaped, so
    // it must hold no quote, backslash or line break; the hex from makeNonce() meets that.
    src.replace(src.find("@NONCE@"), 7, nonce);
    return src;
}

// A second run in the same window returns at once, keeping the pending calls and listeners of the
// first. invoke() stores its promise before dispatching, so even an immediate reply finds it, and
// a repeated reply is ignored because the entry is gone. Up to 64 payloads per event name are held
// and later ones dropped; the first listener receives them after listen() has returned.
std::string pageScript() {
    // For a quit with no recent key the wait is about 100 ms; with a last key 1,000 ms into it,
    // about 1,300 ms. A "before-quit" listener that throws or rejects still counts as settled and
    // does not hold back the answer, but one whose promise never settles does.
    return R"JS((() => {
  if (window.__KESTRO_NATIVE__) return;
  const pending = new Map();
  const listeners = new Map();
  // Events that arrive before anyone listens (a deep link at launch) wait for the first listener.
  const held = new Map();
  let nextId = 1;
  document.addEventListener("kestro:reply", (event) => {
    if (typeof event.detail !== "string") return;
    let reply;
    try { reply = JSON.parse(event.detail); } catch (_) { return; }
    const call = pending.get(reply.id);
    if (!call) return;
    pending.delete(reply.id);
    if (reply.ok) call.resolve(reply.value); else call.reject(reply.error);
  });
  window.addEventListener("kestro:event", (event) => {
    if (typeof event.detail !== "string") return;
    let message;
    try { message = JSON.parse(event.detail); } catch (_) { return; }
    const handlers = listeners.get(message.event);
    if (!handlers || handlers.size === 0) {
      const queue = held.get(message.event) || [];
      if (queue.length < 64) queue.push(message.payload);
      held.set(message.event, queue);
      return;
    }
    for (const handler of [...handlers]) {
      try { handler(message.payload); } catch (error) { setTimeout(() => { throw error; }); }
    }
  });
  // The shell is quitting: every "before-quit" listener runs (each may return a
  // promise), and once all have settled the page answers, so the shell can end. Keys
  // typed just before the quit may still be on their way to the page (the shell hands
  // them over one at a time, and a busy machine lags), so the listeners run once no key
  // has come for 300 ms, or after 2.5 s at most, which leaves the rest of the shell's
  // 4 s to save.
  let lastInputAt = -Infinity;
  for (const type of ["keydown", "beforeinput", "input", "compositionend"]) {
    document.addEventListener(type, () => { lastInputAt = performance.now(); }, true);
  }
  const inputQuiet = () => new Promise((resolve) => {
    const start = performance.now();
    const check = () => {
      const now = performance.now();
      if ((now - lastInputAt >= 300 && now - start >= 100) || now - start >= 2500) resolve();
      else setTimeout(check, 25);
    };
    setTimeout(check, 25);
  });
  document.addEventListener("kestro:before-quit", (event) => {
    if (typeof event.detail !== "string") return;
    const id = event.detail;
    inputQuiet().then(() => {
      const handlers = [...(listeners.get("before-quit") || [])];
      return Promise.allSettled(handlers.map((handler) => {
        try { return Promise.resolve(handler()); } catch (error) { return Promise.reject(error); }
      }));
    }).then(() => document.dispatchEvent(new CustomEvent("kestro:quit-ready", { detail: id })));
  });
  const api = {
    invoke(command, args) {
      return new Promise((resolve, reject) => {
        let detail;
        try {
          detail = JSON.stringify({ id: nextId, command: String(command), args: JSON.stringify(args === undefined ? {} : args) });
        } catch (error) {
          reject(String((error && error.message) || error));
          return;
        }
        pending.set(nextId, { resolve, reject });
        nextId += 1;
        document.dispatchEvent(new CustomEvent("kestro:invoke", { detail }));
      });
    },
    listen(event, handler) {
      if (typeof handler !== "function") throw new TypeError("listen needs a handler function");
      const name = String(event);
      let handlers = listeners.get(name);
      if (!handlers) { handlers = new Set(); listeners.set(name, handlers); }
      const entry = (message) => handler(message);
      handlers.add(entry);
      const queue = held.get(name);
      if (queue) {
        held.delete(name);
        setTimeout(() => { for (const payload of queue) { try { handler(payload); } catch (_) {} } });
      }
      return () => { handlers.delete(entry); };
    },
  };
  Object.defineProperty(window, "__KESTRO_NATIVE__", { value: Object.freeze(api), enumerable: false, configurable: false, writable: false });
})();
)JS";
}

}  // namespace kestro::desktop::bridge
