// In-memory stand-ins for the overlay core's outside world.
#pragma once

#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "core/http.h"
#include "core/token_store.h"
#include "kestro/native/secret_store.h"

namespace kestro::overlay::testing {

// A secret store in memory that counts its calls and can be made to fail.
class FakeSecretStore final : public native::SecretStore {
  public:
    native::SecretResult get(std::string_view account) override {
        std::lock_guard guard(lock);
        ++gets;
        if (!failure.empty()) return native::SecretResult::failure(failure);
        const auto it = items.find(std::string(account));
        if (it == items.end()) return native::SecretResult::missing();
        return native::SecretResult::found(it->second);
    }
    native::SecretResult set(std::string_view account, std::string_view value) override {
        std::lock_guard guard(lock);
        ++sets;
        if (!failure.empty()) return native::SecretResult::failure(failure);
        items[std::string(account)] = std::string(value);
        return native::SecretResult::done();
    }
    native::SecretResult remove(std::string_view account) override {
        std::lock_guard guard(lock);
        if (!failure.empty()) return native::SecretResult::failure(failure);
        items.erase(std::string(account));
        return native::SecretResult::done();
    }

    // As if the other program had written the item.
    void put(const std::string& account, const std::string& value) {
        std::lock_guard guard(lock);
        items[account] = value;
    }
    std::string item(const std::string& account) {
        std::lock_guard guard(lock);
        const auto it = items.find(account);
        return it == items.end() ? std::string() : it->second;
    }
    bool has(const std::string& account) {
        std::lock_guard guard(lock);
        return items.count(account) > 0;
    }

    std::mutex lock;
    std::map<std::string, std::string> items;
    std::string failure;  // non-empty: every call fails with this cause
    int gets = 0;
    int sets = 0;
};

// Answers requests through a handler and records them.
class FakeTransport final : public HttpTransport {
  public:
    using Handler = std::function<HttpOutcome(const HttpRequest&)>;

    HttpOutcome send(const HttpRequest& request) override {
        {
            std::lock_guard guard(lock);
            requests.push_back(request);
        }
        return handler(request);
    }

    std::vector<HttpRequest> sent() {
        std::lock_guard guard(lock);
        return requests;
    }
    int countPath(const std::string& suffix) {
        std::lock_guard guard(lock);
        int n = 0;
        for (const auto& r : requests) {
            if (r.url.size() >= suffix.size() &&
                r.url.compare(r.url.size() - suffix.size(), suffix.size(), suffix) == 0)
                ++n;
        }
        return n;
    }

    Handler handler = [](const HttpRequest&) { return HttpOutcome{HttpResponse{500, ""}, {}}; };
    std::mutex lock;
    std::vector<HttpRequest> requests;
};

inline HttpOutcome answer(int status, std::string body) {
    return {HttpResponse{status, std::move(body)}, {}};
}

inline std::string bearerOf(const HttpRequest& r) {
    const std::string* h = r.header("Authorization");
    return h ? *h : std::string();
}

}  // namespace kestro::overlay::testing
