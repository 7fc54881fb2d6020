/*
 * Stores key-value preferences in memory or in a JSON file. The file store loads once at
 * construction, answers get from memory and rewrites the whole file on a change. Its public
 * methods take lock_, while load and save do not, so save must be called with the lock held and
 * must not take it again. After a failed write the new value stays in memory and lastError_ holds
 * the reason.
 */
#include "preferences.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "kestro/native/json.h"

namespace kestro::overlay {

std::optional<Json> MemoryPreferences::get(const std::string& key) const {
    std::lock_guard guard(lock_);
    const auto it = values_.find(key);
    if (it == values_.end()) return std::nullopt;
    return it->second;
}
void MemoryPreferences::set(const std::string& key, Json value) {
    std::lock_guard guard(lock_);
    values_[key] = std::move(value);
}
void MemoryPreferences::remove(const std::string& key) {
    std::lock_guard guard(lock_);
    values_.erase(key);
}

namespace {

// Owns a file descriptor.
class Fd {
  public:
    explicit Fd(int fd) : fd_(fd) {}
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() {
        if (fd_ >= 0) ::close(fd_);
    }
    int get() const { return fd_; }
    // Closes explicitly so that the caller sees a failure. fd_ is cleared first, or the destructor
    // would close the same number again.
    bool close() {
        const int fd = fd_;
        fd_ = -1;
        return ::close(fd) == 0;
    }

  private:
    int fd_;
};

// write may take only part of the data: if 6 of 10 bytes go out, the next round sends 4 from
// offset 6. An interrupted call is repeated from the same offset.
bool writeAll(int fd, const std::string& data) {
    std::size_t done = 0;
    while (done < data.size()) {
        const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

// load needs no lock here, as no other thread can know the object yet.
JsonFilePreferences::JsonFilePreferences(std::filesystem::path file) : file_(std::move(file)) { load(); }

std::filesystem::path JsonFilePreferences::defaultPath() {
    std::filesystem::path base;
    // A relative XDG_CONFIG_HOME is ignored and HOME is tried next.
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg == '/') {
        base = xdg;
    } else if (const char* home = std::getenv("HOME"); home && *home) {
        base = std::filesystem::path(home) / ".config";
    } else {
        base = std::filesystem::temp_directory_path();
    }
    return base / "KestroOverlay" / "preferences.json";
}

void JsonFilePreferences::load() {
    std::ifstream in(file_, std::ios::binary);
    if (!in) return;  // no file yet: defaults
    std::stringstream text;
    text << in.rdbuf();
    const std::string content = text.str();
    Json parsed = native::parseJson(content);
    // Valid JSON of another kind, such as an array, is treated like unreadable text, since the
    // lookups need an object.
    if (parsed.is_object()) {
        values_ = std::move(parsed);
        return;
    }
    const char* why = native::jsonNestsDeeperThan(content, native::kMaxJsonDepth)
                          ? "preferences file nests deeper than 64 levels"
                          : "preferences file is not a JSON object";
    // Keep the unreadable file for the user instead of overwriting it with defaults.
    const auto stamp =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
            .count();
    std::filesystem::path aside = file_;
    aside += ".unreadable-" + std::to_string(stamp);
    std::error_code ec;
    std::filesystem::rename(file_, aside, ec);
    lastError_ = std::string(why) + "; kept as " + aside.string();
}

void JsonFilePreferences::save() {
    std::error_code ec;
    std::filesystem::create_directories(file_.parent_path(), ec);
    // The temporary file sits beside the target, so the rename stays on one file system; the
    // process id keeps two processes from sharing a name.
    std::filesystem::path temp = file_;
    temp += ".tmp-" + std::to_string(::getpid());
    const std::string data = values_.dump(2) + "\n";
    Fd fd(::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
    // The order matters: data is written, synced and closed before the rename, so the real name
    // does not point at incomplete content. A failure leaves the old file in place.
    if (fd.get() < 0 || !writeAll(fd.get(), data) || ::fsync(fd.get()) != 0 || !fd.close()) {
        lastError_ = "could not write " + temp.string() + ": " + std::strerror(errno);
        std::filesystem::remove(temp, ec);
        return;
    }
    std::filesystem::rename(temp, file_, ec);
    if (ec) {
        lastError_ = "could not replace " + file_.string() + ": " + ec.message();
        std::filesystem::remove(temp, ec);
        return;
    }
    lastError_.clear();
}

std::optional<Json> JsonFilePreferences::get(const std::string& key) const {
    std::lock_guard guard(lock_);
    const auto it = values_.find(key);
    if (it == values_.end()) return std::nullopt;
    return *it;
}

void JsonFilePreferences::set(const std::string& key, Json value) {
    std::lock_guard guard(lock_);
    values_[key] = std::move(value);
    save();
}

void JsonFilePreferences::remove(const std::string& key) {
    std::lock_guard guard(lock_);
    // Removing an absent key erases nothing and leaves the file untouched.
    if (values_.erase(key) > 0) save();
}

std::string JsonFilePreferences::lastError() const {
    std::lock_guard guard(lock_);
    return lastError_;
}

}  // namespace kestro::overlay
