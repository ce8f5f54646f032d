// A market window's order road when the venue's stream and answers come in an awkward
// order or the trader clicks fast: stream updates that overtake the placement's answer, a
// stream that drops and comes back, sends whose answers interleave, repeated green-ups,
// cancels side by side and one market object shown by two windows.
#include <gtest/gtest.h>

#include <memory>

#include "MarketWindowFixture.h"
#include "app/mvvm/AsyncCommand.h"
#include "app/views/cards/DraftOrderViewModel.h"
#include "app/views/cards/OwnOrderViewModel.h"
#include "app/views/cards/TradeViewModel.h"
#include "polymarket/stock/PolymarketMarket.h"
#include "polymarket/stock/PolymarketRunner.h"

using namespace Qt::StringLiterals;

namespace vexlane {
namespace {

using fakes::FakeCall;
using test::await;
using test::dec;
using test::ProbeWindow;
using Outcome = MarketWindowViewModel::SendOutcome;

/// The stream's report of the fake's first order: `left` of 5 waiting at 2.0 on "r0", with
/// one fill per entry of `fills` (its id and size).
StockOrderUpdate report(StockOrderStatus status, const char* left,
                        const QList<std::pair<QString, const char*>>& fills = {},
                        const QString& id = u"fake-order-1"_s)
{
    StockOrderUpdate update = test::orderUpdate(id, status, "5", left);
    for (const auto& [fillId, size] : fills)
        update.fills.append(
            {fillId, true, false, StockSide::Back, dec("2"), dec(size), Decimal(), {}});
    return update;
}

class MarketWindowOrderRaceTest : public ::testing::Test, public test::MarketWindowFixture {
protected:
    void SetUp() override
    {
        window = make();
        await(window->onAttachedAsync());
        toasts.toasts.clear();
    }
    void TearDown() override
    {
        for (const auto& w : {window.get(), second.get()})
            if (w)
                w->close();
    }

    /// A new window on a new Betfair fake; the own-state reads answer as they did.
    void restart()
    {
        TearDown();
        stock = std::make_shared<StockAdapter<fakes::FakeStock>>(StockType::Betfair);
        current = stock;
        SetUp();
    }
    /// A new window on a new Betfair fake whose own-state reads find nothing yet.
    void startAfresh()
    {
        ownState.state = OwnState::empty();
        restart();
    }

    QCoro::Task<Outcome> sendBack(ProbeWindow& on, const char* size = "5")
    {
        return on.sendOrderAsync(u"r0"_s, u"Alpha"_s, StockSide::Back, dec("2"), dec(size));
    }

