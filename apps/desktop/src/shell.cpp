/*
 * Puts the desktop application together and runs it: one Shell owns the window, the web context,
 * the command dispatcher, the worker pool, the inline checkout and the quit sequence. Its
 * constructor registers commands and callbacks only; the window is built by setup, when the first
 * command line arrives and a display is open. Calls from the page go to the dispatcher, which gets
 * the pool for background work and postToMain for the way back to the window thread. Many
 * callbacks hold a pointer to the Shell, so it must outlive the main loop, and its destructor
 * takes things down in a set order.
 */
#include "shell.h"

#include <glib.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "commands/checkout.h"
#include "commands/dispatcher.h"
#include "commands/external.h"
#include "commands/files.h"
#include "commands/keyboard.h"
#include "commands/keychain.h"
#include "commands/overlay.h"
#include "commands/system.h"
#include "deep_links.h"
#include "inline_checkout.h"
#include "inline_checkout_controller.h"
#include "kestro/native/platform/curl_transport.h"
#include "kestro/native/platform/keyboard_language_watch.h"
#include "kestro/native/secret_store.h"
#include "quit_sequence.h"
#include "shell_state.h"
#include "webview/app.h"
#include "webview/inline_checkout_views.h"
#include "webview/navigation_handlers.h"
#include "webview/titlebar_pin.h"
#include "webview/web_context.h"
#include "webview/window.h"

namespace kestro::desktop {

namespace {

using Job = std::function<void()>;

// Takes over the Job allocated by the push, so it is freed on the worker thread once it has run.
void runJob(gpointer data, gpointer) {
    std::unique_ptr<Job> job(static_cast<Job*>(data));
    (*job)();
}

// May be called from any thread. The destroy callback frees the Job, so it is also freed if the
// source is removed before it runs. The default priority, higher than GLib's usual idle one, keeps
// replies from waiting behind idle work.
void postToMain(Job job) {
    g_idle_add_full(
        G_PRIORITY_DEFAULT,
        +[](gpointer data) -> gboolean {
            (*static_cast<Job*>(data))();
            return G_SOURCE_REMOVE;
        },
        new Job(std::move(job)), +[](gpointer data) { delete static_cast<Job*>(data); });
}

// Calls `expired` once after `ms` on the window thread, unless cancelled first.
std::function<void()> startTimer(int ms, std::function<void()> expired) {
    struct Timer {
        std::function<void()> expired;
        guint source = 0;
    };
    // Shared by the GLib source and the returned canceller, since either can outlive the other;
    // the source's share is a heap-allocated shared_ptr that its destroy callback deletes.
    auto timer = std::make_shared<Timer>();
    timer->expired = std::move(expired);
    timer->source = g_timeout_add_full(
        G_PRIORITY_DEFAULT, static_cast<guint>(ms),
        +[](gpointer data) -> gboolean {
            // The id is cleared before the callback runs because QuitSequence::exitNow calls the
            // canceller from inside it, which must then find nothing to remove.
            auto* t = static_cast<std::shared_ptr<Timer>*>(data);
            (*t)->source = 0;
            // Moved to a local so that what the callback captured is released when this call ends,
            // even if a canceller keeps the Timer longer.
            auto fire = std::move((*t)->expired);
            fire();
            return G_SOURCE_REMOVE;
        },
        new std::shared_ptr<Timer>(timer),
        +[](gpointer data) { delete static_cast<std::shared_ptr<Timer>*>(data); });
    // Calling it again, or after the timer has fired, does nothing. The id has no lock, so call it
    // on the window thread.
    return [timer] {
        if (timer->source) g_source_remove(timer->source);
        timer->source = 0;
    };
}

// The order of the members matters: they are built from top to bottom and destroyed in reverse.
// The inline checkout takes state, inlineViews and providerHosts, and the views take windows, so
// those are declared first; context comes before mainWindow for the same reason.
struct Shell {
    AppConfig config;
    AssetTable assets;
    ShellOptions options;
    webview::Application app;
    GThreadPool* pool = nullptr;
    ShellState state;
    webview::WindowRegistry windows;
    commands::Dispatcher dispatcher;
    std::unique_ptr<webview::WebContext> context;
    std::unique_ptr<webview::AppWindow> mainWindow;
    commands::OverlayLauncher overlay = commands::systemOverlayLauncher();
    std::unique_ptr<webview::NavigationHandlers> navigation;
    webview::GtkInlineCheckoutViews inlineViews{windows};
    std::shared_ptr<webview::MainWindowCheckoutSink> checkoutEvents =
        std::make_shared<webview::MainWindowCheckoutSink>(windows);
    checkout::CheckoutProviderHosts providerHosts = checkoutProviderHosts();
    checkout::InlineCheckoutController inlineCheckout{state, inlineViews, providerHosts,
                                                      checkout::processBridgeStarter(checkoutEvents)};
    std::unique_ptr<native::KeyboardLanguageWatch> keyboard;
    QuitSequence quit{QuitSequence::Hooks{
        [this](std::function<void()> answered) {
            if (mainWindow) {
                // The page gets the same time as the quit timer, which runs alongside it.
                mainWindow->askPageToSave(QuitSequence::kDefaultWaitMs, std::move(answered));
            } else {
                // Before setup has made a window there is nothing to save, so the program ends
                // within the request.
                answered();
            }
        },
        startTimer,
        [this] { app.quit(); },
    }};
    bool setUp = false;

