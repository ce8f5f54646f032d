#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <stdexcept>

#include "base/Error.h"
#include "base/Logger.h"
#include "base/async/Clock.h"
#include "common/TestSupport.h"
#include "fakes/FakeHttpServer.h"
#include "polymarket/net/PolymarketClobClient.h"
#include "polymarket/stock/PolyCaches.h"
#include "polymarket/stock/PolyOwnOrders.h"
#include "polymarket/stock/PolyVenue.h"
#include "PolyVenueRig.h"
#include "../PolymarketTestAccount.h"

using namespace vexlane;
using fakes::FakeHttpRequest;
using fakes::FakeHttpResponse;
using fakes::FakeHttpServer;
using test::dec;

namespace {

using test::polymarket::kKey;

// No legs known, read as the opening part reads them: gone once the adapter has ended.
QCoro::Task<std::optional<PolymarketLegs>> noLegs(StockLife::Mark life)
{
    life.check();
    co_return std::nullopt;
}

QCoro::Task<void> noWarming(QStringList, CancellationToken)
{
    co_return;
}

QCoro::Task<QList<StockOrderPtr>> openOrdersOf(QList<StockOrderPtr> orders, bool fails)
{
    if (fails)
        throw std::runtime_error("no answer");
    co_return orders;
}

// The own orders over a venue whose clients point at one loopback server, signed in unless
// the test says otherwise; the updates they raise are kept, and the catch-up reads the open
// orders the test names.
struct PolyOwnOrdersRig {
    explicit PolyOwnOrdersRig(bool session = true)
    {
        test::polymarket::pointClientsAt(venue, http, u"PolyOwnOrdersTest"_qs);
        http.on(u"GET"_qs, u"/markets"_qs,
                [](const FakeHttpRequest&) { return FakeHttpResponse::json("[]"); });
        if (!session)
            return;
        venue.signerKey = kKey;
        EXPECT_TRUE(test::polymarket::deriveCredentials(venue, http));
    }

    ~PolyOwnOrdersRig()
    {
        orders.reset();
        clock.settle();
    }

    /// The venue's record of order `id`: 10 shares at 0.50, `matched` of them matched.
    void venueOrder(const QString& id, const char* status, const char* matched)
    {
        http.on(u"GET"_qs, u"/data/order/"_qs + id, [id, status, matched](const FakeHttpRequest&) {
            return FakeHttpResponse::json(
                QString(u"{\"id\":\"%1\",\"status\":\"%2\",\"market\":\"0xc1\",\"asset_id\":\"t1\","
                        u"\"side\":\"BUY\",\"price\":\"0.50\",\"original_size\":\"10\","
                        u"\"size_matched\":\"%3\"}"_qs)
                    .arg(id, QString::fromLatin1(status), QString::fromLatin1(matched))
                    .toUtf8());
        });
    }

    /// The trade history lists x1: the account took 4 shares at 0.50 with order o1.
    void listsTradeX1()
    {
        http.on(u"GET"_qs, u"/data/trades"_qs, [](const FakeHttpRequest&) {
            return FakeHttpResponse::json(
                R"({"data":[{"id":"x1","taker_order_id":"o1","market":"0xc1","asset_id":"t1",)"
                R"("side":"BUY","size":"4","price":"0.5","trader_side":"TAKER"}],)"
                R"("next_cursor":"LTE="})");
        });
    }

    qsizetype reads(const QString& path) const
    {
        return std::count_if(http.requests().begin(), http.requests().end(),
                             [&](const FakeHttpRequest& r) { return r.path == path; });
    }

