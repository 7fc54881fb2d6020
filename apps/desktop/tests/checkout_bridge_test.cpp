// The checkout bridge over real loopback sockets, as the inline view and the
// page inside it use it.
#include "checkout_bridge.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <regex>
#include <thread>

#include "checkout_page.h"
#include "loopback_client.h"

namespace kc = kestro::desktop::checkout;
using Json = nlohmann::ordered_json;
using namespace std::chrono_literals;
using namespace kestro::desktop::testing;

namespace {

// Keeps the relayed events in order of arrival. The bridge delivers them from its connection
// threads while the test thread reads, so both methods take the mutex.
class RecordingSink : public kc::CheckoutEventSink {
  public:
    void emitCheckoutEvent(kc::DesktopCheckoutEventPayload payload) override {
        std::lock_guard lock(mutex_);
        events_.push_back(payload.toJson());
    }
    // Returns a copy, so the caller can inspect the events after the lock is released.
    std::vector<Json> events() const {
        std::lock_guard lock(mutex_);
        return events_;
    }

  private:
    // Mutable because events() is const and still has to lock.
    mutable std::mutex mutex_;
    std::vector<Json> events_;
};

std::string get(std::string_view target) {
    return "GET " + std::string(target) + " HTTP/1.1\r\nHost: x\r\n\r\n";
}

// Content-Length is taken from the byte count of the body, so requests built here are always
// consistent; tests that need a wrong or missing length write the request out by hand.
std::string post(std::string_view target, std::string_view body) {
    return "POST " + std::string(target) +
           " HTTP/1.1\r\nHost: x\r\nContent-Type: application/json\r\nContent-Length: " +
           std::to_string(body.size()) + "\r\n\r\n" + std::string(body);
}

// Sessions made here differ only in token and label, so a changed answer between two of them comes
// from those.
kc::ActiveInlineSession session(std::string token, std::string label = "checkout-inline-0") {
    return kc::ActiveInlineSession{std::move(token),
                                   "https://checkout.dodopayments.com/inline/abcdefgh?"
                                   "showSecurityBadge=false&manualRedirect=true",
                                   "https://checkout.dodopayments.com",
                                   "#336699",
                                   std::move(label),
                                   "dark"};
}

const std::string kToken = "0123456789abcdef0123456789abcdef";
// Same length and alphabet as kToken, so a refusal can only rest on the value.
const std::string kOtherToken = "fedcba9876543210fedcba9876543210";

// Gives each test its own server with a session for kToken already active. It uses create(), not
// start(), so the process-wide bridge stays unset for the test that needs it so.
struct Bridge {
    std::shared_ptr<RecordingSink> sink = std::make_shared<RecordingSink>();
    std::unique_ptr<kc::BridgeServer> server;

    explicit Bridge(kc::BridgeOptions options = {}) {
        auto created = kc::BridgeServer::create(sink, std::move(options));
        // The ASSERT macros cannot be used in a constructor, so a failed start is thrown;
        // GoogleTest reports the exception as a failure of the running test.
        if (!created) throw std::runtime_error(created.error().message);
        server = std::move(created.value());
        server->state().setActiveSession(session(kToken));
    }
    std::uint16_t port() const { return server->port(); }
};

}  // namespace

