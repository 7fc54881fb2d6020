/*
 * Turns a panel state into a GTK card inside one long-lived window. show() builds the card from
 * the core's description, measures it, sizes the window and places it near the pointer when
 * needed; each show replaces the whole card, while the window is created once and reused. Clicks
 * go back through trigger(), which calls the view model from the idle loop, after the click has
 * been handled. That delay matters because a callback may lead to another show(), which deletes
 * the card the clicked button belongs to.
 */
#include "overlay_panel.h"

#include <map>

namespace kestro::overlay {
namespace {

// The class names are matched as plain strings by the code below, so renaming one on either side
// silently drops its style. The pill clears background-image because a theme's button gradient
// would otherwise cover its colour, and "primary" takes effect only together with kestro-pill.
constexpr const char* kCss = R"(
.kestro-card { background-color: #fbfbf7; border: 1px solid rgba(0,0,0,0.22); border-radius: 10px; }
.kestro-header { padding: 8px 10px 6px 10px; }
.kestro-header-title { font-size: 12px; color: #5c5c5c; }
.kestro-badge { font-size: 11px; font-weight: 600; color: #5c5c5c; }
.kestro-body { padding: 6px 8px 8px 8px; }
.kestro-row { padding: 3px 6px; border-radius: 6px; min-height: 22px; }
.kestro-row:hover { background-color: rgba(0,0,0,0.06); }
.kestro-keycap { background-color: rgba(0,0,0,0.08); border-radius: 4px; padding: 0 6px; font-size: 11px; color: #444; }
.kestro-secondary { font-size: 13px; color: #5c5c5c; }
.kestro-line-title { font-size: 12px; font-weight: 600; }
.kestro-result { font-size: 13px; }
.kestro-result-large { font-size: 14px; }
.kestro-pill { border-radius: 999px; padding: 2px 12px; min-height: 20px; background-image: none;
               background-color: rgba(0,0,0,0.07); border: 1px solid rgba(0,0,0,0.12); box-shadow: none; }
.kestro-pill.primary { background-color: rgb(199,235,51); border-color: rgba(0,0,0,0.18); }
.kestro-hint { font-size: 10px; color: #6a6a6a; }
.kestro-warning { color: #e68a00; }
.kestro-prompt-title { font-size: 14px; font-weight: 600; }
.kestro-prompt-detail { font-size: 12px; color: #5c5c5c; }
)";

}  // namespace

// Translates the core's symbol names, for example star.fill to starred-symbolic. An unknown name
// gives image-missing, so a forgotten entry shows up as a placeholder on the card.
std::string iconNameForSymbol(const std::string& symbol) {
    static const std::map<std::string, std::string> icons = {
        {"globe", "web-browser-symbolic"},
        {"character.book.closed", "accessories-dictionary-symbolic"},
        {"wand.and.stars", "format-text-rich-symbolic"},
        {"checkmark.seal", "tools-check-spelling-symbolic"},
        {"star", "non-starred-symbolic"},
        {"star.fill", "starred-symbolic"},
        {"character.bubble", "insert-text-symbolic"},
        {"exclamationmark.triangle.fill", "dialog-warning-symbolic"},
        {"xmark.circle.fill", "window-close-symbolic"},
        {"person.crop.circle.badge.questionmark", "avatar-default-symbolic"},
        {"lock.shield", "security-high-symbolic"},
        {"checkmark.circle.fill", "emblem-ok-symbolic"},
    };
    const auto it = icons.find(symbol);
    return it == icons.end() ? "image-missing" : it->second;
}

OverlayPanel::OverlayPanel()
    : trace_(g_getenv("KESTRO_OVERLAY_TRACE") != nullptr), css_(Gtk::CssProvider::create()) {
    css_->load_from_data(kCss);
    // Added for the whole screen, so rebuilt cards are styled without attaching the provider to
    // each widget. The default screen must already exist, so GTK has to be initialised before a
    // panel is constructed.
    Gtk::StyleContext::add_provider_for_screen(Gdk::Screen::get_default(), css_,
                                               GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
}

OverlayPanel::~OverlayPanel() = default;

Gtk::Widget& OverlayPanel::manage(Gtk::Widget* widget) { return *Gtk::manage(widget); }

// The result is managed: it belongs to the container it is packed into, and callers must not
// delete it.
Gtk::Widget* OverlayPanel::icon(const std::string& symbol, int size) {
    auto* image = Gtk::manage(new Gtk::Image());
    image->set_from_icon_name(iconNameForSymbol(symbol), Gtk::ICON_SIZE_MENU);
    // Overrides the menu size given above, so the icon is drawn at exactly size pixels.
    image->set_pixel_size(size);
    return image;
}

// Without a view model a click does nothing. The spec is copied into the idle callback because the
// button it came from may be gone by the time that runs.
void OverlayPanel::trigger(const PanelButton& spec) {
    if (!viewModel_) return;
    // After the click is handled: an intent may hide the panel and rebuild its
    // content, which must not destroy the button inside its own signal.
    Glib::signal_idle().connect_once([this, spec] {
        const OverlayViewModel& vm = *viewModel_;
        // Each intent leads to one callback, and an unset callback is skipped. Only action passes
        // anything on: which menu action was chosen.
        switch (spec.intent) {
            case PanelIntent::action:
                if (vm.onAction) vm.onAction(spec.action);
                break;
            case PanelIntent::apply:
                if (vm.onApply) vm.onApply();
                break;
            case PanelIntent::copy:
                if (vm.onCopy) vm.onCopy();
                break;
            case PanelIntent::saveResult:
                if (vm.onSaveResult) vm.onSaveResult();
                break;
            case PanelIntent::cancel:
                if (vm.onCancel) vm.onCancel();
                break;
            case PanelIntent::signIn:
                if (vm.onSignIn) vm.onSignIn();
                break;
            case PanelIntent::grantPermission:
                if (vm.onGrantPermission) vm.onGrantPermission();
                break;
        }
    });
}

// Makes a bare icon button when the spec has no title, otherwise a pill with the title and an
// optional hint. A titled button does not show its symbol.
Gtk::Button* OverlayPanel::button(const PanelButton& spec) {
    auto* b = Gtk::manage(new Gtk::Button());
    b->set_can_focus(false);
    b->set_relief(Gtk::RELIEF_NONE);
    if (spec.title.empty()) {
        b->add(*icon(spec.symbol, 16));
    } else {
        auto* row = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 6));
        auto* title = Gtk::manage(new Gtk::Label(spec.title));
        row->pack_start(*title, false, false);
        if (!spec.hint.empty()) {
            auto* hint = Gtk::manage(new Gtk::Label(spec.hint));
            hint->get_style_context()->add_class("kestro-hint");
            row->pack_start(*hint, false, false);
        }
        b->add(*row);
        b->get_style_context()->add_class("kestro-pill");
        if (spec.primary) b->get_style_context()->add_class("primary");
    }
    // Captures a copy of the spec: show() passes build() a temporary PanelContent, which is gone
    // before anyone can click.
    b->signal_clicked().connect([this, spec] { trigger(spec); });
    return b;
}

// Replaces the card to match c without showing or moving the window, which is left to show().
void OverlayPanel::build(const PanelContent& c) {
    if (!window_) {
        // Set up once, before the window is first mapped, since window managers read hints such as
        // the window type at that point.
        window_ = std::make_unique<Gtk::Window>(Gtk::WINDOW_TOPLEVEL);
        window_->set_title("Kestro");
        window_->set_type_hint(Gdk::WINDOW_TYPE_HINT_UTILITY);
        // The program in front keeps the focus: the window manager never gives it to us.
        window_->set_accept_focus(false);
        window_->set_focus_on_map(false);
        window_->set_keep_above(true);
        window_->set_decorated(false);
        window_->set_skip_taskbar_hint(true);
        window_->set_skip_pager_hint(true);
        window_->set_resizable(false);
        window_->stick();
        window_->signal_draw().connect(
            [this](const Cairo::RefPtr<Cairo::Context>&) {
                if (!pendingTrace_.empty()) {
                    g_printerr("KestroOverlay: panel drawn %s at %" G_GINT64_FORMAT "\n",
                               pendingTrace_.c_str(), g_get_monotonic_time());
                    // Cleared after one line, so later repaints, such as a row's hover highlight,
                    // do not log the same show again.
                    pendingTrace_.clear();
                }
                return false;
            },
            true);
    }
    // The window holds a single child, so the old card must leave before the new one is added.
    // Removing does not free it, because the card is not managed; the delete does, and its managed
    // children go with it.
    if (Gtk::Widget* old = window_->get_child()) {
        window_->remove();
        delete old;
    }
    // Created without Gtk::manage on purpose of the explicit delete above; managing it would give
    // it a second owner.
    auto* card = new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0);
    card->get_style_context()->add_class("kestro-card");
    // Fixes the width and leaves the height to the content, which show() then measures.
    card->set_size_request(kPanelWidth, -1);

    auto* header = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 6));
    header->get_style_context()->add_class("kestro-header");
    header->pack_start(*icon(c.headerSymbol, 14), false, false);
    auto* title = Gtk::manage(new Gtk::Label(c.headerTitle));
    // A long title is cut with an ellipsis, so it can neither widen the card nor push out the
    // language badge.
    title->set_ellipsize(Pango::ELLIPSIZE_END);
    title->set_xalign(0);
    title->set_single_line_mode(true);
    title->get_style_context()->add_class("kestro-header-title");
    header->pack_start(*title, true, true);
    if (c.languageBadge) {
        auto* badge = Gtk::manage(new Gtk::Label(*c.languageBadge));
        badge->get_style_context()->add_class("kestro-badge");
        header->pack_end(*badge, false, false);
    }
    card->pack_start(*header, false, false);
    card->pack_start(*Gtk::manage(new Gtk::Separator()), false, false);

    auto* body = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 6));
    body->get_style_context()->add_class("kestro-body");
    const auto buttonRow = [&](const std::vector<PanelButton>& buttons) {
        auto* row = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 6));
        for (const auto& spec : buttons) {
            // Cancel sits apart from the actions, at the end.
            if (spec.intent == PanelIntent::cancel && buttons.size() == 3) {
                // Happens only in a row of exactly three. With two actions and Cancel, the actions
                // stand on the left and Cancel on the right; in a row of two, Cancel simply
                // follows its neighbour.
                row->pack_end(*button(spec), false, false);
            } else {
                row->pack_start(*button(spec), false, false);
            }
        }
        return row;
    };
    // Makes a label that fits the card at any text length. Lines break between words where
    // possible and inside a word where not, so one very long word cannot widen the panel.
    const auto wrapped = [](const std::string& text, const char* cssClass) {
        auto* label = Gtk::manage(new Gtk::Label(text));
        label->set_line_wrap(true);
        label->set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
        // Asks for little width and wraps at whatever the fixed-width card gives it.
        label->set_max_width_chars(1);
        label->set_hexpand(true);
        label->set_xalign(0);
        label->get_style_context()->add_class(cssClass);
        return label;
    };

