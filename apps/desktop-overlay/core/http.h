// The HTTP exchange the API client needs, behind an interface: libcurl in the app,
// scripted fakes in tests.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace kestro::overlay {

struct HttpRequest {
    std::string method;
    std::string url;
    std::vector<std::pair<std::string, std::string>> headers;
    std::optional<std::string> body;
    int timeoutSeconds = 60;

    const std::string* header(const std::string& name) const {
        for (const auto& [k, v] : headers) {
            if (k == name) return &v;
        }
        return nullptr;
    }
};

struct HttpResponse {
    int status = 0;
    std::string body;
};

// Either an HTTP answer (any status) or the transport's reason for having none.
struct HttpOutcome {
    std::optional<HttpResponse> response;
    std::string transportError;
};

class HttpTransport {
  public:
    virtual ~HttpTransport() = default;
    // Blocks until the answer is complete or the request failed; safe from any thread.
    virtual HttpOutcome send(const HttpRequest& request) = 0;
};

}  // namespace kestro::overlay
