// The shared secret store against a real gnome-keyring (inside scripts/desktop-session).
#include "kestro/native/secret_store.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <memory>
#include <string>

namespace kestro::native {
namespace {

// Checks the store from two sides: through its own calls, and through the secret-tool command,
// which reads and writes the same keyring items by their attributes. The helper runs a shell
// command and returns its standard output, or an empty string if the pipe cannot be opened; the
// pipe's deleter waits for the command to end before the caller goes on. The tests share one
// keyring, so the fixture clears both accounts before each of them.
std::string run(const std::string& command) {
    std::string out;
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    if (!pipe) return out;
    std::array<char, 256> buf{};
    while (fgets(buf.data(), buf.size(), pipe.get())) out += buf.data();
    return out;
}

class SecretStoreKeyring : public ::testing::Test {
  protected:
    void SetUp() override {
        store = makeSecretServiceStore();
        // This must succeed on an empty keyring too, so every test relies on remove treating a
        // missing item as success.
        ASSERT_TRUE(store->remove(kAccessTokenAccount).ok());
        ASSERT_TRUE(store->remove(kRefreshTokenAccount).ok());
    }
    std::unique_ptr<SecretStore> store;
};

TEST_F(SecretStoreKeyring, WritesItemsThatOtherProgramsFindUnderTheSharedService) {
    ASSERT_TRUE(store->set(kAccessTokenAccount, "access-1").ok());
    ASSERT_TRUE(store->set(kRefreshTokenAccount, "refresh-1").ok());

    EXPECT_EQ(run("secret-tool lookup service ai.kestro.shared account kestro.jwt"), "access-1");
    EXPECT_EQ(run("secret-tool lookup service ai.kestro.shared account kestro.refresh"), "refresh-1");

    const SecretResult read = store->get(kAccessTokenAccount);
    ASSERT_TRUE(read.ok()) << read.cause;
    EXPECT_EQ(read.value, "access-1");
}

TEST_F(SecretStoreKeyring, ReplacesAnItemInPlaceInsteadOfAddingASecondOne) {
    ASSERT_TRUE(store->set(kAccessTokenAccount, "first").ok());
    ASSERT_TRUE(store->set(kAccessTokenAccount, "second").ok());

    EXPECT_EQ(store->get(kAccessTokenAccount).value, "second");
    const std::string listing =
        run("secret-tool search --all service ai.kestro.shared account kestro.jwt 2>&1");
    // Each listed item contributes one "secret = " line, so a second stored item would make this
    // 2. Searching on from at + 1 keeps the loop from finding the same match again.
    size_t items = 0;
    for (size_t at = listing.find("secret = "); at != std::string::npos;
         at = listing.find("secret = ", at + 1))
        ++items;
    EXPECT_EQ(items, 1u) << listing;
}

TEST_F(SecretStoreKeyring, ReadsATokenThatAnotherProgramStored) {
    // printf adds no newline, so exactly the 14 characters of the token are stored and the
    // comparison below can be exact.
    run("printf 'from-the-shell' | secret-tool store --label=x xdg:schema ai.kestro.shared "
        "service ai.kestro.shared account kestro.jwt");
    const SecretResult read = store->get(kAccessTokenAccount);
    ASSERT_TRUE(read.ok()) << read.cause;
    EXPECT_EQ(read.value, "from-the-shell");
}

TEST_F(SecretStoreKeyring, RemoveDeletesTheItemAndIsIdempotent) {
    ASSERT_TRUE(store->set(kRefreshTokenAccount, "r").ok());
    ASSERT_TRUE(store->remove(kRefreshTokenAccount).ok());
    EXPECT_TRUE(store->get(kRefreshTokenAccount).notFound());
    EXPECT_TRUE(store->remove(kRefreshTokenAccount).ok());
    EXPECT_EQ(run("secret-tool lookup service ai.kestro.shared account kestro.refresh"), "");
}

TEST_F(SecretStoreKeyring, KeepsNonAsciiTokensByteForByte) {
    const std::string value = "tøken-Ж-✓";
    ASSERT_TRUE(store->set(kAccessTokenAccount, value).ok());
    EXPECT_EQ(store->get(kAccessTokenAccount).value, value);
    // The explicit length 4 covers b, a, d and the byte 0xff. That byte never occurs in valid
    // UTF-8, so set must report a failure for it.
    EXPECT_TRUE(store->set(kAccessTokenAccount, std::string("bad\xff", 4)).failed());
}

}  // namespace
}  // namespace kestro::native
