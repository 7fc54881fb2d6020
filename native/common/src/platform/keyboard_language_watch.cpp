#include "kestro/native/platform/keyboard_language_watch.h"

#include <glib.h>

#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "kestro/native/platform/gnome/input_sources.h"
#include "kestro/native/platform/x11/keyboard_layout.h"

namespace kestro::native {

namespace {

// GNOME's current source while its settings list sources, XKB's active group
// otherwise. A change of GNOME's settings is announced when the source in effect
// changed (one switch may rewrite "mru-sources" and "current" in separate writes);
// XKB group changes are announced, each one, while XKB gives the answer. While
// GNOME's settings give it, an XKB group change does not change the answer and
// GNOME records every switch of its own in "mru-sources".
class CombinedWatch final : public KeyboardLanguageWatch {
  public:
    CombinedWatch(std::unique_ptr<KeyboardLanguageWatch> xkb, std::unique_ptr<GnomeInputSources> gnome)
        : xkb_(std::move(xkb)), gnome_(std::move(gnome)) {
        if (gnome_) {
            announced_ = gnome_->current();
            changedHandler_ = g_signal_connect(gnome_->settings(), "changed",
                                               G_CALLBACK(&CombinedWatch::onSettingChanged), this);
        }
        if (xkb_) {
            xkb_->onChange([this](std::optional<std::string> language) {
                if (gnomeSource()) return;
                if (callback_) callback_(std::move(language));
            });
        }
    }
    ~CombinedWatch() override {
        if (changedHandler_) g_signal_handler_disconnect(gnome_->settings(), changedHandler_);
    }

    std::optional<std::string> currentLanguage() override {
        if (auto source = gnomeSource()) return languageOfInputSource(*source, LayoutLanguages::system());
        return xkb_ ? xkb_->currentLanguage() : std::nullopt;
    }

    void onChange(std::function<void(std::optional<std::string>)> callback) override {
        callback_ = std::move(callback);
    }

  private:
    std::optional<InputSourceEntry> gnomeSource() const { return gnome_ ? gnome_->current() : std::nullopt; }

    static void onSettingChanged(GSettings*, const gchar* key, gpointer data) {
        auto* self = static_cast<CombinedWatch*>(data);
        if (std::strcmp(key, "sources") != 0 && std::strcmp(key, "mru-sources") != 0 &&
            std::strcmp(key, "current") != 0) {
            return;
        }
        auto now = self->gnomeSource();
        if (now == self->announced_) return;
        self->announced_ = std::move(now);
        if (self->callback_) self->callback_(self->currentLanguage());
    }

    std::unique_ptr<KeyboardLanguageWatch> xkb_;
    std::unique_ptr<GnomeInputSources> gnome_;
    std::optional<InputSourceEntry> announced_;  // GNOME's source last seen; none while XKB answers
    gulong changedHandler_ = 0;
    std::function<void(std::optional<std::string>)> callback_;
};

}  // namespace

std::unique_ptr<KeyboardLanguageWatch> openKeyboardLanguageWatch() {
    auto xkb = openX11KeyboardLanguageWatch();
    auto gnome = GnomeInputSources::openInGnomeSession();
    if (!xkb && !gnome) return nullptr;
    return std::make_unique<CombinedWatch>(std::move(xkb), std::move(gnome));
}

}  // namespace kestro::native
