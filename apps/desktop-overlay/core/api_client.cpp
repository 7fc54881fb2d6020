/*
 * Carries one server call from path and optional JSON body to either the envelope's `data` or an
 * error value. `request` compares the token it sent with the one in the store after a 401, and
 * either repeats itself once or first goes through `refreshTokens`, which posts the exchange back
 * through `call` and `request`. The two token stores are the state shared between threads;
 * `refreshLock_` serialises the exchange and guards the record of a refused refresh token.
 */
#include "api_client.h"

#include "kestro/native/json.h"
#include "url.h"

namespace kestro::overlay {
namespace {

const char* methodText(KestroAPIMethod m) {
    switch (m) {
        case KestroAPIMethod::GET:
            return "GET";
        case KestroAPIMethod::POST:
            return "POST";
        case KestroAPIMethod::PUT:
            return "PUT";
        case KestroAPIMethod::DELETE:
            return "DELETE";
    }
    return "GET";
}

// Of a failure body only the top-level `code` and `message` are read.
KestroAPIError errorFromBody(int status, const std::string& body) {
    // The fallback when the body is no JSON object: a 503 with an HTML page gives code "HTTP_503"
    // and an empty message.
    KestroAPIError error{status, "HTTP_" + std::to_string(status), ""};
    const Json parsed = native::parseJson(body);
    if (!parsed.is_object()) return error;
    // The type test comes before the read, so a body such as {"code": 42} keeps the "HTTP_" code.
    if (auto it = parsed.find("code"); it != parsed.end() && it->is_string())
        error.code = it->get<std::string>();
    if (auto it = parsed.find("message"); it != parsed.end() && it->is_string()) {
        error.message = it->get<std::string>();
    }
    return error;
}

// The header value for a stored token: surrounding whitespace (a token stored with
// a trailing line break) is dropped; a token with any other character outside
// printable ASCII is not sent, since it would break or inject header lines.
std::optional<std::string> bearerValue(const std::optional<std::string>& token) {
    if (!token) return std::nullopt;
    const auto first = token->find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return std::nullopt;
    const auto last = token->find_last_not_of(" \t\r\n");
    // For " abc\n", first is 1 and last is 3, so three characters from index 1 remain.
    std::string value = token->substr(first, last - first + 1);
    for (const char c : value) {
        // Works whether char is signed or not: a byte above 0x7F is negative and fails the first
        // test, or is large and fails the second.
        if (c <= ' ' || c > '~') return std::nullopt;
    }
    return "Bearer " + value;
}

}  // namespace

KestroAPIClient::KestroAPIClient(HttpTransport& transport, std::string baseURL, TokenStore& tokenStore,
                                 TokenStore& refreshStore)
    : transport_(transport),
      baseURL_(std::move(baseURL)),
      tokenStore_(tokenStore),
      refreshStore_(refreshStore) {}

Result<Json> KestroAPIClient::request(std::string_view path, KestroAPIMethod method, std::optional<Json> body,
                                      bool allowRefresh) {
    HttpRequest req;
    req.url = baseURL_ + std::string(path);
    // Failures without an HTTP answer carry status -1, so callers testing for a status such as 401
    // cannot mistake them for a server reply.
    if (!parseUrl(req.url)) return KestroAPIError{-1, "BAD_URL", "Invalid path: " + std::string(path)};
    req.method = methodText(method);
    req.timeoutSeconds = 60;
    req.headers = {{"Accept", "application/json"},
                   {"X-Kestro-Surface", std::string(kSurfaceHeader)},
                   {"X-Kestro-Client-Version", std::string(kClientVersion)}};
    if (body) {
        req.body = body->dump();
        req.headers.emplace_back("Content-Type", "application/json");
    }
    // The bearer token never travels in clear text to a host other than this machine.
    const std::optional<std::string> token = tokenStore_.readToken();
    const bool sendsCredentials = carriesCredentialsSafely(req.url);
    if (const auto bearer = bearerValue(token); bearer && sendsCredentials) {
        req.headers.emplace_back("Authorization", *bearer);
    }

    const auto outcome = transport_.send(req);
    if (!outcome) return KestroAPIError{-1, "NETWORK", outcome.error().message};
    const HttpResponse& response = *outcome;

    if (response.status >= 200 && response.status <= 299) {
        // An empty body is read as {}, so it ends as "the answer has no data" below and not as a
        // JSON error.
        const Json envelope = native::parseJson(response.body.empty() ? std::string_view("{}")
                                                                      : std::string_view(response.body));
        if (envelope.is_discarded()) return DecodingError{"the answer is not JSON"};
        if (!envelope.is_object()) return DecodingError{"the answer is not an object"};
        const auto data = envelope.find("data");
        if (data == envelope.end() || data->is_null()) return DecodingError{"the answer has no data"};
        return *data;
    }

    // If credentials were withheld because of the URL, a new token would be withheld too, so the
    // 401 is reported directly.
    if (response.status == 401 && allowRefresh && sendsCredentials) {
        // Another program may have refreshed the pair meanwhile.
        tokenStore_.reload();
        refreshStore_.reload();
        const std::optional<std::string> fresh = tokenStore_.readToken();
        // A different non-empty token in the store is tried without any exchange; only an
        // unchanged or missing one leads to `refreshTokens`.
        if ((fresh && !fresh->empty() && fresh != token) || refreshTokens(token)) {
            // Passing false limits recovery to one repeat: a second 401 falls through to
            // `errorFromBody`. The body can be moved because `req.body` already holds its
            // serialised text.
            return request(path, method, std::move(body), false);
        }
    }
    return errorFromBody(response.status, response.body);
}

bool KestroAPIClient::refreshTokens(const std::optional<std::string>& rejectedToken) {
    // Held across the network exchange, so other callers wait here and then find the new token or
    // the recorded refusal.
    std::lock_guard guard(refreshLock_);
    // A refresh that finished while this caller waited already produced the token to use.
    const std::optional<std::string> current = tokenStore_.readToken();
    if (current && !current->empty() && current != rejectedToken) return true;

    const std::optional<std::string> refreshToken = refreshStore_.readToken();
    if (!refreshToken || refreshToken->empty()) return false;
    const auto now = std::chrono::steady_clock::now();
    // Within five seconds the same refresh token is not sent again. A different one, for example
    // from a new sign-in, does not match and goes out at once.
    if (refusedRefreshToken_ == refreshToken && now - refusedAt_ < std::chrono::seconds(5)) return false;

    // The final false is essential: a 401 to this call would otherwise re-enter `refreshTokens`
    // and lock the non-recursive `refreshLock_` a second time on the same thread.
    const Result<OverlayTokens> tokens =
        call<OverlayTokens>("/v1/auth/overlay/refresh", KestroAPIMethod::POST,
                            encode(OverlayRefreshRequest{*refreshToken}), false);
    if (!tokens) {
        refusedRefreshToken_ = refreshToken;
        refusedAt_ = now;
        return false;
    }
    refusedRefreshToken_.reset();
    tokenStore_.writeToken(tokens->accessToken);
    // The answer may omit a refresh token; the stored one then stays in use.
    if (tokens->refreshToken) refreshStore_.writeToken(*tokens->refreshToken);
    return true;
}

}  // namespace kestro::overlay
