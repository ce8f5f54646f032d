#pragma once

#include <memory>
#include <vector>

#include "themes/chart/ChartData.h"

namespace vexlane::test {

/// A chart list holding `items`.
template <typename T> ChartList<T> listOf(std::vector<T> items)
{
    return std::make_shared<const std::vector<T>>(std::move(items));
}

} // namespace vexlane::test
