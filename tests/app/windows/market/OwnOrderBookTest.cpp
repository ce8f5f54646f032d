// A market window's book of own orders on its own: plain reports from each source, in the
// orders a venue, a stream and a window's reads can bring them, and what the cards show.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include <QObject>

#include "app/views/cards/OwnOrderViewModel.h"
#include "app/windows/market/OwnOrderBook.h"
#include "base/async/Clock.h"
#include "common/TestSupport.h"
#include "polymarket/stock/PolymarketMarket.h"
#include "polymarket/stock/PolymarketRunner.h"

using namespace Qt::StringLiterals;

namespace vexlane {
namespace {

using test::dec;
using Source = OwnOrderReport::Source;
using Applied = OwnOrderBook::Applied;

// The runner ids matter: `said` files its reports under "r0", and the tests look the filed order
// up through that runner, while "r1" stays free of orders.
StockMarketPtr twoWayMarket()
{
    auto market = std::make_shared<StockMarket>();
    market->id = u"m1"_s;
    market->setRunners({std::make_shared<StockRunner>(u"r0"_s, u"Alpha"_s),
                        std::make_shared<StockRunner>(u"r1"_s, u"Beta"_s)});
    return market;
}

/// A report of order "o1", a back of 5 at 2.0 on "r0", from `source`; `left` empty leaves
/// the remaining amount unsaid.
OwnOrderReport said(Source source, StockOrderStatus status, const char* left,
                    const QString& id = u"o1"_s)
{
    OwnOrderReport r;
    r.source = source;
    r.id = id;
    r.outcomeId = u"r0"_s;
    r.side = StockSide::Back;
    r.status = status;
    r.price = dec("2");
    r.size = dec("5");
    // An empty string leaves `remaining` unset, which differs from "0", where the report does say
    // that nothing is open. `left` is dereferenced, so it must not be null.
    if (*left)
        r.remaining = dec(left);
    return r;
}

/// A cancel's answer: the order no longer works; `closed` empty: how much it took off is
/// not said.
OwnOrderReport cancelAnswer(const char* closed)
{
    // Neither outcome, side, price nor size is filled in, so such an answer can only change a card
    // that is already there; on an empty book it comes back as `Applied::Unknown`.
    OwnOrderReport r;
    r.source = Source::Cancel;
    r.id = u"o1"_s;
    r.status = StockOrderStatus::Cancelled;
    if (*closed)
        r.closed = dec(closed);
    return r;
}

// Holds what a book is built on and records what its hooks report. The hooks capture `this`, so a
// book must not outlive the fixture; the tests keep their books in local variables. The recorders
// belong to the test and not to one book: `make` does not empty them, so a loop that builds
// several books has to clear what it compares.
class OwnOrderBookTest : public ::testing::Test {
protected:
    std::unique_ptr<OwnOrderBook> make(StockMarketPtr m = twoWayMarket())
    {
        // The fixture takes its own reference before `m` is moved into the book below. Each call
        // replaces it, so `market` belongs to the book made last.
        market = m;
        return std::make_unique<OwnOrderBook>(
            std::move(m), &parent, CardWinRule(), clock,
            OwnOrderBook::Hooks{
                .filed = [this](OwnOrderViewModel* card) { filed.append(card->orderId()); },
                .recompute = [this](const QString& outcome) { recomputed.append(outcome); },
                .fills = [this](const StockOrderUpdate& u) { fills.append(u.id); },
                .play = [this](AppSound s) { sounds.push_back(s); }});
    }