    // The pool runs up to four jobs at a time. The handlers registered here can refer to members
    // that setup fills in later, so they must look at them when called and not copy them now.
    Shell(const AppConfig& c, AssetTable a, ShellOptions o)
        : config(c),
          assets(a),
          options(o),
          app(c.identifier),
          pool(g_thread_pool_new(runJob, nullptr, 4, FALSE, nullptr)),
          dispatcher(commands::Executor{
              [this](Job job) { g_thread_pool_push(pool, new Job(std::move(job)), nullptr); },
              postToMain,
          }) {
        commands::registerCheckoutCommands(dispatcher, state, [this] { inlineCheckout.close(); });
        commands::registerInlineCheckoutCommands(dispatcher, inlineCheckout);
        commands::registerExternalCommands(dispatcher, webview::openWithDefaultHandler);
        commands::registerKeychainCommands(dispatcher, native::makeSecretServiceStore());
        commands::registerFileCommands(
            dispatcher, commands::DraftFile(commands::userDataDir, config.identifier),
            commands::WindowBackgroundFile(commands::userDataDir, config.identifier));
        commands::registerSystemCommands(dispatcher, config, std::make_shared<native::CurlTransport>());
        commands::registerOverlayCommands(dispatcher, overlay);
        commands::registerKeyboardCommands(dispatcher, [this]() -> std::optional<std::string> {
            // The watch is opened in setup and may be missing after that too; the answer is then
            // no language.
            return keyboard ? keyboard->currentLanguage() : std::nullopt;
        });

        app.onCommandLine([this](const std::vector<std::string>& arguments,
                                 const webview::Application::PrintError& printError) {
            return onCommandLine(arguments, printError);
        });
        // Every way of quitting gives the page its chance to save first.
        app.addAction("quit", [this] { quit.request(); });
        app.onTerminationSignal([this] { quit.request(); });
    }

    // The provider's checkout hosts, and the stand-in's fake provider when this build
    // accepts one; a malformed setting is reported and leaves the real hosts only.
    static checkout::CheckoutProviderHosts checkoutProviderHosts() {
        // Called while members are still being initialised, hence static: it cannot touch the rest
        // of the Shell.
        auto hosts = checkout::checkoutProviderHostsFromEnvironment();
        if (hosts) return hosts.value();
        std::fprintf(stderr, "kestro-desktop: %s; the inline checkout accepts the provider's hosts only\n",
                     hosts.error().message.c_str());
        return checkout::defaultCheckoutProviderHosts();
    }

    // A navigation of the inline checkout's view: the local provider's own pages (a
    // local build's stand-in) load there like the real provider's.
    checkout::InlineNavigation inlineNavigation(const std::string& uri) const {
        if (providerHosts.localOrigin) {
            const std::string origin = providerHosts.localOrigin->text();
            if (uri.rfind(origin + "/", 0) == 0) return {checkout::InlineNavigation::Action::allow, {}};
        }
        // The checkout flag is read afresh for each navigation, as a checkout can start or end
        // between two of them.
        return checkout::inlineCheckoutNavigation(uri, NavigationPolicy(), state.checkoutActive.load(),
                                                  checkout::isCheckoutBridgeUrl);
    }

    ~Shell() {
        // The sink is shared with the bridge starter and refers to windows, so it is cut off
        // before anything is torn down.
        checkoutEvents->detach();
        inlineCheckout.close();
        // The handlers were installed on the main window and go before it; the checkout is closed
        // earlier still, because its hooks call navigation.
        navigation.reset();
        mainWindow.reset();
        // Lets queued jobs finish and waits for them, since they may use members that are
        // destroyed after this body. A slow job therefore delays the exit.
        g_thread_pool_free(pool, FALSE, TRUE);
    }

