// In-memory desktop for the overlay controller: a focused element, PRIMARY, a
// clipboard whose owner a fake program takes after a synthetic copy, a fake clock,
// key grabs, the panel and a background runner that runs only when told to.
#pragma once

#include <algorithm>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/desktop.h"
#include "core/hotkeys.h"
#include "core/overlay_controller.h"
#include "core/text.h"

namespace kestro::overlay::testing {

class FakeScheduler final : public Scheduler {
  public:
    void sleep(Millis d) override {
        sleptFor += d;
        advance(d);
    }
    Handle after(Millis delay, std::function<void()> task) override {
        timers.push_back({now + delay, ++lastHandle, std::move(task)});
        return lastHandle;
    }
    void cancel(Handle h) override {
        timers.erase(
            std::remove_if(timers.begin(), timers.end(), [h](const Timer& t) { return t.handle == h; }),
            timers.end());
    }
    // Moves the clock forward, running what falls due in order.
    void advance(Millis d) {
        const Millis end = now + d;
        for (;;) {
            auto next = std::min_element(timers.begin(), timers.end(),
                                         [](const Timer& a, const Timer& b) { return a.at < b.at; });
            if (next == timers.end() || next->at > end) break;
            now = next->at;
            auto task = std::move(next->task);
            timers.erase(next);
            task();
        }
        now = end;
    }

    struct Timer {
        Millis at;
        Handle handle;
        std::function<void()> task;
    };
    Millis now{0};
    Millis sleptFor{0};
    Handle lastHandle = 0;
    std::vector<Timer> timers;
};

class FakeClipboard final : public Clipboard {
  public:
    ClipboardSnapshot save() override { return items; }
    void restore(const ClipboardSnapshot& s) override { items = s; }
    void clear() override { items.clear(); }
    void setText(const std::string& text) override {
        items = {{"text/plain;charset=utf-8", text}};
        served = 0;
    }
    int timesTextServed() override { return served; }
    std::optional<std::string> text() override {
        for (const auto& e : items) {
            if (e.target.rfind("text/plain", 0) == 0 || e.target == "UTF8_STRING") return e.data;
        }
        return std::nullopt;
    }
    std::uint64_t changeCount() override { return changes; }

    // Another program takes the clipboard.
    void takenBy(ClipboardSnapshot s) {
        items = std::move(s);
        ++changes;
    }

    ClipboardSnapshot items;
    std::uint64_t changes = 0;
    int served = 0;
};

// The focused element of the program in front.
class FakeElement final : public AccessibleElement {
  public:
    struct State {
        bool password = false;
        bool terminal = false;
        bool editable = true;
        std::string content;  // the whole text
        std::optional<std::pair<int, int>> selected;
        int replaces = 0;
    };
    explicit FakeElement(std::shared_ptr<State> s) : s_(std::move(s)) {}

    bool isPassword() const override { return s_->password; }
    bool isTerminal() const override { return s_->terminal; }
    // Offsets count characters, as the accessibility bus does.
    std::optional<SelectedRange> selection() override {
        if (!s_->selected) return std::nullopt;
        const auto [a, b] = *s_->selected;
        return SelectedRange{a, b, between(a, b)};
    }
    bool replace(const SelectedRange& r, const std::string& text) override {
        if (!s_->editable || r.end > static_cast<int>(characterCount(s_->content))) return false;
        if (between(r.start, r.end) != r.text) return false;
        const std::size_t from = firstCharacters(s_->content, r.start).size();
        const std::size_t to = firstCharacters(s_->content, r.end).size();
        s_->content.replace(from, to - from, text);
        s_->selected.reset();
        ++s_->replaces;
        return true;
    }

  private:
    std::string between(int a, int b) const {
        return firstCharacters(s_->content, b).substr(firstCharacters(s_->content, a).size());
    }

    std::shared_ptr<State> s_;
};

class FakeAccessibility final : public Accessibility {
  public:
    bool trusted() override { return isTrusted; }
    void enable() override {
        ++enables;
        isTrusted = true;
    }
    std::unique_ptr<AccessibleElement> focusedElement() override {
        ++lookups;
        if (!element) return nullptr;
        return std::make_unique<FakeElement>(element);
    }

    bool isTrusted = true;
    std::shared_ptr<FakeElement::State> element;  // none: the program has no accessibility
    int enables = 0;
    int lookups = 0;
};

// The X side: the active window, PRIMARY and the program's answer to Ctrl+C/Ctrl+V.
class FakeDesktop final : public Desktop {
  public:
    FakeDesktop(FakeClipboard& clipboard, FakeScheduler& scheduler)
        : clipboard_(clipboard), scheduler_(scheduler) {}

