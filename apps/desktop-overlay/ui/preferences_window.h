// The preferences window: account, plan and quality, behaviour and the menu shortcut
// (General), each action's languages and shortcut, and About. Every control writes
// its preference at once, so the next action uses it without a save step.
#pragma once

#include <gtkmm.h>

#include <functional>
#include <memory>
#include <vector>

#include "core/account_store.h"
#include "core/preferences_model.h"
#include "core/settings.h"

namespace kestro::overlay {

struct PreferencesHooks {
    Settings& settings;
    PreferencesStore& store;
    AccountStore& account;
    // Null without global shortcuts (no X11 session): the shortcut fields say so.
    HotkeyRecorder* recorder;
    std::function<void()> signIn;
    std::function<void()> signOut;
    std::function<void()> openKestro;
    // Each show: the sign-in state and the quota are read again.
    std::function<void()> refresh;
};

class PreferencesWindow {
  public:
    explicit PreferencesWindow(PreferencesHooks hooks);
    ~PreferencesWindow();

    void show();
    // The account or the quota changed: redraw General.
    void accountChanged();

  private:
    struct HotkeyField {
        HotkeySlot slot;
        Gtk::Button* button = nullptr;
        Gtk::Label* hint = nullptr;
    };

    void build();
    void resizeToTab();
    PreferencesTab currentTab() const;
    Gtk::Box& page(PreferencesTab tab, const char* heading, const char* caption);
    Gtk::Box& section(Gtk::Box& page, const char* title);
    void addHotkeyField(Gtk::Box& page, const HotkeySlot& slot, const char* caption = nullptr);
    void addToggle(Gtk::Box& box, const char* label, const char* key, bool on, const char* caption);
    void addLanguagePicker(Gtk::Box& box, const char* label, const char* key, bool autoDetect);
    void fillGeneral();
    void drawHotkeys();
    bool onKey(GdkEventKey* event);

    PreferencesHooks hooks_;
    std::unique_ptr<Gtk::Window> window_;
    Gtk::Stack* stack_ = nullptr;
    Gtk::Box* general_ = nullptr;
    Gtk::Box* generalDynamic_ = nullptr;
    std::vector<std::pair<PreferencesTab, Gtk::Box*>> pages_;
    std::vector<HotkeyField> hotkeyFields_;
    HotkeyField* recordingField_ = nullptr;
};

}  // namespace kestro::overlay
