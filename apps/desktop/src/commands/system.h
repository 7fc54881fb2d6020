#pragma once
// `get_system_info` and `check_for_updates`.
#include <cstdint>
#include <memory>
#include <string>

#include "../config.h"
#include "dispatcher.h"
#include "kestro/native/http.h"

namespace kestro::desktop::commands {

// Bytes to GiB with two decimals, halves rounded away from zero.
double memoryGib(std::uint64_t bytes);

// {platform, arch, total_memory_gb, cpu_count, has_apple_silicon} of this machine.
Json systemInfo();

// The GET of the update feed: redirects followed, a small answer, bounded waits.
native::HttpRequest updateFeedRequest(const std::string& url);

// The feed URL: the endpoint template with the target and the running version.
native::Result<std::string> updateFeedUrl(const AppConfig& config);

// Maps the feed's answer to {available, version, body}: 204 means no update; 200
// carries {"version", "notes"?}, offered only when newer than `currentVersion`.
native::Result<Json> readUpdateAnswer(const native::HttpResponse& answer, const std::string& currentVersion);

// True when version text `a` is newer than `b` (dotted numbers, an optional leading
// "v"; a pre-release suffix ranks below its release).
bool isNewerVersion(const std::string& a, const std::string& b);

void registerSystemCommands(Dispatcher& dispatcher, const AppConfig& config,
                            std::shared_ptr<native::HttpTransport> http);

}  // namespace kestro::desktop::commands
