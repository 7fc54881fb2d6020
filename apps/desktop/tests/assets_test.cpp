/*
 * Compares the front-end files embedded in the program with the fixture directory they come from,
 * and checks how requests are answered from them. Most tests take the table from
 * embeddedFrontEnd(), put an AssetServer over it and follow a request path through resolve() to an
 * entry, or through serve() to decompressed bytes with a content type. The fixtures are read from
 * disk while the tests run, so the directory must still match what was embedded. The last test
 * hands the server entries that do not fit their bytes.
 */
#include "assets.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

namespace kd = kestro::desktop;
namespace fs = std::filesystem;

namespace {

// The key starts with a slash and is appended to the directory as it stands. A file that cannot be
// opened gives an empty string rather than a failure, so it shows up as a size mismatch in the
// caller.
std::string readFixture(const std::string& key) {
    std::ifstream in(std::string(KESTRO_FIXTURE_DIR) + key, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

}  // namespace

TEST(EmbeddedAssets, TableHoldsEveryFixtureFileSortedAndCompressed) {
    std::vector<std::string> onDisk;
    for (const auto& e : fs::recursive_directory_iterator(KESTRO_FIXTURE_DIR)) {
        if (e.is_regular_file())
            onDisk.push_back("/" + fs::relative(e.path(), KESTRO_FIXTURE_DIR).generic_string());
    }
    // Directory iteration has no fixed order. Sorting here makes the comparison below check the
    // order of the table as well as its contents.
    std::sort(onDisk.begin(), onDisk.end());

    kd::AssetTable table = kd::embeddedFrontEnd();
    std::vector<std::string> keys;
    for (const auto& entry : table.entries) keys.emplace_back(entry.key);
    EXPECT_EQ(keys, onDisk);

    kd::AssetServer server(table);
    for (const auto& entry : table.entries) {
        const std::string original = readFixture(std::string(entry.key));
        ASSERT_EQ(entry.size, original.size()) << entry.key;
        auto bytes = server.decompress(entry);
        ASSERT_TRUE(bytes.ok()) << bytes.error().message;
        EXPECT_EQ(bytes.value(), original) << entry.key << " differs from the build output";
    }
}

// Query and fragment are cut off before the lookup, then the key is tried as a file, as a page and
// as a directory. "/docs" ends at "/docs/index.html", while "/assets/missing.js" matches nothing
// and falls back to "/index.html".
TEST(EmbeddedAssets, RequestPathsResolveToFilesOrTheEntryDocument) {
    kd::AssetServer server(kd::embeddedFrontEnd());
    struct Case {
        const char* path;
        const char* key;
    } cases[] = {
        {"/", "/index.html"},
        {"", "/index.html"},
        {"/assets/app.js", "/assets/app.js"},
        {"/assets/app.js?v=2#x", "/assets/app.js"},
        {"/about", "/about.html"},  // key + ".html"
        {"/about.html", "/about.html"},
        {"/docs", "/docs/index.html"},  // key + "/index.html"
        {"/docs/", "/docs/index.html"},
        {"/%61bout.html", "/about.html"},             // percent-escapes decoded
        {"/documents/42/edit?tab=1", "/index.html"},  // an in-app route
        {"/assets/missing.js", "/index.html"},
        {"/../index.html", "/index.html"},
    };
    for (const auto& c : cases) {
        const kd::EmbeddedEntry* entry = server.resolve(c.path);
        ASSERT_NE(entry, nullptr) << c.path;
        EXPECT_EQ(entry->key, c.key) << c.path;
    }
}

TEST(EmbeddedAssets, ServingAnInAppRouteAnswersTheEntryDocumentAsHtml) {
    kd::AssetServer server(kd::embeddedFrontEnd());
    auto served = server.serve("/dashboard/settings?x=1");
    ASSERT_TRUE(served.ok()) << served.error().message;
    EXPECT_EQ(served.value().key, "/index.html");
    EXPECT_EQ(served.value().contentType, "text/html");
    EXPECT_EQ(served.value().bytes, readFixture("/index.html"));

    auto module = server.serve("/assets/chunk.mjs");
    ASSERT_TRUE(module.ok());
    EXPECT_EQ(module.value().contentType, "text/javascript");
    EXPECT_EQ(module.value().bytes, readFixture("/assets/chunk.mjs"));
}

// The extension is matched without regard to case, as "/assets/APP.JS" shows, and only counts in
// the last path segment: the dot in "/v1.2/readme" belongs to a directory, so the type falls back
// to application/octet-stream.
TEST(EmbeddedAssets, ContentTypesFollowTheFileKind) {
    struct Case {
        const char* key;
        const char* type;
    } cases[] = {
        {"/index.html", "text/html"},
        {"/assets/index-3f2a.js", "text/javascript"},
        {"/assets/worker.mjs", "text/javascript"},
        {"/assets/APP.JS", "text/javascript"},
        {"/assets/index.css", "text/css"},
        {"/assets/engine.wasm", "application/wasm"},
        {"/fonts/inter.woff2", "font/woff2"},
        {"/fonts/inter.woff", "font/woff"},
        {"/fonts/inter.ttf", "font/ttf"},
        {"/manifest.webmanifest", "application/manifest+json"},
        {"/branding/logo.svg", "image/svg+xml"},
        {"/branding/icon.png", "image/png"},
        {"/favicon.ico", "image/x-icon"},
        {"/robots.txt", "text/plain"},
        {"/_routes.json", "application/json"},
        {"/_headers", "application/octet-stream"},
        {"/.well-known/apple-developer-merchantid-domain-association", "application/octet-stream"},
        {"/v1.2/readme", "application/octet-stream"},
    };
    for (const auto& c : cases) EXPECT_EQ(kd::contentTypeFor(c.key), c.type) << c.key;
}

TEST(EmbeddedAssets, OnlyContentNamedFilesMayBeReusedWithoutAsking) {
    kd::AssetServer server(kd::embeddedFrontEnd());
    // An in-app route is answered by the entry document, which must be asked for anew.
    for (const char* path : {"/", "/index.html", "/documents/42", "/theme-boot.js", "/assets"}) {
        // The policy is chosen by the key that was served, not by the path asked for:
        // "/documents/42" is judged as "/index.html".
        auto served = server.serve(path);
        ASSERT_TRUE(served.ok()) << path;
        EXPECT_EQ(kd::cacheControlFor(served.value().key), "no-cache") << path;
    }
    EXPECT_EQ(kd::cacheControlFor("/assets/index-BJFAo-nK.js"), "public, max-age=31536000, immutable");
    EXPECT_EQ(kd::cacheControlFor("/assets/kit-Bj5jX0jv.css"), "public, max-age=31536000, immutable");
}

TEST(EmbeddedAssets, DamagedOrMislabelledBytesAreRefusedNotServed) {
    kd::AssetTable real = kd::embeddedFrontEnd();
    kd::AssetServer server(real);
    const kd::EmbeddedEntry* entry = server.find("/index.html");
    ASSERT_NE(entry, nullptr);

    // The copy still points at the same compressed bytes; only the recorded length changes.
    kd::EmbeddedEntry longer = *entry;
    longer.size += 1;  // the stream decodes to fewer bytes than the index says
    auto a = server.decompress(longer);
    ASSERT_FALSE(a.ok());
    EXPECT_NE(a.error().message.find("wrong length"), std::string::npos) << a.error().message;

    // One byte less than the stream holds must fail too, instead of giving a truncated document.
    kd::EmbeddedEntry shorter = *entry;
    shorter.size -= 1;
    EXPECT_FALSE(server.decompress(shorter).ok());

    const unsigned char garbage[] = {0xff, 0xff, 0xff, 0xff, 0x00, 0x12};
    kd::EmbeddedEntry bad{"/index.html", 0, sizeof garbage, 100};
    // The span does not own the entry, so bad has to outlive this server.
    kd::AssetServer broken(kd::AssetTable{std::span<const kd::EmbeddedEntry>(&bad, 1), garbage});
    // "/" resolves to the damaged entry, and the error names its key rather than the requested
    // path.
    auto served = broken.serve("/");
    ASSERT_FALSE(served.ok());
    EXPECT_NE(served.error().message.find("/index.html is damaged"), std::string::npos)
        << served.error().message;
}
