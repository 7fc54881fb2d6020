// Timers on the GLib main loop of the window thread.
#pragma once

#include <map>

#include "core/desktop.h"

namespace kestro::overlay {

class GlibScheduler final : public Scheduler {
  public:
    ~GlibScheduler() override;
    void sleep(Millis duration) override;
    Handle after(Millis delay, std::function<void()> task) override;
    void cancel(Handle handle) override;

  private:
    struct Pending {
        GlibScheduler* self;
        Handle handle;
        std::function<void()> task;
    };
    Handle last_ = 0;
    std::map<Handle, unsigned> sources_;
};

}  // namespace kestro::overlay
