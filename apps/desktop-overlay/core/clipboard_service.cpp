#include "clipboard_service.h"

namespace kestro::overlay {

ClipboardService::ClipboardService(Clipboard& clipboard, Desktop& desktop, Scheduler& scheduler)
    : clipboard_(clipboard), desktop_(desktop), scheduler_(scheduler) {}

ClipboardService::~ClipboardService() { cancelPendingRestore(); }

void ClipboardService::cancelPendingRestore() {
    if (restoreTimer_) scheduler_.cancel(restoreTimer_);
    restoreTimer_ = 0;
    pendingRestore_.reset();
}

ClipboardSnapshot ClipboardService::takeUserClipboard() {
    if (pendingRestore_) {
        ClipboardSnapshot snapshot = std::move(*pendingRestore_);
        cancelPendingRestore();
        return snapshot;
    }
    return clipboard_.save();
}

std::optional<std::string> ClipboardService::readSelectionViaCopy() {
    const ClipboardSnapshot snapshot = takeUserClipboard();
    clipboard_.clear();
    const std::uint64_t before = clipboard_.changeCount();
    desktop_.sendCopy();
    // Only a new owner proves the copy happened: reading the text without one would
    // return whatever was there before.
    Millis waited{0};
    bool copied = clipboard_.changeCount() != before;
    while (!copied && waited < kCopyWaitLimit) {
        scheduler_.sleep(kCopyPoll);
        waited += kCopyPoll;
        copied = clipboard_.changeCount() != before;
    }
    std::optional<std::string> text = copied ? clipboard_.text() : std::nullopt;
    if (!snapshot.empty()) {
        clipboard_.clear();
        clipboard_.restore(snapshot);
    }
    if (text && text->empty()) text.reset();
    return text;
}

void ClipboardService::paste(const std::string& text) {
    ClipboardSnapshot snapshot = takeUserClipboard();
    clipboard_.clear();
    clipboard_.setText(text);
    desktop_.sendPaste();
    // Kept (even when empty) until the delay ends, so that a second paste in between
    // knows the first one's snapshot is the user's clipboard.
    pendingRestore_ = std::move(snapshot);
    restoreTimer_ = scheduler_.after(kRestoreDelay, [this] { restoreOncePasted(kRestoreDelay); });
}

void ClipboardService::restoreOncePasted(Millis waited) {
    restoreTimer_ = 0;
    if (clipboard_.timesTextServed() == 0 && waited < kRestoreLimit) {
        restoreTimer_ = scheduler_.after(kRestoreRecheck,
                                         [this, waited] { restoreOncePasted(waited + kRestoreRecheck); });
        return;
    }
    ClipboardSnapshot users = std::move(*pendingRestore_);
    pendingRestore_.reset();
    if (users.empty()) return;  // an empty clipboard keeps the pasted text
    clipboard_.clear();
    clipboard_.restore(users);
}

void ClipboardService::copy(const std::string& text) {
    cancelPendingRestore();
    clipboard_.clear();
    clipboard_.setText(text);
}

}  // namespace kestro::overlay
