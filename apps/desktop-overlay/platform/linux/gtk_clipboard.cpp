/*
 * Saves, replaces and restores the clipboard, and tells other programs' copies from its own
 * changes. save() copies out each data target and restore() offers them again, while setText()
 * offers a text and counts how often it is fetched. Content is handed over only when a program
 * asks, so it must outlive the call that offered it. Each change made here ends in
 * noteOwnChange(), which keeps changeCount() from counting it.
 */
#include "gtk_clipboard.h"

#include <cstring>
#include <memory>

#include "kestro/native/glib_ptr.h"

namespace kestro::overlay {
namespace {

// Targets that describe the transfer rather than hold data.
bool isMetaTarget(const std::string& target) {
    return target == "TARGETS" || target == "TIMESTAMP" || target == "MULTIPLE" || target == "SAVE_TARGETS" ||
           target == "DELETE" || target == "INSERT_PROPERTY" || target == "INSERT_SELECTION";
}

void serve(GtkClipboard*, GtkSelectionData* selection, guint info, gpointer data) {
    const auto* snapshot = static_cast<const ClipboardSnapshot*>(data);
    // `info` is the entry's index in the snapshot, as restore() assigned it.
    if (info >= snapshot->size()) return;
    const ClipboardEntry& entry = (*snapshot)[info];
    // The 8 is the unit size in bits: the data goes out as plain bytes, under the target name it
    // was saved with.
    gtk_selection_data_set(selection, gdk_atom_intern(entry.target.c_str(), FALSE), 8,
                           reinterpret_cast<const guchar*>(entry.data.data()),
                           static_cast<gint>(entry.data.size()));
}

void forget(GtkClipboard*, gpointer data) { delete static_cast<ClipboardSnapshot*>(data); }

}  // namespace

GtkClipboardBackend::GtkClipboardBackend(Display* display)
    : clipboard_(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD)),
      display_(display),
      atom_(XInternAtom(display, "CLIPBOARD", False)) {
    // Starting from the present owner keeps a copy made before this object existed from counting
    // as a change.
    lastOwner_ = XGetSelectionOwner(display_, atom_);
}

void GtkClipboardBackend::noteOwnChange() { lastOwner_ = XGetSelectionOwner(display_, atom_); }

std::uint64_t GtkClipboardBackend::changeCount() {
    const Window owner = XGetSelectionOwner(display_, atom_);
    // Only the owner window is compared. For a repeat copy by the same window to count, clear()
    // has to come first: A, none, then A again gives one more change.
    if (owner != lastOwner_) {
        lastOwner_ = owner;
        ++changes_;
    }
    return changes_;
}

ClipboardSnapshot GtkClipboardBackend::save() {
    ClipboardSnapshot snapshot;
    GdkAtom* targets = nullptr;
    gint count = 0;
    // This and the other wait calls spin a nested main loop until the owner answers, so timers and
    // events can run meanwhile.
    if (!gtk_clipboard_wait_for_targets(clipboard_, &targets, &count)) return snapshot;
    native::GMallocPtr<GdkAtom> owned(targets);
    for (gint i = 0; i < count; ++i) {
        native::GCharPtr name(gdk_atom_name(targets[i]));
        const std::string target = name ? name.get() : "";
        if (target.empty() || isMetaTarget(target)) continue;
        GtkSelectionData* data = gtk_clipboard_wait_for_contents(clipboard_, targets[i]);
        // A target the owner doesn't deliver is left out; the others are still saved.
        if (!data) continue;
        gint length = 0;
        const guchar* bytes = gtk_selection_data_get_data_with_length(data, &length);
        if (bytes && length >= 0)
            snapshot.push_back({target, std::string(reinterpret_cast<const char*>(bytes), length)});
        gtk_selection_data_free(data);
    }
    return snapshot;
}

void GtkClipboardBackend::restore(const ClipboardSnapshot& snapshot) {
    if (snapshot.empty()) return clear();
    // A private copy, because programs fetch the data long after the caller's snapshot may be
    // gone.
    auto copy = std::make_unique<ClipboardSnapshot>(snapshot);
    std::vector<GtkTargetEntry> entries;
    for (std::size_t i = 0; i < copy->size(); ++i) {
        // The name pointers refer into `copy`, which therefore must not change while the entries
        // are in use.
        entries.push_back(
            GtkTargetEntry{const_cast<gchar*>((*copy)[i].target.c_str()), 0, static_cast<guint>(i)});
    }
    // GTK owns `copy` from here and frees it when another owner takes the clipboard.
    if (gtk_clipboard_set_with_data(clipboard_, entries.data(), static_cast<guint>(entries.size()), serve,
                                    forget, copy.get())) {
        // On failure GTK ignores the callbacks, so the unique_ptr keeps the copy and frees it.
        copy.release();
    }
    noteOwnChange();
}

void GtkClipboardBackend::clear() {
    // No owner at all, so that a program's copy shows as a new owner.
    XSetSelectionOwner(display_, atom_, None, CurrentTime);
    noteOwnChange();
}

void GtkClipboardBackend::setText(const std::string& text) {
    static const GtkTargetEntry targets[] = {{const_cast<gchar*>("UTF8_STRING"), 0, 0},
                                             {const_cast<gchar*>("text/plain;charset=utf-8"), 0, 0},
                                             {const_cast<gchar*>("STRING"), 0, 0},
                                             {const_cast<gchar*>("TEXT"), 0, 0},
                                             {const_cast<gchar*>("COMPOUND_TEXT"), 0, 0}};
    // Kept in a member because the callback below reads it at each request, after this function
    // has returned.
    text_ = text;
    // Reset before the text is offered, so that fetches of an earlier text don't count.
    served_ = 0;
    // Served by us, counted, so that the paste knows when the program has the text.
    gtk_clipboard_set_with_data(
        clipboard_, targets, G_N_ELEMENTS(targets),
        [](GtkClipboard*, GtkSelectionData* data, guint, gpointer self) {
            auto* backend = static_cast<GtkClipboardBackend*>(self);
            gtk_selection_data_set_text(data, backend->text_.data(),
                                        static_cast<gint>(backend->text_.size()));
            ++backend->served_;
        },
        nullptr, this);
    noteOwnChange();
}

std::optional<std::string> GtkClipboardBackend::text() {
    native::GCharPtr text(gtk_clipboard_wait_for_text(clipboard_));
    // No text on the clipboard gives nothing, which differs from an empty string.
    if (!text) return std::nullopt;
    return std::string(text.get());
}

}  // namespace kestro::overlay
