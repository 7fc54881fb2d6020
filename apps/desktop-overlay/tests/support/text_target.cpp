// A small GTK program for the overlay's display tests: a text entry, a text view and a
// password entry, in one window titled "Kestro text target".
//
//   --text TEXT            the text view's content
//   --select WORDS         selects the first WORDS in the text view and focuses it
//   --password TEXT        the password entry's content, selected and focused
//   --no-primary           selecting in the text view does not claim PRIMARY
//   --clipboard-text TEXT  puts TEXT and a small image/png on the clipboard at start
//   --report FILE          writes the text view's content to FILE after each change
#include <gtk/gtk.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

// The default text mixes scripts, so character and byte positions differ early: "hello" starts at
// character 4 but at byte 6 in UTF-8.
std::string gText = "Да, hello world and more";
std::string gSelect;
std::string gPassword;
std::string gClipboardText;
std::string gReport;
bool gNoPrimary = false;
GtkWidget* gView = nullptr;
GtkWidget* gPasswordEntry = nullptr;
std::string gPng;

// Runs on each buffer change and once from main. The text goes to a temporary file in the same
// directory, which is then renamed over the target, so a test polling FILE sees the old or the new
// content and not a half-written one. Without --report it does nothing.
void report(GtkTextBuffer* buffer, gpointer) {
    if (gReport.empty()) return;
    GtkTextIter start;
    GtkTextIter end;
    gtk_text_buffer_get_bounds(buffer, &start, &end);
    gchar* text = gtk_text_buffer_get_text(buffer, &start, &end, FALSE);
    const std::string tmp = gReport + ".tmp";
    if (FILE* f = std::fopen(tmp.c_str(), "w")) {
        std::fputs(text, f);
        std::fclose(f);
        std::rename(tmp.c_str(), gReport.c_str());
    }
    g_free(text);
}

// GTK calls this when another program asks for the clipboard, not when the clipboard is claimed,
// so the data must still exist then; that is why both values are globals. The info number comes
// from the third field of the target entries: 1 for the image, 0 for both text types.
void serveClipboard(GtkClipboard*, GtkSelectionData* data, guint info, gpointer) {
    if (info == 1) {
        gtk_selection_data_set(data, gdk_atom_intern_static_string("image/png"), 8,
                               reinterpret_cast<const guchar*>(gPng.data()), static_cast<gint>(gPng.size()));
    } else {
        gtk_selection_data_set_text(data, gClipboardText.c_str(), -1);
    }
}

// Encodes the picture first and claims the clipboard last, because a request may arrive as soon as
// the claim is made and serveClipboard reads gPng.
void setClipboard() {
    GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, 4, 4);
    gdk_pixbuf_fill(pixbuf, 0xc7eb33ff);
    gchar* buffer = nullptr;
    gsize size = 0;
    gdk_pixbuf_save_to_buffer(pixbuf, &buffer, &size, "png", nullptr, nullptr);
    // Copies by size, since PNG data contains zero bytes that would end a C string early.
    gPng.assign(buffer, size);
    g_free(buffer);
    g_object_unref(pixbuf);
    static GtkTargetEntry targets[] = {{const_cast<gchar*>("UTF8_STRING"), 0, 0},
                                       {const_cast<gchar*>("text/plain;charset=utf-8"), 0, 0},
                                       {const_cast<gchar*>("image/png"), 0, 1}};
    gtk_clipboard_set_with_data(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD), targets, 3, serveClipboard,
                                nullptr, nullptr);
}

