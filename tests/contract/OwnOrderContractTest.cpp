// What every exchange adapter answers about its own orders, against each loopback venue: a
// read tells the order whatever became of it, "no such order" only when the venue says so,
// and throws when it could not read; a cancel tells what it took off the book, and nothing
// for an order that had already left it; a placement's status follows its amounts; a read of
// a list (balances, open orders, positions, trades) throws when it got no answer.
#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <vector>

#include <QHash>
#include <QStringList>

#include "base/Error.h"
#include "betdex/stock/BetDexStock.h"
#include "betfair/stock/BetfairStock.h"
#include "common/TestSupport.h"
#include "fakes/venues/BetDexVenue.h"
#include "fakes/venues/BetfairVenue.h"
#include "fakes/venues/PolymarketVenue.h"
#include "net/RestClientBase.h"
#include "polymarket/stock/PolymarketStock.h"
#include "stock/StockCancelReading.h"

using namespace vexlane;
using namespace vexlane::test;
using namespace Qt::StringLiterals;

namespace {

/// The list reads every adapter owes.
enum class ListRead { OpenOrders, Positions, Trades };

/// One venue and what the suite does there through its own controls.
class VenueDriver {
public:
    virtual ~VenueDriver() = default;
    /// A logged-in adapter on `clock`, the market of back() subscribed.
    virtual std::shared_ptr<IStock> logIn(Clock& clock) = 0;
    /// A back of 10 that rests: nothing on the venue's book matches it.
    virtual StockOrderRequest back() = 0;
    /// Matches `stake` more of the order.
    virtual void match(const QString& id, const Decimal& stake) = 0;
    /// The next placement crosses for `stake` as it arrives.
    virtual void crossNext(const Decimal& stake) = 0;
    /// What of the order still works at the venue.
    virtual Decimal working(const QString& id) = 0;
    /// How many cancels the venue received and carried out (or found nothing to cancel).
    virtual qsizetype cancels() const = 0;
    /// How many cancel requests reached the venue, whatever it then did with them.
    virtual qsizetype cancelRequests() = 0;
    /// The venue stops listing a finished order among its current ones, where it does so.
    virtual void retire(const QString& id) { Q_UNUSED(id); }
    /// The venue ends what is left of the order on its own, now.
    virtual void end(const QString& id, fakes::VenueEnd how) = 0;
    /// The venue ends what is left of the order on its own as the next cancel arrives.
    virtual void endAsNextCancelArrives(const QString& id, fakes::VenueEnd how) = 0;
    virtual fakes::VenueFaults& faults() = 0;
    /// The venue's names of the operations that read and cancel one order.
    virtual QString readOp() const = 0;
    virtual QString cancelOp() const = 0;
    /// How many reads of one order the venue received.
    virtual qsizetype reads() = 0;
    /// The venue's name of the balance read, and how many it received.
    virtual QString balanceOp() const = 0;
    virtual qsizetype balanceReads() = 0;
    /// The member whose absence makes a balance answer one with no balance; none where the
    /// venue always answers with one.
    virtual std::optional<QString> balanceKey() const { return std::nullopt; }
    /// The venue's names of the calls of one list read (the first is the read's own; the
    /// others are the reads it goes on to), and how many requests of the call it received.
    virtual QStringList listOps(ListRead read) const = 0;
    virtual qsizetype requestsOf(const QString& op) = 0;
    /// Every call of a positions read of one held market, in the order the read makes them
    /// (each counted by requestsOf).
    virtual QStringList positionOps() const = 0;
    /// An id of the venue's form that it never gave.
    virtual QString unknownId() const = 0;
    /// How often the transport sends one read whose connection drops: a GET goes again once
    /// on a new connection.
    virtual int sendsOfADroppedRead() const { return 2; }
    /// The venue takes back the order's last match (its trade failed to settle) and the
    /// order rests again with it; false, and nothing done, where the venue never does so.
    virtual bool withdrawLastMatch(const QString& id)
    {
        Q_UNUSED(id);
        return false;
    }
    /// The venue holds each order to stay, or not, when the market turns in play.
    virtual bool holdsKeepInPlay() const { return true; }
    /// The venue's next match is counted but not yet settled (its settlement is being tried
    /// again); false, and nothing done, where the venue settles every match as it makes it.
    virtual bool retryNextMatch() { return false; }
    /// Drops the venue's live channel of the account's orders; the adapter connects again.
    virtual void dropOrderStream() = 0;
    /// Connections the venue accepted on that channel so far.
    virtual int orderStreamConnections() = 0;
    /// The reads the adapter makes itself to catch up once that channel is back; none where
    /// the venue tells the orders again on the channel, or tells nothing (a window reads).
    virtual QStringList catchUpOps() const { return {}; }
};

class BetfairDriver final : public VenueDriver {
public:
    BetfairDriver() { m_venue.open(); }
    std::shared_ptr<IStock> logIn(Clock& clock) override
    {
        std::shared_ptr<BetfairStock> stock = m_venue.adapter(&clock);
        EXPECT_TRUE(await(stock->loginAsync({})));
        await(stock->subscribeMarketsAsync({u"1.201"_s}, {}));
        return stock;
    }
    StockOrderRequest back() override
    {
        StockOrderRequest r;
        r.marketId = u"1.201"_s;
        r.runnerId = u"1.201/101"_s;
        r.price = dec("3");
        r.size = dec("10");
        return r;
    }
    void match(const QString& id, const Decimal& stake) override { m_venue.fill(id, stake); }
    void crossNext(const Decimal& stake) override { m_venue.matchNextPlacementInPart(stake); }
    Decimal working(const QString& id) override
    {
        const fakes::BetfairVenue::Bet* bet = m_venue.bet(id);
        return bet ? bet->remaining() : Decimal();
    }
    qsizetype cancels() const override { return m_venue.cancels().size(); }
    qsizetype cancelRequests() override
    {
        return requestsTo(m_venue.http(), fakes::BetfairVenue::betting(cancelOp()));
    }
    void retire(const QString& id) override { m_venue.clear(id); }
    void end(const QString& id, fakes::VenueEnd how) override { m_venue.end(id, how); }
    void endAsNextCancelArrives(const QString& id, fakes::VenueEnd how) override
    {
        m_venue.endAsNextCancelArrives(id, how);
    }
    fakes::VenueFaults& faults() override { return m_venue.faults(); }
    QString readOp() const override { return u"listCurrentOrders"_s; }
    QString cancelOp() const override { return u"cancelOrders"_s; }
    qsizetype reads() override
    {
        return requestsTo(m_venue.http(), fakes::BetfairVenue::betting(readOp()));
    }
    QString unknownId() const override { return u"499999999999"_s; }
    QStringList listOps(ListRead read) const override
    {
        // Positions are the matched bets of the current orders.
        return {read == ListRead::Trades ? u"listClearedOrders"_s : u"listCurrentOrders"_s};
    }
    qsizetype requestsOf(const QString& op) override
    {
        return requestsTo(m_venue.http(), fakes::BetfairVenue::betting(op));
    }
    QStringList positionOps() const override
    {
        return {u"listCurrentOrders"_s, u"listMarketCatalogue"_s, u"listMarketProfitAndLoss"_s};
    }
    int sendsOfADroppedRead() const override { return 1; } // reads are POSTs
    void dropOrderStream() override { m_venue.dropStream(); }
    int orderStreamConnections() override { return m_venue.stream().connectionCount(); }
    QString balanceOp() const override { return u"getAccountFunds"_s; }
    qsizetype balanceReads() override
    {
        return requestsTo(m_venue.http(), fakes::BetfairVenue::account(balanceOp()));
    }