    FakeHttpServer http;
    FakeClock clock;
    Logger logger{u"Stock"_qs};
    StockLife life{u"PolymarketStock"_qs};
    PolyVenue venue{clock, logger, life.mark()};
    PolyCaches caches{venue,
                      PolyCaches::Hooks{.followsTicks = [](const QString&) { return false; }}};
    QList<StockOrderUpdate> updates;
    QList<StockOrderPtr> open;
    bool openFails = false;
    /// Runs while the catch-up's read of the open orders is on its way.
    std::function<void()> duringRead;
    /// Run while the legs of a market, or the terms of the markets of a trade list, are read.
    std::function<void()> duringLegs;
    std::function<void()> duringWarm;
    int openReads = 0;
    std::unique_ptr<PolyOwnOrders> orders = std::make_unique<PolyOwnOrders>(
        venue, caches,
        PolyOwnOrders::Hooks{
            .orderUpdated = [this](const StockOrderUpdate& update) { updates.append(update); },
            .legsAsync =
                [this](QString, CancellationToken) {
                    if (duringLegs)
                        duringLegs();
                    return noLegs(venue.life);
                },
            .warmTermsAsync =
                [this](QStringList ids, CancellationToken c) {
                    if (duringWarm)
                        duringWarm();
                    return noWarming(ids, c);
                },
            .openOrdersAsync =
                [this] {
                    ++openReads;
                    if (duringRead)
                        duringRead();
                    return openOrdersOf(open, openFails);
                },
        });
};

/// An order of 10 shares at 0.50 (5.00 at 2) as the open orders list it, `matched` of its
/// stake matched.
StockOrderPtr openOrder(const char* id, const char* matched)
{
    auto order = std::make_shared<StockOrder>();
    order->id = QString::fromLatin1(id);
    order->marketId = u"0xc1"_qs;
    order->runnerId = u"t1"_qs;
    order->price = dec("2");
    order->size = dec("5.00");
    order->matched = dec(matched);
    order->remaining = order->size - *order->matched;
    order->status = order->matched->sign() > 0 ? StockOrderStatus::PartiallyMatched
                                               : StockOrderStatus::Unmatched;
    return order;
}

/// Order o1 as the open orders list it: 4 of its 10 shares matched.
StockOrderPtr partlyMatchedO1()
{
    return openOrder("o1", "2.00");
}

PolyUserOrderMessage orderMessage(const QString& id, const char* matched,
                                  const char* type = "PLACEMENT")
{
    PolyUserOrderMessage m;
    m.id = id;
    m.market = u"0xc1"_qs;
    m.assetId = u"t1"_qs;
    m.side = u"BUY"_qs;
    m.price = dec("0.50");
    m.originalSize = dec("10");
    m.sizeMatched = dec(matched);
    m.type = QString::fromLatin1(type);
    return m;
}

/// The account's trade of 4 shares at 0.50 as taker of order `order`.
PolyUserTradeMessage tradeMessage(const QString& id, const QString& order, const char* status)
{
    PolyUserTradeMessage m;
    m.id = id;
    m.market = u"0xc1"_qs;
    m.assetId = u"t1"_qs;
    m.side = u"BUY"_qs;
    m.price = dec("0.50");
    m.size = dec("4");
    m.status = QString::fromLatin1(status);
    m.takerOrderId = order;
    return m;
}

} // namespace

TEST(PolyOwnOrdersTest, OrdersAreToldInStakesAndFillsCarryTheLastToldFiguresOnce)
{
    PolyOwnOrdersRig t(false);
    t.orders->onUserOrder(orderMessage(u"o1"_qs, "0"));
    ASSERT_EQ(t.updates.size(), 1);
    EXPECT_EQ(t.updates[0].status, StockOrderStatus::Unmatched);
    EXPECT_EQ(t.updates[0].price, dec("2"));
    EXPECT_EQ(t.updates[0].size, dec("5.00"));
    EXPECT_EQ(t.updates[0].remaining, dec("5.00"));
    EXPECT_TRUE(t.orders->knownOrders().contains(u"o1"_qs));

    // Each status the venue passes reports the trade again: one fill, on the order's last
    // told figures (the order's own message tells what matched).
    for (const char* status : {"MATCHED", "MINED", "RETRYING", "CONFIRMED"})
        t.orders->onUserTrade(tradeMessage(u"x1"_qs, u"o1"_qs, status));
    ASSERT_EQ(t.updates.size(), 2);
    EXPECT_EQ(t.updates[1].id, u"o1"_qs);
    EXPECT_EQ(t.updates[1].status, StockOrderStatus::Unmatched);
    EXPECT_EQ(t.updates[1].remaining, dec("5.00"));
    ASSERT_EQ(t.updates[1].fills.size(), 1);
    EXPECT_EQ(t.updates[1].fills[0].id, u"x1"_qs);
    EXPECT_EQ(t.updates[1].fills[0].size, dec("2.00"));

    // An order that rests no more is forgotten; a fill of an order not known to rest is
    // its match in full.
    t.orders->onUserOrder(orderMessage(u"o1"_qs, "10"));
    EXPECT_EQ(t.updates.last().status, StockOrderStatus::Matched);
    EXPECT_FALSE(t.orders->knownOrders().contains(u"o1"_qs));
    t.orders->onUserTrade(tradeMessage(u"x2"_qs, u"o2"_qs, "MATCHED"));
    EXPECT_EQ(t.updates.last().status, StockOrderStatus::Matched);
    EXPECT_EQ(t.updates.last().size, dec("2.00"));
    EXPECT_EQ(t.updates.last().remaining, dec("0"));
}

