/*
 * Wraps a GApplication and passes its events on to callbacks given by the shell. The constructor
 * connects the GApplication signals to static functions of State, and the State pointer travels as
 * their user data. run() registers first, which in the primary emits startup and so opens the
 * display and installs the signal sources, and then enters the main loop, where command lines,
 * actions and termination signals arrive. Callbacks therefore belong in place before run().
 */
#include "app.h"

#include <gio/gio.h>
#include <glib-unix.h>
#include <gtk/gtk.h>

#include <csignal>

#include "kestro/native/glib_ptr.h"

namespace kestro::desktop::webview {

// GLib holds the raw address of this object in its signal connections and signal sources, so it
// must live until the destructor has removed both.
struct Application::State {
    native::GObjectPtr<GApplication> app;
    CommandLineHandler commandLine;
    // Each function has its own heap allocation because GLib keeps its address; when the vector
    // grows, only the unique_ptrs move.
    std::vector<std::unique_ptr<std::function<void()>>> actions;
    std::function<void()> terminationSignal;
    std::vector<guint> signalSources;
    bool displayOpened = false;

    static void onStartup(GApplication*, gpointer data) {
        auto* s = static_cast<State*>(data);
        // gtk_init_check reports a missing display by its result, where gtk_init would end the
        // process.
        s->displayOpened = gtk_init_check(nullptr, nullptr);
        // Only the primary gets here: a second start forwards its command line and ends
        // with the default signal handling.
        for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
            // The callback runs from the main loop and not inside the signal handler itself, so it
            // may call ordinary code.
            s->signalSources.push_back(g_unix_signal_add(signal, &State::onTerminationSignal, s));
        }
    }

    static gboolean onTerminationSignal(gpointer data) {
        auto* s = static_cast<State*>(data);
        if (s->terminationSignal) {
            s->terminationSignal();
        } else {
            g_application_quit(s->app.get());
        }
        // Keeps the source installed: a second signal is handled too, and the ids in signalSources
        // remain valid for the destructor.
        return G_SOURCE_CONTINUE;
    }

    static int onCommandLine(GApplication*, GApplicationCommandLine* commandLine, gpointer data) {
        auto* s = static_cast<State*>(data);
        int argc = 0;
        native::GStrvPtr argv(g_application_command_line_get_arguments(commandLine, &argc));
        std::vector<std::string> arguments;
        // Index 0 is the program name, so "kestro --x" gives the handler one argument, "--x".
        for (int i = 1; i < argc; ++i) arguments.emplace_back(argv.get()[i]);
        // Without a handler the command line counts as handled, with status 0.
        if (!s->commandLine) return 0;
        return s->commandLine(arguments, [commandLine](const std::string& line) {
            g_application_command_line_printerr(commandLine, "%s\n", line.c_str());
        });
    }
};

Application::Application(const std::string& id) : state_(std::make_unique<State>()) {
    state_->app.reset(g_application_new(id.c_str(), G_APPLICATION_HANDLES_COMMAND_LINE));
    g_signal_connect(state_->app.get(), "startup", G_CALLBACK(&State::onStartup), state_.get());
    g_signal_connect(state_->app.get(), "command-line", G_CALLBACK(&State::onCommandLine), state_.get());
}

Application::~Application() {
    // The sources carry the State pointer, so they must go before state_ is freed.
    for (guint source : state_->signalSources) g_source_remove(source);
    g_signal_handlers_disconnect_by_data(state_->app.get(), state_.get());
}

void Application::onCommandLine(CommandLineHandler handler) { state_->commandLine = std::move(handler); }

void Application::addAction(const std::string& name, std::function<void()> activate) {
    auto& stored = state_->actions.emplace_back(std::make_unique<std::function<void()>>(std::move(activate)));
    native::GObjectPtr<GSimpleAction> action(g_simple_action_new(name.c_str(), nullptr));
    g_signal_connect(action.get(), "activate", G_CALLBACK(+[](GSimpleAction*, GVariant*, gpointer data) {
                         (*static_cast<std::function<void()>*>(data))();
                     }),
                     stored.get());
    // The map takes its own reference, so the local pointer can drop its one on return.
    g_action_map_add_action(G_ACTION_MAP(state_->app.get()), G_ACTION(action.get()));
}

void Application::onTerminationSignal(std::function<void()> handler) {
    state_->terminationSignal = std::move(handler);
}

bool Application::displayOpened() const { return state_->displayOpened; }

void Application::hold() { g_application_hold(state_->app.get()); }

void Application::release() { g_application_release(state_->app.get()); }

void Application::quit() { g_application_quit(state_->app.get()); }

native::Result<int> Application::run(int argc, char** argv) {
    native::GErrorPtr error;
    // Registering here lets the caller receive the reason for a failure; g_application_run would
    // register by itself but only print it.
    if (!g_application_register(state_->app.get(), nullptr, native::outPtr(error))) {
        return native::Error{error ? error->message : "unknown cause"};
    }
    return g_application_run(state_->app.get(), argc, argv);
}

}  // namespace kestro::desktop::webview
