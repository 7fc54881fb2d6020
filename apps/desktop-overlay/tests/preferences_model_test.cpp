/*
 * Checks the display rules behind the preferences window and the recording of shortcuts. The model
 * tests pass a plan, a stored tier or a usage count to free functions and compare the returned
 * text, height or bar, so they need no window. The recorder test links three parts: preferences in
 * memory that hold the bindings, a fake registry of global shortcuts, and a callback that
 * registers the panel shortcut again. The recorder clears the registry on start, stores an
 * accepted combination, then runs the callback, and the test follows that order.
 */
#include "core/preferences_model.h"

#include <gtest/gtest.h>

#include "overlay_fakes.h"

namespace kestro::overlay {
namespace {

// The flag changes only the general tab, 640 with it and 410 without. The other six tabs are asked
// with both values and must give the same height, so a new dependence on the flag shows up here.
TEST(PreferencesModel, TabHeightsFollowTheTabAndTheAccount) {
    EXPECT_EQ(preferencesTabHeight(PreferencesTab::general, true), 640);
    EXPECT_EQ(preferencesTabHeight(PreferencesTab::general, false), 410);
    const std::pair<PreferencesTab, int> fixed[] = {{PreferencesTab::write, 345},      {PreferencesTab::read, 300},
                                                    {PreferencesTab::paraphrase, 320}, {PreferencesTab::grammar, 300},
                                                    {PreferencesTab::vocab, 350},      {PreferencesTab::about, 560}};
    for (const auto& [tab, height] : fixed) {
        EXPECT_EQ(preferencesTabHeight(tab, false), height);
        EXPECT_EQ(preferencesTabHeight(tab, true), height);
    }
}

TEST(PreferencesModel, PlanSectionAndQualityPickerPerPlanAndStoredTier) {
    struct Case {
        std::optional<std::string> plan;
        std::string stored;
        std::string effective;
        std::string name;
        std::string badge;
        std::string button;
    };
    // The stored tier is a wish that the plan caps: spark with "native" gets "smart", but spark
    // with "fluent" keeps the lower choice. An unknown value such as "bogus" counts as no choice
    // and gives the plan's highest tier, and a missing plan behaves like free. The badge names the
    // plan's highest tier, not the effective one, so pro with "smart" still shows "Native".
    const Case cases[] = {
        {"free", "", "fluent", "Free", "Fluent", "Upgrade to Pro"},
        {"free", "native", "fluent", "Free", "Fluent", "Upgrade to Pro"},
        {"spark", "", "smart", "Rurov", "Smart", "Upgrade to Pro"},
        {"spark", "fluent", "fluent", "Rurov", "Smart", "Upgrade to Pro"},
        {"spark", "native", "smart", "Rurov", "Smart", "Upgrade to Pro"},
        {"pro", "smart", "smart", "Pro", "Native", "Manage"},
        {"pro", "bogus", "native", "Pro", "Native", "Manage"},
        {"max", "", "native", "Max", "Native", "Manage"},
        {std::nullopt, "smart", "fluent", "Free", "Fluent", "Upgrade to Pro"},
    };
    for (const auto& c : cases) {
        const std::string name = c.plan.value_or("(none)") + "/" + c.stored;
        EXPECT_EQ(effectiveQualityTier(c.plan, c.stored), c.effective) << name;
        const auto section = planSection(c.plan);
        EXPECT_EQ(section.name, c.name) << name;
        EXPECT_EQ(section.badge, c.badge) << name;
        EXPECT_EQ(section.button, c.button) << name;
        EXPECT_EQ(section.manages, c.button == "Manage") << name;
    }
    // Names the cheapest plan that opens a tier. Fluent is in each plan of the table above, so
    // there is nothing to offer for it.
    EXPECT_EQ(planForLockedTier("native"), "pro");
    EXPECT_EQ(planForLockedTier("smart"), "spark");
    EXPECT_EQ(planForLockedTier("fluent"), std::nullopt);
}

// The text shows the true count, while the bar stops at full: 1200 of 1000 would be 1.2 and is
// drawn as 1.0, and 250 of 1000 gives 0.25. Without a limit there is no fraction to draw, so the
// bar is absent; a limit of 0 takes the same way out instead of dividing by zero.
TEST(PreferencesModel, UsageMeterOverAndUnderTheLimit) {
    EXPECT_EQ(usageMeterText({1200, 1000, "words"}), "1200 / 1000");
    const auto over = usageBar({1200, 1000, "words"});
    ASSERT_TRUE(over);
    EXPECT_DOUBLE_EQ(over->fraction, 1.0);
    EXPECT_TRUE(over->exhausted);
    const auto under = usageBar({250, 1000, "words"});
    ASSERT_TRUE(under);
    EXPECT_DOUBLE_EQ(under->fraction, 0.25);
    EXPECT_FALSE(under->exhausted);
    EXPECT_EQ(usageMeterText({70, std::nullopt, "words"}), "70 · Unlimited");
    EXPECT_FALSE(usageBar({70, std::nullopt, "words"}));
    EXPECT_FALSE(usageBar({0, 0, "words"})) << "a feature not in the plan draws no bar";
}

TEST(HotkeyRecorderTest, GlobalShortcutsAreReleasedWhileRecordingAndComeBackAfter) {
    MemoryPreferences prefs;
    testing::FakeHotKeys hotkeys;
    int reapplied = 0;
    // Reads the binding from the preferences when it is called, so the recorder has to store the
    // new combination before it calls back; otherwise the old shortcut would be registered again.
    HotkeyRecorder recorder(prefs, hotkeys, [&] {
        ++reapplied;
        hotkeys.registerHotKey(HotkeySlot::openPanel().hotkeyId(), *hotkey(prefs, HotkeySlot::openPanel()), [] {});
    });
    // Id 1 is the panel slot's id, which is why the checks below look up entry 1 after the
    // callback has registered by slot.
    hotkeys.registerHotKey(1, kDefaultPanelHotkey, [] {});

    recorder.start(HotkeySlot::openPanel());
    EXPECT_TRUE(hotkeys.registered.empty()) << "the combination being recorded must not open the panel";
    // Plain letters would swallow typing everywhere: refused, still recording.
    EXPECT_FALSE(recorder.key('k', CarbonModifiers::shift));
    EXPECT_TRUE(recorder.recording());
    EXPECT_FALSE(recorder.refusal().empty());
    EXPECT_EQ(reapplied, 0);

    const HotkeyBinding chosen{'k', CarbonModifiers::control | CarbonModifiers::option};
    // The additional bit 0x10000 must be dropped before storing, because the saved binding is
    // compared with the plain control and option combination.
    EXPECT_TRUE(recorder.key(chosen.keyCode, chosen.modifiers | 0x10000));
    EXPECT_FALSE(recorder.recording());
    EXPECT_EQ(hotkey(prefs, HotkeySlot::openPanel()), chosen);
    EXPECT_EQ(reapplied, 1);
    EXPECT_EQ(hotkeys.registered.at(1).first, chosen);

    // Escape cancels without a change, and the shortcuts come back.
    recorder.start(HotkeySlot::forAction(OverlayAction::grammar));
    // The result is true here as for an accepted key, since recording ends either way; false means
    // that the recorder still waits for a usable combination.
    EXPECT_TRUE(recorder.key(keysym::escape, 0));
    EXPECT_EQ(hotkey(prefs, HotkeySlot::forAction(OverlayAction::grammar)), std::nullopt);
    EXPECT_EQ(reapplied, 2);
    EXPECT_EQ(hotkeys.registered.count(1), 1u);
    recorder.cancel();
    EXPECT_EQ(reapplied, 2) << "cancelling when not recording changes nothing";
}

}  // namespace
}  // namespace kestro::overlay
