// kestro-desktop: the native shell that hosts the embedded web front end.
#include <cstdio>
#include <cstdlib>

#include "assets.h"
#include "config.h"
#include "shell.h"

int main(int argc, char** argv) {
    using namespace kestro::desktop;
    auto config = buildConfigOnThread();
    if (!config) {
        std::fprintf(stderr, "kestro-desktop: configuration failed: %s\n", config.error().message.c_str());
        // Differs from the 1 that runShell returns when the application itself cannot run.
        return 101;
    }
    ShellOptions options;
#ifdef KESTRO_TEST_BUILD
    options.testLog = true;
#endif
    // Only the variable's presence counts: an empty value or "0" turns the report on as well.
    options.reportFirstPaint = std::getenv("KESTRO_REPORT_FIRST_PAINT") != nullptr;
    return runShell(config.value(), embeddedFrontEnd(), options, argc, argv);
}
