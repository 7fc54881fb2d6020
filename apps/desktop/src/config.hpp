#pragma once
// The application's identity and settings, built once at start-up.
#include <string>

#include "result.hpp"

namespace kestro::desktop {

struct AppConfig {
    std::string product_name;  // also the main window's title
    std::string version;
    std::string identifier;  // GApplication id and the name of the per-user data folder
    std::string package_name;
    std::string deep_link_scheme;  // URLs of this scheme are forwarded to the front end
    std::string app_scheme;        // the scheme the embedded front end is served under
    std::string app_host;
    std::string update_endpoint;  // template with {{target}} and {{current_version}}
    std::string update_target;

    // "kestro-app://app/"
    std::string app_origin_prefix() const { return app_scheme + "://" + app_host + "/"; }
    std::string app_entry_url() const { return app_origin_prefix(); }
};

// The settings, with the update base taken from KESTRO_UPDATE_BASE when it is set.
// Fails when an override does not read as an http(s) URL.
Result<AppConfig> build_config();

// Runs build_config() on its own thread with an 8 MiB stack and waits for it.
Result<AppConfig> build_config_on_thread();

}  // namespace kestro::desktop
