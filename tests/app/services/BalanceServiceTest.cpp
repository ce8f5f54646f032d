// The balance service on a fake adapter and a fake clock: pushes, texts, the positions poll
// and what a stop leaves behind.
#include <gtest/gtest.h>

#include <QSignalSpy>

#include "AccountFixture.h"
#include "app/services/BalanceService.h"
#include "base/Logger.h"

using namespace Qt::StringLiterals;

namespace vexlane {
namespace {

using fakes::FakeCall;
using fakes::FakeStock;
using test::dec;

// Amounts are given as text and read by dec, so a test can choose the scale too, such as 100 or
// 100.00.
StockBalance balance(const QString& currency, const char* available, const char* total)
{
    return StockBalance{currency, dec(available), dec(total)};
}

// With known set to false the position still carries a value, but the service must leave it out of
// the sum.
StockPositionPtr balancePosition(const char* value, bool known = true,
                                 const QString& market = u"m1"_s)
{
    auto p = std::make_shared<StockPosition>();
    p->marketId = market;
    p->value = dec(value);
    p->valueKnown = known;
    return p;
}

// Reads the one argument of the i-th signal. The index must exist, so the tests assert the count
// before they call this.
BalanceChange balanceChangeAt(const QSignalSpy& spy, qsizetype i)
{
    return spy.at(i).at(0).value<BalanceChange>();
}

// The order of the members matters: the spy connects to the service, so the service has to be
// declared first. The session and the clock come from the base class and exist before both.
class BalanceServiceTest : public ::testing::Test, protected test::AccountFixture {
protected:
    BalanceService service{session, Logger(u"App"_s), clock};
    QSignalSpy changed{&service, &IBalanceService::changed};
    ScopedLogCapture log;

