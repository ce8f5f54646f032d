#include "app/views/orders/OrdersSection.h"

#include <exception>

#include "app/localization/Loc.h"
#include "app/services/IMarketOpener.h"
#include "app/views/orders/OrdersRow.h"
#include "base/SetIfChanged.h"
#include "base/Text.h"
#include "base/async/Async.h"
#include "themes/toast/INotificationShow.h"

namespace vexlane {

using namespace Qt::StringLiterals;

namespace {

/// The string key that says a read of `part` failed.
QString failureKey(PortfolioPart part)
{
    switch (part) {
    case PortfolioPart::OpenOrders:
        return u"Orders_OpenOrders_ReadFailed"_s;
    case PortfolioPart::Trades:
        return u"Orders_History_ReadFailed"_s;
    case PortfolioPart::Positions:
        break;
    }
    return u"Orders_Positions_ReadFailed"_s;
}

} // namespace

OrdersSection::OrdersSection(PortfolioPart part, QString failureLog, IPortfolioService& portfolio,
                             IMarketOpener& opener, Logger logger, INotificationShow* toasts,
                             QTimeZone zone, QObject* parent)
    : QObject(parent), m_part(part), m_failureLog(std::move(failureLog)),
      m_portfolio(portfolio), m_opener(opener),
      m_logger(std::move(logger)), m_toasts(toasts), m_toastsObject(dynamic_cast<QObject*>(toasts)),
      m_toastsGuarded(!m_toastsObject.isNull()), m_zone(std::move(zone)),
      m_root(std::make_unique<TreeNode>()), m_items(std::make_unique<TreeListModel>())
{
    m_items->setRoot(m_root.get());
    m_reloadCommand = new AsyncCommand(
        [this]() { return m_portfolio.readAsync(m_part, CancellationToken::none(), true); }, {},
        this);
}

OrdersSection::~OrdersSection()
{
    QObject::disconnect(m_portfolioHook);
    // The list goes before the rows it points at.
    m_items.reset();
    m_root.reset();
}

void OrdersSection::setSearch(const QString& search)
{
    if (!setIfChanged(m_search, search))
        return;
    apply();
    Q_EMIT searchChanged();
}

void OrdersSection::setShowSearch(bool showSearch)
{
    if (!setIfChanged(m_showSearch, showSearch))
        return;
    if (!showSearch)
        setSearch(QString());
    Q_EMIT showSearchChanged();
}

void OrdersSection::reload()
{
    m_reloadCommand->execute();
}

void OrdersSection::setIsLoading(bool isLoading)
{
    if (!setIfChanged(m_isLoading, isLoading))
        return;
    Q_EMIT isEmptyChanged();
    Q_EMIT isLoadingChanged();
}

void OrdersSection::shownChanged()
{
    Q_EMIT isEmptyChanged();
}

void OrdersSection::dropRows(const QList<TreeNode*>& rows)
{
    for (TreeNode* row : rows)
        row->release();
}

bool OrdersSection::matches(const QString& title) const
{
    const QString text = m_search.trimmed();
    return text.isEmpty() || containsIgnoreCase(title, text);
}

INotificationShow* OrdersSection::toasts() const
{
    return m_toastsGuarded && m_toastsObject.isNull() ? nullptr : m_toasts;
}

// ---- attach, detach, portfolio changes ----

void OrdersSection::attach()
{
    vexlane::detach(onAttachedAsync(), u"Orders section read"_s, m_logger);
}

QCoro::Task<void> OrdersSection::onAttachedAsync()
{
    detach(); // never hooked twice
    m_portfolioHook = connect(&m_portfolio, &IPortfolioService::changed, this,
                              &OrdersSection::onPortfolioChanged);
    // A read that ended while the section was hidden took its end with it: the busy bar
    // stays only while the portfolio still reads the part.
    setIsLoading(m_isLoading && m_portfolio.loading(m_part));
    build();
    if (!holdsNothing())
        co_return;
    QCoro::Task<void> read = m_portfolio.readAsync(m_part, CancellationToken::none(), true);
    co_await std::move(read);
}

void OrdersSection::detach()
{
    QObject::disconnect(m_portfolioHook);
    m_portfolioHook = {};
}

void OrdersSection::onPortfolioChanged(const PortfolioChange& change)
{
    if (change.part != m_part)
        return;
    if (change.foreground)
        setIsLoading(m_portfolio.loading(m_part));
    else if (!change.isLoading && !m_portfolio.loading(m_part))
        setIsLoading(false); // reads are one at a time: no read of the user's is left either
    if (!change.error) {
        if (!change.isLoading) {
            setReadFailure(QString());
            readEnded();
        }
        return;
    }
    // The rows stay as the last read that ended well left them; the line says they may be
    // out of date, whoever asked for the read.
    const QString failure = Loc::instance().t(failureKey(m_part));
    setReadFailure(failure);
    if (!change.foreground)
        return; // the service's own reads raise no toast
    try {
        std::rethrow_exception(change.error);
    } catch (const std::exception& e) {
        m_logger.error(e, m_failureLog);
    } catch (...) {
        m_logger.error(m_failureLog);
    }
    if (INotificationShow* host = toasts())
        host->show(NotificationType::Error, failure, change.errorMessage());
}

void OrdersSection::setReadFailure(const QString& failure)
{
    if (setIfChanged(m_readFailure, failure))
        Q_EMIT readFailureChanged();
}

// ---- open ----

void OrdersSection::open(QObject* node, bool ladder)
{
    const auto* row = qobject_cast<const OrdersRow*>(node);
    if (!row || row->marketId().isEmpty())
        return;
    vexlane::detach(openAsync(row->marketId(), ladder), u"Orders open"_s, m_logger);
}

QCoro::Task<void> OrdersSection::openAsync(QString marketId, bool ladder)
{
    if (marketId.isEmpty())
        co_return;
    QCoro::Task<bool> opening = m_opener.openByIdAsync(marketId, ladder, toasts());
    co_await std::move(opening);
}

} // namespace vexlane
