// Preferences: the JSON file, the language reset, the account cache and plan rules.
#include "core/settings.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace kestro::overlay {
namespace {

namespace fs = std::filesystem;

// Gives each test its own directory, named after the process id and the test, so runs side by side
// do not touch each other's file. SetUp deletes leftovers but does not create the directory: the
// first test relies on the store creating the missing parents when it saves.
class PreferencesFileTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("kestro-prefs-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        file = dir / "KestroOverlay" / "preferences.json";
    }
    void TearDown() override { fs::remove_all(dir); }

    fs::path dir;
    fs::path file;
};

// The inner block destroys the first store before the second one opens the same file, so the
// values can only come from disk. The reading language was not set and shows its default, "ru".
TEST_F(PreferencesFileTest, KeepsValuesUnderTheirKeysAcrossRestarts) {
    {
        JsonFilePreferences prefs(file);
        Settings settings(prefs);
        settings.setText(keys::targetLanguage, "de");
        settings.setFlag(keys::applyImmediately, true);
        EXPECT_EQ(prefs.lastError(), "");
    }
    JsonFilePreferences again(file);
    Settings settings(again);
    EXPECT_EQ(settings.targetLanguage(), "de");
    EXPECT_TRUE(settings.applyImmediately());
    EXPECT_EQ(settings.readingLanguage(), "ru");

    std::ifstream in(file);
    const Json onDisk = Json::parse(in);
    // The key is spelled out instead of using the constant, so changing the constant's text fails
    // here; existing files would otherwise lose their values without notice.
    EXPECT_EQ(onDisk["kestro.overlay.targetLanguage"], "de");
    for (const auto& entry : fs::directory_iterator(file.parent_path())) {
        EXPECT_EQ(entry.path().filename(), "preferences.json") << "no temporary file is left behind";
    }
}

// Repeats the opening text, then the closing text: nested(3, "[", "]") gives "[[[]]]". With an
// object opener such as {"a": the innermost value is missing, so that text is not complete JSON.
std::string nested(std::size_t depth, const std::string& open, const std::string& close) {
    std::string text;
    text.reserve(depth * (open.size() + close.size()));
    for (std::size_t i = 0; i < depth; ++i) text += open;
    for (std::size_t i = 0; i < depth; ++i) text += close;
    return text;
}

