// The market opener over a fake exchange, a real catalogue, recorded windows and a toast
// queue: which market opens where, the busy flag, and how failures reach the log and the
// caller's window.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "CatalogTestSupport.h"
#include "RecordingWindows.h"
#include "app/localization/Loc.h"
#include "app/services/IMarketWindows.h"
#include "app/services/MarketCatalog.h"
#include "app/services/MarketOpener.h"
#include "base/Decimal.h"
#include "base/Error.h"
#include "common/TestSupport.h"
#include "fakes/FakeStock.h"
#include "themes/toast/ToastQueue.h"

using namespace Qt::StringLiterals;

namespace vexlane {
namespace {

using fakes::FakeCall;
using fakes::FakeStock;
using test::makeMarket;
using test::makeMarketWithRunners;
using test::RecordingWindows;

// Checks the path of an opening: from a market or an id, through the exchange reads that complete
// it, to the window asked for and the messages left behind. The opener and a real catalogue share
// one fake exchange, reached through callbacks over `current`. Openings are judged by what the
// windows recorded, the requests counted, the busy values, the log lines and the toasts. openAsync
// raises the busy flag and lowers it at the end, while openByIdAsync reads the market first and,
// if that gives nothing, ends without touching the flag.
class MarketOpenerTest : public ::testing::Test {
protected:
    MarketOpenerTest()
        : stock(std::make_shared<StockAdapter<FakeStock>>(StockType::Polymarket)),
          catalog([this] { return current; }, Logger(u"App"_s)),
          opener([this] { return current; }, catalog, windows, Loc::instance(), Logger(u"App"_s))
    {
        // The catalogue and the opener both ask for `current` when they need it, so this later
        // assignment reaches them both.
        current = stock;
        // Keeps the flag's value at each signal, repeats included, so the order of overlapping
        // openings can be checked.
        QObject::connect(&opener, &IMarketOpener::openingChanged,
                         [this] { busy.push_back(opener.opening()); });
    }

    /// The log lines at Debug and above, as "LEVEL message".
    QStringList lines() const
    {
        QStringList out;
        for (const LogRecord& r : log->records())
            out.append(logLevelName(r.level) + u' ' + r.message);
        return out;
    }
    /// The toasts shown, as "type|title|message".
    QStringList toastTexts() const
    {
        QStringList out;
        // The type is written as its number: the tests expect 2 for a market no longer listed and
        // 3 for an opening that failed.
        for (const ToastQueue::Toast& t : toasts.toasts())
            out.append(QString::number(int(t.type)) + u'|' + t.title + u'|' + t.message);
        return out;
    }
    // Puts a two-price ladder under the id in the fake and returns the same pointer, so a test can
    // tell that the window received exactly the ladder stored for that id.
    std::shared_ptr<const StockLadder> ladderFor(const QString& id)
    {
        auto table = std::make_shared<const StockLadder>(
            id, QList<Decimal>{test::dec("0.01"), test::dec("0.02")});
        stock->ladders.insert(id, table);
        return table;
    }

