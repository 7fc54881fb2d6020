#pragma once
// The front end embedded in the executable: a sorted table of Brotli-compressed
// files (generated at build time by tools/embed) and how a request path of the
// app's own scheme is answered from it.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "kestro/native/result.h"

namespace kestro::desktop {

struct EmbeddedEntry {
    std::string_view key;  // path in the build output with a leading slash, e.g. "/index.html"
    std::uint64_t offset;  // of the compressed bytes in the blob
    std::uint64_t compressedSize;
    std::uint64_t size;  // decompressed
};

struct AssetTable {
    std::span<const EmbeddedEntry> entries;  // sorted by key
    const unsigned char* blob;
};

// Defined by the generated index of whichever front end the executable embeds.
AssetTable embeddedFrontEnd();

struct ServedAsset {
    std::string key;  // the entry that answered, e.g. "/index.html" for an in-app route
    std::string contentType;
    std::string bytes;
};

// The content type for a file name, by its extension (lower-cased).
std::string_view contentTypeFor(std::string_view key);

// How long WebKit may reuse an answer without asking again. The build names every
// file under /assets/ by its content, so those never change: a module fetched ahead
// (modulepreload) is then taken from the cache when the page imports it, instead of
// being fetched again. Everything else, the entry document first, is asked for anew.
std::string_view cacheControlFor(std::string_view key);

class AssetServer {
  public:
    explicit AssetServer(AssetTable table);

    // The entry with exactly this key.
    const EmbeddedEntry* find(std::string_view key) const;

    // The entry that answers a request path: the path itself, then with ".html", then
    // followed by "/index.html", else the entry document "/index.html". The path may
    // carry a query or fragment and percent-escapes. Null only when the table has no
    // entry document.
    const EmbeddedEntry* resolve(std::string_view requestPath) const;

    // Decompresses an entry, checking its length; an error text on failure.
    native::Result<std::string> decompress(const EmbeddedEntry& entry) const;

    // resolve() + decompress() + content type; the error text when nothing can be served.
    native::Result<ServedAsset> serve(std::string_view requestPath) const;

    std::size_t size() const { return table_.entries.size(); }

  private:
    AssetTable table_;
};

// "/a%20b?x#y" -> "/a b"; invalid escapes stay as they are.
std::string requestKey(std::string_view requestPath);

}  // namespace kestro::desktop
