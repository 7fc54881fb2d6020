// In-memory stand-ins for the overlay core's outside world.
#pragma once

#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "core/api_client.h"
#include "core/preferences.h"
#include "core/settings.h"
#include "core/token_store.h"
#include "kestro/native/http.h"
#include "kestro/native/secret_store.h"
#include "support/fake_http_transport.h"

namespace kestro::overlay::testing {

using native::testing::answer;
using native::testing::FakeTransport;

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

// The overlay's secrets, server client and settings over in-memory stand-ins, wired
// the way the app wires them: both token stores on one secret store, the client on
// the scripted transport.
struct OverlayStack {
    explicit OverlayStack(std::string apiBase = "https://api.example.test")
        : access(secrets, "kestro.jwt"),
          refresh(secrets, "kestro.refresh"),
          client(transport, std::move(apiBase), access, refresh),
          settings(prefs) {}

    FakeSecretStore secrets;
    FakeTransport transport;
    KeychainTokenStore access;
    KeychainTokenStore refresh;
    KestroAPIClient client;
    MemoryPreferences prefs;
    Settings settings;
};

inline std::string bearerOf(const native::HttpRequest& r) {
    const std::string* h = r.header("Authorization");
    return h ? *h : std::string();
}

}  // namespace kestro::overlay::testing
