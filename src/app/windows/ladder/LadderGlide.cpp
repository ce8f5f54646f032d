/*
 * Animates scroll offsets with a single shared timer. start records a run with its start time,
 * start offset and target; each tick writes the offset for the time passed, drops finished runs
 * and arms the next tick if some remain. Offsets come from elapsed time and not from counting
 * ticks, so a late tick causes no drift.
 */
#include "app/windows/ladder/LadderGlide.h"

#include <algorithm>

namespace vexlane {

namespace {

LadderGlide* g_glide = nullptr;

} // namespace

LadderGlide& LadderGlide::instance()
{
    if (g_glide)
        return *g_glide;
    static LadderGlide glide(Clock::system());
    return glide;
}

void LadderGlide::install(LadderGlide* glide)
{
    // Only the pointer is kept: the caller owns the glide and must clear it here before destroying
    // it.
    g_glide = glide;
}

double LadderGlide::offsetAt(double from, double to, qint64 elapsedMs)
{
    // Halfway, at 110 ms, t and rest are 0.5, so a glide from 0 to 100 is at 100 * (1 - 0.125) =
    // 87.5.
    const double t = std::clamp(double(elapsedMs) / double(kDurationMs), 0.0, 1.0);
    const double rest = 1.0 - t;
    return from + (to - from) * (1.0 - rest * rest * rest);
}

void LadderGlide::start(QQuickItem* view, double target)
{
    if (!view)
        return;
    Run run{FlickableScroll(view), m_clock.monotonicMs(), 0, target};
    run.from = run.scroll.offset();
    const auto same = std::find_if(m_runs.begin(), m_runs.end(),
                                   [view](const Run& r) { return r.scroll.view() == view; });
    if (same != m_runs.end())
        *same = std::move(run);
    else
        m_runs.push_back(std::move(run));
    if (!m_timer.isActive())
        m_timer.start(kTickMs, [this] { tick(); });
}

bool LadderGlide::isGliding(const QQuickItem* view) const
{
    return view && std::any_of(m_runs.begin(), m_runs.end(),
                               [view](const Run& r) { return r.scroll.view() == view; });
}

void LadderGlide::tick()
{
    const qint64 now = m_clock.monotonicMs();
    // A run stays listed while its own move is written, so that the table's whole-row
    // snapping leaves the glide's in-between offsets alone.
    // By index: a move's handlers may start another glide.
    for (size_t i = 0; i < m_runs.size(); ++i) {
        Run& run = m_runs[i];
        const QQuickItem* view = run.scroll.view();
        if (!view || !view->window())
            continue;
        const qint64 elapsed = now - run.startMs;
        run.scroll.setOffset(elapsed >= kDurationMs ? run.to : offsetAt(run.from, run.to, elapsed));
    }
    // Uses the same `now` as the loop, so a run dropped for its age was already sent to its
    // target; one started by a handler meanwhile is not old enough to count as finished.
    std::erase_if(m_runs, [now](const Run& run) {
        const QQuickItem* view = run.scroll.view();
        return !view || !view->window() || now - run.startMs >= kDurationMs;
    });
    if (!m_runs.empty())
        m_timer.start(kTickMs, [this] { tick(); });
}

} // namespace vexlane
