// Identities the two desktop programs share: their GApplication ids (also their
// well-known session bus names), object paths and executable names.
#pragma once

#include <string_view>

namespace kestro::native {

inline constexpr std::string_view kDesktopAppId = "app.kestro.desktop";
inline constexpr std::string_view kDesktopObjectPath = "/app/kestro/desktop";
inline constexpr std::string_view kOverlayAppId = "app.kestro.overlay";
inline constexpr std::string_view kOverlayObjectPath = "/app/kestro/overlay";
inline constexpr std::string_view kOverlayExecutable = "KestroOverlay";
inline constexpr std::string_view kDesktopExecutable = "kestro-desktop";

}  // namespace kestro::native