    /// A new current adapter holding `positions`, the service started on it (the first
    /// positions read done) and `pushed` pushed when not empty.
    std::shared_ptr<FakeStock> startOn(QList<StockPositionPtr> positions,
                                       const QList<StockBalance>& pushed = {})
    {
        const auto stock = connect();
        // Set before start(), because the service reads the positions as it starts.
        stock->positions = std::move(positions);
        service.start();
        FakeClock::settle();
        // Pushed after the first read of the positions, so the first change already has their
        // value and a test that pushes begins with one signal.
        if (!pushed.isEmpty())
            stock->emitBalances(pushed);
        return stock;
    }
};

TEST_F(BalanceServiceTest, WithoutABalanceTheTextsAreEmptyAndTheSymbolIsDollar)
{
    // The service has not been started here; the texts must work before there is any account.
    EXPECT_EQ(service.availableText(), u""_s);
    EXPECT_EQ(service.totalText(), u""_s);
    EXPECT_EQ(service.symbol(), u"$"_s);
    EXPECT_FALSE(service.current());
}

TEST_F(BalanceServiceTest, PushesAnnounceTheChangeOfCashAndTotal)
{
    const auto stock = connect(StockType::Betfair);
    // The unknown value must not count: the positions are worth 20.
    stock->positions = {balancePosition("20"), balancePosition("99", false)};
    service.start();
    FakeClock::settle();
    EXPECT_EQ(service.positionsValue(), dec("20"));
    EXPECT_EQ(changed.count(), 0); // no balance yet: the positions value is kept silently
    EXPECT_EQ(service.totalText(), u""_s);
    EXPECT_TRUE(log->contains(u"BALANCE subscribe Betfair"_s));
    EXPECT_EQ(stock->calls(FakeCall::SubscribeBalances), 1);

    stock->emitBalances({balance(u"GBP"_s, "100", "150")});
    ASSERT_EQ(changed.count(), 1);
    BalanceChange first = balanceChangeAt(changed, 0);
    // The first push has nothing to be compared with. Its cash change is 0 and not 150, so an
    // opening balance does not count as a gain.
    EXPECT_FALSE(first.previous);
    EXPECT_EQ(first.current.total, dec("150"));
    EXPECT_EQ(first.cashDelta(), dec("0"));
    EXPECT_FALSE(first.gained());
    EXPECT_EQ(service.availableText(), u"100.00"_s);
    // The balance's total of 150 plus the known positions of 20 gives 170. The available text
    // stays at 100, without the positions.
    EXPECT_EQ(service.totalText(), u"170.00"_s);
    EXPECT_EQ(service.symbol(), u"GBP"_s);
    EXPECT_TRUE(log->contains(u"BALANCE update GBP 100/150"_s));

    stock->emitBalances({balance(u"GBP"_s, "100", "160")});
    ASSERT_EQ(changed.count(), 2);
    const BalanceChange rise = balanceChangeAt(changed, 1);
    ASSERT_TRUE(rise.previous);
    EXPECT_EQ(rise.previous->total, dec("150"));
    // The cash change is taken from the balance's total, 160 - 150 = 10, although the available
    // amount stayed at 100. The positions did not move, so the whole total rises by 10 as well.
    EXPECT_EQ(rise.cashDelta(), dec("10"));
    EXPECT_EQ(rise.totalDelta(), dec("10"));
    EXPECT_TRUE(rise.gained());
    EXPECT_EQ(service.totalText(), u"180.00"_s);
}

TEST_F(BalanceServiceTest, EmptyAndUnchangedPushesAreIgnored)
{
    const auto stock = startOn({}, {balance(u"GBP"_s, "100", "150"), balance(u"USD"_s, "1", "2")});
    // Two balances in one push make one signal.
    ASSERT_EQ(changed.count(), 1);
    log.sink().clear();

    // The same values written with another scale are the same list.
    stock->emitBalances({balance(u"GBP"_s, "100.00", "150.0"), balance(u"USD"_s, "1.0", "2")});
    stock->emitBalances({});
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(log->messages(), (QStringList{u"BALANCE update ignored: unchanged"_s,
                                            u"BALANCE update ignored: empty"_s}));
    EXPECT_EQ(service.availableText(), u"100.00"_s);

    // A change in the second balance alone is a change.
    stock->emitBalances({balance(u"GBP"_s, "100", "150"), balance(u"USD"_s, "1", "3")});
    EXPECT_EQ(changed.count(), 2);
}

TEST(BalanceSameTest, ComparesCountAmountsByValueAndCurrencyOrdinally)
{
    // The list that each case is compared with. Another scale is the same amount, while a currency
    // in other letter case, a difference of 0.01, a repeated entry or an empty list is not the
    // same.
    const QList<StockBalance> kept{balance(u"GBP"_s, "100", "150")};
    struct Case {
        QList<StockBalance> pushed;
        bool same;
    } cases[] = {
        {{balance(u"GBP"_s, "100.000", "150.0")}, true},
        {{balance(u"gbp"_s, "100", "150")}, false},
        {{balance(u"GBP"_s, "100.01", "150")}, false},
        {{balance(u"GBP"_s, "100", "149.99")}, false},
        {{balance(u"GBP"_s, "100", "150"), balance(u"GBP"_s, "100", "150")}, false},
        {{}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(BalanceService::same(kept, c.pushed), c.same) << c.pushed.size();
}

TEST_F(BalanceServiceTest, SymbolAndTextsFollowTheFirstBalance)
{
    // Without positions the total text shows the pushed total alone.
    const auto stock = startOn({});
    // Texts have two decimals, no grouping, and halves rounded away from zero: 2.345 gives 2.35,
    // -0.005 gives -0.01 and -2.675 gives -2.68. The symbol match minds letter case, so USDC
    // becomes $ while usdc is shown as it is.
    struct Case {
        QString currency;
        const char* available;
        const char* total;
        QString symbol;
        QString availableText;
        QString totalText;
    } cases[] = {
        {u"USDC"_s, "2.345", "2.344", u"$"_s, u"2.35"_s, u"2.34"_s},
        {u"pUSD"_s, "0.005", "-0.005", u"$"_s, u"0.01"_s, u"-0.01"_s},
        {u"USD"_s, "1234567.5", "0", u"$"_s, u"1234567.50"_s, u"0.00"_s},
        {u"12345"_s, "-2.675", "7", u"$"_s, u"-2.68"_s, u"7.00"_s},
        {u""_s, "1", "1", u"$"_s, u"1.00"_s, u"1.00"_s},
        {u"usdc"_s, "1", "1", u"usdc"_s, u"1.00"_s, u"1.00"_s},
        {u"EUR"_s, "1", "1", u"EUR"_s, u"1.00"_s, u"1.00"_s},
    };
    for (const Case& c : cases) {
        // Each case differs from the one before it; an equal push would be ignored and leave the
        // old texts in place.
        stock->emitBalances({balance(c.currency, c.available, c.total)});
        EXPECT_EQ(service.symbol(), c.symbol) << c.currency.toStdString();
        EXPECT_EQ(service.availableText(), c.availableText) << c.available;
        EXPECT_EQ(service.totalText(), c.totalText) << c.total;
    }
}

TEST_F(BalanceServiceTest, ThePollRereadsThePositionsEveryThirtySeconds)
{
    const auto stock = startOn({balancePosition("20")}, {balance(u"GBP"_s, "100", "150")});
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(stock->calls(FakeCall::Positions), 1);

    stock->positions = {balancePosition("25")};
    // One millisecond short of the interval nothing is read. The next millisecond completes the 30
    // seconds and brings the second read.
    clock.advance(29'999);
    EXPECT_EQ(stock->calls(FakeCall::Positions), 1);
    clock.advance(1);
    EXPECT_EQ(stock->calls(FakeCall::Positions), 2);
    ASSERT_EQ(changed.count(), 2);
    const BalanceChange moved = balanceChangeAt(changed, 1);
    EXPECT_EQ(moved.positionsBefore, dec("20"));
    EXPECT_EQ(moved.positionsAfter, dec("25"));
    EXPECT_EQ(moved.cashDelta(), dec("0"));
    EXPECT_EQ(moved.totalDelta(), dec("5"));
    // The positions rose from 20 to 25, so the total grows by 5 while the cash stands still. A
    // gain is about cash, so this is none.
    EXPECT_FALSE(moved.gained());
    EXPECT_EQ(service.totalText(), u"175.00"_s);

    // The same value again raises nothing; a failed read keeps the value.
    clock.advance(30'000);
    EXPECT_EQ(changed.count(), 2);
    stock->failWith(FakeCall::Positions, u"positions down"_s);
    log.sink().clear();
    clock.advance(30'000);
    // One read at the start and three polls, the last of which failed. A failed read does not end
    // the polling or clear the value of 25.
    EXPECT_EQ(stock->calls(FakeCall::Positions), 4);
    EXPECT_EQ(service.positionsValue(), dec("25"));
    EXPECT_EQ(changed.count(), 2);
    EXPECT_EQ(log->messages(LogLevel::Warn),
              (QStringList{u"Failed to read positions for the portfolio total"_s}));

    // After stop() the poll reads no more.
    service.stop();
    // Long enough for three more polls, had the stop left the timer running.
    clock.advance(90'000);
    EXPECT_EQ(stock->calls(FakeCall::Positions), 4);
}

TEST_F(BalanceServiceTest, AFailedSubscriptionIsLoggedAndThePollGoesOn)
{
    const auto stock = connect();
    stock->failWith(FakeCall::SubscribeBalances, u"no stream"_s);
    log.sink().clear();
    service.start();
    FakeClock::settle();
    EXPECT_EQ(log->messages(LogLevel::Error), (QStringList{u"BALANCE subscribe failed"_s}));
    clock.advance(30'000);
    // The read at the start plus one poll: the failed subscription held back neither.
    EXPECT_EQ(stock->calls(FakeCall::Positions), 2);
}

TEST_F(BalanceServiceTest, StopForgetsTheAccountAndStartFollowsTheNewAdapter)
{
    const auto first = startOn({balancePosition("20")}, {balance(u"GBP"_s, "100", "150")});
    service.start(); // started already: nothing more
    EXPECT_EQ(first->calls(FakeCall::SubscribeBalances), 1);

    service.stop();
    EXPECT_FALSE(service.current());
    EXPECT_EQ(service.positionsValue(), dec("0"));
    EXPECT_EQ(service.totalText(), u""_s);
    disconnect();

    const auto second = startOn({});
    // The old adapter still exists and can push, but its 999 must not show up in the new account's
    // balance.
    first->emitBalances({balance(u"GBP"_s, "999", "999")}); // no longer followed
    EXPECT_FALSE(service.current());
    second->emitBalances({balance(u"USDC"_s, "5", "5")});
    // One signal from each account. The stop, the second start and the old adapter's push added
    // none.
    ASSERT_EQ(changed.count(), 2);
    // The new account's first push has no previous balance, so the amounts of the two accounts are
    // not compared with each other.
    EXPECT_FALSE(balanceChangeAt(changed, 1).previous);
    EXPECT_EQ(service.availableText(), u"5.00"_s);
    EXPECT_EQ(second->calls(FakeCall::SubscribeBalances), 1);
}

TEST_F(BalanceServiceTest, WorkOfAStoppedSessionStoresNothing)
{
    const auto stock = startOn({balancePosition("20")}, {balance(u"GBP"_s, "100", "150")});
    ASSERT_EQ(changed.count(), 1);

    // A window's positions update holds the gate; a push queues behind it.
    stock->positions = {balancePosition("40")};
    stock->hold(FakeCall::Positions);
    std::exception_ptr error;
    bool done = false;
    // Starts the update without waiting for it. The flag and the exception pointer are filled when
    // it ends, which happens after the stop below.
    auto update = test::detail::captureVoid(service.updatePositionsAsync(), error, done);
    FakeClock::settle();
    ASSERT_EQ(stock->heldCount(FakeCall::Positions), 1);
    stock->emitBalances({balance(u"GBP"_s, "100", "300")});

    // The stop comes before the release, so both the positions read and the queued push go on in a
    // session that is already over.
    service.stop();
    stock->release(FakeCall::Positions);
    EXPECT_TRUE(test::spinUntil([&] { return done; }));
    FakeClock::settle();
    // The update ends normally; being overtaken by a stop is not an error for the window that
    // asked for it.
    EXPECT_FALSE(error);
    EXPECT_EQ(service.positionsValue(), dec("0"));
    EXPECT_FALSE(service.current());
    // The push of 300 would have been a second change. The count stays at the one signal from
    // before the stop.
    EXPECT_EQ(changed.count(), 1);
}

TEST_F(BalanceServiceTest, AWindowCanUpdateThePositionsWhileStopped)
{
    const auto stock = connect();
    stock->positions = {balancePosition("7.5")};
    // No start() is needed for this. The value is kept, but with no balance to add it to there is
    // no change to announce.
    test::await(service.updatePositionsAsync());
    EXPECT_EQ(service.positionsValue(), dec("7.5"));
    EXPECT_EQ(changed.count(), 0);
}

} // namespace
} // namespace vexlane
