#pragma once

#include <array>

#include "themes/ThemeData.h"

namespace vexlane::themedetail {

/// Every variant of the theme, in the order of their indexes.
constexpr std::array kVariants{ThemeVariant::Light, ThemeVariant::Dark};

} // namespace vexlane::themedetail
