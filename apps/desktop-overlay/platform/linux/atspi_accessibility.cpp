/*
 * Finds the focused object of the active window over the accessibility bus and lets the caller
 * read its selection and replace it. focusedElement() first goes through ensureInitialised(),
 * which asks the bus through trusted() before libatspi is touched. It then walks desktop, programs
 * and windows, and focusedIn() searches the active window. The result is wrapped in an
 * AtspiElement, whose selection() yields the range that replace() later checks against the live
 * text. The calls are synchronous, so timeouts bound how long another process can hold up this
 * thread.
 */
#include "atspi_accessibility.h"

#include <atspi/atspi.h>
#include <gio/gio.h>
#include <unistd.h>

#include <cstring>

#include "kestro/native/glib_ptr.h"

namespace kestro::overlay {
namespace {

using native::GErrorPtr;
using native::GObjectPtr;
using native::outPtr;
using AccessiblePtr = GObjectPtr<AtspiAccessible>;

// Milliseconds. The D-Bus calls below block the calling thread, so this is the longest each can
// stall it.
constexpr int kBusCallTimeoutMs = 1000;

// A property of the accessibility bus's status object, or nothing when the bus
// cannot be reached.
std::optional<bool> busStatus(GDBusConnection* bus, const char* property) {
    GErrorPtr error;
    native::GVariantPtr reply(g_dbus_connection_call_sync(
        bus, "org.a11y.Bus", "/org/a11y/bus", "org.freedesktop.DBus.Properties", "Get",
        g_variant_new("(ss)", "org.a11y.Status", property), G_VARIANT_TYPE("(v)"), G_DBUS_CALL_FLAGS_NONE,
        kBusCallTimeoutMs, nullptr, outPtr(error)));
    if (!reply) return std::nullopt;
    native::GVariantPtr value;
    GVariant* inner = nullptr;
    // The "v" format hands out a new reference to the inner value, so `value` takes it over and
    // drops it on each return path.
    g_variant_get(reply.get(), "(v)", &inner);
    value.reset(inner);
    // Reading a boolean out of a variant of another type is a GLib error, so the type is checked
    // first.
    if (!value || !g_variant_is_of_type(value.get(), G_VARIANT_TYPE_BOOLEAN)) return std::nullopt;
    return g_variant_get_boolean(value.get()) != FALSE;
}

// Asks the program anew on each call. An object whose states can't be fetched counts as not having
// the state.
bool hasState(AtspiAccessible* object, AtspiStateType state) {
    GObjectPtr<AtspiStateSet> states(atspi_accessible_get_state_set(object));
    return states && atspi_state_set_contains(states.get(), state);
}

// The focused descendant of `window`, by the collection interface when the program
// offers it, else by a bounded walk of the tree.
AccessiblePtr focusedIn(AtspiAccessible* window) {
    if (GObjectPtr<AtspiCollection> collection{atspi_accessible_get_collection_iface(window)}) {
        GArray* wanted = g_array_new(FALSE, FALSE, sizeof(AtspiStateType));
        const AtspiStateType focused = ATSPI_STATE_FOCUSED;
        g_array_append_val(wanted, focused);
        GObjectPtr<AtspiStateSet> states(atspi_state_set_new(wanted));
        g_array_free(wanted, TRUE);
        // Only the state set restricts the match; the null attributes, roles and interfaces leave
        // those criteria open.
        GObjectPtr<AtspiMatchRule> rule(atspi_match_rule_new(
            states.get(), ATSPI_Collection_MATCH_ALL, nullptr, ATSPI_Collection_MATCH_ALL, nullptr,
            ATSPI_Collection_MATCH_ALL, nullptr, ATSPI_Collection_MATCH_ALL, FALSE));
        GErrorPtr error;
        GArray* matches = atspi_collection_get_matches(
            collection.get(), rule.get(), ATSPI_Collection_SORT_ORDER_CANONICAL, 1, TRUE, outPtr(error));
        if (matches) {
            AccessiblePtr found;
            // The extra reference lets the first match survive the loop below, which drops the one
            // the array came with: 1, then 2, then 1 again.
            if (matches->len > 0)
                found.reset(
                    static_cast<AtspiAccessible*>(g_object_ref(g_array_index(matches, AtspiAccessible*, 0))));
            for (guint i = 0; i < matches->len; ++i)
                g_object_unref(g_array_index(matches, AtspiAccessible*, i));
            // Frees the storage only; the elements' references had to be dropped one by one before
            // this.
            g_array_free(matches, TRUE);
            // No match, or a failed query, isn't final: the walk below still gets its turn.
            if (found) return found;
        }
    }
    // Programs without the collection interface: depth-first, a few thousand nodes at most.
    std::vector<AccessiblePtr> stack;
    // The stack owns what it holds, so the borrowed window needs a reference of its own.
    stack.emplace_back(static_cast<AtspiAccessible*>(g_object_ref(window)));
    for (int visited = 0; !stack.empty() && visited < 3000; ++visited) {
        AccessiblePtr node = std::move(stack.back());
        stack.pop_back();
        if (hasState(node.get(), ATSPI_STATE_FOCUSED)) return node;
        const gint count = atspi_accessible_get_child_count(node.get(), nullptr);
        // Children are pushed last to first, so that the first is popped first: with three, 2, 1,
        // 0 go on and 0 comes off. A count of -1 from a failed call skips the loop.
        for (gint i = count - 1; i >= 0; --i) {
            if (AtspiAccessible* child = atspi_accessible_get_child_at_index(node.get(), i, nullptr)) {
                stack.emplace_back(child);
            }
        }
    }
    return nullptr;
}

// Holds a reference to the object for as long as the element lives. The role is read once, at
// construction, while text and editable state are fetched at each call because they can change.
class AtspiElement final : public AccessibleElement {
  public:
    explicit AtspiElement(AccessiblePtr object) : object_(std::move(object)) {
        role_ = atspi_accessible_get_role(object_.get(), nullptr);
    }

