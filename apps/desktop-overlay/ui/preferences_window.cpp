/*
 * Builds one GTK window with a page per preferences tab and keeps it for later shows. show()
 * builds it on first use, calls the refresh hook, then redraws what can change: the account, plan
 * and quality sections through fillGeneral(), the shortcut buttons through drawHotkeys(). Controls
 * write to the settings from their own change handlers. Recording a shortcut starts with a button
 * click, which sets recordingField_; onKey() then feeds key presses to the recorder until it
 * accepts one, and closing the window or losing focus cancels it. The window's height follows the
 * visible tab.
 */
#include "preferences_window.h"

#include <array>

#include "widgets.h"

namespace kestro::overlay {
namespace {

// Keeps makeLabel's default width limit of 56 characters. The label is managed, so the container
// it is packed into owns it.
Gtk::Label& label(const std::string& text, const char* cssClass = nullptr, bool wrap = true) {
    return makeLabel(text, cssClass, wrap);
}

// The row is already packed when it is returned, so rows appear in the order of the calls.
Gtk::Box& row(Gtk::Box& parent) {
    auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 10);
    parent.pack_start(*box, Gtk::PACK_SHRINK);
    return *box;
}

// Each string is both the id saved in the settings and the source of the text shown, so renaming
// one leaves an already stored value without a matching row. The size has to equal the number of
// entries: a larger one would add null pointers, which std::string cannot take.
constexpr std::array<const char*, 7> kParaphraseModes{"improve", "formal",   "casual",  "concise",
                                                      "expand",  "humanize", "academic"};

// The About page's modules: icon, title, one line.
struct Feature {
    // A name looked up in the icon theme, not a file path.
    const char* icon;
    const char* title;
    const char* line;
};
// Shown on the About page in this order. As with the modes, spare elements would hold null
// pointers.
constexpr std::array<Feature, 10> kFeatures{{
    {"document-edit-symbolic", "Editor", "Write with grammar and style help as you type."},
    {"preferences-desktop-locale-symbolic", "Translate", "Move between your language and the one you write in."},
    {"view-refresh-symbolic", "Paraphrase", "Say the same thing in another register."},
    {"tools-check-spelling-symbolic", "Grammar", "Find and fix grammar, spelling and punctuation."},
    {"bookmark-new-symbolic", "Vocabulary", "Keep the words you look up and review them."},
    {"system-search-symbolic", "Research", "Ask questions of your sources and the web."},
    {"emblem-documents-symbolic", "Citations", "Cite sources in the style your course asks for."},
    {"security-high-symbolic", "Originality", "Check your draft before you hand it in."},
    {"user-available-symbolic", "Co-writer", "Talk through an idea or a paragraph."},
    {"x-office-document-symbolic", "Documents", "Keep drafts in folders and projects."},
}};

// Translates GDK's modifier bits into the bits the stored bindings use: Ctrl+Shift+K gives control
// | shift. Bits not tested here, such as Caps Lock, are dropped, so they cannot make a shortcut
// differ.
std::uint32_t bindingModifiers(guint state) {
    std::uint32_t mods = 0;
    if (state & GDK_CONTROL_MASK) mods |= CarbonModifiers::control;
    if (state & GDK_MOD1_MASK) mods |= CarbonModifiers::option;
    // Super can be reported as the virtual modifier or as the real Mod4, so either one counts.
    if (state & (GDK_SUPER_MASK | GDK_MOD4_MASK)) mods |= CarbonModifiers::command;
    if (state & GDK_SHIFT_MASK) mods |= CarbonModifiers::shift;
    return mods;
}

}  // namespace

PreferencesWindow::PreferencesWindow(PreferencesHooks hooks) : hooks_(std::move(hooks)) {
    // recordingField_ points into this vector, so its elements must not move. build() adds six
    // fields, which fit in the reserved space; raise the number if more than eight are ever added.
    hotkeyFields_.reserve(8);
}

