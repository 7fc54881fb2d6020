// An HttpTransport for tests: answers through a handler and records the requests.
#pragma once

#include <functional>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "kestro/native/http.h"

namespace kestro::native::testing {

// Answers requests through a handler and records them.
class FakeTransport final : public HttpTransport {
  public:
    using Handler = std::function<Result<HttpResponse>(const HttpRequest&)>;

    // Records the request before answering, so a handler already finds it in the list. The lock is
    // released first because std::mutex is not recursive: a handler that calls sent() or
    // countPath() would otherwise deadlock.
    Result<HttpResponse> send(const HttpRequest& request) override {
        {
            std::lock_guard guard(lock);
            requests.push_back(request);
        }
        return handler(request);
    }

    // Returns a copy, so the caller can walk it while other threads keep sending.
    std::vector<HttpRequest> sent() {
        std::lock_guard guard(lock);
        return requests;
    }
    int countPath(const std::string& suffix) {
        std::lock_guard guard(lock);
        int n = 0;
        for (const auto& r : requests) {
            // The size check keeps the subtraction from wrapping when the URL is shorter than the
            // suffix. "/token" matches a URL ending in "/token" but not one ending in
            // "/token?x=1".
            if (r.url.size() >= suffix.size() &&
                r.url.compare(r.url.size() - suffix.size(), suffix.size(), suffix) == 0)
                ++n;
        }
        return n;
    }

    // Replies with status 500 until a test assigns its own handler. The lock does not cover this
    // field, so assign it before other threads send.
    Handler handler = [](const HttpRequest&) { return Result<HttpResponse>(HttpResponse{500, ""}); };
    std::mutex lock;
    std::vector<HttpRequest> requests;
};

inline Result<HttpResponse> answer(int status, std::string body) {
    return HttpResponse{status, std::move(body)};
}

}  // namespace kestro::native::testing
