#pragma once

#include <algorithm>
#include <memory>

#include <QHash>
#include <QList>
#include <QMap>

#include "JourneyFixture.h"
#include "JourneyMonkey.h"
#include "JourneySteps.h"
#include "app/services/PolymarketRelayerKey.h"
#include "app/windows/connection/PolymarketViewModel.h"
#include "fakes/venues/PolymarketVenue.h"
#include "polymarket/stock/PolymarketStock.h"

namespace vexlane::test {

using namespace Qt::StringLiterals;
using fakes::PolymarketVenue;

/// The program against the loopback Polymarket venue: the session's Polymarket adapter on
/// the venue's services and channels, the relayer key stored, and a login with the venue's
/// signer key.
class PolymarketJourneyFixture : public JourneyFixture {
public:
    static constexpr char kName[] = "Polymarket";

protected:
    void SetUp() override
    {
        venue.open();
        JourneyFixture::SetUp();
        // The relayer key the user stored earlier: the session hands it to the adapter.
        await(services().relayerKey().saveAsync(
            QString::fromLatin1(fakes::PolymarketVenue::kRelayerKey)));
    }

    std::shared_ptr<BetStock> makeStock(StockType kind) override
    {
        if (kind != StockType::Polymarket)
            return nullptr;
        return std::make_shared<StockAdapter<PolymarketStock>>(stockOptions());
    }

    /// Where the session's adapter finds its venue: this fixture's, on the system clock.
    virtual PolymarketStockOptions stockOptions() const { return venue.stockOptions(nullptr); }

