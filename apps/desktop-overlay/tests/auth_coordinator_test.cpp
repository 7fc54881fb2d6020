// Browser sign-in: the state, the callback, the exchange and the session check.
#include "core/auth_coordinator.h"

#include <gtest/gtest.h>

#include "core/url.h"
#include "fakes.h"

namespace kestro::overlay {
namespace {

using testing::answer;
using testing::bearerOf;

// Sign-in runs here from the page URL, through the callback and code exchange, to the session
// check, against an in-memory secret store and a scripted transport. A test opens a sign-in, feeds
// a callback or code to the coordinator, then reads the outcome from secrets, settings, logLines
// and changes. The order matters: a callback counts only while the state of an opened sign-in is
// pending. The OverlayStack base is built before auth, so the client, stores and settings that
// auth receives already exist.
class AuthTest : public ::testing::Test, protected testing::OverlayStack {
  protected:
    AuthTest()
        : auth(client, access, refresh, settings,
               KestroEndpoint{"https://api.example.test", "https://app.example.test"},
               [this](const std::string& line) { logLines.push_back(line); }) {
        auth.onAuthChanged = [this] { ++changes; };
    }

    // The state of a started sign-in.
    std::string startSignIn() {
        // Starts a real sign-in as a side effect, so a second call replaces the first state. Keep
        // the returned value instead of calling again.
        const auto url = parseUrl(auth.openSignIn());
        return *firstQueryValue(queryItems(*url->query), "state");
    }