    // Each kind reads only its own part of the content: the menu takes rows, loading just the
    // title, and the remaining kinds a symbol, texts and buttons.
    switch (c.kind) {
        case PanelContent::Kind::menu:
            // The whole row is one button, so a click anywhere on it counts. The hint becomes the
            // keycap at the right edge.
            for (const auto& spec : c.rows) {
                auto* b = Gtk::manage(new Gtk::Button());
                b->set_can_focus(false);
                b->set_relief(Gtk::RELIEF_NONE);
                b->get_style_context()->add_class("kestro-row");
                auto* row = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
                auto* symbol = icon(spec.symbol, 16);
                // Gives the icons a common minimum width, so the titles beside them line up.
                symbol->set_size_request(18, -1);
                row->pack_start(*symbol, false, false);
                auto* label = Gtk::manage(new Gtk::Label(spec.title));
                label->set_xalign(0);
                row->pack_start(*label, true, true);
                auto* key = Gtk::manage(new Gtk::Label(spec.hint));
                key->get_style_context()->add_class("kestro-keycap");
                row->pack_end(*key, false, false);
                b->add(*row);
                b->signal_clicked().connect([this, spec] { trigger(spec); });
                body->pack_start(*b, false, false);
            }
            break;
        case PanelContent::Kind::loading: {
            auto* row = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
            auto* spinner = Gtk::manage(new Gtk::Spinner());
            spinner->start();
            row->pack_start(*spinner, false, false);
            auto* label = Gtk::manage(new Gtk::Label(c.title));
            label->get_style_context()->add_class("kestro-secondary");
            row->pack_start(*label, false, false);
            body->pack_start(*row, false, false);
            break;
        }
        case PanelContent::Kind::result: {
            auto* line = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 6));
            line->pack_start(*icon(c.symbol, 14), false, false);
            auto* label = Gtk::manage(new Gtk::Label(c.title));
            label->get_style_context()->add_class("kestro-line-title");
            line->pack_start(*label, false, false);
            body->pack_start(*line, false, false);
            auto* result = wrapped(c.body, c.largeBody ? "kestro-result-large" : "kestro-result");
            result->set_selectable(true);
            // Has to follow set_selectable(), which makes a label focusable in GTK 3. The text can
            // still be selected with the mouse.
            result->set_can_focus(false);
            body->pack_start(*result, false, false);
            // Without a detail the confirmation line is left out entirely, so no lone check mark
            // appears.
            if (!c.detail.empty()) {
                auto* status = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 6));
                status->pack_start(*icon("checkmark.circle.fill", 14), false, false);
                status->pack_start(*wrapped(c.detail, "kestro-line-title"), false, false);
                body->pack_start(*status, false, false);
            }
            if (!c.buttons.empty()) body->pack_start(*buttonRow(c.buttons), false, false);
            break;
        }
        case PanelContent::Kind::status: {
            auto* row = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
            auto* symbol = icon(c.symbol, 16);
            if (c.warning) symbol->get_style_context()->add_class("kestro-warning");
            row->pack_start(*symbol, false, false);
            row->pack_start(*wrapped(c.title, "kestro-result"), true, true);
            // Packing from the end reverses the order on screen: of two buttons, the first stands
            // rightmost and the second to its left.
            for (const auto& spec : c.buttons) row->pack_end(*button(spec), false, false);
            body->pack_start(*row, false, false);
            break;
        }
        case PanelContent::Kind::prompt: {
            auto* row = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 10));
            row->pack_start(*icon(c.symbol, 28), false, false);
            auto* texts = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 2));
            texts->pack_start(*wrapped(c.title, "kestro-prompt-title"), false, false);
            texts->pack_start(*wrapped(c.detail, "kestro-prompt-detail"), false, false);
            row->pack_start(*texts, true, true);
            body->pack_start(*row, false, false);
            body->pack_start(*buttonRow(c.buttons), false, false);
            break;
        }
    }
    card->pack_start(*body, false, false);
    window_->add(*card);
    // Shows the card only, not the window. A visible panel thus changes in place, while a hidden
    // one stays hidden until show() has placed it.
    card->show_all();
}

