#pragma once
// `save_document_local` and `load_document_local`: one plain-text draft in
// <data dir>/app.kestro.desktop/documents/draft.txt. `set_window_background`: the
// page's background colour, kept in <data dir>/app.kestro.desktop/window-background
// so the next start paints it from the first frame instead of white.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "dispatcher.h"

namespace kestro::desktop::commands {

// $XDG_DATA_HOME, else $HOME/.local/share; an error text when neither is set.
native::Result<std::filesystem::path> userDataDir();

class DraftFile {
  public:
    // `dataDir` resolves the per-user data folder (the folder above the app's own).
    explicit DraftFile(std::function<native::Result<std::filesystem::path>()> dataDir,
                       std::string identifier);

    // Writes a temporary file (mode 0600) beside the draft and renames it over the
    // draft, so a crash leaves either the old or the new text, never a mix.
    native::Result<Json> save(const std::string& content) const;
    native::Result<Json> load() const;

  private:
    std::function<native::Result<std::filesystem::path>()> dataDir_;
    std::string identifier_;
};

// "#rrggbb", nothing else.
bool isHexColor(std::string_view text);

class WindowBackgroundFile {
  public:
    WindowBackgroundFile(std::function<native::Result<std::filesystem::path>()> dataDir,
                         std::string identifier);

    native::Result<Json> save(const std::string& color) const;
    // The kept colour; nothing when none was kept or the file holds something else.
    std::optional<std::string> load() const;

  private:
    std::function<native::Result<std::filesystem::path>()> dataDir_;
    std::string identifier_;
};

void registerFileCommands(Dispatcher& dispatcher, DraftFile draft, WindowBackgroundFile background);

}  // namespace kestro::desktop::commands