// A file that cannot be used must cost nothing: the defaults apply, the reason is reported, and
// the old bytes survive under another name once a new value is saved. For the deep objects the
// expected reason is the depth, although their innermost value is missing too, so the depth has to
// be noticed before the parser reaches the middle.
TEST_F(PreferencesFileTest, MovesAnUnreadableFileAsideInsteadOfOverwritingIt) {
    struct Case {
        const char* name;
        std::string content;
        const char* why;
    } cases[] = {
        {"cut short", "{\"kestro.overlay.targetLanguage\": \"de\",", "not a JSON object"},
        {"an array", "[\"de\"]", "not a JSON object"},
        // Copying or writing such a value would overflow the stack at start.
        {"arrays 100,000 deep", "{\"k\":" + nested(100000, "[", "]") + "}", "nests deeper than 64 levels"},
        {"objects 100,000 deep", nested(100000, "{\"a\":", "}"), "nests deeper than 64 levels"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts each case with an empty directory, or files set aside by earlier cases would be
        // counted in kept.
        fs::remove_all(dir);
        fs::create_directories(file.parent_path());
        // The unnamed stream is closed at the end of this statement, so the content is on disk
        // before the store opens the file.
        std::ofstream(file) << c.content;
        JsonFilePreferences prefs(file);
        Settings settings(prefs);
        EXPECT_EQ(settings.targetLanguage(), "en");
        EXPECT_NE(prefs.lastError().find(c.why), std::string::npos) << prefs.lastError();
        settings.setText(keys::targetLanguage, "fr");

        int kept = 0;
        for (const auto& entry : fs::directory_iterator(file.parent_path())) {
            // Only the start of the name is matched, as the part after the dash is chosen by the
            // store.
            if (entry.path().filename().string().starts_with("preferences.json.unreadable-")) {
                std::ifstream in(entry.path());
                std::string text((std::istreambuf_iterator<char>(in)), {});
                EXPECT_EQ(text, c.content);
                ++kept;
            }
        }
        EXPECT_EQ(kept, 1);
        // A fresh store reads the original path again, which shows that the new value went to disk
        // and not just into the first store's memory.
        EXPECT_EQ(JsonFilePreferences(file).get(keys::targetLanguage), Json("fr"));
    }
}

// The limit is inclusive: exactly 64 levels load without an error. The language stands after the
// deep value, so reading has to go on past it.
TEST_F(PreferencesFileTest, ReadsAFileNestedToTheLimit) {
    fs::create_directories(file.parent_path());
    // 63 arrays inside the top-level object: 64 levels.
    std::ofstream(file) << "{\"deep\":" + nested(63, "[", "]") + ",\"kestro.overlay.targetLanguage\":\"de\"}";
    JsonFilePreferences prefs(file);
    EXPECT_EQ(prefs.lastError(), "");
    EXPECT_EQ(Settings(prefs).targetLanguage(), "de");
}

TEST(Settings, ResetsLanguagesThatAreNoLongerOffered) {
    struct Case {
        const char* key;
        Json stored;
        std::string expected;
    };
    // Each setting has its own list and its own fallback: "xx" as target becomes "en", while "pt"
    // as reading language becomes "ru". A value of the wrong type, the number 5, is treated like
    // an unknown language instead of failing.
    const Case cases[] = {
        {keys::targetLanguage, "xx", "en"},  {keys::targetLanguage, "uk", "uk"},
        {keys::targetLanguage, 5, "en"},     {keys::readingLanguage, "pt", "ru"},
        {keys::readingLanguage, "zh", "zh"}, {keys::sourceLanguage, "ja", ""},
        {keys::sourceLanguage, "ro", "ro"},  {keys::sourceLanguage, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " = " + c.stored.dump());
        MemoryPreferences prefs;
        prefs.set(c.key, c.stored);
        Settings settings(prefs);
        settings.resetUnsupportedLanguages();
        EXPECT_EQ(prefs.get(c.key), Json(c.expected));
    }
    MemoryPreferences empty;
    Settings(empty).resetUnsupportedLanguages();
    EXPECT_EQ(empty.get(keys::sourceLanguage), std::nullopt) << "an absent source language stays absent";
}

// The second call has no trial end and must delete the date stored by the first. If it merely
// skipped the missing value, the free account would keep the pro account's trial date.
TEST(Settings, CachesTheAccountAndRemovesWhatIsAbsent) {
    MemoryPreferences prefs;
    Settings settings(prefs);
    settings.cacheAccount("a@b", "pro", "2027-01-01");
    settings.cacheAccount("a@b", "free", std::nullopt);
    EXPECT_EQ(settings.accountPlan(), "free");
    EXPECT_EQ(prefs.get(keys::accountTrialEndsAt), std::nullopt);
    settings.clearAccount();
    EXPECT_EQ(settings.accountEmail(), std::nullopt);
}

TEST(PlanInfo, FollowsTheTierRulesOfEachPlan) {
    struct Case {
        std::optional<std::string> plan;
        const char* name;
        const char* highest;
        std::optional<std::string> sendsForNative;
        std::optional<std::string> sendsForSmart;
    };
    // A tier is sent only if the plan includes it. Spark asking for "native" sends nothing, not
    // the lower "smart", unlike effectiveQualityTier, which lowers the choice for display. An
    // unknown plan such as "enterprise" gets the rules of free.
    const Case cases[] = {
        {"pro", "Pro", "native", "native", "smart"},
        {"max", "Max", "native", "native", "smart"},
        {"spark", "Rurov", "smart", std::nullopt, "smart"},
        {"free", "Free", "fluent", std::nullopt, std::nullopt},
        {"enterprise", "Free", "fluent", std::nullopt, std::nullopt},
        {std::nullopt, "Free", "fluent", std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.plan.value_or("(none)"));
        EXPECT_EQ(PlanInfo::planName(c.plan), c.name);
        EXPECT_EQ(PlanInfo::highestTier(c.plan), c.highest);
        EXPECT_EQ(PlanInfo::tierToSend("native", c.plan), c.sendsForNative);
        EXPECT_EQ(PlanInfo::tierToSend("smart", c.plan), c.sendsForSmart);
        EXPECT_EQ(PlanInfo::tierToSend("", c.plan), std::nullopt);
    }
    EXPECT_EQ(PlanInfo::tierLabel(""), "Auto");
    EXPECT_EQ(PlanInfo::tierLabel("native"), "Native");
    // Each word gets a capital first letter and the rest is lowered, so an unknown tier still has
    // a readable label.
    EXPECT_EQ(PlanInfo::tierLabel("ultra FAST"), "Ultra Fast");
}

}  // namespace
}  // namespace kestro::overlay