    static qsizetype requestsTo(const fakes::FakeHttpServer& http, const QString& path)
    {
        return std::count_if(
            http.requests().cbegin(), http.requests().cend(),
            [&](const fakes::FakeHttpRequest& r) { return r.path.startsWith(path); });
    }

private:
    fakes::BetfairVenue m_venue;
};

class BetDexDriver final : public VenueDriver {
public:
    BetDexDriver() { m_venue.open(); }
    std::shared_ptr<IStock> logIn(Clock& clock) override
    {
        std::shared_ptr<betdex::BetDexStock> stock = m_venue.adapter(&clock);
        EXPECT_TRUE(await(stock->loginAsync({})));
        await(stock->subscribeMarketsAsync({u"mkt-1"_s}, {}));
        return stock;
    }
    StockOrderRequest back() override
    {
        StockOrderRequest r;
        r.marketId = u"mkt-1"_s;
        r.runnerId = u"out-1"_s;
        r.price = dec("2.14");
        r.size = dec("10");
        return r;
    }
    void match(const QString& id, const Decimal& stake) override { m_venue.fill(id, stake); }
    void crossNext(const Decimal& stake) override { m_venue.matchNextPlacementInPart(stake); }
    Decimal working(const QString& id) override
    {
        const fakes::BetDexVenue::Order* order = m_venue.order(id);
        return order ? order->unmatched() : Decimal();
    }
    qsizetype cancels() const override { return m_venue.cancels().size(); }
    qsizetype cancelRequests() override
    {
        return std::count_if(m_venue.http().requests().cbegin(), m_venue.http().requests().cend(),
                             [](const fakes::FakeHttpRequest& r) {
                                 return r.method == u"POST"_s && r.path.endsWith(u"/cancel"_s);
                             });
    }
    void end(const QString& id, fakes::VenueEnd how) override { m_venue.end(id, how); }
    void endAsNextCancelArrives(const QString& id, fakes::VenueEnd how) override
    {
        m_venue.endAsNextCancelArrives(id, how);
    }
    fakes::VenueFaults& faults() override { return m_venue.faults(); }
    QString readOp() const override { return u"order"_s; }
    QString cancelOp() const override { return u"cancel"_s; }
    qsizetype reads() override
    {
        return std::count_if(m_venue.http().requests().cbegin(), m_venue.http().requests().cend(),
                             [](const fakes::FakeHttpRequest& r) {
                                 return r.method == u"GET"_s && r.path.startsWith(u"/orders/"_s);
                             });
    }
    QString unknownId() const override { return u"ord-999"_s; }
    QStringList listOps(ListRead read) const override
    {
        switch (read) {
        case ListRead::OpenOrders:
            return {u"openOrders"_s};
        case ListRead::Positions:
            return {u"positions"_s, u"market"_s}; // then each held market
        case ListRead::Trades:
            break;
        }
        return {u"trades"_s};
    }
    QStringList positionOps() const override { return {u"positions"_s, u"market"_s}; }
    qsizetype requestsOf(const QString& op) override
    {
        static const QHash<QString, QString> paths{
            {u"openOrders"_s, u"/orders"_s},
            {u"positions"_s,
             u"/wallets/"_s + QLatin1String(fakes::BetDexVenue::kWalletId) + u"/positions-all"_s},
            {u"market"_s, u"/markets/mkt-1"_s},
            {u"trades"_s, u"/trades"_s}};
        const QString path = paths.value(op);
        return std::count_if(m_venue.http().requests().cbegin(), m_venue.http().requests().cend(),
                             [&](const fakes::FakeHttpRequest& r) {
                                 return r.method == u"GET"_s && r.path == path;
                             });
    }
    QString balanceOp() const override { return u"wallet"_s; }
    qsizetype balanceReads() override
    {
        const QString wallet = u"/wallets/"_s + QLatin1String(fakes::BetDexVenue::kWalletId);
        return std::count_if(m_venue.http().requests().cbegin(), m_venue.http().requests().cend(),
                             [&](const fakes::FakeHttpRequest& r) { return r.path == wallet; });
    }
    std::optional<QString> balanceKey() const override { return u"balances"_s; }
    void dropOrderStream() override { m_venue.dropStream(); }
    int orderStreamConnections() override { return m_venue.stream().connectionCount(); }

private:
    fakes::BetDexVenue m_venue;
};

class PolymarketDriver final : public VenueDriver {
public:
    PolymarketDriver() { m_venue.open(); }
    std::shared_ptr<IStock> logIn(Clock& clock) override
    {
        std::shared_ptr<PolymarketStock> stock = m_venue.adapter(&clock);
        EXPECT_TRUE(await(stock->loginAsync({})));
        await(stock->subscribeMarketsAsync({fakes::PolymarketVenue::moneylineId()}, {}));
        EXPECT_TRUE(spinUntil([&] { return m_venue.userChannel().openConnectionCount() == 1; }));
        return stock;
    }
    StockOrderRequest back() override
    {
        // At 2.5 a share costs 0.4: 10 staked buy 25 shares.
        StockOrderRequest r;
        r.marketId = fakes::PolymarketVenue::moneylineId();
        r.runnerId = m_venue.markets()[0].tokens[0].id;
        r.price = dec("2.5");
        r.size = dec("10");
        return r;
    }
    void match(const QString& id, const Decimal& stake) override
    {
        m_venue.fill(id, stake * kSharesPerStake);
    }
    void crossNext(const Decimal& stake) override
    {
        m_venue.matchNextPlacementInPart(stake * kSharesPerStake);
    }
    Decimal working(const QString& id) override
    {
        const fakes::PolymarketVenue::Order* order = m_venue.order(id);
        return order ? order->open() / kSharesPerStake : Decimal();
    }
    qsizetype cancels() const override { return m_venue.cancels().size(); }
    qsizetype cancelRequests() override
    {
        return std::count_if(m_venue.clob().requests().cbegin(), m_venue.clob().requests().cend(),
                             [](const fakes::FakeHttpRequest& r) {
                                 return r.method == u"DELETE"_s && r.path == u"/order"_s;
                             });
    }
    void end(const QString& id, fakes::VenueEnd how) override { m_venue.end(id, how); }
    void endAsNextCancelArrives(const QString& id, fakes::VenueEnd how) override
    {
        m_venue.endAsNextCancelArrives(id, how);
    }
    fakes::VenueFaults& faults() override { return m_venue.faults(); }
    QString readOp() const override { return u"readOrder"_s; }
    QString cancelOp() const override { return u"cancel"_s; }
    qsizetype reads() override
    {
        return BetfairDriver::requestsTo(m_venue.clob(), u"/data/order/"_s);
    }
    QString unknownId() const override { return u"0x"_s + QString(64, u'e'); }
    QStringList listOps(ListRead read) const override
    {
        switch (read) {
        case ListRead::OpenOrders:
            return {u"openOrders"_s};
        case ListRead::Positions:
            return {u"positions"_s, u"closedPositions"_s};
        case ListRead::Trades:
            break;
        }
        return {u"trades"_s};
    }
    QStringList positionOps() const override { return {u"positions"_s, u"closedPositions"_s}; }
    qsizetype requestsOf(const QString& op) override
    {
        if (op == u"positions"_s)
            return BetfairDriver::requestsTo(m_venue.data(), u"/positions"_s);
        if (op == u"closedPositions"_s)
            return BetfairDriver::requestsTo(m_venue.data(), u"/closed-positions"_s);
        return BetfairDriver::requestsTo(m_venue.clob(), op == u"openOrders"_s ? u"/data/orders"_s
                                                                               : u"/data/trades"_s);
    }
    QString balanceOp() const override { return u"balance"_s; }
    qsizetype balanceReads() override
    {
        return BetfairDriver::requestsTo(m_venue.clob(), u"/balance-allowance"_s);
    }
    std::optional<QString> balanceKey() const override { return u"balance"_s; }