TEST(PolyOwnOrdersTest, AFailedTradeTakesItsRaisedFillBackOnce)
{
    // Signed in, the order is read again: its figures as the venue has them. Without a
    // session it cannot be: the figures last told, with what was taken back open again.
    for (const bool session : {true, false}) {
        SCOPED_TRACE(session);
        PolyOwnOrdersRig t(session);
        t.venueOrder(u"o1"_qs, "LIVE", "0");
        t.orders->onUserOrder(orderMessage(u"o1"_qs, "4"));
        t.orders->onUserTrade(tradeMessage(u"x1"_qs, u"o1"_qs, "MATCHED"));
        t.updates.clear();
        t.orders->onUserTrade(tradeMessage(u"x1"_qs, u"o1"_qs, "FAILED"));
        t.orders->onUserTrade(tradeMessage(u"x1"_qs, u"o1"_qs, "failed"));
        ASSERT_TRUE(test::spinUntil([&] { return !t.updates.isEmpty(); }));
        test::spinUntil([] { return false; }, 50);
        ASSERT_EQ(t.updates.size(), 1);
        const StockOrderUpdate& u = t.updates[0];
        EXPECT_EQ(u.id, u"o1"_qs);
        EXPECT_EQ(u.withdrawn, QStringList{u"x1"_qs});
        EXPECT_TRUE(u.fills.isEmpty());
        // Unread, what was left grows by the 4 shares taken back: all of it rests again.
        EXPECT_EQ(u.status, StockOrderStatus::Unmatched);
        EXPECT_EQ(u.size, dec("5.00"));
        EXPECT_EQ(u.remaining, dec("5.00"));
        EXPECT_EQ(t.reads(u"/data/order/o1"_qs), session ? 1 : 0);
        // Failed for good: a late report of it raises no fill.
        t.orders->onUserTrade(tradeMessage(u"x1"_qs, u"o1"_qs, "CONFIRMED"));
        EXPECT_EQ(t.updates.size(), 1);
    }
}

TEST(PolyOwnOrdersTest, AFailureHeardBeforeItsTradeReadsTheOrderOnlyWhenAMatchWasTold)
{
    PolyOwnOrdersRig t;
    t.venueOrder(u"o2"_qs, "MATCHED", "10");
    t.venueOrder(u"o3"_qs, "LIVE", "0");
    // o2 was answered matched as placed; o3 was told resting with nothing matched.
    t.orders->toldMatched(u"o2"_qs);
    t.orders->onUserOrder(orderMessage(u"o3"_qs, "0"));
    t.updates.clear();
    t.orders->onUserTrade(tradeMessage(u"x3"_qs, u"o3"_qs, "FAILED"));
    t.orders->onUserTrade(tradeMessage(u"x2"_qs, u"o2"_qs, "FAILED"));
    ASSERT_TRUE(test::spinUntil([&] { return !t.updates.isEmpty(); }));
    test::spinUntil([] { return false; }, 50);
    ASSERT_EQ(t.updates.size(), 1);
    EXPECT_EQ(t.updates[0].id, u"o2"_qs);
    EXPECT_EQ(t.updates[0].status, StockOrderStatus::Matched);
    EXPECT_EQ(t.updates[0].withdrawn, QStringList{u"x2"_qs});
    EXPECT_EQ(t.reads(u"/data/order/o3"_qs), 0);
    // Either trade's later report raises nothing.
    t.orders->onUserTrade(tradeMessage(u"x2"_qs, u"o2"_qs, "MATCHED"));
    t.orders->onUserTrade(tradeMessage(u"x3"_qs, u"o3"_qs, "MATCHED"));
    EXPECT_EQ(t.updates.size(), 1);
}

TEST(PolyOwnOrdersTest, TheCatchUpTellsFillsThenOpenOrdersThenReadsThoseThatEnded)
{
    PolyOwnOrdersRig t;
    t.listsTradeX1();
    t.venueOrder(u"o9"_qs, "CANCELED", "0");
    // o9 rested when the channel went down; the open orders now list o1 alone.
    t.orders->onUserOrder(orderMessage(u"o9"_qs, "0"));
    t.open = {partlyMatchedO1()};
    t.updates.clear();
    test::await(t.orders->reconcileOwnStateAsync());
    ASSERT_EQ(t.updates.size(), 3);
    // The fill first, on its order's figures as the open orders give them.
    EXPECT_EQ(t.updates[0].id, u"o1"_qs);
    ASSERT_EQ(t.updates[0].fills.size(), 1);
    EXPECT_EQ(t.updates[0].status, StockOrderStatus::PartiallyMatched);
    EXPECT_EQ(t.updates[0].remaining, dec("3.00"));
    EXPECT_EQ(t.updates[1].id, u"o1"_qs);
    EXPECT_TRUE(t.updates[1].fills.isEmpty());
    // The order that ended unseen, read again.
    EXPECT_EQ(t.updates[2].id, u"o9"_qs);
    EXPECT_EQ(t.updates[2].status, StockOrderStatus::Cancelled);
    EXPECT_FALSE(t.orders->knownOrders().contains(u"o9"_qs));
    EXPECT_TRUE(t.orders->knownOrders().contains(u"o1"_qs));

    // A second catch-up tells the trade's fill no more; open orders that cannot be read end
    // no order and throw nothing.
    t.openFails = true;
    t.updates.clear();
    test::await(t.orders->reconcileOwnStateAsync());
    EXPECT_TRUE(t.updates.isEmpty());
    EXPECT_TRUE(t.orders->knownOrders().contains(u"o1"_qs));
}

