/*
 * Moves a shown value to its target in kSteps timer ticks: setTarget() records the start and
 * starts the timer, step() advances, and show() stores and signals changes.
 */
#include "themes/trading/StepFade.h"

#include <algorithm>

#include "base/SetIfChanged.h"

namespace vexlane {

StepFade::StepFade(QObject* parent) : QObject(parent)
{
    connect(&m_timer, &QTimer::timeout, this, &StepFade::step);
}

void StepFade::setTarget(double target)
{
    // Without m_set, a first target of 0 would equal the initial m_to and be dropped.
    if (m_set && target == m_to)
        return;
    m_to = target;
    Q_EMIT targetChanged();
    if (!m_set || m_durationMs <= 0) {
        m_set = true;
        m_timer.stop();
        show(target);
        return;
    }
    m_from = m_value;
    m_step = 0;
    // 180 ms gives 45 ms ticks; 3 ms divides to 0, so it is raised to 1.
    m_timer.start(std::max(1, m_durationMs / kSteps));
}

void StepFade::setDurationMs(int ms)
{
    if (!setIfChanged(m_durationMs, ms))
        return;
    Q_EMIT durationMsChanged();
}

void StepFade::step()
{
    ++m_step;
    if (m_step >= kSteps) {
        m_timer.stop();
        show(m_to);
        return;
    }
    show(m_from + (m_to - m_from) * m_step / kSteps);
}

void StepFade::show(double value)
{
    if (!setIfChanged(m_value, value))
        return;
    Q_EMIT valueChanged();
}

} // namespace vexlane
