// The clipboard round trips of capturing and replacing: reading a selection by a
// synthetic copy and writing a result by a synthetic paste, each putting the user's
// clipboard back afterwards, and copying a result for the user to keep.
#pragma once

#include <optional>
#include <string>

#include "desktop.h"

namespace kestro::overlay {

class ClipboardService {
  public:
    static constexpr Millis kCopyPoll{20};
    static constexpr Millis kCopyWaitLimit{400};
    static constexpr Millis kRestoreDelay{300};
    // A program that has not fetched the pasted text after 0.3 s gets longer (checked
    // every 50 ms): restoring first would make it paste the user's old clipboard.
    static constexpr Millis kRestoreRecheck{50};
    static constexpr Millis kRestoreLimit{2000};

    ClipboardService(Clipboard& clipboard, Desktop& desktop, Scheduler& scheduler);
    ~ClipboardService();

    // Clears the clipboard, sends Ctrl+C and waits up to 0.4 s (in 20 ms steps) for
    // the program in front to take the clipboard; then puts the user's items back
    // (when there were any). Nothing when no copy arrived or it was empty.
    std::optional<std::string> readSelectionViaCopy();
    // Puts `text` on the clipboard, sends Ctrl+V and puts the user's items back 0.3 s
    // later (once the program has fetched the text, 2 s at most). A second paste within that time keeps the
    // first snapshot, so the user's own clipboard, not the first pasted text, comes back.
    void paste(const std::string& text);
    // Leaves `text` on the clipboard for the user (a pending restore is dropped: it
    // would overwrite the text a moment later).
    void copy(const std::string& text);

  private:
    // What the user had on the clipboard: the snapshot still waiting to be put back
    // after a paste, else the clipboard's items now.
    ClipboardSnapshot takeUserClipboard();
    void cancelPendingRestore();
    void restoreOncePasted(Millis waited);

    Clipboard& clipboard_;
    Desktop& desktop_;
    Scheduler& scheduler_;
    std::optional<ClipboardSnapshot> pendingRestore_;
    Scheduler::Handle restoreTimer_ = 0;
};

}  // namespace kestro::overlay
