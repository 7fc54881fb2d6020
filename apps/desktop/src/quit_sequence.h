#pragma once
// What quitting does while the page may hold text that is not saved yet: the first
// request (the quit action, closing the main window, a termination signal) asks the
// page to save and waits for its answer up to a deadline; the answer or the deadline
// ends the program. A second request ends it at once: a writer who asks twice, or a
// session manager that insists, is not kept waiting.
#include <functional>

namespace kestro::desktop {

class QuitSequence {
  public:
    // Long enough for a save on a slow line or a local copy; short enough that a
    // logout does not stall on it.
    static constexpr int kDefaultWaitMs = 4000;

    struct Hooks {
        // Asks the page to save what is unsaved; calls `answered` once it has (or
        // never, when the page hangs).
        std::function<void(std::function<void()> answered)> askPageToSave;
        // Calls `expired` after `ms` on the window thread; the answer cancels it.
        std::function<std::function<void()>(int ms, std::function<void()> expired)> startTimer;
        // Ends the program; called exactly once.
        std::function<void()> exit;
    };

    explicit QuitSequence(Hooks hooks, int waitMs = kDefaultWaitMs);
    QuitSequence(const QuitSequence&) = delete;
    QuitSequence& operator=(const QuitSequence&) = delete;

    // A request to quit, from wherever it comes.
    void request();

    bool waiting() const { return state_ == State::waiting; }
    bool exited() const { return state_ == State::exited; }

  private:
    enum class State { running, waiting, exited };
    void exitNow();

    Hooks hooks_;
    int waitMs_;
    State state_ = State::running;
    std::function<void()> cancelTimer_;
};

}  // namespace kestro::desktop