TEST(CheckoutBridge, PageNeedsTheActiveSessionsExactToken) {
    Bridge bridge;
    std::string oneOff = kToken;
    // kToken ends in 'f', so this differs from it in the last character only, which a comparison
    // that stops early would miss.
    oneOff.back() = 'e';
    // The first "token" parameter decides: the right one followed by another is accepted, the
    // reverse order is refused. "%66" is an encoded 'f', so that case would match if the query
    // were decoded.
    struct Case {
        std::string target;
        int status;
    } cases[] = {
        {"/checkout?token=" + kToken, 200},
        {"/checkout?lang=en&token=" + kToken, 200},
        {"/checkout?token=" + kToken + "&token=" + kOtherToken, 200},
        {"/checkout?token=" + kOtherToken + "&token=" + kToken, 403},
        {"/checkout?token=" + oneOff, 403},
        {"/checkout?token=" + kToken.substr(0, 31), 403},
        {"/checkout?token=" + kToken + "0", 403},
        {"/checkout?token=" + kToken.substr(0, 31) + "%66", 403},  // no percent-decoding
        {"/checkout?TOKEN=" + kToken, 403},
        {"/checkout?token=", 403},
        {"/checkout", 403},
    };
    for (const auto& c : cases) {
        Answer answer = roundTrip(bridge.port(), get(c.target));
        EXPECT_EQ(answer.status, c.status) << c.target;
        if (c.status == 403) {
            EXPECT_EQ(answer.body, "Forbidden");
            // The refusal is bare text without a declared type.
            EXPECT_EQ(answer.header("Content-Type"), std::nullopt);
        }
    }
}

TEST(CheckoutBridge, RoutesAreExactMethodAndPath) {
    Bridge bridge;
    const std::string token = "?token=" + kToken;
    // The token is valid wherever one is given, so the 404 comes from the route alone. Methods and
    // paths are case-sensitive, a trailing slash makes another path, and HEAD is not treated as
    // GET. The last two requests have no target at all and get the same answer.
    const std::string requests[] = {
        "get /checkout" + token + " HTTP/1.1\r\n\r\n",
        "GET /checkout/" + token + " HTTP/1.1\r\n\r\n",
        "GET /Checkout" + token + " HTTP/1.1\r\n\r\n",
        "POST /checkout" + token + " HTTP/1.1\r\nContent-Length: 2\r\n\r\n{}",
        "HEAD /checkout" + token + " HTTP/1.1\r\n\r\n",
        "GET /event" + token + " HTTP/1.1\r\n\r\n",
        "PUT /event" + token + " HTTP/1.1\r\nContent-Length: 2\r\n\r\n{}",
        "GET / HTTP/1.1\r\n\r\n",
        "\r\n\r\n",
        "GET\r\n\r\n",
    };
    for (const auto& request : requests) {
        Answer answer = roundTrip(bridge.port(), request);
        EXPECT_EQ(answer.status, 404) << request;
        EXPECT_EQ(answer.body, "Not Found") << request;
    }
    // The PUT carried a valid token and a body, yet nothing may reach the sink by a route that
    // does not exist.
    EXPECT_TRUE(bridge.sink->events().empty());
}

TEST(CheckoutBridge, PageIsServedWithItsHeadersAndAFreshNonce) {
    Bridge bridge;
    Answer first = roundTrip(bridge.port(), get("/checkout?token=" + kToken));
    Answer second = roundTrip(bridge.port(), get("/checkout?token=" + kToken));
    ASSERT_EQ(first.status, 200);
    // Names are compared as a list, so an added, dropped or reordered header fails here.
    std::vector<std::string> names;
    for (const auto& [name, value] : first.headers) names.push_back(name);
    EXPECT_EQ(names, (std::vector<std::string>{"Content-Length", "Connection", "Content-Type",
                                               "Cache-Control", "X-Content-Type-Options", "Referrer-Policy",
                                               "Content-Security-Policy"}));
    EXPECT_EQ(first.header("Content-Length"), std::to_string(first.body.size()));
    EXPECT_EQ(first.header("Connection"), "close");
    EXPECT_EQ(first.header("Content-Type"), "text/html; charset=utf-8");
    EXPECT_EQ(first.header("Cache-Control"), "no-store");
    EXPECT_EQ(first.header("X-Content-Type-Options"), "nosniff");
    EXPECT_EQ(first.header("Referrer-Policy"), "no-referrer");

    std::smatch nonce;
    const std::string csp = first.header("Content-Security-Policy").value_or("");
    // Captures the 32 hex digits of the nonce for the checks that follow; without a match there is
    // nothing to compare.
    ASSERT_TRUE(std::regex_search(csp, nonce, std::regex("'nonce-([0-9a-f]{32})'")));
    // Rebuilding the policy from the captured nonce compares the whole header, not just the parts
    // searched for.
    EXPECT_EQ(csp, kc::bridgePageSecurityPolicy(nonce[1].str(), "https://checkout.dodopayments.com"));
    // Equal positions mean that the first frame-src lists https: and nothing else, as the provider
    // here is an https origin.
    EXPECT_EQ(csp.find("frame-src https:;"), csp.find("frame-src"));
    // The one script carries the nonce of its own response.
    EXPECT_NE(first.body.find("<script nonce=\"" + nonce[1].str() + "\">"), std::string::npos);
    // The nonce must change with each response, even for the same session and token.
    EXPECT_EQ(second.header("Content-Security-Policy").value_or("").find(nonce[1].str()), std::string::npos);
    EXPECT_NE(first.body.find("color-scheme: dark; background-color: #336699;"), std::string::npos);
    // The event address is relative, so the page posts back to the port it was loaded from.
    EXPECT_NE(first.body.find("\"eventUrl\":\"/event?token=" + kToken + "\""), std::string::npos);
}