    ScopedLogCapture log{LogLevel::Debug};
    std::shared_ptr<FakeStock> stock;
    std::shared_ptr<IStock> current;
    RecordingWindows windows;
    MarketCatalog catalog;
    // Built after the windows and the catalogue it is handed, and destroyed before them.
    MarketOpener opener;
    ToastQueue toasts;
    std::vector<bool> busy;
};

TEST_F(MarketOpenerTest, AMarketWithOutcomesOpensInTheGridWithoutARead)
{
    const StockMarketPtr market = makeMarketWithRunners(u"m"_s, QString(), 2);
    EXPECT_TRUE(test::await(opener.openAsync(market, false, &toasts)));
    // Two outcomes are already there, so the market is not read, and the grid is opened without a
    // ladder, so none is fetched.
    EXPECT_EQ(stock->calls(FakeCall::Market), 0);
    EXPECT_EQ(stock->calls(FakeCall::Ladder), 0);
    ASSERT_EQ(windows.opened.size(), 1u);
    EXPECT_FALSE(windows.opened[0].ladder);
    EXPECT_EQ(windows.opened[0].market, market);
    // An empty event id is logged as a dash.
    EXPECT_EQ(lines(), QStringList{u"DEBUG ACT Open market=m 'Market m' event=- ladder=False "
                                   u"outcomes=2"_s});
    EXPECT_EQ(busy, (std::vector<bool>{true, false}));
    EXPECT_FALSE(opener.opening());
    EXPECT_TRUE(toastTexts().isEmpty());
}

TEST_F(MarketOpenerTest, AMarketWithoutOutcomesIsReadAgainAndTheRicherCopyOpens)
{
    struct Case {
        const char* name;
        StockMarketPtr answer; // what the exchange gives for "m"
        bool opensAnswer;
    };
    // The answer is opened only in the first case, where it brings three outcomes. An answer
    // without outcomes gains nothing and a null one leaves just the given market; both still count
    // as a successful opening.
    const Case cases[] = {
        {"FreshCopyWithOutcomes", makeMarketWithRunners(u"m"_s, QString(), 3), true},
        {"FreshCopyWithout", makeMarket(u"m"_s), false},
        {"Unknown", nullptr, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        windows.opened.clear();
        catalog.clear();
        // Insert replaces the entry of the case before, so the null answer also takes away the
        // market the second case left under m.
        stock->markets.insert(u"m"_s, c.answer);
        const StockMarketPtr given = makeMarket(u"m"_s);
        EXPECT_TRUE(test::await(opener.openAsync(given, false, &toasts)));
        ASSERT_EQ(windows.opened.size(), 1u);
        EXPECT_EQ(windows.opened[0].market, c.opensAnswer ? c.answer : given);
        // Whatever was read is in the catalogue now.
        EXPECT_EQ(catalog.peek(u"m"_s), c.answer);
    }
    // One read for each of the three cases, the one with a null answer included.
    EXPECT_EQ(stock->calls(FakeCall::Market), 3);
}

TEST_F(MarketOpenerTest, TheLadderGroupsAnEventOnlyWhenItsAnswerIsTheWholeEvent)
{
    struct Case {
        const char* name;
        StockMarketPtr eventAnswer; // what the exchange gives for the event id "e"
        bool grouped;
        // Logged whether or not grouping follows, with the runner count of the answer, or 0 when
        // there is no answer.
        const char* groupLine;
    };
    // An answer is grouped when it has several runners and its event id is the one asked for. One
    // runner is too few, the third case belongs to x instead of e, and the last has nothing to
    // show; these three fall back to the single market.
    const Case cases[] = {
        {"ThreeMarketEvent", makeMarketWithRunners(u"e"_s, u"e"_s, 3), true,
         "DEBUG ACT Group event=e runners=3"},
        {"OneRunner", makeMarketWithRunners(u"e"_s, u"e"_s, 1), false,
         "DEBUG ACT Group event=e runners=1"},
        {"OtherEventId", makeMarketWithRunners(u"e"_s, u"x"_s, 3), false,
         "DEBUG ACT Group event=e runners=3"},
        {"NoSuchMarket", nullptr, false, "DEBUG ACT Group event=e runners=0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        windows.opened.clear();
        // The log is compared as a whole further down, so the lines of earlier cases must go.
        log.sink().clear();
        // The second case expects runners=1 after the first was answered with three, so the event
        // has to be read from the exchange again and not taken from an earlier answer.
        stock->markets.insert(u"e"_s, c.eventAnswer);
        const StockMarketPtr single = makeMarketWithRunners(u"m"_s, u"e"_s, 2);
        // Stored under the id of the market that should open, e when grouped and m when not, so
        // the check on `table` also proves which id the preload used.
        const auto table = ladderFor(c.grouped ? u"e"_s : u"m"_s);
        EXPECT_TRUE(test::await(opener.openAsync(single, true, &toasts)));
        ASSERT_EQ(windows.opened.size(), 1u);
        EXPECT_TRUE(windows.opened[0].ladder);
        EXPECT_EQ(windows.opened[0].market, c.grouped ? c.eventAnswer : single);
        EXPECT_EQ(windows.opened[0].table, table);
        EXPECT_EQ(lines(), (QStringList{u"DEBUG ACT Open market=m 'Market m' event=e ladder=True "
                                        u"outcomes=2"_s,
                                        QString::fromLatin1(c.groupLine)}));
    }
}

TEST_F(MarketOpenerTest, AMarketThatIsItsOwnEventIsNotGrouped)
{
    // Id and event id are equal, so a group read would only fetch the market already in hand. That
    // leaves one ladder request and a single log line, with no Group line. The null host is
    // accepted.
    const StockMarketPtr market = makeMarketWithRunners(u"e"_s, u"e"_s, 2);
    EXPECT_TRUE(test::await(opener.openAsync(market, true, nullptr)));
    EXPECT_EQ(stock->calls(FakeCall::Market), 0);
    EXPECT_EQ(stock->calls(FakeCall::Ladder), 1);
    ASSERT_EQ(windows.opened.size(), 1u);
    EXPECT_EQ(windows.opened[0].market, market);
    EXPECT_EQ(log->records().size(), 1u);
}

TEST_F(MarketOpenerTest, GroupingAndPreloadFailuresOnlyWarn)
{
    // Both extra reads fail, yet the opening succeeds: without the event the single market is
    // used, and without the ladder the window gets a null table.
    stock->failWith(FakeCall::Market, u"event read failed"_s);
    stock->failWith(FakeCall::Ladder, u"ladder read failed"_s);
    const StockMarketPtr market = makeMarketWithRunners(u"m"_s, u"e"_s, 2);
    EXPECT_TRUE(test::await(opener.openAsync(market, true, &toasts)));
    ASSERT_EQ(windows.opened.size(), 1u);
    EXPECT_EQ(windows.opened[0].market, market);
    EXPECT_EQ(windows.opened[0].table, nullptr);
    EXPECT_EQ(lines(),
              (QStringList{u"DEBUG ACT Open market=m 'Market m' event=e ladder=True outcomes=2"_s,
                           u"WARN Failed to group event e; opening the single market"_s,
                           u"WARN Failed to preload the ladder for m; the window will read it"_s}));
    // Index 2 is the preload warning, after the Open line and the grouping warning.
    EXPECT_EQ(log->records()[2].exception, u"InvalidOperationException: ladder read failed"_s);
    EXPECT_TRUE(toastTexts().isEmpty());
}

TEST_F(MarketOpenerTest, WithoutAnExchangeTheLadderOpensWithoutPreload)
{
    // This market has an event and asks for the ladder, so grouping and preload would both want
    // the exchange; lacking one must not stop the window.
    current.reset();
    const StockMarketPtr market = makeMarketWithRunners(u"m"_s, u"e"_s, 2);
    EXPECT_TRUE(test::await(opener.openAsync(market, true, &toasts)));
    ASSERT_EQ(windows.opened.size(), 1u);
    EXPECT_EQ(windows.opened[0].table, nullptr);
    EXPECT_EQ(stock->calls(FakeCall::Ladder), 0);
}

TEST_F(MarketOpenerTest, OpenByIdOfAMarketTheExchangeNoLongerListsWarnsTheCaller)
{
    EXPECT_FALSE(test::await(opener.openByIdAsync(u"gone"_s, true, &toasts)));
    EXPECT_EQ(toastTexts(),
              QStringList{u"2|Market unavailable|The venue no longer lists this market."_s});
    // The lookup comes before the opening proper, so the flag is not raised. An unlisted market is
    // an ordinary answer: the caller gets a toast and the log stays empty.
    EXPECT_TRUE(busy.empty());
    EXPECT_TRUE(log->records().empty());
    EXPECT_TRUE(windows.opened.empty());
}

TEST_F(MarketOpenerTest, OpenByIdReadsLearnsAndOpens)
{
    const StockMarketPtr market = makeMarketWithRunners(u"m"_s, QString(), 2);
    stock->markets.insert(u"m"_s, market);
    EXPECT_TRUE(test::await(opener.openByIdAsync(u"m"_s, false, &toasts)));
    ASSERT_EQ(windows.opened.size(), 1u);
    EXPECT_EQ(windows.opened[0].market, market);
    EXPECT_EQ(catalog.peek(u"m"_s), market);
    // One read serves lookup and opening, since the market arrives with its outcomes.
    EXPECT_EQ(stock->calls(FakeCall::Market), 1);
    EXPECT_EQ(busy, (std::vector<bool>{true, false}));
}

TEST_F(MarketOpenerTest, FailuresAreLoggedAndShownWithSecretsMasked)
{
    struct Case {
        const char* name;
        // Chooses the entry point, and with it the log line expected and whether the busy flag
        // moves.
        bool byId;
        // Without a host there is nowhere to show a toast, but the failure must still be logged
        // and returned as false.
        bool withHost;
        const char* line;
    };
    const Case cases[] = {
        {"ByIdReadFails", true, true, "ERROR Failed to open market m"},
        {"OpenReadFails", false, true, "ERROR Failed to load outcomes for m"},
        {"ByIdWithoutHost", true, false, "ERROR Failed to open market m"},
        {"OpenWithoutHost", false, false, "ERROR Failed to load outcomes for m"},
    };
    // Carries a JSON token so that masking shows: the toast must read *** where this text has
    // abc123.
    const QString error = uR"(bad answer {"token":"abc123"})"_s;
    stock->failWith(FakeCall::Market, error);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        log.sink().clear();
        // Toasts are closed by id, so the queue is emptied from the front; the loop relies on each
        // close lowering the count at once.
        while (toasts.count() > 0)
            toasts.close(toasts.toasts().front().id);
        busy.clear();
        INotificationShow* host = c.withHost ? &toasts : nullptr;
        // openAsync is given a market without outcomes, which forces the market read that is set
        // to fail.
        const bool opened = c.byId ? test::await(opener.openByIdAsync(u"m"_s, true, host))
                                   : test::await(opener.openAsync(makeMarket(u"m"_s), true, host));
        EXPECT_FALSE(opened);
        EXPECT_EQ(lines(), QStringList{QString::fromLatin1(c.line)});
        EXPECT_EQ(log->records()[0].exception, u"InvalidOperationException: "_s + error);
        if (c.withHost)
            EXPECT_EQ(toastTexts(),
                      QStringList{uR"(3|Failed to open market|bad answer {"token":"***"})"_s});
        else
            EXPECT_TRUE(toastTexts().isEmpty());
        // By id, the read fails before the flag is raised; openAsync raises it first and must
        // lower it again on failure.
        const std::vector<bool> expectedBusy =
            c.byId ? std::vector<bool>() : std::vector<bool>{true, false};
        EXPECT_EQ(busy, expectedBusy);
    }
    EXPECT_TRUE(windows.opened.empty());
}

TEST_F(MarketOpenerTest, AWindowThatCannotBeMadeFailsTheOpening)
{
    // The market is complete and the grid needs no ladder, so the window is the only thing that
    // can fail here.
    windows.failure = u"no screen"_s;
    EXPECT_FALSE(
        test::await(opener.openAsync(makeMarketWithRunners(u"m"_s, QString(), 2), false, &toasts)));
    // The Open line is logged before the failure, so only the last line is compared.
    EXPECT_EQ(lines().last(), u"ERROR Failed to load outcomes for m"_s);
    EXPECT_EQ(toastTexts(), QStringList{u"3|Failed to open market|no screen"_s});
    EXPECT_EQ(busy, (std::vector<bool>{true, false}));
    EXPECT_FALSE(opener.opening());
}

TEST_F(MarketOpenerTest, OverlappingOpeningsBothOpenAndTheFirstToEndClearsBusy)
{
    // Only ladder reads are held: the slow opening stops at its preload, while the quick one goes
    // to the grid, needs no ladder and runs to its end.
    stock->hold(FakeCall::Ladder);
    const StockMarketPtr slow = makeMarketWithRunners(u"slow"_s, QString(), 2);
    const StockMarketPtr quick = makeMarketWithRunners(u"quick"_s, QString(), 2);
    QCoro::Task<bool> first = opener.openAsync(slow, true, &toasts);
    ASSERT_TRUE(test::spinUntil([&] { return stock->heldCount(FakeCall::Ladder) == 1; }));
    EXPECT_TRUE(opener.opening());
    EXPECT_TRUE(test::await(opener.openAsync(quick, false, &toasts)));
    EXPECT_FALSE(opener.opening()); // the first to end clears it
    stock->release(FakeCall::Ladder);
    EXPECT_TRUE(test::await(std::move(first)));
    ASSERT_EQ(windows.opened.size(), 2u);
    // Windows are recorded as the openings reach them, so quick comes first although it was
    // started second.
    EXPECT_EQ(windows.opened[0].market, quick);
    EXPECT_EQ(windows.opened[1].market, slow);
    // Setting the flag signals even when its value stays the same: slow true, quick true, quick
    // false, slow false.
    EXPECT_EQ(busy, (std::vector<bool>{true, true, false, false}));
}

TEST_F(MarketOpenerTest, AHostClosedDuringTheOpeningIsLeftAlone)
{
    // Held by pointer so that the test can destroy it in mid-read. The unlisted market would then
    // call for a toast, and the opener must notice that its host is gone.
    auto closing = std::make_unique<ToastQueue>();
    stock->hold(FakeCall::Market);
    QCoro::Task<bool> open = opener.openByIdAsync(u"gone"_s, false, closing.get());
    ASSERT_TRUE(test::spinUntil([&] { return stock->heldCount(FakeCall::Market) == 1; }));
    closing.reset();
    stock->release(FakeCall::Market);
    EXPECT_FALSE(test::await(std::move(open)));
}

TEST_F(MarketOpenerTest, AReadThatOutlivesItsSessionStaysOutOfTheCatalogue)
{
    stock->markets.insert(u"m"_s, makeMarketWithRunners(u"m"_s, QString(), 2));
    stock->hold(FakeCall::Market);
    QCoro::Task<StockMarketPtr> fetch = opener.fetchAsync(u"m"_s);
    ASSERT_TRUE(test::spinUntil([&] { return stock->heldCount(FakeCall::Market) == 1; }));
    // The catalogue is not cleared here, so the empty peek at the end shows that the opener itself
    // did not learn the market. The caller still receives it.
    current.reset(); // the session closed
    stock->release(FakeCall::Market);
    EXPECT_NE(test::await(std::move(fetch)), nullptr);
    EXPECT_EQ(catalog.peek(u"m"_s), nullptr);
}

TEST_F(MarketOpenerTest, FetchLearnsIntoTheCatalogueAndPassesErrorsOn)
{
    const StockMarketPtr market = makeMarketWithRunners(u"m"_s, QString(), 1);
    stock->markets.insert(u"m"_s, market);
    EXPECT_EQ(test::await(opener.fetchAsync(u"m"_s)), market);
    EXPECT_EQ(catalog.peek(u"m"_s), market);
    stock->failWith(FakeCall::Market, u"down"_s);
    // The id is already in the catalogue, yet the error appears: fetchAsync asks the exchange each
    // time and lets the exception through, where the catalogue's getAsync would return the known
    // copy.
    EXPECT_THROW(test::await(opener.fetchAsync(u"m"_s)), InvalidOperationException);
}

} // namespace
} // namespace vexlane
