// The overlay's one background thread: server calls and secret-store calls run here,
// in order, so the window thread never waits on the network or on a keyring prompt.
// Results come back to the window thread through `onMain`.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace kestro::overlay {

class Worker {
  public:
    Worker();
    ~Worker();
    Worker(const Worker&) = delete;
    Worker& operator=(const Worker&) = delete;

    void post(std::function<void()> task);

    // Runs `task` on the window thread's main loop (from any thread).
    static void onMain(std::function<void()> task);

  private:
    void run();

    std::mutex lock_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> tasks_;
    bool stopping_ = false;
    std::thread thread_;
};

}  // namespace kestro::overlay