    bool withdrawLastMatch(const QString& id) override
    {
        Q_UNUSED(id);
        m_venue.failTrade(m_venue.tradeIds().constLast());
        return true;
    }
    bool holdsKeepInPlay() const override { return false; }
    bool retryNextMatch() override
    {
        m_venue.faults().retryNextTrade();
        return true;
    }
    void dropOrderStream() override { m_venue.dropUserChannel(); }
    int orderStreamConnections() override { return m_venue.userChannel().connectionCount(); }
    QStringList catchUpOps() const override
    {
        return {u"trades"_s, u"openOrders"_s, u"readOrder"_s};
    }

private:
    inline static const Decimal kSharesPerStake = dec("2.5");
    fakes::PolymarketVenue m_venue;
};

/// What a cancel's answer says: its status, what had matched, and what this cancel took
/// (absent: not said).
struct Split {
    StockOrderStatus status;
    std::optional<const char*> matched;
    std::optional<const char*> closed;
};

/// One venue and what its cancels say, per kind of order cancelled.
struct VenueCase {
    const char* name;
    std::function<std::unique_ptr<VenueDriver>()> make;
    Split resting;
    Split partlyMatched;
    Split fullyMatched;
    Split alreadyCancelled;
};

void PrintTo(const VenueCase& venue, std::ostream* out)
{
    *out << venue.name;
}

class OwnOrderContract : public testing::TestWithParam<VenueCase> {
protected:
    OwnOrderContract() : driver(GetParam().make()) { logIn(); }
    /// A new adapter on the venue, which has met none of the orders so far.
    void logIn()
    {
        if (stock)
            stock->dispose();
        stock = driver->logIn(clock);
        QObject::connect(stock.get(), &IStock::orderUpdated,
                         [this](const StockOrderUpdate& u) { updates.append(u); });
    }
    ~OwnOrderContract() override
    {
        stock->dispose();
        stock.reset();
        clock.settle();
        driver.reset();
        spinUntil([] { return false; }, 20);
    }

