/*
 * Keeps two small files under the user's data folder: the draft text and the window's background
 * colour. Both are saved through writeAtomically, which replaces the old file in one step. The
 * data folder is resolved anew on each save or load, and the file objects hold nothing but the
 * resolver and the app's folder name, so copies of them work on the same file. A missing draft
 * loads as empty text, while an unusable colour file counts as none.
 */
#include "files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

namespace kestro::desktop::commands {

namespace fs = std::filesystem;

namespace {

// Decodes each sequence: the lead byte gives the number of continuation bytes and the top bits,
// and each continuation byte adds six more. For C3 A9, `extra` is 1 and `cp` starts at 3, then
// becomes 3 * 64 + 0x29 = 0xE9.
bool isValidUtf8(const std::string& s) {
    size_t i = 0;
    while (i < s.size()) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        size_t extra;
        unsigned cp;
        if (c < 0x80) {
            ++i;
            continue;
        } else if ((c >> 5) == 6) {
            extra = 1, cp = c & 0x1f;
        } else if ((c >> 4) == 14) {
            extra = 2, cp = c & 0x0f;
        } else if ((c >> 3) == 30) {
            extra = 3, cp = c & 0x07;
        } else {
            return false;
        }
        // The last byte of the sequence is at i + extra, so text cut off in the middle of a
        // character is refused before anything past the end is read.
        if (i + extra >= s.size()) return false;
        for (size_t k = 1; k <= extra; ++k) {
            const unsigned char d = static_cast<unsigned char>(s[i + k]);
            if ((d >> 6) != 2) return false;
            cp = (cp << 6) | (d & 0x3f);
        }
        // The smallest code point that needs this many extra bytes. C0 AF decodes to 0x2F, below
        // 0x80, and is refused as an overlong form; surrogates and values above 0x10FFFF are not
        // characters either.
        const unsigned least[] = {0, 0x80, 0x800, 0x10000};
        if (cp < least[extra] || cp > 0x10ffff || (cp >= 0xd800 && cp <= 0xdfff)) return false;
        i += extra + 1;
    }
    return true;
}

std::string errnoText(int e) { return std::strerror(e); }

}  // namespace

native::Result<fs::path> userDataDir() {
    // A relative or empty value is treated as unset, so the result never depends on the working
    // directory.
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg == '/') return fs::path(xdg);
    if (const char* home = std::getenv("HOME"); home && *home == '/')
        return fs::path(home) / ".local" / "share";
    return native::Error{"neither XDG_DATA_HOME nor HOME is set"};
}

DraftFile::DraftFile(std::function<native::Result<fs::path>()> dataDir, std::string identifier)
    : dataDir_(std::move(dataDir)), identifier_(std::move(identifier)) {}

namespace {

// Writes a temporary file (mode 0600) in `dir` and renames it over `name`, so a crash
// leaves either the old or the new content, never a mix. Failures read
// "<failure>: <cause>".
native::Result<fs::path> writeAtomically(const fs::path& dir, const std::string& name,
                                         const std::string& content, const std::string& failure) {
    const fs::path path = dir / name;
    // The temporary file is in the target folder because a rename is atomic only within one file
    // system. mkstemp writes a unique ending over the X's in `temp`, so two saves at once do not
    // share a file and the later rename wins.
    std::string temp = (dir / ("." + name + ".XXXXXX")).string();
    int fd = mkstemp(temp.data());  // created with mode 0600
    if (fd < 0) return native::Error{failure + ": " + errnoText(errno)};
    size_t written = 0;
    // write() may take only part of the data, so the loop goes on from what was written. A call
    // interrupted by a signal is repeated.
    while (written < content.size()) {
        ssize_t n = ::write(fd, content.data() + written, content.size() - written);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            // Saved first, because close() and unlink() may overwrite errno before the message is
            // built.
            int e = errno;
            ::close(fd);
            ::unlink(temp.c_str());
            return native::Error{failure + ": " + errnoText(e)};
        }
        written += static_cast<size_t>(n);
    }
    if (::fsync(fd) != 0 || ::close(fd) != 0) {
        int e = errno;
        ::unlink(temp.c_str());
        return native::Error{failure + ": " + errnoText(e)};
    }
    // Comes after the flush to disk; renaming earlier could leave the new name on incomplete
    // content after a power loss.
    if (::rename(temp.c_str(), path.c_str()) != 0) {
        int e = errno;
        ::unlink(temp.c_str());
        return native::Error{failure + ": " + errnoText(e)};
    }
    return path;
}

}  // namespace

