// The market catalogue over a fake exchange: which copy of a market is kept, where a
// market's icon comes from, and how reads are shared, repeated and dropped after a clear.
#include <gtest/gtest.h>

#include <memory>

#include "CatalogTestSupport.h"
#include "app/services/MarketCatalog.h"
#include "base/Decimal.h"
#include "common/TestSupport.h"
#include "fakes/FakeStock.h"

using namespace Qt::StringLiterals;

namespace vexlane {
namespace {

using fakes::FakeCall;
using fakes::FakeStock;
using test::makeMarket;
using test::makeMarketWithRunners;

// Drives one catalogue against a fake exchange and checks what it keeps, what it answers and how
// many requests that costs. Tests feed it directly, through learn and learnIcon, or put markets in
// the fake and read them through getAsync and iconAsync; peek and iconOf then show what was kept.
// The catalogue reaches the exchange through a callback that returns `current`, so a test can take
// the exchange away by resetting that pointer while `stock` keeps the fake alive for counting.
// Tests about overlapping reads hold the fake's answers, wait until the requests have arrived and
// then release them.
class MarketCatalogTest : public ::testing::Test {
protected:
    MarketCatalogTest()
        : stock(std::make_shared<StockAdapter<FakeStock>>(StockType::Polymarket)),
          catalog([this] { return current; }, Logger(u"App"_s))
    {
        // The callback reads `current` each time it is called, so this assignment, made after the
        // catalogue is built, is what later reads see.
        current = stock;
    }

    // Waits for one read to finish. Tests that hold the exchange keep the task itself instead,
    // since waiting here would come before their release.
    StockMarketPtr get(const QString& id) { return test::await(catalog.getAsync(id)); }