    // Runs once, on the window thread, when the primary instance starts.
    std::string setup() {
        // The window is built on this context, so the context has to exist first.
        context =
            std::make_unique<webview::WebContext>(config, assets, webview::defaultWebContextOptions(config));
        webview::WindowOptions windowOptions;
        windowOptions.testLog = options.testLog;
        windowOptions.reportFirstPaint = options.reportFirstPaint;
        // The page's own background from the last run (the light theme's before any):
        // no white frame before the front end paints.
        windowOptions.background = commands::WindowBackgroundFile(commands::userDataDir, config.identifier)
                                       .load()
                                       .value_or("#f5f4ef");
        mainWindow = std::make_unique<webview::AppWindow>(
            *context, config,
            [this](const std::string& command, const commands::Json& args,
                   std::function<void(native::Result<commands::Json>)> reply) {
                dispatcher.dispatch(command, args, std::move(reply));
            },
            windowOptions);
        // A text returned from here makes onCommandLine print it and return 1; an empty string
        // means success.
        if (!mainWindow->window()) return "the main window could not be created";
        context->onDownloadEnded([this](const webview::WebContext::DownloadEnd& end) {
            nlohmann::json payload = {{"saved", end.saved}};
            // "/home/u/Downloads/a.pdf" gives the name "a.pdf" and the folder "/home/u/Downloads".
            // A path without a slash is all name with an empty folder, and without a path the page
            // gets "saved" alone.
            if (!end.path.empty()) {
                const auto slash = end.path.find_last_of('/');
                payload["name"] = slash == std::string::npos ? end.path : end.path.substr(slash + 1);
                payload["folder"] = slash == std::string::npos ? std::string() : end.path.substr(0, slash);
            }
            windows.emitToAll("download-finished", payload);
        });
        // Not fatal: the start goes on, and the notice tells the writer what will not be kept.
        if (const auto& problem = context->storageProblem()) {
            std::fprintf(stderr, "kestro-desktop: cannot keep website data in %s: %s\n",
                         problem->directory.c_str(), problem->cause.c_str());
            mainWindow->showNotice(
                "Kestro Desktop cannot save its data in " + problem->directory + " (" + problem->cause +
                "). Until that folder can be written, you will be signed out each time you "
                "quit, and text not yet saved to the server is lost when you quit.");
        }
        // Registered before forwardDeepLinks runs, so a link given at the first launch has a
        // window to go to.
        windows.add(mainWindow.get());
        // Paired with the release in onClosed; each hold needs exactly one release.
        app.hold();
        mainWindow->onCloseRequest([this] {
            quit.request();
            return true;  // the window goes when the program ends
        });
        mainWindow->onClosed([this] {
            windows.remove(mainWindow.get());
            app.release();
        });

        navigation = std::make_unique<webview::NavigationHandlers>(NavigationPolicy(), state, windows,
                                                                   webview::openWithDefaultHandler,
                                                                   [this] { inlineCheckout.close(); });
        navigation->install(*mainWindow);
        // These hooks use navigation without a null test, so they are set only after it has been
        // created.
        inlineViews.setHooks(webview::GtkInlineCheckoutViews::Hooks{
            [this](const std::string& uri) { return inlineNavigation(uri); },
            [this](const std::string& route) { navigation->returnToApp(route); },
            [this](const std::string& uri) { navigation->openExternally(uri); },
            [this](WebKitWebView* view) { navigation->attachNewWindowHandler(view); },
        });

        webview::installTitlebarPin(mainWindow->window());

        keyboard = native::openKeyboardLanguageWatch();
        if (keyboard) {
            // An unknown language is still announced, as JSON null, so the page does not go on
            // using the old one.
            keyboard->onChange([this](std::optional<std::string> language) {
                windows.emitToAll("keyboard-language-changed",
                                  language ? nlohmann::json(*language) : nlohmann::json());
            });
        }

        // Starting the overlay is best effort: it never keeps the window from opening.
        try {
            (void)overlay.ensureRunning();
        } catch (...) {
        }
        // Set last, so that a setup that returned early is not taken for a finished one.
        setUp = true;
        return {};
    }

    void forwardDeepLinks(const std::vector<std::string>& arguments) {
        // Each link becomes an event of its own; a launch without links sends nothing.
        for (const auto& link : deepLinksFromArguments(arguments, config.deepLinkScheme)) {
            windows.emitToAll("auth-callback", link);
        }
    }

    // The first call builds the window; later ones bring it to the front. Both then pass on their
    // deep links, so a sign-in link works whether or not the app was already running.
    int onCommandLine(const std::vector<std::string>& arguments,
                      const webview::Application::PrintError& printError) {
        if (!setUp) {
            // The primary instance's own launch.
            if (!app.displayOpened()) {
                printError("error while running Kestro Desktop: cannot open display");
                return 1;
            }
            std::string failure = setup();
            if (!failure.empty()) {
                printError("kestro-desktop: setup failed: " + failure);
                return 1;
            }
        } else if (mainWindow) {
            mainWindow->present();
        }
        forwardDeepLinks(arguments);
        return 0;
    }
};

}  // namespace

int runShell(const AppConfig& config, AssetTable assets, ShellOptions options, int argc, char** argv) {
    Shell shell(config, assets, options);
    // Blocks until the application ends. The Shell is destroyed on return, after the main loop has
    // stopped calling into it.
    auto status = shell.app.run(argc, argv);
    if (!status) {
        std::fprintf(stderr, "error while running Kestro Desktop: %s\n", status.error().message.c_str());
        return 1;
    }
    return status.value();
}

}  // namespace kestro::desktop