// Runs once from the main loop, after the window has been shown. The password step comes after the
// text view, so with both --select and --password the password entry ends up with the focus. The
// ready line is printed last, so a script waiting for it finds selection, focus and clipboard
// already requested.
gboolean selectLater(gpointer) {
    if (!gSelect.empty()) {
        GtkTextBuffer* buffer = gtk_text_view_get_buffer(GTK_TEXT_VIEW(gView));
        GtkTextIter start;
        GtkTextIter match;
        GtkTextIter matchEnd;
        gtk_text_buffer_get_start_iter(buffer, &start);
        // Picks the first match from the start of the text. If the words do not occur, nothing is
        // selected, but the view still gets the focus.
        if (gtk_text_iter_forward_search(&start, gSelect.c_str(), GTK_TEXT_SEARCH_TEXT_ONLY, &match,
                                         &matchEnd, nullptr)) {
            gtk_text_buffer_select_range(buffer, &match, &matchEnd);
        }
        gtk_widget_grab_focus(gView);
    }
    if (!gPassword.empty()) {
        gtk_widget_grab_focus(gPasswordEntry);
        // An end of -1 means up to the end of the text.
        gtk_editable_select_region(GTK_EDITABLE(gPasswordEntry), 0, -1);
    }
    if (!gClipboardText.empty()) setClipboard();
    std::printf("text target ready\n");
    // Output to a pipe is held back in a buffer, so without the flush a waiting script would not
    // see the line while the program runs.
    std::fflush(stdout);
    return G_SOURCE_REMOVE;
}

}  // namespace

int main(int argc, char** argv) {
    // Takes GTK's own options out of argv, so the loop below sees only the rest.
    gtk_init(&argc, &argv);
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // An option that needs a value but comes last matches no branch and is ignored, as are
        // unknown arguments.
        const bool hasValue = i + 1 < argc;
        if (arg == "--text" && hasValue)
            gText = argv[++i];
        else if (arg == "--select" && hasValue)
            gSelect = argv[++i];
        else if (arg == "--password" && hasValue)
            gPassword = argv[++i];
        else if (arg == "--clipboard-text" && hasValue)
            gClipboardText = argv[++i];
        else if (arg == "--report" && hasValue)
            gReport = argv[++i];
        else if (arg == "--no-primary")
            gNoPrimary = true;
    }
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window), "Kestro text target");
    gtk_window_set_default_size(GTK_WINDOW(window), 520, 300);
    gtk_window_move(GTK_WINDOW(window), 40, 40);
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
    GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 6);
    GtkWidget* entry = gtk_entry_new();
    gtk_entry_set_text(GTK_ENTRY(entry), "an entry");
    gView = gtk_text_view_new();
    GtkTextBuffer* buffer = gtk_text_view_get_buffer(GTK_TEXT_VIEW(gView));
    gtk_text_buffer_set_text(buffer, gText.c_str(), -1);
    if (gNoPrimary)
        gtk_text_buffer_remove_selection_clipboard(buffer, gtk_clipboard_get(GDK_SELECTION_PRIMARY));
    // Connected after the initial text is set, so that first change does not reach report; the
    // direct call before the main loop writes the starting content.
    g_signal_connect(buffer, "changed", G_CALLBACK(report), nullptr);
    gPasswordEntry = gtk_entry_new();
    // Hiding the characters is done here; the input purpose below is only a hint for input methods
    // and would leave the text readable.
    gtk_entry_set_visibility(GTK_ENTRY(gPasswordEntry), FALSE);
    gtk_entry_set_input_purpose(GTK_ENTRY(gPasswordEntry), GTK_INPUT_PURPOSE_PASSWORD);
    gtk_entry_set_text(GTK_ENTRY(gPasswordEntry), gPassword.empty() ? "secret" : gPassword.c_str());
    gtk_box_pack_start(GTK_BOX(box), entry, FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(box), gView, TRUE, TRUE, 0);
    gtk_box_pack_start(GTK_BOX(box), gPasswordEntry, FALSE, FALSE, 0);
    gtk_container_add(GTK_CONTAINER(window), box);
    gtk_widget_show_all(window);
    report(buffer, nullptr);
    // The delay leaves the main loop time to put the window on screen before focus and selection
    // are requested.
    g_timeout_add(150, selectLater, nullptr);
    gtk_main();
    return 0;
}