// The recorder is a borrowed pointer and may be null. It has to outlive this window, because a
// recording still running is cancelled here.
PreferencesWindow::~PreferencesWindow() {
    if (hooks_.recorder) hooks_.recorder->cancel();
}

// The refresh hook runs before anything is drawn, so the sections read the settings and the
// account after it. The shortcuts are redrawn too, since their bindings may have changed while the
// window was hidden.
void PreferencesWindow::show() {
    if (!window_) build();
    if (hooks_.refresh) hooks_.refresh();
    fillGeneral();
    drawHotkeys();
    window_->show_all();
    // Comes after show_all(), because a stack selects a page as its visible child only once that
    // page is shown.
    resizeToTab();
    window_->present();
}

// Does nothing before the first show(): the containers don't exist yet, and show() fills them
// anyway. The resize is needed because the height of a tab is computed from whether there is an
// account email.
void PreferencesWindow::accountChanged() {
    if (window_) {
        fillGeneral();
        resizeToTab();
    }
}

// Finds the tab by comparing widget addresses. Before build(), or while no page is shown, nothing
// matches and General is the answer.
PreferencesTab PreferencesWindow::currentTab() const {
    Gtk::Widget* visible = stack_ ? stack_->get_visible_child() : nullptr;
    for (const auto& [tab, box] : pages_) {
        if (box == visible) return tab;
    }
    return PreferencesTab::general;
}

void PreferencesWindow::resizeToTab() {
    if (!window_) return;
    // A missing email and an empty one both count as signed out, the same test fillGeneral() uses
    // to choose its account row.
    const bool hasEmail = !hooks_.settings.accountEmail().value_or("").empty();
    // The top edge stays where it is; only the height follows the tab.
    window_->resize(kPreferencesWidth, preferencesTabHeight(currentTab(), hasEmail));
}

