// kestro-desktop: the native shell that hosts the embedded web front end.
#include <cstdio>
#include <cstdlib>

#include "assets.hpp"
#include "config.hpp"
#include "webview/app.hpp"

int main(int argc, char** argv) {
    using namespace kestro::desktop;
    auto config = build_config_on_thread();
    if (!config) {
        std::fprintf(stderr, "kestro-desktop: configuration failed: %s\n", config.error().c_str());
        return 101;
    }
    webview::ShellOptions options;
#ifdef KESTRO_TEST_BUILD
    options.test_log = true;
#endif
    options.report_first_paint = std::getenv("KESTRO_REPORT_FIRST_PAINT") != nullptr;
    return webview::run_shell(config.value(), embedded_front_end(), options, argc, argv);
}
