#pragma once
// `save_document_local` and `load_document_local`: one plain-text draft in
// <data dir>/app.kestro.desktop/documents/draft.txt.
#include <filesystem>
#include <optional>
#include <string>

#include "dispatcher.h"

namespace kestro::desktop::commands {

// $XDG_DATA_HOME, else $HOME/.local/share; an error text when neither is set.
Result<std::filesystem::path> userDataDir();

class DraftFile {
  public:
    // `dataDir` resolves the per-user data folder (the folder above the app's own).
    explicit DraftFile(std::function<Result<std::filesystem::path>()> dataDir, std::string identifier);

    // Writes a temporary file (mode 0600) beside the draft and renames it over the
    // draft, so a crash leaves either the old or the new text, never a mix.
    Result<Json> save(const std::string& content) const;
    Result<Json> load() const;

  private:
    std::function<Result<std::filesystem::path>()> dataDir_;
    std::string identifier_;
};

void registerFileCommands(Dispatcher& dispatcher, DraftFile draft);

}  // namespace kestro::desktop::commands