    // First member, so it is built before the catalogue and its logger and outlives both.
    ScopedLogCapture log;
    std::shared_ptr<FakeStock> stock;
    // Declared before the catalogue, whose callback reads it, so it is destroyed after it.
    std::shared_ptr<IStock> current;
    MarketCatalog catalog;
};

/// A market whose first runner has a price on its book: it carries live state.
StockMarketPtr marketWithState(const QString& id)
{
    StockMarketPtr market = makeMarket(id, {}, u"https://a/known.png"_s, {std::nullopt});
    market->runners()[0]->book.set(0, test::dec("2.5"), test::dec("10"));
    return market;
}

TEST_F(MarketCatalogTest, LearnKeepsTheRicherKnownCopyAndRelearnsItsIcon)
{
    struct Case {
        const char* name;
        StockMarketPtr known;
        StockMarketPtr fresh;
        // True when the copy learned first must survive, false when the second one replaces it.
        bool keepsKnown;
    };
    // The cases fix an order: runners beat no runners, live state beats more runners without
    // state, and on a tie the fresh copy wins. In the state case the known market has one runner
    // against two, and is still kept.
    const Case cases[] = {
        {"KnownWithRunnersAgainstBareRow",
         makeMarket(u"m"_s, {}, u"https://a/known.png"_s, {std::nullopt}),
         makeMarket(u"m"_s, {}, u"https://a/fresh.png"_s), true},
        {"BareKnownAgainstCopyWithRunners", makeMarket(u"m"_s, {}, u"https://a/known.png"_s),
         makeMarket(u"m"_s, {}, u"https://a/fresh.png"_s, {std::nullopt}), false},
        {"KnownWithRunnersAgainstCopyWithRunners",
         makeMarket(u"m"_s, {}, u"https://a/known.png"_s, {std::nullopt}),
         makeMarket(u"m"_s, {}, u"https://a/fresh.png"_s, {std::nullopt}), false},
        {"KnownWithStateAgainstCopyWithRunners", marketWithState(u"m"_s),
         makeMarket(u"m"_s, {}, u"https://a/fresh.png"_s, {std::nullopt, std::nullopt}), true},
        {"BareAgainstBare", makeMarket(u"m"_s, {}, u"https://a/known.png"_s),
         makeMarket(u"m"_s, {}, u"https://a/fresh.png"_s), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share the id "m" and one catalogue, so the copy kept by the case before must
        // go or it would take part in this comparison.
        catalog.clear();
        catalog.learn(c.known);
        // Something else claimed the id's icon meanwhile; learning again restores it.
        catalog.learnIcon(u"m"_s, u"https://a/other.png"_s);
        catalog.learn(c.fresh);
        const StockMarketPtr kept = c.keepsKnown ? c.known : c.fresh;
        EXPECT_EQ(catalog.peek(u"m"_s), kept);
        // The icon follows the copy that was kept, not the one learned last: in the first case
        // known.png must come back although the last learn call brought fresh.png.
        EXPECT_EQ(catalog.iconOf(u"m"_s), kept->iconUrl);
    }
}

// None of these calls may leave an entry: a market stored under an empty id would be found by a
// lookup with an empty id.
TEST_F(MarketCatalogTest, LearnIgnoresNullMarketsAndEmptyIds)
{
    catalog.learn(StockMarketPtr());
    catalog.learn(makeMarket(QString(), {}, u"https://a/x.png"_s));
    catalog.learnIcon(QString(), u"https://a/x.png"_s);
    catalog.learnIcon(u"m"_s, QString());
    EXPECT_EQ(catalog.peek(QString()), nullptr);
    EXPECT_EQ(catalog.iconOf(u"m"_s), QString());
    EXPECT_EQ(catalog.iconOf(QString()), QString());
}

TEST_F(MarketCatalogTest, AMarketsIconIsItsOwnElseItsFirstRunnerWithOne)
{
    struct Case {
        const char* name;
        QString own;
        // One entry per runner, in order. A missing value and an empty string are separate cases,
        // and the search for an icon must pass over both.
        QList<std::optional<QString>> runners;
        QString expected;
    };
    const Case cases[] = {
        {"OwnIconWins", u"https://a/own.png"_s, {u"https://a/r0.png"_s}, u"https://a/own.png"_s},
        {"SecondRunnerAfterOneWithout",
         QString(),
         {std::nullopt, u"https://a/r1.png"_s},
         u"https://a/r1.png"_s},
        {"EmptyRunnerIconSkipped",
         QString(),
         {QString(), u"https://a/r1.png"_s},
         u"https://a/r1.png"_s},
        {"NoneAnywhere", QString(), {std::nullopt, QString()}, QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        catalog.clear();
        catalog.learn(makeMarket(u"m"_s, {}, c.own, c.runners));
        EXPECT_EQ(catalog.iconOf(u"m"_s), c.expected);
    }
}

TEST_F(MarketCatalogTest, IconOfFallsBackToTheEventThenToASiblingOfTheEvent)
{
    // Markets a, b, c and d belong to event e, and only c and d have icons. The market of event f
    // is learned before them, so a lookup that ignored the event would return f.png.
    catalog.learn(makeMarket(u"a"_s, u"e"_s));
    catalog.learn(makeMarket(u"other"_s, u"f"_s, u"https://a/f.png"_s));
    catalog.learn(makeMarket(u"b"_s, u"e"_s));
    catalog.learn(makeMarket(u"c"_s, u"e"_s, u"https://a/c.png"_s));
    catalog.learn(makeMarket(u"d"_s, u"e"_s, u"https://a/d.png"_s));
    EXPECT_EQ(catalog.iconOf(u"a"_s), u"https://a/c.png"_s); // first sibling with an icon
    EXPECT_EQ(catalog.iconOf(u"d"_s), u"https://a/d.png"_s); // its own first

    // The event's icon is stored under the event id. Once known it goes before the siblings, so
    // the answer for a changes from c.png to event.png.
    catalog.learnIcon(u"e"_s, u"https://a/event.png"_s);
    EXPECT_EQ(catalog.iconOf(u"a"_s), u"https://a/event.png"_s);
    EXPECT_EQ(catalog.iconOf(u"unknown"_s), QString());
    EXPECT_EQ(stock->calls(FakeCall::Market), 0); // never reads
}

TEST_F(MarketCatalogTest, IconAsyncReadsTheMarketThenItsEvent)
{
    // Neither m nor its one runner has an icon, so the first read yields only the event id. The
    // second read asks for e as if it were a market id and finds the icon there, which makes two
    // requests.
    stock->markets.insert(u"m"_s, makeMarket(u"m"_s, u"e"_s, {}, {std::nullopt}));
    stock->markets.insert(
        u"e"_s, makeMarket(u"e"_s, u"e"_s, u"https://a/event.png"_s, {std::nullopt, std::nullopt}));
    EXPECT_EQ(test::await(catalog.iconAsync(u"m"_s)), u"https://a/event.png"_s);
    EXPECT_EQ(stock->calls(FakeCall::Market), 2);
    // Both are known now: no further read.
    EXPECT_EQ(test::await(catalog.iconAsync(u"m"_s)), u"https://a/event.png"_s);
    EXPECT_EQ(stock->calls(FakeCall::Market), 2);
}

TEST_F(MarketCatalogTest, IconAsyncStopsAfterTheMarketWhenItHasAnIconOrNoEvent)
{
    // The counter runs on across the three ids, one request each: "own" stops because it has an
    // icon, "lone" because it names no event, and "missing" because there is no market to take an
    // event from.
    stock->markets.insert(u"own"_s, makeMarket(u"own"_s, u"e"_s, u"https://a/own.png"_s));
    stock->markets.insert(u"lone"_s, makeMarket(u"lone"_s, QString(), {}, {std::nullopt}));
    EXPECT_EQ(test::await(catalog.iconAsync(u"own"_s)), u"https://a/own.png"_s);
    EXPECT_EQ(stock->calls(FakeCall::Market), 1);
    EXPECT_EQ(test::await(catalog.iconAsync(u"lone"_s)), QString());
    EXPECT_EQ(stock->calls(FakeCall::Market), 2);
    EXPECT_EQ(test::await(catalog.iconAsync(u"missing"_s)), QString());
    EXPECT_EQ(stock->calls(FakeCall::Market), 3);
}

TEST_F(MarketCatalogTest, ConcurrentReadsOfOneIdShareOneRequest)
{
    const StockMarketPtr market = makeMarket(u"m"_s, {}, {}, {std::nullopt});
    stock->markets.insert(u"m"_s, market);
    // Holding the answer keeps the first read unfinished while the second starts. If it were
    // answered at once, the second call could be served from the catalogue and a count of one
    // would say nothing about sharing.
    stock->hold(FakeCall::Market);
    QCoro::Task<StockMarketPtr> first = catalog.getAsync(u"m"_s);
    QCoro::Task<StockMarketPtr> second = catalog.getAsync(u"m"_s);
    ASSERT_TRUE(test::spinUntil([&] { return stock->heldCount(FakeCall::Market) == 1; }));
    stock->release(FakeCall::Market);
    EXPECT_EQ(test::await(std::move(first)), market);
    EXPECT_EQ(test::await(std::move(second)), market);
    // Checked after both tasks have ended, when a second request would have been counted.
    EXPECT_EQ(stock->calls(FakeCall::Market), 1);
    EXPECT_EQ(catalog.peek(u"m"_s), market);
    EXPECT_EQ(get(u"m"_s), market); // known now: no request
    EXPECT_EQ(stock->calls(FakeCall::Market), 1);
}

TEST_F(MarketCatalogTest, AnIdTheExchangeDoesNotKnowIsAskedForAgainLater)
{
    // A null answer is not remembered, so the second call asks again. The empty id further down
    // never reaches the exchange, which leaves the count at two.
    EXPECT_EQ(get(u"gone"_s), nullptr);
    EXPECT_EQ(get(u"gone"_s), nullptr);
    EXPECT_EQ(stock->calls(FakeCall::Market), 2);
    EXPECT_EQ(get(QString()), nullptr);
    EXPECT_EQ(stock->calls(FakeCall::Market), 2);
    EXPECT_TRUE(log->messages().isEmpty());
}

TEST_F(MarketCatalogTest, AFailedReadIsLoggedAndAskedForAgainLater)
{
    stock->failWith(FakeCall::Market, u"socket closed"_s);
    // The exchange's error does not reach the caller: it becomes a null market and one warning.
    EXPECT_EQ(get(u"m"_s), nullptr);
    ASSERT_EQ(log->records().size(), 1u);
    EXPECT_EQ(log->records()[0].level, LogLevel::Warn);
    EXPECT_EQ(log->records()[0].message, u"Failed to read market m"_s);
    EXPECT_EQ(log->records()[0].exception, u"InvalidOperationException: socket closed"_s);

    stock->clearFailure(FakeCall::Market);
    const StockMarketPtr market = makeMarket(u"m"_s);
    stock->markets.insert(u"m"_s, market);
    EXPECT_EQ(get(u"m"_s), market);
    EXPECT_EQ(stock->calls(FakeCall::Market), 2);
}

TEST_F(MarketCatalogTest, WithoutAnExchangeReadsGiveNothingQuietly)
{
    // The callback now returns null, while `stock` still holds the fake so that its counter can
    // show no request was made.
    current.reset();
    EXPECT_EQ(get(u"m"_s), nullptr);
    EXPECT_EQ(test::await(catalog.iconAsync(u"m"_s)), QString());
    EXPECT_EQ(stock->calls(FakeCall::Market), 0);
    EXPECT_TRUE(log->messages().isEmpty());
}

TEST_F(MarketCatalogTest, AReadThatEndsAfterClearLearnsNothing)
{
    const StockMarketPtr stale = makeMarket(u"m"_s, {}, u"https://a/old.png"_s, {std::nullopt});
    stock->markets.insert(u"m"_s, stale);
    // A market unrelated to the pending read, to show that clear also drops what was already
    // learned, its icon included.
    catalog.learn(makeMarket(u"x"_s, {}, u"https://a/x.png"_s));
    stock->hold(FakeCall::Market);
    QCoro::Task<StockMarketPtr> before = catalog.getAsync(u"m"_s);
    ASSERT_TRUE(test::spinUntil([&] { return stock->heldCount(FakeCall::Market) == 1; }));

    catalog.clear(); // back to the connection window
    EXPECT_EQ(catalog.peek(u"x"_s), nullptr);
    EXPECT_EQ(catalog.iconOf(u"x"_s), QString());

    // The next session asks anew rather than joining the old read.
    QCoro::Task<StockMarketPtr> after = catalog.getAsync(u"m"_s);
    // A second held request shows that clear cut the old read off from sharing; had the new call
    // joined it, this count would stay at one.
    ASSERT_TRUE(test::spinUntil([&] { return stock->heldCount(FakeCall::Market) == 2; }));
    stock->release(FakeCall::Market);
    EXPECT_EQ(test::await(std::move(before)), stale); // its caller still gets its answer
    EXPECT_EQ(test::await(std::move(after)), stale);
    EXPECT_EQ(stock->calls(FakeCall::Market), 2);
    // Only the new session's read was learned, and the old one left its pending entry alone.
    EXPECT_EQ(catalog.peek(u"m"_s), stale);
    EXPECT_EQ(get(u"m"_s), stale);
    EXPECT_EQ(stock->calls(FakeCall::Market), 2);
}

TEST_F(MarketCatalogTest, AReadHeldOverClearIsNotLearned)
{
    stock->markets.insert(u"m"_s, makeMarket(u"m"_s, {}, u"https://a/old.png"_s));
    stock->hold(FakeCall::Market);
    // Unlike the test above, no new read starts after the clear, so an entry for m at the end
    // could only have come from this one.
    QCoro::Task<StockMarketPtr> read = catalog.getAsync(u"m"_s);
    ASSERT_TRUE(test::spinUntil([&] { return stock->heldCount(FakeCall::Market) == 1; }));
    catalog.clear();
    stock->release(FakeCall::Market);
    // The result does not matter, but the read must have ended before the catalogue is examined.
    test::await(std::move(read));
    EXPECT_EQ(catalog.peek(u"m"_s), nullptr);
    EXPECT_EQ(catalog.iconOf(u"m"_s), QString());
}

} // namespace
} // namespace vexlane
