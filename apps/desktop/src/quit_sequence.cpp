#include "quit_sequence.h"

#include <utility>

namespace kestro::desktop {

QuitSequence::QuitSequence(Hooks hooks, int waitMs) : hooks_(std::move(hooks)), waitMs_(waitMs) {}

void QuitSequence::request() {
    switch (state_) {
        case State::running:
            state_ = State::waiting;
            cancelTimer_ = hooks_.startTimer(waitMs_, [this] { exitNow(); });
            // The page may answer at once (nothing to save, no page): then the program
            // ends inside this call.
            hooks_.askPageToSave([this] { exitNow(); });
            return;
        case State::waiting:
            exitNow();
            return;
        case State::exited:
            return;
    }
}

void QuitSequence::exitNow() {
    if (state_ == State::exited) return;  // a late answer after the deadline, or the reverse
    state_ = State::exited;
    if (cancelTimer_) {
        auto cancel = std::move(cancelTimer_);
        cancelTimer_ = nullptr;
        cancel();
    }
    hooks_.exit();
}

}  // namespace kestro::desktop
