// The overlay's one client of the product's server API: builds requests from the
// API base and a path, adds the surface headers and the bearer token, reads the
// success envelope, maps failures to KestroAPIError, and recovers from an expired
// access token by re-reading the shared store or by one refresh exchange.
//
// Safe to call from several threads. Calls block; the app runs them off the window
// thread.
#pragma once

#include <chrono>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "errors.h"
#include "kestro/native/http.h"
#include "token_store.h"
#include "wire.h"

namespace kestro::overlay {

using native::HttpRequest;
using native::HttpResponse;
using native::HttpTransport;

enum class KestroAPIMethod { GET, POST, PUT, DELETE };

inline constexpr std::string_view kSurfaceHeader = "overlay-macos";
inline constexpr std::string_view kClientVersion = "0.0.1";

class KestroAPIClient {
  public:
    KestroAPIClient(HttpTransport& transport, std::string baseURL, TokenStore& tokenStore,
                    TokenStore& refreshStore);

    // The decoded `data` of the answer envelope.
    Result<Json> request(std::string_view path, KestroAPIMethod method,
                         std::optional<Json> body = std::nullopt, bool allowRefresh = true);

    template <typename T>
    Result<T> call(std::string_view path, KestroAPIMethod method, std::optional<Json> body = std::nullopt,
                   bool allowRefresh = true) {
        Result<Json> data = request(path, method, std::move(body), allowRefresh);
        if (!data) return data.error();
        try {
            return decode<T>(data.value());
        } catch (const DecodeFailure& e) {
            return DecodingError{e.what()};
        }
    }

    const std::string& baseURL() const { return baseURL_; }

  private:
    // Exchanges the refresh token for a new pair; true when the caller should repeat
    // its request. Concurrent callers share one exchange.
    bool refreshTokens(const std::optional<std::string>& rejectedToken);

    HttpTransport& transport_;
    const std::string baseURL_;
    TokenStore& tokenStore_;
    TokenStore& refreshStore_;

    std::mutex refreshLock_;
    // A refresh token the server just turned down, so that callers that queued behind
    // the failed exchange do not send it again.
    std::optional<std::string> refusedRefreshToken_;
    std::chrono::steady_clock::time_point refusedAt_{};
};

}  // namespace kestro::overlay
