#pragma once

// A market window model over a FakeStock, fake services, a fake clock and a zone two hours
// ahead of UTC, with a probe subclass that journals what the base asks of a view.

#include <functional>
#include <memory>
#include <optional>

#include <gtest/gtest.h>

#include <QStringList>
#include <QTimeZone>

#include "app/localization/Loc.h"
#include "app/services/AccountServiceFakes.h"
#include "app/services/IBalanceService.h"
#include "app/services/IOwnStateService.h"
#include "app/services/RecordingWindows.h"
#include "app/views/favourites/FavouriteFakes.h"
#include "app/views/markets/BrowserFakes.h"
#include "app/windows/market/MarketWindowViewModel.h"
#include "app/windows/market/OrderRoad.h"
#include "base/Error.h"
#include "base/async/Clock.h"
#include "base/async/OneShot.h"
#include "common/TestSupport.h"
#include "fakes/FakeStock.h"
#include "polymarket/stock/PolymarketMarket.h"
#include "polymarket/stock/PolymarketRunner.h"

namespace vexlane::test {

/// An update of an order on market m1 as a stream tells it, with no fills.
inline StockOrderUpdate orderUpdate(const QString& id, StockOrderStatus status, const char* size,
                                    const char* remaining, const QString& runner = QStringLiteral("r0"),
                                    StockSide side = StockSide::Back, const char* price = "2")
{
    StockOrderUpdate update;
    update.id = id;
    update.marketId = QStringLiteral("m1");
    update.runnerId = runner;
    update.side = side;
    update.status = status;
    update.price = dec(price);
    update.size = dec(size);
    update.remaining = dec(remaining);
    return update;
}

/// A market window that journals the view hooks the base calls.
class ProbeWindow final : public MarketWindowViewModel {
public:
    ProbeWindow(MarketWindowContext context, StockMarketPtr market, INotificationShow* toasts)
        : MarketWindowViewModel(std::move(context), std::move(market), toasts)
    {
    }

    QStringList journal;

protected:
    void onLadderLoaded(const std::shared_ptr<const StockLadder>& ladder) override
    {
        journal.append(QStringLiteral("ladder ") +
                       (ladder ? QString::number(ladder->count()) : QStringLiteral("none")));
    }
    void onLadderChanged(const std::shared_ptr<const StockLadder>& ladder) override
    {
        journal.append(QStringLiteral("changed ") + QString::number(ladder->count()));
    }
    void onLastTrade(const StockLastTrade& last) override
    {
        journal.append(QStringLiteral("last ") + last.runnerId);
    }
    void rebuildOutcome(const QString& outcomeId) override
    {
        journal.append(QStringLiteral("rebuild ") + outcomeId);
    }
    void setTraded(const QList<StockTradedLevel>& traded) override
    {
        journal.append(QStringLiteral("traded ") + QString::number(traded.size()));
    }
    void onPinSpreadToggled() override { journal.append(QStringLiteral("pin")); }
    void onClosing() override { journal.append(QStringLiteral("closing")); }
    void recomputeOutcome(const QString& outcomeId) override
    {
        journal.append(QStringLiteral("recompute ") + outcomeId);
    }
};

/// An own-state service that answers the snapshot the test sets and counts what it is asked;
/// `failure` makes the snapshot throw; while `gate` is set a snapshot waits for it.
class ScriptedOwnState final : public IOwnStateService {
public:
    QCoro::Task<OwnStatePtr> snapshotAsync(CancellationToken) override
    {
        ++reads;
        if (const std::shared_ptr<OneShot<void>> held = gate)
            co_await held->wait({});
        if (failure)
            throw InvalidOperationException(*failure);
        co_return state;
    }
    void invalidate() override { ++invalidations; }
    void clear() override {}