TEST(CheckoutBridgePage, ConfigurationIsSafeInsideAScriptElement) {
    auto s = session(kToken);
    // The bytes after the markup are U+2028 and U+2029 in UTF-8, line separators that older
    // JavaScript engines do not accept inside string literals.
    s.inline_url = "https://checkout.dodopayments.com/inline/abcdefgh?x=</script><b>\xE2\x80\xA8\xE2\x80\xA9";
    auto config = kc::bridgePageConfig(s);
    ASSERT_TRUE(config.ok());
    EXPECT_EQ(config.value().find('<'), std::string::npos);
    EXPECT_EQ(config.value().find("\xE2\x80\xA8"), std::string::npos);
    const Json parsed = Json::parse(config.value());
    // Parsing gives back the original URL, so the escaping changes how it is written and not its
    // value.
    EXPECT_EQ(parsed["inlineUrl"], s.inline_url);
    EXPECT_EQ(parsed["expectedOrigin"], "https://checkout.dodopayments.com");
    EXPECT_EQ(parsed["eventUrl"], "/event?token=" + kToken);
    ASSERT_EQ(parsed["allowedEvents"].size(), kc::kAllowedEventTypes.size());
    // Checking both ends together with the count pins the order of the list without repeating it.
    EXPECT_EQ(parsed["allowedEvents"].front(), "checkout.opened");
    EXPECT_EQ(parsed["allowedEvents"].back(), "checkout.escape");
    EXPECT_EQ(config.value().find(' '), std::string::npos);  // compact

    // The second argument goes into the script tag. kToken will do here because it has the form of
    // the served nonces, 32 hex digits.
    auto page = kc::renderBridgePage(s, kToken);
    ASSERT_TRUE(page.ok());
    EXPECT_EQ(page.value().find("</script><b>"), std::string::npos);
    // A session of an unexpected shape is not rendered into the style or the script tag.
    auto odd = session(kToken);
    // Rendering fails as a whole for a background that is not a colour; the value is not escaped
    // or replaced.
    odd.background = "red;}</style>";
    EXPECT_FALSE(kc::renderBridgePage(odd, kToken).ok());
    EXPECT_FALSE(kc::renderBridgePage(session(kToken), "\"><script>").ok());

    // A local build's loopback provider may be framed too; nothing else over http.
    EXPECT_NE(kc::bridgePageSecurityPolicy("n", "http://127.0.0.1:4010")
                  .find("frame-src https: http://127.0.0.1:4010;"),
              std::string::npos);
}

