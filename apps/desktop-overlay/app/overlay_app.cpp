#include "overlay_app.h"

#include <gio/gio.h>

#include "core/url.h"
#include "kestro/native/app_ids.h"
#include "kestro/native/glib_ptr.h"

namespace kestro::overlay {
namespace {

void log(const std::string& line) { g_message("%s", line.c_str()); }

}  // namespace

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
    auth_.onAuthChanged = [this] { refreshMenu(); };
    app_->signal_startup().connect([this] { launch(); });
    app_->signal_command_line().connect(sigc::mem_fun(*this, &OverlayApp::onCommandLine), false);
}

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
    worker_ = std::make_unique<Worker>();
    startCapture();
    tray_ = std::make_unique<Tray>([this](MenuAction action) { onMenuAction(action); });
    tray_->show(buildMenu(menuState_));
    worker_->post([this] {
        auth_.refreshState();
        lastSeenToken_ = accessStore_.readToken();
        signedIn_ = lastSeenToken_ && !lastSeenToken_->empty();
    });
    // The desktop app signs in and out through the same keyring items, and a locked
    // keyring may be unlocked later: notice either without waiting for a request.
    Glib::signal_timeout().connect_seconds(
        [this] {
            watchSharedSignIn();
            return true;
        },
        kSignInWatchSeconds);
}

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
    if (!display || !keyboard_) {
        log("KestroOverlay: global shortcuts need an X11 session; the panel is not available here");
        return;
    }
    desktop_ = std::make_unique<X11Desktop>(display);
    clipboard_ = std::make_unique<GtkClipboardBackend>(display);
    accessibility_ = std::make_unique<AtspiAccessibility>([this] { return desktop_->hasXTest(); });
    scheduler_ = std::make_unique<GlibScheduler>();
    panel_ = std::make_unique<OverlayPanel>();
    tasks_ = std::make_unique<WorkerTasks>(*worker_);
    OverlayAccount account{[this] { return signedIn_.load(); }, [this] { signIn(); },
                           [this] { worker_->post([this] { auth_.signOut(); }); }};
    controller_ = std::make_unique<OverlayController>(
        OverlayPlatform{*accessibility_, *desktop_, *clipboard_, *scheduler_, *keyboard_, *panel_, *keyboard_,
                        *tasks_},
        service_, settings_, preferences_, std::move(account), log);
    panel_->setViewModel(&controller_->viewModel());
    controller_->applyHotkeys();
}

void OverlayApp::hotkeysChanged() {
    if (controller_) controller_->applyHotkeys();
}

int OverlayApp::onCommandLine(const Glib::RefPtr<Gio::ApplicationCommandLine>& command) {
    int argc = 0;
    native::GStrvPtr argv(command->get_arguments(argc));
    for (int i = 1; i < argc; ++i) handleUrl(argv.get()[i]);
    return 0;
}

void OverlayApp::handleUrl(const std::string& url) {
    const auto parsed = parseUrl(url);
    if (!parsed || parsed->scheme != "kestrooverlay") return;
    const auto code = auth_.acceptCallback(url);
    if (code) {
        worker_->post([this, code = *code] { auth_.exchange(code); });
    }
    refreshMenu();
}

void OverlayApp::onMenuAction(MenuAction action) {
    switch (action) {
        case MenuAction::signIn:
            signIn();
            break;
        case MenuAction::quit:
            quit();
            break;
        case MenuAction::none:
            break;
    }
}

void OverlayApp::signIn() {
    const std::string url = auth_.openSignIn();
    native::GErrorPtr error;
    if (!g_app_info_launch_default_for_uri(url.c_str(), nullptr, native::outPtr(error))) {
        log(std::string("KestroOverlay: could not open the browser for sign-in — ") +
            (error ? error->message : "unknown cause"));
    }
}

void OverlayApp::quit() {
    // Quitting the overlay from its menu also closes the desktop app, politely: through
    // its own "quit" action, never by killing processes by name.
    if (native::GObjectPtr<GDBusConnection> bus{g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr)}) {
        native::GVariantPtr reply(
            g_dbus_connection_call_sync(bus.get(), std::string(native::kDesktopAppId).c_str(),
                                        std::string(native::kDesktopObjectPath).c_str(), "org.gtk.Actions",
                                        "Activate", g_variant_new("(sava{sv})", "quit", nullptr, nullptr),
                                        nullptr, G_DBUS_CALL_FLAGS_NO_AUTO_START, 2000, nullptr, nullptr));
    }
    app_->release();
    app_->quit();
}

void OverlayApp::refreshMenu() {
    if (!worker_) return;
    worker_->post([this] {
        MenuState state;
        state.apiHost = endpoint_.apiHostLabel();
        state.signedIn = auth_.isSignedIn();
        signedIn_ = state.signedIn;
        state.email = auth_.signedInEmail();
        state.keyringProblem = accessStore_.lastFailure();
        Worker::onMain([this, state] {
            menuState_ = state;
            if (tray_) tray_->show(buildMenu(menuState_));
        });
    });
}

}  // namespace kestro::overlay