// Runs once, from the first show(). The order of the page() calls is the order of the tabs in the
// switcher.
void PreferencesWindow::build() {
    window_ = std::make_unique<Gtk::Window>();
    window_->set_title("Kestro Overlay Preferences");
    window_->set_position(Gtk::WIN_POS_CENTER);
    // Only a starting height; show() replaces it through resizeToTab().
    window_->set_default_size(kPreferencesWidth, 470);
    // Returning true stops GTK from destroying the window on close. It is only hidden, so the raw
    // widget pointers kept in the members stay valid for the next show().
    window_->signal_delete_event().connect([this](GdkEventAny*) {
        if (hooks_.recorder) hooks_.recorder->cancel();
        recordingField_ = nullptr;
        window_->hide();
        return true;
    });
    // The false connects this ahead of GTK's own key handling. Otherwise a key meant for the
    // recorder, such as Space, Tab or an Alt mnemonic, could first press a button or move the
    // focus.
    window_->signal_key_press_event().connect(sigc::mem_fun(*this, &PreferencesWindow::onKey), false);
    window_->signal_focus_out_event().connect([this](GdkEventFocus*) {
        // Recording ends when the window loses the keyboard: the shortcuts come back.
        if (recordingField_ && hooks_.recorder) {
            hooks_.recorder->cancel();
            recordingField_ = nullptr;
            drawHotkeys();
        }
        // False lets GTK go on with its own focus handling.
        return false;
    });

    // The rules apply to the whole screen, not just this window, so the class names must not clash
    // with those of other windows in the process. Each call adds another provider, which is why
    // this belongs in the code that runs once. fillGeneral() picks one of the two usage classes
    // for the word meter.
    installCss(window_->get_screen(),
        ".preferences-heading { font-size: 130%; font-weight: bold; }"
        ".preferences-feature { font-weight: bold; }"
        // The theme's 100-pixel minimum per tab would make seven tabs wider than the window.
        ".preferences-tabs button.text-button { min-width: 0; padding-left: 6px; padding-right: 6px; }"
        ".usage-ok block.filled { background-color: #2e9b4f; }"
        ".usage-exhausted block.filled { background-color: #c0392b; }");

    auto* outer = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
    stack_ = Gtk::make_managed<Gtk::Stack>();
    // Fixes the least width and leaves the height to the content.
    stack_->set_size_request(kPreferencesWidth, -1);
    // Each tab keeps its own height (the window follows it), not the tallest one's.
    stack_->set_vhomogeneous(false);
    auto* switcher = Gtk::make_managed<Gtk::StackSwitcher>();
    switcher->set_stack(*stack_);
    switcher->set_halign(Gtk::ALIGN_CENTER);
    switcher->get_style_context()->add_class("preferences-tabs");
    switcher->set_margin_top(8);
    outer->pack_start(*switcher, Gtk::PACK_SHRINK);
    outer->pack_start(*stack_, Gtk::PACK_EXPAND_WIDGET);
    window_->add(*outer);

    // General
    general_ = &page(PreferencesTab::general, nullptr, nullptr);
    // Everything that depends on the account goes in this box, which fillGeneral() empties and
    // refills. Packing it first keeps it above Behavior and Hotkey. Those two stay outside it
    // because hotkeyFields_ holds raw pointers to the shortcut widgets, which would dangle after a
    // refill.
    generalDynamic_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 10);
    general_->pack_start(*generalDynamic_, Gtk::PACK_SHRINK);
    {
        auto& behavior = section(*general_, "Behavior");
        addToggle(behavior, "Replace immediately", keys::applyImmediately, hooks_.settings.applyImmediately(),
                  "Translate / Paraphrase / Fix grammar apply straight into the field, skipping the Apply step.");
        addHotkeyField(section(*general_, "Hotkey"), HotkeySlot::openPanel(),
                       "Opens the action menu over your selection. Each action also has its own direct shortcut on "
                       "its tab.");
    }

    auto& write = page(PreferencesTab::write, "Translate for writing",
                       "Turns text into the language you compose in. Set “From” to skip auto-detect on short "
                       "selections.");
    // Only the "From" picker below offers auto-detection; a target language has to be named.
    addLanguagePicker(write, "To", keys::targetLanguage, false);
    addLanguagePicker(write, "From", keys::sourceLanguage, true);
    addHotkeyField(section(write, "Hotkey"), HotkeySlot::forAction(OverlayAction::translate));

    auto& read = page(PreferencesTab::read, "Translate for reading",
                      "Shows the translation of foreign text in your native language — without replacing it.");
    addLanguagePicker(read, "To", keys::readingLanguage, false);
    addHotkeyField(section(read, "Hotkey"), HotkeySlot::forAction(OverlayAction::translateRead));

    auto& paraphrase =
        page(PreferencesTab::paraphrase, "Paraphrase", "Rewrites your selection in the chosen style while keeping its meaning.");
    {
        auto& line = row(paraphrase);
        line.pack_start(label("Style"), Gtk::PACK_EXPAND_WIDGET);
        auto* combo = Gtk::make_managed<Gtk::ComboBoxText>();
        for (const char* mode : kParaphraseModes) {
            std::string shown(mode);
            // Capitalises the shown text only: "improve" is listed as "Improve" but saved as
            // "improve". The cast to unsigned char is needed because toupper is undefined for
            // negative values.
            shown[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(shown[0])));
            combo->append(mode, shown);
        }
        // Selected before the handler is connected, so opening the window does not write the
        // setting back. A stored mode that is not in the list leaves the box with no selection.
        combo->set_active_id(hooks_.settings.paraphraseMode());
        combo->signal_changed().connect(
            [this, combo] { hooks_.settings.setText(keys::paraphraseMode, combo->get_active_id()); });
        line.pack_start(*combo, Gtk::PACK_SHRINK);
    }
    addHotkeyField(section(paraphrase, "Hotkey"), HotkeySlot::forAction(OverlayAction::paraphrase));

    auto& grammar = page(PreferencesTab::grammar, "Grammar",
                         "Fixes grammar, spelling, and punctuation in your selection while keeping your wording and "
                         "meaning. Nothing to configure.");
    addHotkeyField(section(grammar, "Hotkey"), HotkeySlot::forAction(OverlayAction::grammar));

    auto& vocab = page(PreferencesTab::vocab, "Vocab",
                       "Saves the selected word or phrase with its translation, using your Write and Read languages.");
    addToggle(vocab, "Auto-save to vocabulary", keys::autoSaveVocab, hooks_.settings.autoSaveVocab(),
              "When on, Translate (read) saves every lookup to your vocabulary automatically — the result shows no "
              "Save button.");
    addHotkeyField(section(vocab, "Hotkey"), HotkeySlot::forAction(OverlayAction::save));

    auto& about = page(PreferencesTab::about, "Kestro", "The bilingual writing platform for ESL writers.");
    for (const Feature& feature : kFeatures) {
        auto& line = row(about);
        line.pack_start(*Gtk::make_managed<Gtk::Image>(feature.icon, Gtk::ICON_SIZE_MENU), Gtk::PACK_SHRINK);
        line.pack_start(label(feature.title, "preferences-feature", false), Gtk::PACK_SHRINK);
        line.pack_start(label(feature.line, "dim-label"), Gtk::PACK_EXPAND_WIDGET);
    }
    auto* open = Gtk::make_managed<Gtk::Button>("Open Kestro");
    open->set_halign(Gtk::ALIGN_START);
    open->signal_clicked().connect([this] {
        if (hooks_.openKestro) hooks_.openKestro();
    });
    about.pack_start(*open, Gtk::PACK_SHRINK);
    about.pack_start(label("0.0.1", "dim-label"), Gtk::PACK_SHRINK);

    // Fires on each tab switch, and also when show_all() makes the first page visible.
    stack_->property_visible_child().signal_changed().connect([this] { resizeToTab(); });
}

