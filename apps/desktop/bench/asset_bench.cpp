// Time to decompress and serve the entry document of the embedded front end.
#include <benchmark/benchmark.h>

#include "assets.h"

namespace kd = kestro::desktop;

// The server is built outside the loop, so only serve() is timed.
static void ServeEntryDocument(benchmark::State& state) {
    kd::AssetServer server(kd::embeddedFrontEnd());
    for (auto _ : state) {
        auto served = server.serve("/");
        // Keeps the compiler from dropping the unused result and the work behind it.
        benchmark::DoNotOptimize(served);
    }
}
BENCHMARK(ServeEntryDocument)->Unit(benchmark::kMicrosecond);

static void ServeInAppRoute(benchmark::State& state) {
    kd::AssetServer server(kd::embeddedFrontEnd());
    for (auto _ : state) {
        // A nested path with a query, to compare with the plain "/" above.
        auto served = server.serve("/documents/42/edit?tab=review");
        benchmark::DoNotOptimize(served);
    }
}
BENCHMARK(ServeInAppRoute)->Unit(benchmark::kMicrosecond);

static void ServeLargestFile(benchmark::State& state) {
    kd::AssetTable table = kd::embeddedFrontEnd();
    kd::AssetServer server(table);
    // Needs at least one entry in the table. With equal sizes the first one stays.
    const kd::EmbeddedEntry* largest = &table.entries.front();
    for (const auto& e : table.entries) {
        if (e.size > largest->size) largest = &e;
    }
    const std::string key(largest->key);
    for (auto _ : state) {
        auto served = server.serve(key);
        benchmark::DoNotOptimize(served);
    }
    // Names the file and its size in the report, since another build may have a different largest
    // file.
    state.SetLabel(key + " (" + std::to_string(largest->size) + " bytes)");
}
BENCHMARK(ServeLargestFile)->Unit(benchmark::kMicrosecond);
