// The X CLIPBOARD through GTK. Change detection asks the X server for the owner
// rather than waiting for events, so the copy wait needs no main loop: a change is a
// new owner that this process did not set.
#pragma once

#include <X11/Xlib.h>
#include <gtk/gtk.h>

#include "core/desktop.h"

namespace kestro::overlay {

class GtkClipboardBackend final : public Clipboard {
  public:
    explicit GtkClipboardBackend(Display* display);

    ClipboardSnapshot save() override;
    void restore(const ClipboardSnapshot& snapshot) override;
    void clear() override;
    void setText(const std::string& text) override;
    int timesTextServed() override { return served_; }
    std::optional<std::string> text() override;
    std::uint64_t changeCount() override;

  private:
    // After our own change: the owner we set is not a change.
    void noteOwnChange();

    GtkClipboard* clipboard_;
    Display* display_;
    Atom atom_;
    Window lastOwner_ = 0;
    std::uint64_t changes_ = 0;
    // The text of the last setText and how often it was fetched.
    std::string text_;
    int served_ = 0;
};

}  // namespace kestro::overlay
