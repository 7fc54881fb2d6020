/*
 * Drives one OnboardingState through sync calls as its two steps, accessibility and sign-in, are
 * completed and undone elsewhere. The calls build on each other, because sync reports a change
 * against what the previous call stored, so their order matters.
 */
#include "core/onboarding.h"

#include <gtest/gtest.h>

namespace kestro::overlay {
namespace {

TEST(Onboarding, StepsTickAsTheUserCompletesThemElsewhere) {
    OnboardingState state;
    EXPECT_TRUE(needsOnboarding(false, true));
    EXPECT_TRUE(needsOnboarding(true, false));
    EXPECT_FALSE(needsOnboarding(true, true));

    EXPECT_FALSE(state.sync(false, false)) << "nothing changed";
    EXPECT_EQ(state.closeLabel(), "Close");
    EXPECT_FALSE(state.showsRestartCaption()) << "only after the user pressed Open Settings";
    state.openedSettings();
    EXPECT_TRUE(state.showsRestartCaption());

    EXPECT_TRUE(state.sync(true, false)) << "accessibility turned on: the menu is rebuilt";
    EXPECT_FALSE(state.showsRestartCaption());
    EXPECT_FALSE(state.sync(true, false)) << "no rebuild on every tick";
    EXPECT_EQ(state.closeLabel(), "Close");

    EXPECT_FALSE(state.sync(true, true)) << "signing in is not an accessibility change";
    EXPECT_EQ(state.closeLabel(), "Done");

    // Turned off again elsewhere: the step un-ticks and the menu offers it again.
    EXPECT_TRUE(state.sync(false, true));
    EXPECT_EQ(state.closeLabel(), "Close");
    // The press of Open Settings is still remembered, so the caption returns as soon as
    // accessibility is off.
    EXPECT_TRUE(state.showsRestartCaption());
}

}  // namespace
}  // namespace kestro::overlay
