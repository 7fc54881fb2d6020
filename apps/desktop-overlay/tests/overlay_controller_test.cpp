// The overlay controller over an in-memory desktop and a scripted server: the
// transitions of the panel, what is captured from where, how results are written
// back, and the clipboard round trips.
#include "core/overlay_controller.h"

#include <gtest/gtest.h>

#include "fakes.h"
#include "overlay_fakes.h"

namespace kestro::overlay {
namespace {

using testing::answer;
using namespace testing;

// Puts a real KestroService and OverlayController on top of the fakes. The fakes are base classes
// and therefore exist before the service and controller members that refer to them, and outlive
// them. Work the controller starts waits in tasks until drain(), and delays wait in scheduler
// until advance(), so a test decides what happens in between.
class ControllerTest : public ::testing::Test, public OverlayStack, public FakePlatform {
  public:
    ControllerTest()
        : service(client, settings,
                  [] {
                      // The keyboard layout is reported as "ru" although the selected text is
                      // English, so the two sources of a language can be told apart.
                      return std::optional<InputSource>(InputSource{"ru", {}});
                  }),
          controller(platform(), service, settings, prefs,
                     OverlayAccount{[this] { return signedIn; }, [this] { ++signIns; },
                                    [this] {
                                        ++signOuts;
                                        signedIn = false;
                                    }}) {
        secrets.put("kestro.jwt", "tok");
        // Looks the route up when the request arrives, so a test may change replies after
        // construction, up to the moment the tasks are drained.
        transport.handler = [this](const HttpRequest& r) {
            for (const auto& [path, reply] : replies) {
                // Matches the path against the end of the URL, whatever the host. The length test
                // must come first: the subtraction is unsigned and would wrap for a URL shorter
                // than the path.
                if (r.url.size() >= path.size() &&
                    r.url.compare(r.url.size() - path.size(), path.size(), path) == 0)
                    return answer(reply.first, reply.second);
            }
            // A route without an entry fails visibly as a 404 instead of looking like a success.
            return answer(404, R"({"code":"NOT_FOUND","message":"no route"})");
        };
        replies["/v1/translate"] = {200, R"({"data":{"variants":[{"text":"Здравствуй, мир"}]}})"};
        replies["/v1/paraphrase"] = {200, R"({"data":{"variants":[{"text":"greetings, world"}]}})"};
        replies["/v1/grammar/scan"] = {
            200, R"({"data":{"matches":[{"offset":0,"length":5,"message":"m","replacements":["Hello"]}]}})"};
        replies["/v1/me/vocab/save"] = {200, R"({"data":{"id":"v1","sourceText":"x"}})"};
        // A text field in front with "hello world" selected after a Cyrillic word.
        element = std::make_shared<FakeElement::State>();
        // Offsets are characters with an exclusive end: "Да, " is 0 to 3 and "hello world" is 4 to
        // 14, hence {4, 15}. In UTF-8 the two Cyrillic letters take two bytes each, so the same
        // text starts at byte 6. Code that mixed up the two units would cut the wrong range.
        element->content = "Да, hello world!";
        element->selected = std::pair{4, 15};
        accessibility.element = element;
        // Two targets, so that a restore which brings back just the text is noticed.
        clipboard.items = {{"text/plain;charset=utf-8", "user's clipboard"}, {"image/png", "\x89PNG..."}};
    }

    // Changes the shared state in place, so an element the controller captured earlier sees the
    // new content too. That is how a program's text changing under a pending result is played.
    // Offsets count characters and the end is exclusive.
    void selectInElement(std::string content, int from, int to) {
        element->content = std::move(content);
        element->selected = std::pair{from, to};
    }
    int requests(const std::string& path) { return transport.countPath(path); }
    void press(std::uint32_t keysym) { keys.press(keysym); }
    void pressDigit(int n) { keys.press(keysym::digit0 + static_cast<std::uint32_t>(n)); }
    const Phase& phase() const { return controller.viewModel().phase; }