TEST(PolyOwnOrdersTest, AnOrderNotReadAgainAfterAnUnheardFailureIsReadByTheNextCatchUp)
{
    // o2 was answered matched as placed; its trade's own report never came, its failure
    // does (on the channel and in the catch-up's trade list, or in the catch-up alone). The
    // first read of o2 fails: the next catch-up reads it and tells the match taken back, once.
    for (const bool live : {true, false}) {
        SCOPED_TRACE(live);
        PolyOwnOrdersRig t;
        t.http.on(u"GET"_qs, u"/data/trades"_qs, [](const FakeHttpRequest&) {
            return FakeHttpResponse::json(
                R"({"data":[{"id":"x2","taker_order_id":"o2","market":"0xc1","asset_id":"t1",)"
                R"("side":"BUY","size":"4","price":"0.5","trader_side":"TAKER",)"
                R"("status":"FAILED"}],"next_cursor":"LTE="})");
        });
        t.http.enqueue(u"GET"_qs, u"/data/order/o2"_qs, FakeHttpResponse::json("{}", 500));
        t.venueOrder(u"o2"_qs, "CANCELED", "6");
        t.orders->toldMatched(u"o2"_qs);
        if (live) {
            t.orders->onUserTrade(tradeMessage(u"x2"_qs, u"o2"_qs, "FAILED"));
            ASSERT_TRUE(test::spinUntil([&] { return t.reads(u"/data/order/o2"_qs) == 1; }));
            test::spinUntil([] { return false; }, 50);
        } else {
            test::await(t.orders->reconcileOwnStateAsync());
        }
        EXPECT_EQ(t.reads(u"/data/order/o2"_qs), 1);
        EXPECT_TRUE(t.updates.isEmpty());

        test::await(t.orders->reconcileOwnStateAsync());
        ASSERT_EQ(t.updates.size(), 1);
        const StockOrderUpdate& u = t.updates[0];
        EXPECT_EQ(u.id, u"o2"_qs);
        EXPECT_EQ(u.withdrawn, QStringList{u"x2"_qs});
        EXPECT_TRUE(u.fills.isEmpty());
        EXPECT_EQ(u.status, StockOrderStatus::Cancelled);
        EXPECT_EQ(u.matched, dec("3.00"));
        EXPECT_EQ(t.reads(u"/data/order/o2"_qs), 2);

        // Read once: neither a later catch-up nor the failure told again reads it or tells it.
        test::await(t.orders->reconcileOwnStateAsync());
        t.orders->onUserTrade(tradeMessage(u"x2"_qs, u"o2"_qs, "FAILED"));
        test::spinUntil([] { return false; }, 50);
        EXPECT_EQ(t.updates.size(), 1);
        EXPECT_EQ(t.reads(u"/data/order/o2"_qs), 2);
    }
}

TEST(PolyOwnOrdersTest, TheTradeListLeavesOutATradeWhoseFailureWasHeard)
{
    // The list lags the channel: x1 still shows as retried there after its failure was heard.
    PolyOwnOrdersRig t;
    t.http.on(u"GET"_qs, u"/data/trades"_qs, [](const FakeHttpRequest&) {
        return FakeHttpResponse::json(
            R"({"data":[{"id":"x1","taker_order_id":"o1","market":"0xc1","asset_id":"t1",)"
            R"("side":"BUY","size":"4","price":"0.5","trader_side":"TAKER","status":"RETRYING"},)"
            R"({"id":"x2","taker_order_id":"o1","market":"0xc1","asset_id":"t1",)"
            R"("side":"BUY","size":"2","price":"0.5","trader_side":"TAKER","status":"RETRYING"}],)"
            R"("next_cursor":"LTE="})");
    });
    t.venueOrder(u"o1"_qs, "LIVE", "0");
    t.orders->onUserOrder(orderMessage(u"o1"_qs, "4"));
    t.orders->onUserTrade(tradeMessage(u"x1"_qs, u"o1"_qs, "MATCHED"));
    t.orders->onUserTrade(tradeMessage(u"x1"_qs, u"o1"_qs, "FAILED"));
    ASSERT_TRUE(test::spinUntil([&] { return !t.updates.last().withdrawn.isEmpty(); }));

    const QList<StockTradePtr> listed = test::await(
        t.orders->readTradesAsync(50, std::nullopt, std::nullopt, CancellationToken::none()));
    ASSERT_EQ(listed.size(), 1);
    EXPECT_EQ(listed[0]->id, u"x2"_qs);
}

