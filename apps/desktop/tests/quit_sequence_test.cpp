// Quitting while the page may hold unsaved text: wait for the page's answer up to a
// deadline, and let a second quit end the program at once.
#include "quit_sequence.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace kd = kestro::desktop;

namespace {

// The page, the clock and the program's end, as the sequence sees them.
struct World {
    std::vector<std::function<void()>> pendingAnswers;  // one per question to the page
    bool answerAtOnce = false;
    std::function<void()> timerExpired;
    int timerMs = 0;
    int timersCancelled = 0;
    int exits = 0;

    kd::QuitSequence sequence{kd::QuitSequence::Hooks{
        [this](std::function<void()> answered) {
            if (answerAtOnce) {
                answered();
            } else {
                pendingAnswers.push_back(std::move(answered));
            }
        },
        [this](int ms, std::function<void()> expired) -> std::function<void()> {
            timerMs = ms;
            timerExpired = std::move(expired);
            return [this] { ++timersCancelled; };
        },
        [this] { ++exits; },
    }};
};

}  // namespace

TEST(QuitSequence, TheFirstQuitAsksThePageAndWaitsForItsAnswer) {
    World w;
    w.sequence.request();
    EXPECT_EQ(w.pendingAnswers.size(), 1u);
    EXPECT_EQ(w.timerMs, kd::QuitSequence::kDefaultWaitMs);
    EXPECT_EQ(w.exits, 0);
    EXPECT_TRUE(w.sequence.waiting());

    w.pendingAnswers[0]();
    EXPECT_EQ(w.exits, 1);
    EXPECT_EQ(w.timersCancelled, 1);
    EXPECT_TRUE(w.sequence.exited());

    w.timerExpired();  // a deadline that fires anyway changes nothing
    w.sequence.request();
    EXPECT_EQ(w.exits, 1);
}

TEST(QuitSequence, APageThatDoesNotAnswerIsGivenUpOnAtTheDeadline) {
    World w;
    w.sequence.request();
    w.timerExpired();
    EXPECT_EQ(w.exits, 1);
    w.pendingAnswers[0]();  // the answer comes too late
    EXPECT_EQ(w.exits, 1);
}

TEST(QuitSequence, ASecondQuitWhileWaitingEndsAtOnce) {
    World w;
    w.sequence.request();
    w.sequence.request();
    EXPECT_EQ(w.exits, 1);
    EXPECT_EQ(w.timersCancelled, 1);
    EXPECT_EQ(w.pendingAnswers.size(), 1u) << "the page is asked once";
    w.sequence.request();
    w.pendingAnswers[0]();
    EXPECT_EQ(w.exits, 1);
}

TEST(QuitSequence, WithoutAPageToAskTheProgramEndsAtOnce) {
    World w;
    w.answerAtOnce = true;
    w.sequence.request();
    EXPECT_EQ(w.exits, 1);
    EXPECT_EQ(w.timersCancelled, 1);
    EXPECT_TRUE(w.sequence.exited());
}
