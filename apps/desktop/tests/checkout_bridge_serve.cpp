// A checkout bridge for the page's browser test: serves one session and prints
// what it relays. First line: {"port":..., "token":...}; then one line per
// relayed event. Ends when its standard input closes.
//
// Arguments: the session's inline URL and expected origin.
#include <cstdio>
#include <iostream>
#include <mutex>
#include <string>

#include "checkout_bridge.h"

namespace kc = kestro::desktop::checkout;

namespace {

class PrintingSink : public kc::CheckoutEventSink {
  public:
    void emitCheckoutEvent(kc::DesktopCheckoutEventPayload payload) override {
        std::lock_guard lock(mutex_);
        std::printf("%s\n", payload.toJson().dump().c_str());
        std::fflush(stdout);
    }

  private:
    std::mutex mutex_;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <inline url> <expected origin>\n", argv[0]);
        return 2;
    }
    auto bridge = kc::BridgeServer::create(std::make_shared<PrintingSink>());
    auto token = kc::makeRandomToken();
    if (!bridge || !token) {
        std::fprintf(stderr, "%s\n",
                     !bridge ? bridge.error().message.c_str() : token.error().message.c_str());
        return 1;
    }
    auto& server = *bridge.value();
    server.state().setActiveSession(
        kc::ActiveInlineSession{token.value(), argv[1], argv[2], "#336699", "checkout-inline-0", "dark"});
    std::printf("%s\n", kc::Json{{"port", server.port()}, {"token", token.value()}}.dump().c_str());
    std::fflush(stdout);
    for (std::string line; std::getline(std::cin, line);) {
    }
    return 0;
}