TEST(PolyOwnOrdersTest, ACatchUpsReadNeverUndoesWhatTheChannelToldWhileItRead)
{
    // The venue answers the open orders as they were when it was asked (o1 with nothing
    // matched); o1's fill of 4 shares is told on the channel before that answer arrives.
    PolyOwnOrdersRig t;
    t.http.on(u"GET"_qs, u"/data/trades"_qs, [](const FakeHttpRequest&) {
        return FakeHttpResponse::json(R"({"data":[],"next_cursor":"LTE="})");
    });
    t.orders->onUserOrder(orderMessage(u"o1"_qs, "0"));
    t.open = {openOrder("o1", "0"), openOrder("o2", "0")};
    t.duringRead = [&t] {
        t.orders->onUserOrder(orderMessage(u"o1"_qs, "4"));
        t.orders->onUserTrade(tradeMessage(u"x1"_qs, u"o1"_qs, "MATCHED"));
    };
    t.updates.clear();
    test::await(t.orders->reconcileOwnStateAsync());
    // The channel's two reports of o1, then the read's o2 alone: nothing of the read's o1.
    ASSERT_EQ(t.updates.size(), 3);
    EXPECT_EQ(t.updates[0].id, u"o1"_qs);
    EXPECT_EQ(t.updates[0].status, StockOrderStatus::PartiallyMatched);
    EXPECT_EQ(t.updates[1].id, u"o1"_qs);
    EXPECT_EQ(t.updates[1].fills.size(), 1);
    EXPECT_EQ(t.updates[2].id, u"o2"_qs);
    ASSERT_NE(t.orders->knownOrders().find(u"o1"_qs), nullptr);
    EXPECT_EQ(t.orders->knownOrders().find(u"o1"_qs)->remaining, dec("3.00"));
    EXPECT_TRUE(t.orders->knownOrders().contains(u"o2"_qs));

    // The next catch-up, with nothing told meanwhile, applies its read of o1 again.
    t.duringRead = {};
    t.open = {partlyMatchedO1()};
    t.updates.clear();
    test::await(t.orders->reconcileOwnStateAsync());
    ASSERT_FALSE(t.updates.isEmpty());
    EXPECT_EQ(t.updates[0].id, u"o1"_qs);
    EXPECT_EQ(t.updates[0].remaining, dec("3.00"));
}

TEST(PolyOwnOrdersTest, ATakeBackWhoseOrderCannotBeReadTellsWhatIsLeftGrownByIt)
{
    // o1: 10 shares at 0.50, 8 of them matched in two trades of 4. The order cannot be read
    // again after a failure (its read fails, or there is no session): each take-back tells
    // the last figures with the trade's shares open again, and keeps them for the next fill.
    for (const bool session : {true, false}) {
        SCOPED_TRACE(session);
        PolyOwnOrdersRig t(session);
        t.http.on(u"GET"_qs, u"/data/order/o1"_qs,
                  [](const FakeHttpRequest&) { return FakeHttpResponse::text(QByteArray(), 503); });
        t.orders->onUserOrder(orderMessage(u"o1"_qs, "8"));
        t.orders->onUserTrade(tradeMessage(u"x1"_qs, u"o1"_qs, "MATCHED"));
        t.orders->onUserTrade(tradeMessage(u"x2"_qs, u"o1"_qs, "MATCHED"));
        const struct {
            const char* trade;
            StockOrderStatus status;
            const char* remaining;
            const char* matched;
        } steps[] = {
            {"x1", StockOrderStatus::PartiallyMatched, "3.00", "2.00"},
            {"x2", StockOrderStatus::Unmatched, "5.00", "0"},
        };
        for (const auto& step : steps) {
            SCOPED_TRACE(step.trade);
            t.updates.clear();
            t.orders->onUserTrade(
                tradeMessage(QString::fromLatin1(step.trade), u"o1"_qs, "FAILED"));
            ASSERT_TRUE(test::spinUntil([&] { return !t.updates.isEmpty(); }));
            test::spinUntil([] { return false; }, 50);
            ASSERT_EQ(t.updates.size(), 1);
            const StockOrderUpdate& u = t.updates[0];
            EXPECT_EQ(u.withdrawn, QStringList{QString::fromLatin1(step.trade)});
            EXPECT_TRUE(u.fills.isEmpty());
            EXPECT_EQ(u.status, step.status);
            EXPECT_EQ(u.size, dec("5.00"));
            EXPECT_EQ(u.remaining, dec(step.remaining));
            EXPECT_EQ(u.matched, dec(step.matched));
            ASSERT_NE(t.orders->knownOrders().find(u"o1"_qs), nullptr);
            EXPECT_EQ(t.orders->knownOrders().find(u"o1"_qs)->remaining, dec(step.remaining));
        }
    }
}