// Creates a page, adds it to the stack and records it in pages_, where currentTab() looks it up. A
// null heading or caption is left out, as on General. The label comes from kPreferencesTabs; a tab
// without an entry there would never be put in the stack.
Gtk::Box& PreferencesWindow::page(PreferencesTab tab, const char* heading, const char* caption) {
    auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 10);
    box->set_border_width(20);
    if (heading) box->pack_start(label(heading, "preferences-heading"), Gtk::PACK_SHRINK);
    if (caption) box->pack_start(label(caption, "dim-label"), Gtk::PACK_SHRINK);
    for (const auto& info : kPreferencesTabs) {
        // The label serves as the child's name as well as its title, so labels have to differ from
        // one another.
        if (info.tab == tab) stack_->add(*box, info.label, info.label);
    }
    pages_.emplace_back(tab, box);
    return *box;
}

// Returns the inner box, not the frame, so callers add their controls under the bold title.
Gtk::Box& PreferencesWindow::section(Gtk::Box& parent, const char* title) {
    auto* frame = Gtk::make_managed<Gtk::Frame>();
    auto* heading = Gtk::make_managed<Gtk::Label>();
    // The title is parsed as markup, so a "<" or "&" in it would have to be escaped.
    heading->set_markup(std::string("<b>") + title + "</b>");
    frame->set_label_widget(*heading);
    frame->set_shadow_type(Gtk::SHADOW_NONE);
    auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 6);
    box->set_margin_start(12);
    box->set_margin_top(4);
    frame->add(*box);
    parent.pack_start(*frame, Gtk::PACK_SHRINK);
    return *box;
}

// The handler keeps the key pointer itself, not a copy of its text, so the key must point to
// storage that outlives the switch.
void PreferencesWindow::addToggle(Gtk::Box& box, const char* text, const char* key, bool on, const char* caption) {
    auto& line = row(box);
    line.pack_start(label(text), Gtk::PACK_EXPAND_WIDGET);
    auto* toggle = Gtk::make_managed<Gtk::Switch>();
    // Set before the handler is connected, so the initial state is not saved as if the user had
    // chosen it.
    toggle->set_active(on);
    toggle->property_active().signal_changed().connect(
        [this, toggle, key] { hooks_.settings.setFlag(key, toggle->get_active()); });
    line.pack_start(*toggle, Gtk::PACK_SHRINK);
    box.pack_start(label(caption, "dim-label"), Gtk::PACK_SHRINK);
}

