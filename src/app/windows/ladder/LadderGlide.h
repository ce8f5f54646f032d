#pragma once

#include <vector>

#include <QtGlobal>

#include "app/windows/ladder/FlickableScroll.h"
#include "base/async/Clock.h"

namespace vexlane {

/// Glides ladder tables to a new scroll offset: 220 ms, fast at first and gentle at the end
/// (ease-out cubic). One 16 ms tick on the clock moves every gliding table of the program
/// and is no longer armed once none glides; a table that has left its window, or is gone,
/// is dropped at the next tick. UI thread only.
class LadderGlide {
public:
    static constexpr qint64 kDurationMs = 220;
    static constexpr qint64 kTickMs = 16;

    explicit LadderGlide(Clock& clock) : m_clock(clock), m_timer(clock) {}
    LadderGlide(const LadderGlide&) = delete;
    LadderGlide& operator=(const LadderGlide&) = delete;

    /// The program's glide: the one installed, else one on the system clock.
    static LadderGlide& instance();
    /// Makes `glide` the program's (tests: one on a fake clock); null: back to the default.
    static void install(LadderGlide* glide);

    /// The offset a glide from `from` to `to` shows `elapsedMs` after it started.
    static double offsetAt(double from, double to, qint64 elapsedMs);

    /// Glides `view` (a Flickable) from its offset now to `target`; a glide it already had
    /// starts over from where it got to.
    void start(QQuickItem* view, double target);
    /// Whether `view` is gliding.
    bool isGliding(const QQuickItem* view) const;
    /// Whether the tick is armed.
    bool isTicking() const { return m_timer.isActive(); }

private:
    struct Run {
        FlickableScroll scroll;
        qint64 startMs = 0;
        double from = 0;
        double to = 0;
    };

    void tick();

    Clock& m_clock;
    ClockTimer m_timer;
    std::vector<Run> m_runs;
};

} // namespace vexlane
