// Strict decoding of the server's answers and the shape of request bodies.
#include "core/wire.h"

#include <gtest/gtest.h>

#include <functional>

namespace kestro::overlay {
namespace {

// One row of the decoding table. With failureMentions null the decoder has to accept json;
// otherwise it has to throw a DecodeFailure whose text contains that string.
struct DecodeCase {
    const char* name;
    // Returns nothing, so decoders for unrelated result types fit in one array.
    std::function<void(const Json&)> decoder;
    const char* json;
    const char* failureMentions;  // nullptr: decodes
};

// Wraps decode<T> so that a row can name its target type. The decoded value is dropped: here only
// whether it throws counts, and KeepsTheValuesItRead looks at values.
template <typename T>
std::function<void(const Json&)> as() {
    return [](const Json& j) { (void)decode<T>(j); };
}

TEST(WireDecoding, AcceptsOptionalFieldsAbsentOrNullAndRejectsMissingOrMistypedRequiredOnes) {
    // The expected strings are paths into the input: "data" is the root, a dot enters a member and
    // [n] an array element. For {"variants":[{"confidence":1}]} the first variant lacks its text,
    // so the message must contain data.variants[0].text.
    const DecodeCase cases[] = {
        {"tokens without refresh token", as<OverlayTokens>(), R"({"accessToken":"a"})", nullptr},
        {"tokens with null optionals", as<OverlayTokens>(),
         R"({"accessToken":"a","refreshToken":null,"expiresIn":null})", nullptr},
        {"tokens with unknown keys", as<OverlayTokens>(), R"({"accessToken":"a","tokenType":"bearer"})",
         nullptr},
        {"tokens without access token", as<OverlayTokens>(), R"({"refreshToken":"r"})", "data.accessToken"},
        {"tokens with null access token", as<OverlayTokens>(), R"({"accessToken":null})", "data.accessToken"},
        {"expiresIn as text", as<OverlayTokens>(), R"({"accessToken":"a","expiresIn":"3600"})",
         "data.expiresIn"},
        {"expiresIn as fraction", as<OverlayTokens>(), R"({"accessToken":"a","expiresIn":1.5})",
         "data.expiresIn"},
        {"data not an object", as<MeResponse>(), R"("me")", "data"},
        {"empty me", as<MeResponse>(), R"({})", nullptr},
        {"quota without features", as<QuotaOverview>(), R"({"plan":"pro"})", "data.features"},
        {"quota unlimited feature", as<QuotaOverview>(),
         R"({"features":{"words":{"used":3,"unit":"words"}}})", nullptr},
        {"quota feature without unit", as<QuotaOverview>(), R"({"features":{"words":{"used":3}}})",
         "data.features.words.unit"},
        {"quota suspended as text", as<QuotaOverview>(), R"({"features":{},"meteringSuspended":"no"})",
         "meteringSuspended"},
        {"translate without variants", as<TranslateData>(), R"({"translations":[]})", "data.variants"},
        {"translate variant without text", as<TranslateData>(), R"({"variants":[{"confidence":1}]})",
         "data.variants[0].text"},
        {"translate with null translations", as<TranslateData>(), R"({"variants":[],"translations":null})",
         nullptr},
        {"paraphrase variants not a list", as<ParaphraseData>(), R"({"variants":{}})", "data.variants"},
        {"grammar match without replacements", as<GrammarData>(), R"({"matches":[{"offset":0,"length":1}]})",
         "replacements"},
        {"grammar replacement not text", as<GrammarData>(),
         R"({"matches":[{"offset":0,"length":1,"replacements":[1]}]})", "replacements[0]"},
        {"grammar with stats", as<GrammarData>(), R"({"matches":[],"stats":{"errors":2}})", nullptr},
        {"vocab without id", as<VocabSaveData>(), R"({"sourceText":"x"})", "data.id"},
        {"checkout without url", as<CheckoutResponse>(), R"({"checkoutId":"c"})", "data.checkoutUrl"},
        {"portal with message only", as<BillingPortalResponse>(), R"({"message":"none"})", nullptr},
    };
    for (const auto& c : cases) {
        // All rows share the assertions below, so a failure could not be told apart without the
        // row's name.
        SCOPED_TRACE(c.name);
        // Parsed outside the try, so only what the decoder throws can count as the expected
        // refusal.
        const Json value = Json::parse(c.json);
        if (!c.failureMentions) {
            EXPECT_NO_THROW(c.decoder(value));
            continue;
        }
        try {
            c.decoder(value);
            // Reached only if the decoder returned. The failure is not fatal, so the remaining
            // rows still run.
            ADD_FAILURE() << "decoded although it should not";
        } catch (const DecodeFailure& e) {
            // A substring check: rows may give a full path or just its telling end, such as
            // replacements[0]. An exception of another type is not caught here and fails the whole
            // test.
            EXPECT_NE(std::string(e.what()).find(c.failureMentions), std::string::npos) << e.what();
        }
    }
}

TEST(WireDecoding, KeepsTheValuesItRead) {
    const auto quota = decode<QuotaOverview>(Json::parse(
        R"({"plan":"spark","features":{"words":{"used":120,"limit":20000,"unit":"words"},"chat":{"used":1,"unit":"runs"}}})"));
    EXPECT_EQ(quota.plan, "spark");
    EXPECT_EQ(quota.features.at("words").limit, 20000);
    // The chat feature has no limit key. It must come back as no value, which callers can tell
    // from a limit of 0.
    EXPECT_FALSE(quota.features.at("chat").limit.has_value());
    const auto grammar = decode<GrammarData>(
        Json::parse(R"({"matches":[{"offset":4,"length":3,"message":"m","replacements":["the","then"]}]})"));
    EXPECT_EQ(grammar.matches.at(0).offset, 4);
    EXPECT_EQ(grammar.matches.at(0).replacements.at(1), "then");
}

TEST(WireEncoding, OmitsUnsetOptionalFields) {
    // Filled by position, so reordering the members of TranslateRequest changes what this builds.
    // The comparison is exact: an unset field written as null would fail just like a wrong value.
    TranslateRequest bare{"hi", "es", std::nullopt, "word", 1, std::nullopt, std::nullopt};
    EXPECT_EQ(encode(bare),
              Json::parse(R"({"text":"hi","target_language":"es","request_type":"word","variants":1})"));

    // Starts from the bare request, so tier and client_hint are the only differences.
    TranslateRequest hinted = bare;
    hinted.tier = "smart";
    hinted.client_hint = ClientHint{"pt", "desktop_overlay_macos"};
    EXPECT_EQ(encode(hinted)["client_hint"],
              Json::parse(R"({"keyboard_language":"pt","surface":"desktop_overlay_macos"})"));
    EXPECT_EQ(encode(hinted)["tier"], "smart");

    // The rule holds inside nested objects too: a hint without a keyboard language encodes to the
    // surface alone.
    EXPECT_EQ(encode(ClientHint{std::nullopt, "s"}), Json::parse(R"({"surface":"s"})"));
    EXPECT_EQ(
        encode(VocabSaveRequest{"w", "auto", "en", std::nullopt, "overlay_save", "word"}),
        Json::parse(
            R"({"sourceText":"w","sourceLang":"auto","targetLang":"en","origin":"overlay_save","mode":"word"})"));
}

}  // namespace
}  // namespace kestro::overlay