    KestroService service;
    bool signedIn = true;
    int signIns = 0;
    int signOuts = 0;
    // Keyed by the end of the URL; the value is the HTTP status and the body.
    std::map<std::string, std::pair<int, std::string>> replies;
    std::shared_ptr<FakeElement::State> element;
    OverlayController controller;
};

// --- The transition table, one row per case.

struct Transition {
    // Becomes part of the generated test's name, so it has to be unique in the table and made of
    // letters, digits or underscores.
    const char* name;
    std::function<void(ControllerTest&)> arrange;  // state before
    std::function<void(ControllerTest&)> event;
    Phase expected;
    bool shown;
};

class TransitionTest : public ControllerTest, public ::testing::WithParamInterface<Transition> {};

// Builds the rows from small helpers that return the arranging or triggering step. The helpers
// take the fixture as a parameter because the table is made before a fixture exists.
std::vector<Transition> transitions() {
    using A = OverlayAction;
    const auto none = [](ControllerTest&) {};
    const auto atMenu = [](ControllerTest& t) { t.controller.menuShortcut(); };
    // Runs the action to its end, so the event starts from a result, saved or error phase.
    const auto atResult = [](A a) {
        return [a](ControllerTest& t) {
            t.controller.menuShortcut();
            t.controller.perform(a);
            t.tasks.drain();
        };
    };
    // Same as atResult but without drain(): the request is still queued, so the row begins in the
    // loading phase and its event decides whether the answer arrives.
    const auto loading = [](A a) {
        return [a](ControllerTest& t) {
            t.controller.menuShortcut();
            t.controller.perform(a);
        };
    };
    const auto finish = [](ControllerTest& t) { t.tasks.drain(); };
    // Captures by copy because the returned step runs long after this call. The pointers stay
    // valid, as the rows pass string literals.
    const auto withReply = [](const char* path, int status, const char* body, A a) {
        return [=](ControllerTest& t) {
            t.replies[path] = {status, body};
            t.controller.menuShortcut();
            t.controller.perform(a);
        };
    };
    return {
        {"MenuShortcutCaptured", none, atMenu, Phase::menu(), true},
        {"ActionShortcutCaptured", none,
         [](ControllerTest& t) { t.controller.actionShortcut(A::paraphrase); }, Phase::loading(A::paraphrase),
         true},
        {"NotTrusted", [](ControllerTest& t) { t.accessibility.isTrusted = false; }, atMenu,
         Phase::needsPermission(), true},
        {"NotSignedIn", [](ControllerTest& t) { t.signedIn = false; },
         [](ControllerTest& t) { t.controller.actionShortcut(A::translate); }, Phase::signedOut(), true},
        {"BlankSelection", [](ControllerTest& t) { t.selectInElement("a  \n b", 1, 4); }, atMenu,
         Phase::error("Select some text, then press the shortcut"), true},
        {"DigitChoosesAction", atMenu, [](ControllerTest& t) { t.pressDigit(4); }, Phase::loading(A::grammar),
         true},
        {"KeypadDigitChoosesAction", atMenu, [](ControllerTest& t) { t.press(keysym::kp0 + 1); },
         Phase::loading(A::translate), true},
        {"ReplaceResultShown", loading(A::translate), finish, Phase::result(A::translate, "Здравствуй, мир"),
         true},
        {"ReplaceResultAppliedAtOnce",
         [](ControllerTest& t) {
             // With this flag the result is written back without a key press, so draining the task
             // takes the panel from loading straight to hidden.
             t.settings.setFlag(keys::applyImmediately, true);
             t.controller.menuShortcut();
             t.controller.perform(A::paraphrase);
         },
         finish, Phase::menu(), false},
        {"ReadResultShown",
         [](ControllerTest& t) {
             t.settings.setFlag(keys::applyImmediately, true);  // the read translation never replaces
             t.controller.menuShortcut();
             t.controller.perform(A::translateRead);
         },
         finish, Phase::result(A::translateRead, "Здравствуй, мир"), true},
        {"SaveSucceeds", loading(A::save), finish, Phase::saved(), true},
        {"SavedClosesItself", atResult(A::save), [](ControllerTest& t) { t.scheduler.advance(Millis(1200)); },
         Phase::menu(), false},
        {"Unauthorised",
         withReply("/v1/paraphrase", 401, R"({"code":"UNAUTHORIZED","message":"x"})", A::paraphrase), finish,
         Phase::signedOut(), true},
        {"OtherFailure", withReply("/v1/translate", 503, "{}", A::translate), finish,
         Phase::error("Server hiccup (503) — try again in a moment."), true},
        {"ReturnApplies", atResult(A::grammar), [](ControllerTest& t) { t.press(keysym::returnKey); },
         Phase::menu(), false},
        {"KeypadEnterApplies", atResult(A::translate), [](ControllerTest& t) { t.press(keysym::kpEnter); },
         Phase::menu(), false},
        {"TabCopies", atResult(A::paraphrase), [](ControllerTest& t) { t.press(keysym::tab); }, Phase::menu(),
         false},
        {"ReadReturnSaves", atResult(A::translateRead), [](ControllerTest& t) { t.press(keysym::returnKey); },
         Phase::loading(A::save), true},
        {"ReadReturnClosesWhenAutoSaved",
         [](ControllerTest& t) {
             // The drain below also performs the automatic save, so Return has nothing left to
             // store and closes the panel. In ReadReturnSaves, without the flag, the same key
             // starts the save.
             t.settings.setFlag(keys::autoSaveVocab, true);
             t.controller.menuShortcut();
             t.controller.perform(A::translateRead);
             t.tasks.drain();
         },
         [](ControllerTest& t) { t.press(keysym::returnKey); }, Phase::menu(), false},
        {"EscapeInMenu", atMenu, [](ControllerTest& t) { t.press(keysym::escape); }, Phase::menu(), false},
        {"EscapeWhileLoading", loading(A::translate), [](ControllerTest& t) { t.press(keysym::escape); },
         Phase::menu(), false},
        {"EscapeOnError", [](ControllerTest& t) { t.selectInElement(" ", 0, 1); },
         [](ControllerTest& t) {
             // The selection is a single space, which counts as blank, so the shortcut ends in the
             // error phase that Escape then closes.
             t.controller.menuShortcut();
             t.press(keysym::escape);
         },
         Phase::menu(), false},
        {"SignInByReturn", [](ControllerTest& t) { t.signedIn = false; },
         [](ControllerTest& t) {
             t.controller.menuShortcut();
             t.press(keysym::returnKey);
         },
         Phase::menu(), false},
        {"EnableByReturn", [](ControllerTest& t) { t.accessibility.isTrusted = false; },
         [](ControllerTest& t) {
             t.controller.menuShortcut();
             t.press(keysym::returnKey);
         },
         Phase::menu(), false},
    };
}

TEST_P(TransitionTest, EndsInTheExpectedPhase) {
    const Transition& row = GetParam();
    row.arrange(*this);
    row.event(*this);
    // Phases are compared through their description, which makes a failing row readable.
    EXPECT_EQ(describe(phase()), describe(row.expected));
    // A hidden overlay is back in the menu phase, so the phase alone cannot tell an open menu from
    // a closed panel; the visibility has to be checked as well.
    EXPECT_EQ(panel.visible(), row.shown);
    if (row.shown) {
        // Checked just for a shown panel, because hide() in the fake leaves the last drawn state
        // in place.
        EXPECT_EQ(describe(panel.state.phase), describe(row.expected)) << "the panel draws the phase";
    } else {
        EXPECT_TRUE(keys.grabbed.empty()) << "no key stays grabbed while hidden";
    }
}

INSTANTIATE_TEST_SUITE_P(Overlay, TransitionTest, ::testing::ValuesIn(transitions()),
                         [](const ::testing::TestParamInfo<Transition>& row) {
                             return std::string(row.param.name);
                         });

// --- What each transition does beyond its phase.

TEST_F(ControllerTest, AccessibleSelectionIsReadWithoutTouchingTheClipboard) {
    controller.menuShortcut();
    EXPECT_EQ(controller.capturedSelection(), "hello world");
    EXPECT_EQ(desktop.copies, 0);
    EXPECT_EQ(desktop.primaryReads, 0);
    EXPECT_EQ(desktop.releaseWaits, 1) << "the lookup waits for the shortcut's key to be released";
    EXPECT_EQ(panel.state.selection, "hello world");
    EXPECT_EQ(panel.state.detectedLanguage, "ru");
    // 1 chooses translate. The request stays queued until drain(), and Return then applies the
    // result through the element's replace(), which is why neither a paste nor a clipboard change
    // follows.
    pressDigit(1);
    tasks.drain();
    press(keysym::returnKey);
    EXPECT_EQ(element->content, "Да, Здравствуй, мир!") << "exactly the selection is replaced";
    EXPECT_EQ(desktop.pastes, 0);
    EXPECT_EQ(clipboard.items[0].data, "user's clipboard");
}

TEST_F(ControllerTest, DigitsOutsideTheActionsReachTheProgram) {
    controller.menuShortcut();
    // 6, 0, a letter and keypad 7: the menu grabs 1 to 5 on both digit rows, so these go to the
    // program in front and the menu stays as it is.
    for (std::uint32_t k : {keysym::digit0 + 6, keysym::digit0, std::uint32_t('a'), keysym::kp0 + 7})
        press(k);
    EXPECT_EQ(keys.reachedProgram.size(), 4u);
    EXPECT_EQ(phase(), Phase::menu());
    EXPECT_EQ(requests("/v1/translate"), 0);
    pressDigit(1);
    EXPECT_EQ(keys.reachedProgram.size(), 4u) << "1 is the overlay's";
}

TEST_F(ControllerTest, GrabsOnlyThePhasesKeys) {
    controller.menuShortcut();
    EXPECT_EQ(keys.grabbed,
              (std::set<std::uint32_t>{keysym::escape, '1', '2', '3', '4', '5', keysym::kp0 + 1,
                                       keysym::kp0 + 2, keysym::kp0 + 3, keysym::kp0 + 4, keysym::kp0 + 5}));
    // 2 chooses the read translation, whose result is looked at but not written back. The grabbed
    // set is replaced at each phase change, so the digits are free again while loading.
    pressDigit(2);
    EXPECT_EQ(keys.grabbed, std::set<std::uint32_t>{keysym::escape}) << "loading handles Escape only";
    tasks.drain();
    EXPECT_EQ(keys.grabbed, (std::set<std::uint32_t>{keysym::escape, keysym::returnKey, keysym::kpEnter}))
        << "the read result has no Tab";
    press(keysym::tab);
    EXPECT_EQ(keys.reachedProgram, std::vector<std::uint32_t>{keysym::tab});
}

TEST_F(ControllerTest, PrimaryIsUsedOnlyWhenTheProgramInFrontOwnsIt) {
    // Without an element the capture falls through to PRIMARY and then to a synthetic copy. Both
    // have an answer here, so the captured text shows which one was used.
    accessibility.element = nullptr;  // a program without accessibility
    desktop.primary = "from primary";
    desktop.copyAnswer = "from copy";
    controller.menuShortcut();
    EXPECT_EQ(controller.capturedSelection(), "from primary");
    EXPECT_EQ(desktop.copies, 0);

    desktop.primaryOwnedByActiveProgram = false;  // text selected earlier in another program
    // Captures anew while the panel is still open, which replaces the earlier selection.
    controller.menuShortcut();
    EXPECT_EQ(controller.capturedSelection(), "from copy");
    EXPECT_EQ(desktop.copies, 1);
}

TEST_F(ControllerTest, CopyFallbackPutsTheUsersClipboardBack) {
    accessibility.element = nullptr;
    desktop.copyAnswer = "copied words";
    const ClipboardSnapshot before = clipboard.items;
    controller.menuShortcut();
    EXPECT_EQ(controller.capturedSelection(), "copied words");
    EXPECT_EQ(clipboard.items, before) << "text and image are back";
    // The fake copy lands after 30 ms, so the look at 20 ms misses it and the one at 40 ms finds
    // it.
    EXPECT_EQ(scheduler.sleptFor, Millis(40)) << "polled in 20 ms steps until the copy arrived";
}

TEST_F(ControllerTest, ProgramIgnoringCopyGivesNothingAfterTheWait) {
    accessibility.element = nullptr;
    controller.menuShortcut();
    // copyAnswer is unset, so the clipboard never changes and the polling runs to its limit of 400
    // ms, which is 20 steps of 20 ms.
    EXPECT_EQ(scheduler.sleptFor, Millis(400));
    EXPECT_EQ(phase(), Phase::error("Select some text, then press the shortcut"));
    EXPECT_EQ(clipboard.items[0].data, "user's clipboard");
}

TEST_F(ControllerTest, EmptyClipboardIsLeftWithTheCopy) {
    accessibility.element = nullptr;
    // With no items saved there is nothing to put back, so the copied text stays instead of being
    // wiped.
    clipboard.items.clear();
    desktop.copyAnswer = "copied";
    controller.menuShortcut();
    EXPECT_EQ(clipboard.text(), "copied");
}

TEST_F(ControllerTest, PasswordFieldEndsTheCapture) {
    element->password = true;
    // Both fallbacks would yield text. The capture therefore has to stop at the password field,
    // not merely skip the element and try the next source.
    desktop.primary = "secret";
    desktop.copyAnswer = "secret";
    controller.actionShortcut(OverlayAction::translate);
    tasks.drain();
    EXPECT_EQ(phase(), Phase::error(std::string(kPasswordFieldMessage)));
    EXPECT_EQ(desktop.primaryReads, 0);
    EXPECT_EQ(desktop.copies, 0);
    EXPECT_EQ(controller.capturedSelection(), "");
    EXPECT_EQ(panel.state.selection, "") << "not even shown";
    EXPECT_TRUE(transport.sent().empty());
}

TEST_F(ControllerTest, UntrustedSendsNoKeystrokeAndReadsNothing) {
    accessibility.isTrusted = false;
    accessibility.element = nullptr;
    desktop.copyAnswer = "x";
    controller.actionShortcut(OverlayAction::translate);
    EXPECT_EQ(desktop.copies, 0);
    // Trust is checked before the focused element is looked up, so no capture step runs at all.
    EXPECT_EQ(accessibility.lookups, 0);
    press(keysym::returnKey);
    EXPECT_EQ(accessibility.enables, 1) << "Return enables the accessibility bus";
    EXPECT_FALSE(panel.visible());
}

TEST_F(ControllerTest, TerminalIsReadFromPrimaryAndApplyCopies) {
    accessibility.element = nullptr;
    desktop.windowClass = "XTerm";
    // A trap: if Ctrl+C were sent to the terminal, this text would turn up as the selection.
    desktop.copyAnswer = "must not be asked";
    desktop.primary = "ls -la";
    controller.menuShortcut();
    EXPECT_EQ(desktop.copies, 0) << "Ctrl+C would interrupt the running program";
    pressDigit(1);
    tasks.drain();
    press(keysym::returnKey);
    // Well past the 80 ms after which a paste would be sent, so a delayed one would have been
    // counted.
    scheduler.advance(Millis(1000));
    EXPECT_EQ(desktop.pastes, 0) << "no server text is pasted into a shell";
    EXPECT_EQ(clipboard.text(), "Здравствуй, мир");
    EXPECT_FALSE(panel.visible());

    // With PRIMARY owned by another program and Ctrl+C ruled out, no source is left and the
    // capture ends in the error phase.
    desktop.primaryOwnedByActiveProgram = false;
    controller.menuShortcut();
    EXPECT_EQ(desktop.copies, 0);
    EXPECT_EQ(phase(), Phase::error("Select some text, then press the shortcut"));
}

TEST_F(ControllerTest, TerminalRoleCountsLikeATerminalWindow) {
    element->terminal = true;
    element->editable = false;
    // The element then reports no selection, and the text has to come from PRIMARY.
    element->selected.reset();
    desktop.windowClass = "SomeNewTerminal";
    desktop.primary = "make test";
    desktop.copyAnswer = "nope";
    controller.menuShortcut();
    EXPECT_EQ(controller.capturedSelection(), "make test");
    EXPECT_EQ(desktop.copies, 0);
}

TEST_F(ControllerTest, ApplyPastesWhenTheRangeChangedMeanwhile) {
    controller.menuShortcut();
    pressDigit(3);
    tasks.drain();
    // The new text is as long as the old one, so characters 4 to 14 still exist but read "hello
    // there". replace() compares them with the captured "hello world" and refuses, which leads to
    // the paste.
    element->content = "Да, hello there!";  // the writer kept typing
    press(keysym::returnKey);
    EXPECT_EQ(element->replaces, 0);
    EXPECT_EQ(desktop.pastes, 0) << "not before the panel is gone";
    scheduler.advance(Millis(79));
    EXPECT_EQ(desktop.pastes, 0) << "0.08 s after the panel went";
    scheduler.advance(Millis(1));
    EXPECT_EQ(desktop.pastes, 1);
    // The program fetches the text 3 ms after Ctrl+V, at 83 ms; the clock now stands at 85.
    scheduler.advance(Millis(5));
    ASSERT_EQ(desktop.pasted, std::vector<std::string>{"greetings, world"});
    EXPECT_EQ(clipboard.text(), "greetings, world");
    // 85 + 295 = 380 ms, which is the paste at 80 ms plus the 300 ms before the restore.
    scheduler.advance(Millis(295));
    EXPECT_EQ(clipboard.items[0].data, "user's clipboard") << "restored 0.3 s after the paste";
    EXPECT_EQ(clipboard.items.size(), 2u);
}

TEST_F(ControllerTest, SecondPasteWithinTheDelayKeepsTheUsersClipboard) {
    // A service of its own over the same fakes, so that pastes can be timed without going through
    // the panel.
    ClipboardService clipboardService(clipboard, desktop, scheduler);
    clipboardService.paste("first");
    scheduler.advance(Millis(100));
    clipboardService.paste("second");
    // The clock stands at 350 ms. The first restore would have been due at 300, the second is due
    // at 400. The second paste must also keep the items saved by the first one; saving again would
    // store "first" as the user's clipboard.
    scheduler.advance(Millis(250));
    EXPECT_EQ(clipboard.text(), "second") << "the first restore was replaced by the second";
    scheduler.advance(Millis(50));
    EXPECT_EQ(clipboard.items[0].data, "user's clipboard");
    EXPECT_EQ(clipboard.items[1].target, "image/png");
    EXPECT_TRUE(scheduler.timers.empty());
}

TEST_F(ControllerTest, ASlowProgramFetchesThePastedTextBeforeTheRestore) {
    ClipboardService clipboardService(clipboard, desktop, scheduler);
    desktop.pasteLatency = Millis(700);
    clipboardService.paste("result");
    // The usual 300 ms are long over, but the fake fetches at 700 ms. Restoring earlier would make
    // the program paste the user's old clipboard instead of the result.
    scheduler.advance(Millis(650));
    EXPECT_EQ(clipboard.text(), "result") << "not yet fetched: still the pasted text";
    scheduler.advance(Millis(100));
    EXPECT_EQ(desktop.pasted, std::vector<std::string>{"result"});
    EXPECT_EQ(clipboard.items[0].data, "user's clipboard") << "restored once fetched";

    desktop.pasteLatency.reset();  // a program that never pastes
    clipboardService.paste("ignored");
    // Nothing is ever fetched now, so the time limit alone ends the wait: 1950 ms after the paste
    // the text is still there, by 2050 ms it is gone.
    scheduler.advance(Millis(1950));
    EXPECT_EQ(clipboard.text(), "ignored");
    scheduler.advance(Millis(100));
    EXPECT_EQ(clipboard.items[0].data, "user's clipboard") << "not kept from the user for more than 2 s";
}

TEST_F(ControllerTest, CopyRightAfterAPasteStaysOnTheClipboard) {
    ClipboardService clipboardService(clipboard, desktop, scheduler);
    clipboardService.paste("pasted");
    // A copy is meant to stay, so it has to call off the restore still pending from the paste.
    // Otherwise that restore would overwrite "kept" about 300 ms later.
    clipboardService.copy("kept");
    scheduler.advance(Millis(1000));
    EXPECT_EQ(clipboard.text(), "kept");
}

TEST_F(ControllerTest, CopyCaptureDuringAPendingRestoreRestoresTheUsersItems) {
    ClipboardService clipboardService(clipboard, desktop, scheduler);
    clipboardService.paste("pasted");
    desktop.copyAnswer = "selected";
    // At this moment the clipboard holds "pasted". The capture has to put back what was saved
    // before the paste, not what it finds.
    EXPECT_EQ(clipboardService.readSelectionViaCopy(), "selected");
    EXPECT_EQ(clipboard.items[0].data, "user's clipboard");
}

TEST_F(ControllerTest, SupersededCaptureResultIsDropped) {
    controller.menuShortcut();
    pressDigit(1);  // translate "hello world", still on its way
    selectInElement("Other text", 0, 5);
    controller.menuShortcut();
    // Runs the first capture's translation after the second capture has begun; its answer belongs
    // to a selection that is no longer current.
    tasks.drain();
    EXPECT_EQ(phase(), Phase::menu()) << "the new capture's menu stays";
    EXPECT_EQ(controller.capturedSelection(), "Other");
    EXPECT_FALSE(controller.currentResult());
    // The menu does not grab Return, so the key goes to the program and the dropped result cannot
    // be applied.
    press(keysym::returnKey);
    EXPECT_EQ(element->content, "Other text");
}

TEST_F(ControllerTest, LateResultAfterDismissIsWrittenOnlyThroughTheCheckedRange) {
    settings.setFlag(keys::applyImmediately, true);
    controller.menuShortcut();
    pressDigit(1);
    press(keysym::escape);
    // The answer arrives after Escape. It may still go through replace(), which writes only when
    // the range holds the captured text.
    tasks.drain();
    EXPECT_EQ(element->content, "Да, Здравствуй, мир!") << "the range still held the selection";
    EXPECT_FALSE(panel.visible());

    // The first half changed the text and cleared the selection, so both are set up again.
    selectInElement("Да, hello world!", 4, 15);
    controller.menuShortcut();
    pressDigit(3);
    press(keysym::escape);
    // The range check now fails. With the panel open that would lead to a paste, but after a
    // dismissal the result is dropped.
    element->content = "the writer moved on";
    tasks.drain();
    // Gives a delayed paste time to show itself before the checks.
    scheduler.advance(Millis(1000));
    EXPECT_EQ(desktop.pastes, 0) << "never pasted where the focus is now";
    EXPECT_EQ(element->content, "the writer moved on");
    EXPECT_EQ(clipboard.items[0].data, "user's clipboard");
}

TEST_F(ControllerTest, LateResultWithoutApplyImmediatelySetsItsPhaseHidden) {
    controller.menuShortcut();
    pressDigit(1);
    press(keysym::escape);
    tasks.drain();
    EXPECT_EQ(phase(), Phase::result(OverlayAction::translate, "Здравствуй, мир"));
    EXPECT_FALSE(panel.visible());
    EXPECT_TRUE(keys.grabbed.empty()) << "a hidden panel grabs nothing";
}

TEST_F(ControllerTest, UnauthorisedSignsOut) {
    replies["/v1/translate"] = {401, R"({"code":"UNAUTHORIZED","message":"expired"})"};
    // The refresh fails as well, so a stored refresh token cannot rescue the session and the 401
    // ends in a sign-out.
    replies["/v1/auth/overlay/refresh"] = {401, R"({"code":"INVALID_REFRESH_TOKEN","message":"x"})"};
    secrets.put("kestro.refresh", "r");
    controller.actionShortcut(OverlayAction::translate);
    tasks.drain();
    EXPECT_EQ(signOuts, 1);
    EXPECT_EQ(phase(), Phase::signedOut());
    press(keysym::returnKey);
    EXPECT_EQ(signIns, 1);
}

TEST_F(ControllerTest, GrammarAppliesTheMatchesToTheSelection) {
    // The match offset counts from the start of the selection: 6 is the "w" of "wrld" in "hello
    // wrld". Counted from the start of the field, 6 would be the "o" of "hello".
    selectInElement("x hello wrld", 2, 12);
    replies["/v1/grammar/scan"] = {
        200, R"({"data":{"matches":[{"offset":6,"length":4,"message":"m","replacements":["world"]}]}})"};
    controller.actionShortcut(OverlayAction::grammar);
    tasks.drain();
    EXPECT_EQ(phase(), Phase::result(OverlayAction::grammar, "hello world"));
}

TEST_F(ControllerTest, GrammarRefusesTooLongSelections) {
    // One character over the limit of 50000, so the refusal has to come before a request is sent.
    selectInElement(std::string(50001, 'a'), 0, 50001);
    controller.actionShortcut(OverlayAction::grammar);
    tasks.drain();
    EXPECT_EQ(phase(), Phase::error("Selection is too long (max 50000 characters). Select less text."));
    EXPECT_EQ(requests("/v1/grammar/scan"), 0);
}

TEST_F(ControllerTest, ReadTranslationSavesWhenAutoSaveIsOn) {
    settings.setFlag(keys::autoSaveVocab, true);
    controller.actionShortcut(OverlayAction::translateRead);
    // The save is sent after the translation has answered, and both finish within this one
    // drain(), so the last request sent is the save.
    tasks.drain();
    EXPECT_EQ(requests("/v1/me/vocab/save"), 1);
    const auto body = Json::parse(*transport.sent().back().body);
    EXPECT_EQ(body["sourceText"], "hello world");
    EXPECT_EQ(body["translation"], "Здравствуй, мир");
    EXPECT_EQ(panelContent(panel.state).detail, "Saved to vocabulary");
}

TEST_F(ControllerTest, LanguagesChangedInPreferencesAreUsedByTheNextAction) {
    controller.actionShortcut(OverlayAction::translate);
    tasks.drain();
    auto body = Json::parse(*transport.sent().back().body);
    EXPECT_EQ(body["target_language"], "en");
    EXPECT_FALSE(body.contains("source_language")) << "no source set: the keyboard's language is a hint";
    controller.dismiss();
    tasks.drain();

    // What the Write tab's pickers store while the overlay keeps running.
    settings.setText(keys::targetLanguage, "de");
    // Both settings are changed on a running controller; the next request must read them afresh
    // instead of using values kept from the first.
    settings.setText(keys::sourceLanguage, "fr");
    controller.actionShortcut(OverlayAction::translate);
    tasks.drain();
    body = Json::parse(*transport.sent().back().body);
    EXPECT_EQ(body["target_language"], "de");
    EXPECT_EQ(body["source_language"], "fr");
}

TEST_F(ControllerTest, SavedConfirmationOutlivedByANewCaptureStays) {
    controller.actionShortcut(OverlayAction::save);
    tasks.drain();
    scheduler.advance(Millis(600));
    controller.menuShortcut();
    // 600 + 600 = 1200 ms, exactly when the first confirmation would have closed the panel.
    scheduler.advance(Millis(600));
    EXPECT_TRUE(panel.visible()) << "the old auto-dismiss does not close the new menu";
}

TEST(FriendlyMessage, MapsFailures) {
    // The order of the rules shows in the last rows: a server message is trimmed and shown, a
    // blank one falls back to the status, and status -1 is a local failure where BAD_URL keeps its
    // text while NETWORK becomes the general connection message.
    const std::pair<Failure, std::string> cases[] = {
        {KestroAPIError{400, "X", "m"}, "Couldn't process this selection — try a longer or clearer phrase."},
        {KestroAPIError{401, "X", "m"}, "Session expired — sign in again."},
        {KestroAPIError{412, "X", "m"}, "Verify your email to use this action."},
        {KestroAPIError{429, "X", "m"}, "Rate limit reached — try again shortly."},
        {KestroAPIError{503, "X", "m"}, "Server hiccup (503) — try again in a moment."},
        {KestroAPIError{404, "NOT_FOUND", "Nothing here  \n"}, "Nothing here"},
        {KestroAPIError{418, "X", "  "}, "Request failed (418)."},
        {KestroAPIError{-1, "NETWORK", "Couldn't connect to server"},
         "Something went wrong. Check your connection."},
        {KestroAPIError{-1, "BAD_URL", "Invalid path: x"}, "Invalid path: x"},
        {DecodingError{"no data"}, "Something went wrong. Check your connection."},
        {KestroServiceError::emptyResult(), "The service returned an empty result."},
    };
    for (const auto& [failure, message] : cases) EXPECT_EQ(friendlyMessage(failure), message);
}

TEST(TerminalWindowClass, KnowsCommonTerminals) {
    for (const char* c : {"XTerm", "URxvt", "gnome-terminal-server", "kitty", "Alacritty", "konsole"})
        EXPECT_TRUE(isTerminalWindowClass(c)) << c;
    // "xtermish" shows that a name merely beginning like a terminal's is not enough, and an empty
    // class is not a terminal either.
    for (const char* c : {"Mousepad", "firefox", "", "xtermish"}) EXPECT_FALSE(isTerminalWindowClass(c)) << c;
}

}  // namespace
}  // namespace kestro::overlay
