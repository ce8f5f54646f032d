/*
 * Turns the portfolio's positions into a searchable list of rows with totals, and redeems settled
 * positions. build() matches the reported positions to existing rows, updates them and adds up the
 * totals; apply() then puts the rows that pass the search into the tree. Two background passes
 * follow, for icons and start times, and give up once a newer build has raised the generation
 * counter. redeemAsync() runs beside this: it flags the row, waits for the portfolio, asks for a
 * positions update on success and shows a notice. Rows and counter have no locks, so all of it
 * relies on one thread.
 */
#include "app/views/orders/PositionsViewModel.h"

#include <utility>

#include <QHash>
#include <QSet>

#include "app/format/DisplayText.h"
#include "app/localization/Loc.h"
#include "app/services/AppServices.h"
#include "app/services/IBalanceService.h"
#include "app/services/IIconCache.h"
#include "app/services/IMarketCatalog.h"
#include "app/services/StockSession.h"
#include "app/views/orders/betdex/BetDexPositionRows.h"
#include "app/views/orders/betfair/BetfairPositionRows.h"
#include "base/SetIfChanged.h"
#include "base/async/Async.h"
#include "stock/IStock.h"
#include "themes/toast/INotificationShow.h"

namespace vexlane {

using namespace Qt::StringLiterals;

namespace {

using Identity = std::pair<QString, QString>; // market id, runner id

// An empty runner id is a valid part of the key: the market alone then tells the rows apart.
Identity identityOf(const StockPosition& position)
{
    return {position.marketId, position.runnerId};
}

/// Clears a row's redeeming flag when the redeem ends, however it ends.
struct RedeemingFlag {
    // Guarded, because a build may drop the row while its redeem is still waiting.
    QPointer<PositionRowViewModel> row;
    ~RedeemingFlag()
    {
        if (row)
            row->setIsRedeeming(false);
    }
};

} // namespace

PositionsViewModel::PositionsViewModel(StockSession& session, IPortfolioService& portfolio,
                                       IMarketOpener& opener, IMarketCatalog& catalog,
                                       IIconCache& icons, IBalanceService& balance, Logger logger,
                                       INotificationShow* toasts, QTimeZone zone, QObject* parent)
    : OrdersSection(PortfolioPart::Positions, u"Failed to load positions"_s, portfolio, opener,
                    std::move(logger), toasts, std::move(zone), parent),
      m_session(session), m_catalog(catalog), m_icons(icons), m_balance(balance)
{
    // A parameter that is not a position row becomes null here, and redeemAsync() returns at once
    // for it. The command belongs to the view model as its child.
    m_redeemCommand = new AsyncCommand(
        [this](const QVariant& row) {
            return redeemAsync(qobject_cast<PositionRowViewModel*>(row.value<QObject*>()));
        },
        {}, this);
}

PositionsViewModel::~PositionsViewModel() = default;

bool PositionsViewModel::holdsNothing() const
{
    return portfolio().positions().isEmpty();
}

// ---- build ----

void PositionsViewModel::build()
{
    // Raised before anything else, so that passes started by earlier builds stop at their next
    // check.
    const quint64 generation = ++m_generation;
    QHash<Identity, PositionRowViewModel*> previous;
    previous.reserve(m_allRows.size());
    for (PositionRowViewModel* row : std::as_const(m_allRows))
        previous.insert({row->marketId(), row->runnerId()}, row);

    QList<PositionRowViewModel*> next;
    next.reserve(portfolio().positions().size());
    QSet<Identity> listed;
    Decimal value;
    Decimal pnl;
    bool valueSeen = false;
    bool pnlSeen = false;
    for (const StockPositionPtr& position : portfolio().positions()) {
        if (!position)
            continue;
        const Identity identity = identityOf(*position);
        if (listed.contains(identity)) {
            // One row object is shown once: a second report of the same position is left out.
            logger().warn(u"Position {0}/{1} reported twice; the first is kept", position->marketId,
                          position->runnerId);
            continue;
        }
        listed.insert(identity);
        // take() gives null for an identity with no earlier row and removes the one it finds. What
        // stays in the hash at the end is therefore exactly the rows that are no longer reported.
        PositionRowViewModel* row = previous.take(identity);
        if (!row)
            row = createRow(*position);

        // A market without a title goes by its id, which is then also the text the search looks
        // at.
        row->setTitle(position->marketTitle.isEmpty() ? position->marketId : position->marketTitle);
        row->setSubtitle(position->eventTitle);
        row->setOutcome(position->runnerTitle);
        if (row->iconUrl().isEmpty())
            row->setIconUrl(position->iconUrl); // a row keeps the first address it gets
        row->setValue(position->value);
        row->setValueKnown(position->valueKnown);
        row->setPnl(position->pnl);
        row->setPnlKnown(position->pnlKnown);
        row->setCanRedeem(canRedeem(*position));
        // Each build writes the position's own time first; loadTimesAsync() replaces it when the
        // market has a start time.
        row->setAt(position->at);
        BetDexPositionRows::fill(*row, *position);
        BetfairPositionRows::fill(*row, *position);
        // Appended before the check below, so an exposure-only position gets its row although the
        // totals leave it out.
        next.append(row);

        // A BetDex position's zero value and profit are not known amounts: the header would
        // claim a P&L of +$0.00 over rows that show what each outcome brings.
        if (BetDexPositionRows::isExposureOnly(*position))
            continue;
        // Only known amounts are added. Known profits of 3.00 and -4.23 give "-$1.23", and a
        // third, unknown one changes nothing. The seen flags tell a real sum of zero, which is
        // shown, from no known amount at all, which leaves the text empty.
        if (position->valueKnown) {
            value = value + position->value;
            valueSeen = true;
        }
        if (position->pnlKnown) {
            pnl = pnl + position->pnl;
            pnlSeen = true;
        }
    }

    m_allRows = std::move(next);
    // Needs the new m_allRows and must come before dropRows(): it takes the rows that are gone out
    // of the tree, so the tree does not hold a row that is being dropped.
    apply();
    // What is left of the previous build has left the list.
    const QList<PositionRowViewModel*> gone = previous.values();
    dropRows({gone.cbegin(), gone.cend()});

    const QString totalValue = valueSeen ? u"$"_s + fixed2(value) : QString();
    const QString totalPnl = pnlSeen ? signedMoney(pnl) : QString();
    const bool totalIsUp = pnl.sign() >= 0;
    if (setIfChanged(m_totalIsUp, totalIsUp)) {
        Q_EMIT totalIsUpChanged();
    }
    if (setIfChanged(m_totalPnl, totalPnl)) {
        Q_EMIT totalPnlChanged();
    }
    if (setIfChanged(m_totalValue, totalValue)) {
        Q_EMIT totalValueChanged();
    }

    // Rows and totals are in place by now, and build() does not wait for either pass. The number
    // passed along ties each pass to this build.
    vexlane::detach(loadIconsAsync(generation), u"Positions icons"_s, logger());
    vexlane::detach(loadTimesAsync(generation), u"Positions times"_s, logger());
}

PositionRowViewModel* PositionsViewModel::createRow(const StockPosition& position)
{
    // The first factory that returns a row decides its class; a position neither of them takes
    // gets a plain row. The view model is the parent in each case.
    if (PositionRowViewModel* row = BetfairPositionRows::create(position, zone(), this))
        return row;
    if (PositionRowViewModel* row = BetDexPositionRows::create(position, zone(), this))
        return row;
    return new PositionRowViewModel(position.marketId, position.runnerId, zone(), this);
}

bool PositionsViewModel::canRedeem(const StockPosition& position) const
{
    // The answer depends on the stock that is current during the build, so a row's flag is only as
    // fresh as the last build. Without a current stock nothing can be redeemed.
    const std::shared_ptr<IStock>& stock = m_session.current();
    return position.isSettled && stock && stock->supports(StockCapability::Redeem);
}

// ---- the search ----

void PositionsViewModel::apply()
{
    QList<TreeNode*> wanted;
    wanted.reserve(m_allRows.size());
    for (PositionRowViewModel* row : std::as_const(m_allRows)) {
        if (matches(row->title()))
            wanted.append(row);
    }
    const QSet<TreeNode*> wantedSet(wanted.cbegin(), wanted.cend());
    TreeNode& tree = root();
    // Rows keep their objects: the tree keeps its place, its open rows and their icons.
    for (int i = tree.childCount() - 1; i >= 0; --i) {
        // Walking backwards keeps the indexes still to be visited valid when a child is taken out.
        // The row goes back to the view model as its parent, because a row that is merely filtered
        // out stays in m_allRows and must live on.
        if (!wantedSet.contains(tree.childAt(i)))
            tree.takeChildAt(i)->setParent(this);
    }
    // After step i the first i + 1 children match the wanted list, so a row that is already in the
    // tree is found at i or later. With A, B, C in the tree and C, A, B wanted, step 0 moves C
    // from 2 to 0, and steps 1 and 2 find A and B in place.
    for (int i = 0; i < wanted.size(); ++i) {
        TreeNode* row = wanted[i];
        if (i < tree.childCount() && tree.childAt(i) == row)
            continue;
        const int at = int(tree.childNodes().indexOf(row));
        if (at >= 0)
            tree.moveChild(at, i);
        else
            tree.insertChild(i, row);
    }
    shownChanged();
}

// ---- icons and start times ----

QList<QPointer<PositionRowViewModel>> PositionsViewModel::guardedRows() const
{
    // A copy, so a build that replaces m_allRows during a wait does not disturb the loop over it.
    // A row deleted meanwhile reads as null.
    QList<QPointer<PositionRowViewModel>> rows;
    rows.reserve(m_allRows.size());
    for (PositionRowViewModel* row : m_allRows)
        rows.append(row);
    return rows;
}

QCoro::Task<void> PositionsViewModel::loadIconsAsync(quint64 generation)
{
    const QPointer<PositionsViewModel> alive(this);
    const QList<QPointer<PositionRowViewModel>> rows = guardedRows();
    try {
        // Icons load one after another in list order. An exception ends the pass, so the rows
        // after the failing one are not tried until the next build.
        for (const QPointer<PositionRowViewModel>& row : rows) {
            // alive must be tested first: m_generation can't be read once the view model is gone.
            if (!alive || generation != m_generation)
                co_return; // a newer build walks the rows now
            if (!row)
                continue;
            m_catalog.learnIcon(row->marketId(), row->iconUrl());
            // The row's own address wins; the catalogue is asked only when the row has none.
            const QString address =
                row->iconUrl().isEmpty() ? m_catalog.iconOf(row->marketId()) : row->iconUrl();
            if (address.isEmpty()) {
                // A row reused from an earlier build may still hold an image, so it is cleared.
                row->setIcon(QImage());
                continue;
            }
            QCoro::Task<QImage> load = m_icons.getAsync(address);
            const QImage icon = co_await std::move(load);
            // Anything may have happened during the wait, so the view model, the build and then
            // the single row are checked again before the image is stored.
            if (!alive || generation != m_generation)
                co_return;
            if (row)
                row->setIcon(icon);
        }
    } catch (const std::exception&) {
        // The icon cache logs its own failures; the rows keep what they have.
    }
}

QCoro::Task<void> PositionsViewModel::loadTimesAsync(quint64 generation)
{
    const QPointer<PositionsViewModel> alive(this);
    const QList<QPointer<PositionRowViewModel>> rows = guardedRows();
    try {
        for (const QPointer<PositionRowViewModel>& row : rows) {
            if (!alive || generation != m_generation)
                co_return;
            if (!row)
                continue;
            QCoro::Task<StockMarketPtr> fetch = m_catalog.getAsync(row->marketId());
            const StockMarketPtr market = co_await std::move(fetch);
            if (!alive || generation != m_generation)
                co_return;
            // A market that is not found or has no start time leaves the time that build() wrote.
            if (row && market && market->startTime)
                row->setAt(market->startTime);
        }
    } catch (const std::exception&) {
        // The catalogue logs its own failures; the rows keep the positions' times.
    }
}

// ---- redeem ----

QCoro::Task<void> PositionsViewModel::redeemAsync(QPointer<PositionRowViewModel> row)
{
    // There is no wait between this check and setting the flag, so a second call for the same row
    // ends here.
    if (!row || row->isRedeeming())
        co_return;
    const QPointer<PositionsViewModel> alive(this);
    row->setIsRedeeming(true);
    // Lives in the coroutine's frame, so each early return below and an exception from a wait
    // clear the row's flag too.
    const RedeemingFlag flag{row};
    // Read before the wait: afterwards the row may be gone, or a build may have given it another
    // value.
    const Decimal amount = row->value();
    QCoro::Task<StockRedeem> redeeming = portfolio().redeemAsync(row->marketId());
    const StockRedeem answer = co_await std::move(redeeming);
    if (!alive)
        co_return;
    // Only a finished redeem changes the holdings, so other answers go straight to the notice. The
    // row stays flagged during the update, which keeps it from being redeemed again before the
    // update ends.
    if (answer.status == StockRedeemStatus::Done) {
        QCoro::Task<void> update = m_balance.updatePositionsAsync(CancellationToken::none());
        co_await std::move(update);
        if (!alive)
            co_return;
    }
    showRedeemNotice(answer.status, amount);
}

void PositionsViewModel::showRedeemNotice(StockRedeemStatus status, const Decimal& amount)
{
    INotificationShow* host = toasts();
    // Without a host the redeem has still run; only its notice is left out.
    if (!host)
        return;
    const Loc& loc = Loc::instance();
    switch (status) {
    case StockRedeemStatus::Done:
        // The amount is the row's value from before the redeem, with two decimals and no currency
        // sign added here.
        host->show(NotificationType::Success, loc.t(u"Orders_Redeem_Done_Title"_s),
                   loc.t(u"Orders_Redeem_Done_Body"_s, fixed2(amount)));
        return;
    case StockRedeemStatus::NotSupported:
        host->show(NotificationType::Warning, loc.t(u"Orders_Redeem"_s),
                   loc.t(u"Orders_Redeem_NotSupported_Body"_s));
        return;
    case StockRedeemStatus::NoKey:
        host->show(NotificationType::Warning, loc.t(u"Orders_Redeem_NoKey_Title"_s),
                   loc.t(u"Orders_Redeem_NoKey_Body"_s));
        return;
    case StockRedeemStatus::NothingToRedeem:
        host->show(NotificationType::Information, loc.t(u"Orders_Redeem"_s),
                   loc.t(u"Orders_Redeem_Nothing_Body"_s));
        return;
    case StockRedeemStatus::Failed:
        // Failed leaves the switch for the error notice below, as would a status without a case of
        // its own.
        break;
    }
    host->show(NotificationType::Error, loc.t(u"Orders_Redeem_Failed_Title"_s),
               loc.t(u"Orders_Redeem_Failed_Body"_s));
}

std::unique_ptr<PositionsViewModel> makeViewModel(AppServices& services,
                                                  std::type_identity<PositionsViewModel>,
                                                  INotificationShow* toasts)
{
    // Zone and parent keep their defaults: times show in the system's zone, and the returned
    // pointer is the sole owner. The services are held by reference, so the container must outlive
    // the view model.
    return std::make_unique<PositionsViewModel>(
        services.session(), services.portfolio(), services.marketOpener(), services.marketCatalog(),
        services.iconCache(), services.balance(), Logger(u"Vexlane.App.PositionsViewModel"_s),
        toasts);
}

} // namespace vexlane
