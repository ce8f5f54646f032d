/*
 * Works out where a new window goes beside the main window and moves it there. The two functions
 * that take a QWindow read the main window's screen and frame, turn positions into physical
 * pixels, hand them to the pure arithmetic in nearMain or the other fillBeside, and convert the
 * resulting position back through logical. Sizes stay in device-independent units until the
 * arithmetic multiplies them by the scaling. Nothing is kept between calls, so the caller supplies
 * the cascade index.
 */
#include "app/windows/WindowPlacement.h"

#include <algorithm>
#include <cmath>

#include <QGuiApplication>
#include <QScreen>
#include <QWindow>

#include "app/AppShared_p.h"

namespace vexlane::WindowPlacement {

namespace {

using appshared::truncated;

// Null only when the application has no primary screen either, which both callers check.
const QScreen* screenOf(const QWindow& main)
{
    if (const QScreen* screen = main.screen())
        return screen;
    return QGuiApplication::primaryScreen();
}

MainFrame mainFrameOf(const QWindow& main, double ratio)
{
    const QPoint at = main.framePosition();
    const QRect frame = main.frameGeometry();
    const double clientHeight = main.height();
    return MainFrame{truncated(at.x() * ratio), truncated(at.y() * ratio), double(main.width()),
                     clientHeight, frame.isValid() ? double(frame.height()) : clientHeight};
}

} // namespace

// Rounding undoes the truncation of the way in: at ratio 1.5, logical 101 becomes 151 physical,
// and 151 / 1.5 = 100.67 rounds back to 101, where truncating would give 100.
QPoint logical(QPoint physical, double ratio)
{
    return QPoint(static_cast<int>(std::lround(physical.x() / ratio)),
                  static_cast<int>(std::lround(physical.y() / ratio)));
}

bool canPosition()
{
    return !QGuiApplication::platformName().startsWith(u"wayland");
}

// Qt's logical coordinates times the screen's ratio; the way back divides by the same
// ratio, so a window lands where the arithmetic put it.
WorkArea workAreaOf(const QScreen& screen)
{
    const double ratio = screen.devicePixelRatio();
    const QRect area = screen.availableGeometry();
    return WorkArea{truncated(area.x() * ratio), truncated(area.y() * ratio),
                    truncated(area.width() * ratio), truncated(area.height() * ratio), ratio};
}

int cascadeStep(double scaling)
{
    return std::max(1, truncated(scaling * kCascadeStep));
}

// With room 100 and step 28 three steps fit, so windows 0 to 3 shift by 0, 28, 56 and 84 and
// window 4 starts again at 0. Negative room gives 0. The step must not be 0, which cascadeStep
// ensures.
int cascadeShift(int n, int step, int room)
{
    const int steps = room / step;
    return steps > 0 ? step * (n % (steps + 1)) : 0;
}

std::optional<double> matchedHeight(double mainClientHeight, double cap, double minHeight)
{
    // Written as negated comparisons so that NaN is refused too.
    if (!(mainClientHeight > 0) || !(cap > 0))
        return std::nullopt;
    // The minimum is applied last and so wins over the cap: cap 800 with minimum 900 gives 900.
    return std::max(std::min(mainClientHeight, cap), minHeight);
}

QPoint nearMain(const WorkArea& area, const MainFrame& main, double width, double height, int n)
{
    const double s = area.scaling;
    const int w = truncated(width * s);
    const int h = truncated(height * s);
    const int clientWidth = truncated(main.clientWidth * s);
    // The main window's title bar and borders stand in for those of the new window, whose height
    // is given without a frame.
    const int frame = truncated((main.frameHeight - main.clientHeight) * s);

    // In an area from 0 to 1920 with a main window 600 wide at 1000, a window 500 wide would end
    // at 2100, so it goes left, to 500.
    int x = main.x + clientWidth;
    if (x + w > area.x + area.width)
        x = main.x - w < area.x ? area.x + std::max(0, area.width - w) : main.x - w;
    // The inner max keeps the upper bound from falling below the lower one, which std::clamp
    // requires; a window taller than the area starts at its top.
    int y = std::clamp(main.y, area.y, area.y + std::max(0, area.height - (h + frame)));

    const int step = cascadeStep(s);
    // Each axis wraps by its own free room, so the shifts right and down can differ for the same
    // n.
    x += cascadeShift(n, step, area.x + area.width - (x + w));
    y += cascadeShift(n, step, area.y + area.height - (h + frame + y));
    return QPoint(x, y);
}

std::optional<Fill> fillBeside(const WorkArea& area, const MainFrame& main, double minHeight)
{
    const double s = area.scaling;
    const int left = main.x + truncated(main.clientWidth * s);
    const double freeWidth = (area.x + area.width - left) / s;
    if (freeWidth < kMinFillWidth)
        return std::nullopt;
    const int top = std::clamp(main.y, area.y, area.y + area.height);
    const double freeHeight =
        (area.y + area.height - top) / s - (main.frameHeight - main.clientHeight);
    // The first test still refuses an empty space when minHeight is 0.
    if (!(freeHeight > 0) || freeHeight < minHeight)
        return std::nullopt;
    return Fill{freeWidth, freeHeight, QPoint(left, top)};
}

void placeNear(QWindow& window, const QWindow* main, int n, bool matchHeight)
{
    if (!main)
        return;
    const QScreen* screen = screenOf(*main);
    if (!screen)
        return;
    const WorkArea area = workAreaOf(*screen);
    const MainFrame frame = mainFrameOf(*main, area.scaling);
    // The height is matched before nearMain runs, because the vertical position and the cascade
    // depend on the window's final height.
    if (matchHeight) {
        const std::optional<double> height =
            matchedHeight(frame.clientHeight, area.height / area.scaling, window.minimumHeight());
        if (height)
            window.resize(window.width(), static_cast<int>(std::lround(*height)));
    }
    if (!canPosition())
        return;
    const QPoint at = nearMain(area, frame, window.width(), window.height(), n);
    window.setFramePosition(logical(at, area.scaling));
}

bool fillBeside(QWindow& window, const QWindow* main)
{
    if (!main || !canPosition())
        return false;
    const QScreen* screen = screenOf(*main);
    if (!screen)
        return false;
    const WorkArea area = workAreaOf(*screen);
    const std::optional<Fill> fill =
        fillBeside(area, mainFrameOf(*main, area.scaling), window.minimumHeight());
    if (!fill)
        return false;
    // Truncated, not rounded, so the window never gets larger than the free space.
    window.resize(static_cast<int>(fill->width), static_cast<int>(fill->height));
    window.setFramePosition(logical(fill->position, area.scaling));
    return true;
}

} // namespace vexlane::WindowPlacement
