/*
 * Ties a browser sign-in to the callback that answers it and turns the returned code into a stored
 * session. `openSignIn` sets the pending state, `acceptCallback` consumes it and yields the code,
 * and `exchange` stores the tokens and finishes in `refreshState`, which asks the server who is
 * signed in. The mutex covers only the email and the pending state, and is released before
 * `changed` runs, so a listener may call the getters without deadlocking.
 */
#include "auth_coordinator.h"

#include <glib.h>
#include <sys/random.h>

#include <algorithm>
#include <memory>
#include <stdexcept>

#include "kestro/native/glib_ptr.h"
#include "url.h"

namespace kestro::overlay {

std::array<std::uint8_t, 16> secureRandomBytes() {
    std::array<std::uint8_t, 16> bytes{};
    std::size_t filled = 0;
    // The kernel may return fewer bytes than asked or be interrupted by a signal, so the loop
    // continues from `filled`. Any other error throws, and no partly filled state is ever used.
    while (filled < bytes.size()) {
        const ssize_t n = ::getrandom(bytes.data() + filled, bytes.size() - filled, 0);
        if (n < 0) {
            if (errno == EINTR) continue;
            throw std::runtime_error("no secure random source");
        }
        filled += static_cast<std::size_t>(n);
    }
    return bytes;
}

// Sixteen bytes encode to 24 characters ending in "==", which leaves 22. A leading FB FF FF
// encodes to "+///" and comes out as "-___", so nothing needs escaping in a query.
std::string AuthCoordinator::encodeState(const std::array<std::uint8_t, 16>& bytes) {
    native::GCharPtr b64(g_base64_encode(bytes.data(), bytes.size()));
    std::string out;
    for (const char* p = b64.get(); *p; ++p) {
        if (*p == '=') continue;
        out += *p == '+' ? '-' : *p == '/' ? '_' : *p;
    }
    return out;
}

AuthCoordinator::AuthCoordinator(KestroAPIClient& api, TokenStore& access, TokenStore& refresh,
                                 Settings& settings, KestroEndpoint endpoint, Log log, RandomBytes random)
    : api_(api),
      access_(access),
      refresh_(refresh),
      settings_(settings),
      endpoint_(std::move(endpoint)),
      log_(std::move(log)),
      random_(random ? std::move(random) : RandomBytes(secureRandomBytes)) {}

void AuthCoordinator::changed() {
    if (onAuthChanged) onAuthChanged();
}

std::string AuthCoordinator::openSignIn() {
    const std::string state = encodeState(random_());
    {
        std::lock_guard guard(lock_);
        // Replaces any earlier state, so only the most recently opened sign-in page can complete.
        pendingState_ = state;
    }
    const std::string base = endpoint_.overlayAuthURL();
    return withQuery(base, {{"redirect_uri", std::string(kRedirectURI)}, {"state", state}}).value_or(base);
}

std::optional<std::string> AuthCoordinator::acceptCallback(std::string_view url) {
    const auto parsed = parseUrl(url);
    if (!parsed || parsed->scheme != "kestrooverlay" || !parsed->query) return std::nullopt;
    const QueryItems items = queryItems(*parsed->query);
    if (items.empty()) return std::nullopt;
    const auto code = firstQueryValue(items, "code");
    if (!code || code->empty()) return std::nullopt;
    const auto state = firstQueryValue(items, "state");
    // One lock spans the comparison and the reset, so a state is matched and used up in a single
    // step.
    std::lock_guard guard(lock_);
    // A mismatch leaves the pending state alone, so a stray callback does not cancel the sign-in
    // still open in the browser.
    if (!pendingState_ || !state || *state != *pendingState_) {
        log_("KestroOverlay: overlay-auth state mismatch — ignoring callback");
        return std::nullopt;
    }
    // Opening the same callback URL again finds no pending state and is rejected.
    pendingState_.reset();
    return code;
}

bool AuthCoordinator::exchange(const std::string& code) {
    const auto tokens = api_.call<OverlayTokens>("/v1/auth/overlay/exchange", KestroAPIMethod::POST,
                                                 encode(OverlayExchangeRequest{code}));
    if (!tokens) {
        log_("KestroOverlay: overlay-auth exchange failed — " + describe(tokens.error()));
        return false;
    }
    // The access token goes first: if it cannot be stored, the refresh token is not written
    // either.
    if (!access_.writeToken(tokens->accessToken)) {
        log_("KestroOverlay: overlay-auth exchange failed — the access token could not be stored");
        changed();
        return false;
    }
    if (tokens->refreshToken) refresh_.writeToken(*tokens->refreshToken);
    // False here does not mean the tokens are gone: after a network failure in the session check
    // they stay stored.
    return refreshState();
}

// A local check only; a token the server has revoked still counts until `refreshState` gets a 401.
bool AuthCoordinator::isSignedIn() {
    const auto token = access_.readToken();
    return token && !token->empty();
}

bool AuthCoordinator::refreshState() {
    if (!isSignedIn()) {
        {
            std::lock_guard guard(lock_);
            signedInEmail_.reset();
        }
        changed();
        return false;
    }
    // The client has already tried to renew the token by the time a 401 comes back from here.
    const auto me = api_.call<MeResponse>("/v1/auth/me", KestroAPIMethod::GET);
    if (me) {
        {
            std::lock_guard guard(lock_);
            signedInEmail_ = me->email;
        }
        settings_.cacheAccount(me->email, me->plan, me->trialEndsAt);
        changed();
        return true;
    }
    {
        std::lock_guard guard(lock_);
        signedInEmail_.reset();
    }
    // Only a 401 discards the tokens. Other failures, such as a lost connection, clear the email
    // but keep the tokens and the cached account.
    if (const auto* error = apiErrorOf(me); error && error->status == 401) {
        // `signOut` calls `changed` itself, so listeners hear of it once.
        signOut();
        return false;
    }
    log_("KestroOverlay: could not check the session — " + describe(me.error()));
    changed();
    return false;
}

void AuthCoordinator::signOut() {
    access_.clearToken();
    refresh_.clearToken();
    {
        std::lock_guard guard(lock_);
        signedInEmail_.reset();
        // Dropping the state also makes a callback from a browser page opened before the sign-out
        // fail.
        pendingState_.reset();
    }
    settings_.clearAccount();
    changed();
}

std::optional<std::string> AuthCoordinator::signedInEmail() const {
    std::lock_guard guard(lock_);
    return signedInEmail_;
}

std::optional<std::string> AuthCoordinator::pendingState() const {
    std::lock_guard guard(lock_);
    return pendingState_;
}

}  // namespace kestro::overlay
