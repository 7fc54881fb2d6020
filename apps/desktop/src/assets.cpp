/*
 * Turns a request path into the bytes and content type of an embedded file. The path is first
 * normalised to a table key, which is then tried against the table in a few spellings, and the
 * entry found is decompressed anew for each request. The server keeps only a view of the table, so
 * the entry pointers it hands out point into the table's own storage.
 */
#include "assets.h"

#include <brotli/decode.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <utility>

namespace kestro::desktop {

namespace {

// Suffixes are lower case with their dot and are compared whole, so their order is free: ".woff"
// does not catch ".woff2".
constexpr std::array<std::pair<std::string_view, std::string_view>, 31> kContentTypes{{
    {".html", "text/html"},
    {".htm", "text/html"},
    {".js", "text/javascript"},
    {".mjs", "text/javascript"},
    {".cjs", "text/javascript"},
    {".css", "text/css"},
    {".json", "application/json"},
    {".map", "application/json"},
    {".webmanifest", "application/manifest+json"},
    {".wasm", "application/wasm"},
    {".svg", "image/svg+xml"},
    {".png", "image/png"},
    {".jpg", "image/jpeg"},
    {".jpeg", "image/jpeg"},
    {".gif", "image/gif"},
    {".webp", "image/webp"},
    {".avif", "image/avif"},
    {".ico", "image/x-icon"},
    {".woff", "font/woff"},
    {".woff2", "font/woff2"},
    {".ttf", "font/ttf"},
    {".otf", "font/otf"},
    {".txt", "text/plain"},
    {".xml", "application/xml"},
    {".pdf", "application/pdf"},
    {".mp3", "audio/mpeg"},
    {".wav", "audio/wav"},
    {".mp4", "video/mp4"},
    {".webm", "video/webm"},
    {".bcmap", "application/octet-stream"},
    {".pfb", "application/octet-stream"},
}};

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

std::string_view cacheControlFor(std::string_view key) {
    return key.starts_with("/assets/") ? "public, max-age=31536000, immutable" : "no-cache";
}

// Only the last path segment is searched for a dot, so "/v1.2/readme" has no extension; of several
// dots the last one counts, so "/a.min.js" gives ".js".
std::string_view contentTypeFor(std::string_view key) {
    auto slash = key.rfind('/');
    std::string_view name = slash == std::string_view::npos ? key : key.substr(slash + 1);
    auto dot = name.rfind('.');
    if (dot == std::string_view::npos) return "application/octet-stream";
    std::string ext(name.substr(dot));
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    for (const auto& [suffix, type] : kContentTypes) {
        if (ext == suffix) return type;
    }
    return "application/octet-stream";
}

// The query is cut off before decoding, so an escaped "%3F" stays in the key as a question mark.
// Decoding is a single pass: "%2520" becomes "%20". The result starts with a slash and is never
// empty, which resolve() relies on when it reads the last character.
std::string requestKey(std::string_view requestPath) {
    auto end = requestPath.find_first_of("?#");
    std::string_view path = requestPath.substr(0, end);
    std::string out;
    out.reserve(path.size() + 1);
    if (path.empty() || path.front() != '/') out += '/';
    for (size_t i = 0; i < path.size(); ++i) {
        if (path[i] == '%' && i + 2 < path.size()) {
            int hi = hexValue(path[i + 1]);
            int lo = hexValue(path[i + 2]);
            if (hi >= 0 && lo >= 0) {
                out += static_cast<char>(hi * 16 + lo);
                i += 2;
                continue;
            }
        }
        out += path[i];
    }
    return out;
}

AssetServer::AssetServer(AssetTable table) : table_(table) {}

const EmbeddedEntry* AssetServer::find(std::string_view key) const {
    auto it = std::lower_bound(table_.entries.begin(), table_.entries.end(), key,
                               [](const EmbeddedEntry& e, std::string_view k) { return e.key < k; });
    // lower_bound stops at the first key not less than the one sought, which may be a different
    // key.
    if (it == table_.entries.end() || it->key != key) return nullptr;
    return &*it;
}

const EmbeddedEntry* AssetServer::resolve(std::string_view requestPath) const {
    const std::string key = requestKey(requestPath);
    if (const auto* e = find(key)) return e;
    if (const auto* e = find(key + ".html")) return e;
    // Dropping the slash avoids a double one: "/docs/" tries "/docs/index.html", and "/" tries
    // "/index.html".
    const std::string dir = key.back() == '/' ? key.substr(0, key.size() - 1) : key;
    if (const auto* e = find(dir + "/index.html")) return e;
    return find("/index.html");
}

native::Result<std::string> AssetServer::decompress(const EmbeddedEntry& entry) const {
    std::string out(entry.size, '\0');
    // Holds the buffer's capacity going in and the bytes written coming out. Content longer than
    // entry.size therefore fails in the decoder; shorter content is caught by the length check.
    size_t decoded = entry.size;
    auto result = BrotliDecoderDecompress(entry.compressedSize, table_.blob + entry.offset, &decoded,
                                          reinterpret_cast<uint8_t*>(out.data()));
    if (result != BROTLI_DECODER_RESULT_SUCCESS) {
        return native::Error{"embedded file " + std::string(entry.key) + " is damaged"};
    }
    if (decoded != entry.size) {
        return native::Error{"embedded file " + std::string(entry.key) + " has the wrong length: " +
                             std::to_string(decoded) + " bytes instead of " + std::to_string(entry.size)};
    }
    return out;
}

native::Result<ServedAsset> AssetServer::serve(std::string_view requestPath) const {
    const EmbeddedEntry* entry = resolve(requestPath);
    if (!entry) return native::Error{"the embedded front end has no entry document"};
    auto bytes = decompress(*entry);
    if (!bytes) return native::Error{bytes.error().message};
    // The type follows the entry that answered, not the request: "/settings" falling back to
    // "/index.html" is sent as text/html.
    return ServedAsset{std::string(entry->key), std::string(contentTypeFor(entry->key)),
                       std::move(bytes.value())};
}

}  // namespace kestro::desktop