// The order matters: the card must exist before it can be measured, and its height must be known
// before the position is worked out.
void OverlayPanel::show(const PanelState& state, bool reposition) {
    build(panelContent(state));
    // Set before the window can repaint, so the next draw reports this phase.
    if (trace_) pendingTrace_ = describe(state.phase);
    Gtk::Widget* card = window_->get_child();
    int minimum = 0;
    int natural = 0;
    // Wrapped text has no fixed height, so the card is asked what it needs at the panel's width.
    // This relies on build() having made the widgets visible, since hidden ones take no space.
    card->get_preferred_height_for_width(kPanelWidth, minimum, natural);
    // Short cards are raised to the minimum. The same height goes to resize() and panelOrigin(),
    // so the placement fits the size requested.
    const int height = std::max(natural, kPanelMinHeight);
    window_->resize(kPanelWidth, height);
    // A panel already on screen stays put unless asked to move, so its content can change without
    // it jumping after the pointer. A hidden one is always placed afresh.
    if (reposition || !window_->get_visible()) {
        auto display = Gdk::Display::get_default();
        int px = 0;
        int py = 0;
        display->get_default_seat()->get_pointer()->get_position(px, py);
        std::optional<PanelRect> area;
        // If no monitor is found, area stays empty and panelOrigin() has to do without bounds.
        if (auto monitor = display->get_monitor_at_point(px, py)) {
            Gdk::Rectangle r;
            monitor->get_workarea(r);
            // The work area leaves out docks and bars and uses the same desktop-wide coordinates
            // as the pointer: on a second monitor that begins at x = 1920, the area's x is 1920,
            // not 0.
            area = PanelRect{r.get_x(), r.get_y(), r.get_width(), r.get_height()};
        }
        const PanelPoint origin = panelOrigin({px, py}, height, area);
        // Moved before it is shown, so it never flashes at the old place.
        window_->move(origin.x, origin.y);
    }
    window_->show();
}

void OverlayPanel::hide() {
    // There is no window before the first show(), so an early hide() does nothing. Later the
    // window and its card are kept, and the next show() replaces the card.
    if (window_) window_->hide();
}

bool OverlayPanel::visible() const { return window_ && window_->get_visible(); }

}  // namespace kestro::overlay