    bool isPassword() const override { return role_ == ATSPI_ROLE_PASSWORD_TEXT; }
    bool isTerminal() const override { return role_ == ATSPI_ROLE_TERMINAL; }

    std::optional<SelectedRange> selection() override {
        GObjectPtr<AtspiText> text(atspi_accessible_get_text_iface(object_.get()));
        // Less than 1 covers both no selection and the -1 of a failed call. Only the first
        // selection is used when there are several.
        if (!text || atspi_text_get_n_selections(text.get(), nullptr) < 1) return std::nullopt;
        native::GPtr<AtspiRange, g_free> range(atspi_text_get_selection(text.get(), 0, nullptr));
        // A bare caret, such as 5 to 5, is no selection.
        if (!range || range->end_offset <= range->start_offset) return std::nullopt;
        native::GCharPtr selected(
            atspi_text_get_text(text.get(), range->start_offset, range->end_offset, nullptr));
        if (!selected || !*selected.get()) return std::nullopt;
        return SelectedRange{range->start_offset, range->end_offset, selected.get()};
    }

    bool replace(const SelectedRange& range, const std::string& replacement) override {
        // Read-only text can be selected too, so this is asked before anything is deleted.
        if (!hasState(object_.get(), ATSPI_STATE_EDITABLE)) return false;
        GObjectPtr<AtspiText> text(atspi_accessible_get_text_iface(object_.get()));
        GObjectPtr<AtspiEditableText> editable(atspi_accessible_get_editable_text_iface(object_.get()));
        if (!text || !editable) return false;
        // The writer may have typed since the capture: only the same text at the same
        // place is replaced.
        native::GCharPtr current(atspi_text_get_text(text.get(), range.start, range.end, nullptr));
        if (!current || range.text != current.get()) return false;
        GErrorPtr error;
        if (!atspi_editable_text_delete_text(editable.get(), range.start, range.end, outPtr(error)) ||
            error) {
            return false;
        }
        // Offsets count characters; the inserted length counts bytes.
        if (!atspi_editable_text_insert_text(editable.get(), range.start, replacement.c_str(),
                                             static_cast<gint>(replacement.size()), outPtr(error)) ||
            error) {
            return false;
        }
        // The caret needs characters, not bytes: "né" is 3 bytes but 2 characters, so inserted at
        // 4 it puts the caret at 6, not 7.
        const glong inserted = g_utf8_strlen(replacement.c_str(), static_cast<gssize>(replacement.size()));
        // A failure here is ignored, because the text has already been replaced.
        atspi_text_set_caret_offset(text.get(), range.start + static_cast<gint>(inserted), nullptr);
        return true;
    }