TEST(CheckoutBridge, EventsAreCheckedThenRelayed) {
    Bridge bridge;
    const std::string target = "/event?token=" + kToken;
    // 200 nested arrays are well-formed JSON, so the 400 expected for this body comes from a limit
    // on depth, not from a syntax error.
    std::string deep = R"({"event_type":"checkout.status","data":)";
    for (int i = 0; i < 200; ++i) deep += "[";
    for (int i = 0; i < 200; ++i) deep += "]";
    deep += "}";
    // Sent with an upper-case header name and a "+" before the length; both are accepted.
    const std::string linkExpired = R"({"event_type":"checkout.link_expired"})";
    // Complete and valid as written, with 70,000 characters of data, so only the cut at the body
    // cap can make it fail.
    std::string big = R"({"event_type":"checkout.status","data":")" + std::string(70000, 'x') + "\"}";
    // The token is checked before the body: a good event with the wrong token gets 403. A body
    // that does not parse, is no object or lacks a string event_type is "Bad JSON"; a well-formed
    // name outside the allowed list is "Bad Event". When relayed, extra members are dropped and
    // missing data becomes null. An empty relayed field means that the sink must stay untouched.
    struct Case {
        std::string request;
        int status;
        std::string body;
        std::optional<Json> relayed;
    } cases[] = {
        {post(target, R"({"event_type":"checkout.breakdown","data":{"tax":120,"total":1320}})"), 204, "",
         Json{{"event_type", "checkout.breakdown"}, {"data", {{"tax", 120}, {"total", 1320}}}}},
        {post(target, R"({"event_type":"checkout.form_ready"})"), 204, "",
         Json{{"event_type", "checkout.form_ready"}, {"data", nullptr}}},
        {post(target, R"({"data":[1],"extra":true,"event_type":"checkout.escape"})"), 204, "",
         Json{{"event_type", "checkout.escape"}, {"data", {1}}}},
        {"POST " + target + " HTTP/1.1\r\nCONTENT-LENGTH: +" + std::to_string(linkExpired.size()) +
             "\r\n\r\n" + linkExpired,
         204, "", Json{{"event_type", "checkout.link_expired"}, {"data", nullptr}}},
        {post(target, R"({"event_type":"Checkout.opened"})"), 400, "Bad Event", std::nullopt},
        {post(target, R"({"event_type":"checkout.unknown"})"), 400, "Bad Event", std::nullopt},
        {post(target, R"({"event_type":7})"), 400, "Bad JSON", std::nullopt},
        {post(target, R"({"data":{}})"), 400, "Bad JSON", std::nullopt},
        {post(target, R"(["checkout.opened"])"), 400, "Bad JSON", std::nullopt},
        {post(target, R"({"event_type":"checkout.opened")"), 400, "Bad JSON", std::nullopt},
        {post(target, "{\"event_type\":\"checkout.opened\",\"data\":\"\xff\"}"), 400, "Bad JSON",
         std::nullopt},
        {post(target, deep), 400, "Bad JSON", std::nullopt},
        // Read only up to the body cap: the cut JSON does not parse.
        {post(target, big), 400, "Bad JSON", std::nullopt},
        {"POST " + target + " HTTP/1.1\r\n\r\n{\"event_type\":\"checkout.opened\"}", 400, "Empty",
         std::nullopt},
        {"POST " + target + " HTTP/1.1\r\nContent-Length: 0\r\n\r\n", 400, "Empty", std::nullopt},
        {post("/event?token=" + kOtherToken, R"({"event_type":"checkout.opened"})"), 403, "Forbidden",
         std::nullopt},
        {post("/event", R"({"event_type":"checkout.opened"})"), 403, "Forbidden", std::nullopt},
    };
    for (const auto& c : cases) {
        // All cases share one bridge and sink, so each is judged by how much the count grows.
        const std::size_t before = bridge.sink->events().size();
        Answer answer = roundTrip(bridge.port(), c.request);
        EXPECT_EQ(answer.status, c.status) << c.request.substr(0, 120);
        EXPECT_EQ(answer.body, c.body) << c.request.substr(0, 120);
        const auto events = bridge.sink->events();
        if (c.relayed) {
            // The count is read right after the answer, so the bridge has to hand the event over
            // before it finishes answering. The assertion also keeps back() off an empty list.
            ASSERT_EQ(events.size(), before + 1) << c.request;
            EXPECT_EQ(events.back(), *c.relayed);
            EXPECT_EQ(answer.header("Cache-Control"), "no-store");
            // A 204 answer has no body, and HTTP does not allow it a Content-Length.
            EXPECT_EQ(answer.header("Content-Length"), std::nullopt);
        } else {
            EXPECT_EQ(events.size(), before) << c.request.substr(0, 120);
        }
    }
}

