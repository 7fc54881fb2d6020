#pragma once
// The application: single instance (GApplication), start-up checks, the setup
// step that opens the main window and wires the shell's services, deep links.
#include "../assets.hpp"
#include "../config.hpp"

namespace kestro::desktop::webview {

struct ShellOptions {
    bool test_log = false;
    bool report_first_paint = false;
};

// Runs the application until it quits; answers the process exit status.
int run_shell(const AppConfig& config, AssetTable assets, ShellOptions options, int argc, char** argv);

}  // namespace kestro::desktop::webview
