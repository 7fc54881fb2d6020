/*
 * Checks how a download gets its file name: `safeDownloadName` reduces a suggested name to a plain
 * one, and `uniqueDownloadPath` numbers it until the caller's `exists` says the path is free.
 */
#include "downloads.h"

#include <gtest/gtest.h>

#include <set>

namespace kd = kestro::desktop;

TEST(Downloads, SecondExportOfTheSameNameGetsANewName) {
    std::set<std::string> present;
    auto exists = [&](const std::string& p) { return present.count(p) > 0; };
    const auto first = kd::uniqueDownloadPath("/home/w/Downloads", "references.bib", exists);
    EXPECT_EQ(first, "/home/w/Downloads/references.bib");
    present.insert(first);
    const auto second = kd::uniqueDownloadPath("/home/w/Downloads", "references.bib", exists);
    EXPECT_EQ(second, "/home/w/Downloads/references (1).bib");
    present.insert(second);
    // The folder's trailing slash is not doubled. With the plain name and `(1)` both taken, the
    // count moves on to 2.
    EXPECT_EQ(kd::uniqueDownloadPath("/home/w/Downloads/", "references.bib", exists),
              "/home/w/Downloads/references (2).bib");
    EXPECT_EQ(kd::uniqueDownloadPath("/d", "README", [](const std::string& p) { return p == "/d/README"; }),
              "/d/README (1)");
}

TEST(Downloads, SuggestedNamesStayInsideTheFolder) {
    // What follows the last slash or backslash is kept, then leading dots and line breaks go:
    // `../../.bashrc` becomes `bashrc`. If nothing remains, `download` is used.
    const struct {
        const char* suggested;
        const char* safe;
    } cases[] = {
        {"references.ris", "references.ris"}, {"../../.bashrc", "bashrc"}, {"a/b\\c.bib", "c.bib"},
        {"re\nfs.bib", "refs.bib"},           {"...", "download"},         {"", "download"},
    };
    for (const auto& c : cases) EXPECT_EQ(kd::safeDownloadName(c.suggested), c.safe) << c.suggested;
}
