#pragma once
// The composition root of kestro-desktop: the command dispatcher with every command
// family, the main window, the shell's own services and the application's life.
#include "assets.h"
#include "config.h"

namespace kestro::desktop {

struct ShellOptions {
    bool testLog = false;
    bool reportFirstPaint = false;
};

// Runs the application until it quits; answers the process exit status.
int runShell(const AppConfig& config, AssetTable assets, ShellOptions options, int argc, char** argv);

}  // namespace kestro::desktop
