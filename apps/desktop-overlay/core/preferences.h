// Key-value preferences of the overlay (the keys keep their "kestro.overlay." names).
#pragma once

#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "wire.h"

namespace kestro::overlay {

class PreferencesStore {
  public:
    virtual ~PreferencesStore() = default;
    virtual std::optional<Json> get(const std::string& key) const = 0;
    virtual void set(const std::string& key, Json value) = 0;
    virtual void remove(const std::string& key) = 0;
};

class MemoryPreferences final : public PreferencesStore {
  public:
    std::optional<Json> get(const std::string& key) const override;
    void set(const std::string& key, Json value) override;
    void remove(const std::string& key) override;

  private:
    mutable std::mutex lock_;
    std::map<std::string, Json> values_;
};

// One JSON object in a file, rewritten atomically (temporary file, fsync, rename) on
// every change. A file that does not hold a JSON object is moved aside, never
// overwritten, and the overlay starts from the defaults.
class JsonFilePreferences final : public PreferencesStore {
  public:
    explicit JsonFilePreferences(std::filesystem::path file);

    // $XDG_CONFIG_HOME/KestroOverlay/preferences.json (else ~/.config/...).
    static std::filesystem::path defaultPath();

    std::optional<Json> get(const std::string& key) const override;
    void set(const std::string& key, Json value) override;
    void remove(const std::string& key) override;

    // Why the last load or save failed; empty when it worked.
    std::string lastError() const;

  private:
    void load();
    void save();

    const std::filesystem::path file_;
    mutable std::mutex lock_;
    Json values_ = Json::object();
    std::string lastError_;
};

}  // namespace kestro::overlay