native::Result<Json> DraftFile::save(const std::string& content) const {
    auto base = dataDir_();
    if (!base) return native::Error{"Failed to resolve app data dir: " + base.error().message};
    const fs::path dir = base.value() / identifier_ / "documents";
    std::error_code ec;
    // A folder that already exists is not an error, and the error-code form reports failures
    // without throwing.
    fs::create_directories(dir, ec);
    if (ec) return native::Error{"Failed to create documents dir: " + ec.message()};
    auto path = writeAtomically(dir, "draft.txt", content, "Failed to save document");
    if (!path) return native::Error{path.error().message};
    // `bytes` counts UTF-8 bytes, not characters: "é" counts as 2.
    return Json{{"path", path.value().string()}, {"bytes", content.size()}};
}

native::Result<Json> DraftFile::load() const {
    auto base = dataDir_();
    if (!base) return native::Error{"Failed to resolve app data dir: " + base.error().message};
    const fs::path path = base.value() / identifier_ / "documents" / "draft.txt";
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        // No draft yet is the normal first start, so it answers empty content with the path where
        // a draft would be. Other open failures are reported.
        if (errno == ENOENT) return Json{{"content", ""}, {"path", path.string()}};
        return native::Error{"Failed to load document: " + errnoText(errno)};
    }
    std::ostringstream text;
    text << in.rdbuf();
    if (in.bad()) return native::Error{"Failed to load document: read error"};
    std::string content = text.str();
    // The content goes into a JSON string, and serialising one that is not UTF-8 would throw
    // later, away from the file that caused it.
    if (!isValidUtf8(content))
        return native::Error{"Failed to load document: the file is not valid UTF-8 text"};
    return Json{{"content", std::move(content)}, {"path", path.string()}};
}

bool isHexColor(std::string_view text) {
    if (text.size() != 7 || text[0] != '#') return false;
    for (char c : text.substr(1)) {
        // The cast is needed because isxdigit is undefined for negative values, which a plain char
        // can hold. Upper and lower case both pass.
        if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
    }
    return true;
}

WindowBackgroundFile::WindowBackgroundFile(std::function<native::Result<fs::path>()> dataDir,
                                           std::string identifier)
    : dataDir_(std::move(dataDir)), identifier_(std::move(identifier)) {}

native::Result<Json> WindowBackgroundFile::save(const std::string& color) const {
    // Checked before any folder is created, so a refused colour leaves the disk as it was.
    if (!isHexColor(color))
        return native::Error{"Failed to keep the window background: not a #rrggbb colour"};
    auto base = dataDir_();
    if (!base) return native::Error{"Failed to resolve app data dir: " + base.error().message};
    const fs::path dir = base.value() / identifier_;
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec) return native::Error{"Failed to create app data dir: " + ec.message()};
    auto path = writeAtomically(dir, "window-background", color, "Failed to keep the window background");
    if (!path) return native::Error{path.error().message};
    return Json(nullptr);
}

std::optional<std::string> WindowBackgroundFile::load() const {
    auto base = dataDir_();
    if (!base) return std::nullopt;
    std::ifstream in(base.value() / identifier_ / "window-background", std::ios::binary);
    std::string color;
    // Only the first line counts, so a trailing newline does no harm, but a carriage return before
    // it makes the text eight characters long and the colour is dropped.
    if (!in || !std::getline(in, color) || !isHexColor(color)) return std::nullopt;
    return color;
}

// The bodies own copies of the file objects, so the caller's may go away. The table runs these
// commands on a worker, so the resolver is called there and must allow that.
void registerFileCommands(Dispatcher& dispatcher, DraftFile draft, WindowBackgroundFile background) {
    dispatcher.setBody("save_document_local", [draft](const Json& args) {
        return draft.save(args.at("content").get<std::string>());
    });
    dispatcher.setBody("load_document_local", [draft](const Json&) { return draft.load(); });
    dispatcher.setBody("set_window_background", [background](const Json& args) {
        return background.save(args.at("color").get<std::string>());
    });
}

}  // namespace kestro::desktop::commands
