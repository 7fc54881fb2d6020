// KestroOverlay: the tray app. One instance per session ("app.kestro.overlay"); a
// second start hands its kestrooverlay:// URLs to the running one and exits.
#include <gtkmm.h>

#include "app/overlay_app.h"

int main(int argc, char** argv) {
    auto app = Gtk::Application::create("app.kestro.overlay", Gio::APPLICATION_HANDLES_COMMAND_LINE);
    kestro::overlay::OverlayApp overlay(app);
    return app->run(argc, argv);
}
