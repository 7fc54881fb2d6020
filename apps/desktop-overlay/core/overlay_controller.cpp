/*
 * Drives one overlay session from shortcut to outcome. A shortcut enters prepareCapture, which
 * starts a new generation, reads the selection and either shows a refusal or lets the menu or
 * action go on. perform then hands a server call to the task runner through runForCapture, whose
 * continuation records the result and moves the phase, redrawing the panel and its key grabs.
 * Panel buttons and grabbed keys end in the same methods. generation_, dismissed_ and
 * currentResult_ together decide whether a late answer may still draw, write or paste.
 */
#include "overlay_controller.h"

#include <algorithm>
#include <cctype>

#include "text.h"

namespace kestro::overlay {

// The tests run from specific to general, so the server's own text appears only for a status
// without fixed wording: 404 with a blank message gives "Request failed (404)."
std::string friendlyMessage(const Failure& failure) {
    if (const auto* api = std::get_if<KestroAPIError>(&failure)) {
        const int s = api->status;
        // No HTTP status is negative, so -1 is handled apart; the two codes below keep their own
        // message and the rest share the connection text.
        if (s == -1) {
            if (api->code == "BAD_URL" || api->code == "NO_HTTP_RESPONSE") return api->message;
            return "Something went wrong. Check your connection.";
        }
        if (s == 400) return "Couldn't process this selection — try a longer or clearer phrase.";
        if (s == 401) return "Session expired — sign in again.";
        if (s == 412) return "Verify your email to use this action.";
        if (s == 429) return "Rate limit reached — try again shortly.";
        if (s >= 500 && s <= 599) return "Server hiccup (" + std::to_string(s) + ") — try again in a moment.";
        const std::string message = trimmed(api->message);
        if (!message.empty()) return message;
        return "Request failed (" + std::to_string(s) + ").";
    }
    if (const auto* service = std::get_if<KestroServiceError>(&failure)) return service->description();
    return "Something went wrong. Check your connection.";
}

bool isTerminalWindowClass(std::string_view windowClass) {
    static constexpr std::string_view terminals[] = {
        "xterm",
        "uxterm",
        "urxvt",
        "rxvt",
        "gnome-terminal",
        "gnome-terminal-server",
        "konsole",
        "kitty",
        "alacritty",
        "xfce4-terminal",
        "terminator",
        "tilix",
        "st",
        "st-256color",
        "lxterminal",
        "mate-terminal",
        "qterminal",
        "terminology",
        "foot",
        "org.wezfurlong.wezterm",
        "sakura",
        "guake",
        "tilda",
        "eterm",
        "aterm",
        "kgx",
        "org.gnome.console",
        "com.mitchellh.ghostty",
        "ptyxis",
        "org.gnome.ptyxis",
    };
    // The table is lower case and the whole string must match: "XTerm" becomes "xterm" and is
    // found, "xterm-dev" is not.
    std::string lower(windowClass);
    // The lambda takes unsigned char because std::tolower is undefined for the negative values a
    // plain char can hold.
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return std::find(std::begin(terminals), std::end(terminals), lower) != std::end(terminals);
}

// This set and handleKey must change together: a key handled only there is not grabbed, and one
// added only here is grabbed without an effect.
std::set<std::uint32_t> keysHandledIn(const Phase& phase) {
    std::set<std::uint32_t> keys{keysym::escape};
    switch (phase.kind) {
        case Phase::Kind::menu:
            for (OverlayAction a : kAllOverlayActions) {
                // An action's raw value is also its digit: raw value 3 grabs digit0 + 3 and kp0 +
                // 3, and handleKey subtracts the base again.
                keys.insert(keysym::digit0 + static_cast<std::uint32_t>(rawValue(a)));
                keys.insert(keysym::kp0 + static_cast<std::uint32_t>(rawValue(a)));
            }
            break;
        case Phase::Kind::signedOut:
        case Phase::Kind::needsPermission:
            keys.insert(keysym::returnKey);
            break;
        case Phase::Kind::result:
            keys.insert(keysym::returnKey);
            keys.insert(keysym::kpEnter);
            // Tab copies, and handleKey offers that only for results meant to replace the
            // selection.
            if (phase.action != OverlayAction::translateRead) keys.insert(keysym::tab);
            break;
        default:
            break;
    }
    return keys;
}

// The platform services, the service, the settings and the preferences are held by reference, so
// they must outlive the controller.
OverlayController::OverlayController(OverlayPlatform platform, KestroService& service, Settings& settings,
                                     PreferencesStore& preferences, OverlayAccount account,
                                     std::function<void(const std::string&)> log)
    : platform_(platform),
      service_(service),
      settings_(settings),
      preferences_(preferences),
      account_(std::move(account)),
      log_(std::move(log)),
      clipboardService_(platform.clipboard, platform.desktop, platform.scheduler) {
    wireIntents();
}

void OverlayController::log(const std::string& line) const {
    if (log_) log_(line);
}

// The callbacks capture this, so they hold only while the controller stays at its address.
void OverlayController::wireIntents() {
    viewModel_.onAction = [this](OverlayAction a) { perform(a); };
    viewModel_.onApply = [this] { applyResult(); };
    viewModel_.onCopy = [this] { copyResult(); };
    viewModel_.onSaveResult = [this] { saveResult(); };
    viewModel_.onCancel = [this] { dismiss(); };
    viewModel_.onSignIn = [this] {
        // The account callbacks may be unset; the panel closes either way.
        if (account_.openSignIn) account_.openSignIn();
        dismiss();
    };
    viewModel_.onGrantPermission = [this] {
        platform_.accessibility.enable();
        dismiss();
    };
}

void OverlayController::applyHotkeys() {
    // Starting from nothing keeps a removed or changed binding from staying registered when this
    // runs again.
    platform_.hotkeys.unregisterAll();
    const HotkeySlot panelSlot = HotkeySlot::openPanel();
    const auto panelBinding = hotkey(preferences_, panelSlot);
    // An unset binding skips registration without a log line. A refused one is logged and the
    // remaining slots are still tried.
    if (panelBinding &&
        !platform_.hotkeys.registerHotKey(panelSlot.hotkeyId(), *panelBinding, [this] { menuShortcut(); })) {
        log("KestroOverlay: the shortcut " +
            HotkeyFormatter::string(panelBinding->keyCode, panelBinding->modifiers) +
            " is taken by another program");
    }
    for (OverlayAction a : kAllOverlayActions) {
        const HotkeySlot slot = HotkeySlot::forAction(a);
        const auto binding = hotkey(preferences_, slot);
        if (!binding) continue;
        if (!platform_.hotkeys.registerHotKey(slot.hotkeyId(), *binding, [this, a] { actionShortcut(a); })) {
            log("KestroOverlay: the shortcut " +
                HotkeyFormatter::string(binding->keyCode, binding->modifiers) + " could not be registered");
        }
    }
}

void OverlayController::menuShortcut() {
    // On false, prepareCapture has already shown the reason or another capture is still running,
    // so nothing may be drawn here.
    if (!prepareCapture()) return;
    viewModel_.phase = Phase::menu();
    showPanel();
}

void OverlayController::actionShortcut(OverlayAction action) {
    if (!prepareCapture()) return;
    // Assigned directly because setPhase draws nothing while dismissed_ is true; showPanel clears
    // that flag, after which perform can use setPhase.
    viewModel_.phase = Phase::loading(action);
    showPanel();
    perform(action);
}

bool OverlayController::prepareCapture() {
    // Returns before generation_ changes, so a nested shortcut cannot invalidate the capture in
    // progress.
    if (capturing_) return false;
    capturing_ = true;
    // Clears the flag on every way out below, early refusals and exceptions included; otherwise
    // later shortcuts would be ignored.
    struct Done {
        bool& flag;
        ~Done() { flag = false; }
    } done{capturing_};

    // A new capture replaces the old one, whose late results are dropped.
    ++generation_;
    // Reset ahead of the first refusal, so a capture that stops early leaves no earlier text for
    // perform and no earlier target for applyResult.
    capture_ = Capture{};
    capturedSelection_.clear();
    currentResult_.reset();

    if (!platform_.accessibility.trusted()) {
        viewModel_.phase = Phase::needsPermission();
        showPanel();
        return false;
    }
    // The shortcut's own keys may still be down, and held modifiers would mix with the Ctrl+C of
    // the copy fallback.
    platform_.desktop.awaitShortcutRelease();
    capture_.element = platform_.accessibility.focusedElement();
    // This test precedes all three ways of reading text. The element is dropped too, so nothing
    // can be written to the field later.
    if (capture_.element && capture_.element->isPassword()) {
        capture_ = Capture{};
        viewModel_.selection.clear();
        viewModel_.detectedLanguage.reset();
        viewModel_.phase = Phase::error(std::string(kPasswordFieldMessage));
        showPanel();
        return false;
    }
    // Either sign is enough. The flag rules out the copy fallback here and both the in-place write
    // and the paste in applyResult.
    capture_.terminal = (capture_.element && capture_.element->isTerminal()) ||
                        isTerminalWindowClass(platform_.desktop.activeWindowClass());

    std::optional<std::string> text;
    if (capture_.element) {
        capture_.range = capture_.element->selection();
        // A range is kept only with non-empty text, because applyResult takes a set range as a
        // place it may write to. Text from the fallbacks below leaves it unset, and the result is
        // then pasted.
        if (capture_.range && !capture_.range->text.empty()) {
            text = capture_.range->text;
        } else {
            capture_.range.reset();
        }
    }
    if (!text) text = platform_.desktop.primaryOfActiveProgram();
    // In a terminal Ctrl+C would interrupt the running program: PRIMARY or nothing.
    if (!text && !capture_.terminal) text = clipboardService_.readSelectionViaCopy();

    capturedSelection_ = text.value_or("");
    viewModel_.selection = capturedSelection_;
    viewModel_.detectedLanguage = service_.currentLanguageCode();

    // Checked after the capture, so the sign-in prompt still carries the selection. A missing
    // callback counts as signed out.
    if (!account_.signedIn || !account_.signedIn()) {
        viewModel_.phase = Phase::signedOut();
        showPanel();
        return false;
    }
    // Trimming serves the test only: "  " is refused here, while " word " goes to the server with
    // its spaces.
    if (trimmed(capturedSelection_).empty()) {
        viewModel_.phase = Phase::error(std::string(kBlankSelectionMessage));
        showPanel();
        return false;
    }
    return true;
}

PanelState OverlayController::panelState() const {
    return PanelState{viewModel_.phase, viewModel_.selection, viewModel_.detectedLanguage,
                      settings_.autoSaveVocab()};
}

// Opens the panel for a new capture. The phase must be set beforehand, since both the panel state
// and the key grabs are read from it.
void OverlayController::showPanel() {
    currentResult_.reset();
    dismissed_ = false;
    platform_.panel.show(panelState(), true);
    updateKeyGrabs();
}

// The phase is recorded even when nothing is drawn. After a dismissal a late result therefore
// neither reopens the panel nor takes keys from the program in front.
void OverlayController::setPhase(Phase phase) {
    viewModel_.phase = std::move(phase);
    if (dismissed_ || !platform_.panel.visible()) return;
    platform_.panel.show(panelState(), false);
    updateKeyGrabs();
}

// Called after each draw because the keys depend on the phase: loading needs only Escape, a result
// also Return.
void OverlayController::updateKeyGrabs() {
    platform_.keys.grab(keysHandledIn(viewModel_.phase), [this](std::uint32_t k) { return handleKey(k); });
}

// Leaves generation_, capture_ and capturedSelection_ alone, so a running call still delivers and
// applyResult can still write to the checked range. currentResult_ is cleared, so callers that
// need it must copy it first.
void OverlayController::dismiss() {
    platform_.keys.release();
    platform_.panel.hide();
    viewModel_.phase = Phase::menu();
    currentResult_.reset();
    dismissed_ = true;
}

template <typename T>
void OverlayController::runForCapture(std::function<Result<T>()> work,
                                      std::function<void(const Result<T>&)> then) {
    // Copied on the window thread when the work starts. If this is 4 and a new shortcut raises
    // generation_ to 5, the continuation sees the difference and `then` is not called.
    const std::uint64_t generation = generation_;
    std::weak_ptr<bool> alive = alive_;
    platform_.tasks.run(
        [work = std::move(work), then = std::move(then), generation, alive, this]() -> std::function<void()> {
            // Shared ownership lets copies of the returned function refer to one result.
            auto result = std::make_shared<Result<T>>(work());
            return [result, then, generation, alive, this] {
                // Must come first: generation_ and log belong to the controller and may not be
                // touched once it is destroyed.
                if (alive.expired()) return;
                if (generation != generation_) {
                    log("KestroOverlay: dropped the result of an earlier selection");
                    return;
                }
                then(*result);
            };
        });
}

void OverlayController::perform(OverlayAction action) {
    // Buttons and digit keys can get here without a fresh capture, so the text is tested again.
    if (capturedSelection_.empty()) return;
    setPhase(Phase::loading(action));
    // The task works on its own copy, because a new capture clears the member while the call is
    // still running.
    const std::string text = capturedSelection_;
    switch (action) {
        case OverlayAction::translate:
        case OverlayAction::paraphrase: {
            // Settings are read here on the window thread, so a change during the call does not
            // affect it. Paraphrase ignores the target.
            const std::string target = settings_.targetLanguage();
            runForCapture<std::string>(
                [this, action, text, target] {
                    return action == OverlayAction::translate ? service_.translate(text, target)
                                                              : service_.paraphrase(text);
                },
                [this, action](const Result<std::string>& r) {
                    if (!r) return handleActionError(r.error());
                    finishReplaceResult(action, r.value());
                });
            break;
        }
        case OverlayAction::translateRead: {
            const std::string target = settings_.readingLanguage();
            runForCapture<std::string>([this, text, target] { return service_.translate(text, target); },
                                       [this, text](const Result<std::string>& r) {
                                           if (!r) return handleActionError(r.error());
                                           // Bypasses finishReplaceResult, so applyImmediately
                                           // does not write a reading translation over the
                                           // selection.
                                           currentResult_ = r.value();
                                           setPhase(Phase::result(OverlayAction::translateRead, r.value()));
                                           if (!settings_.autoSaveVocab()) return;
                                           // Its outcome changes nothing on screen.
                                           platform_.tasks.run([this, text, translation = r.value()] {
                                               (void)service_.saveVocab(text, translation);
                                               // The runner takes a continuation from each task, so
                                               // this one returns a function that does nothing.
                                               return std::function<void()>([] {});
                                           });
                                       });
            break;
        }
        case OverlayAction::grammar:
            runForCapture<std::string>(
                [this, text]() -> Result<std::string> {
                    // The matches are merged into the text within the task, so the continuation
                    // receives a replacement text just as for translate. A failed scan passes its
                    // error on.
                    const auto scan = service_.grammar(text);
                    if (!scan) return scan.error();
                    return applyMatches(text, scan->matches);
                },
                [this](const Result<std::string>& r) {
                    if (!r) return handleActionError(r.error());
                    finishReplaceResult(OverlayAction::grammar, r.value());
                });
            break;
        case OverlayAction::save:
            // No translation exists yet at this point; saveResult is the path that sends one
            // along.
            runForCapture<std::string>([this, text] { return service_.saveVocab(text, std::nullopt); },
                                       [this](const Result<std::string>& r) {
                                           if (!r) return handleActionError(r.error());
                                           setPhase(Phase::saved());
                                           scheduleAutoDismiss();
                                       });
            break;
    }
}

void OverlayController::finishReplaceResult(OverlayAction action, const std::string& result) {
    // Stored before the branch, because applyResult returns at once without a result.
    currentResult_ = result;
    if (settings_.applyImmediately()) {
        applyResult();
    } else {
        setPhase(Phase::result(action, result));
    }
}

void OverlayController::applyResult() {
    if (!currentResult_) return;
    // This copy and the reading of dismissed_ below must precede dismiss(), which clears the one
    // and sets the other.
    const std::string result = *currentResult_;
    // Closed before the result came: the focus may be anywhere now, so only the checked
    // range may receive it.
    const bool late = dismissed_;
    // A terminal gets no server text pasted into its shell: the result goes to the
    // clipboard, as Copy does.
    if (capture_.terminal && !late) return copyResult();
    bool replaced = false;
    // Writing in place needs an element and a range from the accessibility bus. If replace reports
    // false, an open panel leads to the paste below and a closed one only to the log line.
    if (!capture_.terminal && capture_.element && capture_.range) {
        replaced = capture_.element->replace(*capture_.range, result);
    }
    dismiss();
    if (replaced) return;
    if (late) {
        log("KestroOverlay: a result arrived after the panel was closed; the selection had changed, so it "
            "was "
            "not written");
        return;
    }
    // The delay lets the panel disappear before Ctrl+V reaches the program in front.
    const std::uint64_t generation = generation_;
    platform_.scheduler.after(kPasteDelay, [this, result, generation] {
        // A shortcut pressed within the delay starts another capture, and the old result must not
        // be pasted into it.
        if (generation != generation_) return;
        clipboardService_.paste(result);
    });
}

void OverlayController::copyResult() {
    // Copying comes first because dismiss() clears the result; without one the panel just closes.
    if (currentResult_) clipboardService_.copy(*currentResult_);
    dismiss();
}

void OverlayController::saveResult() {
    if (!currentResult_) return dismiss();
    // setPhase keeps currentResult_, which is read two lines below; showPanel would have cleared
    // it.
    setPhase(Phase::loading(OverlayAction::save));
    const std::string text = capturedSelection_;
    const std::string translation = *currentResult_;
    runForCapture<std::string>([this, text, translation] { return service_.saveVocab(text, translation); },
                               [this](const Result<std::string>& r) {
                                   if (!r) return handleActionError(r.error());
                                   setPhase(Phase::saved());
                                   scheduleAutoDismiss();
                               });
}

void OverlayController::scheduleAutoDismiss() {
    const std::uint64_t generation = generation_;
    platform_.scheduler.after(kAutoDismissDelay, [this, generation] {
        // Two guards: the generation spares a panel opened by a newer shortcut, and the phase
        // skips one already closed, since dismiss() sets the menu phase.
        if (generation == generation_ && viewModel_.phase == Phase::saved()) dismiss();
    });
}

void OverlayController::handleActionError(const Failure& failure) {
    const auto* api = std::get_if<KestroAPIError>(&failure);
    // An expired session ends in the sign-in prompt instead of an error text, so this return
    // precedes friendlyMessage.
    if (api && api->status == 401) {
        if (account_.signOut) account_.signOut();
        setPhase(Phase::signedOut());
        return;
    }
    setPhase(Phase::error(friendlyMessage(failure)));
}

bool OverlayController::handleKey(std::uint32_t key) {
    if (key == keysym::escape) {
        dismiss();
        return true;
    }
    // Refers to the live phase, which the calls below overwrite, so each branch returns without
    // reading it again.
    const Phase& phase = viewModel_.phase;
    switch (phase.kind) {
        case Phase::Kind::menu: {
            std::optional<OverlayAction> action;
            if (key >= keysym::digit0 && key <= keysym::digit0 + 9) {
                // digit0 + 3 gives 3. A digit without an action leaves the optional empty, and the
                // key is reported as not handled.
                action = overlayActionFromRaw(static_cast<int>(key - keysym::digit0));
            } else if (key >= keysym::kp0 && key <= keysym::kp0 + 9) {
                action = overlayActionFromRaw(static_cast<int>(key - keysym::kp0));
            }
            if (!action) return false;
            perform(*action);
            return true;
        }
        case Phase::Kind::signedOut:
            if (key != keysym::returnKey) return false;
            viewModel_.onSignIn();
            return true;
        case Phase::Kind::needsPermission:
            if (key != keysym::returnKey) return false;
            viewModel_.onGrantPermission();
            return true;
        case Phase::Kind::result:
            if (key == keysym::returnKey || key == keysym::kpEnter) {
                if (phase.action != OverlayAction::translateRead) {
                    applyResult();
                } else if (settings_.autoSaveVocab()) {
                    dismiss();
                } else {
                    saveResult();
                }
                return true;
            }
            if (key == keysym::tab && phase.action != OverlayAction::translateRead) {
                copyResult();
                return true;
            }
            return false;
        default:
            return false;
    }
}

}  // namespace kestro::overlay
