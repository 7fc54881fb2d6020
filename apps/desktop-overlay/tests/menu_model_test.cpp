/*
 * Checks the tray menu that buildMenu derives from a MenuState: the order of entries, their icons,
 * actions and enabled flags. The tests set the fields they care about, leave the rest at their
 * defaults and look at the items by position or by label prefix. Positions count separators and
 * optional status lines, so a new line near the top shifts the indexes used below.
 */
#include "core/menu_model.h"

#include <gtest/gtest.h>

namespace kestro::overlay {
namespace {

// Flattens the menu to its labels, with "-" for a separator, so that one comparison covers both
// the order and the absence of extra entries. Icons, actions and enabled flags are lost here and
// need their own checks.
std::vector<std::string> labels(const MenuState& state) {
    std::vector<std::string> out;
    for (const auto& item : buildMenu(state)) out.push_back(item.separator() ? "-" : item.label);
    return out;
}

// Returns the first item whose label starts with the prefix, or nullptr. rfind with position 0 can
// match only at the start. The pointer leads into the caller's vector, so the result of buildMenu
// must be kept in a variable while it is used.
const MenuItem* find(const std::vector<MenuItem>& items, const std::string& prefix) {
    for (const auto& item : items) {
        if (item.label.rfind(prefix, 0) == 0) return &item;
    }
    return nullptr;
}

QuotaFeatureUsage words(std::int64_t used, std::optional<std::int64_t> limit) { return {used, limit, "words"}; }

TEST(TrayMenu, ASignedOutUntrustedStartShowsEveryWayIn) {
    MenuState state;
    state.apiHost = "api.kestro.ai";
    state.trusted = false;
    state.preferencesAvailable = true;
    EXPECT_EQ(labels(state), (std::vector<std::string>{"Kestro Overlay", "Not signed in", "Connected · api.kestro.ai",
                                                       "-", "Open Kestro", "Select text, then press  Super+Shift+D",
                                                       "Enable Accessibility…", "Sign in to Kestro…", "Preferences…",
                                                       "-", "Quit Kestro"}));
    const auto items = buildMenu(state);
    // Indexes include separators: 3 and 9 are the "-" lines, so 10 is Quit Kestro.
    EXPECT_FALSE(items[0].enabled);
    EXPECT_EQ(items[1].icon, kStatusIconOff);
    // Signed out, the connection line keeps its "Connected" text but shows the off icon.
    EXPECT_EQ(items[2].icon, kStatusIconOff);
    EXPECT_FALSE(items[5].enabled) << "the shortcut hint is not a command";
    EXPECT_EQ(items[6].action, MenuAction::openAccessibility);
    EXPECT_EQ(items[7].action, MenuAction::signIn);
    EXPECT_EQ(items[8].action, MenuAction::openPreferences);
    EXPECT_EQ(items[10].action, MenuAction::quit);
}

TEST(TrayMenu, SignedInTrustedOverPlansAndUsage) {
    struct Case {
        std::optional<std::string> email;
        std::optional<std::string> plan;
        std::optional<QuotaFeatureUsage> usage;
        std::string signedInLine;
        std::optional<std::string> wordsLine;
        std::string planLine;
        MenuAction planAction;
    };
    const Case cases[] = {
        {"ana@kestro.test", "free", words(1200, 3000), "Signed in · ana@kestro.test", "Words · 1200 / 3000",
         "Upgrade plan…", MenuAction::upgradePlan},
        {"ana@kestro.test", "spark", words(0, 50000), "Signed in · ana@kestro.test", "Words · 0 / 50000",
         "Upgrade plan…", MenuAction::upgradePlan},
        // Over the limit still shows the true numbers.
        {"b@kestro.test", "pro", words(120000, 100000), "Signed in · b@kestro.test", "Words · 120000 / 100000",
         "Manage plan…", MenuAction::managePlan},
        // Max is above Pro: it manages, it never upgrades to Pro.
        {"c@kestro.test", "max", words(5, std::nullopt), "Signed in · c@kestro.test", std::nullopt, "Manage plan…",
         MenuAction::managePlan},
        // No e-mail known (the state check failed for a reason other than 401), no plan cached,
        // no usage (metering suspended or no quota yet).
        {std::nullopt, std::nullopt, std::nullopt, "Signed in", std::nullopt, "Upgrade plan…",
         MenuAction::upgradePlan},
        {"", "enterprise", std::nullopt, "Signed in", std::nullopt, "Upgrade plan…", MenuAction::upgradePlan},
    };
    for (const auto& c : cases) {
        MenuState state;
        state.signedIn = true;
        state.email = c.email;
        state.apiHost = "127.0.0.1";
        state.plan = c.plan;
        state.wordUsage = c.usage;
        state.preferencesAvailable = true;
        const auto items = buildMenu(state);
        const std::string name = c.plan.value_or("(none)");
        EXPECT_EQ(items[1].label, c.signedInLine) << name;
        EXPECT_EQ(items[1].icon, kStatusIconOk) << name;
        EXPECT_EQ(items[2].icon, kStatusIconOk) << name;
        const MenuItem* wordsItem = find(items, "Words · ");
        if (c.wordsLine) {
            // The pointer is dereferenced next, hence ASSERT; a failure leaves the whole test and
            // skips the remaining cases.
            ASSERT_NE(wordsItem, nullptr) << name;
            EXPECT_EQ(wordsItem->label, *c.wordsLine) << name;
            EXPECT_FALSE(wordsItem->enabled) << name;
        } else {
            EXPECT_EQ(wordsItem, nullptr) << name;
        }
        const MenuItem* planItem = find(items, c.planLine);
        ASSERT_NE(planItem, nullptr) << name;
        EXPECT_EQ(planItem->action, c.planAction) << name;
        // The expected plan entry was found above, so this rules out the other one beside it.
        EXPECT_EQ(find(items, "Upgrade plan…") != nullptr && find(items, "Manage plan…") != nullptr, false) << name;
        EXPECT_EQ(find(items, "Sign in to Kestro…"), nullptr) << name;
        EXPECT_EQ(find(items, "Enable Accessibility…"), nullptr) << name;
    }
}

TEST(TrayMenu, SignedOutShowsNoPlanOrUsageEvenWhenStale) {
    MenuState state;
    state.plan = "pro";
    // signedIn stays at its default, so a cached plan and usage alone must not bring their lines
    // back.
    state.wordUsage = words(10, 3000);
    const auto items = buildMenu(state);
    EXPECT_EQ(find(items, "Words · "), nullptr);
    EXPECT_EQ(find(items, "Manage plan…"), nullptr);
    EXPECT_EQ(find(items, "Upgrade plan…"), nullptr);
}

TEST(TrayMenu, MissingPiecesStayVisibleAndSayWhy) {
    MenuState state;
    state.apiHost = "—";
    state.keyringProblem = "no Secret Service";
    const auto items = buildMenu(state);
    EXPECT_EQ(items[2].label, "Connected · —");
    // The keyring line takes index 3, where the first separator stands in the first test's menu.
    EXPECT_EQ(items[3].label, "Keyring unavailable: no Secret Service");
    EXPECT_FALSE(items[3].enabled);
    // The prefix also finds a longer label, which the last check requires: the disabled entry must
    // carry more than "Preferences…".
    const MenuItem* prefs = find(items, "Preferences…");
    ASSERT_NE(prefs, nullptr);
    EXPECT_FALSE(prefs->enabled);
    EXPECT_NE(prefs->label, "Preferences…") << "a disabled entry says what is missing";
}

}  // namespace
}  // namespace kestro::overlay