// Keeps the key as a pointer, with the same lifetime rule as addToggle(). The list shows language
// names but uses their codes as ids, and the id is what gets saved.
void PreferencesWindow::addLanguagePicker(Gtk::Box& box, const char* text, const char* key, bool autoDetect) {
    auto& line = row(box);
    line.pack_start(label(text), Gtk::PACK_EXPAND_WIDGET);
    auto* combo = Gtk::make_managed<Gtk::ComboBoxText>();
    if (autoDetect) combo->append("", "Auto-detect");
    for (const Language& language : kTranslateLanguages) combo->append(std::string(language.code), std::string(language.name));
    // Wrapping one side in std::string compares the text of the keys instead of their addresses. A
    // key that is neither the target nor the reading language falls through to the source
    // language, so a picker for a new key needs its own branch here.
    const std::string stored = key == std::string(keys::targetLanguage)    ? hooks_.settings.targetLanguage()
                               : key == std::string(keys::readingLanguage) ? hooks_.settings.readingLanguage()
                                                                           : hooks_.settings.sourceLanguage();
    // An id that is not in the list selects nothing. As with the other controls, the handler is
    // connected afterwards.
    combo->set_active_id(stored);
    combo->signal_changed().connect([this, combo, key] { hooks_.settings.setText(key, combo->get_active_id()); });
    line.pack_start(*combo, Gtk::PACK_SHRINK);
}

// Builds the widgets for one shortcut and registers them in hotkeyFields_. The button's label and
// the hint stay blank until drawHotkeys() fills them, which show() does right after build().
void PreferencesWindow::addHotkeyField(Gtk::Box& box, const HotkeySlot& slot, const char* caption) {
    HotkeyField field{slot};
    auto& line = row(box);
    // Alt+S starts recording from the keyboard.
    auto* name = Gtk::make_managed<Gtk::Label>("_Shortcut", true);
    name->set_xalign(0);
    line.pack_start(*name, Gtk::PACK_EXPAND_WIDGET);
    field.button = Gtk::make_managed<Gtk::Button>();
    field.button->set_name(slot.defaultsKey());
    name->set_mnemonic_widget(*field.button);
    line.pack_start(*field.button, Gtk::PACK_SHRINK);
    field.hint = &label("", "dim-label");
    box.pack_start(*field.hint, Gtk::PACK_SHRINK);
    if (caption) box.pack_start(label(caption, "dim-label"), Gtk::PACK_SHRINK);
    hotkeyFields_.push_back(field);
    // The handler captures the position, because the local field is gone by the time of a click
    // and only the copy in the vector remains.
    const std::size_t index = hotkeyFields_.size() - 1;
    field.button->signal_clicked().connect([this, index] {
        if (!hooks_.recorder) return;
        // Set before drawHotkeys(), which recognises the recording field by this pointer. From
        // here on onKey() takes the window's key presses.
        recordingField_ = &hotkeyFields_[index];
        hooks_.recorder->start(recordingField_->slot);
        drawHotkeys();
    });
}

// Redraws every field from the current state: unavailable without a recorder, waiting for keys
// while recording, otherwise the stored binding. It has to follow each change to recordingField_
// or to a binding while the window is in use.
void PreferencesWindow::drawHotkeys() {
    for (auto& field : hotkeyFields_) {
        if (!hooks_.recorder) {
            field.button->set_label("Not available");
            field.button->set_sensitive(false);
            field.hint->set_text("Global shortcuts need an X11 session.");
            continue;
        }
        // Compares addresses, which works only because the loop runs over references to the
        // elements themselves.
        if (&field == recordingField_) {
            field.button->set_label("Press a shortcut…");
            // After a rejected key onKey() leaves the field recording, so the reason appears here
            // while the button still waits for another try.
            const std::string& refusal = hooks_.recorder->refusal();
            field.hint->set_text(refusal.empty() ? "Esc cancels." : refusal);
            continue;
        }
        // Read from the store each time, so a shortcut that was just accepted shows without being
        // passed along.
        const auto binding = hotkey(hooks_.store, field.slot);
        field.button->set_label(binding ? HotkeyFormatter::string(binding->keyCode, binding->modifiers)
                                        : "Record Shortcut");
        field.hint->set_text("");
    }
}

