// The HTTP exchange both programs need, behind an interface: libcurl in the programs
// (platform/curl_transport.h), scripted fakes in tests.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "kestro/native/result.h"

namespace kestro::native {

struct HttpRequest {
    std::string method = "GET";
    std::string url;
    std::vector<std::pair<std::string, std::string>> headers;
    std::optional<std::string> body;
    int timeoutSeconds = 60;
    // 0: the transport's default.
    int connectTimeoutSeconds = 0;
    // Follows up to five redirects; otherwise a redirect is the answer.
    bool followRedirects = false;
    // A longer answer fails the request; 0: no limit.
    std::size_t maxBodyBytes = 0;

    const std::string* header(const std::string& name) const {
        for (const auto& [k, v] : headers) {
            if (k == name) return &v;
        }
        return nullptr;
    }
};

// An answer of any status.
struct HttpResponse {
    int status = 0;
    std::string body;
};

class HttpTransport {
  public:
    virtual ~HttpTransport() = default;
    // Blocks until the answer is complete or the request failed (the failure is the
    // transport's reason for having no answer); safe from any thread.
    virtual Result<HttpResponse> send(const HttpRequest& request) = 0;
};

}  // namespace kestro::native
