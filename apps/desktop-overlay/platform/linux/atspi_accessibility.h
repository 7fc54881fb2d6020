// The accessibility bus (AT-SPI): whether it is there and on, turning it on, and the
// focused text object of the program in front with its selection.
#pragma once

#include <functional>

#include "core/desktop.h"

namespace kestro::overlay {

class AtspiAccessibility final : public Accessibility {
  public:
    // `syntheticInput`: whether synthetic keys work (XTest), part of being trusted.
    explicit AtspiAccessibility(std::function<bool()> syntheticInput);

    bool trusted() override;
    void enable() override;
    std::unique_ptr<AccessibleElement> focusedElement() override;

  private:
    // libatspi aborts the process on its first call when the bus cannot be reached,
    // so it is initialised only after the bus answered.
    bool ensureInitialised();

    std::function<bool()> syntheticInput_;
    bool initialised_ = false;
};

}  // namespace kestro::overlay
