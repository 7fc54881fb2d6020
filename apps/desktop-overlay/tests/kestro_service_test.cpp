// The writing services: limits, request typing, hints, tiers and grammar matches.
#include "core/kestro_service.h"

#include <gtest/gtest.h>

#include "core/text.h"
#include "fakes.h"

namespace kestro::overlay {
namespace {

using testing::answer;

// Requests from the writing service pass through the real client to a scripted transport, which
// keeps the JSON body in lastBody and answers with reply. A test sets settings, keyboard or reply,
// calls the service, then checks the result and the body sent. The handler and the keyboard
// callback read these members at call time, so changes between calls take effect. Language
// mapping, request typing and grammar edits are checked as plain functions without the fixture.
class ServiceTest : public ::testing::Test, protected testing::OverlayStack {
  protected:
    ServiceTest() : service(client, settings, [this] { return keyboard; }) {
        secrets.put("kestro.jwt", "tok");
        transport.handler = [this](const HttpRequest& r) {
            // A request without a body resets lastBody to null, so fields from an earlier request
            // cannot satisfy a later check.
            lastBody = r.body ? Json::parse(*r.body) : Json();
            return answer(200, reply);
        };
    }

    std::optional<InputSource> keyboard;
    KestroService service;
    std::string reply = R"({"data":{"variants":[{"text":"hola"}]}})";
    Json lastBody;
};

TEST_F(ServiceTest, LimitsCountUtf16CodeUnits) {
    // The limit is inclusive: 2000 units pass and 2001 do not.
    EXPECT_TRUE(service.translate(std::string(2000, 'a'), "es").ok());
    const auto tooLong = service.translate(std::string(2001, 'a'), "es");
    ASSERT_FALSE(tooLong.ok());
    EXPECT_EQ(describe(tooLong.error()), "Selection is too long (max 2000 characters). Select less text.");

    std::string emoji;
    for (int i = 0; i < 1000; ++i) emoji += "😀";  // 2 units each, 4 bytes each
    // 1000 emoji make exactly 2000 units. Counting bytes would give 4000 and refuse them, while
    // counting code points would let the extra "a" below through.
    EXPECT_TRUE(service.translate(emoji, "es").ok());
    EXPECT_FALSE(service.translate(emoji + "a", "es").ok());
    EXPECT_EQ(describe(service.saveVocab(std::string(1001, 'a'), std::nullopt).error()),
              "Selection is too long (max 1000 characters). Select less text.");
    EXPECT_FALSE(service.paraphrase(std::string(5001, 'a')).ok());
    // The two are the 2000 letters and the 1000 emoji, so the length check has to come before the
    // request.
    EXPECT_EQ(transport.sent().size(), 2u) << "nothing too long is sent";
}

TEST(RequestType, FollowsWordCountAndPunctuation) {
    // Surrounding blanks do not count. Two words and twelve words are a phrase, thirteen are a
    // sentence, and a final "!" or "?" makes a sentence of just two words.
    const std::pair<const char*, const char*> cases[] = {
        {"Hello", "word"},
        {"  Hello\t", "word"},
        {"good morning", "phrase"},
        {"Hi there!", "sentence"},
        {"is it?", "sentence"},
        {"one two three four five six seven eight nine ten eleven twelve thirteen", "sentence"},
        {"one two three four five six seven eight nine ten eleven twelve", "phrase"},
    };
    for (const auto& [text, type] : cases) EXPECT_EQ(requestType(text), type) << text;
}

TEST_F(ServiceTest, VocabularyModeUsesItsOwnThresholds) {
    reply = R"({"data":{"id":"v1"}})";
    // Six words are still a phrase here and seven are a sentence, whereas requestType allows a
    // phrase of twelve.
    ASSERT_EQ(*service.saveVocab("a b c d e f", "x"), "v1");
    EXPECT_EQ(lastBody["mode"], "phrase");
    EXPECT_EQ(lastBody["sourceLang"], "auto");
    EXPECT_EQ(lastBody["targetLang"], "en");
    EXPECT_EQ(lastBody["origin"], "overlay_save");
    EXPECT_EQ(lastBody["translation"], "x");
    (void)service.saveVocab("a b c d e f g", std::nullopt);
    EXPECT_EQ(lastBody["mode"], "sentence");
    // An absent translation leaves the field out instead of sending null.
    EXPECT_FALSE(lastBody.contains("translation"));
}

TEST_F(ServiceTest, SendsTheStoredTierOnlyWhenThePlanAllowsIt) {
    settings.setText(keys::qualityTier, "native");
    settings.cacheAccount("a@b", "spark", std::nullopt);
    ASSERT_TRUE(service.translate("Hello", "es").ok());
    // The stored tier stays in settings and is merely left out of the request, so the change to
    // "pro" below brings it back without storing it again.
    EXPECT_FALSE(lastBody.contains("tier"));
    settings.cacheAccount("a@b", "pro", std::nullopt);
    ASSERT_TRUE(service.translate("Hello", "es").ok());
    EXPECT_EQ(lastBody["tier"], "native");
    reply = R"({"data":{"variants":[{"text":"Good day."}]}})";
    ASSERT_EQ(*service.paraphrase("Hi."), "Good day.");
    // The whole body is compared, so an unexpected extra field fails the test as well.
    EXPECT_EQ(lastBody, Json::parse(R"({"text":"Hi.","mode":"formal","variants_count":1,"tier":"native"})"));
}

TEST_F(ServiceTest, HintsTheKeyboardLanguageOnlyWithoutASourceLanguage) {
    keyboard = InputSource{"br(abnt2)", {"pt-BR"}};
    ASSERT_TRUE(service.translate("Olá", "en").ok());
    EXPECT_EQ(lastBody["client_hint"],
              Json::parse(R"({"keyboard_language":"pt","surface":"desktop_overlay_macos"})"));
    EXPECT_FALSE(lastBody.contains("source_language"));
    EXPECT_EQ(lastBody["request_type"], "word");
    EXPECT_EQ(lastBody["variants"], 1);

    // The keyboard is still set at this point, which shows that a stored source language
    // suppresses the hint.
    settings.setText(keys::sourceLanguage, "uk");
    ASSERT_TRUE(service.translate("Привіт", "en").ok());
    EXPECT_EQ(lastBody["source_language"], "uk");
    EXPECT_FALSE(lastBody.contains("client_hint"));

    // An empty source language counts as none. With no keyboard either, the request carries no
    // hint.
    settings.setText(keys::sourceLanguage, "");
    keyboard.reset();
    ASSERT_TRUE(service.translate("Hi", "en").ok());
    EXPECT_FALSE(lastBody.contains("client_hint"));
}

TEST(InputSourceLanguage, MapsLayoutsThenFallsBackToTheFirstLanguage) {
    // The variant in parentheses is ignored, so "ru(phonetic)" maps without a language list.
    EXPECT_EQ(languageCodeForInputSource({"ru(phonetic)", {}}), "ru");
    EXPECT_EQ(languageCodeForInputSource({"ua", {"uk"}}), "uk");
    // "xx" has no mapping, so the first language decides: it is lower-cased and cut at "-" or "_",
    // giving "pt" for "PT_br". A leading separator is skipped, and a three-letter code is
    // accepted. "english" is too long and "d3" has a digit, so both give no language.
    EXPECT_EQ(languageCodeForInputSource({"xx", {"PT_br"}}), "pt");
    EXPECT_EQ(languageCodeForInputSource({"xx", {"-fil-PH"}}), "fil");
    EXPECT_EQ(languageCodeForInputSource({"xx", {"english"}}), std::nullopt);
    EXPECT_EQ(languageCodeForInputSource({"xx", {"d3"}}), std::nullopt);
    EXPECT_EQ(languageCodeForInputSource({"xx", {}}), std::nullopt);
}

TEST_F(ServiceTest, FallsBackToTranslationsAndRejectsEmptyResults) {
    // A variant with empty text counts as missing, so the search goes on to translations.
    reply = R"({"data":{"variants":[{"text":""}],"translations":[{"text":"hallo"}]}})";
    EXPECT_EQ(*service.translate("hello", "de"), "hallo");
    reply = R"({"data":{"variants":[],"translations":[{"text":""}]}})";
    EXPECT_EQ(describe(service.translate("hello", "de").error()), "The service returned an empty result.");
    reply = R"({"data":{"variants":[]}})";
    EXPECT_FALSE(service.paraphrase("hello").ok());
}

TEST_F(ServiceTest, CheckoutSendsAnUpperCaseRequestKeyAndNeedsAUrl) {
    reply = R"({"data":{"checkoutUrl":"https://pay.example.test/c/1"}})";
    EXPECT_EQ(*service.checkoutURL("pro"), "https://pay.example.test/c/1");
    const std::string key = lastBody["clientRequestKey"];
    // A UUID has 32 hex digits and 4 hyphens. Index 14 follows 8 digits, a hyphen, 4 digits and a
    // hyphen, and holds the version, 4 for a random one.
    EXPECT_EQ(key.size(), 36u);
    EXPECT_EQ(key, [&] {
        std::string upper = key;
        // The cast matters because std::toupper is undefined for negative values, which a plain
        // char can hold.
        for (auto& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        return upper;
    }());
    EXPECT_EQ(key[14], '4');
    (void)service.checkoutURL("pro");
    // A new key per call keeps two checkouts distinct.
    EXPECT_NE(lastBody["clientRequestKey"], key);
    // A successful status is not enough: the text must also parse as a URL.
    reply = R"({"data":{"checkoutUrl":"not a url"}})";
    EXPECT_FALSE(service.checkoutURL("pro").ok());
}

GrammarMatch match(std::int64_t offset, std::int64_t length, std::vector<std::string> replacements) {
    return {offset, length, std::nullopt, std::move(replacements)};
}

// Working from the highest offset down keeps the remaining offsets valid. In "Teh  cat" the two
// blanks at 3 shrink to one first, and then 0 to 3 still covers "Teh".
TEST(ApplyMatches, EditsFromTheEndInUtf16UnitsAndNeverBreaksText) {
    struct Case {
        const char* name;
        std::string text;
        std::vector<GrammarMatch> matches;
        std::string expected;
    };
    // In "a😀b" the emoji fills units 1 and 2, so an edit that starts at 2 or ends at 2 would split
    // the pair and is skipped. Equal offsets apply in list order, each to the text so far: "ab"
    // becomes "Xb", then "Yb", so sorting must be stable. Offset 1 plus INT64_MAX does not fit in
    // 64 bits, so the range check must not rely on that sum. The stray byte 0xff comes back as
    // U+FFFD, three bytes in UTF-8.
    const Case cases[] = {
        {"both offsets applied", "Teh  cat", {match(3, 2, {" "}), match(0, 3, {"The"})}, "The cat"},
        {"past the end skipped", "cat", {match(2, 2, {"x"}), match(0, 1, {"C"})}, "Cat"},
        {"no replacements ignored", "cat", {match(0, 1, {}), match(1, 1, {"u"})}, "cut"},
        {"negative offset skipped", "cat", {match(-1, 1, {"x"})}, "cat"},
        {"offsets after an emoji count two units", "😀 teh", {match(3, 3, {"the"})}, "😀 the"},
        {"a cut inside a surrogate pair is skipped", "a😀b", {match(2, 1, {"x"}), match(1, 1, {"y"})}, "a😀b"},
        {"a whole pair can be replaced", "a😀b", {match(1, 2, {":)"})}, "a:)b"},
        {"equal offsets keep server order", "ab", {match(0, 1, {"X"}), match(0, 1, {"Y"})}, "Yb"},
        {"huge values do not overflow", "ab", {match(1, INT64_MAX, {"x"})}, "ab"},
        {"broken input comes back as valid text",
         std::string("ab\xff"),
         {match(0, 1, {"A"})},
         "Ab\xEF\xBF\xBD"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string out = applyMatches(c.text, c.matches);
        EXPECT_EQ(out, c.expected);
        // Converting to UTF-16 and back replaces broken sequences, so only valid text comes
        // through unchanged.
        EXPECT_EQ(toUtf8(toUtf16(out)), out) << "result must be valid UTF-8";
    }
}

}  // namespace
}  // namespace kestro::overlay
