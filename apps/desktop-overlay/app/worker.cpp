/*
 * Runs queued tasks one at a time on a single thread, with lock_ guarding the queue and the stop
 * flag, and passes results back through the GLib main context.
 */
#include "worker.h"

#include <glib.h>

namespace kestro::overlay {

Worker::Worker() : thread_([this] { run(); }) {}

Worker::~Worker() {
    {
        std::lock_guard guard(lock_);
        stopping_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

void Worker::post(std::function<void()> task) {
    {
        std::lock_guard guard(lock_);
        tasks_.push_back(std::move(task));
    }
    wake_.notify_one();
}

void Worker::run() {
    for (;;) {
        std::function<void()> task;
        {
            std::unique_lock guard(lock_);
            wake_.wait(guard, [this] { return stopping_ || !tasks_.empty(); });
            if (stopping_) return;  // pending work is dropped at quit
            task = std::move(tasks_.front());
            tasks_.pop_front();
        }
        // Runs with the lock released, so a task can call post() itself without a deadlock.
        task();
    }
}

void Worker::onMain(std::function<void()> task) {
    auto* boxed = new std::function<void()>(std::move(task));
    // Called from the thread that already owns the main context, this runs the task before
    // returning instead of queuing it.
    g_main_context_invoke_full(
        nullptr, G_PRIORITY_DEFAULT,
        [](gpointer data) -> gboolean {
            (*static_cast<std::function<void()>*>(data))();
            return G_SOURCE_REMOVE;
        },
        boxed, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

}  // namespace kestro::overlay
