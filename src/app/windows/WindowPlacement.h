#pragma once

#include <optional>

#include <QPoint>

class QScreen;
class QWindow;

namespace vexlane {

/// Where new windows go relative to the main window. The arithmetic works in physical pixels
/// (positions and the working area) and device-independent units (window sizes), as the
/// desktop reports them; `placeNear` and `fillBeside` on windows convert Qt's logical
/// geometry with the screen's device pixel ratio.
namespace WindowPlacement {

/// A screen's working area in physical pixels and its scaling factor.
struct WorkArea {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    double scaling = 1;
};

/// The main window: its frame's top-left corner in physical pixels, its client size and
/// its frame height in device-independent units (the frame height equals the client height
/// when the window reports no frame).
struct MainFrame {
    int x = 0;
    int y = 0;
    double clientWidth = 0;
    double clientHeight = 0;
    double frameHeight = 0;
};

/// The space beside the main window a window fills: size in device-independent units,
/// position in physical pixels.
struct Fill {
    double width = 0;
    double height = 0;
    QPoint position;

    bool operator==(const Fill&) const = default;
};

/// The least free width, in device-independent units, that a window fills beside the main
/// window.
inline constexpr double kMinFillWidth = 900;
/// The cascade step at scaling 1, in physical pixels.
inline constexpr int kCascadeStep = 28;

/// Whether the platform lets a program choose where its windows go (not on Wayland).
bool canPosition();

/// Qt's logical position of the `physical` point on a screen scaled by `ratio`.
QPoint logical(QPoint physical, double ratio);

/// The working area of `screen` in physical pixels, with its scaling factor.
WorkArea workAreaOf(const QScreen& screen);

/// The cascade step at `scaling`: 28 pixels times the scaling, truncated, at least 1.
int cascadeStep(double scaling);

/// The shift of the `n`-th window (0 for the first) when `room` pixels are free after the
/// un-shifted window: the windows step on while whole steps fit, then start again at 0.
int cascadeShift(int n, int step, int room);

/// The height a ladder window takes to match the main window: the main window's client
/// height capped at `cap`, never below `minHeight`; none (keep the height) when either
/// the main client height or the cap is not above 0.
std::optional<double> matchedHeight(double mainClientHeight, double cap, double minHeight);

/// The position (physical pixels) of a window of `width` by `height` device-independent
/// units that is the `n`-th tracked window: right of the main window, else left of it, else
/// right-aligned in the working area; top level with the main window as far as it fits;
/// then shifted down and right by the cascade.
QPoint nearMain(const WorkArea& area, const MainFrame& main, double width, double height, int n);

/// The free space right of the main window, from the main window's top (kept inside the
/// working area) to the working area's bottom less the main window's frame; none when it is
/// narrower than kMinFillWidth or lower than `minHeight` (or empty).
std::optional<Fill> fillBeside(const WorkArea& area, const MainFrame& main, double minHeight);

/// Places `window` near `main` as the `n`-th tracked window; a ladder window
/// (`matchHeight`) first takes the main window's height as far as its screen allows.
/// Without a main window or a screen nothing changes; where the platform does not let
/// programs position windows (Wayland) only the height is matched.
void placeNear(QWindow& window, const QWindow* main, int n, bool matchHeight);

/// Sizes and moves `window` into the space beside `main`; false (nothing changed) when that
/// space is refused, there is no main window or screen, or the platform does not let
/// programs position windows.
bool fillBeside(QWindow& window, const QWindow* main);

} // namespace WindowPlacement

} // namespace vexlane
