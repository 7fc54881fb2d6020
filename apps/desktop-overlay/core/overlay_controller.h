// The heart of the overlay: a shortcut captures the selection of the program in
// front, the floating panel offers the actions, an action runs against the server,
// and its result replaces the selection, goes to the clipboard or to the vocabulary.
//
// Window thread only. Server calls run on the TaskRunner; each capture has a
// generation number, and a result that comes back for an older capture is dropped.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "clipboard_service.h"
#include "desktop.h"
#include "hotkeys.h"
#include "kestro_service.h"
#include "overlay_action.h"
#include "settings.h"

namespace kestro::overlay {

inline constexpr std::string_view kBlankSelectionMessage = "Select some text, then press the shortcut";
inline constexpr std::string_view kPasswordFieldMessage = "Kestro never reads password fields.";

// The state the panel draws, with the intents its buttons call.
struct OverlayViewModel {
    Phase phase;
    std::string selection;
    std::optional<std::string> detectedLanguage;

    std::function<void(OverlayAction)> onAction;
    std::function<void()> onApply;
    std::function<void()> onCopy;
    std::function<void()> onSaveResult;
    std::function<void()> onCancel;
    std::function<void()> onSignIn;
    std::function<void()> onGrantPermission;
};

// The message a failed action shows.
std::string friendlyMessage(const Failure& failure);

// A window class of a terminal emulator (compared without case).
bool isTerminalWindowClass(std::string_view windowClass);

// The keys the panel grabs in a phase: Escape always, 1 to 5 (and keypad 1 to 5) in
// the menu, Return in the prompts, Return, keypad Enter and (when it copies) Tab on a
// result.
std::set<std::uint32_t> keysHandledIn(const Phase& phase);

struct OverlayPlatform {
    Accessibility& accessibility;
    Desktop& desktop;
    Clipboard& clipboard;
    Scheduler& scheduler;
    KeyGrabber& keys;
    PanelView& panel;
    HotKeyService& hotkeys;
    TaskRunner& tasks;
};

struct OverlayAccount {
    // Whether the shared store holds an access token (answered without blocking).
    std::function<bool()> signedIn;
    // Starts the browser sign-in.
    std::function<void()> openSignIn;
    // Forgets the session (runs blocking store calls: the app posts it to its worker).
    std::function<void()> signOut;
};

class OverlayController {
  public:
    static constexpr Millis kPasteDelay{80};
    static constexpr Millis kAutoDismissDelay{1200};

    OverlayController(OverlayPlatform platform, KestroService& service, Settings& settings,
                      PreferencesStore& preferences, OverlayAccount account,
                      std::function<void(const std::string&)> log = {});

    // Registers the stored shortcuts (again on every change of them).
    void applyHotkeys();

    void menuShortcut();
    void actionShortcut(OverlayAction action);

    bool prepareCapture();
    void perform(OverlayAction action);
    void applyResult();
    void copyResult();
    void saveResult();
    void dismiss();
    bool handleKey(std::uint32_t keysym);

    const OverlayViewModel& viewModel() const { return viewModel_; }
    const std::string& capturedSelection() const { return capturedSelection_; }
    const std::optional<std::string>& currentResult() const { return currentResult_; }

  private:
    struct Capture {
        std::unique_ptr<AccessibleElement> element;
        std::optional<SelectedRange> range;  // set when the accessibility bus gave the text
        bool terminal = false;
    };

    void wireIntents();
    void showPanel();
    void setPhase(Phase phase);
    PanelState panelState() const;
    void updateKeyGrabs();
    void finishReplaceResult(OverlayAction action, const std::string& result);
    void scheduleAutoDismiss();
    void handleActionError(const Failure& failure);
    // Runs `work` off the window thread; `then` gets its result on the window thread
    // unless a newer capture started meanwhile.
    template <typename T>
    void runForCapture(std::function<Result<T>()> work, std::function<void(const Result<T>&)> then);
    void log(const std::string& line) const;

    OverlayPlatform platform_;
    KestroService& service_;
    Settings& settings_;
    PreferencesStore& preferences_;
    OverlayAccount account_;
    std::function<void(const std::string&)> log_;
    ClipboardService clipboardService_;

    OverlayViewModel viewModel_;
    Capture capture_;
    std::string capturedSelection_;
    std::optional<std::string> currentResult_;
    std::uint64_t generation_ = 0;
    // The panel of the current capture was closed (results still arrive).
    bool dismissed_ = true;
    // A capture is running: the copy wait spins the main loop, where another shortcut
    // could otherwise start a capture inside this one.
    bool capturing_ = false;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace kestro::overlay