TEST(PolyOwnOrdersTest, ATakeBackOfAnOrderNotKnownToRestIsReadByTheNextCatchUp)
{
    // o1 matched in full (it rests no more, its figures forgotten); its trade fails and the
    // read after it fails: Pending, the fill taken back once. The next catch-up reads the
    // order (cancelled since, 6 shares matched) and tells the venue's figures, naming the
    // trade no more.
    PolyOwnOrdersRig t;
    t.http.on(u"GET"_qs, u"/data/trades"_qs, [](const FakeHttpRequest&) {
        return FakeHttpResponse::json(R"({"data":[],"next_cursor":"LTE="})");
    });
    t.http.enqueue(u"GET"_qs, u"/data/order/o1"_qs, FakeHttpResponse::json("{}", 500));
    t.venueOrder(u"o1"_qs, "CANCELED", "6");
    t.orders->onUserOrder(orderMessage(u"o1"_qs, "10"));
    t.orders->onUserTrade(tradeMessage(u"x1"_qs, u"o1"_qs, "MATCHED"));
    t.updates.clear();
    t.orders->onUserTrade(tradeMessage(u"x1"_qs, u"o1"_qs, "FAILED"));
    ASSERT_TRUE(test::spinUntil([&] { return !t.updates.isEmpty(); }));
    ASSERT_EQ(t.updates.size(), 1);
    EXPECT_EQ(t.updates[0].status, StockOrderStatus::Pending);
    EXPECT_EQ(t.updates[0].withdrawn, QStringList{u"x1"_qs});

    t.updates.clear();
    test::await(t.orders->reconcileOwnStateAsync());
    ASSERT_EQ(t.updates.size(), 1);
    EXPECT_EQ(t.updates[0].id, u"o1"_qs);
    EXPECT_EQ(t.updates[0].status, StockOrderStatus::Cancelled);
    EXPECT_EQ(t.updates[0].matched, dec("3.00"));
    EXPECT_TRUE(t.updates[0].withdrawn.isEmpty());
    EXPECT_EQ(t.reads(u"/data/order/o1"_qs), 2);
    // Read once: a later catch-up leaves it.
    test::await(t.orders->reconcileOwnStateAsync());
    EXPECT_EQ(t.reads(u"/data/order/o1"_qs), 2);
}

TEST(PolyOwnOrdersTest, ASettlementStepToldWhileACatchUpReadsLeavesTheReadsFigures)
{
    // o1 rested with nothing matched when the channel went down; 4 shares matched (x1)
    // meanwhile. As the catch-up reads the open orders (o1 with 4 matched), the channel tells
    // x1's next step: no figure of o1, which the read then tells. A match told with its
    // order's figures counts as the channel's (ACatchUpsReadNeverUndoesWhatTheChannelTold...).
    for (const char* status : {"MINED", "CONFIRMED", "RETRYING"}) {
        SCOPED_TRACE(status);
        PolyOwnOrdersRig t;
        t.listsTradeX1();
        t.orders->onUserOrder(orderMessage(u"o1"_qs, "0"));
        t.open = {partlyMatchedO1()};
        t.duringRead = [&t, status] {
            t.orders->onUserTrade(tradeMessage(u"x1"_qs, u"o1"_qs, status));
        };
        t.updates.clear();
        test::await(t.orders->reconcileOwnStateAsync());
        ASSERT_FALSE(t.updates.isEmpty());
        qsizetype fills = 0;
        for (const StockOrderUpdate& u : std::as_const(t.updates))
            fills += u.fills.size();
        EXPECT_EQ(fills, 1);
        const StockOrderUpdate& last = t.updates.last();
        EXPECT_EQ(last.id, u"o1"_qs);
        EXPECT_EQ(last.status, StockOrderStatus::PartiallyMatched);
        EXPECT_EQ(last.remaining, dec("3.00"));
        EXPECT_EQ(last.matched, dec("2.00"));
        ASSERT_NE(t.orders->knownOrders().find(u"o1"_qs), nullptr);
        EXPECT_EQ(t.orders->knownOrders().find(u"o1"_qs)->remaining, dec("3.00"));
        // The fee terms the trade asked for are read before the venue goes.
        test::spinUntil([] { return false; }, 50);
    }
}

