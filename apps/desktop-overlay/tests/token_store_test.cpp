// The cached view of one shared secret item.
#include "core/token_store.h"

#include <gtest/gtest.h>

#include "fakes.h"

namespace kestro::overlay {
namespace {

using namespace std::chrono_literals;
using testing::FakeSecretStore;

// The store reads time through a lambda over now, so tests move the clock by hand and need no
// sleeping. The store is declared last because members are built in order and it refers to the
// other two.
class TokenStoreTest : public ::testing::Test {
  protected:
    FakeSecretStore secrets;
    std::chrono::steady_clock::time_point now{};
    KeychainTokenStore store{secrets, "kestro.jwt", [this] { return now; }};
};

// At 1900 ms the miss is still answered from the cache; 200 ms later, at 2100 ms, the two seconds
// are over and the second real read finds the token.
TEST_F(TokenStoreTest, AnswersAMissFromTheCacheForTwoSeconds) {
    EXPECT_EQ(store.readToken(), std::nullopt);
    now += 1900ms;
    EXPECT_EQ(store.readToken(), std::nullopt);
    EXPECT_EQ(secrets.gets, 1);

    secrets.put("kestro.jwt", "from-shell");
    now += 200ms;
    EXPECT_EQ(store.readToken(), "from-shell");
    EXPECT_EQ(secrets.gets, 2);
    EXPECT_EQ(store.readToken(), "from-shell");
    EXPECT_EQ(secrets.gets, 2) << "a found value is cached";
}

// A failed read is remembered as well, so the read one second later reuses it. After the retry
// delay the store asks again, and success also clears the stored failure text.
TEST_F(TokenStoreTest, RetriesAFailedReadSoAnUnlockedKeyringSignsIn) {
    secrets.put("kestro.jwt", "tok");
    secrets.failure = "the Secret Service did not answer within 5000 ms (is the keyring locked?)";
    EXPECT_EQ(store.readToken(), std::nullopt);
    EXPECT_EQ(store.lastFailure(), secrets.failure);
    now += 1s;
    EXPECT_EQ(store.readToken(), std::nullopt);
    EXPECT_EQ(secrets.gets, 1) << "a failing keyring is not asked on every request";

    secrets.failure.clear();  // the user unlocked the keyring
    now += KeychainTokenStore::kFailureRetryAfter;
    EXPECT_EQ(store.readToken(), "tok");
    EXPECT_EQ(store.lastFailure(), "");
}

// A successful write fills the cache, hence zero reads so far. The price is that a change by
// another program stays unseen until reload drops the cached value.
TEST_F(TokenStoreTest, WritesClearsAndReloads) {
    EXPECT_TRUE(store.writeToken("a"));
    EXPECT_EQ(secrets.item("kestro.jwt"), "a");
    EXPECT_TRUE(store.writeToken("b"));  // replaces in place
    EXPECT_EQ(store.readToken(), "b");
    EXPECT_EQ(secrets.gets, 0);

    secrets.put("kestro.jwt", "changed-elsewhere");
    EXPECT_EQ(store.readToken(), "b");
    store.reload();
    EXPECT_EQ(store.readToken(), "changed-elsewhere");

    EXPECT_TRUE(store.clearToken());
    EXPECT_FALSE(secrets.has("kestro.jwt"));
    EXPECT_EQ(store.readToken(), std::nullopt);
}

TEST_F(TokenStoreTest, AFailedWriteKeepsNothingAndSaysWhy) {
    secrets.failure =
        "Secret Service error: The name org.freedesktop.secrets was not provided by any .service files";
    EXPECT_FALSE(store.writeToken("tok"));
    EXPECT_EQ(store.lastFailure(), secrets.failure);
    secrets.failure.clear();
    // Moves the clock well past the two-second cache, so the empty answer does not rest on a
    // remembered miss.
    now += 10s;
    EXPECT_EQ(store.readToken(), std::nullopt) << "no copy of the token is kept outside the keyring";
}

}  // namespace
}  // namespace kestro::overlay
