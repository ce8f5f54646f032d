/*
 * Keeps two heights apart, the one the row has now and the one the user wants, so that a row cut
 * for lack of room can grow back. A drag moves only the row; clamp, apply and dragEnded decide
 * when its height becomes the remembered one. The clamped flag tells them whether the present
 * height is the user's choice or a cut. Changes pass through setRow and setRemembered, which
 * signal only real differences.
 */
#include "app/windows/ladder/OrdersRowClamp.h"

#include <algorithm>
#include <cmath>

#include "app/settings/ISettingManager.h"

namespace vexlane {

OrdersRowClamp::OrdersRowClamp(QObject* parent)
    : QObject(parent)
{
}

OrdersRowClamp::OrdersRowClamp(ISettingManager* settings, QObject* parent)
    : QObject(parent)
{
    setSettings(settings);
}

OrdersRowClamp::~OrdersRowClamp() = default;

QObject* OrdersRowClamp::settingsObject() const
{
    return m_settings.data();
}

void OrdersRowClamp::setSettings(QObject* settings)
{
    if (m_settingsRead)
        return;
    m_settings = qobject_cast<ISettingManager*>(settings);
    // An object of another type leaves m_settingsRead unset, so a later call can still supply the
    // settings.
    if (!m_settings)
        return;
    m_settingsRead = true;
    Q_EMIT settingsChanged();
    const double stored = m_settings->settings().ordersHeight;
    // A stored height that is no positive number stays in the file until the next drag.
    const double height = std::isfinite(stored) && stored > 0 ? stored : kDefaultHeight;
    setRemembered(height, false);
    setRow(height, m_minimum, m_maximum);
}

void OrdersRowClamp::apply(bool shown, double stackHeight)
{
    if (shown) {
        setRemembered(m_remembered, false);
        setRow(m_remembered, m_minimum, m_maximum);
        clamp(true, stackHeight);
        return;
    }
    if (m_height > 0 && !m_clamped)
        setRemembered(m_height, m_clamped);
    setRow(0, 0, m_maximum);
}

void OrdersRowClamp::clamp(bool shown, double stackHeight)
{
    if (!(stackHeight > 0))
        return;
    const double room = std::max(0.0, stackHeight - kLadderRoom);
    if (!shown) {
        setRow(m_height, m_minimum, room);
        return;
    }
    // With 216 remembered, a stack of 250 leaves room for 170: the row becomes 170 and clamped. At
    // 400 the room is 320; the flag has kept 170 from replacing 216, so the row returns to 216.
    double remembered = m_remembered;
    if (!m_clamped && m_height > 0)
        remembered = m_height; // a height the splitter has just set
    const double target = std::min(remembered, room);
    // Writing only real changes keeps the relayout this causes from setting it again.
    const double height = std::abs(m_height - target) > 0.5 ? target : m_height;
    setRow(height, std::min(kMinHeight, room), room);
    setRemembered(remembered, remembered > target);
}

void OrdersRowClamp::drag(double height)
{
    if (!std::isfinite(height))
        return;
    // The inner max keeps the upper bound from falling below the lower one, which std::clamp
    // requires.
    setRow(std::clamp(height, m_minimum, std::max(m_minimum, m_maximum)), m_minimum, m_maximum);
}

std::optional<double> OrdersRowClamp::dragEnded()
{
    if (!m_settings || !(m_height > 0))
        return std::nullopt;
    setRemembered(m_height, false);
    m_settings->settings().ordersHeight = m_height;
    m_settings->save();
    return m_height;
}

void OrdersRowClamp::setRow(double height, double minimum, double maximum)
{
    if (height == m_height && minimum == m_minimum && maximum == m_maximum)
        return;
    m_height = height;
    m_minimum = minimum;
    m_maximum = maximum;
    Q_EMIT rowChanged();
}

void OrdersRowClamp::setRemembered(double height, bool clamped)
{
    if (height == m_remembered && clamped == m_clamped)
        return;
    m_remembered = height;
    m_clamped = clamped;
    Q_EMIT rememberedChanged();
}

} // namespace vexlane