TEST(CheckoutBridge, BodyCutShortByTheClientIsBadBody) {
    Bridge bridge;
    auto fd = connectTo(bridge.port());
    // Announces 100 bytes and sends 14. Shutting down only the sending side lets the bridge see
    // the end of input while the client can still read the answer.
    sendAll(fd.get(),
            "POST /event?token=" + kToken + " HTTP/1.1\r\nContent-Length: 100\r\n\r\n{\"event_type\":");
    ::shutdown(fd.get(), SHUT_WR);
    Answer answer = parseAnswer(readToEnd(fd.get()));
    EXPECT_EQ(answer.status, 400);
    // Distinct from "Bad JSON": the body never arrived in full, so it is not parsed.
    EXPECT_EQ(answer.body, "Bad Body");
}

TEST(CheckoutBridge, ANewOpeningRetiresTheOldToken) {
    Bridge bridge;
    const std::string event = R"({"event_type":"checkout.opened"})";
    // Shows that the first token works, so the later 403 is due to the change of session.
    ASSERT_EQ(roundTrip(bridge.port(), get("/checkout?token=" + kToken)).status, 200);

    // The writer closes the checkout and opens another: the first view's page and
    // events are refused from now on.
    bridge.server->state().setActiveSession(session(kOtherToken, "checkout-inline-1"));
    EXPECT_EQ(roundTrip(bridge.port(), get("/checkout?token=" + kToken)).status, 403);
    EXPECT_EQ(roundTrip(bridge.port(), post("/event?token=" + kToken, event)).status, 403);
    EXPECT_EQ(roundTrip(bridge.port(), get("/checkout?token=" + kOtherToken)).status, 200);
    EXPECT_EQ(roundTrip(bridge.port(), post("/event?token=" + kOtherToken, event)).status, 204);
    // The label changes together with the token, since both belong to the session that was
    // replaced.
    EXPECT_EQ(bridge.server->state().activeLabel(), "checkout-inline-1");

    // Closed: nothing is served at all.
    bridge.server->state().setActiveSession(std::nullopt);
    EXPECT_EQ(roundTrip(bridge.port(), get("/checkout?token=" + kOtherToken)).status, 403);
    EXPECT_EQ(roundTrip(bridge.port(), post("/event?token=" + kOtherToken, event)).status, 403);
    // Of the three events posted, only the one sent with the then active token was relayed.
    EXPECT_EQ(bridge.sink->events().size(), 1u);
}

TEST(CheckoutBridge, EventsGoToTheNewestApplicationHandle) {
    Bridge bridge;
    const std::string event = R"({"event_type":"checkout.opened"})";
    auto newer = std::make_shared<RecordingSink>();
    // Replaces the sink alone. The session stays active, which is why kToken is still accepted
    // below.
    bridge.server->state().setApplication(newer);
    EXPECT_EQ(roundTrip(bridge.port(), post("/event?token=" + kToken, event)).status, 204);
    EXPECT_TRUE(bridge.sink->events().empty());
    EXPECT_EQ(newer->events().size(), 1u);
    // Without a handle the event is still answered, and goes nowhere.
    bridge.server->state().setApplication(nullptr);
    EXPECT_EQ(roundTrip(bridge.port(), post("/event?token=" + kToken, event)).status, 204);
    EXPECT_EQ(newer->events().size(), 1u);
}

