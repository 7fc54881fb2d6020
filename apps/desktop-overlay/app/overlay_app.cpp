/*
 * Connects the GTK application, one worker thread, the token and account stores, the tray and, on
 * X11, the shortcut panel. The startup signal runs launch(), which builds these parts in
 * dependency order; command lines then feed callback URLs into sign-in. Keyring and server work is
 * posted to worker_ and its results return through Worker::onMain. That split decides who may
 * touch what: menuState_, account_ and the windows belong to the window thread, lastSeenToken_
 * belongs to the worker, and signedIn_ is atomic because both threads use it. Menu changes end in
 * rebuildMenu(), which redraws from menuState_.
 */
#include "overlay_app.h"

#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>
#include <unistd.h>

#include <filesystem>

#include "core/desktop_app.h"
#include "core/url.h"
#include "kestro/native/app_ids.h"
#include "kestro/native/glib_ptr.h"

namespace kestro::overlay {
namespace {

// The text is passed as an argument to "%s", so a percent sign in a URL or an error message is
// printed instead of being read as a format.
void log(const std::string& line) { g_message("%s", line.c_str()); }

DesktopAppProbe systemProbe() {
    return {[](const char* name) -> std::optional<std::string> {
                // An unset variable gives nullopt while one set to nothing gives an empty string,
                // so the caller can tell the two apart.
                const char* value = g_getenv(name);
                return value ? std::optional<std::string>(value) : std::nullopt;
            },
            [](const std::string& path) {
                // The execute bit alone is not enough: on a directory it means search permission,
                // so access() would accept a folder too.
                return g_file_test(path.c_str(), G_FILE_TEST_IS_REGULAR) && access(path.c_str(), X_OK) == 0;
            },
            [](const std::string& id) {
                native::GObjectPtr<GDesktopAppInfo> info(g_desktop_app_info_new(id.c_str()));
                return info != nullptr;
            },
            [] {
                std::error_code error;
                // The error_code overload keeps an unreadable link from throwing; the probe then
                // reports an empty path.
                const auto self = std::filesystem::read_symlink("/proc/self/exe", error);
                return error ? std::string() : self.string();
            }};
}

}  // namespace

// Members are built in the header's declaration order, whatever the order written here:
// preferences_ before settings_, secrets_ before both token stores, transport_ before api_. Moving
// a field in the header can hand a constructor a reference to an object that does not exist yet.
OverlayApp::OverlayApp(Glib::RefPtr<Gtk::Application> app)
    : app_(std::move(app)),
      endpoint_(KestroEndpoint::current()),
      preferences_(JsonFilePreferences::defaultPath()),
      settings_(preferences_),
      secrets_(native::makeSecretServiceStore()),
      accessStore_(*secrets_, std::string(native::kAccessTokenAccount)),
      refreshStore_(*secrets_, std::string(native::kRefreshTokenAccount)),
      api_(transport_, endpoint_.apiBase, accessStore_, refreshStore_),
      auth_(api_, accessStore_, refreshStore_, settings_, endpoint_, log),
      service_(api_, settings_, currentKeyboardInputSource) {
    if (!preferences_.lastError().empty()) log("KestroOverlay: " + preferences_.lastError());
    menuState_.apiHost = endpoint_.apiHostLabel();
    auth_.onAuthChanged = [this] {
        refreshMenu();
        // Signing in or out changes the quota too (called on the worker).
        Worker::onMain([this] {
            if (account_) account_->refreshQuota();
        });
    };
    // GApplication emits startup before the first command line, so launch() has created worker_ by
    // the time handleUrl() posts to it.
    app_->signal_startup().connect([this] { launch(); });
    // The false puts this handler ahead of the default one, so its return value becomes the exit
    // status.
    app_->signal_command_line().connect(sigc::mem_fun(*this, &OverlayApp::onCommandLine), false);
}

// Joins the thread, so this waits for the task in progress, such as a server call, to end.
OverlayApp::~OverlayApp() { worker_.reset(); }

void OverlayApp::launch() {
    // A tray app has no window that would keep the application alive.
    app_->hold();
    // Lets the desktop app (or a session manager) end the overlay over D-Bus; unlike
    // "Quit Kestro" in the menu it leaves the desktop app running.
    app_->add_action("quit", [this] {
        app_->release();
        app_->quit();
    });
    // A preferences window changes a shortcut: register the stored ones again.
    app_->add_action("ai.kestro.overlay.hotkeysChanged", [this] { hotkeysChanged(); });
    settings_.resetUnsupportedLanguages();
    // Order matters here: WorkerTasks keeps a reference to the worker and AccountStore one to
    // tasks_, so each must exist before the next is built.
    worker_ = std::make_unique<Worker>();
    tasks_ = std::make_unique<WorkerTasks>(*worker_);
    account_ = std::make_unique<AccountStore>(api_, service_, accessStore_, settings_, endpoint_, *tasks_,
                                              [this](const std::string& url) { openUrl(url); });
    account_->onChanged = [this] {
        rebuildMenu();
        if (preferencesWindow_) preferencesWindow_->accountChanged();
    };
    // Comes before the first menu is drawn, because trusted() answers true while accessibility_ is
    // null and the menu would show a trust state nobody had checked.
    startCapture();
    tray_ = std::make_unique<Tray>([this](MenuAction action) { onMenuAction(action); });
    // Draws a menu at once, with the cached plan, without waiting for the keyring read posted
    // below.
    rebuildMenu();
    worker_->post([this] {
        auth_.refreshState();
        // Remembers the starting token, so the first watchSharedSignIn() sees a change only if the
        // token differs from this one.
        lastSeenToken_ = accessStore_.readToken();
        signedIn_ = lastSeenToken_ && !lastSeenToken_->empty();
        Worker::onMain([this] {
            account_->refreshQuota();
            rebuildMenu();
            // Decided after the token read: signedIn_ starts as false, so an earlier check would
            // take a signed-in user for a signed-out one.
            if (needsOnboarding(trusted(), signedIn_.load())) showOnboarding();
        });
    });
    // The desktop app signs in and out through the same keyring items, and a locked
    // keyring may be unlocked later: notice either without waiting for a request.
    Glib::signal_timeout().connect_seconds(
        [this] {
            watchSharedSignIn();
            watchTrust();
            return true;
        },
        kSignInWatchSeconds);
}

// Compares token values, not just their presence, so one token replaced by another counts as a
// change, as do signing in (nullopt to a value) and signing out. signedIn_ is set before the early
// return and is therefore renewed on each pass.
void OverlayApp::watchSharedSignIn() {
    worker_->post([this] {
        accessStore_.reload();
        const auto token = accessStore_.readToken();
        signedIn_ = token && !token->empty();
        if (token == lastSeenToken_) return;
        lastSeenToken_ = token;
        auth_.refreshState();
    });
}

void OverlayApp::startCapture() {
    Display* display = gdkXDisplay();
    keyboard_ = X11Keyboard::create();
    // Returning here leaves accessibility_, panel_ and controller_ null. The code that uses them
    // later tests for that, so the tray, sign-in and preferences still work without X11.
    if (!display || !keyboard_) {
        log("KestroOverlay: global shortcuts need an X11 session; the panel is not available here");
        return;
    }
    desktop_ = std::make_unique<X11Desktop>(display);
    clipboard_ = std::make_unique<GtkClipboardBackend>(display);
    // The lambda reads desktop_ when it is called, so desktop_ must be set first and outlive
    // accessibility_; the field order in the header ensures the second.
    accessibility_ = std::make_unique<AtspiAccessibility>([this] { return desktop_->hasXTest(); });
    scheduler_ = std::make_unique<GlibScheduler>();
    panel_ = std::make_unique<OverlayPanel>();
    // The panel asks for the sign-in state on the window thread, so it gets the atomic copy
    // instead of a keyring read that could block.
    OverlayAccount account{[this] { return signedIn_.load(); }, [this] { signIn(); },
                           [this] { worker_->post([this] { auth_.signOut(); }); }};
    controller_ = std::make_unique<OverlayController>(
        OverlayPlatform{*accessibility_, *desktop_, *clipboard_, *scheduler_, *keyboard_, *panel_, *keyboard_,
                        *tasks_},
        service_, settings_, preferences_, std::move(account), log);
    // The panel is connected to its view model before the shortcuts are registered, so a shortcut
    // that fires finds it ready.
    panel_->setViewModel(&controller_->viewModel());
    controller_->applyHotkeys();
}

void OverlayApp::hotkeysChanged() {
    if (controller_) controller_->applyHotkeys();
}

int OverlayApp::onCommandLine(const Glib::RefPtr<Gio::ApplicationCommandLine>& command) {
    int argc = 0;
    native::GStrvPtr argv(command->get_arguments(argc));
    // Entry 0 is the program name, so a start without a URL loops zero times and still returns
    // status 0 to the process that was started.
    for (int i = 1; i < argc; ++i) handleUrl(argv.get()[i]);
    return 0;
}

void OverlayApp::handleUrl(const std::string& url) {
    const auto parsed = parseUrl(url);
    if (!parsed || parsed->scheme != "kestrooverlay") return;
    const auto code = auth_.acceptCallback(url);
    if (code) {
        // The code is copied into the task because the local optional is gone by the time the
        // worker runs it.
        worker_->post([this, code = *code] { auth_.exchange(code); });
    }
    // Queued behind the exchange, and the worker runs tasks in order, so the menu state is read
    // after the exchange has run.
    refreshMenu();
}

void OverlayApp::onMenuAction(MenuAction action) {
    switch (action) {
        case MenuAction::signIn:
            signIn();
            break;
        case MenuAction::openApp:
            openKestroApp();
            break;
        case MenuAction::openAccessibility:
            openAccessibility();
            break;
        case MenuAction::upgradePlan:
            account_->upgrade("pro");
            break;
        case MenuAction::managePlan:
            account_->manage();
            break;
        case MenuAction::openPreferences:
            showPreferences();
            break;
        case MenuAction::quit:
            quit();
            break;
        case MenuAction::none:
            break;
    }
}

void OverlayApp::signIn() { openUrl(auth_.openSignIn()); }

void OverlayApp::openUrl(const std::string& url) {
    native::GErrorPtr error;
    if (!g_app_info_launch_default_for_uri(url.c_str(), nullptr, native::outPtr(error))) {
        log("KestroOverlay: could not open " + url + " in the browser — " +
            (error ? error->message : "unknown cause"));
    }
}

// Starts what openKestroTarget() picked: a program, a desktop entry or a web page. If a program or
// an entry fails to start, the browser opens appURL() instead, so the click still leads somewhere.
void OverlayApp::openKestroApp() {
    const DesktopAppTarget target = openKestroTarget(systemProbe(), endpoint_.appURL());
    native::GErrorPtr error;
    bool launched = false;
    switch (target.kind) {
        case DesktopAppTarget::Kind::executable: {
            // An argument vector, never a shell: the path is taken as it stands.
            gchar* argv[] = {const_cast<gchar*>(target.value.c_str()), nullptr};
            // Without G_SPAWN_DO_NOT_REAP_CHILD GLib reaps the child itself, so no process id is
            // requested and none has to be watched.
            launched = g_spawn_async(nullptr, argv, nullptr, G_SPAWN_DEFAULT, nullptr, nullptr, nullptr,
                                     native::outPtr(error));
            break;
        }
        case DesktopAppTarget::Kind::desktopFile: {
            native::GObjectPtr<GDesktopAppInfo> info(g_desktop_app_info_new(target.value.c_str()));
            // An entry that can't be loaded gives a null info; launched is then false with no
            // error set, which the log below reports as "unknown cause".
            launched =
                info && g_app_info_launch(G_APP_INFO(info.get()), nullptr, nullptr, native::outPtr(error));
            break;
        }
        case DesktopAppTarget::Kind::webPage:
            openUrl(target.value);
            return;
    }
    if (!launched) {
        log("KestroOverlay: could not start " + target.value + " — " +
            (error ? error->message : "unknown cause"));
        openUrl(endpoint_.appURL());
    }
}

void OverlayApp::openAccessibility() {
    if (!accessibility_) return;
    accessibility_->enable();
    // Shows a change at once instead of waiting up to 3 seconds for the next watchTrust().
    rebuildMenu();
}

void OverlayApp::watchTrust() {
    // menuState_.trusted holds the value last drawn, so the redraw, which also refreshes the
    // first-run window, is skipped while trust stays the same.
    if (trusted() != menuState_.trusted) rebuildMenu();
}

bool OverlayApp::trusted() {
    // Without the accessibility backend (no X11 session) enabling it could not help, so
    // nothing offers it.
    return !accessibility_ || accessibility_->trusted();
}

void OverlayApp::showPreferences() {
    if (!preferencesWindow_) {
        // keyboard_ can be set while controller_ is null, when the keyboard opened but GDK has no
        // X display, so both are tested. Otherwise the window gets a null recorder.
        if (keyboard_ && controller_) {
            recorder_ = std::make_unique<HotkeyRecorder>(preferences_, *keyboard_,
                                                         [this] { controller_->applyHotkeys(); });
        }
        // Built on the first call and reused later. It receives recorder_ as a raw pointer, so
        // recorder_ is declared before it and destroyed after it.
        preferencesWindow_ = std::make_unique<PreferencesWindow>(PreferencesHooks{
            settings_, preferences_, *account_, recorder_.get(), [this] { signIn(); },
            [this] { worker_->post([this] { auth_.signOut(); }); }, [this] { openKestroApp(); },
            [this] {
                worker_->post([this] {
                    auth_.refreshState();
                    Worker::onMain([this] {
                        account_->refreshQuota();
                        if (preferencesWindow_) preferencesWindow_->accountChanged();
                    });
                });
            }});
    }
    preferencesWindow_->show();
}

void OverlayApp::showOnboarding() {
    if (!onboarding_) {
        onboarding_ = std::make_unique<OnboardingWindow>(
            OnboardingHooks{[this] { return trusted(); }, [this] { return signedIn_.load(); },
                            [this] {
                                if (accessibility_) accessibility_->enable();
                            },
                            [this] { signIn(); }, [this] { rebuildMenu(); }});
    }
    onboarding_->show();
}

void OverlayApp::quit() {
    // Quitting the overlay from its menu also closes the desktop app, politely: through
    // its own "quit" action, never by killing processes by name.
    if (native::GObjectPtr<GDBusConnection> bus{g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr)}) {
        // This call blocks the window thread for at most 2000 ms, and NO_AUTO_START keeps D-Bus
        // from launching a desktop app just to close it. A failure is ignored, so the overlay
        // quits even when the desktop app is not running. The two null builders stand for empty
        // arrays.
        native::GVariantPtr reply(
            g_dbus_connection_call_sync(bus.get(), std::string(native::kDesktopAppId).c_str(),
                                        std::string(native::kDesktopObjectPath).c_str(), "org.gtk.Actions",
                                        "Activate", g_variant_new("(sava{sv})", "quit", nullptr, nullptr),
                                        nullptr, G_DBUS_CALL_FLAGS_NO_AUTO_START, 2000, nullptr, nullptr));
    }
    // Gives back the hold() taken in launch().
    app_->release();
    app_->quit();
}

void OverlayApp::refreshMenu() {
    if (!worker_) return;
    worker_->post([this] {
        // Starts from a blank state that later replaces menuState_ as a whole. A new MenuState
        // field must be filled either here or in rebuildMenu(), which adds trust, plan and usage;
        // otherwise each refresh resets it to its default.
        MenuState state;
        state.apiHost = endpoint_.apiHostLabel();
        state.signedIn = auth_.isSignedIn();
        signedIn_ = state.signedIn;
        state.email = auth_.signedInEmail();
        state.keyringProblem = accessStore_.lastFailure();
        Worker::onMain([this, state] {
            menuState_ = state;
            rebuildMenu();
        });
    });
}

void OverlayApp::rebuildMenu() {
    menuState_.trusted = trusted();
    menuState_.preferencesAvailable = true;
    menuState_.plan = account_ ? account_->plan() : settings_.accountPlan();
    menuState_.wordUsage = account_ ? account_->primaryWordUsage() : std::nullopt;
    if (tray_) tray_->show(buildMenu(menuState_));
    if (onboarding_) onboarding_->refresh();
}

}  // namespace kestro::overlay
