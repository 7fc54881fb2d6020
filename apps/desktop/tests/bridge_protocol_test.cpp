/*
 * Exercises the message format between the page and the native side on plain strings, with no web
 * view involved. Tests build call messages as JSON and pass them to readCall() with the expected
 * nonce and the app's URL prefix, which gives either a command with parsed arguments or a refusal.
 * The rest covers which addresses count as app pages, the JSON of replies, and which of the two
 * scripts may contain the nonce.
 */
#include "bridge_protocol.h"

#include <gtest/gtest.h>

#include <set>

namespace native = kestro::native;

namespace kb = kestro::desktop::bridge;
using Json = nlohmann::ordered_json;

TEST(BridgeProtocol, NoncesAreLongRandomHex) {
    std::set<std::string> seen;
    // A repeated nonce would leave the set with fewer than 50 members. At 64 hex digits, or 256
    // bits, a repeat by chance is not a practical concern.
    for (int i = 0; i < 50; ++i) {
        std::string n = kb::makeNonce();
        ASSERT_EQ(n.size(), 64u);
        EXPECT_EQ(n.find_first_not_of("0123456789abcdef"), std::string::npos);
        seen.insert(n);
    }
    EXPECT_EQ(seen.size(), 50u);
}

const std::string kPrefix = "kestro-app://app/";
const Json kAppTopFrame = {{"url", "kestro-app://app/documents/1"}, {"top", true}};

TEST(BridgeProtocol, CallsNeedTheExactNonce) {
    const std::string nonce = kb::makeNonce();
    // The arguments travel as JSON text inside a JSON string, so readCall() parses twice: first
    // the message, then args.
    auto message = [](const std::string& n) {
        return Json{{"nonce", n},
                    {"command", "set_checkout_active"},
                    {"args", R"({"active":true})"},
                    {"frame", kAppTopFrame}}
            .dump();
    };
    auto ok = kb::readCall(message(nonce), nonce, kPrefix);
    ASSERT_TRUE(ok.ok());
    EXPECT_EQ(ok.value().command, "set_checkout_active");
    EXPECT_EQ(ok.value().args, (Json{{"active", true}}));

    // The first four vary only the nonce: one digit short, one too many, right length but wrong,
    // and empty. The others have the nonce missing, a command or args of the wrong form, or no
    // JSON object at all.
    const std::string refused[] = {
        message(nonce.substr(0, 63)),
        message(nonce + "0"),
        message(std::string(64, '0')),
        message(""),
        Json{{"command", "set_checkout_active"}, {"args", "{}"}, {"frame", kAppTopFrame}}.dump(),
        Json{{"nonce", nonce}, {"command", 3}, {"frame", kAppTopFrame}}.dump(),
        Json{{"nonce", nonce}, {"command", "x"}, {"args", "{not json"}, {"frame", kAppTopFrame}}.dump(),
        "not json at all",
        "[]",
    };
    for (const auto& m : refused) {
        auto r = kb::readCall(m, nonce, kPrefix);
        ASSERT_FALSE(r.ok()) << m;
        // One text covers every cause, so the sender cannot tell which check failed.
        EXPECT_EQ(r.error().message, "rejected");
    }
    auto noArgs =
        kb::readCall(Json{{"nonce", nonce}, {"command", "keyboard_language"}, {"frame", kAppTopFrame}}.dump(),
                     nonce, kPrefix);
    ASSERT_TRUE(noArgs.ok());
    // Left-out arguments arrive as an object, not as null.
    EXPECT_TRUE(noArgs.value().args.is_object());
}

TEST(BridgeProtocol, CallsComeOnlyFromTheAppsOwnTopFrame) {
    const std::string nonce = kb::makeNonce();
    // A null frame stands for a message without the "frame" member.
    auto from = [&](const Json& frame) {
        Json m = {{"nonce", nonce}, {"command", "keyboard_language"}};
        if (!frame.is_null()) m["frame"] = frame;
        return kb::readCall(m.dump(), nonce, kPrefix);
    };
    EXPECT_TRUE(from(kAppTopFrame).ok());
    // Both conditions must hold: a URL under the prefix and a boolean true for "top". The string
    // "true" does not count.
    const Json refused[] = {
        nullptr,
        Json{{"url", "kestro-app://app/frame.html"}, {"top", false}},
        Json{{"url", "https://checkout.example/"}, {"top", true}},
        Json{{"url", "about:blank"}, {"top", true}},
        Json{{"url", "kestro-app://app/"}, {"top", "true"}},
        Json{{"url", "kestro-app://app/"}},
        Json{{"top", true}},
        Json("kestro-app://app/"),
    };
    for (const auto& frame : refused) EXPECT_FALSE(from(frame).ok()) << frame;
}

TEST(BridgeProtocol, OnlyTheAppsOwnOriginIsAnAppPage) {
    const std::string prefix = "kestro-app://app/";
    struct Case {
        const char* uri;
        bool app;
    } cases[] = {
        {"kestro-app://app/", true},
        {"kestro-app://app/documents/1?x#y", true},
        {"kestro-app://app", false},
        {"kestro-app://app.evil/", false},
        {"kestro-app://application/", false},
        {"kestro-app://other/", false},
        {"http://127.0.0.1:8787/", false},
        {"https://kestro.app/", false},
        {"about:blank", false},
        {"", false},
    };
    for (const auto& c : cases) EXPECT_EQ(kb::isAppPage(c.uri, prefix), c.app) << c.uri;
}

TEST(BridgeProtocol, RepliesCarryTheValueOrTheOneFailureText) {
    using kestro::native::Error;
    using kestro::native::Result;
    // Ordered JSON compares members in sequence, so "ok" has to come first in the reply.
    EXPECT_EQ(Json::parse(kb::encodeReply(native::Result<Json>(Json(nullptr)))),
              (Json{{"ok", true}, {"value", nullptr}}));
    EXPECT_EQ(
        Json::parse(kb::encodeReply(native::Result<Json>(native::Error{"keychain get error: \"locked\""}))),
        (Json{{"ok", false}, {"error", "keychain get error: \"locked\""}}));
}

TEST(BridgeProtocol, TheNonceAppearsOnlyInTheRelay) {
    const std::string nonce = kb::makeNonce();
    EXPECT_NE(kb::relayScript(nonce).find(nonce), std::string::npos);
    EXPECT_EQ(kb::pageScript().find(nonce), std::string::npos);
}
