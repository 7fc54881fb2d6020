// URL handling: the configured bases, callback queries and where tokens may go.
#include <gtest/gtest.h>

#include "core/endpoint.h"
#include "core/menu_model.h"
#include "core/url.h"

namespace kestro::overlay {
namespace {

// Spaces and tabs around the value are trimmed before it is judged. Blank, missing or unparsable
// values give the fallback, so a bad variable cannot leave the program without a base address.
TEST(KestroEndpoint, UsesTheVariableOnlyWhenItIsAUrl) {
    const char* fallback = "https://api.kestro.ai";
    EXPECT_EQ(KestroEndpoint::resolved(" \thttp://127.0.0.1:8787\t ", fallback), "http://127.0.0.1:8787");
    EXPECT_EQ(KestroEndpoint::resolved("   ", fallback), fallback);
    EXPECT_EQ(KestroEndpoint::resolved("", fallback), fallback);
    EXPECT_EQ(KestroEndpoint::resolved("not a url", fallback), fallback);
    EXPECT_EQ(KestroEndpoint::resolved("\nhttp://x.test", fallback), fallback)
        << "line breaks are not trimmed";
    EXPECT_EQ(KestroEndpoint::resolved(std::nullopt, fallback), fallback);
}

// The bases are not normalised, so a trailing slash gives a double one in the page address. The
// label shows the host without its port, and a dash if the URL has no host.
TEST(KestroEndpoint, BuildsPagesByPlainConcatenation) {
    const KestroEndpoint e{"http://127.0.0.1:9/", "https://app.test/"};
    EXPECT_EQ(e.overlayAuthURL(), "https://app.test//overlay-auth");
    EXPECT_EQ(e.pricingURL(), "https://app.test//pricing");
    EXPECT_EQ(e.apiHostLabel(), "127.0.0.1");
    EXPECT_EQ((KestroEndpoint{"mailto:x@y", ""}.apiHostLabel()), "—");
}

// For a repeated name the first value wins. "%20" is decoded but "+" stays a plus, and a name
// without "=" is present with an empty value, unlike a missing one. withQuery replaces the old
// query and keeps the fragment.
TEST(Url, ReadsQueryItemsInOrderAndDecoded) {
    const auto items = queryItems("code=a%20b&state=x+y&code=second&flag&=v");
    EXPECT_EQ(firstQueryValue(items, "code"), "a b");
    EXPECT_EQ(firstQueryValue(items, "state"), "x+y");
    EXPECT_EQ(firstQueryValue(items, "flag"), "");
    EXPECT_EQ(firstQueryValue(items, "missing"), std::nullopt);
    EXPECT_EQ(withQuery("https://a.test/p?old=1#f", {{"k", "a&b=c d"}}),
              "https://a.test/p?k=a%26b%3Dc%20d#f");
}

TEST(Url, SendsCredentialsOnlyOverHttpsOrToThisMachine) {
    const std::pair<const char*, bool> cases[] = {
        {"https://api.kestro.ai/v1", true},
        {"http://127.0.0.1:8787/v1", true},
        {"http://127.9.0.1/v1", true},
        {"http://localhost:1/v1", true},
        {"http://[::1]:1/v1", true},
        {"http://api.kestro.ai/v1", false},
        {"http://127.0.0.1.evil.test/", false},
        {"http://10.0.0.1/", false},
        {"ftp://127.0.0.1/", false},
        {"HTTPS://API.KESTRO.AI/", true},
    };
    for (const auto& [url, safe] : cases) EXPECT_EQ(carriesCredentialsSafely(url), safe) << url;
}

}  // namespace
}  // namespace kestro::overlay
