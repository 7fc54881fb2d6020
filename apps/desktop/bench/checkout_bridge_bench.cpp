// Time of one checkout bridge request over loopback, as the inline view makes
// them: a new connection, one request, the whole answer, the close. Prints the
// median and the 99th percentile of 1,000 sequential requests for the page and
// for a relayed event, against the 5 ms budget of a bridge request; exits 1 when
// either is over it.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <vector>

#include "checkout_bridge.h"
#include "loopback_client.h"

namespace kc = kestro::desktop::checkout;
namespace kt = kestro::desktop::testing;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kRequests = 1000;
constexpr double kBudgetMs = 5.0;
const std::string kToken = "0123456789abcdef0123456789abcdef";

class CountingSink : public kc::CheckoutEventSink {
  public:
    void emitCheckoutEvent(kc::DesktopCheckoutEventPayload) override { ++count; }
    std::atomic<int> count{0};
};

// Median and p99 in milliseconds; false when a request got the wrong answer.
bool measure(const char* name, std::uint16_t port, const std::string& request, int status) {
    std::vector<double> ms;
    ms.reserve(kRequests);
    for (int i = 0; i < kRequests; ++i) {
        const auto start = Clock::now();
        const kt::Answer answer = kt::roundTrip(port, request);
        ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        if (answer.status != status) {
            std::printf("%s: request %d answered %d, expected %d\n", name, i, answer.status, status);
            return false;
        }
    }
    std::sort(ms.begin(), ms.end());
    const double median = (ms[kRequests / 2 - 1] + ms[kRequests / 2]) / 2;
    const double p99 = ms[static_cast<std::size_t>(kRequests * 99 / 100) - 1];
    const bool within = p99 < kBudgetMs;
    std::printf("%-28s median %.3f ms  p99 %.3f ms  max %.3f ms  (%d requests, budget %.0f ms: %s)\n", name,
                median, p99, ms.back(), kRequests, kBudgetMs, within ? "ok" : "OVER");
    return within;
}

}  // namespace

int main() {
    auto sink = std::make_shared<CountingSink>();
    auto created = kc::BridgeServer::create(sink);
    if (!created) {
        std::printf("cannot start the bridge: %s\n", created.error().message.c_str());
        return 1;
    }
    auto& server = *created.value();
    server.state().setActiveSession(kc::ActiveInlineSession{
        kToken,
        "https://checkout.dodopayments.com/inline/abcdefgh?showSecurityBadge=false&manualRedirect=true",
        "https://checkout.dodopayments.com", "#1c1917", "checkout-inline-0", "dark"});

    const std::string page = "GET /checkout?token=" + kToken + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    const std::string body =
        R"({"event_type":"checkout.breakdown","data":{"currency":"EUR","subtotal":1200,"tax":240,"total":1440}})";
    const std::string event =
        "POST /event?token=" + kToken +
        " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\nContent-Length: " +
        std::to_string(body.size()) + "\r\n\r\n" + body;

    bool ok = measure("GET /checkout (page)", server.port(), page, 200);
    ok = measure("POST /event (relayed event)", server.port(), event, 204) && ok;
    if (sink->count != kRequests) {
        std::printf("relayed %d events, expected %d\n", sink->count.load(), kRequests);
        ok = false;
    }
    return ok ? 0 : 1;
}
