/*
 * Turns the portfolio's open orders into a tree of rows and cancels a chosen order at the
 * exchange. build() makes fresh rows when the orders' signature has changed, starts filling them
 * from the catalogue and calls apply(), which refills the tree with the rows that pass the search.
 * m_allRows keeps the rows of the last build, shown or filtered out, while the tree may also hold
 * group nodes around them. A cancel leaves the rows alone: unless the call threw, it has the
 * portfolio read again, and the list follows from that read.
 */
#include "app/views/orders/OpenOrdersViewModel.h"

#include <algorithm>

#include <QStringList>

#include "app/localization/Loc.h"
#include "app/services/AppServices.h"
#include "app/services/IIconCache.h"
#include "app/services/IMarketCatalog.h"
#include "app/services/StockSession.h"
#include "app/views/orders/betdex/BetDexOpenOrderRows.h"
#include "base/Error.h"
#include "base/async/Async.h"
#include "stock/IStock.h"
#include "stock/StockCancelReading.h"
#include "themes/toast/INotificationShow.h"

namespace vexlane {

using namespace Qt::StringLiterals;

OpenOrdersViewModel::OpenOrdersViewModel(StockSession& session, IPortfolioService& portfolio,
                                         IMarketOpener& opener, IMarketCatalog& catalog,
                                         IIconCache& icons, Logger logger,
                                         INotificationShow* toasts, QTimeZone zone, QObject* parent)
    : OrdersSection(PortfolioPart::OpenOrders, u"Failed to load open orders"_s, portfolio, opener,
                    std::move(logger), toasts, std::move(zone), parent),
      m_session(session), m_catalog(catalog), m_icons(icons)
{
    m_cancelCommand = new AsyncCommand(
        [this](const QVariant& row) {
            // A parameter that holds no open order row casts to null, and cancelAsync() then
            // returns without doing anything.
            return cancelAsync(qobject_cast<OpenOrderRowViewModel*>(row.value<QObject*>()));
        },
        {}, this);
}

OpenOrdersViewModel::~OpenOrdersViewModel() = default;

bool OpenOrdersViewModel::holdsNothing() const
{
    return portfolio().openOrders().isEmpty();
}

// Order 7 at price 2.5 and size 10 with nothing matched gives "7:2.5:10::" and then the status
// number; the empty field keeps "no matched size" apart from a matched size of 0. Titles and icon
// addresses are left out, so a change in those alone makes no new rows.
QString OpenOrdersViewModel::reading(const QList<StockOrderPtr>& orders)
{
    QStringList parts;
    parts.reserve(orders.size());
    for (const StockOrderPtr& order : orders) {
        if (!order)
            continue;
        parts.append(order->id + u':' + order->price.toString() + u':' + order->size.toString() +
                     u':' + (order->matched ? order->matched->toString() : QString()) + u':' +
                     QString::number(int(order->status)));
    }
    return parts.join(u'|');
}

// ---- build ----

void OpenOrdersViewModel::build()
{
    const QList<StockOrderPtr>& orders = portfolio().openOrders();
    QString signature = reading(orders);
    // Nothing the rows show has changed (a search that hides every row always rebuilds).
    if (signature == m_lastReading && root().childCount() > 0)
        return;
    m_lastReading = std::move(signature);

    // Must run before m_allRows is cleared, because takeRowsOut() tells rows from group nodes by
    // looking them up there. The old rows are then added from m_allRows, which also covers those
    // the search had kept out of the tree.
    QList<TreeNode*> old = takeRowsOut();
    old.append({m_allRows.cbegin(), m_allRows.cend()});
    m_allRows.clear();
    m_allRows.reserve(orders.size());
    for (const StockOrderPtr& order : orders) {
        if (!order)
            continue;
        OpenOrderRowViewModel* row = createRow(*order);
        // Empty texts count as missing: the market id, then the order id stand in.
        row->setTitle(!order->marketTitle.isEmpty() ? order->marketTitle
                      : !order->marketId.isEmpty()  ? order->marketId
                                                    : order->id);
        row->setSubtitle(order->eventTitle);
        row->setOutcomeTitle(order->runnerTitle);
        row->setIconUrl(order->iconUrl);
        m_allRows.append(row);
    }
    // A market the catalogue knows titles its rows at once, before the search sees them.
    for (OpenOrderRowViewModel* row : std::as_const(m_allRows))
        vexlane::detach(hydrateAsync(row), u"Open order hydration"_s, logger());
    apply();
    dropRows(old);
}

// A null from the BetDex factory means the order gets a plain row. Either kind starts as a child
// of the view model.
OpenOrderRowViewModel* OpenOrdersViewModel::createRow(const StockOrder& order)
{
    if (OpenOrderRowViewModel* row = BetDexOpenOrderRows::create(order, zone(), this))
        return row;
    return new OpenOrderRowViewModel(order, zone(), this);
}

// A rebuild can drop the row, and the view model itself can go, while a fetch is pending. Both are
// therefore held by guarded pointers and checked again after each co_await, before any member is
// touched.
QCoro::Task<void> OpenOrdersViewModel::hydrateAsync(QPointer<OpenOrderRowViewModel> row)
{
    if (!row || row->marketId().isEmpty())
        co_return;
    const QPointer<OpenOrdersViewModel> alive(this);
    try {
        QCoro::Task<StockMarketPtr> fetch = m_catalog.getAsync(row->marketId());
        const StockMarketPtr market = co_await std::move(fetch);
        if (!alive || !row || !market)
            co_return;
        row->setTitle(market->shortName());
        row->setSubtitle(market->eventName);
        // An address that came with the order wins; the catalogue is asked only when there is
        // none.
        if (row->iconUrl().isEmpty()) {
            QCoro::Task<QString> lookUp = m_catalog.iconAsync(row->marketId());
            const QString address = co_await std::move(lookUp);
            if (!alive || !row)
                co_return;
            row->setIconUrl(address);
        }
        if (row->iconUrl().isEmpty())
            co_return; // the tile keeps its plain ground
        QCoro::Task<QImage> load = m_icons.getAsync(row->iconUrl());
        const QImage icon = co_await std::move(load);
        if (!alive || !row)
            co_return;
        row->setIcon(icon);
    } catch (const std::exception&) {
        // The catalogue and the icon cache log their own failures; the row keeps the
        // order's titles.
    }
}

// ---- the search and the grouping ----

QList<TreeNode*> OpenOrdersViewModel::takeRowsOut()
{
    QList<TreeNode*> made;
    TreeNode& tree = root();
    while (tree.childCount() > 0) {
        TreeNode* node = tree.takeChildAt(tree.childCount() - 1);
        if (std::find(m_allRows.cbegin(), m_allRows.cend(), node) != m_allRows.cend()) {
            // Outside the tree the view model is the parent, so the row keeps an owner until it is
            // shown again or dropped.
            node->setParent(this);
            continue;
        }
        // A node the grouping made: its rows come out, the node goes.
        while (node->childCount() > 0)
            node->takeChildAt(node->childCount() - 1)->setParent(this);
        node->setParent(this);
        made.append(node);
    }
    return made;
}

void OpenOrdersViewModel::apply()
{
    // Declared outside the batch's scope so that the old group nodes are dropped only after the
    // batch has closed and the new tree is in place.
    QList<TreeNode*> made;
    {
        const TreeListModel::Batch batch(*items());
        made = takeRowsOut();
        QList<OpenOrderRowViewModel*> passing;
        passing.reserve(m_allRows.size());
        for (OpenOrderRowViewModel* row : std::as_const(m_allRows)) {
            if (matches(row->title()))
                passing.append(row);
        }
        const QList<TreeNode*> top = BetDexOpenOrderRows::group(passing);
        for (TreeNode* node : top)
            root().appendChild(node);
    }
    dropRows(made);
    shownChanged();
}

// ---- cancel ----

QCoro::Task<void> OpenOrdersViewModel::cancelAsync(QPointer<OpenOrderRowViewModel> row)
{
    if (!row)
        co_return;
    // The shared pointer keeps this exchange alive until the cancel answers, even if the session
    // moves to another one meanwhile.
    const std::shared_ptr<IStock> stock = m_session.current();
    if (!stock)
        co_return;
    const QPointer<OpenOrdersViewModel> alive(this);
    // The logger and the id are copied before the wait because the catch block uses them, and by
    // then the row or the view model may be gone.
    const Logger log = logger();
    const QString orderId = row->orderId();
    StockCancelReading reading;
    bool thrown = false;
    try {
        QCoro::Task<StockOrderPtr> cancelling =
            stock->cancelOrderAsync(orderId, CancellationToken::none());
        reading = StockCancelReading::of(co_await std::move(cancelling));
    } catch (const std::exception& e) {
        log.error(e, u"Failed to cancel order {0}", orderId);
        reading = StockCancelReading::thrown(exceptionMessage(e));
        thrown = true;
    }
    // Everything below uses members, so a cancel that outlives the view model ends here without a
    // toast.
    if (!alive)
        co_return;
    const Loc& loc = Loc::instance();
    if (reading.unconfirmed()) {
        // The answer was lost: the venue may have cancelled it; the list shows what it holds.
        log.warn(u"Cancel of order {0} not confirmed: {1}", orderId, reading.text);
        if (INotificationShow* host = toasts())
            host->show(NotificationType::Warning, loc.t(u"Order_CancelUnconfirmed_Title"_s),
                       loc.t(u"Order_CancelUnconfirmed_Body"_s));
    } else if (reading.refused()) {
        // The exchange did not cancel it: say so, with its own words.
        log.warn(u"Cancel of order {0} refused: {1}", orderId, reading.text);
        if (INotificationShow* host = toasts())
            host->show(NotificationType::Error, loc.t(u"Order_CancelFailed_Title"_s),
                       reading.text);
    }
    if (thrown)
        co_return; // nothing went out: nothing to read again
    // Reached after a confirmed, a refused and an unconfirmed cancel alike. Awaiting the read
    // keeps the cancel command running until the read has ended.
    QCoro::Task<void> read =
        portfolio().readAsync(PortfolioPart::OpenOrders, CancellationToken::none(), true);
    co_await std::move(read);
}

// The unnamed type_identity argument only selects this overload by type. Zone and parent take
// their defaults: the system's time zone, and no parent, since the unique_ptr owns the result.
std::unique_ptr<OpenOrdersViewModel> makeViewModel(AppServices& services,
                                                   std::type_identity<OpenOrdersViewModel>,
                                                   INotificationShow* toasts)
{
    return std::make_unique<OpenOrdersViewModel>(
        services.session(), services.portfolio(), services.marketOpener(), services.marketCatalog(),
        services.iconCache(), Logger(u"Vexlane.App.OpenOrdersViewModel"_s), toasts);
}

} // namespace vexlane
