/*
 * Looks for a directory entry whose name begins with "renderD"; a directory that is missing or
 * unreadable counts as having none.
 */
#include "rendering.h"

#include <filesystem>
#include <system_error>

namespace kestro::desktop {

bool gpuRenderNodePresent(const std::string& driDir) {
    std::error_code error;
    for (std::filesystem::directory_iterator it(driDir, error), end; !error && it != end;
         it.increment(error)) {
        if (it->path().filename().string().rfind("renderD", 0) == 0) return true;
    }
    return false;
}

}  // namespace kestro::desktop