    QObject parent;
    // A fixed start keeps results independent of when the tests run; time passes only through
    // `clock.advance`.
    FakeClock clock{QDateTime(QDate(2024, 6, 1), QTime(12, 0), Qt::UTC)};
    StockMarketPtr market;
    QStringList filed;
    QStringList recomputed;
    // Order ids of the updates given to the fills hook, in call order, so an update handed over
    // twice would show as a repeated id.
    QStringList fills;
    std::vector<AppSound> sounds;
};

// Each case starts from the same placed card with 5 open, applies its reports in order, then
// compares the end state in four places: the card, the working list, the sounds and the order
// filed on the market's runner.
TEST_F(OwnOrderBookTest, EveryReportFollowsOneSetOfRules)
{
    using S = StockOrderStatus;
    struct Case {
        const char* name;
        QList<OwnOrderReport> reports; ///< after a placement answered 5 waiting
        S status;
        const char* left;
        bool working;
        std::vector<AppSound> sounds; ///< after the placement's
    };
    // Status says matched while 2 are still open. The book does not treat that end as final: a
    // later partly matched report with 2 left puts the card back to work, without a second sound.
    OwnOrderReport matchedWithSharesOpen = said(Source::Stream, S::Matched, "2");
    OwnOrderReport readCancelled = said(Source::Read, S::Cancelled, "0");
    // The cases separate ends that can be revised from ends that hold. An end inferred from a
    // missing order, or a cancel without an amount, gives way to later word; a cancel that says it
    // took off 5, a stream's cancel, or a read that names the order cancelled does not. Open
    // amounts do not grow back either: once the stream says 3, a snapshot or placement still
    // saying 5 leaves the card at 3. Returning to work makes no sound, so the revived cards list
    // just the sound of their end.
    const Case cases[] = {
        {"a card ended by a read that missed the order, then streamed resting",
         {said(Source::Missing, S::Cancelled, "0"), said(Source::Stream, S::Unmatched, "5")},
         S::Unmatched, "5", true, {AppSound::OrderCancelled}},
        {"an inferred end brought back by the read of the resting orders",
         {said(Source::Missing, S::Matched, "0"), said(Source::Snapshot, S::PartiallyMatched, "3")},
         S::PartiallyMatched, "3", true, {AppSound::OrderMatched}},
        {"a cancel answered after the stream's full match",
         {said(Source::Stream, S::Matched, "0"), cancelAnswer("")}, S::Matched, "0", false,
         {AppSound::OrderMatched}},
        {"a cancel answered after the stream's cancel", {said(Source::Stream, S::Cancelled, "0"),
                                                         cancelAnswer("5")},
         S::Cancelled, "0", false, {AppSound::OrderCancelled}},
        {"a cancel that only says the order is gone, then the venue's match",
         {cancelAnswer(""), said(Source::Stream, S::Matched, "0")}, S::Matched, "0", false,
         {AppSound::OrderCancelled, AppSound::OrderMatched}},
        {"a cancel that says what it took off is final",
         {cancelAnswer("5"), said(Source::Stream, S::Matched, "0")}, S::Cancelled, "0", false,
         {AppSound::OrderCancelled}},
        {"the stream's end is final", {said(Source::Stream, S::Cancelled, "0"),
                                       said(Source::Snapshot, S::Unmatched, "5"),
                                       said(Source::Read, S::Unmatched, "5")},
         S::Cancelled, "0", false, {AppSound::OrderCancelled}},
        {"a read that names the order ended is final",
         {readCancelled, said(Source::Stream, S::Unmatched, "5")}, S::Cancelled, "0", false,
         {AppSound::OrderCancelled}},
        {"matched by the fills with shares still open comes back",
         {matchedWithSharesOpen, said(Source::Stream, S::PartiallyMatched, "2")},
         S::PartiallyMatched, "2", true, {AppSound::OrderMatched}},
        {"a report older than the card", {said(Source::Stream, S::PartiallyMatched, "3"),
                                          said(Source::Snapshot, S::Unmatched, "5"),
                                          said(Source::Placement, S::Unmatched, "5")},
         S::PartiallyMatched, "3", true, {AppSound::OrderMatched}},
        {"a placed order is never pending again", {said(Source::Stream, S::Pending, "5")},
         S::Unmatched, "5", true, {}},
        {"a read without a remaining amount", {said(Source::Read, S::Unmatched, "")},
         S::Unmatched, "5", true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<OwnOrderBook> book = make();
        // The tests that compare sounds turn priming off before the first report is applied.
        book->setPriming(false);
        // Drops what the previous case left in the shared recorder, so the check after the
        // placement sees this book's sound alone.
        sounds.clear();
        ASSERT_EQ(book->apply(said(Source::Placement, S::Unmatched, "5")), Applied::Taken);
        ASSERT_EQ(sounds, std::vector<AppSound>{AppSound::OrderPlaced});
        // The placement's sound has been checked; from here the recorder holds only what the
        // case's own reports cause.
        sounds.clear();
        // The results are not checked, because several cases contain reports that are meant to
        // change nothing; the end state decides.
        for (const OwnOrderReport& r : c.reports)
            book->apply(r);
        // Later reports must update the placed card and not add another.
        ASSERT_EQ(book->cards().size(), 1);
        const OwnOrderViewModel* card = book->card(u"o1"_s);
        EXPECT_EQ(card->status(), c.status);
        EXPECT_EQ(card->sizeRemaining(), dec(c.left));
        // Compares pointers: the working list has to hold the same card object that `card`
        // returns, not an equal one.
        EXPECT_EQ(book->working().contains(card), c.working);
        EXPECT_EQ(sounds, c.sounds);
        // The market's figures hold what the card shows.
        const StockOrderPtr* filedOrder = market->runner(u"r0"_s)->orders().find(u"o1"_s);
        // Stops here if the order was not filed, since the lines below dereference the pointer.
        ASSERT_NE(filedOrder, nullptr);
        EXPECT_EQ((*filedOrder)->status, c.status);
        // Comparing with a filled optional also demands that the amount is set, even in the case
        // whose last report left it out.
        EXPECT_EQ((*filedOrder)->remaining, std::optional<Decimal>(dec(c.left)));
    }
}

TEST_F(OwnOrderBookTest, AReadNeverUndoesWhatTheBookHeardAfterItBegan)
{
    // Order o1, a back of 5, shows 3 left (2 matched); a read of the venue's own orders is
    // asked for, then the window hears of the order, then the read's answer arrives with
    // what the venue held before that. A read asked for after it is applied as any report.
    using S = StockOrderStatus;
    // The flag marks a stream report that takes a match back, so what is open may rise from 3 to
    // 5. The first test shows that a snapshot or placement saying 5 does not lift a card from 3.
    OwnOrderReport withdrawal = said(Source::Stream, S::Unmatched, "5");
    withdrawal.withdrawal = true;
    OwnOrderReport otherWindow = said(Source::Market, S::Cancelled, "0");
    struct Case {
        const char* name;
        OwnOrderReport heard;
        OwnOrderReport read;
        bool readAfter; ///< the read was asked for once the report was heard
        S status;
        const char* left;
    };
    // The first four reads carry a mark from before the report and must lose to it, whether they
    // list the order, read it alone or infer its end. The last two carry a mark from after it and
    // win: 5 open becomes 1, or the order ends.
    const Case cases[] = {
        {"a withdrawal, then the resting orders read before it", withdrawal,
         said(Source::Snapshot, S::PartiallyMatched, "3"), false, S::Unmatched, "5"},
        {"a withdrawal, then the order read alone before it", withdrawal,
         said(Source::Read, S::PartiallyMatched, "3"), false, S::Unmatched, "5"},
        {"a withdrawal, then an end inferred from a read before it", withdrawal,
         said(Source::Missing, S::Matched, "0"), false, S::Unmatched, "5"},
        {"another window's cancel, then the resting orders read before it", otherWindow,
         said(Source::Snapshot, S::PartiallyMatched, "3"), false, S::Cancelled, "0"},
        {"a withdrawal, then a later match read after it", withdrawal,
         said(Source::Snapshot, S::PartiallyMatched, "1"), true, S::PartiallyMatched, "1"},
        {"a withdrawal, then the order read ended after it", withdrawal,
         said(Source::Read, S::Cancelled, "0"), true, S::Cancelled, "0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<OwnOrderBook> book = make();
        book->apply(said(Source::Placement, S::Unmatched, "5"));
        book->apply(said(Source::Stream, S::PartiallyMatched, "3"));
        // o2 is not heard of while the read is out: the read's word on it holds.
        book->apply(said(Source::Placement, S::Unmatched, "5", u"o2"_s));
        // The mark stands for the moment the read is asked for. It has to be taken after both
        // orders are set up and before `c.heard` is applied, or the report would not count as news
        // that came while the read was out.
        quint64 began = book->readMark();
        ASSERT_EQ(book->apply(c.heard), Applied::Taken);
        // A fresh mark places the read after the report, so the same kind of answer is now
        // current.
        if (c.readAfter)
            began = book->readMark();
        OwnOrderReport read = c.read;
        // The mark travels with the answer; the book compares it with what it has heard of that
        // order since.
        read.readBegan = began;
        EXPECT_EQ(book->apply(read), c.readAfter ? Applied::Taken : Applied::Stale);
        const OwnOrderViewModel* card = book->card(u"o1"_s);
        EXPECT_EQ(card->status(), c.status);
        EXPECT_EQ(card->sizeRemaining(), dec(c.left));
        const StockOrderPtr* filedOrder = market->runner(u"r0"_s)->orders().find(u"o1"_s);
        ASSERT_NE(filedOrder, nullptr);
        EXPECT_EQ((*filedOrder)->remaining, std::optional<Decimal>(dec(c.left)));
        // Carries the same mark as the read of o1 yet is taken, taking o2 from 5 to 4. Staleness
        // is judged for each order, so news of one must not throw away the rest of a read's
        // answer.
        OwnOrderReport second = said(Source::Snapshot, S::PartiallyMatched, "4", u"o2"_s);
        second.readBegan = began;
        EXPECT_EQ(book->apply(second), Applied::Taken);
        EXPECT_EQ(book->card(u"o2"_s)->sizeRemaining(), dec("4"));
    }

    // A card the stream made while the read was out (a window opened as the venue took a
    // match back) keeps the stream's figures over the read's.
    std::unique_ptr<OwnOrderBook> book = make();
    // Taken while the book is still empty, so the making of the card itself has to count as news
    // later than the mark.
    const quint64 began = book->readMark();
    ASSERT_EQ(book->apply(withdrawal), Applied::Taken);
    OwnOrderReport listed = said(Source::Snapshot, S::PartiallyMatched, "3");
    listed.readBegan = began;
    EXPECT_EQ(book->apply(listed), Applied::Stale);
    EXPECT_EQ(book->card(u"o1"_s)->status(), S::Unmatched);
    EXPECT_EQ(book->card(u"o1"_s)->sizeRemaining(), dec("5"));
}

// With `remaining` unset the book derives the open amount from status, size and what was matched:
// 5 - 2 = 3 when partly matched, the full 5 when resting or pending with no match told, and 0 once
// ended.
TEST_F(OwnOrderBookTest, WhatIsOpenWhenAReportDoesNotSay)
{
    struct Case {
        const char* name;
        StockOrderStatus status;
        std::optional<Decimal> matched;
        const char* left;
    };
    const Case cases[] = {
        {"resting, nothing said", StockOrderStatus::Unmatched, std::nullopt, "5"},
        {"partly matched, the match said", StockOrderStatus::PartiallyMatched, dec("2"), "3"},
        {"pending", StockOrderStatus::Pending, std::nullopt, "5"},
        {"ended", StockOrderStatus::Cancelled, std::nullopt, "0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<OwnOrderBook> book = make();
        OwnOrderReport r = said(Source::Placement, c.status, "");
        r.matched = c.matched;
        book->apply(r);
        EXPECT_EQ(book->card(u"o1"_s)->sizeRemaining(), dec(c.left));
    }
}

TEST_F(OwnOrderBookTest, WhichReportsMakeACard)
{
    using S = StockOrderStatus;
    struct Case {
        const char* name;
        OwnOrderReport report;
        bool makes;
    };
    // A stream report like this one with its side makes a card, so the missing side alone is the
    // reason for the refusal.
    OwnOrderReport noSide = said(Source::Stream, S::Unmatched, "5");
    noSide.side.reset();
    // Built on a placement, the source that makes a card even when pending, so only the empty
    // outcome can cause the refusal.
    OwnOrderReport noOutcome = said(Source::Placement, S::Unmatched, "5");
    noOutcome.outcomeId.clear();
    // From the stream a card needs a resting status, an open amount and a side. A read of one
    // order or a cancel's answer does not make a card, even with 5 open or taken off.
    const Case cases[] = {
        {"a placement's answer, even pending", said(Source::Placement, S::Pending, "5"), true},
        {"a read of the resting orders", said(Source::Snapshot, S::Unmatched, "5"), true},
        {"a stream report of a resting order", said(Source::Stream, S::PartiallyMatched, "3"),
         true},
        {"a stream report of an order already done", said(Source::Stream, S::Matched, "0"), false},
        {"a stream report of a pending order", said(Source::Stream, S::Pending, "5"), false},
        {"a stream report with nothing open", said(Source::Stream, S::Unmatched, "0"), false},
        {"a stream report without side", noSide, false},
        {"a report without outcome", noOutcome, false},
        {"a read of the order alone", said(Source::Read, S::Unmatched, "5"), false},
        {"a cancel's answer", cancelAnswer("5"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<OwnOrderBook> book = make();
        EXPECT_EQ(book->apply(c.report), c.makes ? Applied::Taken : Applied::Unknown);
        // A refused report must leave no card behind, besides returning `Unknown`.
        EXPECT_EQ(book->cards().size(), c.makes ? 1 : 0);
    }
}

TEST_F(OwnOrderBookTest, KeptReportsAreAppliedOnceACardNamesTheirOrder)
{
    std::unique_ptr<OwnOrderBook> book = make();
    StockOrderUpdate matched;
    matched.id = u"o1"_s;
    matched.status = StockOrderStatus::Matched;
    matched.remaining = Decimal();
    matched.fills.append({u"t1"_s, true, false, StockSide::Back, dec("2"), dec("5"), Decimal(), {}});
    StockOrderUpdate other = matched;
    other.id = u"o2"_s;
    // Keeping an update makes no card by itself; it waits until one with its order id appears.
    book->keep(matched);
    book->keep(other);
    EXPECT_TRUE(book->cards().isEmpty());

    // The placement's answer makes the card; the match told first is newer than it.
    EXPECT_EQ(book->apply(said(Source::Placement, StockOrderStatus::Unmatched, "5")),
              Applied::Taken);
    EXPECT_EQ(book->card(u"o1"_s)->status(), StockOrderStatus::Matched);
    EXPECT_TRUE(book->working().isEmpty());
    EXPECT_EQ(fills, QStringList{u"o1"_s});
    // Used once.
    book->apply(said(Source::Stream, StockOrderStatus::Unmatched, "5"));
    EXPECT_EQ(fills, QStringList{u"o1"_s});

    // A report kept longer than a minute is dropped.
    clock.advance(60'000 + 1);
    book->apply(said(Source::Placement, StockOrderStatus::Unmatched, "5", u"o2"_s));
    EXPECT_EQ(book->card(u"o2"_s)->status(), StockOrderStatus::Unmatched);
    EXPECT_EQ(fills, QStringList{u"o1"_s});

    // At most 256 are kept: the oldest go first.
    for (qsizetype i = 0; i <= 256; ++i) {
        StockOrderUpdate u = matched;
        u.id = u"k"_s + QString::number(i);
        book->keep(u);
    }
    book->apply(said(Source::Placement, StockOrderStatus::Unmatched, "5", u"k0"_s));
    book->apply(said(Source::Placement, StockOrderStatus::Unmatched, "5", u"k1"_s));
    EXPECT_EQ(book->card(u"k0"_s)->status(), StockOrderStatus::Unmatched);
    EXPECT_EQ(book->card(u"k1"_s)->status(), StockOrderStatus::Matched);
}

TEST_F(OwnOrderBookTest, TheWorkingCardsAreKeptApartInTheOrderMade)
{
    std::unique_ptr<OwnOrderBook> book = make();
    for (const char* id : {"a", "b", "c"})
        book->apply(said(Source::Placement, StockOrderStatus::Unmatched, "5", QString::fromLatin1(id)));
    book->apply(said(Source::Stream, StockOrderStatus::Matched, "0", u"b"_s));
    ASSERT_EQ(book->working().size(), 2);
    EXPECT_EQ(book->working()[0]->orderId(), u"a"_s);
    EXPECT_EQ(book->working()[1]->orderId(), u"c"_s);
    // Back to work (an end only inferred), it takes its place again.
    book->apply(said(Source::Missing, StockOrderStatus::Cancelled, "0", u"a"_s));
    book->apply(said(Source::Missing, StockOrderStatus::Cancelled, "0", u"c"_s));
    // c returns before a on purpose: the list must still read a, c, so a card's place comes from
    // when it was made and not from when it went back to work.
    book->apply(said(Source::Stream, StockOrderStatus::Unmatched, "5", u"c"_s));
    book->apply(said(Source::Stream, StockOrderStatus::Unmatched, "5", u"a"_s));
    ASSERT_EQ(book->working().size(), 2);
    EXPECT_EQ(book->working()[0]->orderId(), u"a"_s);
    EXPECT_EQ(book->working()[1]->orderId(), u"c"_s);
    // Ended cards leave the working list but not the book: b is still counted here.
    EXPECT_EQ(book->cards().size(), 3);
    // The match of a fill walks the working cards: the ended one at that price is passed.
    OwnOrderReport atThree = said(Source::Placement, StockOrderStatus::Unmatched, "5", u"d"_s);
    // d is the one order priced at 3; a and c stand at 2. Were ended cards considered, d would be
    // the exact match for the lookup below.
    atThree.price = dec("3");
    book->apply(atThree);
    book->apply(said(Source::Stream, StockOrderStatus::Cancelled, "0", u"d"_s));
    // a and c share price and outcome, so the earlier one is returned, though its price is 2 and
    // not the 3 asked for.
    EXPECT_EQ(book->matchOwn(u"r0"_s, dec("3"))->orderId(), u"a"_s);
    EXPECT_EQ(book->matchOwn(u"r1"_s, dec("3")), nullptr);
}

TEST_F(OwnOrderBookTest, ACopyOnTheOtherOutcomeFollowsItsOrder)
{
    auto poly = std::make_shared<PolymarketMarket>();
    poly->id = u"m1"_s;
    // The third argument names the opposite outcome, tying the two runners to each other; this
    // pairing is what gives an order a copy on the other side.
    poly->setRunners({std::make_shared<PolymarketRunner>(u"yes"_s, u"Yes"_s, u"no"_s),
                      std::make_shared<PolymarketRunner>(u"no"_s, u"No"_s, u"yes"_s)});
    std::unique_ptr<OwnOrderBook> book = make(poly);
    book->setPriming(false);
    OwnOrderReport placed = said(Source::Placement, StockOrderStatus::Unmatched, "5");
    // `said` fills in "r0", which this market does not have.
    placed.outcomeId = u"yes"_s;
    book->apply(placed);
    ASSERT_EQ(book->cards().size(), 2);
    EXPECT_EQ(book->working().size(), 2);
    // The order's own card comes first and the copy second. The pointer is held across the reports
    // below, so the last check on it proves that the same copy returns to work instead of being
    // replaced.
    const OwnOrderViewModel* copy = book->cards()[1];
    EXPECT_TRUE(copy->isMirror());
    // One report about o1 has to end both cards.
    book->apply(said(Source::Missing, StockOrderStatus::Cancelled, "0"));
    EXPECT_TRUE(book->working().isEmpty());
    // Reuses the placement's figures as a stream report. The end was only inferred, so resting
    // word from the stream brings both cards back.
    placed.source = Source::Stream;
    book->apply(placed);
    EXPECT_EQ(book->working().size(), 2);
    EXPECT_TRUE(copy->isWorking());
    // Only the order's own card sounds.
    EXPECT_EQ(sounds, (std::vector<AppSound>{AppSound::OrderPlaced, AppSound::OrderCancelled}));
}

} // namespace
} // namespace vexlane