// Returns true for every key press while recording, so none of them also acts on the window. When
// nothing is being recorded, keys take their normal path.
bool PreferencesWindow::onKey(GdkEventKey* event) {
    if (!recordingField_ || !hooks_.recorder) return false;
    // Pressing Ctrl and then K sends two events. The first is only swallowed; the second carries
    // Ctrl in its state and goes to the recorder.
    if (event->is_modifier) return true;
    // The key's unshifted symbol in the first layout, as the shortcuts store it.
    guint keyval = event->keyval;
    // Translating with no modifiers and group 0 turns Shift+1 on a US layout from "exclam" back
    // into "1". Shift itself is not lost: bindingModifiers() takes it from the event's state.
    gdk_keymap_translate_keyboard_state(gdk_keymap_get_for_display(gdk_display_get_default()),
                                        event->hardware_keycode, GdkModifierType(0), 0, &keyval, nullptr, nullptr,
                                        nullptr);
    // True ends the recording. False keeps the field waiting, and the redraw below then shows any
    // refusal.
    if (hooks_.recorder->key(keyval, bindingModifiers(event->state))) recordingField_ = nullptr;
    drawHotkeys();
    return true;
}

// Rebuilds the account, plan and quality sections from scratch, so their widgets must not be kept
// anywhere beyond this call. Needs build() to have run.
void PreferencesWindow::fillGeneral() {
    // Destroying a managed child also removes it and frees its wrapper.
    for (Gtk::Widget* child : generalDynamic_->get_children()) gtk_widget_destroy(child->gobj());
    AccountStore& account = hooks_.account;
    const std::string email = hooks_.settings.accountEmail().value_or("");

    auto& accountBox = section(*generalDynamic_, "Account");
    if (!email.empty()) {
        auto& line = row(accountBox);
        auto& text = *Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
        text.pack_start(label("Signed in"), Gtk::PACK_SHRINK);
        text.pack_start(label(email, "dim-label"), Gtk::PACK_SHRINK);
        line.pack_start(text, Gtk::PACK_EXPAND_WIDGET);
        auto* out = Gtk::make_managed<Gtk::Button>("Sign out");
        // Only calls the hook. This row changes at the next redraw, through accountChanged() or
        // show().
        out->signal_clicked().connect([this] {
            if (hooks_.signOut) hooks_.signOut();
        });
        line.pack_start(*out, Gtk::PACK_SHRINK);
    } else {
        auto& line = row(accountBox);
        line.pack_start(*Gtk::make_managed<Gtk::Image>("avatar-default-symbolic", Gtk::ICON_SIZE_MENU),
                        Gtk::PACK_SHRINK);
        line.pack_start(label("Not signed in"), Gtk::PACK_EXPAND_WIDGET);
        auto* in = Gtk::make_managed<Gtk::Button>("Sign in");
        in->signal_clicked().connect([this] {
            if (hooks_.signIn) hooks_.signIn();
        });
        line.pack_start(*in, Gtk::PACK_SHRINK);
    }
    // Independent of the email check above: the row appears whenever the account reports a usage.
    if (const auto usage = account.primaryWordUsage()) {
        auto& line = row(accountBox);
        line.pack_start(label("Words this period"), Gtk::PACK_EXPAND_WIDGET);
        line.pack_start(label(usageMeterText(*usage), "dim-label", false), Gtk::PACK_SHRINK);
        // A usage without a bar still gets its text line. The level bar runs from 0 to 1 by
        // default, so a fraction of 0.25 fills a quarter of it.
        if (const auto bar = usageBar(*usage)) {
            auto* progress = Gtk::make_managed<Gtk::LevelBar>();
            progress->set_value(bar->fraction);
            progress->get_style_context()->add_class(bar->exhausted ? "usage-exhausted" : "usage-ok");
            accountBox.pack_start(*progress, Gtk::PACK_SHRINK);
        }
    }
    if (const auto trial = hooks_.settings.accountTrialEndsAt(); trial && !trial->empty()) {
        // Keeps the first ten characters, which is the date part of a value that begins
        // YYYY-MM-DD. A shorter string is used whole.
        accountBox.pack_start(label("Trial ends " + trial->substr(0, 10), "dim-label"), Gtk::PACK_SHRINK);
    }

    const auto plan = account.plan();
    const PlanSection planInfo = planSection(plan);
    auto& planBox = section(*generalDynamic_, "Plan");
    {
        auto& line = row(planBox);
        line.pack_start(label(planInfo.name, nullptr, false), Gtk::PACK_SHRINK);
        line.pack_start(label(planInfo.badge, "dim-label", false), Gtk::PACK_EXPAND_WIDGET);
        auto* button = Gtk::make_managed<Gtk::Button>(planInfo.button);
        // Highlighted only when the button leads to an upgrade, not when it manages an existing
        // plan.
        if (!planInfo.manages) button->get_style_context()->add_class("suggested-action");
        // Read once, at drawing time, so the button changes back only with the next fillGeneral().
        button->set_sensitive(!account.busy());
        // Copied because planInfo ends with this function while the click handler lives on with
        // the button.
        const bool manages = planInfo.manages;
        button->signal_clicked().connect([this, manages] {
            if (manages) {
                hooks_.account.manage();
            } else {
                hooks_.account.upgrade("pro");
            }
        });
        line.pack_start(*button, Gtk::PACK_SHRINK);
    }

    auto& quality = section(*generalDynamic_, "Quality");
    {
        auto& line = row(quality);
        // The highlight follows the tier computed from the plan and the stored choice together,
        // which need not equal the stored one.
        const std::string effective = effectiveQualityTier(plan, hooks_.settings.qualityTier());
        for (const char* tier : {"fluent", "smart", "native"}) {
            const bool allowed = PlanInfo::allowsTier(plan, tier);
            auto* button = Gtk::make_managed<Gtk::Button>(PlanInfo::tierLabel(tier));
            if (!allowed) {
                button->set_image(*Gtk::make_managed<Gtk::Image>("changes-prevent-symbolic", Gtk::ICON_SIZE_MENU));
                button->set_image_position(Gtk::POS_RIGHT);
                // Without this, GTK's settings can hide images on buttons that also have text, and
                // the lock would be missing.
                button->set_always_show_image(true);
                button->set_tooltip_text("Locked — tap to upgrade");
            }
            if (tier == effective) button->get_style_context()->add_class("suggested-action");
            // An allowed tier only writes a setting, so it stays clickable while the account is
            // busy. A locked one starts an upgrade and has to wait: allowed false with busy true
            // gives false.
            button->set_sensitive(allowed || !account.busy());
            const std::string chosen(tier);
            button->signal_clicked().connect([this, chosen, allowed] {
                if (allowed) {
                    hooks_.settings.setText(keys::qualityTier, chosen);
                    // Moves the highlight to the chosen tier. It destroys the very button whose
                    // handler is running, so it must come last, with nothing captured being read
                    // after it.
                    fillGeneral();
                } else if (const auto offer = planForLockedTier(chosen)) {
                    hooks_.account.upgrade(*offer);
                }
            });
            line.pack_start(*button, Gtk::PACK_SHRINK);
        }
        quality.pack_start(label("Stronger models for Translate and Paraphrase. Tiers above your plan are locked — tap "
                                 "to upgrade.",
                                 "dim-label"),
                           Gtk::PACK_SHRINK);
    }
    // New GTK 3 widgets start hidden, and a refill while the window is open has no other
    // show_all() to reveal them.
    generalDynamic_->show_all();
}

}  // namespace kestro::overlay
