#pragma once

#include <memory>
#include <vector>

#include <QSizeF>

#include "common/TestSupport.h"
#include "themes/chart/ChartData.h"

namespace vexlane::test {

/// A control whose plot is 550 x 300 (without a secondary series).
inline constexpr QSizeF kSize(614, 326);

/// A chart list holding `items`.
template <typename T> ChartList<T> listOf(std::vector<T> items)
{
    return std::make_shared<const std::vector<T>>(std::move(items));
}

} // namespace vexlane::test