    /// Logs in with the account's signer key. A pasted key is verified at once (the venue
    /// hands out credentials and the card shows wallet and balance); Login then opens the
    /// main window.
    void logIn()
    {
        PolymarketViewModel& card =
            JourneyFixture::logIn<PolymarketViewModel>([this](PolymarketViewModel& c) {
                c.setSignerKey(QString::fromLatin1(fakes::PolymarketVenue::kSignerKey));
                EXPECT_TRUE(spinUntil([&] { return c.verified() && !c.isLoading(); }, 15'000))
                    << cardToasts.shown.join(u'\n').toStdString();
            });
        ASSERT_TRUE(card.verified()) << cardToasts.shown.join(u'\n').toStdString();
        ASSERT_NE(mainWindow(), nullptr);
    }

    /// The venue's book of a token as the grid shows it, in odds and money: the asks are
    /// where one backs, the bids where one lays.
    ShownBook venueBook(const QString& tokenId)
    {
        ShownBook out;
        const fakes::PolymarketVenue::Token* token =
            venue.marketOfToken(tokenId) ? venue.marketOfToken(tokenId)->token(tokenId) : nullptr;
        if (!token)
            return out;
        const auto add = [&](StockSide side, const fakes::venue::Levels& levels) {
            for (const auto& [price, shares] : levels)
                out[{side, (Decimal(1) / price).round(6)}] = (shares * price).round(2);
        };
        add(StockSide::Back, token->asks);
        add(StockSide::Lay, token->bids);
        return out;
    }

    bool gridShowsVenue(const GridViewModel& grid)
    {
        return gridShows(grid, [this](const QString& tokenId) { return venueBook(tokenId); });
    }

    int placeRequests()
    {
        return requestsTo(venue.clob(), QStringLiteral("POST"), QStringLiteral("/order"));
    }

    /// The market the journeys trade (the two-team moneyline), the venue's operation a
    /// placement is, and how many orders it has taken.
    static QString marketId() { return fakes::PolymarketVenue::moneylineId(); }
    static QString placeOp() { return QStringLiteral("order"); }
    static QString cancelOp() { return QStringLiteral("cancel"); }
    qsizetype placedCount() const { return venue.orders().size(); }
    /// The back a journey that ends with its answer held sends: 8 on the second team.
    HeldDraft heldDraft() { return {beta(), QStringLiteral("8")}; }

    const QString& alpha() { return venue.markets()[0].tokens[0].id; }
    const QString& beta() { return venue.markets()[0].tokens[1].id; }

    fakes::PolymarketVenue venue;
};

/// Random trader days on the Polymarket venue, over the two-team market in a depth grid
/// and its ladder window. The venue prices in probabilities and holds shares; the windows
/// show odds and money, an order's money being its shares times its probability to the
/// cent, as each of its fills is.
class PolymarketDayIsolated : public PolymarketJourneyFixture {
public:
    static constexpr quint64 kRandomDaySeed = 20261219;
    static constexpr int kRandomDaySteps = 150;

protected:
    void runDay(quint64 seed, int steps, const QList<int>& keep = {},
                monkey::TraderDay::Mix mix = monkey::TraderDay::Mix::All)
    {
        logIn();
        const QString marketId = PolymarketVenue::moneylineId();
        const StockMarketPtr market =
            await(services().session().current()->getMarketAsync(marketId, {}));
        ASSERT_NE(market, nullptr);
        const QString key = WindowManager::ladderKey(*market);
        const auto money = [](const Decimal& shares, const Decimal& p) {
            return (shares * p).round(2);
        };
        monkey::DayVenue day;
        day.outcomes = {alpha(), beta()};
        day.orders = [this, marketId, money] {
            QList<monkey::VenueOrder> out;
            for (const PolymarketVenue::Order& order : venue.orders()) {
                if (order.conditionId != marketId)
                    continue;
                out.append({order.id, order.tokenId,
                            order.side == u"BUY"_s ? StockSide::Back : StockSide::Lay,
                            (Decimal(1) / order.price).round(6), money(order.size, order.price),
                            m_matched.value(order.id), money(order.open(), order.price)});
            }
            return out;
        };
        const auto token = [this](const QString& tokenId) {
            return venue.marketOfToken(tokenId)->token(tokenId);
        };
        // Where one backs: the lowest ask, as odds.
        day.bestPrice = [token](const QString& tokenId) {
            const PolymarketVenue::Token* t = token(tokenId);
            return !t->asks.empty()   ? (Decimal(1) / t->asks.begin()->first).round(6)
                   : !t->bids.empty() ? (Decimal(1) / t->bids.rbegin()->first).round(6)
                                      : dec("2");
        };
        // Money to shares at the order's probability; the rest of the order when it covers
        // what is left.
        day.fill = [this, money](const QString& id, const Decimal& stake) {
            const PolymarketVenue::Order* order = venue.order(id);
            if (!order || order->open().sign() <= 0)
                return;
            const Decimal open = order->open();
            Decimal shares = stake >= money(open, order->price)
                                 ? open
                                 : std::min(open, (stake / order->price).round(2));
            if (shares.sign() <= 0)
                return;
            m_matched[id] += money(shares, order->price);
            venue.fill(id, shares);
            m_fills.append({venue.tradeIds().last(), id, money(shares, order->price)});
        };
        // A match that still stands fails to settle: the venue takes it back.
        day.failMatch = [this](quint32 n) {
            QList<Fill*> standing;
            for (Fill& fill : m_fills) {
                if (!fill.failed)
                    standing.append(&fill);
            }
            if (standing.isEmpty())
                return;
            Fill& fill = *standing.at(qsizetype(n % quint32(standing.size())));
            fill.failed = true;
            m_matched[fill.orderId] -= fill.money;
            venue.failTrade(fill.tradeId);
        };
        // A match whose trade the venue retries: it counts as matched until it settles.
        day.retriedFill = [this, fill = day.fill](const QString& id, const Decimal& stake) {
            const qsizetype trades = venue.tradeIds().size();
            venue.faults().retryNextTrade();
            fill(id, stake);
            if (venue.tradeIds().size() == trades) {
                venue.faults().takeRetryTrade(); // nothing matched: no trade to retry
                return;
            }
            m_fills.last().retried = true;
        };
        day.settleRetried = [this](quint32 n, bool confirmed) {
            QList<Fill*> retried;
            for (Fill& fill : m_fills) {
                if (fill.retried && !fill.failed)
                    retried.append(&fill);
            }
            if (retried.isEmpty())
                return;
            Fill& fill = *retried.at(qsizetype(n % quint32(retried.size())));
            fill.retried = false;
            if (confirmed) {
                venue.advanceTrade(fill.tradeId, u"CONFIRMED"_s);
                return;
            }
            fill.failed = true;
            m_matched[fill.orderId] -= fill.money;
            venue.failTrade(fill.tradeId);
        };
        day.dropStream = [this] { venue.dropUserChannel(); };
        day.moveOffers = [this, token](const QString& tokenId, quint32 n) {
            const PolymarketVenue::Token* t = token(tokenId);
            const bool bid = n % 2;
            const fakes::venue::Levels& side = bid ? t->bids : t->asks;
            if (side.empty())
                return;
            // A copy: emptying the level erases the key the price would refer to.
            const Decimal price = bid ? side.rbegin()->first : side.begin()->first;
            venue.setLevel(tokenId, bid, price, Decimal(qint64(n / 2 % 200)));
        };
        day.end = [this](const QString& id) { venue.end(id, fakes::VenueEnd::OtherClient); };
        day.faults = &venue.faults();
        day.placeOp = u"order"_s;
        day.cancelOp = u"cancel"_s;
        day.readOps = {u"openOrders"_s, u"trades"_s};
        day.reorders = true;
        day.cardsPerOrder = 2;
        // The venue's minimum is 5 shares: 2 of money at 0.4, 3.5 at 0.7.
        day.stakes = {u"5"_s, u"6"_s, u"8"_s, u"10"_s, u"4"_s};
        // The Orders tab shows a market's holdings as one position, named by the largest of
        // them (the first on a tie) and of its size.
        day.positions = [this, marketId] {
            const PolymarketVenue::Holding* largest = nullptr;
            for (const PolymarketVenue::Holding& held : venue.holdings()) {
                const PolymarketVenue::Market* m = venue.marketOfToken(held.tokenId);
                if (m && m->conditionId == marketId && held.shares.sign() > 0 &&
                    (!largest || held.shares > largest->shares))
                    largest = &held;
            }
            QMap<QString, Decimal> out;
            if (largest)
                out.insert(largest->tokenId, largest->shares);
            return out;
        };
        monkey::DayWindows windows;
        windows.openGrid = [this, marketId] { return openGrid(marketId); };
        windows.openLadder = [this, marketId, key] { return openLadder(marketId, key); };
        windows.gridToasts = [this] { return gridToasts(); };
        windows.ladderClosed = [this, key] {
            return !this->windows().marketWindow(WindowManager::MarketKind::Ladder, key);
        };
        windows.openOrders = [this] { return openOrdersTab(); };
        windows.positions = [this, marketId] {
            QMap<QString, Decimal> out;
            for (const StockPositionPtr& position : services().portfolio().positions()) {
                if (position && position->marketId == marketId)
                    out[position->runnerId] += position->size;
            }
            return out;
        };
        monkey::TraderDay(std::move(day), std::move(windows)).run(seed, steps, keep, mix);
    }

    /// Money matched per order, as the windows list its fills.
    QHash<QString, Decimal> m_matched;
    /// Each match the venue made: its trade, order and money, and whether it failed since.
    struct Fill {
        QString tradeId;
        QString orderId;
        Decimal money;
        bool failed = false;
        bool retried = false; ///< its settlement is still being tried again
    };
    QList<Fill> m_fills;
};

} // namespace vexlane::test