    OwnStatePtr state = OwnState::empty();
    std::optional<QString> failure;
    std::shared_ptr<OneShot<void>> gate;
    int reads = 0;
    int invalidations = 0;
};

/// A balance service that counts the position refreshes asked for; while `gate` is set a
/// refresh waits for it.
class CountingBalance final : public IBalanceService {
public:
    void start() override {}
    void stop() override {}
    std::optional<StockBalance> current() const override { return std::nullopt; }
    Decimal positionsValue() const override { return {}; }
    QString availableText() const override { return {}; }
    QString totalText() const override { return {}; }
    QString symbol() const override { return {}; }
    QCoro::Task<void> updatePositionsAsync(CancellationToken) override
    {
        ++refreshes;
        if (const std::shared_ptr<OneShot<void>> held = gate)
            co_await held->wait({});
        if (failure)
            throw InvalidOperationException(*failure);
    }
    int refreshes = 0;
    std::optional<QString> failure;
    std::shared_ptr<OneShot<void>> gate;
};

/// A ladder of `count` ticks from 1.01 in steps of 0.01.
inline std::shared_ptr<const StockLadder> ticks(const QString& marketId, int count)
{
    QList<Decimal> prices;
    for (int i = 0; i < count; ++i)
        prices.append(Decimal(quint32(101 + i), 0, 0, false, 2));
    return std::make_shared<StockLadder>(marketId, prices);
}

/// A market "m1" of event "e1" with runners "r0", "r1" and "r2", open, not in play.
inline StockMarketPtr threeWayMarket()
{
    auto market = std::make_shared<StockMarket>();
    market->id = QStringLiteral("m1");
    market->name = QStringLiteral("Match Odds");
    market->eventId = QStringLiteral("e1");
    market->eventName = QStringLiteral("Alpha v Beta");
    market->state = StockMarketState::Open;
    market->setRunners(
        {std::make_shared<StockRunner>(QStringLiteral("r0"), QStringLiteral("Alpha")),
         std::make_shared<StockRunner>(QStringLiteral("r1"), QStringLiteral("Beta")),
         std::make_shared<StockRunner>(QStringLiteral("r2"), QString())});
    return market;
}

/// A Polymarket market "m1" with the outcomes "yes" and "no", each the other's opposite:
/// each order and fill is also shown on the other outcome.
inline StockMarketPtr polyMarket()
{
    auto market = std::make_shared<PolymarketMarket>();
    market->id = QStringLiteral("m1");
    market->setRunners({std::make_shared<PolymarketRunner>(
                            QStringLiteral("yes"), QStringLiteral("Yes"), QStringLiteral("no")),
                        std::make_shared<PolymarketRunner>(
                            QStringLiteral("no"), QStringLiteral("No"), QStringLiteral("yes"))});
    return market;
}

/// The order `greenUp` moved, as `stock` saw it: the one it cancelled; none when it sent a
/// new order instead, which it must then have placed (a refusal or a busy road would look
/// like a green-up that moved nothing). The tests run it at 1.9 for 3, a price and size no
/// test rests an order at, as a move to where the order already rests sends nothing.
inline std::optional<QString>
orderGreenUpMoved(fakes::FakeStock& stock,
                  const std::function<QCoro::Task<OrderRoad::SendOutcome>()>& greenUp)
{
    const qsizetype cancelled = stock.cancelledOrderIds.size();
    const qsizetype placed = stock.placedRequests.size();
    const OrderRoad::SendOutcome outcome = await(greenUp());
    if (stock.cancelledOrderIds.size() != cancelled)
        return stock.cancelledOrderIds.last();
    EXPECT_EQ(outcome, OrderRoad::SendOutcome::Placed);
    EXPECT_EQ(stock.placedRequests.size(), placed + 1);
    return std::nullopt;
}

class MarketWindowFixture {
public:
    MarketWindowFixture()
        : stock(std::make_shared<StockAdapter<fakes::FakeStock>>(StockType::Betfair))
    {
        current = stock;
    }

    MarketWindowContext context()
    {
        return MarketWindowContext{
            .currentStock = [this] { return current; },
            .currentKind = [this] { return kind; },
            .settings = settings,
            .balance = balance,
            .sounds = sounds,
            .ownState = ownState,
            .favourites = favourites,
            .icons = icons,
            .catalog = catalog,
            .windows = [this]() -> IMarketWindows& { return windows; },
            .loc = Loc::instance(),
            .clock = clock,
            .zone = QTimeZone(2 * 3600),
            .logger = Logger(QStringLiteral("App"))};
    }

    std::unique_ptr<ProbeWindow> make(StockMarketPtr market = threeWayMarket())
    {
        return std::make_unique<ProbeWindow>(context(), std::move(market), &toasts);
    }

    /// orderGreenUpMoved of a green-up of `outcomeId`'s `side` in `window`.
    std::optional<QString> greenUpMoves(MarketWindowViewModel& window, const QString& outcomeId,
                                        StockSide side)
    {
        return orderGreenUpMoved(*stock, [&] {
            return window.hedgeAsync(outcomeId, outcomeId, side, dec("1.9"), dec("3"));
        });
    }

    /// The log lines at Debug and above, as "LEVEL message".
    QStringList lines() const
    {
        QStringList out;
        for (const LogRecord& r : log->records())
            out.append(logLevelName(r.level) + u' ' + r.message);
        return out;
    }

    ScopedLogCapture log{LogLevel::Debug};
    std::shared_ptr<fakes::FakeStock> stock;
    std::shared_ptr<IStock> current;
    std::optional<StockType> kind = StockType::Betfair;
    QStringList journal;
    MemorySettings settings;
    CountingBalance balance;
    CountingSounds sounds;
    ScriptedOwnState ownState;
    MemoryFavourites favourites;
    TableIcons icons;
    LearningCatalog catalog;
    RecordingWindows windows;
    RecordingToasts toasts;
    FakeClock clock{QDateTime(QDate(2024, 6, 1), QTime(12, 0), Qt::UTC)};
};

} // namespace vexlane::test
