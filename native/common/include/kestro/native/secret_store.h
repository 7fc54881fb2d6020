// The shared secret store of both desktop programs: the two sign-in items that
// kestro-desktop and KestroOverlay read and write under one Secret Service schema.
//
// Every call blocks until the store answers, is cancelled or times out, so call it
// off the window thread. There is no fallback: when no Secret Service is reachable
// the calls fail with a cause, and nothing is ever written to a plain file.
#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace kestro::native {

// Schema name and the `service` attribute of both items.
inline constexpr std::string_view kSharedSecretService = "ai.kestro.shared";
// `account` attribute of the access token and of the refresh token.
inline constexpr std::string_view kAccessTokenAccount = "kestro.jwt";
inline constexpr std::string_view kRefreshTokenAccount = "kestro.refresh";

// Outcome of one store call. `value` is set only for a found item; `cause` is a
// human-readable reason for `failed` (and empty otherwise).
struct SecretResult {
    enum class Status { ok, notFound, failed };

    Status status = Status::failed;
    std::string value;
    std::string cause;

    static SecretResult found(std::string v) { return {Status::ok, std::move(v), {}}; }
    static SecretResult done() { return {Status::ok, {}, {}}; }
    static SecretResult missing() { return {Status::notFound, {}, {}}; }
    static SecretResult failure(std::string why) { return {Status::failed, {}, std::move(why)}; }

    bool ok() const { return status == Status::ok; }
    bool notFound() const { return status == Status::notFound; }
    bool failed() const { return status == Status::failed; }
};

// Items are addressed by their `account`; the service is fixed by the store.
class SecretStore {
  public:
    virtual ~SecretStore() = default;

    // ok with the value, notFound when no item exists, or failed with a cause.
    virtual SecretResult get(std::string_view account) = 0;
    // Creates the item or replaces its value in place; ok or failed.
    virtual SecretResult set(std::string_view account, std::string_view value) = 0;
    // Deletes the item; ok (also when there was none) or failed.
    virtual SecretResult remove(std::string_view account) = 0;
};

struct SecretServiceOptions {
    // A locked keyring can wait on an unlock prompt forever; calls give up after this.
    int timeoutMs = 5000;
    // Collection alias: "default" (the login keyring) or "session" (in memory).
    std::string collection = "default";
};

// The Secret Service backend (libsecret) for schema "ai.kestro.shared".
std::unique_ptr<SecretStore> makeSecretServiceStore(SecretServiceOptions options = {});

}  // namespace kestro::native
