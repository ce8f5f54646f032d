/*
 * Runs a tab that holds three order sections and shows one at a time. The section number indexes
 * three parallel arrays of makers, models and count texts, so the enum's values must stay 0, 1 and
 * 2. sectionAt() fills a model slot on first use, while the typed getters only read the slots.
 * Counts take a separate path: attach() connects to the portfolio's change signal, and showCount()
 * turns the part that changed into a text and a signal. The factory at the end supplies makers
 * that build the sections through the service container.
 */
#include "app/views/orders/OrdersViewModel.h"

#include "app/services/AppServices.h"
#include "app/views/orders/HistoryViewModel.h"
#include "app/views/orders/IOrdersSection.h"
#include "app/views/orders/OpenOrdersViewModel.h"
#include "app/views/orders/PositionsViewModel.h"
#include "base/SetIfChanged.h"

namespace vexlane {

namespace {

/// The section a number stands for: the positions for every number but 1 and 2.
int sectionOf(int number)
{
    // The result is used as an array index, so stray numbers must be caught here: 7 and -1 both
    // give 0.
    return number == OrdersViewModel::Open || number == OrdersViewModel::History
               ? number
               : OrdersViewModel::Positions;
}

} // namespace

OrdersViewModel::OrdersViewModel(IPortfolioService& portfolio, SectionMakers makers,
                                 QObject* parent)
    : QObject(parent), m_portfolio(portfolio), m_makers(std::move(makers))
{
    // Positions is already the current section, so setSection(Positions) would return early and
    // never make this model.
    sectionAt(Positions);
}

OrdersViewModel::~OrdersViewModel()
{
    QObject::disconnect(m_portfolioHook);
}

PositionsViewModel* OrdersViewModel::positions() const
{
    // Gives null for an empty slot and also for a model of another class.
    return qobject_cast<PositionsViewModel*>(m_models[Positions].get());
}

OpenOrdersViewModel* OrdersViewModel::openOrders() const
{
    return qobject_cast<OpenOrdersViewModel*>(m_models[Open].get());
}

HistoryViewModel* OrdersViewModel::history() const
{
    return qobject_cast<HistoryViewModel*>(m_models[History].get());
}

IOrdersSection* OrdersViewModel::active() const
{
    // The cast crosses from QObject to the interface, which needs the run-time type; an empty slot
    // gives null.
    return dynamic_cast<IOrdersSection*>(m_models[std::size_t(m_section)].get());
}

IOrdersSection* OrdersViewModel::sectionAt(int section)
{
    std::unique_ptr<QObject>& model = m_models[std::size_t(section)];
    // A maker that returns null leaves the slot empty, so the next request calls it again.
    if (!model && m_makers[std::size_t(section)]) {
        model = m_makers[std::size_t(section)]();
        // The slot still owns the model: m_models is destroyed before the QObject base deletes its
        // children, so the model is deleted once.
        if (model)
            model->setParent(this); // the views never take it over
        Q_EMIT sectionsChanged();
    }
    return dynamic_cast<IOrdersSection*>(model.get());
}

void OrdersViewModel::setSection(int number)
{
    const int section = sectionOf(number);
    if (section == m_section)
        return;
    // The section is made and told the toggle's state before it is shown.
    if (IOrdersSection* shown = sectionAt(section))
        shown->setShowSearch(m_showSearch);
    // Changed only after sectionAt(), so handlers of sectionsChanged still read the old section.
    m_section = section;
    Q_EMIT sectionChanged();
}

void OrdersViewModel::setShowSearch(bool showSearch)
{
    if (!setIfChanged(m_showSearch, showSearch))
        return;
    if (IOrdersSection* shown = active())
        shown->setShowSearch(showSearch);
    Q_EMIT showSearchChanged();
}

void OrdersViewModel::attach()
{
    detach(); // never hooked twice
    m_portfolioHook = connect(&m_portfolio, &IPortfolioService::changed, this,
                              [this](const PortfolioChange& change) { showCount(change.part); });
    // Changes made while detached were not heard, so all three counts are read again; a text that
    // is the same emits nothing.
    for (PortfolioPart part :
         {PortfolioPart::Positions, PortfolioPart::OpenOrders, PortfolioPart::Trades})
        showCount(part);
}

void OrdersViewModel::detach()
{
    QObject::disconnect(m_portfolioHook);
    m_portfolioHook = {};
}

void OrdersViewModel::reload()
{
    if (IOrdersSection* shown = active())
        shown->reload();
}

void OrdersViewModel::showCount(PortfolioPart part)
{
    const int count = m_portfolio.count(part);
    // A count of 3 gives "3"; 0 gives an empty text.
    const QString text = count > 0 ? QString::number(count) : QString();
    switch (part) {
    case PortfolioPart::OpenOrders:
        if (setIfChanged(m_counts[Open], text)) {
            Q_EMIT openCountChanged();
        }
        return;
    case PortfolioPart::Trades:
        if (setIfChanged(m_counts[History], text)) {
            Q_EMIT historyCountChanged();
        }
        return;
    case PortfolioPart::Positions:
        break;
    }
    if (setIfChanged(m_counts[Positions], text)) {
        Q_EMIT positionsCountChanged();
    }
}

std::unique_ptr<OrdersViewModel>
makeViewModel(AppServices& services, std::type_identity<OrdersViewModel>, INotificationShow* toasts)
{
    // The open orders and history makers run long after this function returns, so the container
    // must outlive the view model.
    AppServices* container = &services;
    OrdersViewModel::SectionMakers makers = {
        [container, toasts]() -> std::unique_ptr<QObject> {
            return container->create<PositionsViewModel>(toasts);
        },
        [container, toasts]() -> std::unique_ptr<QObject> {
            return container->create<OpenOrdersViewModel>(toasts);
        },
        [container, toasts]() -> std::unique_ptr<QObject> {
            return container->create<HistoryViewModel>(toasts);
        },
    };
    return std::make_unique<OrdersViewModel>(services.portfolio(), std::move(makers));
}

} // namespace vexlane
