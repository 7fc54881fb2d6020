// Stored shortcuts, their display text and their registration.
#include "core/hotkeys.h"

#include <gtest/gtest.h>

#include "core/overlay_controller.h"
#include "fakes.h"
#include "overlay_fakes.h"

namespace kestro::overlay {
namespace {

using namespace testing;
using namespace CarbonModifiers;

// Shortcuts are checked from stored JSON through display text and X modifier bits to registration
// with a fake platform. A binding is a keysym plus a modifier mask, held in preferences under its
// slot's key, and applyHotkeys registers it under the slot's id. Only the panel slot has a
// default, so an action without a valid stored binding has no shortcut.
TEST(HotkeyBinding, DefaultsWithNothingStored) {
    MemoryPreferences prefs;
    EXPECT_EQ(hotkey(prefs, HotkeySlot::openPanel()), (HotkeyBinding{'d', command | shift}));
    for (OverlayAction a : kAllOverlayActions) EXPECT_FALSE(hotkey(prefs, HotkeySlot::forAction(a)));
    // 768 is command (256) plus shift (512).
    EXPECT_EQ(HotkeyFormatter::string('d', 768), "Shift+Super+D");
}

TEST(HotkeyBinding, StoredUnderTheSlotsKeysAsJson) {
    MemoryPreferences prefs;
    setHotkey(prefs, HotkeyBinding{'t', control | option}, HotkeySlot::forAction(OverlayAction::grammar));
    // The key code is the keysym of 't', 116, and the mask is control (4096) plus option (2048),
    // which makes 6144.
    EXPECT_EQ(prefs.get("kestro.overlay.hotkey.action.4"),
              Json::parse(R"({"keyCode":116,"modifiers":6144})"));
    setHotkey(prefs, HotkeyBinding{'k', command}, HotkeySlot::openPanel());
    EXPECT_EQ(hotkey(prefs, HotkeySlot::openPanel()), (HotkeyBinding{'k', command}));
    setHotkey(prefs, std::nullopt, HotkeySlot::openPanel());
    // Clearing removes the entry instead of storing a null, so the panel slot reads as its default
    // again.
    EXPECT_FALSE(prefs.get("kestro.overlay.hotkey.panel"));
    EXPECT_EQ(HotkeySlot::forAction(OverlayAction::save).hotkeyId(), 15);
    EXPECT_EQ(HotkeySlot::openPanel().hotkeyId(), 1);
}

TEST(HotkeyBinding, InvalidStoredDataFallsBack) {
    // The rows break one rule each: not an object, modifiers missing, a number given as text, a
    // negative key code, 4294967296 as the first value beyond 32 bits, a fraction, an array and a
    // null.
    const char* invalid[] = {R"("Super+D")",
                             R"({"keyCode":100})",
                             R"({"keyCode":"100","modifiers":768})",
                             R"({"keyCode":-1,"modifiers":768})",
                             R"({"keyCode":100,"modifiers":4294967296})",
                             R"({"keyCode":1.5,"modifiers":768})",
                             R"([100,768])",
                             "null"};
    for (const char* text : invalid) {
        MemoryPreferences prefs;
        prefs.set("kestro.overlay.hotkey.panel", Json::parse(text));
        prefs.set("kestro.overlay.hotkey.action.1", Json::parse(text));
        EXPECT_EQ(hotkey(prefs, HotkeySlot::openPanel()), kDefaultPanelHotkey) << text;
        EXPECT_FALSE(hotkey(prefs, HotkeySlot::forAction(OverlayAction::translate))) << text;
    }
}

TEST(HotkeyFormatter, ModifiersInFixedOrderThenTheKey) {
    EXPECT_EQ(HotkeyFormatter::string(keysym::space, control | option | shift | command),
              "Ctrl+Alt+Shift+Super+Space");
    // A keysym without a display name becomes "key" plus its decimal value: 0x6c1 gives key1729.
    // Letters show in upper case whichever case was stored.
    const std::pair<std::uint32_t, const char*> keys[] = {{'a', "A"},
                                                          {'D', "D"},
                                                          {'5', "5"},
                                                          {keysym::returnKey, "Enter"},
                                                          {keysym::tab, "Tab"},
                                                          {keysym::escape, "Esc"},
                                                          {'/', "/"},
                                                          {'\\', "\\"},
                                                          {'`', "`"},
                                                          {0xffc2, "F5"},
                                                          {0x1008ff13, "key269025043"},
                                                          {0x6c1, "key1729"}};
    for (const auto& [code, name] : keys) EXPECT_EQ(HotkeyFormatter::keyName(code), name) << code;
}

TEST(CarbonModifiers, ReadsXStateIgnoringLocksAndGroup) {
    // Shift + Lock + Control + Mod1 + Mod2 (NumLock) + Mod4, in the second layout group.
    EXPECT_EQ(from(0x01 | 0x02 | 0x04 | 0x08 | 0x10 | 0x40 | 0x2000), control | option | shift | command);
    EXPECT_EQ(toX(command | shift), 0x41u);
    // The Alt bit comes from the given roles, 0x80 here, and not from a fixed Mod1.
    EXPECT_EQ(toX(option, XModifierRoles{0x40, 0x80}), 0x80u) << "Alt on another modifier bit";
}

TEST(HotkeyBinding, PlainKeysAreNotGrabbedGlobally) {
    // Shift does not count as protection, since Shift plus a letter is ordinary typing. A function
    // key types no text and may stand alone.
    EXPECT_TRUE((HotkeyBinding{'d', command | shift}.safeToGrab()));
    EXPECT_FALSE((HotkeyBinding{'d', shift}.safeToGrab())) << "would swallow every capital D";
    EXPECT_FALSE((HotkeyBinding{'1', 0}.safeToGrab()));
    EXPECT_TRUE((HotkeyBinding{0xffc2, 0}.safeToGrab())) << "F5 alone";
}

// The controller takes the service, settings and preferences, so service is declared before it and
// the bases that supply the rest are built earlier still.
class ApplyHotkeysTest : public ::testing::Test, public OverlayStack, public FakePlatform {
  public:
    ApplyHotkeysTest()
        : service(client, settings),
          controller(platform(), service, settings, prefs, OverlayAccount{[] { return true; }, {}, {}}) {}

