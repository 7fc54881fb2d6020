#pragma once
// `get_system_info` and `check_for_updates`.
#include <cstdint>
#include <functional>
#include <string>

#include "../config.hpp"
#include "dispatcher.hpp"

namespace kestro::desktop::commands {

// Bytes to GiB with two decimals, halves rounded away from zero.
double memory_gib(std::uint64_t bytes);

// {platform, arch, total_memory_gb, cpu_count, has_apple_silicon} of this machine.
Json system_info();

struct HttpAnswer {
    long status = 0;
    std::string body;
};
// GET with libcurl; the error text on a transport failure.
Result<HttpAnswer> http_get(const std::string& url);

// The feed URL: the endpoint template with the target and the running version.
Result<std::string> update_feed_url(const AppConfig& config);

// Maps the feed's answer to {available, version, body}: 204 means no update; 200
// carries {"version", "notes"?}, offered only when newer than `current_version`.
Result<Json> read_update_answer(const HttpAnswer& answer, const std::string& current_version);

// True when version text `a` is newer than `b` (dotted numbers, an optional leading
// "v"; a pre-release suffix ranks below its release).
bool is_newer_version(const std::string& a, const std::string& b);

void register_system_commands(Dispatcher& dispatcher, const AppConfig& config,
                              std::function<Result<HttpAnswer>(const std::string&)> get = http_get);

}  // namespace kestro::desktop::commands
