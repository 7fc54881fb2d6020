// Test helpers for GNOME's input-source settings: building an "a(ss)" source list and
// running the default main context until a condition holds.
#pragma once

#include <gio/gio.h>

#include <chrono>
#include <functional>
#include <utility>
#include <vector>

namespace kestro::native::testing {

inline GVariant* sourceList(const std::vector<std::pair<const char*, const char*>>& entries) {
    GVariantBuilder builder;
    g_variant_builder_init(&builder, G_VARIANT_TYPE("a(ss)"));
    for (const auto& [type, id] : entries) g_variant_builder_add(&builder, "(ss)", type, id);
    return g_variant_builder_end(&builder);
}

// Runs the default main context until `done` holds, for at most two seconds.
inline bool spinUntil(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        g_main_context_iteration(nullptr, FALSE);
    }
    return true;
}

}  // namespace kestro::native::testing