    /// Places back() and checks the venue took it.
    QString place()
    {
        const StockOrderPtr placed = await(stock->placeOrderAsync(driver->back(), {}));
        EXPECT_FALSE(placed->id.isEmpty()) << placed->error.toStdString();
        return placed->id;
    }
    /// Matches `stake` of the order and waits until the adapter heard that `left` is open.
    void matchHeard(const QString& id, const char* stake, const char* left)
    {
        driver->match(id, dec(stake));
        ASSERT_TRUE(spinUntil([&] {
            return std::any_of(updates.cbegin(), updates.cend(), [&](const StockOrderUpdate& u) {
                return u.id == id && u.remaining == dec(left);
            });
        })) << "the adapter never heard of the match";
    }
    StockOrderPtr read(const QString& id) { return await(stock->getOrderAsync(id, {})); }

    /// A way the venue's answer to its next `op` goes astray.
    struct Fault {
        const char* name;
        std::function<void()> arm;
        bool timesOut; ///< the clock must pass the time-out for the call to end
    };
    enum class Astray { Lost502, Refused503, Dropped, TimedOut };
    std::vector<Fault> faultsOf(const QString& op, std::initializer_list<Astray> kinds)
    {
        std::vector<Fault> out;
        for (const Astray kind : kinds) {
            switch (kind) {
            case Astray::Lost502:
                out.push_back(
                    {"answered 502", [this, op] { driver->faults().loseNext(op); }, false});
                break;
            case Astray::Refused503:
                out.push_back(
                    {"answered 503", [this, op] { driver->faults().failNext(op); }, false});
                break;
            case Astray::Dropped:
                out.push_back(
                    {"connection dropped",
                     [this, op] { driver->faults().dropNext(op, driver->sendsOfADroppedRead()); },
                     false});
                break;
            case Astray::TimedOut:
                out.push_back(
                    {"timed out", [this, op] { driver->faults().holdNext(op, 600'000); }, true});
                break;
            }
        }
        return out;
    }
    /// Awaits `call` once the venue received it (`received` above `before`), moving the clock
    /// past the time-out first where `fault` needs it.
    template <typename T>
    T awaitAstray(QCoro::Task<T> call, const Fault& fault,
                  const std::function<qsizetype()>& received, qsizetype before)
    {
        EXPECT_TRUE(spinUntil([&] { return received() > before; }));
        if (fault.timesOut)
            clock.advance(RestClientBase::kDefaultTimeout.count() + 1'000);
        return await(std::move(call));
    }
    StockOrderPtr cancel(const QString& id) { return await(stock->cancelOrderAsync(id, {})); }
    /// Runs the event loop and moves the clock on (reconnect back-offs, retry waits),
    /// `spanMs` of it at most, until `done`.
    bool onTheClockUntil(const std::function<bool()>& done, qint64 spanMs = 120'000)
    {
        for (qint64 moved = 0; moved <= spanMs; moved += 250) {
            if (spinUntil(done, 20))
                return true;
            clock.advance(250);
        }
        return done();
    }

    FakeClock clock{QDateTime::currentDateTimeUtc()};
    ScopedLogCapture logs{LogLevel::Warn};
    std::unique_ptr<VenueDriver> driver;
    std::shared_ptr<IStock> stock;
    QList<StockOrderUpdate> updates;
};

TEST_P(OwnOrderContract, AReadTellsWhatBecameOfTheOrderAndNoSuchOrderOnlyWhenTheVenueHasNone)
{
    const QString resting = place();
    const QString matched = place();
    matchHeard(matched, "10", "0");
    const QString cancelled = place();
    ASSERT_EQ(cancel(cancelled)->status, StockOrderStatus::Cancelled);
    driver->retire(cancelled);
    driver->retire(matched);

    const struct {
        const char* name;
        QString id;
        StockOrderStatus status;
        const char* matched;
        const char* remaining;
    } cases[] = {
        {"resting", resting, StockOrderStatus::Unmatched, "0", "10"},
        {"matched", matched, StockOrderStatus::Matched, "10", "0"},
        {"cancelled", cancelled, StockOrderStatus::Cancelled, "0", "0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const StockOrderPtr order = read(c.id);
        EXPECT_EQ(order->id, c.id);
        EXPECT_EQ(order->status, c.status);
        EXPECT_EQ(order->size, dec("10"));
        EXPECT_EQ(order->matched.value_or(Decimal()), dec(c.matched));
        EXPECT_EQ(order->remaining, dec(c.remaining));
    }
    const StockOrderPtr none = read(driver->unknownId());
    EXPECT_TRUE(none->id.isEmpty());
    EXPECT_EQ(none->status, StockOrderStatus::Failed);
}

TEST_P(OwnOrderContract, AReadThatFailsThrowsAndIsNeverTakenForNoSuchOrder)
{
    const QString id = place();
    using enum Astray;
    for (const Fault& f : faultsOf(driver->readOp(), {Lost502, Refused503, Dropped, TimedOut})) {
        SCOPED_TRACE(f.name);
        f.arm();
        const qsizetype before = driver->reads();
        EXPECT_THROW(awaitAstray(
                         stock->getOrderAsync(id, {}), f, [&] { return driver->reads(); }, before),
                     Error);
        // The order was there all along.
        const StockOrderPtr again = read(id);
        EXPECT_EQ(again->id, id);
        EXPECT_EQ(again->status, StockOrderStatus::Unmatched);
    }
    EXPECT_EQ(driver->working(id), dec("10"));
}

TEST_P(OwnOrderContract, ACancelTellsTheSplitOnlyWhereTheVenueTellsIt)
{
    const VenueCase& venue = GetParam();
    const struct {
        const char* name;
        std::function<void(const QString&)> before;
        const Split& expected;
    } cases[] = {
        {"resting", [](const QString&) {}, venue.resting},
        {"partly matched", [&](const QString& id) { matchHeard(id, "4", "6"); },
         venue.partlyMatched},
        {"fully matched", [&](const QString& id) { matchHeard(id, "10", "0"); },
         venue.fullyMatched},
        {"already cancelled",
         [&](const QString& id) {
             ASSERT_EQ(cancel(id)->status, StockOrderStatus::Cancelled);
             driver->retire(id);
         },
         venue.alreadyCancelled},
        {"already cancelled, by an adapter that never met it",
         [&](const QString& id) {
             ASSERT_EQ(cancel(id)->status, StockOrderStatus::Cancelled);
             driver->retire(id);
             logIn();
         },
         venue.alreadyCancelled},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString id = place();
        c.before(id);
        const qsizetype sent = driver->cancels();
        const StockOrderPtr answer = cancel(id);
        EXPECT_EQ(driver->cancels(), sent + 1);
        EXPECT_EQ(driver->working(id), Decimal());
        EXPECT_EQ(answer->id, id);
        EXPECT_EQ(answer->status, c.expected.status);
        EXPECT_EQ(answer->matched.has_value(), c.expected.matched.has_value());
        if (c.expected.matched) {
            EXPECT_EQ(answer->matched, dec(*c.expected.matched));
        }
        EXPECT_EQ(answer->closed.has_value(), c.expected.closed.has_value());
        if (c.expected.closed) {
            EXPECT_EQ(answer->closed, dec(*c.expected.closed));
        }
    }
}

TEST_P(OwnOrderContract, ACancelOfAnOrderTheVenueEndedOnItsOwnTookNothing)
{
    using fakes::VenueEnd;
    // Whether the adapter heard of the end before its cancel went, and what had matched.
    enum class When { Heard, AsTheCancelArrives, NeverMet };
    const struct {
        const char* name;
        VenueEnd how;
        When when;
        const char* matchedBefore;
    } cases[] = {
        {"lapsed", VenueEnd::Lapse, When::Heard, "0"},
        {"cancelled by another client", VenueEnd::OtherClient, When::Heard, "0"},
        {"lapsed as the cancel arrives", VenueEnd::Lapse, When::AsTheCancelArrives, "0"},
        {"cancelled by another client as the cancel arrives", VenueEnd::OtherClient,
         When::AsTheCancelArrives, "0"},
        {"matched in part, then lapsed as the cancel arrives", VenueEnd::Lapse,
         When::AsTheCancelArrives, "4"},
        {"cancelled by another client, by an adapter that never met it", VenueEnd::OtherClient,
         When::NeverMet, "0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString id = place();
        if (dec(c.matchedBefore) > Decimal())
            matchHeard(id, c.matchedBefore, "6");
        if (c.when == When::AsTheCancelArrives) {
            driver->endAsNextCancelArrives(id, c.how);
        } else {
            driver->end(id, c.how);
            ASSERT_TRUE(spinUntil([&] {
                return std::any_of(
                    updates.cbegin(), updates.cend(),
                    [&](const StockOrderUpdate& u) { return u.id == id && !isResting(u.status); });
            })) << "the adapter never heard of the end";
            EXPECT_EQ(driver->working(id), Decimal());
            if (c.when == When::NeverMet)
                logIn();
        }
        const qsizetype sent = driver->cancels();
        const StockOrderPtr answer = cancel(id);
        EXPECT_EQ(driver->cancels(), sent + 1);
        EXPECT_EQ(driver->working(id), Decimal());
        EXPECT_EQ(answer->id, id);
        // No longer working, not a refusal, and nothing of it taken by this cancel.
        EXPECT_FALSE(isResting(answer->status)) << enumName(answer->status).toStdString();
        EXPECT_NE(answer->status, StockOrderStatus::Failed) << answer->error.toStdString();
        EXPECT_EQ(answer->errorCode, QString());
        EXPECT_EQ(answer->closed, std::optional<Decimal>(Decimal()));
        EXPECT_EQ(answer->remaining, std::optional<Decimal>(Decimal()));
        EXPECT_EQ(answer->matched, std::optional<Decimal>(dec(c.matchedBefore)));
        if (dec(c.matchedBefore).isZero()) {
            EXPECT_EQ(answer->status, StockOrderStatus::Cancelled);
        }
    }
}

TEST_P(OwnOrderContract, ACancelWhoseAnswerIsLostIsNeverTakenForDoneNorForRefused)
{
    using enum Astray;
    for (const Fault& f : faultsOf(driver->cancelOp(), {Lost502, TimedOut})) {
        SCOPED_TRACE(f.name);
        const QString id = place();
        // The venue cancels the order, and its answer never arrives.
        f.arm();
        const qsizetype before = driver->cancels();
        // Told as lost, never thrown: a throw or a code of the venue's reads as refused.
        const StockOrderPtr answer = awaitAstray(
            stock->cancelOrderAsync(id, {}), f, [&] { return driver->cancels(); }, before);
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->status, StockOrderStatus::Failed);
        EXPECT_EQ(answer->errorCode, StockOrder::kUnknownError);
        EXPECT_FALSE(answer->error.isEmpty());
        EXPECT_EQ(driver->working(id), Decimal());
        // A read tells what became of it.
        EXPECT_EQ(read(id)->status, StockOrderStatus::Cancelled);
    }
}

TEST_P(OwnOrderContract, ACancelWhoseCallerStopsWaitingAfterItWentOutIsUnconfirmed)
{
    // The caller's token ends the wait once the cancel is on its way: whatever the venue
    // did with it, no answer tells, so it is neither done nor refused.
    const struct {
        const char* name;
        bool carriedOut; ///< the venue cancels the order; else it does nothing and says so
    } cases[] = {{"the venue cancelled it", true}, {"the venue refused it", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString id = place();
        if (!c.carriedOut)
            driver->faults().failNext(driver->cancelOp());
        driver->faults().holdNext(driver->cancelOp(), 600'000);
        const qsizetype sent = driver->cancelRequests();
        const qsizetype carried = driver->cancels();
        CancellationSource caller;
        QCoro::Task<StockOrderPtr> call = stock->cancelOrderAsync(id, caller.token());
        ASSERT_TRUE(spinUntil([&] { return driver->cancelRequests() > sent; }));
        caller.cancel();
        const StockOrderPtr answer = await(std::move(call));
        ASSERT_TRUE(answer);
        EXPECT_EQ(driver->cancelRequests(), sent + 1);
        EXPECT_EQ(driver->cancels(), carried + (c.carriedOut ? 1 : 0));
        EXPECT_EQ(answer->status, StockOrderStatus::Failed);
        EXPECT_EQ(answer->errorCode, StockOrder::kUnknownError);
        EXPECT_FALSE(answer->error.isEmpty());
        EXPECT_TRUE(StockCancelReading::of(answer).unconfirmed());
        // A read tells what the venue did.
        EXPECT_EQ(driver->working(id), c.carriedOut ? Decimal() : dec("10"));
        EXPECT_EQ(read(id)->status,
                  c.carriedOut ? StockOrderStatus::Cancelled : StockOrderStatus::Unmatched);
    }
}

TEST_P(OwnOrderContract, ABalanceReadWithoutAnAnswerThrowsAndOneAnsweredWithNoBalanceIsEmpty)
{
    const QString op = driver->balanceOp();
    const QList<StockBalance> held = await(stock->getBalancesAsync({}));
    ASSERT_EQ(held.size(), 1);
    using enum Astray;
    for (const Fault& f : faultsOf(op, {Lost502, Refused503, TimedOut})) {
        SCOPED_TRACE(f.name);
        f.arm();
        const qsizetype before = driver->balanceReads();
        EXPECT_THROW(
            awaitAstray(
                stock->getBalancesAsync({}), f, [&] { return driver->balanceReads(); }, before),
            Error);
        EXPECT_EQ(await(stock->getBalancesAsync({})), held);
    }
    if (const std::optional<QString> key = driver->balanceKey()) {
        driver->faults().stripNext(op, *key);
        EXPECT_TRUE(await(stock->getBalancesAsync({})).isEmpty());
    }
}

/// How many entries a list read of `stock` answered.
QCoro::Task<qsizetype> listed(std::shared_ptr<IStock> stock, ListRead read)
{
    switch (read) {
    case ListRead::OpenOrders:
        co_return (co_await stock->getOpenOrdersAsync({})).size();
    case ListRead::Positions:
        co_return (co_await stock->getPositionsAsync({})).size();
    case ListRead::Trades:
        break;
    }
    co_return (co_await stock->getTradeHistoryAsync(50, {})).size();
}

TEST_P(OwnOrderContract, AListReadWithoutAnAnswerThrowsAndOneAnsweredWithNoneIsEmpty)
{
    const struct {
        const char* name;
        ListRead read;
    } reads[] = {{"open orders", ListRead::OpenOrders},
                 {"positions", ListRead::Positions},
                 {"trade history", ListRead::Trades}};
    // Nothing held yet: each venue answers with none, which is no failure.
    for (const auto& r : reads) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(await(listed(stock, r.read)), 0);
    }
    // An order rests with part of it matched: the wallet holds a position.
    const QString id = place();
    matchHeard(id, "4", "6");
    using enum Astray;
    for (const auto& r : reads) {
        const qsizetype held = await(listed(stock, r.read));
        if (r.read != ListRead::Trades) {
            EXPECT_GT(held, 0) << r.name;
        }
        for (const QString& op : driver->listOps(r.read)) {
            for (const Fault& f : faultsOf(op, {Lost502, Refused503, Dropped, TimedOut})) {
                SCOPED_TRACE(std::string(r.name) + ", " + op.toStdString() + ", " + f.name);
                f.arm();
                const qsizetype before = driver->requestsOf(op);
                EXPECT_THROW(
                    awaitAstray(
                        listed(stock, r.read), f, [&] { return driver->requestsOf(op); }, before),
                    Error);
                // Nothing was lost at the venue: the next read lists it all again.
                EXPECT_EQ(await(listed(stock, r.read)), held);
            }
        }
    }
    EXPECT_EQ(driver->working(id), dec("6"));
}

TEST_P(OwnOrderContract, AnAdapterEndedWhileItsPositionsReadWaitsEndsItDisposedAndReadsNoMore)
{
    const QString id = place();
    matchHeard(id, "4", "6");
    const QStringList ops = driver->positionOps();
    for (qsizetype at = 0; at < ops.size(); ++at) {
        SCOPED_TRACE(ops[at].toStdString());
        if (!stock)
            logIn();
        QHash<QString, qsizetype> before;
        for (const QString& op : ops)
            before.insert(op, driver->requestsOf(op));
        // The adapter ends while the venue answers: the read is left waiting on it.
        driver->faults().beforeAnswer(ops[at], [this] { stock.reset(); });
        QCoro::Task<QList<StockPositionPtr>> reading = stock->getPositionsAsync({});
        EXPECT_THROW(await(std::move(reading)), ObjectDisposedException);
        EXPECT_EQ(stock, nullptr);
        // The read asked the venue up to the call it waited on, and nothing after it.
        for (qsizetype i = 0; i < ops.size(); ++i)
            EXPECT_EQ(driver->requestsOf(ops[i]), before.value(ops[i]) + (i <= at ? 1 : 0))
                << ops[i].toStdString();
    }
    logIn();
    EXPECT_EQ(await(stock->getPositionsAsync({})).size(), 1);
    EXPECT_EQ(driver->working(id), dec("6"));
}

TEST_P(OwnOrderContract, APlacementThatCrossedInPartIsPartlyMatched)
{
    driver->crossNext(dec("4"));
    const StockOrderPtr placed = await(stock->placeOrderAsync(driver->back(), {}));
    ASSERT_FALSE(placed->id.isEmpty()) << placed->error.toStdString();
    EXPECT_EQ(placed->status, StockOrderStatus::PartiallyMatched);
    EXPECT_EQ(placed->matched, dec("4"));
    EXPECT_EQ(placed->remaining, dec("6"));
    EXPECT_EQ(driver->working(placed->id), dec("6"));
}

constexpr auto kCancelled = StockOrderStatus::Cancelled;
TEST_P(OwnOrderContract, AFillTheVenueTakesBackIsWithdrawnOnceWithTheOrdersFigures)
{
    // The adapter reads the order again after the take-back, or that read fails (a 503): the
    // figures it tells are the venue's all the same.
    for (const bool readFails : {false, true}) {
        SCOPED_TRACE(readFails ? "the read after the take-back fails" : "read after it");
        updates.clear();
        const QString id = place();
        matchHeard(id, "4", "6");
        QString tradeId;
        for (const StockOrderUpdate& u : std::as_const(updates))
            if (u.id == id && !u.fills.isEmpty())
                tradeId = u.fills.constLast().id;
        if (readFails)
            driver->faults().failNext(driver->readOp());
        const qsizetype reads = driver->reads();
        const bool withdraws = driver->withdrawLastMatch(id);
        const auto withdrawals = [&] {
            return std::count_if(updates.cbegin(), updates.cend(),
                                 [](const StockOrderUpdate& u) { return !u.withdrawn.isEmpty(); });
        };
        if (!withdraws) {
            // A venue that never takes a match back: the fill stands, and no update withdraws.
            spinUntil([] { return false; }, 60);
            EXPECT_EQ(withdrawals(), 0);
            EXPECT_EQ(read(id)->matched, dec("4"));
            return;
        }
        ASSERT_FALSE(tradeId.isEmpty());
        ASSERT_TRUE(spinUntil([&] { return withdrawals() > 0; }));
        spinUntil([] { return false; }, 60);
        ASSERT_EQ(withdrawals(), 1);
        EXPECT_EQ(driver->reads(), reads + 1);
        const StockOrderUpdate back =
            *std::find_if(updates.cbegin(), updates.cend(),
                          [](const StockOrderUpdate& u) { return !u.withdrawn.isEmpty(); });
        // The update that withdraws carries the venue's figures: the whole stake rests again.
        EXPECT_EQ(back.id, id);
        EXPECT_EQ(back.withdrawn, QStringList{tradeId});
        EXPECT_TRUE(back.fills.isEmpty());
        EXPECT_EQ(back.status, StockOrderStatus::Unmatched);
        EXPECT_EQ(back.remaining, dec("10"));
        EXPECT_EQ(back.matched.value_or(Decimal()), Decimal());
        EXPECT_EQ(driver->working(id), dec("10"));
        const StockOrderPtr order = read(id);
        EXPECT_EQ(order->matched.value_or(Decimal()), Decimal());
        EXPECT_EQ(order->remaining, dec("10"));
    }
}

TEST_P(OwnOrderContract, AFillTheVenueHasNotSettledCountsFromItsFirstReportUntilItFails)
{
    const QString id = place();
    if (!driver->retryNextMatch())
        GTEST_SKIP() << "the venue settles every match as it makes it";
    matchHeard(id, "4", "6");
    spinUntil([] { return false; }, 60);
    // Raised once, listed by the history, counted by the order's figures: alike everywhere.
    QStringList fills;
    for (const StockOrderUpdate& u : std::as_const(updates))
        for (const StockOrderTrade& f : u.fills)
            if (u.id == id)
                fills.append(f.id);
    ASSERT_EQ(fills.size(), 1);
    const auto listed = [&] {
        const QList<StockTradePtr> history = await(stock->getTradeHistoryAsync(50, {}));
        return std::any_of(history.cbegin(), history.cend(), [&](const StockTradePtr& t) {
            return t->id == fills.first() && t->size == dec("4");
        });
    };
    EXPECT_TRUE(listed());
    EXPECT_EQ(read(id)->matched, dec("4"));

    ASSERT_TRUE(driver->withdrawLastMatch(id));
    const auto withdrawals = [&] {
        return std::count_if(updates.cbegin(), updates.cend(),
                             [](const StockOrderUpdate& u) { return !u.withdrawn.isEmpty(); });
    };
    ASSERT_TRUE(spinUntil([&] { return withdrawals() > 0; }));
    spinUntil([] { return false; }, 60);
    EXPECT_EQ(withdrawals(), 1);
    EXPECT_FALSE(listed());
    EXPECT_EQ(read(id)->remaining, dec("10"));
}

// A read that failed is read again; the figures it would bring are never guessed. The
// channel of the own orders drops, the venue matches the order in full meanwhile, and one read
// the adapter makes to catch up fails (a 503): no update tells the order working after that,
// and an adapter that catches up itself tells the fill and the order matched in full, with no
// other rejoin.
TEST_P(OwnOrderContract, ACatchUpReadThatFailsIsMadeAgainAndNoFigureIsGuessed)
{
    QStringList ops = driver->catchUpOps();
    const bool catchesUp = !ops.isEmpty();
    if (!catchesUp)
        ops.append(QString()); // the rejoin alone
    for (const QString& op : std::as_const(ops)) {
        SCOPED_TRACE(op.toStdString());
        const QString id = place();
        ASSERT_FALSE(id.isEmpty());
        // What the channel tells of the placement is in before it drops.
        ASSERT_TRUE(spinUntil([&] {
            return std::any_of(updates.cbegin(), updates.cend(),
                               [&](const StockOrderUpdate& u) { return u.id == id; });
        }));
        spinUntil([] { return false; }, 50);
        const qsizetype from = updates.size();
        const int connections = driver->orderStreamConnections();
        if (!op.isEmpty())
            driver->faults().failNext(op);
        driver->dropOrderStream();
        driver->match(id, dec("10"));
        ASSERT_TRUE(
            onTheClockUntil([&] { return driver->orderStreamConnections() > connections; }));
        const auto told = [&] {
            Decimal filled;
            bool matched = false;
            for (qsizetype i = from; i < updates.size(); ++i) {
                const StockOrderUpdate& u = updates[i];
                if (u.id != id)
                    continue;
                for (const StockOrderTrade& fill : u.fills)
                    filled += stock->orderTermsOf(fill.size, fill.price, driver->back().price);
                matched =
                    matched || (u.status == StockOrderStatus::Matched && u.remaining.sign() == 0);
            }
            return matched && (filled - dec("10")).abs() < dec("0.01");
        };
        if (catchesUp) {
            EXPECT_TRUE(onTheClockUntil(told)) << "the order was never told matched with its fill";
        } else {
            onTheClockUntil([] { return false; }, 5'000);
        }
        for (qsizetype i = from; i < updates.size(); ++i) {
            const StockOrderUpdate& u = updates[i];
            if (u.id != id)
                continue;
            EXPECT_FALSE((u.status == StockOrderStatus::Unmatched ||
                          u.status == StockOrderStatus::PartiallyMatched) &&
                         u.remaining.sign() > 0)
                << "update " << i << " tells " << enumName(u.status).toStdString() << " with "
                << u.remaining.toString().toStdString() << " left";
        }
        EXPECT_EQ(driver->orderStreamConnections(), connections + 1);
        EXPECT_EQ(driver->working(id), Decimal());
    }
}

TEST_P(OwnOrderContract, AnOrdersKeepInPlayIsTheOneTheVenueHoldsItWith)
{
    // Told in the venue's word wherever it is told (an adapter that never placed the order
    // reads it the same), never guessed where the venue holds no such choice.
    QHash<QString, bool> sent;
    for (const bool keep : {true, false}) {
        StockOrderRequest request = driver->back();
        request.keepInPlay = keep;
        const StockOrderPtr placed = await(stock->placeOrderAsync(request, {}));
        ASSERT_FALSE(placed->id.isEmpty()) << placed->error.toStdString();
        sent.insert(placed->id, keep);
    }
    const auto held = [&](const QString& id) {
        return driver->holdsKeepInPlay() ? std::optional<bool>(sent.value(id)) : std::nullopt;
    };
    logIn();
    const QList<StockOrderPtr> open = await(stock->getOpenOrdersAsync({}));
    for (auto it = sent.cbegin(); it != sent.cend(); ++it) {
        SCOPED_TRACE(it.key().toStdString());
        const auto listed = std::find_if(open.cbegin(), open.cend(),
                                         [&](const StockOrderPtr& o) { return o->id == it.key(); });
        ASSERT_NE(listed, open.cend());
        EXPECT_EQ((*listed)->keepInPlay, held(it.key()));
        EXPECT_EQ(read(it.key())->keepInPlay, held(it.key()));
        matchHeard(it.key(), "4", "6");
        const StockOrderPtr cancelled = cancel(it.key());
        if (cancelled->keepInPlay) {
            EXPECT_EQ(cancelled->keepInPlay, held(it.key()));
        }
    }
    for (const StockOrderUpdate& u : std::as_const(updates)) {
        if (u.keepInPlay) {
            EXPECT_EQ(u.keepInPlay, held(u.id)) << u.id.toStdString();
        }
    }
}

constexpr auto kMatched = StockOrderStatus::Matched;

const VenueCase kVenues[] = {
    // Betfair reports what it cancelled; the matched part is what its stream told. A bet
    // already taken or lapsed took nothing, and is read for how it ended.
    {"Betfair",
     [] { return std::make_unique<BetfairDriver>(); },
     {kCancelled, "0", "10"},
     {kMatched, "4", "6"},
     {kMatched, "10", "0"},
     {kCancelled, "0", "0"}},
    // BetDEX answers the order after the cancel; one with nothing left to cancel is refused,
    // took nothing, and is read for how it ended.
    {"BetDex",
     [] { return std::make_unique<BetDexDriver>(); },
     {kCancelled, "0", "10"},
     {kMatched, "4", "6"},
     {kMatched, "10", "0"},
     {kCancelled, "0", "0"}},
    // Polymarket lists only the ids it cancelled: the order is read for what it lost.
    {"Polymarket",
     [] { return std::make_unique<PolymarketDriver>(); },
     {kCancelled, "0", "10"},
     {kCancelled, "4", "6"},
     {kMatched, "10", "0"},
     {kCancelled, "0", "0"}},
};

INSTANTIATE_TEST_SUITE_P(Venues, OwnOrderContract, testing::ValuesIn(kVenues),
                         [](const testing::TestParamInfo<VenueCase>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
