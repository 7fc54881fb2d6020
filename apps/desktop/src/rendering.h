#pragma once
// Rendering choices that depend on the machine the shell runs on.
#include <string>

namespace kestro::desktop {

// Whether the machine offers a GPU render node (a "renderD*" device under driDir).
// Without one, WebKit composites every frame through software GL (llvmpipe): on the
// desktop writer bench under Xvfb that made each typed character's frame wait for the
// compositor (5,000 words: keydown to frame p50 33 ms, p95 85 ms; painting directly:
// 20 ms and 32 ms), so the shell paints directly there and keeps compositing on a GPU.
bool gpuRenderNodePresent(const std::string& driDir = "/dev/dri");

}  // namespace kestro::desktop