TEST(CheckoutBridge, OversizeRequestsAreRefusedAndTheBridgeGoesOn) {
    Bridge bridge;
    // Three times the line limit, so any line that holds it is too long whatever else is on it.
    const std::string huge(3 * kc::kMaxLineBytes, 'a');
    std::string manyHeaders = "GET /checkout?token=" + kToken + " HTTP/1.1\r\n";
    // Counts from 0 up to and including the limit, which makes one header more than allowed.
    for (std::size_t i = 0; i <= kc::kMaxHeaderLines; ++i)
        manyHeaders += "X-" + std::to_string(i) + ": 1\r\n";
    // The token is right in all three, so without the limits they would get 200. An overlong
    // request line gives 414; an overlong header line or too many headers give 431.
    struct Case {
        std::string request;
        int status;
    } cases[] = {
        {"GET /checkout?token=" + kToken + "&pad=" + huge + " HTTP/1.1\r\n\r\n", 414},
        {"GET /checkout?token=" + kToken + " HTTP/1.1\r\nCookie: " + huge + "\r\n\r\n", 431},
        {manyHeaders + "\r\n", 431},
    };
    for (const auto& c : cases) {
        auto fd = connectTo(bridge.port());
        sendAll(fd.get(), c.request);
        const std::string received = readToEnd(fd.get());
        // The rest of the request stays unread, so the close may reset the
        // connection; the answer has arrived before that.
        EXPECT_EQ(parseAnswer(received).status, c.status) << c.request.substr(0, 60);
    }
    // The refusals must not affect later connections.
    EXPECT_EQ(roundTrip(bridge.port(), get("/checkout?token=" + kToken)).status, 200);
}

TEST(CheckoutBridge, SilentClientIsDroppedAfterTheReadTimeout) {
    Bridge bridge;
    // One client never sends a byte and the other stops in the middle of the request line; both
    // have to run into the timeout.
    auto silent = connectTo(bridge.port());
    auto partial = connectTo(bridge.port());
    sendAll(partial.get(), "GET /checkout?tok");
    const auto start = std::chrono::steady_clock::now();
    // Others are served meanwhile.
    EXPECT_EQ(roundTrip(bridge.port(), get("/checkout?token=" + kToken)).status, 200);
    // The two connections were opened together and time out side by side, so reading them one
    // after the other costs about one timeout, not two.
    const std::string fromSilent = readToEnd(silent.get());
    const std::string fromPartial = readToEnd(partial.get());
    const auto waited = std::chrono::steady_clock::now() - start;
    // The connection is closed without any status line, for the half-sent request as well.
    EXPECT_EQ(fromSilent, "");
    EXPECT_EQ(fromPartial, "");
    // The clock starts after the connections are made, so the measured wait can be slightly
    // shorter than the timeout itself. The bounds leave room for that and for a slow machine.
    EXPECT_GE(waited, 4500ms);
    EXPECT_LT(waited, 10s);
}

