#include "app.hpp"

#include <gio/gio.h>
#include <gtk/gtk.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "../commands/checkout.hpp"
#include "../commands/dispatcher.hpp"
#include "../commands/external.hpp"
#include "../commands/files.hpp"
#include "../commands/keyboard.hpp"
#include "../commands/keychain.hpp"
#include "../commands/overlay.hpp"
#include "../commands/system.hpp"
#include "../deep_links.hpp"
#include "../shell_state.hpp"
#include "kestro/native/keyboard_language.h"
#include "kestro/native/secret_store.h"
#include "navigation_handlers.hpp"
#include "titlebar_pin.hpp"
#include "web_context.hpp"
#include "window.hpp"

namespace kestro::desktop::webview {

namespace {

using Job = std::function<void()>;

void run_job(gpointer data, gpointer) {
    std::unique_ptr<Job> job(static_cast<Job*>(data));
    (*job)();
}

void post_to_main(Job job) {
    g_idle_add_full(
        G_PRIORITY_DEFAULT,
        +[](gpointer data) -> gboolean {
            (*static_cast<Job*>(data))();
            return G_SOURCE_REMOVE;
        },
        new Job(std::move(job)), +[](gpointer data) { delete static_cast<Job*>(data); });
}

struct Shell {
    AppConfig config;
    AssetTable assets;
    ShellOptions options;
    GApplication* app = nullptr;
    GThreadPool* pool = nullptr;
    ShellState state;
    WindowRegistry windows;
    commands::Dispatcher dispatcher;
    std::unique_ptr<WebContext> context;
    std::unique_ptr<AppWindow> main_window;
    commands::OverlayLauncher overlay = commands::system_overlay_launcher();
    std::unique_ptr<NavigationHandlers> navigation;
    std::unique_ptr<native::KeyboardLanguageWatch> keyboard;
    bool display_ok = false;
    bool set_up = false;

    Shell(const AppConfig& c, AssetTable a, ShellOptions o)
        : config(c),
          assets(a),
          options(o),
          pool(g_thread_pool_new(run_job, nullptr, 4, FALSE, nullptr)),
          dispatcher(commands::Executor{
              [this](Job job) { g_thread_pool_push(pool, new Job(std::move(job)), nullptr); },
              post_to_main,
          }) {
        commands::register_checkout_commands(dispatcher, state, close_inline_checkout);
        commands::register_external_commands(dispatcher, open_with_default_handler);
        commands::register_keychain_commands(dispatcher, native::makeSecretServiceStore());
        commands::register_file_commands(dispatcher,
                                         commands::DraftFile(commands::user_data_dir, config.identifier));
        commands::register_system_commands(dispatcher, config);
        commands::register_overlay_commands(dispatcher, overlay);
        commands::register_keyboard_commands(dispatcher, [this]() -> std::optional<std::string> {
            return keyboard ? keyboard->currentLanguage() : std::nullopt;
        });
    }

    // The inline checkout view is not part of this build; there is nothing to close.
    static void close_inline_checkout() {}

    ~Shell() {
        navigation.reset();
        main_window.reset();
        g_thread_pool_free(pool, FALSE, TRUE);
    }

    // Runs once, on the window thread, when the primary instance starts.
    std::string setup() {
        context = std::make_unique<WebContext>(config, assets, default_web_context_options(config));
        WindowOptions window_options;
        window_options.test_log = options.test_log;
        window_options.report_first_paint = options.report_first_paint;
        main_window = std::make_unique<AppWindow>(*context, config, dispatcher, window_options);
        if (!main_window->window()) return "the main window could not be created";
        windows.add(main_window.get());
        g_application_hold(app);
        main_window->on_closed([this] {
            windows.remove(main_window.get());
            g_application_release(app);
        });

        navigation = std::make_unique<NavigationHandlers>(NavigationPolicy(), state, windows,
                                                          open_with_default_handler, close_inline_checkout);
        navigation->install(*main_window);

        install_titlebar_pin(main_window->window());

        keyboard = native::openKeyboardLanguageWatch();
        if (keyboard) {
            keyboard->onChange([this](std::optional<std::string> language) {
                windows.emit_to_all("keyboard-language-changed",
                                    language ? nlohmann::json(*language) : nlohmann::json());
            });
        }

        // Starting the overlay is best effort: it never keeps the window from opening.
        try {
            (void)overlay.ensure_running();
        } catch (...) {
        }
        set_up = true;
        return {};
    }

    void forward_deep_links(const std::vector<std::string>& arguments) {
        for (const auto& link : deep_links_from_arguments(arguments, config.deep_link_scheme)) {
            windows.emit_to_all("auth-callback", link);
        }
    }

    int on_command_line(GApplicationCommandLine* command_line) {
        int argc = 0;
        gchar** argv = g_application_command_line_get_arguments(command_line, &argc);
        std::vector<std::string> arguments;
        for (int i = 1; i < argc; ++i) arguments.emplace_back(argv[i]);
        g_strfreev(argv);

        if (!set_up) {
            // The primary instance's own launch.
            if (!display_ok) {
                g_application_command_line_printerr(
                    command_line, "error while running Kestro Desktop: cannot open display\n");
                return 1;
            }
            std::string failure = setup();
            if (!failure.empty()) {
                g_application_command_line_printerr(command_line, "kestro-desktop: setup failed: %s\n",
                                                    failure.c_str());
                return 1;
            }
        } else if (main_window) {
            main_window->present();
        }
        forward_deep_links(arguments);
        return 0;
    }
};

}  // namespace

int run_shell(const AppConfig& config, AssetTable assets, ShellOptions options, int argc, char** argv) {
    Shell shell(config, assets, options);
    GObjectPtr<GApplication> app(
        g_application_new(config.identifier.c_str(), G_APPLICATION_HANDLES_COMMAND_LINE));
    shell.app = app.get();

    g_signal_connect(app.get(), "startup", G_CALLBACK(+[](GApplication*, gpointer data) {
                         static_cast<Shell*>(data)->display_ok = gtk_init_check(nullptr, nullptr);
                     }),
                     &shell);
    g_signal_connect(
        app.get(), "command-line",
        G_CALLBACK(+[](GApplication*, GApplicationCommandLine* command_line, gpointer data) -> int {
            return static_cast<Shell*>(data)->on_command_line(command_line);
        }),
        &shell);

    GSimpleAction* quit = g_simple_action_new("quit", nullptr);
    g_signal_connect(quit, "activate", G_CALLBACK(+[](GSimpleAction*, GVariant*, gpointer data) {
                         g_application_quit(G_APPLICATION(data));
                     }),
                     app.get());
    g_action_map_add_action(G_ACTION_MAP(app.get()), G_ACTION(quit));
    g_object_unref(quit);

    GError* raw_error = nullptr;
    if (!g_application_register(app.get(), nullptr, &raw_error)) {
        GErrorPtr error(raw_error);
        std::fprintf(stderr, "error while running Kestro Desktop: %s\n",
                     error ? error->message : "unknown cause");
        return 1;
    }
    return g_application_run(app.get(), argc, argv);
}

}  // namespace kestro::desktop::webview