TEST(PolyOwnOrdersTest, ATradeListTheAdaptersEndOvertakesEndsDisposedAndAsksNothingMore)
{
    struct Case {
        const char* name;
        bool atTheHistory; ///< else while the listed markets' terms are read
    };
    for (const Case c :
         {Case{"at the trade history", true}, Case{"while its markets' terms are read", false}}) {
        SCOPED_TRACE(c.name);
        PolyOwnOrdersRig t;
        t.listsTradeX1();
        if (c.atTheHistory) {
            test::polymarket::endLifeOn(
                t.http, t.life, u"GET"_qs, u"/data/trades"_qs,
                FakeHttpResponse::json(R"({"data":[],"next_cursor":"LTE="})"));
        } else {
            t.duringWarm = [&t] { t.life.end(); };
        }
        t.http.forgetRequests();
        EXPECT_THROW((void)test::await(t.orders->readTradesAsync(50, std::nullopt, std::nullopt,
                                                                 CancellationToken::none())),
                     ObjectDisposedException);
        EXPECT_EQ(test::polymarket::askedPaths(t.http), "/data/trades");
    }
}

TEST(PolyOwnOrdersTest, ABackgroundReadTheAdaptersEndOvertakesEndsQuietly)
{
    // The catch-up and the read of an order after its trade failed answer nobody: ended, they
    // tell nothing, read nothing more and report no failure.
    enum class Ends { AtTheHistory, AtATradesLegs, AtAReReadOrdersLegs };
    struct Case {
        const char* name;
        Ends ends;
        const char* asked;
    };
    const Case cases[] = {
        {"the catch-up, at the trade history", Ends::AtTheHistory, "/data/trades"},
        {"the catch-up, at a trade's legs", Ends::AtATradesLegs, "/data/trades"},
        {"a failed trade's order, at its legs", Ends::AtAReReadOrdersLegs, "/data/order/o1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PolyOwnOrdersRig t;
        // The market's fee terms are known: no read of them runs beside.
        GammaMarket known;
        known.conditionId = u"0xc1"_qs;
        t.caches.rememberTerms(known);
        t.listsTradeX1();
        t.venueOrder(u"o1"_qs, "LIVE", "0");
        bool legsAsked = false;
        t.duringLegs = [&] {
            legsAsked = true;
            t.life.end();
        };
        if (c.ends == Ends::AtTheHistory)
            test::polymarket::endLifeOn(
                t.http, t.life, u"GET"_qs, u"/data/trades"_qs,
                FakeHttpResponse::json(R"({"data":[],"next_cursor":"LTE="})"));
        if (c.ends == Ends::AtAReReadOrdersLegs) {
            t.orders->onUserOrder(orderMessage(u"o1"_qs, "4"));
            t.orders->onUserTrade(tradeMessage(u"x1"_qs, u"o1"_qs, "MATCHED"));
        }
        t.updates.clear();
        t.http.forgetRequests();
        const ScopedLogCapture logs(LogLevel::Warn);
        if (c.ends == Ends::AtAReReadOrdersLegs) {
            t.orders->onUserTrade(tradeMessage(u"x1"_qs, u"o1"_qs, "FAILED"));
            ASSERT_TRUE(test::spinUntil([&] { return legsAsked; }));
        } else {
            test::await(t.orders->reconcileOwnStateAsync());
        }
        EXPECT_TRUE(t.updates.isEmpty());
        EXPECT_EQ(t.openReads, 0);
        EXPECT_EQ(test::polymarket::askedPaths(t.http), c.asked);
        EXPECT_EQ(test::str(logs->messages(LogLevel::Error).join(u'\n')), "");
        if (c.ends != Ends::AtAReReadOrdersLegs) {
            EXPECT_EQ(test::str(logs->messages(LogLevel::Warn).join(u'\n')), "");
        }
    }
}

namespace {

/// Whether `u` tells its order working with `left` open.
bool tellsWorking(const StockOrderUpdate& u, const char* left)
{
    return (u.status == StockOrderStatus::Unmatched ||
            u.status == StockOrderStatus::PartiallyMatched) &&
           u.remaining == dec(left);
}

/// The updates of `id` in `updates` that carry a fill.
qsizetype fillsOf(const QList<StockOrderUpdate>& updates, const QString& id)
{
    return std::count_if(updates.cbegin(), updates.cend(), [&](const StockOrderUpdate& u) {
        return u.id == id && !u.fills.isEmpty();
    });
}

} // namespace

TEST(PolyOwnOrdersTest, ACatchUpReadThatFailsIsMadeAgainAndNoFillCarriesFiguresItHasNot)
{
    // o1 (10 shares at 0.50) was told resting with nothing matched; while the channel was
    // down 4 shares of it matched in trade x1 (or all of it, after which it rests no more).
    // The catch-up's read of `failing` fails once; a second pass a second later reads it.
    const struct {
        const char* failing;
        bool matchedInFull;
    } cases[] = {{"trades", false}, {"openOrders", false}, {"order", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.failing);
        PolyOwnOrdersRig t;
        const QString failing = QString::fromLatin1(c.failing);
        if (failing == u"trades"_qs)
            t.http.enqueue(u"GET"_qs, u"/data/trades"_qs, FakeHttpResponse::json("{}", 503));
        t.listsTradeX1();
        if (failing == u"order"_qs)
            t.http.enqueue(u"GET"_qs, u"/data/order/o1"_qs, FakeHttpResponse::json("{}", 503));
        t.venueOrder(u"o1"_qs, c.matchedInFull ? "MATCHED" : "LIVE", c.matchedInFull ? "10" : "4");
        t.orders->onUserOrder(orderMessage(u"o1"_qs, "0"));
        if (!c.matchedInFull)
            t.open = {partlyMatchedO1()};
        t.duringRead = [&t, &failing] {
            t.openFails = failing == u"openOrders"_qs && t.openReads == 1;
        };
        t.updates.clear();
        test::await(t.orders->reconcileOwnStateAsync());
        t.clock.advance(1'000);
        const StockOrderStatus status =
            c.matchedInFull ? StockOrderStatus::Matched : StockOrderStatus::PartiallyMatched;
        const char* left = c.matchedInFull ? "0" : "3.00";
        ASSERT_TRUE(test::spinUntil([&] {
            return fillsOf(t.updates, u"o1"_qs) == 1 && t.updates.last().status == status &&
                   t.updates.last().remaining == dec(left);
        })) << t.updates.size();
        test::spinUntil([] { return false; }, 50);
        EXPECT_EQ(t.reads(failing == u"order"_qs ? u"/data/order/o1"_qs : u"/data/trades"_qs), 2);
        if (failing == u"openOrders"_qs) {
            EXPECT_EQ(t.openReads, 2);
        }
        // No update tells the figures from before the drop, nor any the venue did not give.
        for (const StockOrderUpdate& u : std::as_const(t.updates)) {
            EXPECT_FALSE(tellsWorking(u, "5.00")) << enumName(u.status).toStdString();
            if (!u.fills.isEmpty()) {
                EXPECT_TRUE(u.status == StockOrderStatus::Pending || tellsWorking(u, left) ||
                            u.status == status)
                    << enumName(u.status).toStdString();
            }
        }
        // Read in full: no pass is made again.
        const qsizetype told = t.updates.size();
        t.clock.advance(60'000);
        test::spinUntil([] { return false; }, 50);
        EXPECT_EQ(t.updates.size(), told);
    }
}

TEST(PolyOwnOrdersTest, AFillHeardWhileTheCatchUpReadsIsToldWithoutFiguresUntilTheyAreRead)
{
    // o1 was told resting with nothing matched. While the catch-up reads the open orders the
    // channel tells trade x1 of 4 shares: its first report, whose order's own message was
    // lost (the read then reads o1 alone, for its answer may be older than the match), or a
    // later settlement step of a match the venue counted before the read (its answer holds
    // it).
    const struct {
        const char* status;
        bool readAlone;
    } cases[] = {{"MATCHED", true}, {"MINED", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        PolyOwnOrdersRig t;
        t.http.on(u"GET"_qs, u"/data/trades"_qs, [](const FakeHttpRequest&) {
            return FakeHttpResponse::json(R"({"data":[],"next_cursor":"LTE="})");
        });
        t.venueOrder(u"o1"_qs, "LIVE", "4");
        t.orders->onUserOrder(orderMessage(u"o1"_qs, "0"));
        t.open = {c.readAlone ? openOrder("o1", "0") : partlyMatchedO1()};
        const char* status = c.status;
        t.duringRead = [&t, status] {
            t.orders->onUserTrade(tradeMessage(u"x1"_qs, u"o1"_qs, status));
        };
        t.updates.clear();
        test::await(t.orders->reconcileOwnStateAsync());
        ASSERT_EQ(t.updates.size(), 2);
        // The fill, its order's figures not known.
        EXPECT_EQ(t.updates[0].status, StockOrderStatus::Pending);
        EXPECT_FALSE(t.updates[0].matched.has_value());
        ASSERT_EQ(t.updates[0].fills.size(), 1);
        EXPECT_EQ(t.updates[0].fills[0].id, u"x1"_qs);
        // Then the venue's figures: 4 of the 10 shares matched, 3.00 of stake left.
        EXPECT_TRUE(t.updates[1].fills.isEmpty());
        EXPECT_EQ(t.updates[1].status, StockOrderStatus::PartiallyMatched);
        EXPECT_EQ(t.updates[1].remaining, dec("3.00"));
        EXPECT_EQ(t.reads(u"/data/order/o1"_qs), c.readAlone ? 1 : 0);
        // Caught up: the channel's next fill carries the figures known.
        t.orders->onUserTrade(tradeMessage(u"x2"_qs, u"o1"_qs, "MATCHED"));
        ASSERT_EQ(t.updates.size(), 3);
        EXPECT_EQ(t.updates[2].status, StockOrderStatus::PartiallyMatched);
        // The market's fee terms, asked for by the channel's trades, are answered.
        test::spinUntil([] { return false; }, 50);
    }
}
