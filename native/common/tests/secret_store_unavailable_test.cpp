// The shared secret store when no usable Secret Service exists: every call fails
// with a cause, within its time-out, and nothing is kept anywhere else.
#include <gio/gio.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "kestro/native/secret_store.h"

namespace kestro::native {
namespace {

// Checks that the store fails with a cause both when the session bus cannot be reached and when
// the owner of the service name stays silent. Each test points DBUS_SESSION_BUS_ADDRESS at its own
// bus before it creates the store. The variable stays set for the rest of the process, so a test
// added here must set its own address first. The silent case runs a private dbus-daemon, claims
// the name on it and drops the calls that arrive.
TEST(SecretStoreWithoutService, FailsWithACauseWhenNoSessionBusIsReachable) {
    ::setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/kestro-test-bus", 1);
    auto store = makeSecretServiceStore({.timeoutMs = 2000});

    const SecretResult write = store->set(kAccessTokenAccount, "t");
    EXPECT_TRUE(write.failed());
    EXPECT_NE(write.cause.find("Secret Service"), std::string::npos) << write.cause;

    const SecretResult read = store->get(kAccessTokenAccount);
    EXPECT_TRUE(read.failed()) << "a failed read must not look like a missing item";
    EXPECT_FALSE(read.cause.empty());
    EXPECT_TRUE(store->remove(kAccessTokenAccount).failed());
}

// A private bus where "org.freedesktop.secrets" is owned by a peer that swallows
// every call, as a keyring stuck on an unlock prompt does.
class SilentSecretService {
  public:
    SilentSecretService() {
        // The daemon writes its address to descriptor 1, which the spawn call hands back as a
        // pipe. With --nofork the daemon stays in the spawned process, so pid_ is the one to
        // signal later.
        gchar* argv[] = {const_cast<gchar*>("dbus-daemon"), const_cast<gchar*>("--session"),
                         const_cast<gchar*>("--nofork"), const_cast<gchar*>("--print-address=1"), nullptr};
        gint out = -1;
        GError* error = nullptr;
        if (!g_spawn_async_with_pipes(nullptr, argv, nullptr, G_SPAWN_SEARCH_PATH, nullptr, nullptr, &pid_,
                                      nullptr, &out, nullptr, &error)) {
            ADD_FAILURE() << error->message;
            g_error_free(error);
            return;
        }
        std::string line;
        // Reading blocks until the daemon has printed its address line, so connecting does not
        // race its start. If it exits first, the loop ends and the address stays empty.
        char c = 0;
        while (read(out, &c, 1) == 1 && c != '\n') line += c;
        close(out);
        address_ = line;
        // The message-bus flag makes GDBus send the Hello call that a bus requires before it
        // accepts RequestName.
        connection_ = g_dbus_connection_new_for_address_sync(
            address_.c_str(),
            GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                 G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
            nullptr, nullptr, &error);
        if (!connection_) {
            ADD_FAILURE() << error->message;
            g_error_free(error);
            return;
        }
        GVariant* reply = g_dbus_connection_call_sync(
            connection_, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
            "RequestName", g_variant_new("(su)", "org.freedesktop.secrets", 0u), nullptr,
            G_DBUS_CALL_FLAGS_NONE, -1, nullptr, &error);
        if (reply) g_variant_unref(reply);
        // GDBus runs filters on its worker thread, so calls are swallowed even while the test
        // thread is blocked inside the store.
        g_dbus_connection_add_filter(
            connection_,
            [](GDBusConnection*, GDBusMessage* message, gboolean incoming, gpointer) -> GDBusMessage* {
                if (incoming && g_dbus_message_get_message_type(message) == G_DBUS_MESSAGE_TYPE_METHOD_CALL) {
                    // The filter owns the message, so it must release it before returning null to
                    // drop it. Without the drop, GDBus would answer with an unknown-method error
                    // and the caller would never reach its time-out.
                    g_object_unref(message);
                    return nullptr;
                }
                return message;
            },
            nullptr, nullptr);
    }
    ~SilentSecretService() {
        if (connection_) g_object_unref(connection_);
        // A pid of 0 means nothing was spawned, and kill(0, ...) would signal the test's own
        // process group.
        if (pid_) kill(pid_, SIGTERM);
    }
    const std::string& address() const { return address_; }

  private:
    GPid pid_ = 0;
    std::string address_;
    GDBusConnection* connection_ = nullptr;
};

TEST(SecretStoreWithoutService, GivesUpOnAServiceThatNeverAnswers) {
    SilentSecretService silent;
    ASSERT_FALSE(silent.address().empty());
    ::setenv("DBUS_SESSION_BUS_ADDRESS", silent.address().c_str(), 1);
    auto store = makeSecretServiceStore({.timeoutMs = 300});

    const gint64 start = g_get_monotonic_time();
    const SecretResult write = store->set(kAccessTokenAccount, "t");
    // The monotonic clock counts microseconds, so a wait of 300000 becomes 300 ms.
    const gint64 elapsedMs = (g_get_monotonic_time() - start) / 1000;

    EXPECT_TRUE(write.failed());
    EXPECT_NE(write.cause.find("did not answer within 300 ms"), std::string::npos) << write.cause;
    EXPECT_LT(elapsedMs, 5000) << "the D-Bus default time-out is 25 s; ours must cut in first";
    EXPECT_TRUE(store->get(kAccessTokenAccount).failed());
}

}  // namespace
}  // namespace kestro::native
