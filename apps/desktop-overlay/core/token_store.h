// The two sign-in tokens, read from and written to the shared secret store that the
// desktop shell uses too. Reads are cached so that every request does not reach the
// Secret Service; a miss or a failure is cached only briefly, so a token written by
// the other program, or a keyring unlocked later, is picked up.
#pragma once

#include <chrono>
#include <functional>
#include <mutex>
#include <optional>
#include <string>

#include "kestro/native/secret_store.h"

namespace kestro::overlay {

class TokenStore {
  public:
    virtual ~TokenStore() = default;
    virtual std::optional<std::string> readToken() = 0;
    virtual bool writeToken(const std::string& value) = 0;
    virtual bool clearToken() = 0;
    // Forget the cache so that the next read goes to the store.
    virtual void reload() = 0;
};

class KeychainTokenStore final : public TokenStore {
  public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    // How long a read that found nothing, or failed, is answered from the cache.
    static constexpr std::chrono::milliseconds kMissRetryAfter{2000};
    static constexpr std::chrono::milliseconds kFailureRetryAfter{5000};

    KeychainTokenStore(native::SecretStore& store, std::string account, Clock clock = {});

    std::optional<std::string> readToken() override;
    bool writeToken(const std::string& value) override;
    bool clearToken() override;
    void reload() override;

    // Why the last store call failed; empty after a success.
    std::string lastFailure() const;

  private:
    std::chrono::steady_clock::time_point now() const;

    native::SecretStore& store_;
    const std::string account_;
    Clock clock_;

    mutable std::mutex lock_;
    std::optional<std::string> cached_;
    bool loaded_ = false;
    // When the cache holds no value: when it was learnt, and whether it was a failure.
    std::optional<std::chrono::steady_clock::time_point> emptySince_;
    bool emptyBecauseFailed_ = false;
    std::string lastFailure_;
};

}  // namespace kestro::overlay
