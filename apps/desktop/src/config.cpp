/*
 * Fills in the fixed application identity and derives the update URL template from a built-in base
 * or an environment override. The threaded variant runs the same builder and hands its result back
 * through a struct on the caller's stack.
 */
#include "config.h"

#include <pthread.h>

#include <cstdlib>
#include <cstring>
#include <optional>

namespace kestro::desktop {

namespace {

constexpr const char* kDefaultUpdateBase = "https://updates.kestro.app";
constexpr std::size_t kConfigThreadStack = 8 * 1024 * 1024;

bool isHttpUrl(const std::string& text) {
    auto starts = [&](const char* p) { return text.rfind(p, 0) == 0 && text.size() > std::strlen(p); };
    return starts("https://") || starts("http://");
}

}  // namespace

native::Result<AppConfig> buildConfig() {
    AppConfig c;
    c.productName = "Kestro Desktop";
    c.version = "0.1.0";
    c.identifier = "app.kestro.desktop";
    c.packageName = "kestro-desktop";
    c.deepLinkScheme = "kestro";
    c.appScheme = "kestro-app";
    c.appHost = "app";
    c.updateTarget = "linux-x86_64";

    std::string base = kDefaultUpdateBase;
    // An empty variable counts as unset and keeps the default.
    if (const char* env = std::getenv("KESTRO_UPDATE_BASE"); env && *env) {
        base = env;
        if (!isHttpUrl(base)) {
            return native::Error{"KESTRO_UPDATE_BASE is not an http or https URL: " + base};
        }
    }
    while (!base.empty() && base.back() == '/') base.pop_back();
    // Trailing slashes are gone by now, so exactly one precedes `desktop`. The placeholders stay
    // literal until updateFeedUrl fills them in.
    c.updateEndpoint = base + "/desktop/{{target}}/{{current_version}}";
    return c;
}

native::Result<AppConfig> buildConfigOnThread() {
    struct Job {
        std::optional<native::Result<AppConfig>> result;
    } job;
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, kConfigThreadStack);
    pthread_t thread;
    int rc = pthread_create(
        &thread, &attr,
        [](void* p) -> void* {
            static_cast<Job*>(p)->result.emplace(buildConfig());
            return nullptr;
        },
        &job);
    pthread_attr_destroy(&attr);
    // pthread_create returns its error code rather than setting errno.
    if (rc != 0)
        return native::Error{std::string("cannot start the configuration thread: ") + std::strerror(rc)};
    // The thread writes into the local `job`, so it must finish before the result is read and
    // before this frame ends.
    pthread_join(thread, nullptr);
    return std::move(*job.result);
}

}  // namespace kestro::desktop
