#include "app/views/orders/HistoryViewModel.h"

#include <algorithm>
#include <array>
#include <exception>
#include <numeric>

#include <QImage>
#include <QSet>
#include <QVarLengthArray>

#include "app/format/DisplayText.h"
#include "app/services/AppServices.h"
#include "app/services/IIconCache.h"
#include "app/services/IMarketCatalog.h"
#include "app/views/orders/betdex/BetDexHistoryRows.h"
#include "app/views/orders/betfair/BetfairHistoryRows.h"
#include "base/SetIfChanged.h"
#include "base/Text.h"
#include "base/async/Async.h"
#include "base/async/Clock.h"
#include "base/format/DateTimeFormat.h"
#include "stock/StockPositionBook.h"

namespace vexlane {

using namespace Qt::StringLiterals;

namespace {

/// The fill counts the menu offers.
constexpr std::array<int, 5> kDepths = {100, 200, 300, 400, 500};

/// The legs of one traded runner, in the order of its fills.
struct RunnerLegs {
    const QString* runnerId = nullptr; // points into a fill of the group
    QList<StockPositionLeg> legs;
};

/// The leg a fill adds to its runner's position. A venue that trades in shares reports the
/// shares bought; at decimal odds the stake that buys them is shares ÷ price.
StockPositionLeg legOf(const StockTrade& trade)
{
    const bool inShares = trade.shares.sign() > 0 && trade.price.sign() > 0;
    return StockPositionLeg{trade.side, trade.price,
                            inShares ? trade.shares / trade.price : trade.size, trade.fee};
}

/// The fill's cash flow: a lay takes the stake in, a back pays it out; the fee is paid
/// either way.
Decimal cashOf(const StockTrade& trade)
{
    const Decimal stake = trade.side == StockSide::Back ? -trade.size : trade.size;
    return stake - trade.fee;
}

} // namespace

HistoryViewModel::HistoryViewModel(IPortfolioService& portfolio, IMarketOpener& opener,
                                   IMarketCatalog& catalog, IIconCache& icons, Logger logger,
                                   INotificationShow* toasts, Clock& clock, QTimeZone zone,
                                   QObject* parent)
    : OrdersSection(PortfolioPart::Trades, u"Failed to load history"_s, portfolio, opener,
                    std::move(logger), toasts, std::move(zone), parent),
      m_catalog(catalog), m_icons(icons), m_day(clock.utcNow().toTimeZone(this->zone()).date())
{
    setFailureLog(u"Failed to load trade history"_s);
    IPortfolioService* service = &portfolio;
    m_depthFilters =
        new FilterItems(depthItems([service](int depth) { service->setTradeDepth(depth); }),
                        portfolio.tradeDepth(), this);
}

HistoryViewModel::~HistoryViewModel() = default;

QList<FilterItem*> HistoryViewModel::depthItems(const FilterItem::PickAction& pick)
{
    QList<FilterItem*> items;
    items.reserve(qsizetype(kDepths.size()));
    for (int depth : kDepths) {
        const QString digits = QString::number(depth);
        items.append(new FilterItem(pick, {}, depth, digits, u"Layers"_s, digits));
    }
    return items;
}

bool HistoryViewModel::holdsNothing() const
{
    return portfolio().trades().isEmpty();
}

// ---- the day ----

void HistoryViewModel::setDay(const QDate& day)
{
    const QDate next = day.isValid() ? day : QDate();
    if (!setIfChanged(m_day, next))
        return;
    Q_EMIT dayTextChanged();
    rebuild();
    Q_EMIT dayChanged();
}

QString HistoryViewModel::dayIso() const
{
    return m_day.isValid() ? m_day.toString(Qt::ISODate) : QString();
}

void HistoryViewModel::setDayIso(const QString& iso)
{
    setDay(QDate::fromString(iso.trimmed(), Qt::ISODate));
}

QString HistoryViewModel::dayText() const
{
    // Fixed words: the header reads the same in every language.
    if (!m_day.isValid())
        return u"All days"_s;
    return formatDateTime(QDateTime(m_day, QTime(0, 0), Qt::UTC), u"d MMM yyyy");
}

// ---- rebuild ----

QString HistoryViewModel::reading() const
{
    // The fills' ids in order, each with what it settled for: a market that settles keeps
    // its fills' ids, and must still move from open to settled.
    const QList<StockTradePtr>& trades = portfolio().trades();
    qsizetype length = trades.size();
    for (const StockTradePtr& trade : trades)
        length += trade ? trade->id.size() : 0;
    QString out;
    out.reserve(length);
    for (qsizetype i = 0; i < trades.size(); ++i) {
        if (i > 0)
            out += u'|';
        if (const StockTrade* trade = trades[i].get()) {
            out += trade->id;
            BetDexHistoryRows::addSettlement(out, *trade);
            BetfairHistoryRows::addSettlement(out, *trade);
        }
    }
    return out;
}

void HistoryViewModel::build()
{
    rebuild();
}

void HistoryViewModel::apply()
{
    rebuild();
}

void HistoryViewModel::readEnded()
{
    // The service's own polls mostly bring the same fills again: nothing to redraw then.
    QString now = reading();
    if (now != m_lastReading)
        rebuild(std::move(now));
}

void HistoryViewModel::rebuild(QString signature)
{
    const quint64 generation = ++m_generation;
    m_lastReading = signature.isNull() ? reading() : std::move(signature);
    const QString text = search().trimmed();
    const QList<StockTradePtr>& all = portfolio().trades();

    // The day picks markets, and a picked market shows all of its fills, older ones too.
    // A fill without a time is on no day.
    QSet<QString> picked;
    if (m_day.isValid()) {
        const qint64 from = m_day.startOfDay(zone()).toMSecsSinceEpoch();
        const qint64 to = m_day.addDays(1).startOfDay(zone()).toMSecsSinceEpoch();
        for (const StockTradePtr& trade : all) {
            if (!trade || !trade->time)
                continue;
            const qint64 at = trade->time->toMSecsSinceEpoch();
            if (at >= from && at < to)
                picked.insert(trade->marketId);
        }
    }

    // Markets in the order they first appear, their fills in list order.
    QHash<QString, qsizetype> slotOf;
    QList<std::pair<QString, QList<StockTradePtr>>> markets;
    for (const StockTradePtr& trade : all) {
        if (!trade || (m_day.isValid() && !picked.contains(trade->marketId)))
            continue;
        auto found = slotOf.constFind(trade->marketId);
        if (found == slotOf.cend()) {
            found = slotOf.insert(trade->marketId, markets.size());
            markets.append({trade->marketId, {}});
        }
        markets[*found].second.append(trade);
    }

    QList<TreeNode*> next;
    next.reserve(markets.size());
    for (auto& [marketId, trades] : markets) {
        HistoryNodeViewModel* group = buildGroup(marketId, std::move(trades));
        if (const auto known = m_knownNames.constFind(marketId); known != m_knownNames.cend()) {
            group->setTitle(known->first);
            group->setSubtitle(known->second);
        }
        if (!text.isEmpty() && !containsIgnoreCase(group->title(), text)) {
            delete group; // never shown
            continue;
        }
        next.append(group);
    }

    // Every node is new: the old ones leave the tree in the same reset that brings the new
    // ones, and are deleted once the views have let go of them.
    QList<TreeNode*> old;
    {
        const TreeListModel::Batch batch(*items());
        TreeNode& tree = root();
        old.reserve(tree.childCount());
        while (tree.childCount() > 0) {
            TreeNode* node = tree.takeChildAt(tree.childCount() - 1);
            node->setParent(this);
            old.append(node);
        }
        for (TreeNode* group : std::as_const(next))
            tree.appendChild(group);
        items()->setRoot(&tree);
    }
    for (TreeNode* node : std::as_const(old))
        node->deleteLater();

    updateTotal();

    QList<QPointer<HistoryNodeViewModel>> guarded;
    guarded.reserve(next.size());
    for (TreeNode* node : std::as_const(next)) {
        auto* group = static_cast<HistoryNodeViewModel*>(node);
        guarded.append(group);
        if (!m_knownNames.contains(group->marketId()))
            vexlane::detach(hydrateAsync(group, generation), u"History names"_s, logger());
    }
    vexlane::detach(loadIconsAsync(std::move(guarded), generation), u"History icons"_s, logger());
    shownChanged();
}

HistoryNodeViewModel* HistoryViewModel::buildGroup(const QString& marketId,
                                                   QList<StockTradePtr> trades)
{
    HistoryNodeViewModel* group = newGroup(marketId, trades);
    const StockTrade& first = *trades.constFirst();
    group->setTitle(first.marketTitle.isEmpty() ? marketId : first.marketTitle);
    group->setSubtitle(first.eventTitle);
    group->setMarket(first.marketTitle);
    for (const StockTradePtr& trade : std::as_const(trades)) {
        if (!trade->iconUrl.isEmpty()) {
            group->setIconUrl(trade->iconUrl);
            break;
        }
    }

    // Newest first; a fill without a time counts as the earliest, equal times keep their
    // order.
    QVarLengthArray<qsizetype, 32> order(trades.size());
    std::iota(order.begin(), order.end(), qsizetype(0));
    std::stable_sort(order.begin(), order.end(), [&trades](qsizetype a, qsizetype b) {
        const std::optional<QDateTime>& ta = trades[a]->time;
        const std::optional<QDateTime>& tb = trades[b]->time;
        return ta && (!tb || *ta > *tb);
    });
    Decimal cash;
    std::optional<QDateTime> latest;
    for (qsizetype i : order) {
        const StockTrade& trade = *trades[i];
        const Decimal amount = cashOf(trade);
        cash += amount;
        HistoryNodeViewModel* child = newTrade(marketId, trade);
        child->setTitle(trade.runnerTitle);
        child->setValue(amount);
        child->setAt(trade.time);
        group->appendChild(child);
        if (trade.time && (!latest || *trade.time > *latest))
            latest = trade.time;
    }

    const auto [worst, best] = settle(marketId, trades, cash);
    group->setSettlement(worst, best);
    group->setAt(latest);
    group->setTrades(std::move(trades));
    BetDexHistoryRows::fill(*group, group->trades());
    BetfairHistoryRows::fill(*group, group->trades());
    return group;
}

HistoryNodeViewModel* HistoryViewModel::newGroup(const QString& marketId,
                                                 const QList<StockTradePtr>& trades)
{
    // A market whose fills come from more than one exchange gets the plain group.
    HistoryNodeViewModel* group = nullptr;
    if (BetfairHistoryRows::isBetfair(trades))
        group = BetfairHistoryRows::createGroup(marketId, zone(), this);
    else if (BetDexHistoryRows::isBetDex(trades))
        group = BetDexHistoryRows::createGroup(marketId, zone(), this);
    if (!group)
        group = new HistoryNodeViewModel(true, marketId, zone(), this);
    return group;
}

HistoryNodeViewModel* HistoryViewModel::newTrade(const QString& marketId, const StockTrade& trade)
{
    HistoryNodeViewModel* node = BetfairHistoryRows::createTrade(marketId, trade, zone(), this);
    if (!node)
        node = BetDexHistoryRows::createTrade(marketId, trade, zone(), this);
    if (!node)
        node = new HistoryNodeViewModel(false, marketId, zone(), this);
    node->setFill(trade);
    return node;
}

std::pair<Decimal, Decimal> HistoryViewModel::settle(const QString& marketId,
                                                     const QList<StockTradePtr>& trades,
                                                     const Decimal& fallback) const
{
    QVarLengthArray<RunnerLegs, 8> runners;
    for (const StockTradePtr& trade : trades) {
        if (!trade)
            continue;
        // Without a runner the outcomes cannot be told apart: the cash flow stands in.
        if (trade->runnerId.isEmpty())
            return {fallback, fallback};
        auto runner = std::find_if(runners.begin(), runners.end(), [&](const RunnerLegs& r) {
            return *r.runnerId == trade->runnerId;
        });
        if (runner == runners.end()) {
            runners.append(RunnerLegs{&trade->runnerId, {}});
            runner = runners.end() - 1;
        }
        runner->legs.append(legOf(*trade));
    }
    if (runners.isEmpty())
        return {fallback, fallback};

    QVarLengthArray<StockPnl, 8> pnls;
    Decimal allLose; // every traded runner loses
    for (const RunnerLegs& runner : runners) {
        pnls.append(StockPositionBook::fold(runner.legs, std::nullopt, {}));
        allLose += pnls.back().ifLose;
    }
    Decimal worst;
    Decimal best;
    for (qsizetype i = 0; i < pnls.size(); ++i) {
        const Decimal wins = pnls[i].ifWin + (allLose - pnls[i].ifLose);
        if (i == 0 || wins < worst)
            worst = wins;
        if (i == 0 || wins > best)
            best = wins;
    }
    // A runner that nobody traded can win too: then every traded runner loses.
    const StockMarketPtr market = m_catalog.peek(marketId);
    const qsizetype known = market ? market->runners().size() : 0;
    if (runners.size() == 1 || runners.size() < known) {
        worst = std::min(worst, allLose);
        best = std::max(best, allLose);
    }
    return {worst, best};
}

void HistoryViewModel::updateTotal()
{
    // Only the figures the groups show: an open BetDex group hides its value.
    Decimal total;
    qsizetype figures = 0;
    for (const TreeNode* node : groups()) {
        const auto* group = static_cast<const HistoryNodeViewModel*>(node);
        if (node->childCount() == 0 || !group->showsValue())
            continue;
        total += group->value();
        ++figures;
    }
    setTotal(figures > 0 ? signedMoney(total) : QString(), total.sign() >= 0);
}

void HistoryViewModel::setTotal(const QString& text, bool isUp)
{
    if (setIfChanged(m_totalIsUp, isUp)) {
        Q_EMIT totalIsUpChanged();
    }
    if (setIfChanged(m_totalPnl, text)) {
        Q_EMIT totalPnlChanged();
    }
}

// ---- names and icons ----

QCoro::Task<void> HistoryViewModel::hydrateAsync(QPointer<HistoryNodeViewModel> group,
                                                 quint64 generation)
{
    if (!group || group->marketId().isEmpty())
        co_return;
    const QPointer<HistoryViewModel> alive(this);
    const QString marketId = group->marketId();
    try {
        QCoro::Task<StockMarketPtr> fetch = m_catalog.getAsync(marketId);
        StockMarketPtr market = co_await std::move(fetch);
        if (!alive || !market)
            co_return;
        const QString title = market->shortName();
        m_knownNames.insert(marketId, {title, market->eventName});
        if (!group || generation != m_generation)
            co_return; // a newer rebuild has its own nodes
        // The catalogue now knows the market's runners, so untraded ones count.
        if (!group->trades().isEmpty()) {
            const std::pair<Decimal, Decimal> range =
                settle(marketId, group->trades(), group->value());
            group->setSettlement(range.first, range.second);
            BetDexHistoryRows::fill(*group, group->trades());
            BetfairHistoryRows::fill(*group, group->trades());
            // The header sums the figures shown, so it follows a figure that changed.
            updateTotal();
        }
        group->setTitle(title);
        group->setSubtitle(market->eventName);
        group->setMarket(market->name.isEmpty() ? title : market->name);
        if (group->iconUrl().isEmpty()) {
            QCoro::Task<QString> lookUp = m_catalog.iconAsync(marketId);
            QString address = co_await std::move(lookUp);
            if (!alive || !group || generation != m_generation)
                co_return;
            group->setIconUrl(address);
        }
        if (group->iconUrl().isEmpty())
            co_return; // the tile keeps its plain ground
        QCoro::Task<QImage> load = m_icons.getAsync(group->iconUrl());
        QImage icon = co_await std::move(load);
        if (!alive || !group || generation != m_generation)
            co_return;
        group->setIcon(icon);
    } catch (const std::exception&) {
        // The catalogue and the icon cache log their own failures; the group keeps what it
        // has.
    }
}

QCoro::Task<void> HistoryViewModel::loadIconsAsync(QList<QPointer<HistoryNodeViewModel>> groups,
                                                   quint64 generation)
{
    const QPointer<HistoryViewModel> alive(this);
    try {
        for (const QPointer<HistoryNodeViewModel>& group : groups) {
            if (!alive || generation != m_generation)
                co_return; // a newer rebuild walks its own groups
            if (!group)
                continue;
            m_catalog.learnIcon(group->marketId(), group->iconUrl());
            const QString address =
                group->iconUrl().isEmpty() ? m_catalog.iconOf(group->marketId()) : group->iconUrl();
            if (address.isEmpty())
                continue;
            QCoro::Task<QImage> load = m_icons.getAsync(address);
            QImage icon = co_await std::move(load);
            if (!alive || generation != m_generation)
                co_return;
            if (group)
                group->setIcon(icon);
        }
    } catch (const std::exception&) {
        // The icon cache logs its own failures; the groups keep what they have.
    }
}

std::unique_ptr<HistoryViewModel> makeViewModel(AppServices& services,
                                                std::type_identity<HistoryViewModel>,
                                                INotificationShow* toasts)
{
    return std::make_unique<HistoryViewModel>(
        services.portfolio(), services.marketOpener(), services.marketCatalog(),
        services.iconCache(), Logger(u"Vexlane.App.HistoryViewModel"_s), toasts, Clock::system());
}

} // namespace vexlane