    // Declared before auth because its callbacks write to logLines and changes: members are built
    // in declaration order and destroyed in reverse, so both outlive the coordinator.
    std::vector<std::string> logLines;
    int changes = 0;
    AuthCoordinator auth;
};

TEST_F(AuthTest, OpensTheOverlayAuthPageWithTheRedirectAndAFreshState) {
    const std::string url = auth.openSignIn();
    const std::string state = *auth.pendingState();
    EXPECT_EQ(url,
              "https://app.example.test/overlay-auth?redirect_uri=kestrooverlay%3A%2F%2Fauth&state=" + state);
    EXPECT_EQ(state.size(), 22u);
    EXPECT_NE(startSignIn(), state) << "a new sign-in replaces the pending state";
}

TEST(SignInState, IsUrlSafeBase64WithoutPadding) {
    std::array<std::uint8_t, 16> bytes;
    // Three such bytes split into the 6-bit values 62, 63, 47 and 59, which standard Base64 writes
    // as "+/v7", so both characters that must be replaced do occur.
    bytes.fill(0xFB);  // encodes to "+" and "/" in standard Base64
    const std::string state = AuthCoordinator::encodeState(bytes);
    // 16 bytes are 128 bits, and at 6 bits a character that takes 22 characters once the padding
    // is dropped.
    EXPECT_EQ(state.size(), 22u);
    EXPECT_EQ(state.find_first_of("+/="), std::string::npos) << state;
    EXPECT_NE(AuthCoordinator::encodeState(secureRandomBytes()),
              AuthCoordinator::encodeState(secureRandomBytes()));
}

TEST_F(AuthTest, AcceptsOnlyTheCallbackOfThePendingSignInOnce) {
    const std::string mismatch = "KestroOverlay: overlay-auth state mismatch — ignoring callback";
    // With no pending state, whatever state arrives counts as a mismatch.
    EXPECT_EQ(auth.acceptCallback("kestrooverlay://auth?code=c1&state=anything"), std::nullopt);
    EXPECT_EQ(logLines, std::vector<std::string>{mismatch}) << "no sign-in was started";

    const std::string state = startSignIn();
    logLines.clear();
    // A wrong state and a missing one both count as mismatches, one log line for each.
    EXPECT_EQ(auth.acceptCallback("kestrooverlay://auth?code=c1&state=other"), std::nullopt);
    EXPECT_EQ(auth.acceptCallback("kestrooverlay://auth?code=c1"), std::nullopt);
    EXPECT_EQ(logLines.size(), 2u);
    EXPECT_EQ(auth.acceptCallback("kestrooverlay://auth?code=&state=" + state), std::nullopt);
    EXPECT_EQ(auth.acceptCallback("kestro://auth?code=c1&state=" + state), std::nullopt);
    EXPECT_EQ(auth.acceptCallback("kestrooverlay://auth"), std::nullopt);
    EXPECT_EQ(logLines.size(), 2u) << "an empty code, another scheme or no query is ignored silently";

    // This still succeeds after five rejected callbacks, so a rejection must not use up the
    // pending state. The scheme matches in upper case too, and the code is percent-decoded: c%2B1
    // becomes c+1.
    EXPECT_EQ(auth.acceptCallback("KESTROOVERLAY://auth?code=c%2B1&state=" + state), "c+1");
    EXPECT_EQ(auth.pendingState(), std::nullopt);
    EXPECT_EQ(auth.acceptCallback("kestrooverlay://auth?code=c1&state=" + state), std::nullopt)
        << "used once";
}

TEST_F(AuthTest, ExchangeStoresBothTokensAndCachesTheAccount) {
    // One handler serves both requests, told apart by the URL's ending. The account request must
    // already carry "Bearer acc", so the new access token has to be in use before the account is
    // fetched.
    transport.handler = [](const HttpRequest& r) {
        if (r.url.ends_with("/v1/auth/overlay/exchange")) {
            EXPECT_EQ(Json::parse(*r.body), Json::parse(R"({"code":"c1"})"));
            return answer(200, R"({"data":{"accessToken":"acc","refreshToken":"ref","expiresIn":3600}})");
        }
        EXPECT_EQ(bearerOf(r), "Bearer acc");
        return answer(200,
                      R"({"data":{"id":"u1","email":"ana@kestro.test","plan":"spark","trialEndsAt":null}})");
    };
    EXPECT_TRUE(auth.exchange("c1"));
    EXPECT_EQ(secrets.item("kestro.jwt"), "acc");
    EXPECT_EQ(secrets.item("kestro.refresh"), "ref");
    EXPECT_EQ(auth.signedInEmail(), "ana@kestro.test");
    EXPECT_EQ(settings.accountPlan(), "spark");
    EXPECT_EQ(settings.accountTrialEndsAt(), std::nullopt);
    EXPECT_TRUE(auth.isSignedIn());
    EXPECT_GE(changes, 1);
}

TEST_F(AuthTest, AFailedExchangeStoresNothingAndLogsWhy) {
    transport.handler = [](const HttpRequest&) {
        return answer(400, R"({"code":"INVALID_CODE","message":"The sign-in code is invalid."})");
    };
    EXPECT_FALSE(auth.exchange("c1"));
    EXPECT_FALSE(secrets.has("kestro.jwt"));
    EXPECT_EQ(logLines.at(0),
              "KestroOverlay: overlay-auth exchange failed — Kestro API 400 INVALID_CODE: The sign-in code "
              "is invalid.");
}

TEST_F(AuthTest, WithoutASecretServiceStaysSignedOutAndSaysWhy) {
    // The server accepts the code in this test and only the storing fails, because a non-empty
    // failure makes the fake's get, set and remove calls fail.
    secrets.failure = "Secret Service error: Could not connect: No such file or directory";
    transport.handler = [](const HttpRequest&) { return answer(200, R"({"data":{"accessToken":"acc"}})"); };
    EXPECT_FALSE(auth.exchange("c1"));
    EXPECT_FALSE(auth.isSignedIn());
    EXPECT_EQ(access.lastFailure(), secrets.failure);
    EXPECT_NE(logLines.at(0).find("could not be stored"), std::string::npos);
}

TEST_F(AuthTest, A401ThatSurvivesTheRefreshSignsOut) {
    secrets.put("kestro.jwt", "acc");
    secrets.put("kestro.refresh", "ref");
    settings.cacheAccount("ana@kestro.test", "pro", "2026-12-31");
    // Any request gets a 401, including an attempt to refresh, so the session cannot be recovered
    // and both tokens go together with the cached account.
    transport.handler = [](const HttpRequest&) { return answer(401, ""); };
    EXPECT_FALSE(auth.refreshState());
    EXPECT_FALSE(secrets.has("kestro.jwt"));
    EXPECT_FALSE(secrets.has("kestro.refresh"));
    EXPECT_EQ(settings.accountEmail(), std::nullopt);
    EXPECT_EQ(settings.accountPlan(), std::nullopt);
}

TEST_F(AuthTest, ANetworkFailureKeepsTheSessionButForgetsTheEmail) {
    secrets.put("kestro.jwt", "acc");
    transport.handler = [](const HttpRequest&) {
        return answer(200, R"({"data":{"email":"ana@kestro.test"}})");
    };
    // The first check has to succeed so that there is an email to forget after the transport
    // starts failing.
    ASSERT_TRUE(auth.refreshState());
    transport.handler = [](const HttpRequest&) {
        return native::Result<HttpResponse>(native::Error{"Could not resolve host"});
    };
    // False here means that the session could not be confirmed, not that it ended: the token and
    // the email cached in settings stay, and only signedInEmail is emptied.
    EXPECT_FALSE(auth.refreshState());
    EXPECT_EQ(secrets.item("kestro.jwt"), "acc");
    EXPECT_EQ(settings.accountEmail(), "ana@kestro.test");
    EXPECT_EQ(auth.signedInEmail(), std::nullopt);
    EXPECT_TRUE(auth.isSignedIn());
}

}  // namespace
}  // namespace kestro::overlay