    std::unique_ptr<ProbeWindow> window;
    std::unique_ptr<ProbeWindow> second;
};

TEST_F(MarketWindowOrderRaceTest, StreamReportsThatOvertakeTheAnswerAreApplied)
{
    struct Case {
        const char* name;
        StockOrderUpdate early;
        qint64 waitMs;    // between the report and the answer
        const char* left; // the card's size waiting afterwards
        StockOrderStatus status;
        bool current; // listed among the working orders
        qsizetype fills;
    };
    StockOrderUpdate bare = report(StockOrderStatus::PartiallyMatched, "3", {{u"t1"_s, "2"}});
    bare.runnerId.clear(); // a venue whose report names no outcome
    bare.side.reset();
    const Case cases[] = {
        {"a fill of 2 of 5", report(StockOrderStatus::PartiallyMatched, "3", {{u"t1"_s, "2"}}), 0,
         "3", StockOrderStatus::PartiallyMatched, true, 1},
        {"matched in full", report(StockOrderStatus::Matched, "0", {{u"t1"_s, "5"}}), 0, "0",
         StockOrderStatus::Matched, false, 1},
        {"a report without outcome or side", bare, 0, "3", StockOrderStatus::PartiallyMatched, true,
         1},
        {"a report too old to keep (a minute)", bare, 61'000, "5",
         StockOrderStatus::Unmatched, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        restart();
        stock->hold(FakeCall::Place);
        QCoro::Task<Outcome> send = sendBack(*window);
        ASSERT_TRUE(test::spinUntil([&] { return stock->heldCount(FakeCall::Place) == 1; }));
        stock->emitOrder(c.early);
        clock.advance(c.waitMs);
        stock->release(FakeCall::Place);
        EXPECT_EQ(await(std::move(send)), Outcome::Placed);

        const OwnOrderViewModel* card = window->lists().book().card(u"fake-order-1"_s);
        ASSERT_NE(card, nullptr);
        EXPECT_EQ(card->sizeRemaining(), dec(c.left));
        EXPECT_EQ(card->status(), c.status);
        EXPECT_EQ(window->lists().currentOrders().contains(card), c.current);
        EXPECT_EQ(window->lists().trades().size(), c.fills);
        // The position counts the fill: the market holds it on the outcome.
        EXPECT_EQ(window->market()->runner(u"r0"_s)->trades().size(), c.fills);
    }
}

TEST_F(MarketWindowOrderRaceTest, AReportToldAgainOrLateNeverUndoesANewerOne)
{
    struct Case {
        const char* name;
        QList<StockOrderUpdate> reports; ///< after the answer placed 5 waiting
        const char* left;
        StockOrderStatus status;
        qsizetype fills;
    };
    const StockOrderUpdate twoFilled =
        report(StockOrderStatus::PartiallyMatched, "3", {{u"t1"_s, "2"}});
    const StockOrderUpdate allFilled =
        report(StockOrderStatus::Matched, "0", {{u"t1"_s, "2"}, {u"t2"_s, "3"}});
    const StockOrderUpdate cancelled = report(StockOrderStatus::Cancelled, "0");
    const StockOrderUpdate placed = report(StockOrderStatus::Unmatched, "5");
    const Case cases[] = {
        {"a fill told twice", {twoFilled, twoFilled}, "3", StockOrderStatus::PartiallyMatched, 1},
        {"the placement told after a fill", {twoFilled, placed}, "3",
         StockOrderStatus::PartiallyMatched, 1},
        {"a fill told after the match in full", {allFilled, twoFilled}, "0",
         StockOrderStatus::Matched, 2},
        {"the placement told after the cancel", {cancelled, placed}, "0",
         StockOrderStatus::Cancelled, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        restart();
        EXPECT_EQ(await(sendBack(*window)), Outcome::Placed);
        for (const StockOrderUpdate& update : c.reports)
            stock->emitOrder(update);
        test::spinUntil([] { return false; }, 20);
        const OwnOrderViewModel* card = window->lists().book().card(u"fake-order-1"_s);
        ASSERT_NE(card, nullptr);
        EXPECT_EQ(card->sizeRemaining(), dec(c.left));
        EXPECT_EQ(card->status(), c.status);
        EXPECT_EQ(window->lists().trades().size(), c.fills);
    }
}

TEST_F(MarketWindowOrderRaceTest, AnOrderOfAnotherWindowWhoseEndIsToldFirstEnds)
{
    // The other window's order: its match in full told before its placement.
    stock->emitOrder(report(StockOrderStatus::Matched, "0", {{u"t1"_s, "5"}}));
    stock->emitOrder(report(StockOrderStatus::Unmatched, "5"));
    test::spinUntil([] { return false; }, 20);
    const OwnOrderViewModel* card = window->lists().book().card(u"fake-order-1"_s);
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->status(), StockOrderStatus::Matched);
    EXPECT_FALSE(card->isWorking());
    EXPECT_EQ(window->lists().trades().size(), 1);
}

TEST_F(MarketWindowOrderRaceTest, AReadAnsweredAfterTheStreamToldNewerChangesNothing)
{
    struct Case {
        const char* name;
        StockOrderUpdate told; ///< by the stream, after the answer placed 5 waiting
        const char* left;
        StockOrderStatus status;
    };
    const Case cases[] = {
        {"filled 2", report(StockOrderStatus::PartiallyMatched, "3", {{u"t1"_s, "2"}}), "3",
         StockOrderStatus::PartiallyMatched},
        {"cancelled", report(StockOrderStatus::Cancelled, "0"), "0", StockOrderStatus::Cancelled},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        restart();
        EXPECT_EQ(await(sendBack(*window)), Outcome::Placed);
        // The read after a rejoin was taken while the order still rested untouched; the
        // stream's newer report comes first.
        auto resting = std::make_shared<StockOrder>();
        resting->id = u"fake-order-1"_s;
        resting->marketId = u"m1"_s;
        resting->runnerId = u"r0"_s;
        resting->side = StockSide::Back;
        resting->status = StockOrderStatus::Unmatched;
        resting->price = dec("2");
        resting->size = dec("5");
        resting->remaining = dec("5");
        auto state = std::make_shared<OwnState>();
        state->orders = {resting};
        state->ordersRead = true;
        state->tradesRead = true;
        ownState.state = state;
        const int reads = ownState.reads;
        stock->setLink(StockLink::Down);
        stock->emitOrder(c.told);
        stock->setLink(StockLink::Up);
        ASSERT_TRUE(test::spinUntil([&] { return ownState.reads == reads + 1; }));
        test::spinUntil([] { return false; }, 20);
        const OwnOrderViewModel* card = window->lists().book().card(u"fake-order-1"_s);
        ASSERT_NE(card, nullptr);
        EXPECT_EQ(card->sizeRemaining(), dec(c.left));
        EXPECT_EQ(card->status(), c.status);
    }
}

TEST_F(MarketWindowOrderRaceTest, AFillThatNamesNoSideIsOfItsOrdersSide)
{
    // A lay order matched in full, its match told before its placement (no card names it
    // yet); the venue's fill names no side of its own.
    struct Case {
        const char* name;
        bool backCardAtThatPrice; // the window shows a back order of the outcome at that price
    };
    const Case cases[] = {{"no card at that price", false}, {"a back card at that price", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        restart();
        if (c.backCardAtThatPrice) {
            ASSERT_EQ(await(sendBack(*window)), Outcome::Placed);
        }
        StockOrderUpdate matched = report(StockOrderStatus::Matched, "0", {{u"t7"_s, "2"}},
                                          u"lay-1"_s);
        matched.side = StockSide::Lay;
        matched.size = dec("2");
        matched.fills[0].side.reset();
        stock->emitOrder(matched);
        ASSERT_EQ(window->lists().trades().size(), 1);
        EXPECT_EQ(window->lists().trades()[0]->side(), StockSide::Lay);
        // Its own card, once made, says the same.
        StockOrderUpdate placed = matched;
        placed.status = StockOrderStatus::Unmatched;
        placed.remaining = dec("2");
        placed.fills.clear();
        stock->emitOrder(placed);
        ASSERT_EQ(window->lists().trades().size(), 1);
        EXPECT_EQ(window->lists().book().card(u"lay-1"_s)->status(), StockOrderStatus::Matched);
        StockOrderUpdate later = matched;
        later.fills[0].id = u"t8"_s;
        stock->emitOrder(later);
        ASSERT_EQ(window->lists().trades().size(), 2);
        EXPECT_EQ(window->lists().trades()[0]->side(), StockSide::Lay);
    }
}

TEST_F(MarketWindowOrderRaceTest, KeptReportsAreBoundedInNumber)
{
    // Reports of orders nobody names fill the store up to its limit (256); the oldest go
    // first.
    for (qsizetype i = 0; i < 256; ++i)
        stock->emitOrder(
            report(StockOrderStatus::Pending, "5", {}, u"other-"_s + QString::number(i)));
    stock->hold(FakeCall::Place);
    QCoro::Task<Outcome> send = sendBack(*window);
    ASSERT_TRUE(test::spinUntil([&] { return stock->heldCount(FakeCall::Place) == 1; }));
    stock->emitOrder(report(StockOrderStatus::PartiallyMatched, "3", {{u"t1"_s, "2"}}));
    stock->release(FakeCall::Place);
    await(std::move(send));
    EXPECT_EQ(window->lists().book().card(u"fake-order-1"_s)->sizeRemaining(), dec("3"));
}

TEST_F(MarketWindowOrderRaceTest, AStreamThatComesBackReadsTheOwnStateAgain)
{
    const int reads = ownState.reads;
    stock->setLink(StockLink::Down);
    auto state = std::make_shared<OwnState>();
    auto fill = std::make_shared<StockTrade>();
    fill->id = u"t9"_s;
    fill->runnerId = u"r1"_s;
    fill->side = StockSide::Lay;
    fill->price = dec("3");
    fill->size = dec("2");
    state->trades = {fill};
    ownState.state = state;
    stock->setLink(StockLink::Connecting);
    stock->setLink(StockLink::Up);
    ASSERT_TRUE(test::spinUntil([&] { return window->lists().trades().size() == 1; }));
    EXPECT_EQ(ownState.reads, reads + 1);
    EXPECT_EQ(window->lists().trades()[0]->tradeId(), u"t9"_s);
    // A link that was never lost reads nothing.
    stock->setLink(StockLink::Up);
    EXPECT_EQ(ownState.reads, reads + 1);
}

TEST_F(MarketWindowOrderRaceTest, ARejoinReadsWhatTheVenueDidWhileTheLinkWasDown)
{
    // The adapter says its link is up once its subscriptions stand again: the one read then
    // tells what the venue did meanwhile, which no stream message told.
    enum class Between { Fill, FullMatch, OtherWindowsOrder };
    struct Case {
        const char* name;
        Between between;
        const char* left; // what the card of the window's order shows afterwards
        StockOrderStatus status;
        qsizetype fills;
    };
    const Case cases[] = {
        {"a fill of 2 of 5", Between::Fill, "3", StockOrderStatus::PartiallyMatched, 1},
        {"matched in full", Between::FullMatch, "0", StockOrderStatus::Matched, 1},
        {"an order placed from another window", Between::OtherWindowsOrder, "5",
         StockOrderStatus::Unmatched, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        startAfresh();
        ASSERT_EQ(await(sendBack(*window)), Outcome::Placed);
        const QString id = u"fake-order-1"_s;
        auto resting = std::make_shared<StockOrder>(*stock->openOrders[0]);
        stock->setLink(StockLink::Down);
        const int reads = ownState.reads;
        const int invalidations = ownState.invalidations;

        auto fill = std::make_shared<StockTrade>();
        fill->id = u"t1"_s;
        fill->orderId = id;
        fill->runnerId = u"r0"_s;
        fill->side = StockSide::Back;
        fill->price = dec("2");
        auto state = std::make_shared<OwnState>();
        state->ordersRead = true;
        state->tradesRead = true;
        if (c.between == Between::Fill) {
            auto filled = std::make_shared<StockOrder>(*resting);
            filled->status = StockOrderStatus::PartiallyMatched;
            filled->remaining = dec("3");
            filled->matched = dec("2");
            fill->size = dec("2");
            state->orders = {filled};
            state->trades = {fill};
        } else if (c.between == Between::FullMatch) {
            auto matched = std::make_shared<StockOrder>(*resting);
            matched->status = StockOrderStatus::Matched;
            matched->remaining = Decimal();
            matched->matched = dec("5");
            stock->orderAnswer = [matched](const QString&) { return matched; };
            fill->size = dec("5");
            state->trades = {fill};
        } else {
            auto other = std::make_shared<StockOrder>(*resting);
            other->id = u"other-1"_s;
            other->runnerId = u"r1"_s;
            other->side = StockSide::Lay;
            other->price = dec("3");
            other->size = dec("4");
            other->remaining = dec("4");
            state->orders = {resting, other};
        }
        ownState.state = state;
        stock->setLink(StockLink::Up);
        ASSERT_TRUE(test::spinUntil([&] { return ownState.reads == reads + 1; }));
        test::spinUntil([] { return false; }, 20);
        // The read skipped the snapshot kept for opening windows.
        EXPECT_EQ(ownState.invalidations, invalidations + 1);

        const OwnOrderViewModel* card = window->lists().book().card(id);
        ASSERT_NE(card, nullptr);
        EXPECT_EQ(card->sizeRemaining(), dec(c.left));
        EXPECT_EQ(card->status(), c.status);
        EXPECT_EQ(window->lists().trades().size(), c.fills);
        EXPECT_EQ(window->market()->runner(u"r0"_s)->trades().size(), c.fills);
        if (c.between == Between::OtherWindowsOrder) {
            const OwnOrderViewModel* other = window->lists().book().card(u"other-1"_s);
            ASSERT_NE(other, nullptr);
            EXPECT_EQ(other->sizeRemaining(), dec("4"));
            EXPECT_TRUE(window->lists().currentOrders().contains(other));
        }
        // The stream, standing now, tells the fill late: it is listed once.
        if (c.between == Between::Fill)
            stock->emitOrder(report(StockOrderStatus::PartiallyMatched, "3", {{u"t1"_s, "2"}}));
        EXPECT_EQ(window->lists().trades().size(), c.fills);
        // A rejoin reads once; no timer reads again later.
        clock.advance(60'000);
        test::spinUntil([] { return false; }, 20);
        EXPECT_EQ(ownState.reads, reads + 1);
    }
}

TEST_F(MarketWindowOrderRaceTest, ARejoinReadsOnceEachTimeTheLinkComesBack)
{
    const int reads = ownState.reads;
    stock->setLink(StockLink::Down);
    stock->setLink(StockLink::Connecting);
    stock->setLink(StockLink::Up);
    ASSERT_TRUE(test::spinUntil([&] { return ownState.reads == reads + 1; }));
    stock->setLink(StockLink::Up);
    stock->setLink(StockLink::Down);
    stock->setLink(StockLink::Up);
    ASSERT_TRUE(test::spinUntil([&] { return ownState.reads == reads + 2; }));
    test::spinUntil([] { return false; }, 20);
    EXPECT_EQ(ownState.reads, reads + 2);
    // A window closed reads nothing more.
    window->close();
    stock->setLink(StockLink::Down);
    stock->setLink(StockLink::Up);
    test::spinUntil([] { return false; }, 20);
    EXPECT_EQ(ownState.reads, reads + 2);
}

TEST_F(MarketWindowOrderRaceTest, ACardWhoseOrderLeftTheBookWhileTheStreamWasDownIsSettled)
{
    // The read-back lists resting orders only; the card's order is read on its own.
    enum class Read {
        Matched,
        Cancelled,
        NotFound,
        NotFoundAfterAFailedRead,
        Fails,
        StillResting,
        // The read says it rests, but comes back after the stream said it was cancelled.
        RestingUntilTheStreamCancels,
    };
    struct Case {
        const char* name;
        Read read;
        bool stays; // the card is still listed as working afterwards
        qsizetype fills;
    };
    const Case cases[] = {
        {"matched in full", Read::Matched, false, 1},
        {"cancelled", Read::Cancelled, false, 0},
        // Neither resting nor found on its own: it left the book (no fill read: cancelled).
        {"the venue finds nothing", Read::NotFound, false, 0},
        // Unless the resting orders could not be read: then nothing is known of it.
        {"nothing found, resting orders unread", Read::NotFoundAfterAFailedRead, true, 0},
        {"the read fails", Read::Fails, true, 0},
        {"still resting", Read::StillResting, true, 0},
        {"a read answered after the stream's cancel", Read::RestingUntilTheStreamCancels, false,
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        startAfresh();
        ASSERT_EQ(await(sendBack(*window)), Outcome::Placed);
        const QString id = u"fake-order-1"_s;
        ASSERT_TRUE(window->lists().currentOrders().contains(window->lists().book().card(id)));

        stock->setLink(StockLink::Down);
        auto state = std::make_shared<OwnState>();
        state->ordersRead = c.read != Read::NotFoundAfterAFailedRead;
        state->tradesRead = true;
        auto answer = std::make_shared<StockOrder>(*stock->openOrders[0]);
        stock->openOrders.clear();
        answer->remaining = Decimal();
        if (c.read == Read::Matched) {
            answer->status = StockOrderStatus::Matched;
            answer->matched = dec("5");
            auto fill = std::make_shared<StockTrade>();
            fill->id = u"t1"_s;
            fill->orderId = id;
            fill->runnerId = u"r0"_s;
            fill->price = dec("2");
            fill->size = dec("5");
            state->trades = {fill};
        } else if (c.read == Read::Cancelled) {
            answer->status = StockOrderStatus::Cancelled;
            answer->closed = dec("5");
        } else if (c.read == Read::NotFound || c.read == Read::NotFoundAfterAFailedRead) {
            answer = std::make_shared<StockOrder>();
        } else if (c.read == Read::Fails) {
            stock->failWith(FakeCall::Order, u"read timed out"_s);
        } else if (c.read == Read::RestingUntilTheStreamCancels) {
            answer->status = StockOrderStatus::Unmatched;
            answer->remaining = dec("5");
            stock->hold(FakeCall::Order);
        } else {
            stock->openOrders = {std::make_shared<StockOrder>(*answer)};
            state->orders = {stock->openOrders[0]};
            state->orders[0]->remaining = dec("5");
        }
        stock->orderAnswer = [answer](const QString&) { return answer; };
        ownState.state = state;
        const int reads = stock->calls(FakeCall::Order);
        const int snapshots = ownState.reads;
        stock->setLink(StockLink::Up);
        ASSERT_TRUE(test::spinUntil([&] { return ownState.reads == snapshots + 1; }));
        if (c.read != Read::StillResting) {
            ASSERT_TRUE(test::spinUntil([&] { return stock->calls(FakeCall::Order) == reads + 1; }));
        }
        if (c.read == Read::RestingUntilTheStreamCancels) {
            ASSERT_TRUE(test::spinUntil([&] { return stock->heldCount(FakeCall::Order) == 1; }));
            stock->emitOrder(report(StockOrderStatus::Cancelled, "0"));
            stock->release(FakeCall::Order);
        }
        test::spinUntil([] { return false; }, 50);
        EXPECT_EQ(stock->calls(FakeCall::Order), reads + (c.read == Read::StillResting ? 0 : 1));
        EXPECT_EQ(window->lists().currentOrders().contains(window->lists().book().card(id)),
                  c.stays);
        EXPECT_EQ(window->lists().trades().size(), c.fills);
        EXPECT_EQ(window->market()->runner(u"r0"_s)->trades().size(), c.fills);

        if (c.read == Read::NotFound) {
            // Only inferred: the stream's report that the order rests brings its card back.
            stock->emitOrder(report(StockOrderStatus::Unmatched, "5"));
            EXPECT_EQ(window->lists().currentOrders(),
                      QList<OwnOrderViewModel*>{window->lists().book().card(id)});
        }
        if (c.read == Read::Fails) {
            // The card waits for the next read-back, which settles it.
            stock->clearFailure(FakeCall::Order);
            answer->status = StockOrderStatus::Cancelled;
            stock->setLink(StockLink::Down);
            stock->setLink(StockLink::Up);
            ASSERT_TRUE(test::spinUntil([&] { return window->lists().currentOrders().isEmpty(); }));
            EXPECT_EQ(window->lists().book().card(id)->status(), StockOrderStatus::Cancelled);
        }
    }
}

TEST_F(MarketWindowOrderRaceTest, AReadOlderThanTheStreamsLastWordLeavesTheCardAsTheStreamSaid)
{
    // The read-back after a rejoin (or a snapshot kept for other windows) was made before
    // the stream's last report of the order: it must not bring back what the order was.
    struct Case {
        const char* name;
        StockOrderUpdate streamed;
        const char* readLeft; // what the read lists waiting
        const char* left;     // what the card shows afterwards
        StockOrderStatus status;
        bool current;
    };
    const Case cases[] = {
        {"a fill streamed after the read", report(StockOrderStatus::PartiallyMatched, "3"), "5",
         "3", StockOrderStatus::PartiallyMatched, true},
        {"a cancel streamed after the read", report(StockOrderStatus::Cancelled, "0"), "5", "0",
         StockOrderStatus::Cancelled, false},
        {"matched in full after the read", report(StockOrderStatus::Matched, "0"), "3", "0",
         StockOrderStatus::Matched, false},
        // A read that knows more than the stream told is taken.
        {"a read newer than the stream", report(StockOrderStatus::PartiallyMatched, "3"), "2",
         "2", StockOrderStatus::PartiallyMatched, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        startAfresh();
        ASSERT_EQ(await(sendBack(*window)), Outcome::Placed);
        const QString id = u"fake-order-1"_s;
        stock->setLink(StockLink::Down);
        stock->emitOrder(c.streamed);
        auto state = std::make_shared<OwnState>();
        state->ordersRead = true;
        state->tradesRead = true;
        auto read = std::make_shared<StockOrder>(*stock->openOrders[0]);
        read->remaining = dec(c.readLeft);
        read->status = read->remaining == read->size ? StockOrderStatus::Unmatched
                                                     : StockOrderStatus::PartiallyMatched;
        state->orders = {read};
        ownState.state = state;
        const int snapshots = ownState.reads;
        stock->setLink(StockLink::Up);
        ASSERT_TRUE(test::spinUntil([&] { return ownState.reads == snapshots + 1; }));
        test::spinUntil([] { return false; }, 50);
        const OwnOrderViewModel* card = window->lists().book().card(id);
        ASSERT_NE(card, nullptr);
        EXPECT_EQ(card->sizeRemaining(), dec(c.left));
        EXPECT_EQ(card->status(), c.status);
        EXPECT_EQ(window->lists().currentOrders().contains(card), c.current);
    }
    // Nor does an order update that comes from a read (a book read's list of the own
    // orders, answered after the stream's word); its fills still count.
    stock->emitOrder(report(StockOrderStatus::Unmatched, "5"));
    EXPECT_EQ(window->lists().book().card(u"fake-order-1"_s)->sizeRemaining(), dec("2"));
    stock->emitOrder(report(StockOrderStatus::Cancelled, "0"));
    const qsizetype fills = window->lists().trades().size();
    stock->emitOrder(report(StockOrderStatus::PartiallyMatched, "3", {{u"late"_s, "1"}}));
    const OwnOrderViewModel* card = window->lists().book().card(u"fake-order-1"_s);
    EXPECT_EQ(card->status(), StockOrderStatus::Cancelled);
    EXPECT_FALSE(window->lists().currentOrders().contains(card));
    EXPECT_EQ(window->lists().trades().size(), fills + 1);
}

TEST_F(MarketWindowOrderRaceTest, PolymarketCardsCountWhatThePositionCounts)
{
    // 99,999.99 at p 0.104 (odds 9.615385): the position wins 99,999.99 x 0.896 / 0.104 =
    // 861,538.3753...; stake x (odds - 1) would be 861,538.4138... (Python decimal).
    TearDown();
    stock = std::make_shared<StockAdapter<fakes::FakeStock>>(StockType::Polymarket);
    current = stock;
    kind = StockType::Polymarket;
    auto market = std::make_shared<PolymarketMarket>();
    market->id = u"m1"_s;
    market->state = StockMarketState::Open;
    market->setRunners({std::make_shared<PolymarketRunner>(u"yes"_s, u"Yes"_s, u"no"_s),
                        std::make_shared<PolymarketRunner>(u"no"_s, u"No"_s, u"yes"_s)});
    window = make(market);
    await(window->onAttachedAsync());
    const Decimal odds = dec("9.615385");
    const Decimal stake = dec("99999.99");
    const Decimal win = market->positions().win(stake, odds);
    ASSERT_EQ(win.round(2), dec("861538.38"));

    ASSERT_EQ(await(window->sendOrderAsync(u"yes"_s, u"Yes"_s, StockSide::Back, odds, stake)),
              Outcome::Placed);
    const OwnOrderViewModel* card = window->lists().book().card(u"fake-order-1"_s);
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->profit(), win);
    EXPECT_EQ(card->profitText(), u"$861538.38"_s);

    DraftOrderViewModel* draft = window->addDraft(u"yes"_s, StockSide::Back, odds);
    draft->setStake(stake);
    EXPECT_EQ(draft->profit(), win);
    EXPECT_EQ(draft->profitText(), u"$861538.38"_s);

    StockOrderUpdate filled;
    filled.id = u"fake-order-1"_s;
    filled.marketId = u"m1"_s;
    filled.runnerId = u"yes"_s;
    filled.side = StockSide::Back;
    filled.status = StockOrderStatus::Matched;
    filled.price = odds;
    filled.size = stake;
    filled.remaining = Decimal();
    filled.fills.append({u"t1"_s, true, false, StockSide::Back, odds, stake, Decimal(), {}});
    stock->emitOrder(filled);
    const TradeViewModel* fill = nullptr;
    for (const TradeViewModel* trade : window->lists().trades())
        if (trade->outcomeId() == u"yes"_s)
            fill = trade;
    ASSERT_NE(fill, nullptr);
    // 99,999.99 + 861,538.3753... to cents.
    EXPECT_EQ(fill->shares(), dec("961538.37"));
}

TEST_F(MarketWindowOrderRaceTest, AGreenUpFilesItsOwnOrderWhateverElseIsAnswered)
{
    // The green-up on r0 waits at its balance refresh while a one-click back on r1 is
    // answered: the hedge map still names r0's own order.
    balance.gate = std::make_shared<OneShot<void>>();
    QCoro::Task<Outcome> green =
        window->hedgeAsync(u"r0"_s, u"Alpha"_s, StockSide::Lay, dec("3"), dec("4"));
    QCoro::Task<Outcome> click =
        window->sendOrderAsync(u"r1"_s, u"Beta"_s, StockSide::Back, dec("2"), dec("5"));
    const std::shared_ptr<OneShot<void>> gate = std::move(balance.gate);
    gate->trySetResult();
    EXPECT_EQ(await(std::move(green)), Outcome::Placed);
    EXPECT_EQ(await(std::move(click)), Outcome::Placed);

    // A second green-up on r0 replaces r0's hedge, fake-order-1, and leaves r1's order alone.
    EXPECT_EQ(await(window->hedgeAsync(u"r0"_s, u"Alpha"_s, StockSide::Lay, dec("3.5"), dec("4"))),
              Outcome::Placed);
    EXPECT_EQ(stock->cancelledOrderIds, QStringList{u"fake-order-1"_s});
    ASSERT_EQ(stock->placedRequests.size(), 3);
    EXPECT_EQ(stock->placedRequests[2].runnerId, u"r0"_s);
    EXPECT_TRUE(window->lists().book().card(u"fake-order-2"_s)->isWorking());
    // A map entry whose order is on another side is passed over.
    EXPECT_FALSE(greenUpMoves(*window, u"r0"_s, StockSide::Back));
}

TEST_F(MarketWindowOrderRaceTest, OneGreenUpPerOutcomeIsOnItsWay)
{
    stock->hold(FakeCall::Place);
    QCoro::Task<Outcome> first =
        window->hedgeAsync(u"r0"_s, u"Alpha"_s, StockSide::Lay, dec("3"), dec("4"));
    EXPECT_TRUE(window->isGreening(u"r0"_s));
    EXPECT_EQ(await(window->hedgeAsync(u"r0"_s, u"Alpha"_s, StockSide::Lay, dec("3"), dec("4"))),
              Outcome::Busy);
    EXPECT_EQ(toasts.toasts, QStringList{u"Green-up on its way | The last green-up of this outcome "
                                         u"has not been answered yet; nothing more was sent."_s});
    // Another outcome is not held back.
    EXPECT_FALSE(window->isGreening(u"r1"_s));
    stock->release(FakeCall::Place);
    EXPECT_EQ(await(std::move(first)), Outcome::Placed);
    EXPECT_FALSE(window->isGreening(u"r0"_s));
    EXPECT_EQ(stock->calls(FakeCall::Place), 1);

    // An unconfirmed green-up answers so, and the own state is read back.
    const int reads = ownState.reads;
    stock->failWith(FakeCall::Place, u"timed out"_s);
    EXPECT_EQ(await(window->hedgeAsync(u"r1"_s, u"Beta"_s, StockSide::Back, dec("3"), dec("4"))),
              Outcome::Unconfirmed);
    EXPECT_EQ(ownState.reads, reads + 1);
    EXPECT_FALSE(window->isGreening(u"r1"_s));
}

TEST_F(MarketWindowOrderRaceTest, AMovedOrderKeepsItsKeepInPlayChoice)
{
    stock->capabilities = {StockCapability::KeepInPlay};
    for (const bool kept : {true, false}) {
        SCOPED_TRACE(kept);
        // Sent with the window's choice of the click; the move keeps it whatever the
        // window's choice is by then.
        window->setKeepInPlay(kept);
        QCoro::Task<Outcome> sending =
            window->sendOrderAsync(u"r0"_s, u"Alpha"_s, StockSide::Back, dec("2"), dec("5"));
        window->setKeepInPlay(false);
        ASSERT_EQ(await(std::move(sending)), Outcome::Placed);
        ASSERT_TRUE(await(window->moveOrderAsync(stock->answeredOrderIds.last(), dec("2.5"))));
        EXPECT_EQ(stock->placedRequests.last().keepInPlay, kept);
    }
}

TEST_F(MarketWindowOrderRaceTest, AMoveWhoseCancelDoesNotSayWhatItTookOffSendsNothing)
{
    // The venue takes the back of 5 off the book but does not say what this cancel took:
    // whatever the order's own record says it lost over its life, nothing is sent on it, and
    // the trader is told the bet left the book.
    struct Case {
        const char* name;
        StockOrderStatus answered;
        std::optional<Decimal> matched; // what the answer says matched over the order's life
    };
    const Case cases[] = {
        {"gone, nothing said of a match", StockOrderStatus::Cancelled, std::nullopt},
        {"gone after 2 of 5 matched", StockOrderStatus::Cancelled, dec("2")},
        {"gone, matched", StockOrderStatus::Matched, dec("5")},
    };
    const QString takenOff =
        u"Bet cancelled, not moved | The bet was taken off the book, but the venue did not say "
        u"how much of it was still open, so no new bet was placed."_s;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        startAfresh();
        ASSERT_EQ(await(sendBack(*window)), Outcome::Placed);
        const QString id = u"fake-order-1"_s;
        stock->cancelAnswer = [c](const QString& orderId) {
            auto gone = std::make_shared<StockOrder>();
            gone->id = orderId;
            gone->status = c.answered;
            gone->matched = c.matched;
            return gone;
        };
        // The order's record counts its whole cancelled part, which this cancel did not
        // necessarily take: it is never read for it.
        auto read = std::make_shared<StockOrder>(*stock->openOrders[0]);
        read->status = StockOrderStatus::Cancelled;
        read->remaining = Decimal();
        read->closed = dec("5");
        stock->orderAnswer = [read](const QString&) { return read; };
        EXPECT_FALSE(await(window->moveOrderAsync(id, dec("3"))));
        EXPECT_EQ(stock->cancelledOrderIds, QStringList{id});
        EXPECT_EQ(stock->calls(FakeCall::Order), 0);
        EXPECT_EQ(stock->placedRequests.size(), 1);
        EXPECT_FALSE(window->lists().book().card(id)->isWorking());
        EXPECT_EQ(toasts.toasts, QStringList{takenOff});
        EXPECT_EQ(window->lists().currentOrders().size(), 0);
    }
}

TEST_F(MarketWindowOrderRaceTest, AMoveWaitsForTheCancelOfItsOrderAlreadyOnItsWay)
{
    ASSERT_EQ(await(sendBack(*window)), Outcome::Placed);
    OwnOrderViewModel* card = window->lists().book().card(u"fake-order-1"_s);
    stock->hold(FakeCall::Cancel);
    window->cancelCommand()->execute(QVariant::fromValue<QObject*>(card));
    ASSERT_TRUE(test::spinUntil([&] { return stock->heldCount(FakeCall::Cancel) == 1; }));
    QCoro::Task<bool> move = window->moveOrderAsync(u"fake-order-1"_s, dec("3"));
    test::spinUntil([] { return false; }, 20);
    stock->release(FakeCall::Cancel);
    EXPECT_TRUE(await(std::move(move)));
    // One cancel reached the venue; the move resent what it took off.
    EXPECT_EQ(stock->cancelledOrderIds, QStringList{u"fake-order-1"_s});
    ASSERT_EQ(stock->placedRequests.size(), 2);
    EXPECT_EQ(stock->placedRequests[1].size, dec("5"));
    EXPECT_EQ(card->status(), StockOrderStatus::Cancelled);
    EXPECT_EQ(window->lists().currentOrders().size(), 1);
}

TEST_F(MarketWindowOrderRaceTest, ACancelAnsweredAfterTheStreamsFullMatchLeavesTheCardMatched)
{
    ASSERT_EQ(await(sendBack(*window)), Outcome::Placed);
    stock->hold(FakeCall::Cancel);
    OwnOrderViewModel* card = window->lists().book().card(u"fake-order-1"_s);
    QCoro::Task<void> cancel = window->cancelAsync(card);
    ASSERT_TRUE(test::spinUntil([&] { return stock->heldCount(FakeCall::Cancel) == 1; }));
    stock->emitOrder(report(StockOrderStatus::Matched, "0", {{u"t1"_s, "5"}}));
    sounds.played.clear();
    stock->release(FakeCall::Cancel);
    await(std::move(cancel));
    EXPECT_EQ(card->status(), StockOrderStatus::Matched);
    EXPECT_TRUE(sounds.played.empty());
    const StockOrderPtr* filed = window->market()->runner(u"r0"_s)->orders().find(card->orderId());
    ASSERT_NE(filed, nullptr);
    EXPECT_EQ((*filed)->status, StockOrderStatus::Matched);

    // A cancel that takes: the market's book, and so the outcome's figures, follow at once.
    ASSERT_EQ(await(sendBack(*window)), Outcome::Placed);
    OwnOrderViewModel* next = window->lists().book().card(u"fake-order-2"_s);
    stock->cancelAnswer = [](const QString& orderId) {
        auto gone = std::make_shared<StockOrder>();
        gone->id = orderId;
        gone->status = StockOrderStatus::Cancelled;
        gone->closed = dec("5");
        return gone;
    };
    sounds.played.clear();
    await(window->cancelAsync(next));
    EXPECT_EQ(next->status(), StockOrderStatus::Cancelled);
    filed = window->market()->runner(u"r0"_s)->orders().find(next->orderId());
    ASSERT_NE(filed, nullptr);
    EXPECT_EQ((*filed)->status, StockOrderStatus::Cancelled);
    EXPECT_EQ((*filed)->remaining, std::optional<Decimal>(Decimal()));
    EXPECT_TRUE(window->market()->runner(u"r0"_s)->restingLegs().isEmpty());
    EXPECT_EQ(sounds.played, std::vector<AppSound>{AppSound::OrderCancelled});
}

TEST_F(MarketWindowOrderRaceTest, TheOtherWindowsOfTheMarketFollowACancelsAnswer)
{
    second = make(window->market());
    await(second->onAttachedAsync());
    stock->emitOrder(report(StockOrderStatus::Unmatched, "5", {}, u"o7"_s));
    ASSERT_TRUE(second->lists().book().card(u"o7"_s) &&
                second->lists().book().card(u"o7"_s)->isWorking());
    stock->cancelAnswer = [](const QString& orderId) {
        auto gone = std::make_shared<StockOrder>();
        gone->id = orderId;
        gone->status = StockOrderStatus::Cancelled;
        gone->closed = dec("5");
        return gone;
    };
    sounds.played.clear();
    await(window->cancelAsync(window->lists().book().card(u"o7"_s)));
    // Nothing streamed: the other window follows what the market's book holds now.
    ASSERT_TRUE(test::spinUntil([&] { return second->lists().currentOrders().isEmpty(); }));
    EXPECT_EQ(second->lists().book().card(u"o7"_s)->status(), StockOrderStatus::Cancelled);
    EXPECT_EQ(second->lists().book().card(u"o7"_s)->sizeRemaining(), Decimal());
    EXPECT_TRUE(window->lists().currentOrders().isEmpty());
    // Each window plays its own cancel sound once.
    EXPECT_EQ(sounds.played,
              (std::vector<AppSound>{AppSound::OrderCancelled, AppSound::OrderCancelled}));
    // The stream's word afterwards changes nothing.
    stock->emitOrder(report(StockOrderStatus::Cancelled, "0", {}, u"o7"_s));
    EXPECT_EQ(sounds.played.size(), 2u);
}

TEST_F(MarketWindowOrderRaceTest, CancelsAndDraftSendsGoSideBySide)
{
    await(sendBack(*window));
    await(sendBack(*window));
    OwnOrderViewModel* one = window->lists().book().card(u"fake-order-1"_s);
    OwnOrderViewModel* two = window->lists().book().card(u"fake-order-2"_s);
    stock->hold(FakeCall::Cancel);
    window->cancelCommand()->execute(QVariant::fromValue<QObject*>(one));
    window->cancelCommand()->execute(QVariant::fromValue<QObject*>(two));
    // A second click on a card whose cancel is on its way sends nothing more.
    window->cancelCommand()->execute(QVariant::fromValue<QObject*>(one));
    ASSERT_TRUE(test::spinUntil([&] { return stock->heldCount(FakeCall::Cancel) == 2; }));
    EXPECT_TRUE(one->isBusy());
    EXPECT_FALSE(one->canCancel());
    EXPECT_TRUE(window->cancelCommand()->canExecute());
    stock->release(FakeCall::Cancel);
    ASSERT_TRUE(test::spinUntil([&] { return window->lists().currentOrders().isEmpty(); }));
    EXPECT_EQ(stock->cancelledOrderIds, (QStringList{u"fake-order-1"_s, u"fake-order-2"_s}));
    EXPECT_FALSE(one->isBusy());

    DraftOrderViewModel* a = window->addDraft(u"r0"_s, StockSide::Back, dec("2"));
    DraftOrderViewModel* b = window->addDraft(u"r1"_s, StockSide::Lay, dec("3"));
    stock->hold(FakeCall::Place);
    window->sendDraftCommand()->execute(QVariant::fromValue<QObject*>(a));
    window->sendDraftCommand()->execute(QVariant::fromValue<QObject*>(b));
    ASSERT_TRUE(test::spinUntil([&] { return stock->heldCount(FakeCall::Place) == 2; }));
    EXPECT_FALSE(a->canSend());
    stock->release(FakeCall::Place);
    ASSERT_TRUE(test::spinUntil([&] { return window->lists().drafts().isEmpty(); }));
    EXPECT_EQ(stock->calls(FakeCall::Place), 4);
}

TEST_F(MarketWindowOrderRaceTest, TwoWindowsOnOneMarketShowEveryOrderAndFill)
{
    second = make(window->market());
    await(second->onAttachedAsync());

    // An order sent from one window, then its stream report: a card in both.
    await(sendBack(*window));
    stock->emitOrder(report(StockOrderStatus::PartiallyMatched, "3", {{u"t1"_s, "2"}}));
    for (ProbeWindow* w : {window.get(), second.get()}) {
        const OwnOrderViewModel* card = w->lists().book().card(u"fake-order-1"_s);
        ASSERT_NE(card, nullptr);
        EXPECT_EQ(card->sizeRemaining(), dec("3"));
        ASSERT_EQ(w->lists().trades().size(), 1);
        EXPECT_EQ(w->lists().trades()[0]->tradeId(), u"t1"_s);
    }
    EXPECT_EQ(window->market()->runner(u"r0"_s)->trades().size(), 1);

    // A window opened again on the market lists the fill the own state holds.
    auto state = std::make_shared<OwnState>();
    auto fill = std::make_shared<StockTrade>();
    fill->id = u"t1"_s;
    fill->runnerId = u"r0"_s;
    fill->price = dec("2");
    fill->size = dec("2");
    state->trades = {fill};
    ownState.state = state;
    second->close();
    second = make(window->market());
    await(second->onAttachedAsync());
    ASSERT_EQ(second->lists().trades().size(), 1);
    EXPECT_EQ(window->market()->runner(u"r0"_s)->trades().size(), 1);
}

} // namespace
} // namespace vexlane
