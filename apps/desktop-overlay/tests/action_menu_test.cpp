// What the panel's card shows in each phase, and where the panel goes.
#include "core/action_menu.h"

#include <gtest/gtest.h>

namespace kestro::overlay {
namespace {

// Checks two pure parts of the panel: the content built from a phase and its state, and the origin
// worked out from the pointer, the panel height and the work area. Buttons and rows are flattened
// to strings here, so one comparison covers their text, key hints and order.
std::vector<std::string> titles(const std::vector<PanelButton>& buttons) {
    std::vector<std::string> out;
    // A button without a title is shown by its symbol. The space is added even when the hint is
    // empty, which is why "Sign in " is expected with a trailing space.
    for (const auto& b : buttons) out.push_back(b.title.empty() ? b.symbol : b.title + " " + b.hint);
    return out;
}

TEST(ActionMenu, HeaderShowsTheSelectionOnOneLine) {
    // The limit is 60 characters: 100 are cut to 60 plus an ellipsis, while exactly 60 stay as
    // they are.
    EXPECT_EQ(headerTitle(std::string(100, 'a')), std::string(60, 'a') + "…");
    EXPECT_EQ(headerTitle(std::string(60, 'b')), std::string(60, 'b'));
    std::string cyrillic;
    // This letter takes two bytes in UTF-8, so a cut at 60 bytes would leave 30 letters.
    for (int i = 0; i < 70; ++i) cyrillic += "ж";
    std::string expected;
    for (int i = 0; i < 60; ++i) expected += "ж";
    EXPECT_EQ(headerTitle(cyrillic), expected + "…") << "characters, not bytes";
    // The ends are trimmed and each line break character becomes a space, so "\r\n" leaves two.
    EXPECT_EQ(headerTitle("\n  first line\nsecond\r\nthird \n"), "first line second  third");
    EXPECT_EQ(headerTitle(" \n\t"), "Kestro");
    EXPECT_EQ(headerTitle(""), "Kestro");
}

TEST(ActionMenu, LanguageBadge) {
    EXPECT_EQ(languageBadge("zh"), "🌐 ZH");
    // The code is a language, not a country: "uk" is Ukrainian. "zh" gets a globe instead of a
    // flag.
    EXPECT_EQ(languageBadge("uk"), "🇺🇦 UK");
    EXPECT_EQ(flagEmoji("he"), "🇮🇱");
    PanelState state;
    EXPECT_FALSE(panelContent(state).languageBadge);
}

TEST(ActionMenu, EachPhaseShowsExactlyItsButtons) {
    using A = OverlayAction;
    const std::pair<Phase, std::vector<std::string>> cases[] = {
        {Phase::loading(A::grammar), {}},
        {Phase::result(A::paraphrase, "x"), {"Apply ↵", "Copy ⇥", "Cancel esc"}},
        {Phase::result(A::translateRead, "x"), {"Save to vocab ↵"}},
        {Phase::error("oops"), {"xmark.circle.fill"}},
        {Phase::saved(), {}},
        {Phase::signedOut(), {"Sign in ", "Close "}},
        {Phase::needsPermission(), {"Open Settings ", "Close "}},
    };
    for (const auto& [phase, buttons] : cases) {
        EXPECT_EQ(titles(panelContent({phase, "sel", "en", false}).buttons), buttons) << describe(phase);
    }
    const auto menu = panelContent({Phase::menu(), "sel", std::nullopt, false});
    EXPECT_EQ(titles(menu.rows),
              (std::vector<std::string>{"Translate 1", "Translate (read) 2", "Paraphrase 3", "Fix grammar 4",
                                        "Save to vocab 5"}));
    EXPECT_EQ(panelContent({Phase::loading(A::grammar), "", {}, false}).title, "Checking grammar…");
}

TEST(ActionMenu, ReadResultShowsStatusOrPillNeverBoth) {
    const Phase read = Phase::result(OverlayAction::translateRead, "привет");
    // The last field says whether the text is already saved; if so, a status line replaces the
    // save button.
    const auto saved = panelContent({read, "hi", {}, true});
    EXPECT_EQ(saved.detail, "Saved to vocabulary");
    EXPECT_TRUE(saved.buttons.empty());
    const auto unsaved = panelContent({read, "hi", {}, false});
    EXPECT_EQ(unsaved.detail, "");
    EXPECT_EQ(unsaved.buttons.size(), 1u);
    EXPECT_EQ(unsaved.body, "привет");
}

TEST(PanelPosition, BelowRightOfThePointerInsideTheWorkArea) {
    const PanelRect screen{0, 0, 1280, 1024};
    // The panel sits 12 right of and 12 below the pointer: 100 + 12 = 112.
    EXPECT_EQ(panelOrigin({100, 100}, 200, screen), (PanelPoint{112, 112}));
    // 1270 + 12 would push the 320 wide panel off the screen, so it is held 8 from the edges, at
    // 952 and 816.
    EXPECT_EQ(panelOrigin({1270, 1020}, 200, screen), (PanelPoint{1280 - 320 - 8, 1024 - 200 - 8}));
    // -50 + 12 = -38 is raised to the margin of 8.
    EXPECT_EQ(panelOrigin({-50, -50}, 200, screen), (PanelPoint{8, 8}));
    const PanelRect second{1280, 24, 1024, 768};  // a second monitor under a top bar
    EXPECT_EQ(panelOrigin({1285, 30}, 100, second), (PanelPoint{1297, 42}));
    // The limits count from the area's own origin, giving 1976 and 684.
    EXPECT_EQ(panelOrigin({2300, 790}, 100, second), (PanelPoint{1280 + 1024 - 328, 24 + 768 - 108}));
    // With no work area nothing is clamped: 5 + 12 = 17.
    EXPECT_EQ(panelOrigin({5, 5}, 100, std::nullopt), (PanelPoint{17, 17}));
}

}  // namespace
}  // namespace kestro::overlay
