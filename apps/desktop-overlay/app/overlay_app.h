// Wires the overlay together: preferences, the shared secret store, the API client,
// sign-in, the tray, and the scheme callbacks that reach the primary instance.
#pragma once

#include <gtkmm.h>

#include <atomic>
#include <memory>

#include "app/worker.h"
#include "core/account_store.h"
#include "core/api_client.h"
#include "core/auth_coordinator.h"
#include "core/endpoint.h"
#include "core/kestro_service.h"
#include "core/menu_model.h"
#include "core/overlay_controller.h"
#include "core/preferences.h"
#include "core/settings.h"
#include "core/token_store.h"
#include "kestro/native/platform/curl_transport.h"
#include "kestro/native/secret_store.h"
#include "platform/linux/atspi_accessibility.h"
#include "platform/linux/glib_scheduler.h"
#include "platform/linux/gtk_clipboard.h"
#include "platform/linux/x11_input.h"
#include "platform/linux/xkb_input_source.h"
#include "ui/onboarding_window.h"
#include "ui/overlay_panel.h"
#include "ui/preferences_window.h"
#include "ui/tray.h"

namespace kestro::overlay {

// Server calls of the panel's actions on the overlay's worker thread.
class WorkerTasks final : public TaskRunner {
  public:
    explicit WorkerTasks(Worker& worker) : worker_(worker) {}
    void run(std::function<std::function<void()>()> work) override {
        worker_.post([work = std::move(work)] { Worker::onMain(work()); });
    }

  private:
    Worker& worker_;
};

class OverlayApp {
  public:
    explicit OverlayApp(Glib::RefPtr<Gtk::Application> app);
    ~OverlayApp();

  private:
    void launch();
    int onCommandLine(const Glib::RefPtr<Gio::ApplicationCommandLine>& command);
    void handleUrl(const std::string& url);
    void onMenuAction(MenuAction action);
    void signIn();
    void openKestroApp();
    void openAccessibility();
    void openUrl(const std::string& url);
    void quit();
    // Reads the sign-in state on the worker and redraws the menu on the window thread.
    void refreshMenu();
    // Redraws the menu from the last sign-in state and the current quota and trust.
    void rebuildMenu();
    // The tray has no "about to open" signal: a cheap look at trust between notifications.
    void watchTrust();
    // Accessibility as the menu and the first-run window see it.
    bool trusted();
    void showOnboarding();
    void showPreferences();
    void watchSharedSignIn();
    // The panel, the shortcuts and the capture backends (X11 only).
    void startCapture();
    // Registers the stored shortcuts again (after Preferences changed one).
    void hotkeysChanged();

    static constexpr unsigned kSignInWatchSeconds = 3;

    Glib::RefPtr<Gtk::Application> app_;
    const KestroEndpoint endpoint_;
    JsonFilePreferences preferences_;
    Settings settings_;
    std::unique_ptr<native::SecretStore> secrets_;
    KeychainTokenStore accessStore_;
    KeychainTokenStore refreshStore_;
    native::CurlTransport transport_;
    KestroAPIClient api_;
    AuthCoordinator auth_;
    KestroService service_;
    std::unique_ptr<WorkerTasks> tasks_;
    std::unique_ptr<AccountStore> account_;
    std::unique_ptr<Tray> tray_;
    std::unique_ptr<OnboardingWindow> onboarding_;
    std::unique_ptr<HotkeyRecorder> recorder_;
    std::unique_ptr<PreferencesWindow> preferencesWindow_;
    MenuState menuState_;
    // Whether a token was there at the last check, for the panel (read on the window thread).
    std::atomic<bool> signedIn_{false};
    // Capture: created at launch on an X11 display.
    std::unique_ptr<X11Keyboard> keyboard_;
    std::unique_ptr<X11Desktop> desktop_;
    std::unique_ptr<GtkClipboardBackend> clipboard_;
    std::unique_ptr<AtspiAccessibility> accessibility_;
    std::unique_ptr<GlibScheduler> scheduler_;
    std::unique_ptr<OverlayPanel> panel_;
    std::unique_ptr<OverlayController> controller_;
    // The access token as the last check saw it (worker thread only).
    std::optional<std::string> lastSeenToken_;
    // Last: stopped first, before anything its tasks use goes away.
    std::unique_ptr<Worker> worker_;
};

}  // namespace kestro::overlay
