#include "bridge_protocol.h"

#include <sys/random.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <stdexcept>

namespace kestro::desktop::bridge {

std::string makeNonce() {
    std::array<unsigned char, 32> bytes{};
    size_t filled = 0;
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

bool sameToken(std::string_view a, std::string_view b) {
    unsigned char diff = a.size() == b.size() ? 0 : 1;
    const size_t n = std::max(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        unsigned char x = i < a.size() ? static_cast<unsigned char>(a[i]) : 0;
        unsigned char y = i < b.size() ? static_cast<unsigned char>(b[i]) : 0;
        diff |= static_cast<unsigned char>(x ^ y);
    }
    return diff == 0;
}

bool isAppPage(std::string_view uri, std::string_view originPrefix) {
    return !originPrefix.empty() && uri.substr(0, originPrefix.size()) == originPrefix;
}

Result<Call> readCall(std::string_view message, std::string_view nonce) {
    Json m = Json::parse(message, nullptr, false);
    if (m.is_discarded() || !m.is_object()) return Error{"rejected"};
    auto n = m.find("nonce");
    auto command = m.find("command");
    auto args = m.find("args");
    if (n == m.end() || !n->is_string() || !sameToken(n->get_ref<const std::string&>(), nonce)) {
        return Error{"rejected"};
    }
    if (command == m.end() || !command->is_string()) return Error{"rejected"};
    Call call{command->get<std::string>(), Json::object()};
    if (args != m.end() && args->is_string()) {
        call.args = Json::parse(args->get_ref<const std::string&>(), nullptr, false);
        if (call.args.is_discarded()) return Error{"rejected"};
        // invoke(name) without arguments sends nothing; treat it as no arguments.
        if (call.args.is_null()) call.args = Json::object();
    }
    return call;
}

std::string encodeReply(const Result<Json>& result) {
    Json out;
    if (result.ok()) {
        out = Json{{"ok", true}, {"value", result.value()}};
    } else {
        out = Json{{"ok", false}, {"error", result.error()}};
    }
    return out.dump(-1, ' ', false, Json::error_handler_t::replace);
}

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
    handler.postMessage(JSON.stringify({ nonce, command: String(call.command), args: call.args }))
      .then((text) => {
        try { answer(JSON.parse(text)); } catch (_) { answer({ ok: false, error: "malformed native reply" }); }
      }, (error) => answer({ ok: false, error: String((error && error.message) || error) }));
  });
  globalThis.__kestroEmit = (name, payload) => {
    window.dispatchEvent(new CustomEvent("kestro:event", { detail: JSON.stringify({ event: name, payload: JSON.parse(payload) }) }));
  };
})();
)JS";
    src.replace(src.find("@NONCE@"), 7, nonce);
    return src;
}

std::string pageScript() {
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
