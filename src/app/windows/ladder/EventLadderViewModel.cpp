/*
 * Keeps the ladder tabs of one window, looked up by market id. openAsync either selects an
 * existing tab or makes, adopts, lists, selects and attaches a new one, in that order. closeTab
 * removes one and moves the selection on if needed, while closeAll only closes the models.
 * Selection changes go through setSelected, which signals just real changes.
 */
#include "app/windows/ladder/EventLadderViewModel.h"

#include <utility>

#include "base/SetIfChanged.h"

namespace vexlane {

QList<ListRole<LadderTabRow>> LadderTabRow::listRoles()
{
    return {{"tab", [](const LadderTabRow& r) { return QVariant::fromValue<QObject*>(r.tab); }}};
}

EventLadderViewModel::EventLadderViewModel(const StockMarketPtr& market, Factory factory,
                                           QObject* parent)
    : QObject(parent), m_factory(std::move(factory))
{
    if (market) {
        m_title = !market->eventName.isEmpty() ? market->eventName
                  : !market->name.isEmpty()    ? market->name
                                               : market->id;
    }
}

EventLadderViewModel::~EventLadderViewModel() = default;

QList<LadderViewModel*> EventLadderViewModel::tabs() const
{
    QList<LadderViewModel*> out;
    out.reserve(m_tabs.count());
    for (const LadderTabRow& row : m_tabs.rows())
        out.append(row.tab);
    return out;
}

void EventLadderViewModel::setSelected(LadderViewModel* tab)
{
    if (!setIfChanged(m_selected, tab))
        return;
    Q_EMIT selectedChanged();
}

RelayCommand* EventLadderViewModel::closeTabCommand()
{
    // Made on first use and parented to this object, which deletes it.
    if (!m_closeTabCommand) {
        m_closeTabCommand = new RelayCommand(
            [this](const QVariant& parameter) {
                // A parameter that is not a ladder model casts to null, which closeTab ignores.
                closeTab(qobject_cast<LadderViewModel*>(parameter.value<QObject*>()));
            },
            {}, this);
    }
    return m_closeTabCommand;
}

QCoro::Task<void> EventLadderViewModel::openAsync(StockMarketPtr market,
                                                  std::shared_ptr<const StockLadder> ladder)
{
    if (!market)
        co_return;
    for (const LadderTabRow& row : m_tabs.rows()) {
        if (row.tab->marketId() == market->id) {
            setSelected(row.tab);
            co_return;
        }
    }
    if (!m_factory)
        co_return;
    std::unique_ptr<LadderViewModel> made = m_factory(market);
    if (!made)
        co_return;
    LadderViewModel* tab = made.release();
    // From here the event model owns the tab as its QObject parent; the list holds plain pointers.
    tab->setParent(this);
    tab->setPreloadedLadder(std::move(ladder));
    m_tabs.append(LadderTabRow{tab});
    setSelected(tab);
    Q_EMIT canCloseTabChanged();

    // The tab shows at once and fills in as its attach goes on. Nobody awaits this task
    // for its outcome (the window's routing starts it and goes on), so a failed attach is
    // told here and the tab stays open.
    const QPointer<LadderViewModel> alive(tab);
    // Closing the tab during the wait may delete it, and `alive` is then null. No member is
    // touched after the wait, so the rest does not need the event model either.
    try {
        QCoro::Task<void> attach = tab->onAttachedAsync();
        co_await std::move(attach);
    } catch (const std::exception& e) {
        if (alive)
            alive->reportAttachFailure(e);
    }
}

void EventLadderViewModel::closeTab(LadderViewModel* tab)
{
    if (!tab || m_tabs.count() <= 1)
        return;
    int at = -1;
    for (int i = 0; i < m_tabs.count(); ++i) {
        if (m_tabs.at(i).tab == tab) {
            at = i;
            break;
        }
    }
    if (at < 0)
        return;
    m_tabs.remove(at);
    tab->close();
    // Done after the removal, so row 0 is a tab that stays: with A, B, C open and A selected,
    // closing A selects B, while closing C leaves A selected.
    if (m_selected == tab || !m_selected)
        setSelected(m_tabs.isEmpty() ? nullptr : m_tabs.at(0).tab);
    Q_EMIT canCloseTabChanged();
    // Views may still hold the tab until the removal has reached them.
    tab->deleteLater();
}

void EventLadderViewModel::closeAll()
{
    for (const LadderTabRow& row : m_tabs.rows())
        row.tab->close();
}

} // namespace vexlane
