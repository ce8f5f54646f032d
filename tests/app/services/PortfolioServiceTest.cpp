// The portfolio service on a fake adapter and a fake clock: the polls, the debounce and the
// throttle, settlement profit, today's trades, the trade depth, redeems and stop.
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTimeZone>

#include "AccountFixture.h"
#include "app/services/PortfolioService.h"
#include "base/Logger.h"

using namespace Qt::StringLiterals;

namespace vexlane {
namespace {

using fakes::FakeCall;
using fakes::FakeStock;
using test::dec;

// Drives the portfolio service with a fake adapter, whose call counts show what was read, and a
// fake clock that steps its timers to the exact millisecond. The `changed` spy records the start
// and end of reads, and journalOf turns these into short strings that are compared in order. Reads
// run asynchronously, so tests settle the clock after start() before they count; that first round
// makes every count 1, and later expectations build on it.
StockPositionPtr portfolioPosition(const QString& market)
{
    auto p = std::make_shared<StockPosition>();
    p->marketId = market;
    p->value = dec("1");
    return p;
}

// The defaults make a trade without cost and without a time, and one without a time never counts
// as today's. Amounts go in as text, so 2.5 or 0.2 is not rounded to a binary double on the way.
StockTradePtr trade(const QString& runner, StockSide side, const char* price, const char* size,
                    const char* fee = "0", std::optional<QDateTime> time = std::nullopt)
{
    auto t = std::make_shared<StockTrade>();
    t->runnerId = runner;
    t->side = side;
    t->price = dec(price);
    t->size = dec(size);
    t->fee = dec(fee);
    t->time = std::move(time);
    return t;
}

// The last trade is what makes this update count: the service ignores an update for a held market
// that carries none.
StockPriceUpdate tradeIn(const QString& market)
{
    StockPriceUpdate update;
    update.marketId = market;
    update.lastTrade = StockLastTrade{u"r1"_s, StockSide::Back, dec("2"), dec("1")};
    return update;
}

// Takes UTC, while the service counts days ten hours ahead: dayTime(1, 14, 30) is already 00:30 on
// the 2nd there.
QDateTime dayTime(int day, int hour, int minute = 0)
{
    return QDateTime(QDate(2024, 1, day), QTime(hour, minute), Qt::UTC);
}

// `i` must be below the spy's count. The change is the signal's first argument.
PortfolioChange portfolioChangeAt(const QSignalSpy& spy, qsizetype i)
{
    return spy.at(i).at(0).value<PortfolioChange>();
}

/// "Positions+F" for a foreground start, "Trades-" for a background end, "!" for an error.
QStringList journalOf(const QSignalSpy& spy, qsizetype from = 0)
{
    QStringList out;
    // Starting at `from` lets a test skip the signals of its earlier steps and compare only what
    // followed.
    for (qsizetype i = from; i < spy.count(); ++i) {
        const PortfolioChange c = portfolioChangeAt(spy, i);
        out.append(enumNames(c.part).toString(c.part) + (c.isLoading ? u"+"_s : u"-"_s) +
                   (c.foreground ? u"F"_s : u""_s) + (c.error ? u"!"_s : u""_s));
    }
    return out;
}

class PortfolioServiceTest : public ::testing::Test, protected test::AccountFixture {
protected:
    // Ten hours ahead of UTC: the fake clock's start (2024-01-01 00:00 UTC) is 10:00 local.
    test::QuietSettings settings;
    // Built after `settings`, which it writes to later, and before the spy, so the spy is
    // connected before a test can start a read and goes away before the service does.
    PortfolioService service{session, settings, Logger(u"App"_s), clock, QTimeZone(10 * 3600)};
    QSignalSpy changed{&service, &IPortfolioService::changed};
    ScopedLogCapture log;
};

TEST_F(PortfolioServiceTest, StartReadsAllThreePartsAndThePollRepeatsEveryThirtySeconds)
{
    const auto stock = connect();
    stock->positions = {portfolioPosition(u"m1"_s)};
    service.start();
    FakeClock::settle();
    // The parts are read one after another, each ending before the next begins. No entry has an F,
    // because the reads made by start() are background ones.
    EXPECT_EQ(journalOf(changed), (QStringList{u"Positions+"_s, u"Positions-"_s, u"OpenOrders+"_s,
                                               u"OpenOrders-"_s, u"Trades+"_s, u"Trades-"_s}));
    EXPECT_EQ(service.positions().size(), 1);
    clock.advance(30'000);
    EXPECT_EQ(stock->calls(FakeCall::Positions), 2);
    EXPECT_EQ(stock->calls(FakeCall::OpenOrders), 2);
    EXPECT_EQ(stock->calls(FakeCall::TradeHistory), 2);
}

TEST_F(PortfolioServiceTest, ABurstOfOrderChangesGivesOneFullReadAfterItsLastChange)
{
    const auto stock = connect();
    service.start();
    FakeClock::settle();
    for (int i = 0; i < 5; ++i) {
        // Skipping the advance on the first pass leaves the clock exactly at the last change. The
        // changes fall at 0, 500, 1000, 1500 and 2000 ms, so the read is due 1500 ms after the
        // last, at 3500; a delay counted from the first change would have fired at 1500.
        if (i > 0)
            clock.advance(500);
        stock->emitOrder(StockOrderUpdate{});
    }
    clock.advance(1'499);
    EXPECT_EQ(stock->calls(FakeCall::OpenOrders), 1);
    clock.advance(1);
    EXPECT_EQ(stock->calls(FakeCall::Positions), 2);
    EXPECT_EQ(stock->calls(FakeCall::OpenOrders), 2);
    EXPECT_EQ(stock->calls(FakeCall::TradeHistory), 2);
    // This ends at 13.5 seconds, before the 30-second poll, so another read could only come from a
    // timer left over from the burst.
    clock.advance(10'000);
    EXPECT_EQ(stock->calls(FakeCall::OpenOrders), 2);
}

TEST_F(PortfolioServiceTest, AStreamThatComesBackGivesOneFullRead)
{
    const auto stock = connect();
    service.start();
    FakeClock::settle();
    // Up without a loss first, then a loss and its return: only the return reads again.
    stock->setLink(StockLink::Up);
    clock.advance(1'500);
    EXPECT_EQ(stock->calls(FakeCall::OpenOrders), 1);
    // The loss has to be remembered through Connecting, since the read is triggered by the later
    // Up and not by the loss itself.
    stock->setLink(StockLink::Down);
    stock->setLink(StockLink::Connecting);
    stock->setLink(StockLink::Up);
    clock.advance(1'500);
    EXPECT_EQ(stock->calls(FakeCall::Positions), 2);
    EXPECT_EQ(stock->calls(FakeCall::OpenOrders), 2);
    EXPECT_EQ(stock->calls(FakeCall::TradeHistory), 2);
    // The earlier return used up the loss, so a repeated Up reads nothing.
    stock->setLink(StockLink::Up);
    clock.advance(1'500);
    EXPECT_EQ(stock->calls(FakeCall::OpenOrders), 2);
}

TEST_F(PortfolioServiceTest, TradesInAHeldMarketReadThePositionsAtMostEveryTwoSeconds)
{
    const auto stock = connect();
    stock->positions = {portfolioPosition(u"held"_s)};
    service.start();
    FakeClock::settle();
    // The held markets are known from this first read; until it has ended, a trade in "held" would
    // not match any position.
    ASSERT_EQ(stock->calls(FakeCall::Positions), 1);

    // 60 trades 100 ms apart in 6 seconds: one read at 2, 4 and 6 seconds.
    for (int i = 0; i < 60; ++i) {
        // The trade at 0 ms sets a read for 2000, the one at 2000 sets the next for 4000, and the
        // one at 4000 the last for 6000. With the read from start() that makes 4. A delay
        // restarted by each trade would never run out while they come every 100 ms.
        stock->emitPrice(tradeIn(u"held"_s));
        clock.advance(100);
    }
    EXPECT_EQ(stock->calls(FakeCall::Positions), 4);
    EXPECT_EQ(stock->calls(FakeCall::OpenOrders), 1);

    // Markets without a position, and updates without a trade, read nothing.
    StockPriceUpdate quiet;
    // Each update below misses one condition: "other" has a trade but no position, and this one
    // has a position but no trade.
    quiet.marketId = u"held"_s;
    for (int i = 0; i < 60; ++i) {
        stock->emitPrice(tradeIn(u"other"_s));
        stock->emitPrice(quiet);
        clock.advance(100);
    }
    EXPECT_EQ(stock->calls(FakeCall::Positions), 4);
}

TEST_F(PortfolioServiceTest, SettlementFoldsEachRunnersTrades)
{
    const auto stock = connect();
    stock->trades = {
        trade(u"back"_s, StockSide::Back, "3", "10"),
        trade(u"lay"_s, StockSide::Lay, "3", "10"),
        trade(u"fee"_s, StockSide::Back, "2.5", "10", "0.5"),
        trade(u"nothing"_s, StockSide::Back, "3", "0", "1"),
        trade(u"nothing"_s, StockSide::Lay, "1", "10", "1"),
        trade(u"mixed"_s, StockSide::Back, "3", "10"),
        trade(u"mixed"_s, StockSide::Lay, "4", "5", "0.2"),
        trade(u""_s, StockSide::Back, "3", "10"),
    };
    test::await(service.readAsync(PortfolioPart::Trades));
    // Each pair is the profit if the runner wins, then if it loses. Folded like the rest, the lay
    // of 10 at price 1 with fee 1 would add -1 and 9, so the zeros for "nothing" show that such
    // trades are skipped while the runner keeps its entry.
    const QHash<QString, SettlementPnl> expected{
        {u"back"_s, {dec("20"), dec("-10")}},    // 10 x (3 - 1) won, the stake lost
        {u"lay"_s, {dec("-20"), dec("10")}},     // the opposite
        {u"fee"_s, {dec("14.5"), dec("-10.5")}}, // 15 and -10, less the fee on both
        {u"nothing"_s, {dec("0"), dec("0")}},    // size 0, price 1: no effect, fee included
        {u"mixed"_s, {dec("4.8"), dec("-5.2")}}, // 20 - 15 - 0.2 and -10 + 5 - 0.2
    };
    // The whole map is compared, so the trade with an empty runner id must have no entry here,
    // though it still counts among the 8 trades.
    EXPECT_EQ(service.settlement(), expected);
    EXPECT_EQ(service.trades().size(), 8);
}

TEST_F(PortfolioServiceTest, CountsUseTodaysLocalDateForTrades)
{
    const auto stock = connect();
    stock->positions = {portfolioPosition(u"a"_s), portfolioPosition(u"b"_s)};
    stock->openOrders = {std::make_shared<StockOrder>()};
    // The local day runs from 14:00 UTC on 31 December, included, to 14:00 UTC on 1 January,
    // excluded. Two of the five trades fall inside it.
    stock->trades = {
        trade(u"r"_s, StockSide::Back, "2", "1", "0", dayTime(1, 5)),      // 15:00 today
        trade(u"r"_s, StockSide::Back, "2", "1", "0", dayTime(1, 14, 30)), // 00:30 tomorrow
        trade(u"r"_s, StockSide::Back, "2", "1", "0",
              QDateTime(QDate(2023, 12, 31), QTime(14, 0), Qt::UTC)), // 00:00 today
        trade(u"r"_s, StockSide::Back, "2", "1", "0",
              QDateTime(QDate(2023, 12, 31), QTime(13, 59), Qt::UTC)), // 23:59 yesterday
        trade(u"r"_s, StockSide::Back, "2", "1"),                      // no time
    };
    service.start();
    FakeClock::settle();
    EXPECT_EQ(service.tradesToday(), 2);
    // For trades the count is today's number, not the list's length of 5; the other two parts
    // count their whole lists.
    EXPECT_EQ(service.count(PortfolioPart::Trades), 2);
    EXPECT_EQ(service.count(PortfolioPart::OpenOrders), 1);
    EXPECT_EQ(service.count(PortfolioPart::Positions), 2);
}

TEST_F(PortfolioServiceTest, TradeDepthSavesAndRereadsOnlyWhenItChanges)
{
    const auto stock = connect();
    for (int i = 0; i < 300; ++i)
        stock->trades.append(trade(u"r"_s, StockSide::Back, "2", "1"));
    // 500 is the depth already in force, so setting it must neither save nor read.
    service.setTradeDepth(500);
    FakeClock::settle();
    EXPECT_EQ(settings.saves, 0);
    EXPECT_EQ(stock->calls(FakeCall::TradeHistory), 0);

    service.setTradeDepth(200);
    FakeClock::settle();
    EXPECT_EQ(settings.saves, 1);
    EXPECT_EQ(settings.record.tradeDepth, 200);
    EXPECT_EQ(service.tradeDepth(), 200);
    // The adapter has 300 trades, so 200 shows that the new depth was used for the reread.
    EXPECT_EQ(service.trades().size(), 200);
    EXPECT_EQ(journalOf(changed), (QStringList{u"Trades+F"_s, u"Trades-F"_s}));
}

TEST_F(PortfolioServiceTest, RedeemAsksOnlyAnAdapterThatRedeems)
{
    const auto betfair = connect(StockType::Betfair);
    // A Done answer is ready, so NotSupported can only come from the service declining before it
    // calls the adapter, as the count of 0 confirms.
    betfair->redeemAnswer = StockRedeem::of(StockRedeemStatus::Done);
    const StockRedeem refused = test::await(service.redeemAsync(u"m1"_s));
    EXPECT_EQ(refused.status, StockRedeemStatus::NotSupported);
    EXPECT_FALSE(refused.error);
    EXPECT_EQ(betfair->calls(FakeCall::Redeem), 0);
    disconnect();

    const auto poly = connect(StockType::Polymarket);
    poly->capabilities = {StockCapability::Redeem};
    poly->redeemAnswer = StockRedeem::of(StockRedeemStatus::Done);
    poly->redeemAnswer.transaction = u"0xabc"_s;
    poly->positions = {portfolioPosition(u"m1"_s)};
    log.sink().clear();
    const StockRedeem done = test::await(service.redeemAsync(u"m1"_s));
    EXPECT_EQ(done.status, StockRedeemStatus::Done);
    // The foreground positions read has ended before the result came back.
    EXPECT_EQ(journalOf(changed), (QStringList{u"Positions+F"_s, u"Positions-F"_s}));
    EXPECT_EQ(service.positions().size(), 1);
    // The space after the transaction is part of the expected text; trimming the message would
    // break this comparison.
    EXPECT_EQ(log->messages(LogLevel::Info),
              (QStringList{u"Redeem m1 requested"_s, u"Redeem m1: Done 0xabc "_s}));

    poly->redeemAnswer = StockRedeem::of(StockRedeemStatus::NothingToRedeem, u"empty"_s);
    const StockRedeem nothing = test::await(service.redeemAsync(u"m2"_s));
    EXPECT_EQ(nothing.status, StockRedeemStatus::NothingToRedeem);
    EXPECT_TRUE(log->contains(u"Redeem m2: NothingToRedeem - empty"_s));
    // Nothing was redeemed, so the positions are not read again; the single read belongs to m1.
    EXPECT_EQ(poly->calls(FakeCall::Positions), 1);

    // The adapter's exception must come back as a Failed result that carries its message, not
    // escape through the awaited task.
    poly->failWith(FakeCall::Redeem, u"relayer down"_s);
    const StockRedeem failed = test::await(service.redeemAsync(u"m3"_s));
    EXPECT_EQ(failed.status, StockRedeemStatus::Failed);
    EXPECT_EQ(failed.error, u"relayer down"_s);
    EXPECT_EQ(log->messages(LogLevel::Error), (QStringList{u"Redeem m3 threw"_s}));
    EXPECT_EQ(poly->calls(FakeCall::Positions), 1);
}

TEST_F(PortfolioServiceTest, AFailedReadKeepsTheListAndAnnouncesTheError)
{
    const auto stock = connect();
    stock->openOrders = {std::make_shared<StockOrder>()};
    // Fills the list that the failed read must leave alone. The last argument makes the read a
    // foreground one, and its two signals are the ones skipped below.
    test::await(service.readAsync(PortfolioPart::OpenOrders, {}, true));
    stock->failWith(FakeCall::OpenOrders, u"orders down"_s);
    log.sink().clear();
    test::await(service.readAsync(PortfolioPart::OpenOrders, {}, true));
    EXPECT_EQ(service.openOrders().size(), 1);
    EXPECT_EQ(journalOf(changed, 2), (QStringList{u"OpenOrders+F"_s, u"OpenOrders-F!"_s}));
    EXPECT_EQ(portfolioChangeAt(changed, 3).errorMessage(), u"orders down"_s);
    // The loading flag has to drop after a failure too, or the part would look busy until a later
    // read.
    EXPECT_FALSE(service.loading(PortfolioPart::OpenOrders));
    EXPECT_EQ(log->messages(LogLevel::Error),
              (QStringList{u"Failed to read OpenOrders for the portfolio"_s}));
}

TEST_F(PortfolioServiceTest, StopEmptiesTheListsAndAnnouncesEveryPart)
{
    const auto stock = connect();
    stock->positions = {portfolioPosition(u"m1"_s)};
    stock->openOrders = {std::make_shared<StockOrder>()};
    stock->trades = {trade(u"r"_s, StockSide::Back, "2", "1")};
    service.start();
    FakeClock::settle();
    const qsizetype before = changed.count();
    service.stop();
    // These are ends without a start: they tell listeners that each list has changed, here to
    // empty, although no read took place.
    EXPECT_EQ(journalOf(changed, before),
              (QStringList{u"Positions-"_s, u"OpenOrders-"_s, u"Trades-"_s}));
    EXPECT_TRUE(service.positions().isEmpty());
    EXPECT_TRUE(service.openOrders().isEmpty());
    EXPECT_TRUE(service.trades().isEmpty());
    EXPECT_TRUE(service.settlement().isEmpty());

    // No more polls, and the adapter's events are no longer followed.
    stock->emitOrder(StockOrderUpdate{});
    // Long enough for two polls and for the 1.5-second delay after the order change, so a count
    // still at 1 rules out both.
    clock.advance(60'000);
    EXPECT_EQ(stock->calls(FakeCall::Positions), 1);
}

TEST_F(PortfolioServiceTest, AReadOfAStoppedSessionStoresAndAnnouncesNothing)
{
    const auto stock = connect();
    service.start();
    FakeClock::settle();
    // Set only after the first round has ended, so the service's list is still empty and m1 could
    // reach it only through the held read.
    stock->positions = {portfolioPosition(u"m1"_s)};
    stock->hold(FakeCall::Positions);
    std::exception_ptr error;
    bool done = false;
    auto read = test::detail::captureVoid(service.readAsync(PortfolioPart::Positions, {}, true),
                                          error, done);
    FakeClock::settle();
    // Makes sure the read is already waiting in the adapter; otherwise stop() might come before it
    // began and the test would prove nothing about a late answer.
    ASSERT_EQ(stock->heldCount(FakeCall::Positions), 1);
    service.stop();
    const qsizetype afterStop = changed.count();
    stock->release(FakeCall::Positions);
    // A read overtaken by stop() still has to finish, and without an error, so that whoever awaits
    // it is not left hanging.
    EXPECT_TRUE(test::spinUntil([&] { return done; }));
    EXPECT_FALSE(error);
    EXPECT_TRUE(service.positions().isEmpty());
    EXPECT_EQ(changed.count(), afterStop);
    EXPECT_FALSE(service.loading(PortfolioPart::Positions));
}

} // namespace
} // namespace vexlane
