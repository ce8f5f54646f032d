/*
 * Turns runner and column counts and the stored sizes into window sizes, and writes the window's
 * own size back as a width per column. When track or columnsChanged fits the window, both go
 * through resize, which stores the present width under the old column count before it computes the
 * new one. The column count is held between 1 and 4, so dividing by it cannot fail.
 */
#include "app/windows/ladder/LadderSizing.h"

#include <algorithm>
#include <cmath>

#include "app/settings/AppSettings.h"

namespace vexlane {

namespace {

double positiveOr(double stored, double fallback)
{
    return std::isfinite(stored) && stored > 0 ? stored : fallback;
}

double widthFor(int columns, const AppSettings& settings, double maxWidth)
{
    // The screen limit is applied last, so it wins even over the minimum width: 2 columns of 460
    // give 920, or 800 when maxWidth is 800.
    return std::min(std::max(LadderSizing::kMinWidth, LadderSizing::columnWidth(settings) * columns),
                    maxWidth);
}

} // namespace

int LadderSizing::columnsFor(int runnerCount)
{
    return std::clamp(runnerCount, 1, kMaxColumns);
}

double LadderSizing::columnWidth(const AppSettings& settings)
{
    return positiveOr(settings.ladderWidth, kDefaultColumnWidth);
}

double LadderSizing::height(const AppSettings& settings)
{
    return positiveOr(settings.ladderHeight, kDefaultHeight);
}

double LadderSizing::maxOpenWidth(const std::optional<WindowPlacement::WorkArea>& area)
{
    if (!area || area->scaling <= 0)
        return std::numeric_limits<double>::max();
    return area->width / area->scaling;
}

LadderSizing::LadderSizing(int runnerCount)
    : m_current(columnsFor(runnerCount))
{
}

QSizeF LadderSizing::openSize(const AppSettings& settings, double maxWidth) const
{
    return {widthFor(m_current, settings, maxWidth), std::max(kMinHeight, height(settings))};
}

LadderSizing::Step LadderSizing::track(int runnerCount, int columnCount, const Window& window,
                                       AppSettings& settings)
{
    m_expected = columnsFor(runnerCount);
    m_fitted = columnCount > 0;
    if (!m_fitted)
        return {};
    return resize(columnCount, window, settings);
}

LadderSizing::Step LadderSizing::columnsChanged(int columnCount, const Window& window,
                                                AppSettings& settings)
{
    if (columnCount <= 0)
        return {};
    if (!m_fitted) {
        if (columnCount < m_expected)
            return {}; // the tab is still adding its columns
        m_fitted = true;
        // The window is already sized for this count, so its width is left as it is and nothing is
        // remembered.
        if (columnCount == m_current)
            return {};
    }
    return resize(columnCount, window, settings);
}

bool LadderSizing::remember(const Window& window, AppSettings& settings) const
{
    if (!window.normal)
        return false;
    settings.ladderWidth = window.width / m_current;
    settings.ladderHeight = window.height;
    return true;
}

LadderSizing::Step LadderSizing::resize(int count, const Window& window, AppSettings& settings)
{
    Step step;
    // Must run before m_current changes, because the width on screen belongs to the old count. A
    // normal window 1000 wide with 2 columns stores 500, and 3 columns then ask for 1500.
    step.remembered = remember(window, settings);
    m_current = columnsFor(count);
    step.width = widthFor(m_current, settings, window.maxWidth);
    return step;
}

} // namespace vexlane
