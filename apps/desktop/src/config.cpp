#include "config.hpp"

#include <pthread.h>

#include <cstdlib>
#include <cstring>
#include <optional>

namespace kestro::desktop {

namespace {

constexpr const char* kDefaultUpdateBase = "https://updates.kestro.app";
constexpr std::size_t kConfigThreadStack = 8 * 1024 * 1024;

bool is_http_url(const std::string& text) {
    auto starts = [&](const char* p) { return text.rfind(p, 0) == 0 && text.size() > std::strlen(p); };
    return starts("https://") || starts("http://");
}

}  // namespace

Result<AppConfig> build_config() {
    AppConfig c;
    c.product_name = "Kestro Desktop";
    c.version = "0.1.0";
    c.identifier = "app.kestro.desktop";
    c.package_name = "kestro-desktop";
    c.deep_link_scheme = "kestro";
    c.app_scheme = "kestro-app";
    c.app_host = "app";
    c.update_target = "linux-x86_64";

    std::string base = kDefaultUpdateBase;
    if (const char* env = std::getenv("KESTRO_UPDATE_BASE"); env && *env) {
        base = env;
        if (!is_http_url(base)) {
            return Error{"KESTRO_UPDATE_BASE is not an http or https URL: " + base};
        }
    }
    while (!base.empty() && base.back() == '/') base.pop_back();
    c.update_endpoint = base + "/desktop/{{target}}/{{current_version}}";
    return c;
}

Result<AppConfig> build_config_on_thread() {
    struct Job {
        std::optional<Result<AppConfig>> result;
    } job;
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, kConfigThreadStack);
    pthread_t thread;
    int rc = pthread_create(
        &thread, &attr,
        [](void* p) -> void* {
            static_cast<Job*>(p)->result.emplace(build_config());
            return nullptr;
        },
        &job);
    pthread_attr_destroy(&attr);
    if (rc != 0) return Error{std::string("cannot start the configuration thread: ") + std::strerror(rc)};
    pthread_join(thread, nullptr);
    return std::move(*job.result);
}

}  // namespace kestro::desktop
