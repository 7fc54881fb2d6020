#pragma once
// The application's identity and settings, built once at start-up.
#include <string>

#include "kestro/native/result.h"

namespace kestro::desktop {

struct AppConfig {
    std::string productName;  // also the main window's title
    std::string version;
    std::string identifier;  // GApplication id and the name of the per-user data folder
    std::string packageName;
    std::string deepLinkScheme;  // URLs of this scheme are forwarded to the front end
    std::string appScheme;       // the scheme the embedded front end is served under
    std::string appHost;
    std::string updateEndpoint;  // template with {{target}} and {{current_version}}
    std::string updateTarget;

    // "kestro-app://app/"
    std::string appOriginPrefix() const { return appScheme + "://" + appHost + "/"; }
    std::string appEntryUrl() const { return appOriginPrefix(); }
};

// The settings, with the update base taken from KESTRO_UPDATE_BASE when it is set.
// Fails when an override does not read as an http(s) URL.
native::Result<AppConfig> buildConfig();

// Runs buildConfig() on its own thread with an 8 MiB stack and waits for it.
native::Result<AppConfig> buildConfigOnThread();

}  // namespace kestro::desktop