  private:
    AccessiblePtr object_;
    AtspiRole role_ = ATSPI_ROLE_INVALID;
};

}  // namespace

AtspiAccessibility::AtspiAccessibility(std::function<bool()> syntheticInput)
    : syntheticInput_(std::move(syntheticInput)) {}

bool AtspiAccessibility::trusted() {
    // Without a callback the synthetic input check is skipped; with one, a false answer ends it
    // before the bus is asked.
    if (syntheticInput_ && !syntheticInput_()) return false;
    GObjectPtr<GDBusConnection> bus(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr));
    if (!bus) return false;
    // A bus that gives no answer counts as switched off.
    return busStatus(bus.get(), "IsEnabled").value_or(false);
}

// Reports nothing back: a failed call is dropped, and trusted() tells whether the switch took
// effect.
void AtspiAccessibility::enable() {
    GObjectPtr<GDBusConnection> bus(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr));
    if (!bus) return;
    native::GVariantPtr reply(g_dbus_connection_call_sync(
        bus.get(), "org.a11y.Bus", "/org/a11y/bus", "org.freedesktop.DBus.Properties", "Set",
        g_variant_new("(ssv)", "org.a11y.Status", "IsEnabled", g_variant_new_boolean(TRUE)), nullptr,
        G_DBUS_CALL_FLAGS_NONE, kBusCallTimeoutMs, nullptr, nullptr));
}

bool AtspiAccessibility::ensureInitialised() {
    if (initialised_) return true;
    // A refusal isn't remembered, so a later call succeeds once the bus has been turned on.
    if (!trusted()) return false;
    const int status = atspi_init();
    // atspi_init returns 0 when it initialised the library and 1 when that was already done; both
    // are fine.
    if (status != 0 && status != 1) return false;
    // A program that hangs must not hang the overlay: short calls, and a little more
    // for one that is still starting.
    atspi_set_timeout(500, 2000);
    initialised_ = true;
    return true;
}

std::unique_ptr<AccessibleElement> AtspiAccessibility::focusedElement() {
    if (!ensureInitialised()) return nullptr;
    AccessiblePtr desktop(atspi_get_desktop(0));
    if (!desktop) return nullptr;
    const guint self = static_cast<guint>(getpid());
    const gint apps = atspi_accessible_get_child_count(desktop.get(), nullptr);
    for (gint a = 0; a < apps; ++a) {
        AccessiblePtr app(atspi_accessible_get_child_at_index(desktop.get(), a, nullptr));
        // The overlay's own windows are skipped, so it can't pick its own text as the target.
        if (!app || atspi_accessible_get_process_id(app.get(), nullptr) == self) continue;
        const gint windows = atspi_accessible_get_child_count(app.get(), nullptr);
        for (gint w = 0; w < windows; ++w) {
            AccessiblePtr window(atspi_accessible_get_child_at_index(app.get(), w, nullptr));
            if (!window || !hasState(window.get(), ATSPI_STATE_ACTIVE)) continue;
            if (AccessiblePtr focused = focusedIn(window.get())) {
                return std::make_unique<AtspiElement>(std::move(focused));
            }
            // The first active window decides. Going on could return a focused object from a
            // program that isn't in front.
            return nullptr;
        }
    }
    return nullptr;
}

}  // namespace kestro::overlay
