// Wires the overlay together: preferences, the shared secret store, the API client,
// sign-in, the tray, and the scheme callbacks that reach the primary instance.
#pragma once

#include <gtkmm.h>

#include <memory>

#include "app/worker.h"
#include "core/api_client.h"
#include "core/auth_coordinator.h"
#include "core/endpoint.h"
#include "core/kestro_service.h"
#include "core/menu_model.h"
#include "core/preferences.h"
#include "core/settings.h"
#include "core/token_store.h"
#include "kestro/native/platform/curl_transport.h"
#include "kestro/native/secret_store.h"
#include "platform/linux/xkb_input_source.h"
#include "ui/tray.h"

namespace kestro::overlay {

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
    void quit();
    // Reads the sign-in state on the worker and redraws the menu on the window thread.
    void refreshMenu();
    void watchSharedSignIn();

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
    std::unique_ptr<Tray> tray_;
    MenuState menuState_;
    // The access token as the last check saw it (worker thread only).
    std::optional<std::string> lastSeenToken_;
    // Last: stopped first, before anything its tasks use goes away.
    std::unique_ptr<Worker> worker_;
};

}  // namespace kestro::overlay
