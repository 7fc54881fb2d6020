// libFuzzer target: one connection's bytes through the checkout bridge's request
// handling, with an active session so that the event path is reached.
//
// The first input byte shapes the stream: its low 7 bits pick the size of every
// read (0 means as much as fits), its high bit whether the stream ends in a
// time-out rather than a close. The rest are the bytes the client sends.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "checkout_bridge.h"

namespace kc = kestro::desktop::checkout;

namespace {

// Serialises each relayed payload as the window thread would, so deep or odd
// data is exercised all the way.
class SerialisingSink : public kc::CheckoutEventSink {
  public:
    void emitCheckoutEvent(kc::DesktopCheckoutEventPayload payload) override {
        const std::string text = payload.toJson().dump(-1, ' ', false, kc::Json::error_handler_t::replace);
        if (text.empty()) __builtin_trap();
    }
};

kc::BridgeState& fuzzState() {
    static kc::BridgeState* state = [] {
        auto* s = new kc::BridgeState(4242);
        s->setApplication(std::make_shared<SerialisingSink>());
        s->setActiveSession(kc::ActiveInlineSession{
            "0123456789abcdef0123456789abcdef",
            "https://checkout.dodopayments.com/inline/abcdefgh?showSecurityBadge=false&manualRedirect=true",
            "https://checkout.dodopayments.com", "#1c1917", "checkout-inline-0", "dark"});
        return s;
    }();
    return *state;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::size_t chunk = data[0] & 0x7f;
    const bool endsInTimeout = (data[0] & 0x80) != 0;
    const char* bytes = reinterpret_cast<const char*>(data + 1);
    const std::size_t length = size - 1;
    std::size_t offset = 0;

    const kc::ReadFn read = [&](char* buffer, std::size_t capacity) -> std::ptrdiff_t {
        if (offset == length) return endsInTimeout ? -1 : 0;
        std::size_t n = std::min(capacity, length - offset);
        if (chunk != 0) n = std::min(n, chunk);
        std::memcpy(buffer, bytes + offset, n);
        offset += n;
        return static_cast<std::ptrdiff_t>(n);
    };
    std::string written;
    const kc::WriteFn write = [&](std::string_view out) {
        written.append(out);
        return true;
    };
    kc::serveBridgeRequest(read, write, fuzzState());

    // Whatever came in, the bridge answers at most one well-formed response.
    if (!written.empty() &&
        (written.rfind("HTTP/1.1 ", 0) != 0 || written.find("\r\n\r\n") == std::string::npos)) {
        __builtin_trap();
    }
    return 0;
}
