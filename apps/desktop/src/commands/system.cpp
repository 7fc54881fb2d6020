/*
 * Builds the machine report and runs the update check. A check flows one way: the configured
 * template becomes a parsed URL, the URL a GET request, and the response a JSON verdict based on
 * comparing the offered version with the running one. A bad URL is reported as "Updater is
 * unavailable", later failures as "Failed to check updates". The steps share no mutable state, so
 * each can be called on its own.
 */
#include "system.h"

#include <curl/curl.h>
#include <sys/sysinfo.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <vector>

#include "kestro/native/json.h"

namespace kestro::desktop::commands {

// Scales by 100, rounds, and scales back: 8,000,000,000 bytes are 7.4506 GiB, then 745.06, then
// 745, then 7.45.
double memoryGib(std::uint64_t bytes) {
    return std::round(static_cast<double>(bytes) / (1024.0 * 1024.0 * 1024.0) * 100.0) / 100.0;
}

Json systemInfo() {
    struct sysinfo info {};
    std::uint64_t bytes = 0;
    // `totalram` counts units of `mem_unit` bytes, so it is widened to 64 bits before the
    // multiplication. If the call fails, the report shows 0.
    if (sysinfo(&info) == 0) bytes = static_cast<std::uint64_t>(info.totalram) * info.mem_unit;
    // This gives -1 on failure; the report then shows one CPU.
    long cpus = sysconf(_SC_NPROCESSORS_ONLN);
    return Json {
        {"platform", "linux"},
#if defined(__x86_64__)
            {"arch", "x86_64"},
#elif defined(__aarch64__)
            {"arch", "aarch64"},
#else
            {"arch", "unknown"},
#endif
            {"total_memory_gb", memoryGib(bytes)}, {"cpu_count", cpus > 0 ? cpus : 1},
            {"has_apple_silicon", false},
    };
}

native::HttpRequest updateFeedRequest(const std::string& url) {
    native::HttpRequest request;
    request.url = url;
    request.headers = {{"User-Agent", "kestro-desktop/0.1.0"}};
    request.timeoutSeconds = 30;
    request.connectTimeoutSeconds = 10;
    request.followRedirects = true;
    request.maxBodyBytes = 1024 * 1024;  // a feed answer is small
    return request;
}

native::Result<std::string> updateFeedUrl(const AppConfig& config) {
    std::string url = config.updateEndpoint;
    auto put = [&](const std::string& name, const std::string& value) {
        // Each pass searches again from the start until the placeholder is gone, so a value must
        // never contain its own placeholder, or the loop would not end.
        for (size_t at; (at = url.find(name)) != std::string::npos;) url.replace(at, name.size(), value);
    };
    put("{{target}}", config.updateTarget);
    put("{{current_version}}", config.version);
    // The parse runs after substitution, on the text that will be requested. With flags 0 libcurl
    // refuses a URL without a scheme. The handle serves only as a check; the returned string is
    // not a normalised form.
    std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> parsed(curl_url(), curl_url_cleanup);
    if (!parsed || curl_url_set(parsed.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK) {
        return native::Error{"the update endpoint is not a URL: " + url};
    }
    return url;
}

namespace {

struct Version {
    std::vector<long> numbers;
    bool prerelease = false;
};

// Reads `v1.2.0-rc.1` as {1, 2, 0} with `prerelease` set. The suffix text itself is discarded.
std::optional<Version> parseVersion(std::string text) {
    if (!text.empty() && (text[0] == 'v' || text[0] == 'V')) text.erase(0, 1);
    Version v;
    auto dash = text.find_first_of("-+");
    if (dash != std::string::npos) {
        // The first of the two marks decides: `1.0.0+a-b` carries build metadata and counts as a
        // release.
        v.prerelease = text[dash] == '-';
        text.erase(dash);
    }
    size_t start = 0;
    // `<=` allows a pass at the very end, so empty text and a trailing dot yield an empty part and
    // are refused: `1.` fails at start 2.
    while (start <= text.size()) {
        size_t dot = text.find('.', start);
        std::string part = text.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
        // Nine digits at most keep stol in range even where long has 32 bits.
        if (part.empty() || part.find_first_not_of("0123456789") != std::string::npos || part.size() > 9) {
            return std::nullopt;
        }
        v.numbers.push_back(std::stol(part));
        if (dot == std::string::npos) break;
        start = dot + 1;
    }
    return v;
}

}  // namespace

bool isNewerVersion(const std::string& a, const std::string& b) {
    auto va = parseVersion(a);
    auto vb = parseVersion(b);
    // An unreadable version on either side means "not newer", so it never triggers an offer.
    if (!va || !vb) return false;
    const size_t n = std::max(va->numbers.size(), vb->numbers.size());
    for (size_t i = 0; i < n; ++i) {
        // Missing parts count as 0, so `1.2` equals `1.2.0`. Parts compare as numbers, so `0.10.0`
        // beats `0.9.0`.
        long x = i < va->numbers.size() ? va->numbers[i] : 0;
        long y = i < vb->numbers.size() ? vb->numbers[i] : 0;
        if (x != y) return x > y;
    }
    // With equal numbers only a release beats a pre-release; `1.0.0-rc.2` is not newer than
    // `1.0.0-rc.1`.
    return !va->prerelease && vb->prerelease;
}

native::Result<Json> readUpdateAnswer(const native::HttpResponse& answer, const std::string& currentVersion) {
    const Json none = {{"available", false}, {"version", nullptr}, {"body", nullptr}};
    if (answer.status == 204) return none;
    if (answer.status != 200) {
        return native::Error{"Failed to check updates: the update feed answered with status " +
                             std::to_string(answer.status)};
    }
    Json feed = native::parseJson<Json>(answer.body);
    if (feed.is_discarded() || !feed.is_object())
        return native::Error{"Failed to check updates: the update feed's answer is not a JSON object"};
    auto version = feed.find("version");
    // Needed before the comparison: isNewerVersion answers false for unreadable text, which would
    // pass a malformed feed off as "no update".
    if (version == feed.end() || !version->is_string() || !parseVersion(version->get<std::string>())) {
        return native::Error{"Failed to check updates: the update feed's answer has no valid version"};
    }
    const std::string offered = version->get<std::string>();
    if (!isNewerVersion(offered, currentVersion)) return none;
    auto notes = feed.find("notes");
    // Notes of another type become null instead of failing the check.
    return Json{{"available", true},
                {"version", offered},
                {"body", notes != feed.end() && notes->is_string() ? Json(*notes) : Json(nullptr)}};
}

void registerSystemCommands(Dispatcher& dispatcher, const AppConfig& config,
                            std::shared_ptr<native::HttpTransport> http) {
    dispatcher.setBody("get_system_info", [](const Json&) -> native::Result<Json> { return systemInfo(); });
    // The handler keeps its own copy of `config`, so the caller's object need not outlive
    // registration.
    dispatcher.setBody("check_for_updates",
                       [config, http = std::move(http)](const Json&) -> native::Result<Json> {
                           auto url = updateFeedUrl(config);
                           if (!url) return native::Error{"Updater is unavailable: " + url.error().message};
                           auto answer = http->send(updateFeedRequest(url.value()));
                           if (!answer)
                               return native::Error{"Failed to check updates: " + answer.error().message};
                           return readUpdateAnswer(answer.value(), config.version);
                       });
}

}  // namespace kestro::desktop::commands
