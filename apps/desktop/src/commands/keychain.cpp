/*
 * Exposes a shared secret store as three commands that follow one path: read the key, reject an
 * empty one, take the lock, call the store, and map its outcome to JSON or a prefixed error. Each
 * handler holds its own shared_ptr copy, so the store lives as long as a handler does.
 */
#include "keychain.h"

#include <mutex>

namespace kestro::desktop::commands {

namespace {

// One call at a time, as the callers expect from a single keychain.
std::mutex keychainLock;

std::optional<std::string> entryProblem(const std::string& key) {
    if (key.empty()) return "keychain entry error: the key is empty";
    return std::nullopt;
}

}  // namespace

void registerKeychainCommands(Dispatcher& dispatcher, std::shared_ptr<native::SecretStore> store) {
    dispatcher.setBody("keychain_get", [store](const Json& args) -> native::Result<Json> {
        const auto key = args.at("key").get<std::string>();
        if (auto problem = entryProblem(key)) return native::Error{*problem};
        // Taken after the key check, so a rejected request never waits behind a slow store call.
        std::lock_guard lock(keychainLock);
        auto r = store->get(key);
        // Null lets the caller tell a missing entry from a stored empty string.
        if (r.notFound()) return Json(nullptr);
        if (r.failed()) return native::Error{"keychain get error: " + r.cause};
        return Json(r.value);
    });
    dispatcher.setBody("keychain_set", [store](const Json& args) -> native::Result<Json> {
        const auto key = args.at("key").get<std::string>();
        if (auto problem = entryProblem(key)) return native::Error{*problem};
        std::lock_guard lock(keychainLock);
        auto r = store->set(key, args.at("value").get<std::string>());
        if (!r.ok()) return native::Error{"keychain set error: " + r.cause};
        return Json(nullptr);
    });
    dispatcher.setBody("keychain_delete", [store](const Json& args) -> native::Result<Json> {
        const auto key = args.at("key").get<std::string>();
        if (auto problem = entryProblem(key)) return native::Error{*problem};
        std::lock_guard lock(keychainLock);
        auto r = store->remove(key);
        // Unlike set, this tests failed(), so an outcome that is merely "not found" also answers
        // null.
        if (r.failed()) return native::Error{"keychain delete error: " + r.cause};
        return Json(nullptr);
    });
}

}  // namespace kestro::desktop::commands
