// GNOME's input-source settings, written through GSettings' memory backend in a
// GNOME session without an X display: the keyboard language and its change events
// follow GNOME's current source.
#include <gio/gio.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "kestro/native/platform/gnome/input_sources.h"
#include "kestro/native/platform/keyboard_language_watch.h"
#include "support/gsettings_sources.h"

namespace {

using kestro::native::testing::sourceList;
using kestro::native::testing::spinUntil;

using kestro::native::InputSourceEntry;
using Language = std::optional<std::string>;

constexpr const char* kSchema = "org.gnome.desktop.input-sources";

// Lets every pending main-context work run.
void drain() {
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
}

class GnomeInputSources : public ::testing::Test {
  protected:
    void SetUp() override {
        GSettingsSchemaSource* installed = g_settings_schema_source_get_default();
        ASSERT_NE(installed, nullptr) << "no GSettings schemas are installed";
        GSettingsSchema* schema = g_settings_schema_source_lookup(installed, kSchema, TRUE);
        ASSERT_NE(schema, nullptr) << kSchema << " is not installed (package gsettings-desktop-schemas)";
        g_settings_schema_unref(schema);
        settings_ = g_settings_new(kSchema);
        for (const char* key : {"sources", "mru-sources", "current"}) g_settings_reset(settings_, key);
        drain();
    }
    void TearDown() override {
        if (settings_) {
            for (const char* key : {"sources", "mru-sources", "current"}) g_settings_reset(settings_, key);
            g_object_unref(settings_);
        }
    }

    void set(const char* key, GVariant* value) {
        ASSERT_TRUE(g_settings_set_value(settings_, key, value)) << key;
    }

    GSettings* settings_ = nullptr;
};

TEST_F(GnomeInputSources, TheWatchFollowsGnomesCurrentSource) {
    auto watch = kestro::native::openKeyboardLanguageWatch();
    ASSERT_TRUE(watch) << "a GNOME session without a display still has a watch";
    std::vector<Language> events;
    watch->onChange([&](Language language) { events.push_back(std::move(language)); });
    EXPECT_EQ(watch->currentLanguage(), std::nullopt) << "no sources configured and no display";

    // Configuring sources makes GNOME's first source the current one.
    set("sources", sourceList({{"xkb", "us"}, {"xkb", "ru+phonetic"}, {"ibus", "libpinyin"}, {"xkb", "gb"}}));
    ASSERT_TRUE(spinUntil([&] { return events.size() == 1; }));
    EXPECT_EQ(events.back(), Language("en"));

    // A switch to the input method.
    set("mru-sources", sourceList({{"ibus", "libpinyin"}, {"xkb", "us"}}));
    ASSERT_TRUE(spinUntil([&] { return events.size() == 2; }));
    EXPECT_EQ(events.back(), Language("zh"));
    EXPECT_EQ(watch->currentLanguage(), Language("zh"));

    // Rewriting the list without changing its first entry, or the old index, is no
    // switch; the next real switch is announced once.
    set("mru-sources", sourceList({{"ibus", "libpinyin"}, {"xkb", "us"}, {"xkb", "ru+phonetic"}}));
    set("current", g_variant_new_uint32(1));
    set("mru-sources", sourceList({{"xkb", "ru+phonetic"}, {"ibus", "libpinyin"}, {"xkb", "us"}}));
    ASSERT_TRUE(spinUntil([&] { return events.size() >= 3; }));
    drain();
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events.back(), Language("ru"));

    // Two layouts of the same language: each switch is announced.
    set("mru-sources", sourceList({{"xkb", "gb"}, {"xkb", "ru+phonetic"}}));
    ASSERT_TRUE(spinUntil([&] { return events.size() == 4; }));
    set("mru-sources", sourceList({{"xkb", "us"}, {"xkb", "gb"}}));
    ASSERT_TRUE(spinUntil([&] { return events.size() == 5; }));
    EXPECT_EQ(events[3], Language("en"));
    EXPECT_EQ(events[4], Language("en"));

    // An unknown input method has no language.
    set("sources", sourceList({{"ibus", "no-such-engine"}}));
    ASSERT_TRUE(spinUntil([&] { return events.size() == 6; }));
    EXPECT_EQ(events.back(), std::nullopt);

    // Without sources GNOME leaves the keyboard alone: the answer is XKB's again,
    // unknown here without a display.
    set("sources", sourceList({{"xkb", "de"}}));
    ASSERT_TRUE(spinUntil([&] { return events.size() == 7; }));
    EXPECT_EQ(events.back(), Language("de"));
    set("sources", sourceList({}));
    ASSERT_TRUE(spinUntil([&] { return events.size() == 8; }));
    EXPECT_EQ(events.back(), std::nullopt);
    EXPECT_EQ(watch->currentLanguage(), std::nullopt);
    drain();
    EXPECT_EQ(events.size(), 8u);
}

TEST_F(GnomeInputSources, TheOneShotReadingNamesTheSourceAndItsLanguage) {
    EXPECT_EQ(kestro::native::currentGnomeInputSource(), std::nullopt) << "no sources configured";

    set("sources", sourceList({{"xkb", "us"}, {"ibus", "hangul"}}));
    set("mru-sources", sourceList({{"ibus", "hangul"}}));
    auto source = kestro::native::currentGnomeInputSource();
    ASSERT_TRUE(source);
    EXPECT_EQ(source->source, (InputSourceEntry{"ibus", "hangul"}));
    EXPECT_EQ(source->language, Language("ko"));

    // Only a GNOME session's settings count.
    ::setenv("XDG_CURRENT_DESKTOP", "KDE", 1);
    EXPECT_EQ(kestro::native::currentGnomeInputSource(), std::nullopt);
    auto watch = kestro::native::openKeyboardLanguageWatch();
    EXPECT_FALSE(watch) << "neither GNOME nor a display";
    ::setenv("XDG_CURRENT_DESKTOP", "GNOME", 1);
}

}  // namespace

int main(int argc, char** argv) {
    // Before any GSettings use in this process: the memory backend keeps the tests
    // off the user's settings, and no display keeps XKB out of the answers.
    ::setenv("GSETTINGS_BACKEND", "memory", 1);
    ::setenv("XDG_CURRENT_DESKTOP", "GNOME", 1);
    ::unsetenv("DISPLAY");
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
