/*
 * Points the render-node check at a throwaway folder that stands in for /dev/dri and adds entries
 * step by step, then tries paths that cannot be listed.
 */
#include "rendering.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;
using kestro::desktop::gpuRenderNodePresent;

namespace {

struct TempDir {
    // The name includes the running test's name, and current_test_info() is null outside a test,
    // so create a TempDir inside a test body.
    fs::path path = fs::temp_directory_path() /
                    ("kestro-dri-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                     ::testing::UnitTest::GetInstance()->current_test_info()->name());
    TempDir() { fs::create_directories(path); }
    ~TempDir() { fs::remove_all(path); }
    void touch(const std::string& name) const { std::ofstream(path / name).put('\n'); }
};

}  // namespace

TEST(GpuRenderNode, FoundOnlyWhenARenderNodeExists) {
    TempDir dri;
    EXPECT_FALSE(gpuRenderNodePresent(dri.path.string())) << "an empty /dev/dri";
    dri.touch("card0");
    dri.touch("by-path");
    EXPECT_FALSE(gpuRenderNodePresent(dri.path.string())) << "a display card without a render node";
    // The earlier entries stay in place, so this name alone turns the answer from false to true.
    dri.touch("renderD128");
    EXPECT_TRUE(gpuRenderNodePresent(dri.path.string()));
}

TEST(GpuRenderNode, AMissingOrUnreadableFolderMeansNone) {
    EXPECT_FALSE(gpuRenderNodePresent("/nonexistent/kestro/dri"));
    EXPECT_FALSE(gpuRenderNodePresent(""));
}
