/*
 * Turns the body of a relayed event into a checked payload and makes the random hex tokens used
 * for sessions and page nonces. Parsing limits nesting while the tree is built, then checks the
 * shape and last the event type. Nothing here keeps state, so connection threads can call it at
 * the same time.
 */
#include "checkout_event.h"

#include <sys/random.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace kestro::desktop::checkout {

bool isAllowedEventType(std::string_view type) {
    return std::find(kAllowedEventTypes.begin(), kAllowedEventTypes.end(), type) != kAllowedEventTypes.end();
}

Json DesktopCheckoutEventPayload::toJson() const { return Json{{"event_type", event_type}, {"data", data}}; }

// Malformed JSON, invalid UTF-8 and text after the value all make the parser throw, and the catch
// turns each into "Bad JSON".
native::Result<DesktopCheckoutEventPayload> parseEventBody(std::string_view body) {
    bool tooDeep = false;
    // The parser calls back with the depth of every value; a too deep one ends
    // the parse early instead of building the whole tree.
    Json::parser_callback_t limitDepth = [&tooDeep](int depth, Json::parse_event_t event, Json&) {
        // The outermost object has depth 0, so 64 nested containers pass at depths 0 to 63 and the
        // 65th, at depth 64, is refused.
        if ((event == Json::parse_event_t::object_start || event == Json::parse_event_t::array_start) &&
            depth >= kMaxEventNesting) {
            tooDeep = true;
            throw std::length_error("nested too deeply");
        }
        return true;
    };
    Json value;
    try {
        value = Json::parse(body.begin(), body.end(), limitDepth);
    } catch (const std::exception&) {
        return native::Error{"Bad JSON"};
    }
    if (tooDeep || !value.is_object()) return native::Error{"Bad JSON"};
    auto type = value.find("event_type");
    if (type == value.end() || !type->is_string()) return native::Error{"Bad JSON"};
    DesktopCheckoutEventPayload payload;
    payload.event_type = type->get<std::string>();
    // Without a "data" member the payload keeps its default Json, which is null. Other members of
    // the body are ignored.
    if (auto data = value.find("data"); data != value.end()) payload.data = std::move(*data);
    if (!isAllowedEventType(payload.event_type)) return native::Error{"Bad Event"};
    return payload;
}

native::Result<std::string> makeRandomToken() {
    std::array<unsigned char, 16> bytes{};
    std::size_t filled = 0;
    // getrandom may return fewer bytes than asked for or be interrupted by a signal, so the loop
    // goes on from `filled` until all 16 are there.
    while (filled < bytes.size()) {
        const ssize_t n = getrandom(bytes.data() + filled, bytes.size() - filled, 0);
        if (n < 0) {
            if (errno == EINTR) continue;
            return native::Error{std::string("failed to generate random token: ") + std::strerror(errno)};
        }
        filled += static_cast<std::size_t>(n);
    }
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (unsigned char b : bytes) {
        // High half first: the byte 0xa7 becomes "a7", and 16 bytes give 32 characters.
        out += kDigits[b >> 4];
        out += kDigits[b & 15];
    }
    return out;
}

}  // namespace kestro::desktop::checkout
