// Sign-in of the overlay through the web app in the browser: a random state, the
// callback on the "kestrooverlay" scheme, the code exchange, and the session check.
//
// openSignIn and acceptCallback run on the window thread; exchange, refreshState
// and signOut block on the network or the secret store and run on the worker.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "api_client.h"
#include "endpoint.h"
#include "settings.h"
#include "token_store.h"

namespace kestro::overlay {

inline constexpr std::string_view kRedirectURI = "kestrooverlay://auth";

class AuthCoordinator {
  public:
    using Log = std::function<void(const std::string&)>;
    using RandomBytes = std::function<std::array<std::uint8_t, 16>()>;

    AuthCoordinator(KestroAPIClient& api, TokenStore& access, TokenStore& refresh, Settings& settings,
                    KestroEndpoint endpoint, Log log, RandomBytes random = {});

    // Starts a browser sign-in: remembers a new state and returns the URL to open.
    std::string openSignIn();
    // The one-time code of a callback URL that answers the pending sign-in (which it
    // consumes); nothing for any other URL.
    std::optional<std::string> acceptCallback(std::string_view url);
    // Exchanges the code for a token pair, stores both and checks the session.
    bool exchange(const std::string& code);
    // Whether a valid session exists; refreshes the cached account.
    bool refreshState();
    void signOut();

    // Signed in means: the shared store holds a non-empty access token.
    bool isSignedIn();
    std::optional<std::string> signedInEmail() const;
    std::optional<std::string> pendingState() const;

    // Called (on the calling thread) whenever the sign-in state may have changed.
    std::function<void()> onAuthChanged;

    // 16 random bytes as URL-safe Base64 without padding (22 characters).
    static std::string encodeState(const std::array<std::uint8_t, 16>& bytes);

  private:
    void changed();

    KestroAPIClient& api_;
    TokenStore& access_;
    TokenStore& refresh_;
    Settings& settings_;
    const KestroEndpoint endpoint_;
    Log log_;
    RandomBytes random_;

    mutable std::mutex lock_;
    std::optional<std::string> signedInEmail_;
    std::optional<std::string> pendingState_;
};

// 16 bytes from the kernel's secure random source.
std::array<std::uint8_t, 16> secureRandomBytes();

}  // namespace kestro::overlay
