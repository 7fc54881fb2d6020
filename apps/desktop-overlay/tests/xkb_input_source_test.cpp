// The XKB layout of the display (inside scripts/desktop-session, Xvfb -noreset).
#include "platform/linux/xkb_input_source.h"

#include <gtest/gtest.h>

// After gtest: Xlib defines macros such as None that gtest uses as names.
#include <X11/XKBlib.h>

#include <cstdlib>

namespace kestro::overlay {
namespace {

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
    auto source = currentXkbInputSource();
    ASSERT_TRUE(source.has_value());
    EXPECT_EQ(source->id, "us(intl)");
    EXPECT_EQ(languageCodeForInputSource(*source), "en");

    lockGroup(1);
    source = currentXkbInputSource();
    ASSERT_TRUE(source.has_value());
    EXPECT_EQ(source->id, "ru");

    lockGroup(2);
    EXPECT_EQ(languageCodeForInputSource(*currentXkbInputSource()), "uk");

    // A layout outside the overlay's own table: its language comes from the
    // system's layout registry.
    lockGroup(3);
    source = currentXkbInputSource();
    ASSERT_TRUE(source.has_value());
    EXPECT_EQ(source->id, "se");
    EXPECT_EQ(languageCodeForInputSource(*source), "sv");
    lockGroup(0);
    (void)std::system("setxkbmap -layout us");
}

TEST(XkbInputSource, IsUnknownWithoutADisplay) {
    ::setenv("DISPLAY", ":9999", 1);
    EXPECT_EQ(currentXkbInputSource(), std::nullopt);
}

}  // namespace
}  // namespace kestro::overlay
