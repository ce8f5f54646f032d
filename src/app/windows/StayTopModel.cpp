/*
 * Ties a window's stay-on-top flag to a saved setting. StayTopHook waits until its item is both
 * complete and in a window, then calls attach(), which reads the flag of its scope and puts it on
 * the window. Later changes go through setStayTop(), which updates the window and the settings
 * before it signals.
 */
#include "app/windows/StayTopModel.h"

#include <QQuickWindow>

#include "app/services/AppServices.h"
#include "app/settings/ISettingManager.h"
#include "base/SetIfChanged.h"

namespace vexlane {

StayTopModel::StayTopModel(QWindow* window, StayTopScope scope, ISettingManager* settings,
                           QObject* parent)
    : QObject(parent), m_window(window), m_scope(scope), m_settings(settings)
{
}

StayTopModel::~StayTopModel() = default;

std::unique_ptr<StayTopModel> StayTopModel::attach(QWindow& window, StayTopScope scope,
                                                   ISettingManager* settings)
{
    auto model = std::make_unique<StayTopModel>(&window, scope, settings);
    // Written straight to the field: setStayTop() would save the value that was just read.
    model->m_stayTop = model->remembered();
    window.setFlag(Qt::WindowStaysOnTopHint, model->m_stayTop);
    return model;
}

void StayTopModel::setStayTop(bool stayTop)
{
    if (!setIfChanged(m_stayTop, stayTop))
        return;
    apply();
    Q_EMIT stayTopChanged();
}

bool StayTopModel::remembered() const
{
    if (!m_settings)
        return false;
    const AppSettings& settings = m_settings->settings();
    return m_scope == StayTopScope::Main ? settings.stayTopMain : settings.stayTopTrade;
}

void StayTopModel::apply()
{
    // The pointer clears itself when the window is destroyed; the choice is still saved then.
    if (m_window)
        m_window->setFlag(Qt::WindowStaysOnTopHint, m_stayTop);
    if (m_settings) {
        AppSettings& settings = m_settings->settings();
        (m_scope == StayTopScope::Main ? settings.stayTopMain : settings.stayTopTrade) = m_stayTop;
        m_settings->save();
    }
}

StayTopHook::StayTopHook(QQuickItem* parent) : QQuickItem(parent) {}

StayTopHook::~StayTopHook() = default;

void StayTopHook::setScope(int scope)
{
    // Only 0 means Main; any other number, such as 1 or 7, becomes Trade.
    const StayTopScope value = scope == 0 ? StayTopScope::Main : StayTopScope::Trade;
    if (!setIfChanged(m_scope, value))
        return;
    Q_EMIT scopeChanged();
}

void StayTopHook::componentComplete()
{
    // The base call comes first because it marks the item complete, which itemChange() tests.
    QQuickItem::componentComplete();
    makeModel();
}

void StayTopHook::itemChange(ItemChange change, const ItemChangeData& data)
{
    QQuickItem::itemChange(change, data);
    // Before completion the scope may still be unset; componentComplete makes it then.
    if (change == ItemSceneChange && isComponentComplete())
        makeModel();
}

void StayTopHook::makeModel()
{
    QQuickWindow* target = window();
    // Both callers may come too early or more than once: without a window there is nothing to
    // attach to, and an existing model is kept, still bound to its first window, when the item
    // moves to another.
    if (m_model || !target)
        return;
    m_model = StayTopModel::attach(*target, m_scope, &AppServices::instance().settings());
    Q_EMIT modelChanged();
}

} // namespace vexlane
