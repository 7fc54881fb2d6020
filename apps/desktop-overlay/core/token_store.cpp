/*
 * Keeps one account's token in memory in front of the secret store. A found token is served until
 * a write, clear or reload changes the cache; an empty result expires after a delay. The lock
 * guards the cached state, and the store is called inside it for reads but before it for writes
 * and removals.
 */
#include "token_store.h"

namespace kestro::overlay {

KeychainTokenStore::KeychainTokenStore(native::SecretStore& store, std::string account, Clock clock)
    : store_(store), account_(std::move(account)), clock_(std::move(clock)) {}

// Called with the lock held, so an injected clock must not call back into this object: the mutex
// is not recursive.
std::chrono::steady_clock::time_point KeychainTokenStore::now() const {
    return clock_ ? clock_() : std::chrono::steady_clock::now();
}

std::optional<std::string> KeychainTokenStore::readToken() {
    std::lock_guard guard(lock_);
    if (loaded_) {
        if (cached_) return cached_;
        const auto retryAfter = emptyBecauseFailed_ ? kFailureRetryAfter : kMissRetryAfter;
        // After a miss at 0 ms, a read at 1999 ms is answered from the cache and one at 2000 ms
        // asks the store again.
        if (emptySince_ && now() - *emptySince_ < retryAfter) return std::nullopt;
    }
    const native::SecretResult result = store_.get(account_);
    loaded_ = true;
    if (result.ok()) {
        cached_ = result.value;
        emptySince_.reset();
        lastFailure_.clear();
    } else {
        // A failed read (locked keyring, no Secret Service) is retried like a miss,
        // only a little later: unlocking the keyring must sign the overlay in.
        cached_.reset();
        emptySince_ = now();
        emptyBecauseFailed_ = result.failed();
        lastFailure_ = result.cause;
    }
    return cached_;
}

// The cache changes after the store has accepted the value; a failed write leaves the earlier
// token in the cache.
bool KeychainTokenStore::writeToken(const std::string& value) {
    const native::SecretResult result = store_.set(account_, value);
    std::lock_guard guard(lock_);
    if (!result.ok()) {
        lastFailure_ = result.cause;
        return false;
    }
    cached_ = value;
    loaded_ = true;
    emptySince_.reset();
    lastFailure_.clear();
    return true;
}

// The cached token is dropped even if the removal fails. The cache then counts as a fresh miss, so
// the store is asked again once the miss delay has passed.
bool KeychainTokenStore::clearToken() {
    const native::SecretResult result = store_.remove(account_);
    std::lock_guard guard(lock_);
    cached_.reset();
    loaded_ = true;
    emptySince_ = now();
    emptyBecauseFailed_ = false;
    lastFailure_ = result.ok() ? std::string() : result.cause;
    return result.ok();
}

void KeychainTokenStore::reload() {
    std::lock_guard guard(lock_);
    loaded_ = false;
    cached_.reset();
    emptySince_.reset();
}

std::string KeychainTokenStore::lastFailure() const {
    std::lock_guard guard(lock_);
    return lastFailure_;
}

}  // namespace kestro::overlay
