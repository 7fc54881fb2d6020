// Secret Service backend of the shared secret store (libsecret).
//
// Each call runs libsecret's asynchronous API on a private main context of the
// calling thread, with a cancellable that a time-out source cancels: a locked
// keyring that waits for an unlock prompt then fails the call instead of hanging it.
#include <libsecret/secret.h>

#include <mutex>
#include <string>

#include "kestro/native/glib_ptr.h"
#include "kestro/native/secret_store.h"

namespace kestro::native {
namespace {

// Get, set and remove pass this schema with the same service and account pair, so that pair is the
// key of a secret. Changing an attribute name or the schema name would leave stored items unfound,
// because SECRET_SCHEMA_NONE makes libsecret match the schema name too.
const SecretSchema* sharedSchema() {
    static const SecretSchema schema = {"ai.kestro.shared",
                                        SECRET_SCHEMA_NONE,
                                        {
                                            {"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                            {"account", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                            {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING},
                                        },
                                        0,
                                        nullptr,
                                        nullptr,
                                        nullptr,
                                        nullptr,
                                        nullptr,
                                        nullptr,
                                        nullptr};
    return &schema;
}

// Passwords are wiped before they are freed.
struct PasswordFree {
    void operator()(gchar* p) const { secret_password_free(p); }
};
using PasswordPtr = std::unique_ptr<gchar, PasswordFree>;

// One pending libsecret call on a private main context of the calling thread.
class BoundedCall {
  public:
    // libsecret delivers a call's completion to the main context that is the thread default when
    // the call starts. The object must therefore exist before the secret_password_* call, or
    // onDone would be queued on a context that wait() does not run.
    explicit BoundedCall(int timeoutMs)
        : context_(g_main_context_new()), cancellable_(g_cancellable_new()), timeoutMs_(timeoutMs) {
        g_main_context_push_thread_default(context_.get());
    }
    BoundedCall(const BoundedCall&) = delete;
    BoundedCall& operator=(const BoundedCall&) = delete;
    ~BoundedCall() { g_main_context_pop_thread_default(context_.get()); }

    GCancellable* cancellable() const { return cancellable_.get(); }
    static void onDone(GObject*, GAsyncResult* result, gpointer self) {
        auto* call = static_cast<BoundedCall*>(self);
        // GIO drops its own reference once this callback returns, while the finish function still
        // needs the result, so one is taken here. Setting result_ is also what ends the loop in
        // wait().
        call->result_.reset(G_ASYNC_RESULT(g_object_ref(result)));
    }

    // Runs the private context until the call finished (or was cancelled by the time-out).
    GAsyncResult* wait() {
        GSourcePtr timer(g_timeout_source_new(static_cast<guint>(timeoutMs_)));
        g_source_set_callback(
            timer.get(),
            [](gpointer self) -> gboolean {
                auto* call = static_cast<BoundedCall*>(self);
                // The flag lets cause() tell a time-out from another error. Cancelling does not
                // end the loop by itself: the call still completes through onDone, with a
                // cancelled error. Leaving earlier would let that callback write to a destroyed
                // object.
                call->timedOut_ = true;
                g_cancellable_cancel(call->cancellable_.get());
                return G_SOURCE_REMOVE;
            },
            this, nullptr);
        g_source_attach(timer.get(), context_.get());
        while (!result_) g_main_context_iteration(context_.get(), TRUE);
        // A timer that has fired is already removed, and destroying it again does nothing; one
        // that has not is stopped before the BoundedCall it points to goes away.
        g_source_destroy(timer.get());
        return result_.get();
    }

    std::string cause(const GError* error) const {
        // Checked first, because the error of a cancelled call would say just that it was
        // cancelled. With timeoutMs_ at 5000 the text reads "did not answer within 5000 ms".
        if (timedOut_) {
            return "the Secret Service did not answer within " + std::to_string(timeoutMs_) +
                   " ms (is the keyring locked?)";
        }
        return std::string("Secret Service error: ") + (error ? error->message : "unknown failure");
    }

  private:
    GMainContextPtr context_;
    GObjectPtr<GCancellable> cancellable_;
    GObjectPtr<GAsyncResult> result_;
    int timeoutMs_;
    bool timedOut_ = false;
};

class SecretServiceStore final : public SecretStore {
  public:
    explicit SecretServiceStore(SecretServiceOptions options) : options_(std::move(options)) {}

    SecretResult get(std::string_view account) override {
        // Held through the wait, so calls on one store run one after another and may also have to
        // sit out the time-outs of those ahead.
        std::lock_guard lock(mutex_);
        const std::string acc(account);
        BoundedCall call(options_.timeoutMs);
        secret_password_lookup(sharedSchema(), call.cancellable(), &BoundedCall::onDone, &call, "service",
                               kSharedSecretService.data(), "account", acc.c_str(), nullptr);
        GErrorPtr error;
        PasswordPtr value(secret_password_lookup_finish(call.wait(), outPtr(error)));
        // A null value has two meanings, so the error is tested first: with an error the lookup
        // failed, without one no such secret is stored.
        if (error) return SecretResult::failure(call.cause(error.get()));
        if (!value) return SecretResult::missing();
        return SecretResult::found(value.get());
    }

    SecretResult set(std::string_view account, std::string_view value) override {
        // The text goes to libsecret as a NUL-terminated string, so "ab\0cd" would be stored as
        // "ab"; it is refused before the lock is taken.
        if (!g_utf8_validate(value.data(), static_cast<gssize>(value.size()), nullptr) ||
            value.find('\0') != std::string_view::npos) {
            return SecretResult::failure("the value is not valid UTF-8 text");
        }
        std::lock_guard lock(mutex_);
        const std::string acc(account);
        const std::string text(value);
        const std::string label = "Kestro (" + acc + ")";
        BoundedCall call(options_.timeoutMs);
        // An item with the same attributes in that collection is replaced, so a second set updates
        // the value. The label plays no part in lookups.
        secret_password_store(sharedSchema(), options_.collection.c_str(), label.c_str(), text.c_str(),
                              call.cancellable(), &BoundedCall::onDone, &call, "service",
                              kSharedSecretService.data(), "account", acc.c_str(), nullptr);
        GErrorPtr error;
        const bool stored = secret_password_store_finish(call.wait(), outPtr(error));
        if (!stored) return SecretResult::failure(call.cause(error.get()));
        return SecretResult::done();
    }

    SecretResult remove(std::string_view account) override {
        std::lock_guard lock(mutex_);
        const std::string acc(account);
        BoundedCall call(options_.timeoutMs);
        secret_password_clear(sharedSchema(), call.cancellable(), &BoundedCall::onDone, &call, "service",
                              kSharedSecretService.data(), "account", acc.c_str(), nullptr);
        GErrorPtr error;
        // FALSE without an error means there was nothing to delete, which is success here.
        secret_password_clear_finish(call.wait(), outPtr(error));
        if (error) return SecretResult::failure(call.cause(error.get()));
        return SecretResult::done();
    }

  private:
    SecretServiceOptions options_;
    std::mutex mutex_;
};

}  // namespace

// Nothing contacts the service yet: a missing or locked keyring shows up in the first get, set or
// remove.
std::unique_ptr<SecretStore> makeSecretServiceStore(SecretServiceOptions options) {
    return std::make_unique<SecretServiceStore>(std::move(options));
}

}  // namespace kestro::native