TEST(CheckoutBridge, ClientGoneMidAnswerLeavesTheBridgeServing) {
    Bridge bridge;
    // A page large enough that the answer is still being written when the
    // client resets the connection.
    auto large = session(kToken);
    // 16 << 20 is 16,777,216 characters, far more than a socket normally buffers, so the bridge is
    // still writing when the client goes.
    large.inline_url += "&pad=" + std::string(16 << 20, 'p');
    bridge.server->state().setActiveSession(large);
    for (int i = 0; i < 3; ++i) {
        auto fd = connectTo(bridge.port());
        sendAll(fd.get(), get("/checkout?token=" + kToken));
        char first[64];
        // Receiving the first bytes proves that the answer has begun before the connection is
        // reset.
        ASSERT_GT(::recv(fd.get(), first, sizeof first, 0), 0);
        // Lingering switched on with a time of zero makes the close at the end of the loop body
        // send a reset instead of an orderly shutdown.
        linger reset{1, 0};
        ::setsockopt(fd.get(), SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
    }
    // And a client that asks, then leaves before reading anything.
    for (int i = 0; i < 3; ++i) {
        auto fd = connectTo(bridge.port());
        sendAll(fd.get(), get("/checkout?token=" + kToken));
    }
    // The view closes while the page's relay is still sending an event: the
    // bridge answers a connection that is already reset.
    for (int i = 0; i < 3; ++i) {
        auto fd = connectTo(bridge.port());
        // The body stops far short of the announced 100 bytes, which leaves the bridge waiting for
        // the rest.
        sendAll(fd.get(), "POST /event?token=" + kToken + " HTTP/1.1\r\nContent-Length: 100\r\n\r\n{\"event");
        // Gives the bridge time to accept and start reading the body before the reset arrives.
        std::this_thread::sleep_for(50ms);
        linger reset{1, 0};
        ::setsockopt(fd.get(), SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
    }
    // Lets the connection threads run into their broken sockets before the bridge is tried again.
    std::this_thread::sleep_for(100ms);
    bridge.server->state().setActiveSession(session(kToken));
    // The bridge runs inside the test process, so an unhandled SIGPIPE from writing to a closed
    // connection would have ended the test before this point.
    EXPECT_EQ(roundTrip(bridge.port(), get("/checkout?token=" + kToken)).status, 200);
}

TEST(CheckoutBridge, AConnectionWhoseThreadCannotStartIsDroppedAlone) {
    // Shared and atomic because the callback keeps its own reference and is called by the bridge,
    // outside the test's thread.
    auto refusals = std::make_shared<std::atomic<int>>(1);
    kc::BridgeOptions options;
    options.startConnectionThread = [refusals](std::function<void()> job) {
        // fetch_sub returns the value before the subtraction: the first call sees 1 and refuses,
        // the next sees 0 and starts the thread. Exactly one connection is turned away.
        if (refusals->fetch_sub(1) > 0) return false;
        std::thread(std::move(job)).detach();
        return true;
    };
    Bridge bridge(std::move(options));
    auto dropped = connectTo(bridge.port());
    sendAll(dropped.get(), get("/checkout?token=" + kToken));
    // The refused connection is closed without an answer, so the client reads an immediate end
    // instead of hanging.
    EXPECT_EQ(readToEnd(dropped.get()), "");
    EXPECT_EQ(roundTrip(bridge.port(), get("/checkout?token=" + kToken)).status, 200);
}

TEST(CheckoutBridge, AcceptGoesOnOnceDescriptorsFreeUp) {
    Bridge bridge;
    // Connected before the limit is lowered, because the client's own socket needs a descriptor
    // too.
    auto waiting = connectTo(bridge.port());
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
    // No new descriptor can be made while the limit is at the lowest free one:
    // the bridge cannot accept the waiting client.
    const int lowestFree = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    // open() returns the lowest unused number, which is how the limit below is found.
    ASSERT_GE(lowestFree, 0);
    ::close(lowestFree);
    rlimit tight = saved;
    // The limit is one above the highest number allowed. If the lowest free one is 12, a limit of
    // 12 permits 0 to 11, and those are all in use.
    tight.rlim_cur = static_cast<rlim_t>(lowestFree);
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &tight), 0);
    sendAll(waiting.get(), get("/checkout?token=" + kToken));
    std::this_thread::sleep_for(300ms);
    // The limit holds for the whole process, so it is put back before anything else needs a
    // descriptor. Only the soft limit was lowered, and that may be raised again up to the hard
    // one.
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &saved), 0);
    EXPECT_EQ(parseAnswer(readToEnd(waiting.get())).status, 200);
}

