/*
 * Reduces a suggested name to a plain file name and, as a separate step, finds a free path for a
 * name by asking the caller's `exists`.
 */
#include "downloads.h"

namespace kestro::desktop {

std::string safeDownloadName(const std::string& suggested) {
    std::string name = suggested;
    // Both slash styles separate folders, so `..\a/.profile` leaves `.profile`, which the trim
    // below turns into `profile`.
    const auto slash = name.find_last_of("/\\");
    if (slash != std::string::npos) name = name.substr(slash + 1);
    std::string clean;
    for (unsigned char c : name) {
        // Dropped before the trim, since a control byte in front of a dot would shield that dot.
        // Bytes from 0x80 up stay, so UTF-8 names survive.
        if (c < 0x20 || c == 0x7f) continue;
        clean.push_back(static_cast<char>(c));
    }
    while (!clean.empty() && (clean.front() == '.' || clean.front() == ' ')) clean.erase(clean.begin());
    while (!clean.empty() && clean.back() == ' ') clean.pop_back();
    return clean.empty() ? "download" : clean;
}

std::string uniqueDownloadPath(const std::string& dir, const std::string& name,
                               const std::function<bool(const std::string&)>& exists) {
    const std::string base = dir.empty() || dir.back() == '/' ? dir : dir + "/";
    std::string candidate = base + name;
    if (!exists(candidate)) return candidate;
    const auto dot = name.find_last_of('.');
    // Only the last dot splits, so `a.tar.gz` becomes `a.tar (1).gz`; a leading dot starts no
    // extension.
    const bool hasExtension = dot != std::string::npos && dot > 0;
    const std::string stem = hasExtension ? name.substr(0, dot) : name;
    const std::string extension = hasExtension ? name.substr(dot) : "";
    for (int n = 1;; ++n) {
        candidate = base + stem + " (" + std::to_string(n) + ")" + extension;
        if (!exists(candidate)) return candidate;
    }
}

}  // namespace kestro::desktop
