// The shell's keyboard-language watch on an X display in a GNOME session (inside
// scripts/desktop-session, Xvfb -noreset): XKB answers while GNOME's input-source
// settings list no sources, GNOME's current source answers once they do.
#include <gio/gio.h>
#include <gtest/gtest.h>

// After gtest: Xlib defines macros such as None that gtest uses as names.
#include <X11/XKBlib.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "kestro/native/platform/keyboard_language_watch.h"
#include "support/gsettings_sources.h"

namespace {

using kestro::native::testing::sourceList;
using kestro::native::testing::spinUntil;

using Language = std::optional<std::string>;

// Runs the main context for `ms` milliseconds, so late events would arrive.
void spinFor(int ms) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < until) g_main_context_iteration(nullptr, FALSE);
}

void lockGroup(Display* display, unsigned group) {
    XkbLockGroup(display, XkbUseCoreKbd, group);
    XSync(display, False);
}

TEST(KeyboardLanguageOnX11, GnomeSettingsTakeOverFromXkbWhileTheyListSources) {
    ASSERT_EQ(std::system("setxkbmap -layout us,ru"), 0);
    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    lockGroup(display, 0);
    GSettings* settings = g_settings_new("org.gnome.desktop.input-sources");

    auto watch = kestro::native::openKeyboardLanguageWatch();
    ASSERT_TRUE(watch);
    std::vector<Language> events;
    watch->onChange([&](Language language) { events.push_back(std::move(language)); });
    EXPECT_EQ(watch->currentLanguage(), Language("en"));

    // No GNOME sources: every group switch is announced, as XKB sees it.
    lockGroup(display, 1);
    ASSERT_TRUE(spinUntil([&] { return !events.empty() && events.back() == Language("ru"); }));
    EXPECT_EQ(watch->currentLanguage(), Language("ru"));

    // GNOME's sources take over; a group switch no longer changes the answer and
    // is not announced.
    g_settings_set_value(settings, "sources", sourceList({{"xkb", "us"}, {"ibus", "hangul"}}));
    g_settings_set_value(settings, "mru-sources", sourceList({{"ibus", "hangul"}}));
    ASSERT_TRUE(spinUntil([&] { return events.back() == Language("ko"); }));
    const size_t seen = events.size();
    lockGroup(display, 0);
    spinFor(200);
    EXPECT_EQ(events.size(), seen);
    EXPECT_EQ(watch->currentLanguage(), Language("ko"));

    // Without sources again XKB answers, and its switches are announced again.
    g_settings_set_value(settings, "sources", sourceList({}));
    ASSERT_TRUE(spinUntil([&] { return events.size() == seen + 1; }));
    EXPECT_EQ(events.back(), Language("en"));
    lockGroup(display, 1);
    ASSERT_TRUE(spinUntil([&] { return events.back() == Language("ru"); }));

    lockGroup(display, 0);
    XCloseDisplay(display);
    g_object_unref(settings);
    (void)std::system("setxkbmap -layout us");
}

}  // namespace

int main(int argc, char** argv) {
    // Before any GSettings use: the memory backend keeps the test off the user's
    // settings; the session counts as GNOME.
    ::setenv("GSETTINGS_BACKEND", "memory", 1);
    ::setenv("XDG_CURRENT_DESKTOP", "GNOME", 1);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