TEST(CheckoutBridge, BridgeUrlsAreHttpLoopbackWithItsPort) {
    Bridge bridge;
    const std::string port = std::to_string(bridge.port());
    EXPECT_EQ(bridge.server->pageUrl(kToken), "http://127.0.0.1:" + port + "/checkout?token=" + kToken);
    // Scheme, host and port must all match, while the path is ignored. Only the scheme is shown to
    // ignore case. "localhost" is refused although it normally names the same machine, and a URL
    // without a port does not match either. The neighbouring port is computed as an int, so port
    // 65535 would give 65536 and not wrap to 0.
    struct Case {
        std::string url;
        bool bridge;
    } cases[] = {
        {bridge.server->pageUrl(kToken), true},
        {"HTTP://127.0.0.1:" + port + "/anything#x", true},
        {"http://127.0.0.1:" + port, true},
        {"https://127.0.0.1:" + port + "/checkout", false},
        {"http://localhost:" + port + "/checkout", false},
        {"http://127.0.0.1/checkout", false},
        {"http://127.0.0.1:" + std::to_string(bridge.port() + 1) + "/checkout", false},
        {"http://127.0.0.1.evil.example:" + port + "/checkout", false},
        {"about:blank", false},
    };
    for (const auto& c : cases) EXPECT_EQ(bridge.server->isBridgeUrl(c.url), c.bridge) << c.url;
}

TEST(CheckoutBridgeProcess, StartsOnceAndKeepsItsPort) {
    // Holds only while nothing in this process has called start() before; the other tests use
    // create() for that reason.
    ASSERT_EQ(kc::BridgeServer::current(), nullptr);
    // Without a running bridge no address counts as its own, not even one on the loopback host.
    EXPECT_FALSE(kc::isCheckoutBridgeUrl("http://127.0.0.1:8080/checkout"));

    auto first = std::make_shared<RecordingSink>();
    auto port = kc::BridgeServer::start(first);
    ASSERT_TRUE(port.ok()) << port.error().message;
    auto* bridge = kc::BridgeServer::current();
    ASSERT_NE(bridge, nullptr);
    EXPECT_EQ(bridge->port(), port.value());
    EXPECT_TRUE(kc::isCheckoutBridgeUrl(bridge->pageUrl(kToken)));

    // The next opening hands over the newest handle and reuses the port.
    auto second = std::make_shared<RecordingSink>();
    auto again = kc::BridgeServer::start(second);
    ASSERT_TRUE(again.ok());
    EXPECT_EQ(again.value(), port.value());
    // The same object and not merely the same port: the second start() only swaps the sink.
    EXPECT_EQ(kc::BridgeServer::current(), bridge);
    bridge->state().setActiveSession(session(kToken));
    EXPECT_EQ(
        roundTrip(port.value(), post("/event?token=" + kToken, R"({"event_type":"checkout.closed"})")).status,
        204);
    // The event went to the second sink alone, so the handle was replaced and not added to the
    // first.
    EXPECT_TRUE(first->events().empty());
    EXPECT_EQ(second->events().size(), 1u);

    // Its accept thread is there under its (shortened) name.
    bool named = false;
    // Linux lists each thread of the process as a directory here, with the thread's name in its
    // comm file.
    if (DIR* tasks = ::opendir("/proc/self/task")) {
        while (dirent* entry = ::readdir(tasks)) {
            std::ifstream comm(std::string("/proc/self/task/") + entry->d_name + "/comm");
            // Thread names are limited to 15 characters, which "kestro-checkout" fills exactly. A
            // thread that ends during the scan just fails to read and is skipped.
            std::string name;
            if (std::getline(comm, name) && name == "kestro-checkout") named = true;
        }
        ::closedir(tasks);
    }
    EXPECT_TRUE(named);
    // This bridge outlives the test, so its session is cleared to leave no token active behind it.
    bridge->state().setActiveSession(std::nullopt);
}
