/*
 * Runs delayed tasks as one-shot GLib timeouts. sources_ maps each pending handle to its source,
 * and firing, cancel() or destruction takes it out. GLib deletes the Pending record whenever its
 * source is removed.
 */
#include "glib_scheduler.h"

#include <glib.h>

namespace kestro::overlay {

GlibScheduler::~GlibScheduler() {
    for (const auto& [handle, source] : sources_) g_source_remove(source);
}

void GlibScheduler::sleep(Millis duration) { g_usleep(static_cast<gulong>(duration.count()) * 1000); }

Scheduler::Handle GlibScheduler::after(Millis delay, std::function<void()> task) {
    const Handle handle = ++last_;
    auto* pending = new Pending{this, handle, std::move(task)};
    sources_[handle] = g_timeout_add_full(
        G_PRIORITY_DEFAULT, static_cast<guint>(delay.count()),
        [](gpointer data) -> gboolean {
            auto* p = static_cast<Pending*>(data);
            // Erased before the task runs, so a task that cancels its own handle finds nothing to
            // remove.
            p->self->sources_.erase(p->handle);
            p->task();
            return G_SOURCE_REMOVE;
        },
        pending, [](gpointer data) { delete static_cast<Pending*>(data); });
    return handle;
}

void GlibScheduler::cancel(Handle handle) {
    const auto it = sources_.find(handle);
    if (it == sources_.end()) return;
    g_source_remove(it->second);
    sources_.erase(it);
}

}  // namespace kestro::overlay