    void awaitShortcutRelease() override { ++releaseWaits; }
    std::string activeWindowClass() override { return windowClass; }
    std::optional<std::string> primaryOfActiveProgram() override {
        ++primaryReads;
        if (primary && primaryOwnedByActiveProgram) return primary;
        return std::nullopt;
    }
    void sendCopy() override {
        ++copies;
        if (!copyAnswer) return;  // a program that ignores Ctrl+C
        scheduler_.after(copyLatency, [this] {
            clipboard_.takenBy({{"text/plain;charset=utf-8", *copyAnswer}});
        });
    }
    // The program fetches the clipboard's text `pasteLatency` after Ctrl+V (never when
    // it ignores the keys).
    void sendPaste() override {
        ++pastes;
        if (!pasteLatency) return;
        scheduler_.after(*pasteLatency, [this] {
            pasted.push_back(clipboard_.text().value_or(""));
            ++clipboard_.served;
        });
    }

    std::string windowClass = "Mousepad";
    std::optional<std::string> primary;
    bool primaryOwnedByActiveProgram = true;
    std::optional<std::string> copyAnswer;  // what Ctrl+C copies
    Millis copyLatency{30};
    std::optional<Millis> pasteLatency{Millis(3)};
    int releaseWaits = 0;
    int primaryReads = 0;
    int copies = 0;
    int pastes = 0;
    std::vector<std::string> pasted;

  private:
    FakeClipboard& clipboard_;
    FakeScheduler& scheduler_;
};

class FakeKeyGrabber final : public KeyGrabber {
  public:
    void grab(const std::set<std::uint32_t>& keysyms, std::function<bool(std::uint32_t)> h) override {
        grabbed = keysyms;
        handler = std::move(h);
    }
    void release() override {
        grabbed.clear();
        handler = nullptr;
    }
    // A key press as the X server delivers it: to the overlay when grabbed, else to
    // the focused program. True when the overlay used it.
    bool press(std::uint32_t keysym) {
        if (!grabbed.count(keysym) || !handler) {
            reachedProgram.push_back(keysym);
            return false;
        }
        auto h = handler;  // the handler may release the grabs
        if (h(keysym)) return true;
        reachedProgram.push_back(keysym);  // handed on
        return false;
    }

    std::set<std::uint32_t> grabbed;
    std::function<bool(std::uint32_t)> handler;
    std::vector<std::uint32_t> reachedProgram;
};

class FakePanel final : public PanelView {
  public:
    void show(const PanelState& s, bool reposition) override {
        state = s;
        shown = true;
        if (reposition) ++presents;
    }
    void hide() override { shown = false; }
    bool visible() const override { return shown; }

    PanelState state;
    bool shown = false;
    int presents = 0;
};

class FakeHotKeys final : public HotKeyService {
  public:
    bool registerHotKey(int id, const HotkeyBinding& b, std::function<void()> h) override {
        if (!b.safeToGrab() || taken.count(b.keyCode * 65536 + b.modifiers)) return false;
        registered[id] = {b, std::move(h)};
        return true;
    }
    void unregister(int id) override { registered.erase(id); }
    void unregisterAll() override { registered.clear(); }

    std::map<int, std::pair<HotkeyBinding, std::function<void()>>> registered;
    std::set<std::uint64_t> taken;  // held by another program
};

// Runs work only when the test says so, so that tests decide what happens meanwhile.
class FakeTasks final : public TaskRunner {
  public:
    void run(std::function<std::function<void()>()> work) override { queue.push_back(std::move(work)); }
    // Runs every queued task and its window-thread continuation, in order.
    void drain() {
        while (!queue.empty()) {
            auto work = std::move(queue.front());
            queue.pop_front();
            auto then = work();
            then();
        }
    }
    std::deque<std::function<std::function<void()>()>> queue;
};

// Every fake the controller needs, wired together.
struct FakePlatform {
    FakePlatform() : desktop(clipboard, scheduler) {}
    OverlayPlatform platform() {
        return OverlayPlatform{accessibility, desktop, clipboard, scheduler, keys, panel, hotkeys, tasks};
    }

    FakeAccessibility accessibility;
    FakeClipboard clipboard;
    FakeScheduler scheduler;
    FakeDesktop desktop;
    FakeKeyGrabber keys;
    FakePanel panel;
    FakeHotKeys hotkeys;
    FakeTasks tasks;
};

}  // namespace kestro::overlay::testing
