#pragma once

#include <limits>
#include <optional>

#include <QSizeF>

#include "app/windows/WindowPlacement.h"

namespace vexlane {

struct AppSettings;

/// The width of a ladder window, fitted to the outcome columns of the tab it shows, and the
/// sizes it remembers: the width of one column (`ladderWidth`) and the window's height
/// (`ladderHeight`). The window reports what happened (a tab tracked, its columns changed,
/// the window closed) with its own size, and applies the width each step gives; the sizes
/// are written into the settings record passed in, and the caller saves it when a step says
/// so. No window, screen or timer here.
class LadderSizing {
public:
    static constexpr double kMinWidth = 300;
    static constexpr double kMinHeight = 480;
    static constexpr double kDefaultColumnWidth = 460;
    static constexpr double kDefaultHeight = 640;
    static constexpr int kMaxColumns = 4;

    /// The window at the moment of a step.
    struct Window {
        double width = 0;
        double height = 0;
        /// Neither minimised, maximised nor full screen: only then are its sizes remembered.
        bool normal = true;
        /// The widest the window may open (maxOpenWidth).
        double maxWidth = std::numeric_limits<double>::max();
    };

    /// What a step asks of the window.
    struct Step {
        /// The new width; none: the width stays.
        std::optional<double> width;
        /// The sizes were written into the settings record: save it.
        bool remembered = false;
    };

    /// The columns a market of `runnerCount` runners shows: 1 to 4.
    static int columnsFor(int runnerCount);
    /// The stored width of one column; a value that is not a positive finite number reads
    /// as the default (the record keeps it until the next remembered size).
    static double columnWidth(const AppSettings& settings);
    /// The stored window height, read as columnWidth is.
    static double height(const AppSettings& settings);
    /// The widest a window may open on a screen with `area`: its working width divided by
    /// its scaling; without a screen, no limit.
    static double maxOpenWidth(const std::optional<WindowPlacement::WorkArea>& area);

    /// Sizing for a window that opens on a market of `runnerCount` runners.
    explicit LadderSizing(int runnerCount);

    /// The size the window opens at: the stored column width times its columns (at least
    /// the minimum width, at most `maxWidth`) and the stored height (at least the minimum).
    QSizeF openSize(const AppSettings& settings, double maxWidth) const;

    /// The window now follows a tab of a market with `runnerCount` runners that shows
    /// `columnCount` columns so far. A tab that already shows columns resizes at once;
    /// one still adding them waits until it shows as many as its market's runners allow.
    Step track(int runnerCount, int columnCount, const Window& window, AppSettings& settings);
    /// The tracked tab shows `columnCount` columns now.
    Step columnsChanged(int columnCount, const Window& window, AppSettings& settings);
    /// Remembers the window's sizes (the window closes); true when written (normal state).
    bool remember(const Window& window, AppSettings& settings) const;

    /// The columns the width is sized for.
    int currentCount() const { return m_current; }
    /// The columns the tracked tab shows when complete.
    int expectedCount() const { return m_expected; }
    /// The tracked tab has reached its expected columns once.
    bool fitted() const { return m_fitted; }

private:
    Step resize(int count, const Window& window, AppSettings& settings);

    int m_current = 1;
    int m_expected = 1;
    bool m_fitted = false;
};

} // namespace vexlane
