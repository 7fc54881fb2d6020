#pragma once
// What travels between the page and the native side of the command bridge, and
// the scripts that carry it. Only the app's own top-level page gets the scripts:
// a relay in an isolated script world that holds a per-launch nonce, and the
// page-world object `window.__KESTRO_NATIVE__` that talks to the relay through
// DOM events. The native side accepts a call only with the right nonce, sent from
// the app's own top frame (as the relay's isolated world sees it, which page
// scripts cannot fake), by the view the relay belongs to, while that view shows
// the app's own origin. Shell events and the request to save before
// quitting go the other way, from the relay's world to the page as DOM events.
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "kestro/native/result.h"

namespace kestro::desktop::bridge {

using Json = nlohmann::ordered_json;

// The isolated script world of the relay, and the name of its message handler.
inline constexpr const char* kWorld = "kestro";
inline constexpr const char* kHandler = "kestro";

// 256 random bits as 64 lower-case hex digits.
std::string makeNonce();

// Compares over the whole length, without stopping at the first difference.
bool sameToken(std::string_view a, std::string_view b);

// True when `uri` is a page of the app's own origin (`originPrefix` ends with "/").
bool isAppPage(std::string_view uri, std::string_view originPrefix);

struct Call {
    std::string command;
    Json args;
};

// Reads a relay message {nonce, command, args(JSON text), frame: {url, top}}; fails
// with "rejected" when the nonce is wrong, the message is malformed, or the sending
// frame is not a top frame showing a page under `originPrefix`.
native::Result<Call> readCall(std::string_view message, std::string_view nonce,
                              std::string_view originPrefix);

// The relay's answer for one call: {"ok":true,"value":...} or {"ok":false,"error":"..."}.
std::string encodeReply(const native::Result<Json>& result);

// Script sources.
std::string relayScript(std::string_view nonce);
std::string pageScript();

}  // namespace kestro::desktop::bridge
