// The API client: headers, the envelope, failure mapping and the 401 rules.
#include "core/api_client.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <thread>

#include "fakes.h"

namespace kestro::overlay {
namespace {

using testing::answer;
using testing::bearerOf;

// Sends requests through the real client and token access, with a fake transport and a fake secret
// store beneath them. Each test stores tokens, sets a handler that plays the server, makes a call,
// and then checks both the result and the requests that were sent. For a 401 the expected path is
// to reread the stored token, then refresh if a refresh token exists, then repeat the request
// once. Counting requests per path shows which of these steps ran.
class ApiClientTest : public ::testing::Test, protected testing::OverlayStack {
  protected:
    // The base address is a parameter so that a derived fixture can run the same setup against
    // another host.
    explicit ApiClientTest(std::string base = "https://api.example.test") : OverlayStack(std::move(base)) {}
};

TEST_F(ApiClientTest, SendsTheSurfaceHeadersTheBearerTokenAndTheBody) {
    secrets.put("kestro.jwt", "tok-1");
    transport.handler = [](const HttpRequest&) { return answer(200, R"({"data":{"id":"v1"}})"); };

    const auto saved =
        client.call<VocabSaveData>("/v1/me/vocab/save", KestroAPIMethod::POST, Json{{"sourceText", "x"}});
    ASSERT_TRUE(saved.ok()) << describe(saved.error());
    EXPECT_EQ(saved->id, "v1");

    const HttpRequest sent = transport.sent().at(0);
    EXPECT_EQ(sent.method, "POST");
    EXPECT_EQ(sent.url, "https://api.example.test/v1/me/vocab/save");
    EXPECT_EQ(sent.timeoutSeconds, 60);
    EXPECT_EQ(*sent.header("Accept"), "application/json");
    EXPECT_EQ(*sent.header("X-Kestro-Surface"), "overlay-macos");
    EXPECT_EQ(*sent.header("X-Kestro-Client-Version"), "0.0.1");
    EXPECT_EQ(*sent.header("Content-Type"), "application/json");
    EXPECT_EQ(bearerOf(sent), "Bearer tok-1");
    // Compared as parsed JSON, so spacing and key order do not matter.
    EXPECT_EQ(Json::parse(*sent.body), Json::parse(R"({"sourceText":"x"})"));

    (void)client.request("/v1/auth/me", KestroAPIMethod::GET);
    // A request without a body must not announce a content type either; header() gives null for a
    // header that is not there.
    EXPECT_EQ(transport.sent().at(1).header("Content-Type"), nullptr);
    EXPECT_FALSE(transport.sent().at(1).body.has_value());
}

TEST_F(ApiClientTest, MapsFailureBodiesToCodeAndMessage) {
    struct Case {
        int status;
        std::string body;
        const char* code;
        const char* message;
    };
    // Code and message are read from the top level and only as strings; otherwise the code is
    // built from the status, as in HTTP_422 for a numeric code. The last body is nested 100000
    // deep and counts as unreadable, so its "DEEP" code is not used. A parser that recursed
    // through it could exhaust the stack.
    const Case cases[] = {
        {402, R"({"code":"QUOTA_EXCEEDED"})", "QUOTA_EXCEEDED", ""},
        {403, R"({"code":"PLAN_UPGRADE_REQUIRED","message":"Upgrade"})", "PLAN_UPGRADE_REQUIRED", "Upgrade"},
        {500, "<html>oops</html>", "HTTP_500", ""},
        {400, R"({"error":{"code":"NESTED","message":"not read"}})", "HTTP_400", ""},
        {404, "", "HTTP_404", ""},
        {422, R"({"code":7,"message":["x"]})", "HTTP_422", ""},
        {500, R"({"code":"DEEP","message":)" + std::string(100000, '[') + std::string(100000, ']') + "}",
         "HTTP_500", ""},
    };
    for (const auto& c : cases) {
        // Cut short because the deeply nested body is over 200000 characters long.
        SCOPED_TRACE(c.body.substr(0, 60));
        transport.handler = [&](const HttpRequest&) { return answer(c.status, c.body); };
        const auto result = client.request("/v1/quota", KestroAPIMethod::GET);
        // Stops the case here if there is no API error, since the next lines dereference the
        // pointer.
        ASSERT_NE(apiErrorOf(result), nullptr);
        EXPECT_EQ(apiErrorOf(result)->status, c.status);
        EXPECT_EQ(apiErrorOf(result)->code, c.code);
        EXPECT_EQ(apiErrorOf(result)->message, c.message);
    }
}

TEST_F(ApiClientTest, FailsBeforeAnyAnswerWithStatusMinusOne) {
    // The transport itself fails, so there is no HTTP status to report; -1 marks that, and the
    // transport's own message is passed on.
    transport.handler = [](const HttpRequest&) {
        return native::Result<HttpResponse>(native::Error{"Connection refused"});
    };
    const auto offline = client.request("/v1/quota", KestroAPIMethod::GET);
    ASSERT_NE(apiErrorOf(offline), nullptr);
    EXPECT_EQ(apiErrorOf(offline)->status, -1);
    EXPECT_EQ(apiErrorOf(offline)->message, "Connection refused");

    const auto badPath = client.request("/v1/x y", KestroAPIMethod::GET);
    ASSERT_NE(apiErrorOf(badPath), nullptr);
    EXPECT_EQ(apiErrorOf(badPath)->description(), "Kestro API -1 BAD_URL: Invalid path: /v1/x y");
    // The one request is the refused connection above. The path with a space was rejected before
    // it reached the transport.
    EXPECT_EQ(transport.sent().size(), 1u);
}

TEST_F(ApiClientTest, TreatsAnAnswerWithoutDataAsADecodingFailure) {
    const std::string deep = R"({"data":)" + std::string(100000, '[') + std::string(100000, ']') + "}";
    // Each body comes with status 200, so the failure is about its content: empty, no data, null
    // data, not an object, not JSON, or nested too deep.
    for (const std::string& body :
         {std::string(), std::string(R"({"meta":{}})"), std::string(R"({"data":null})"), std::string("[1]"),
          std::string("not json"), deep}) {
        SCOPED_TRACE(body.substr(0, 40));
        transport.handler = [&](const HttpRequest&) { return answer(200, body); };
        const auto result = client.request("/v1/quota", KestroAPIMethod::GET);
        ASSERT_FALSE(result.ok());
        // The error can be one of several types, and callers can tell a bad body from a server
        // refusal by which one it holds.
        EXPECT_TRUE(std::holds_alternative<DecodingError>(result.error()));
    }
}

TEST_F(ApiClientTest, RepeatsWithTheTokenAnotherProgramStoredWithoutRefreshing) {
    secrets.put("kestro.jwt", "old");
    secrets.put("kestro.refresh", "r-1");
    // Reading the token first puts "old" in the cache. The next put then changes the store behind
    // the cache, so the client starts out with an outdated token.
    ASSERT_EQ(access.readToken(), "old");  // cached
    secrets.put("kestro.jwt", "new");      // the desktop app refreshed the pair
    transport.handler = [](const HttpRequest& r) {
        return bearerOf(r) == "Bearer new" ? answer(200, R"({"data":{"email":"a@b"}})") : answer(401, "");
    };

    const auto me = client.call<MeResponse>("/v1/auth/me", KestroAPIMethod::GET);
    ASSERT_TRUE(me.ok());
    EXPECT_EQ(me->email, "a@b");
    // A refresh token was available, so no refresh means that the store was reread first. The two
    // requests are the rejected one and its repeat.
    EXPECT_EQ(transport.countPath("/v1/auth/overlay/refresh"), 0);
    EXPECT_EQ(transport.sent().size(), 2u);
}

TEST_F(ApiClientTest, WithoutARefreshTokenReportsTheServersUnauthorizedAnswer) {
    secrets.put("kestro.jwt", "old");
    // An empty refresh token must act like a missing one; the null entry stands for the missing
    // case. The list type is spelled out because the two elements have different types.
    for (const char* refreshToken : std::initializer_list<const char*>{"", nullptr}) {
        if (refreshToken) {
            secrets.put("kestro.refresh", refreshToken);
        } else {
            secrets.items.erase("kestro.refresh");
        }
        transport.handler = [](const HttpRequest&) { return answer(401, R"({"code":"TOKEN_EXPIRED"})"); };
        const auto result = client.request("/v1/auth/me", KestroAPIMethod::GET);
        ASSERT_NE(apiErrorOf(result), nullptr);
        EXPECT_EQ(apiErrorOf(result)->status, 401);
        // The caller gets the server's own code, not an error about the refresh that could not be
        // tried.
        EXPECT_EQ(apiErrorOf(result)->code, "TOKEN_EXPIRED");
        EXPECT_EQ(transport.countPath("/v1/auth/overlay/refresh"), 0);
    }
    // With an empty body the code falls back to the status.
    transport.handler = [](const HttpRequest&) { return answer(401, ""); };
    EXPECT_EQ(apiErrorOf(client.request("/v1/auth/me", KestroAPIMethod::GET))->code, "HTTP_401");
}

TEST_F(ApiClientTest, RefreshesOnceAndRepeatsWithTheNewToken) {
    secrets.put("kestro.jwt", "old");
    secrets.put("kestro.refresh", "r-1");
    transport.handler = [](const HttpRequest& r) {
        // The refresh path is handled before the token check, because the exchange is made while
        // the access token is still the rejected one.
        if (r.url.ends_with("/v1/auth/overlay/refresh")) {
            EXPECT_EQ(Json::parse(*r.body), Json::parse(R"({"refreshToken":"r-1"})"));
            return answer(200, R"({"data":{"accessToken":"new"}})");  // no refresh token: keep the old one
        }
        return bearerOf(r) == "Bearer new" ? answer(200, R"({"data":{}})") : answer(401, "");
    };
    ASSERT_TRUE(client.request("/v1/auth/me", KestroAPIMethod::GET).ok());
    EXPECT_EQ(transport.countPath("/v1/auth/overlay/refresh"), 1);
    EXPECT_EQ(secrets.item("kestro.jwt"), "new");
    // The answer held no new refresh token. Overwriting the old one with nothing would make the
    // next refresh impossible.
    EXPECT_EQ(secrets.item("kestro.refresh"), "r-1");
}

TEST_F(ApiClientTest, ReportsASecond401InsteadOfLooping) {
    secrets.put("kestro.jwt", "old");
    secrets.put("kestro.refresh", "r-1");
    transport.handler = [](const HttpRequest& r) {
        if (r.url.ends_with("/refresh"))
            return answer(200, R"({"data":{"accessToken":"new","refreshToken":"r-2"}})");
        // Even the new token is rejected, which would loop forever if each 401 led to another
        // refresh.
        return answer(401, R"({"code":"REVOKED"})");
    };
    const auto result = client.request("/v1/auth/me", KestroAPIMethod::GET);
    ASSERT_NE(apiErrorOf(result), nullptr);
    EXPECT_EQ(apiErrorOf(result)->code, "REVOKED");
    // The original request and one repeat. The new pair is stored all the same, so "r-2" replaces
    // the refresh token that was used up.
    EXPECT_EQ(transport.countPath("/v1/auth/me"), 2);
    EXPECT_EQ(secrets.item("kestro.refresh"), "r-2");
}

TEST_F(ApiClientTest, TwoRequestsRejectedTogetherShareOneRefresh) {
    secrets.put("kestro.jwt", "old");
    secrets.put("kestro.refresh", "r-1");
    // The handler runs on both request threads, so the count is guarded by this mutex.
    std::mutex m;
    std::condition_variable cv;
    int rejectedInFlight = 0;
    transport.handler = [&](const HttpRequest& r) {
        if (r.url.ends_with("/refresh")) {
            // Refresh tokens rotate: a second exchange of "r-1" would sign the user out.
            const bool first = Json::parse(*r.body)["refreshToken"] == "r-1";
            return first ? answer(200, R"({"data":{"accessToken":"new","refreshToken":"r-2"}})")
                         : answer(401, R"({"code":"INVALID_REFRESH_TOKEN"})");
        }
        // Repeats carry the new token and return before the wait, so they do not take part in the
        // count.
        if (bearerOf(r) == "Bearer new") return answer(200, R"({"data":{}})");
        // Hold both answers until both requests carry the old token.
        std::unique_lock lock(m);
        ++rejectedInFlight;
        cv.notify_all();
        // Without this wait one request could finish its refresh before the other was sent, and
        // the race would not be tested. The count never goes down, so both threads get past the
        // condition. The time limit keeps the test from hanging if the second request never comes.
        cv.wait_for(lock, std::chrono::seconds(5), [&] { return rejectedInFlight >= 2; });
        return answer(401, "");
    };

    bool ok1 = false;
    bool ok2 = false;
    std::thread a([&] { ok1 = client.request("/v1/quota", KestroAPIMethod::GET).ok(); });
    std::thread b([&] { ok2 = client.request("/v1/auth/me", KestroAPIMethod::GET).ok(); });
    // Both threads write to locals of this test, so they must end before the results are read.
    a.join();
    b.join();

    EXPECT_TRUE(ok1);
    EXPECT_TRUE(ok2);
    // Whichever request comes second must use the token the first one obtained. A second exchange
    // would show up here as a count of 2.
    EXPECT_EQ(transport.countPath("/v1/auth/overlay/refresh"), 1);
    EXPECT_EQ(secrets.item("kestro.refresh"), "r-2");
}

TEST_F(ApiClientTest, SendsAStoredTokenWithoutItsLineBreakAndNeverInjectsHeaderLines) {
    transport.handler = [](const HttpRequest&) { return answer(200, R"({"data":{}})"); };
    // Whitespace around a token is trimmed. A token with a space or line break inside, or with
    // nothing left after trimming, is not sent: the third case would otherwise add a header line
    // of its own.
    const std::pair<const char*, const char*> cases[] = {
        {"tok-1\n", "Bearer tok-1"},
        {"  tok-1\r\n", "Bearer tok-1"},
        {"tok\r\nX-Admin: 1", ""},
        {"tok 1", ""},
        {"\n", ""},
    };
    for (const auto& [stored, header] : cases) {
        SCOPED_TRACE(stored);
        secrets.put("kestro.jwt", stored);
        // Drops the token cached by the previous case. Clearing the requests next makes index 0
        // this case's request.
        access.reload();
        transport.requests.clear();
        // A token that cannot be sent does not fail the call; the request goes out without it.
        ASSERT_TRUE(client.request("/v1/quota", KestroAPIMethod::GET).ok());
        EXPECT_EQ(bearerOf(transport.sent().at(0)), header);
    }
}

class InsecureBaseTest : public ApiClientTest {
  protected:
    // Plain http to a host that is not loopback, the case in which tokens are held back.
    InsecureBaseTest() : ApiClientTest("http://api.example.test") {}
};

TEST_F(InsecureBaseTest, NeverSendsTokensInClearTextToAnotherHost) {
    secrets.put("kestro.jwt", "tok");
    // With a refresh token stored, the 401 would normally lead to a refresh, so a single request
    // shows that the refresh was held back.
    secrets.put("kestro.refresh", "r-1");
    transport.handler = [](const HttpRequest&) { return answer(401, ""); };
    const auto result = client.request("/v1/auth/me", KestroAPIMethod::GET);
    ASSERT_NE(apiErrorOf(result), nullptr);
    EXPECT_EQ(apiErrorOf(result)->status, 401);
    ASSERT_EQ(transport.sent().size(), 1u) << "no refresh: it would carry the refresh token in clear text";
    EXPECT_EQ(transport.sent()[0].header("Authorization"), nullptr);
}

TEST(BearerTransport, IsSentOverHttpsAndToLoopbackHttp) {
    // Loopback is accepted as an IPv4 address, by name and as a bracketed IPv6 address, each with
    // a port.
    for (const char* base :
         {"https://api.example.test", "http://127.0.0.1:8787", "http://localhost:9", "http://[::1]:9"}) {
        SCOPED_TRACE(base);
        // The base address is fixed at construction, so each case builds its own stack instead of
        // using a fixture.
        testing::OverlayStack stack(base);
        stack.secrets.put("kestro.jwt", "tok");
        stack.transport.handler = [](const HttpRequest&) { return answer(200, R"({"data":{}})"); };
        ASSERT_TRUE(stack.client.request("/v1/auth/me", KestroAPIMethod::GET).ok());
        EXPECT_EQ(bearerOf(stack.transport.sent().at(0)), "Bearer tok");
    }
}

}  // namespace
}  // namespace kestro::overlay
