// The keyboard input source of the display: XKB, and GNOME's input-source settings in a
// GNOME session (inside scripts/desktop-session, Xvfb -noreset).
#include "platform/linux/xkb_input_source.h"

#include <gio/gio.h>
#include <gtest/gtest.h>

// After gtest: Xlib defines macros such as None that gtest uses as names.
#include <X11/XKBlib.h>

#include <cstdlib>

#include "support/gsettings_sources.h"

namespace kestro::overlay {
namespace {

using kestro::native::testing::sourceList;

void lockGroup(unsigned group) {
    Display* d = XOpenDisplay(nullptr);
    ASSERT_NE(d, nullptr);
    XkbLockGroup(d, XkbUseCoreKbd, group);
    XSync(d, False);
    XCloseDisplay(d);
}

TEST(XkbInputSource, FollowsTheActiveLayoutGroup) {
    ASSERT_EQ(std::system("setxkbmap -layout us,ru,ua,se -variant intl,,,"), 0);
    lockGroup(0);
    auto source = currentKeyboardInputSource();
    ASSERT_TRUE(source.has_value());
    EXPECT_EQ(source->id, "us(intl)");
    EXPECT_EQ(languageCodeForInputSource(*source), "en");

    lockGroup(1);
    source = currentKeyboardInputSource();
    ASSERT_TRUE(source.has_value());
    EXPECT_EQ(source->id, "ru");

    lockGroup(2);
    EXPECT_EQ(languageCodeForInputSource(*currentKeyboardInputSource()), "uk");

    // A layout outside the overlay's own table: its language comes from the
    // system's layout registry.
    lockGroup(3);
    source = currentKeyboardInputSource();
    ASSERT_TRUE(source.has_value());
    EXPECT_EQ(source->id, "se");
    EXPECT_EQ(languageCodeForInputSource(*source), "sv");
    lockGroup(0);
    (void)std::system("setxkbmap -layout us");
}

TEST(XkbInputSource, GnomesCurrentSourceComesFirstInAGnomeSession) {
    // Before this process's first GSettings use: the memory backend keeps the test off
    // the session's settings.
    ::setenv("GSETTINGS_BACKEND", "memory", 1);
    ::setenv("XDG_CURRENT_DESKTOP", "GNOME", 1);
    ASSERT_EQ(std::system("setxkbmap -layout us"), 0);
    GSettings* settings = g_settings_new("org.gnome.desktop.input-sources");
    g_settings_set_value(settings, "sources", sourceList({{"xkb", "ru+phonetic"}, {"ibus", "hangul"}}));

    auto source = currentKeyboardInputSource();
    ASSERT_TRUE(source.has_value());
    EXPECT_EQ(source->id, "ru(phonetic)");
    EXPECT_EQ(languageCodeForInputSource(*source), "ru");

    g_settings_set_value(settings, "mru-sources", sourceList({{"ibus", "hangul"}, {"xkb", "ru+phonetic"}}));
    source = currentKeyboardInputSource();
    ASSERT_TRUE(source.has_value());
    EXPECT_EQ(source->id, "hangul");
    EXPECT_EQ(languageCodeForInputSource(*source), "ko");

    // Without sources GNOME leaves the keyboard to XKB.
    g_settings_reset(settings, "sources");
    source = currentKeyboardInputSource();
    ASSERT_TRUE(source.has_value());
    EXPECT_EQ(source->id, "us");
    g_object_unref(settings);
    ::unsetenv("XDG_CURRENT_DESKTOP");
}

TEST(XkbInputSource, IsUnknownWithoutADisplay) {
    ::setenv("DISPLAY", ":9999", 1);
    EXPECT_EQ(currentKeyboardInputSource(), std::nullopt);
}

}  // namespace
}  // namespace kestro::overlay