    KestroService service;
    OverlayController controller;
};

TEST_F(ApplyHotkeysTest, RegistersTheMenuAndStoredActionShortcutsAgainOnChange) {
    controller.applyHotkeys();
    ASSERT_EQ(hotkeys.registered.size(), 1u);
    // The registry is keyed by hotkey id, 1 for the panel. Its value pairs the binding with the
    // callback to run.
    EXPECT_EQ(hotkeys.registered.at(1).first, kDefaultPanelHotkey);

    setHotkey(prefs, HotkeyBinding{'p', control | option}, HotkeySlot::forAction(OverlayAction::paraphrase));
    setHotkey(prefs, HotkeyBinding{'x', shift}, HotkeySlot::forAction(OverlayAction::save));
    controller.applyHotkeys();
    EXPECT_EQ(hotkeys.registered.size(), 2u) << "Shift+X alone is refused";
    ASSERT_TRUE(hotkeys.registered.count(13));
    // Calling the stored callback stands for pressing the shortcut. No text is selected in the
    // fake platform, so the action ends in the error phase.
    hotkeys.registered.at(13).second();
    EXPECT_EQ(controller.viewModel().phase, Phase::error("Select some text, then press the shortcut"))
        << "the action shortcut captures first";

    setHotkey(prefs, std::nullopt, HotkeySlot::forAction(OverlayAction::paraphrase));
    // Stored changes take effect only through applyHotkeys, which must also drop registrations
    // whose binding is gone.
    controller.applyHotkeys();
    EXPECT_EQ(hotkeys.registered.size(), 1u) << "a cleared shortcut is gone";
}

TEST_F(ApplyHotkeysTest, ShortcutTakenElsewhereIsSkipped) {
    // The fake identifies a combination by keysym * 65536 + modifiers: 100 * 65536 + 768 is
    // 6554368, the default panel shortcut.
    hotkeys.taken.insert(std::uint64_t{'d'} * 65536 + 768);
    controller.applyHotkeys();
    EXPECT_TRUE(hotkeys.registered.empty());
}

}  // namespace
}  // namespace kestro::overlay
