/*
 * Gives whole argument lists to `deepLinksFromArguments` and compares what comes back exactly,
 * order included, to settle which launch arguments count as deep links.
 */
#include "deep_links.h"

#include <gtest/gtest.h>

namespace kd = kestro::desktop;

TEST(DeepLinks, AppSchemeArgumentsAreForwardedInOrderAndUnchanged) {
    const std::vector<std::string> arguments = {
        "kestro://auth?code=a&state=b",
        "--verbose",
        "kestro://x",
        "https://kestro.app/auth?code=a",
        "KESTRO://Host/P%20a%2Fth?q=a+b%26c&x=%7E#Frag",
        "kestro:opaque path with spaces/ü",
        "kestrooverlay://auth?code=z",
        "kestro",
        "/tmp/kestro://x",
        "kestro-app://app/",
    };
    // The scheme matches in either letter case but must start the argument and end at a colon, so
    // `kestro`, `kestro-app:` and `/tmp/kestro:` drop out.
    const std::vector<std::string> expected = {
        "kestro://auth?code=a&state=b",
        "kestro://x",
        "KESTRO://Host/P%20a%2Fth?q=a+b%26c&x=%7E#Frag",
        "kestro:opaque path with spaces/ü",
    };
    EXPECT_EQ(kd::deepLinksFromArguments(arguments, "kestro"), expected);
}

TEST(DeepLinks, NoArgumentsForwardNothing) { EXPECT_TRUE(kd::deepLinksFromArguments({}, "kestro").empty()); }
