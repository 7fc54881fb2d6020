// What the overlay needs from the desktop it runs on, one small interface per
// facility: the accessibility bus, the X selections and synthetic keys, the
// clipboard, timers, key grabs while the panel is up, the panel itself, and a
// background runner for server calls. The Linux backends live in platform/linux and
// ui/; tests use in-memory fakes. Everything here is called on the window thread.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "action_menu.h"

namespace kestro::overlay {

using Millis = std::chrono::milliseconds;

// A selection as the accessibility bus reported it: offsets in characters.
struct SelectedRange {
    int start = 0;
    int end = 0;
    std::string text;
};

// The focused object of the program in front.
class AccessibleElement {
  public:
    virtual ~AccessibleElement() = default;
    // A password field: nothing of it is read, copied or sent.
    virtual bool isPassword() const = 0;
    // A terminal widget (a synthetic Ctrl+C would interrupt its program).
    virtual bool isTerminal() const = 0;
    // The first selection when the element exposes one and it is not empty.
    virtual std::optional<SelectedRange> selection() = 0;
    // Replaces `range` with `text` when the range still holds exactly `range.text`
    // and the element is editable; false otherwise (nothing changed).
    virtual bool replace(const SelectedRange& range, const std::string& text) = 0;
};

class Accessibility {
  public:
    virtual ~Accessibility() = default;
    // The accessibility bus is reachable and enabled, and synthetic input works.
    virtual bool trusted() = 0;
    // Turns the accessibility bus on (the user asked for it).
    virtual void enable() = 0;
    // The focused element of the active window of another program, if any.
    virtual std::unique_ptr<AccessibleElement> focusedElement() = 0;
};

// The X side of capturing: the window in front, PRIMARY and synthetic keys.
class Desktop {
  public:
    virtual ~Desktop() = default;
    // Waits (bounded) until the shortcut's non-modifier keys are up: while one is held
    // the program in front has lost its focus to the grab.
    virtual void awaitShortcutRelease() = 0;
    // The window class of the active window, when known.
    virtual std::string activeWindowClass() = 0;
    // PRIMARY's text, only when its owner is the active window's program.
    virtual std::optional<std::string> primaryOfActiveProgram() = 0;
    // Lifts modifiers the user still holds, then sends Ctrl+C or Ctrl+V.
    virtual void sendCopy() = 0;
    virtual void sendPaste() = 0;
};

// One clipboard item: every target (MIME type or X target) with its data.
struct ClipboardEntry {
    std::string target;
    std::string data;
    bool operator==(const ClipboardEntry&) const = default;
};
using ClipboardSnapshot = std::vector<ClipboardEntry>;

class Clipboard {
  public:
    virtual ~Clipboard() = default;
    virtual ClipboardSnapshot save() = 0;
    // Owns the clipboard with the snapshot's targets.
    virtual void restore(const ClipboardSnapshot& snapshot) = 0;
    virtual void clear() = 0;
    virtual void setText(const std::string& text) = 0;
    // How many times other programs have fetched the text of the last setText.
    virtual int timesTextServed() = 0;
    virtual std::optional<std::string> text() = 0;
    // Grows by one each time another owner takes the clipboard.
    virtual std::uint64_t changeCount() = 0;
};

class Scheduler {
  public:
    using Handle = std::uint64_t;
    virtual ~Scheduler() = default;
    // Blocks the window thread (the copy wait).
    virtual void sleep(Millis duration) = 0;
    // Runs `task` on the window thread after `delay`; the handle cancels it.
    virtual Handle after(Millis delay, std::function<void()> task) = 0;
    virtual void cancel(Handle handle) = 0;
};

// Passive grabs of exactly the keys the panel handles, while it is shown: other keys
// reach the focused program. The handler answers whether it used the key; an unused
// key is handed on to the focused program.
class KeyGrabber {
  public:
    virtual ~KeyGrabber() = default;
    virtual void grab(const std::set<std::uint32_t>& keysyms, std::function<bool(std::uint32_t)> handler) = 0;
    virtual void release() = 0;
};

class PanelView {
  public:
    virtual ~PanelView() = default;
    // Draws `state` and shows the panel near the pointer (or redraws it in place when
    // shown already with `reposition` false).
    virtual void show(const PanelState& state, bool reposition) = 0;
    virtual void hide() = 0;
    virtual bool visible() const = 0;
};

// Runs blocking work (server calls) off the window thread; `then` runs on the window
// thread afterwards.
class TaskRunner {
  public:
    virtual ~TaskRunner() = default;
    virtual void run(std::function<std::function<void()>()> work) = 0;
};

}  // namespace kestro::overlay
