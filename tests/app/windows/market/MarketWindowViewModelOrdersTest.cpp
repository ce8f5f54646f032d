// The order road and the own orders of a market window over a FakeStock: sends and their
// answers, snapping, the bet-delay placeholder, moves, green-ups, cancels, drafts, and the
// cards and sounds of the three sources of own orders.
#include <gtest/gtest.h>

#include <functional>

#include <QAbstractItemModelTester>
#include <QSignalSpy>

#include "MarketWindowFixture.h"
#include "app/mvvm/AsyncCommand.h"
#include "app/views/cards/DraftOrderViewModel.h"
#include "app/views/cards/OwnOrderViewModel.h"
#include "app/views/cards/TradeViewModel.h"
#include "base/Error.h"
#include "polymarket/stock/PolymarketMarket.h"
#include "polymarket/stock/PolymarketRunner.h"

using namespace Qt::StringLiterals;

namespace vexlane {
namespace {

using fakes::FakeCall;
using test::await;
using Outcome = MarketWindowViewModel::SendOutcome;
using test::dec;
using test::ProbeWindow;

// Builds a venue answer for one fixed order: o1 on r0, price 2, size 10, all 10 still remaining.
// The status does not alter the sizes, so even a Matched answer says 10 remaining unless the
// caller overwrites remaining and closed, as the replace cases do.
StockOrderPtr orderAnswer(StockOrderStatus status, QString code = {}, QString text = {})
{
    auto order = std::make_shared<StockOrder>();
    order->id = u"o1"_s;
    order->runnerId = u"r0"_s;
    order->status = status;
    order->errorCode = std::move(code);
    order->error = std::move(text);
    order->price = dec("2");
    order->size = dec("10");
    order->remaining = dec("10");
    return order;
}

// The size is fixed at 10, so the remaining argument alone tells how much has matched: "4" stands
// for 6 matched and "0" for a full match. The outcome is r0 unless another is named.
StockOrderUpdate streamed(const QString& id, StockOrderStatus status, const char* remaining,
                          const QString& runner = u"r0"_s)
{
    return test::orderUpdate(id, status, "10", remaining, runner);
}

using test::polyMarket;

// Gives each test an attached window whose attach toasts and sounds are already wiped, so a test
// sees only what it causes itself. A test that needs another market, ladder, stock or own state
// closes this window, clears the testers and makes its own window afterwards.
class MarketWindowViewModelOrdersTest : public ::testing::Test, public test::MarketWindowFixture {
protected:
    void SetUp() override
    {
        window = make();
        await(window->onAttachedAsync());
        toasts.toasts.clear();
        sounds.played.clear();
        // The testers watch the four list models for the whole test and check that rows and
        // signals stay consistent through every insert, move and removal. They cover only this
        // first window; tests that build another one do not set them up again.
        testers.push_back(std::make_unique<QAbstractItemModelTester>(window->currentOrdersModel()));
        testers.push_back(std::make_unique<QAbstractItemModelTester>(window->unacceptedOrdersModel()));
        testers.push_back(std::make_unique<QAbstractItemModelTester>(window->tradesModel()));
        testers.push_back(std::make_unique<QAbstractItemModelTester>(window->draftsModel()));
    }
    void TearDown() override
    {
        // The testers go before the window because they observe models that belong to it. The null
        // check is needed because one test deletes the window itself.
        testers.clear();
        if (window)
            window->close();
    }

    // Sends one order on r0 and waits for its outcome. The defaults are a back at 2 for 10 without
    // keep-in-play, a plain order that the fake accepts when no other answer is set.
    Outcome send(StockSide side = StockSide::Back, const char* price = "2",
                 const char* size = "10", bool keepInPlay = false)
    {
        // The window's keep-in-play choice at the click.
        const bool was = window->keepInPlay();
        window->setKeepInPlay(keepInPlay);
        QCoro::Task<Outcome> sending =
            window->sendOrderAsync(u"r0"_s, u"Alpha"_s, side, dec(price), dec(size));
        // The option is put back before the answer is awaited. A QCoro task runs at once up to its
        // first suspension, so the order has to take the flag at the start of the send; reading it
        // after a suspension would see the restored value.
        window->setKeepInPlay(was);
        return await(std::move(sending));
    }

    // Returns the ids in the order the window lists them, so a comparison checks the sequence as
    // well as the members.
    QStringList currentIds() const
    {
        QStringList out;
        for (const OwnOrderViewModel* card : window->lists().currentOrders())
            out.append(card->orderId());
        return out;
    }

    std::unique_ptr<ProbeWindow> window;
    // Has to be cleared before the window it watches is replaced or deleted.
    std::vector<std::unique_ptr<QAbstractItemModelTester>> testers;
};

// Runs each kind of answer through a new window and checks everything a send can touch: the
// outcome, the toast, the sound, the own-state reads and the cards. The refusal rows also fix
// which text is told: the venue's own text first, then its code, and a general sentence when both
// are empty.
TEST_F(MarketWindowViewModelOrdersTest, SendAnswers)
{
    struct Case {
        const char* name;
        std::function<StockOrderPtr()> venue; // null: the fake's own acceptance
        const char* price;
        Outcome outcome;
        QStringList toasts;
        std::vector<AppSound> sounds;
        int reads; // own-state reads (a reconcile reads once)
    };
    const QString rejected = u"Order rejected | Venue refused the order."_s;
    // Two pairs of rows are easy to confuse. A Failed status with the code E1 is a refusal, while
    // the same status with UNKNOWN is unconfirmed and causes one own-state read, so the code
    // decides and not the status. The zero price is turned down before any venue call, which is
    // why it has a toast but no failure sound.
    const Case cases[] = {
        {"accepted", nullptr, "2", Outcome::Placed, {}, {AppSound::OrderPlaced}, 0},
        {"refused without texts",
         [] { return orderAnswer(StockOrderStatus::Failed); },
         "2",
         Outcome::Rejected,
         {rejected},
         {AppSound::OrderFailed},
         0},
        {"refused with a code only",
         [] { return orderAnswer(StockOrderStatus::Unmatched, u"INSUFFICIENT_FUNDS"_s); },
         "2",
         Outcome::Rejected,
         {u"Order rejected | INSUFFICIENT_FUNDS"_s},
         {AppSound::OrderFailed},
         0},
        {"refused with the venue's text",
         [] { return orderAnswer(StockOrderStatus::Failed, u"E1"_s, u"Too small"_s); },
         "2",
         Outcome::Rejected,
         {u"Order rejected | Too small"_s},
         {AppSound::OrderFailed},
         0},
        {"an unknown fate is never a refusal",
         [] { return orderAnswer(StockOrderStatus::Failed, u"UNKNOWN"_s, u"timed out"_s); },
         "2",
         Outcome::Unconfirmed,
         {u"Send unconfirmed | timed out The bet may still have been placed \u2014 checking your "
          u"orders."_s},
         {AppSound::OrderFailed},
         1},
        {"the call throws",
         []() -> StockOrderPtr { throw InvalidOperationException(u"socket closed"_s); },
         "2",
         Outcome::Unconfirmed,
         {u"Send unconfirmed | socket closed The bet may still have been placed \u2014 checking "
          u"your orders."_s},
         {AppSound::OrderFailed},
         1},
        {"a zero price",
         nullptr,
         "0",
         Outcome::Rejected,
         {u"Bad order | Price and stake must be positive."_s},
         {},
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every row starts from a new window, so the empty-card checks below cannot be upset by
        // cards of an earlier row. The stock is shared by all rows, which is why the accepted row
        // looks up its id as the last one answered.
        window->close();
        testers.clear();
        window = make();
        await(window->onAttachedAsync());
        toasts.toasts.clear();
        sounds.played.clear();
        // Zeroed after the attach, because the attach loads the own state too and the rows should
        // count only what the send causes.
        ownState.reads = ownState.invalidations = balance.refreshes = 0;
        // The second branch spells out the function type since a lambda and a null have no common
        // type. The lambda holds the row by reference, which is fine while the table outlives the
        // loop.
        stock->placeAnswer = c.venue ? [&c](const StockOrderRequest&) { return c.venue(); }
                                     : std::function<StockOrderPtr(const StockOrderRequest&)>();
        EXPECT_EQ(send(StockSide::Back, c.price), c.outcome);
        EXPECT_EQ(toasts.toasts, c.toasts);
        EXPECT_EQ(sounds.played, c.sounds);
        EXPECT_EQ(ownState.reads, c.reads);
        // Only an accepted order gets a card, taken straight from the answer, and it makes the
        // cached own state stale and refreshes the balance once each. An unconfirmed send must not
        // invent a card either: whether the bet exists is left to the own-state read.
        if (c.outcome == Outcome::Placed) {
            ASSERT_FALSE(stock->answeredOrderIds.isEmpty());
            EXPECT_EQ(currentIds(), QStringList{stock->answeredOrderIds.last()});
            EXPECT_EQ(ownState.invalidations, 1);
            EXPECT_EQ(balance.refreshes, 1);
        } else {
            EXPECT_TRUE(window->lists().book().cards().isEmpty());
            EXPECT_TRUE(window->lists().currentOrders().isEmpty());
        }
    }
    stock->placeAnswer = nullptr;

    // Without an adapter: refused quietly.
    toasts.toasts.clear();
    // A window made now finds no adapter. Sending from it ends as Rejected without a toast, unlike
    // the zero price above, which is explained to the user.
    current.reset();
    auto detached = make();
    EXPECT_EQ(await(detached->sendOrderAsync(u"r0"_s, {}, StockSide::Back, dec("2"), dec("1"))),
              Outcome::Rejected);
    EXPECT_TRUE(toasts.toasts.isEmpty());
    detached->close();
}

// Both options are switched on for both sends. The first goes out while the stock lists no such
// capability and carries neither flag; the second goes out after the capabilities are set and
// carries both. The window is not rebuilt in between, so the capabilities have to be looked up at
// each send.
TEST_F(MarketWindowViewModelOrdersTest, OrderFlagsFollowTheVenuesCapabilities)
{
    window->setCancelUnmatched(true);
    send(StockSide::Back, "2", "1", true);
    stock->capabilities = {StockCapability::KeepInPlay, StockCapability::CancelUnmatched};
    send(StockSide::Back, "2", "1", true);
    ASSERT_EQ(stock->placedRequests.size(), 2);
    EXPECT_FALSE(stock->placedRequests[0].keepInPlay);
    EXPECT_FALSE(stock->placedRequests[0].cancelUnmatched);
    EXPECT_TRUE(stock->placedRequests[1].keepInPlay);
    EXPECT_TRUE(stock->placedRequests[1].cancelUnmatched);
    EXPECT_EQ(stock->placedRequests[1].marketId, u"m1"_s);
}

// With rungs 1.23 and 1.24, a back at 1.234 goes up to 1.24 and a lay at 1.234 goes down to 1.23,
// so snapping never gives the user worse odds than asked. Prices beyond the ends stop at the end
// rung: 9 becomes 1.24 and 1.001 becomes 1.23.
TEST_F(MarketWindowViewModelOrdersTest, PricesSnapToTheLadderBySide)
{
    struct Case {
        StockSide side;
        const char* price;
        const char* sent;
    };
    const Case cases[] = {{StockSide::Back, "1.234", "1.24"},
                          {StockSide::Lay, "1.234", "1.23"},
                          {StockSide::Back, "9", "1.24"},
                          {StockSide::Lay, "1.001", "1.23"}};
    window->close();
    testers.clear();
    window = make();
    // The ladder has to be handed over before the attach, since the attach is the step that
    // settles which ladder the window uses.
    window->setPreloadedLadder(
        std::make_shared<StockLadder>(u"m1"_s, QList<Decimal>{dec("1.23"), dec("1.24")}));
    await(window->onAttachedAsync());
    for (const Case& c : cases)
        send(c.side, c.price);
    ASSERT_EQ(stock->placedRequests.size(), 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(stock->placedRequests[i].price, dec(cases[i].sent)) << i;

    // Without a ladder the price goes as given.
    auto bare = make();
    // The fake has no ladder for m1, so this window attaches without one. It shares the stock with
    // the window above, hence the look at the last request only.
    await(bare->onAttachedAsync());
    await(bare->sendOrderAsync(u"r0"_s, {}, StockSide::Back, dec("1.234"), dec("1")));
    EXPECT_EQ(stock->placedRequests.last().price, dec("1.234"));
    bare->close();
}

// Holds the venue's answer back to watch the time between the click and the answer. With a bet
// delay on the market, a waiting card counts down among the unaccepted orders, and the answer
// swaps it for a normal card among the current ones.
TEST_F(MarketWindowViewModelOrdersTest, APlaceholderWaitsOutTheBetDelay)
{
    window->market()->delay = 5;
    stock->hold(FakeCall::Place);
    std::optional<Outcome> outcome;
    std::exception_ptr error;
    bool done = false;
    // The send is started but not awaited, as awaiting a held call would never return. Its result
    // is written to the three locals through references, so they have to outlive the run.
    auto run = test::detail::capture(
        window->sendOrderAsync(u"r0"_s, u"Alpha"_s, StockSide::Lay, dec("2"), dec("3")),
        outcome, error, done);
    FakeClock::settle();
    const QList<OwnOrderViewModel*> waiting = window->lists().unacceptedOrders();
    ASSERT_EQ(waiting.size(), 1);
    QPointer<OwnOrderViewModel> card = waiting[0];
    EXPECT_TRUE(card->isWaiting());
    EXPECT_TRUE(card->orderId().startsWith(u"waiting:"_s));
    // The prefix "waiting:" is 8 characters long and is followed by 32 more that make up the rest
    // of the id.
    EXPECT_EQ(card->orderId().size(), 8 + 32);
    QList<int> seen{card->delayLeft()};
    // Seven steps of one second go two beyond the delay of 5. The countdown reads 5, 4, 3, 2, 1, 0
    // and then stays at 0, never negative, and the card stays up until the answer is released.
    for (int i = 0; i < 7; ++i) {
        clock.advance(1000);
        seen.append(card->delayLeft());
    }
    EXPECT_EQ(seen, (QList<int>{5, 4, 3, 2, 1, 0, 0, 0}));
    stock->release(FakeCall::Place);
    test::spinUntil([&] { return done; });
    EXPECT_EQ(outcome, Outcome::Placed);
    EXPECT_TRUE(window->lists().unacceptedOrders().isEmpty());
    EXPECT_EQ(currentIds().size(), 1);

    // No delay, no placeholder.
    window->market()->delay = 0;
    // The same held send with a delay of 0. The list is checked while the answer is still out,
    // because after the release it would be empty in either case and would prove nothing.
    stock->hold(FakeCall::Place);
    done = false;
    auto second = test::detail::capture(
        window->sendOrderAsync(u"r0"_s, u"Alpha"_s, StockSide::Lay, dec("2"), dec("3")),
        outcome, error, done);
    FakeClock::settle();
    EXPECT_TRUE(window->lists().unacceptedOrders().isEmpty());
    stock->release(FakeCall::Place);
    test::spinUntil([&] { return done; });
}

// Deletes the window while its send is suspended at the venue. The send then resumes with its
// window gone and must still finish, without throwing and without touching the deleted object.
TEST_F(MarketWindowViewModelOrdersTest, AWindowClosedAndDeletedDuringASendIsLeftAlone)
{
    window->market()->delay = 3;
    stock->hold(FakeCall::Place);
    std::optional<Outcome> outcome;
    std::exception_ptr error;
    bool done = false;
    auto run = test::detail::capture(
        window->sendOrderAsync(u"r0"_s, u"Alpha"_s, StockSide::Back, dec("2"), dec("3")),
        outcome, error, done);
    FakeClock::settle();
    window->close();
    testers.clear();
    window.reset();
    // The clock moves on before the answer is released, so both things that could reach for the
    // dead window get their turn: a tick of the placeholder's countdown first, then the resumed
    // send.
    clock.advance(1000);
    stock->release(FakeCall::Place);
    test::spinUntil([&] { return done; });
    EXPECT_TRUE(done);
    EXPECT_FALSE(error);
}

// A move is a cancel followed by a new order, and the rows stop it at each point along that way.
// The resend happens only after the cancel has given something back, so a failed cancel never
// leaves two bets, and a refused resend leaves none.
TEST_F(MarketWindowViewModelOrdersTest, ReplaceMatrix)
{
    struct Case {
        const char* name;
        std::function<void(fakes::FakeStock&, ProbeWindow&)> arrange;
        const char* price;
        bool moved;
        QStringList toasts;
        // The fake notes an id as soon as the cancel is asked for. The rows where the cancel
        // throws or is refused therefore list o1 too, and an empty list means the move stopped
        // before calling the venue.
        QStringList cancelled;  // order ids cancelled at the venue
        QStringList resent;     // sizes of the resends
    };
    const QString moveFailed =
        u"Move failed | The bet is no longer on the book, so it was left where it was."_s;
    // The first three rows end quietly with no call at all: no such card, a price of 2 that the
    // order already has, and a price of 0. Unlike a send at price 0, a move to 0 shows no toast.
    const Case cases[] = {
        {"unknown order", [](fakes::FakeStock&, ProbeWindow&) {}, "3", false, {}, {}, {}},
        {"unchanged request", [](fakes::FakeStock&, ProbeWindow&) {}, "2", false, {}, {}, {}},
        {"price 0", [](fakes::FakeStock&, ProbeWindow&) {}, "0", false, {}, {}, {}},
        {"moved", [](fakes::FakeStock&, ProbeWindow&) {}, "3", true, {}, {u"o1"_s}, {u"10"_s}},
        {"the cancel throws",
         [](fakes::FakeStock& s, ProbeWindow&) { s.failWith(FakeCall::Cancel, u"gone away"_s); },
         "3",
         false,
         {u"Move failed | gone away"_s},
         {u"o1"_s},
         {}},
        {"matched meanwhile, nothing cancelled",
         [](fakes::FakeStock& s, ProbeWindow&) {
             // Matched with nothing closed means the whole bet was taken before the cancel
             // arrived. There is nothing left to move, so no new order may follow; resending 10
             // here would double the stake.
             s.cancelAnswer = [](const QString&) {
                 auto a = orderAnswer(StockOrderStatus::Matched);
                 a->remaining = Decimal();
                 a->closed = Decimal();
                 return a;
             };
         },
         "3",
         false,
         {moveFailed},
         {u"o1"_s},
         {}},
        {"the venue refuses the cancel",
         [](fakes::FakeStock& s, ProbeWindow&) {
             s.cancelAnswer = [](const QString&) {
                 return orderAnswer(StockOrderStatus::Failed, u"E"_s, u"Market suspended"_s);
             };
         },
         "3",
         false,
         {u"Move failed | Market suspended"_s},
         {u"o1"_s},
         {}},
        {"part matched before the cancel: only the rest is resent",
         [](fakes::FakeStock& s, ProbeWindow&) {
             // The status is Matched here as well, yet the move goes on, so the closed amount
             // decides and not the status. Of the 10, 6 were cancelled and 4 had matched, and the
             // resend is for 6.
             s.cancelAnswer = [](const QString&) {
                 auto a = orderAnswer(StockOrderStatus::Matched);
                 a->remaining = Decimal();
                 a->closed = dec("6");
                 return a;
             };
         },
         "3",
         true,
         {},
         {u"o1"_s},
         {u"6"_s}},
        {"the resend is refused",
         [](fakes::FakeStock& s, ProbeWindow&) {
             // The worst ending of a move: the cancel worked and the new order did not. Two toasts
             // follow, the ordinary refusal and then one saying that nothing is resting any more,
             // and the move counts as not made.
             s.placeAnswer = [](const StockOrderRequest&) {
                 return orderAnswer(StockOrderStatus::Failed, {}, u"No funds"_s);
             };
         },
         "3",
         false,
         {u"Order rejected | No funds"_s,
          u"Bet not moved | The old bet was cancelled and the new one was refused \u2014 nothing "
          u"is resting now."_s},
         {u"o1"_s},
         {u"10"_s}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        window->close();
        testers.clear();
        // Each row gets its own stock, so the cancelled ids and placed requests start empty and
        // can be compared as whole lists. It has to be made current before the window is built.
        stock = std::make_shared<StockAdapter<fakes::FakeStock>>(StockType::Betfair);
        current = stock;
        window = make();
        await(window->onAttachedAsync());
        // The order is set up twice because two sides need it: the stream report gives the window
        // its card, and the open orders give the fake something to cancel. The test goes by the
        // row's name, so renaming that row would quietly give it an order.
        if (std::string_view(c.name) != "unknown order") {
            stock->emitOrder(streamed(u"o1"_s, StockOrderStatus::Unmatched, "10"));
            stock->openOrders = {orderAnswer(StockOrderStatus::Unmatched)};
        }
        c.arrange(*stock, *window);
        toasts.toasts.clear();
        EXPECT_EQ(await(window->moveOrderAsync(u"o1"_s, dec(c.price))), c.moved);
        EXPECT_EQ(toasts.toasts, c.toasts);
        EXPECT_EQ(stock->cancelledOrderIds, c.cancelled);
        QStringList resent;
        for (const StockOrderRequest& r : stock->placedRequests) {
            resent.append(r.size.toString());
            // Holds for every resend because each row that gets this far moves to 3. A row with
            // another target price would need its own expected value.
            EXPECT_EQ(r.price, dec("3"));
        }
        EXPECT_EQ(resent, c.resent);
    }
}

// The first move is stopped inside its cancel while a second one, to another price, is asked for
// on the same order. The second has to give up before doing anything, or both would resend and
// leave two bets for one.
TEST_F(MarketWindowViewModelOrdersTest, ASecondMoveDuringTheFirstCancelIsSkipped)
{
    stock->emitOrder(streamed(u"o1"_s, StockOrderStatus::Unmatched, "10"));
    stock->openOrders = {orderAnswer(StockOrderStatus::Unmatched)};
    stock->hold(FakeCall::Cancel);
    std::optional<bool> first;
    std::exception_ptr error;
    bool done = false;
    auto run = test::detail::capture(window->moveOrderAsync(u"o1"_s, dec("3")), first, error, done);
    FakeClock::settle();
    // Cleared once the first move is under way, so that any Replace line found afterwards can only
    // come from the second.
    log.sink().clear();
    EXPECT_FALSE(await(window->moveOrderAsync(u"o1"_s, dec("4"))));
    EXPECT_TRUE(lines().filter(u"ACT Replace"_s).isEmpty());
    stock->release(FakeCall::Cancel);
    test::spinUntil([&] { return done; });
    EXPECT_EQ(first, true);
}

// An order on one outcome of a two-way market is also shown on the other, under the same id with
// "~" added. The venue does not know that id, so a move asked on the mirror has to be turned into
// a cancel of p1.
TEST_F(MarketWindowViewModelOrdersTest, AMirrorCardIsMovedByCancellingItsSource)
{
    auto market = polyMarket();
    window->close();
    testers.clear();
    window = make(market);
    await(window->onAttachedAsync());
    StockOrderUpdate update = streamed(u"p1"_s, StockOrderStatus::Unmatched, "10", u"yes"_s);
    update.price = dec("2");
    stock->emitOrder(update);
    const OwnOrderViewModel* mirror = window->lists().book().card(u"p1~"_s);
    ASSERT_NE(mirror, nullptr);
    EXPECT_TRUE(mirror->isMirror());
    EXPECT_EQ(mirror->outcomeId(), u"no"_s);
    await(window->moveOrderAsync(u"p1~"_s, dec("1.5")));
    EXPECT_EQ(stock->cancelledOrderIds, QStringList{u"p1"_s});
}

// A green-up looks for a working order of the same outcome and side and moves it instead of adding
// another. The window remembers the order each green-up placed, and the steps below check that
// memory while it is right, after it moves on, and once it is out of date.
TEST_F(MarketWindowViewModelOrdersTest, GreenUpMovesTheWorkingOrderOfItsSide)
{
    stock->emitOrder(streamed(u"o1"_s, StockOrderStatus::Unmatched, "10"));
    stock->openOrders = {orderAnswer(StockOrderStatus::Unmatched)};
    // A working back of the side is replaced; the map then follows the new order.
    EXPECT_EQ(await(window->hedgeAsync(u"r0"_s, u"Alpha"_s, StockSide::Back, dec("3"), dec("4"))),
              Outcome::Placed);
    EXPECT_EQ(stock->cancelledOrderIds, QStringList{u"o1"_s});
    // One open order left shows that the old back was replaced and not added to.
    ASSERT_EQ(stock->openOrders.size(), 1);
    const QString hedge = stock->openOrders.last()->id;
    EXPECT_NE(hedge, u"o1"_s);

    // Only a working lay: a new order.
    EXPECT_EQ(await(window->hedgeAsync(u"r1"_s, u"Beta"_s, StockSide::Lay, dec("3"), dec("4"))),
              Outcome::Placed);
    stock->emitOrder(streamed(u"lay1"_s, StockOrderStatus::Unmatched, "5", u"r2"_s));
    EXPECT_EQ(await(window->hedgeAsync(u"r2"_s, u"r2"_s, StockSide::Lay, dec("3"), dec("4"))),
              Outcome::Placed);
    // Still just o1: neither of the two lay green-ups took a resting order off the book.
    EXPECT_EQ(stock->cancelledOrderIds, QStringList{u"o1"_s});
    // The map follows the new order: the next green-up of r0's back moves it.
    const qsizetype answered = stock->answeredOrderIds.size();
    // The helper really runs a green-up, which is why the answered ids grow by one. What it
    // returns is the id of the order that was moved, or nothing when a new one was placed. Getting
    // the hedge id back proves that the memory followed the replacement.
    EXPECT_EQ(greenUpMoves(*window, u"r0"_s, StockSide::Back), hedge);
    ASSERT_EQ(stock->answeredOrderIds.size(), answered + 1);
    const QString moved = stock->answeredOrderIds.last();

    // A stale map entry falls back to the cards.
    stock->emitOrder(streamed(moved, StockOrderStatus::Matched, "0"));
    stock->emitOrder(streamed(u"o9"_s, StockOrderStatus::Unmatched, "2"));
    EXPECT_EQ(greenUpMoves(*window, u"r0"_s, StockSide::Back), u"o9"_s);
    EXPECT_EQ(greenUpMoves(*window, u"r0"_s, StockSide::Lay), std::nullopt);
}

// Cancels through all three entry points: the command, the awaited call and the call by id. A
// failure has to read the same whichever of them was used.
TEST_F(MarketWindowViewModelOrdersTest, CancelAnswers)
{
    // Cancelled: the card leaves the current orders with its sound.
    send();
    const QString id = stock->answeredOrderIds.last();
    sounds.played.clear();
    window->cancelCommand()->execute(
        QVariant::fromValue<QObject*>(window->lists().book().card(id)));
    // Running the command gives back nothing to await, so the test turns the event loop until the
    // card has left.
    test::spinUntil([&] { return window->lists().currentOrders().isEmpty(); });
    EXPECT_TRUE(window->lists().currentOrders().isEmpty());
    EXPECT_EQ(sounds.played, std::vector<AppSound>{AppSound::OrderCancelled});

    // Refused: the card keeps its status, no sound, the venue's text; a throw likewise.
    send();
    const QString kept = stock->answeredOrderIds.last();
    sounds.played.clear();
    toasts.toasts.clear();
    stock->cancelAnswer = [](const QString&) {
        return orderAnswer(StockOrderStatus::Failed, u"BET_TAKEN"_s);
    };
    await(window->cancelAsync(window->lists().book().card(kept)));
    stock->cancelAnswer = nullptr;
    stock->failWith(FakeCall::Cancel, u"offline"_s);
    window->cancelById(kept);
    // The call by id is not awaited either. The second toast is the sign that it has finished, and
    // only then are the card and the sounds worth checking.
    test::spinUntil([&] { return toasts.toasts.size() == 2; });
    EXPECT_EQ(toasts.toasts,
              (QStringList{u"Cancel failed | BET_TAKEN"_s, u"Cancel failed | offline"_s}));
    EXPECT_EQ(window->lists().book().card(kept)->status(), StockOrderStatus::Unmatched);
    EXPECT_EQ(currentIds(), QStringList{kept});
    EXPECT_TRUE(sounds.played.empty());
    EXPECT_TRUE(lines().join(u'\n').contains(u"ERROR Failed to cancel order "_s + kept));
}

// A thrown cancel counts as a plain failure here, whereas a thrown send counts as unconfirmed. The
// unconfirmed rows drop the venue's raw text in favour of one fixed message, come as a warning and
// not an error, and are the only ones that read the own state again.
TEST_F(MarketWindowViewModelOrdersTest, ACancelIsToldAsItsAnswerReads)
{
    // What the market windows say of each cancel answer: only a refusal, or a call that
    // failed before it went out, is a failed cancel; a lost answer is unconfirmed, and the
    // order is read back.
    const QString unconfirmed =
        u"Cancel unconfirmed | The exchange did not answer. The order may have been cancelled "
        u"all the same — it is shown as the exchange reports it."_s;
    const struct {
        const char* name;
        std::function<StockOrderPtr(const QString&)> answer; // null: the cancel throws
        QString toast;
        NotificationType type;
        bool readBack;
    } cases[] = {
        {"refused with the venue's code",
         [](const QString&) {
             return orderAnswer(StockOrderStatus::Failed, u"BET_TAKEN"_s, u"Taken"_s);
         },
         u"Cancel failed | Taken"_s, NotificationType::Error, false},
        {"refused without a code of the venue's",
         [](const QString&) {
             return orderAnswer(StockOrderStatus::Failed, StockOrder::kRefusedError,
                                u"bad request"_s);
         },
         u"Cancel failed | bad request"_s, NotificationType::Error, false},
        {"its answer lost",
         [](const QString&) {
             return orderAnswer(StockOrderStatus::Failed, StockOrder::kUnknownError,
                                u"HTTP 502 BadGateway. No body"_s);
         },
         unconfirmed, NotificationType::Warning, true},
        {"no answer at all", [](const QString&) { return StockOrderPtr(); }, unconfirmed,
         NotificationType::Warning, true},
        {"failed before it went out", nullptr, u"Cancel failed | offline"_s,
         NotificationType::Error, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        send();
        const QString id = stock->answeredOrderIds.last();
        // The venue still lists the order as resting, whatever the cancel's answer said.
        StockOrderPtr resting = orderAnswer(StockOrderStatus::Unmatched);
        resting->id = id;
        // This is what the read-back will find: the order still resting with 10 remaining. Both
        // read marks are set so that it counts as a complete reading, and it is the ground for
        // expecting a working card at the end of each row.
        auto held = std::make_shared<OwnState>();
        held->orders = {resting};
        held->ordersRead = true;
        held->tradesRead = true;
        ownState.state = held;
        toasts.toasts.clear();
        toasts.types.clear();
        stock->cancelAnswer = c.answer;
        if (!c.answer)
            stock->failWith(FakeCall::Cancel, u"offline"_s);
        // Taken just before the cancel and compared as differences, because the attach and the
        // sends of earlier rows have already moved these counters.
        const int reads = ownState.reads;
        const int cancels = stock->calls(FakeCall::Cancel);
        await(window->cancelAsync(window->lists().book().card(id)));
        stock->cancelAnswer = nullptr;
        // Lifted after every row; left in place, the failure would carry over to the cancel of any
        // row added behind the throwing one.
        stock->clearFailure(FakeCall::Cancel);
        EXPECT_EQ(stock->calls(FakeCall::Cancel), cancels + 1);
        EXPECT_EQ(toasts.toasts, QStringList{c.toast});
        EXPECT_EQ(toasts.types, QList<NotificationType>{c.type});
        EXPECT_EQ(ownState.reads > reads, c.readBack);
        // The order still rests at the venue: its card still works.
        ASSERT_NE(window->lists().book().card(id), nullptr);
        EXPECT_TRUE(window->lists().book().card(id)->isWorking());
    }
}

// The same order can be reported by a send's answer, by the stream and by the own-state load.
// Cards are matched by id, so a second report updates the first card, and a sound follows a change
// and not a report.
TEST_F(MarketWindowViewModelOrdersTest, OwnOrdersFromTheThreeSources)
{
    // The send's answer, then the stream: one card, one placed sound.
    send();
    const QString id = stock->answeredOrderIds.last();
    stock->emitOrder(streamed(id, StockOrderStatus::Unmatched, "10"));
    EXPECT_EQ(currentIds(), QStringList{id});
    EXPECT_EQ(sounds.played, std::vector<AppSound>{AppSound::OrderPlaced});

    // A two-step match; a repeated report is silent.
    sounds.played.clear();
    // Remaining goes from 10 to 4, again 4, then 0. The first and last steps each match something
    // more and play the sound; the middle one brings nothing new. The full match takes the card
    // off the current list, though the book still finds it by id.
    stock->emitOrder(streamed(id, StockOrderStatus::PartiallyMatched, "4"));
    stock->emitOrder(streamed(id, StockOrderStatus::PartiallyMatched, "4"));
    stock->emitOrder(streamed(id, StockOrderStatus::Matched, "0"));
    EXPECT_EQ(sounds.played,
              (std::vector<AppSound>{AppSound::OrderMatched, AppSound::OrderMatched}));
    EXPECT_TRUE(window->lists().currentOrders().isEmpty());
    EXPECT_EQ(window->lists().book().card(id)->status(), StockOrderStatus::Matched);

    // An unknown matched order makes no card, but its fills show, titled from the outcomes
    // and backed by default; a fill seen twice shows once.
    StockOrderUpdate unknown = streamed(u"x1"_s, StockOrderStatus::Matched, "0", u"r1"_s);
    // With no side on the order and none on the fill, the trade has to fall back to a back. The
    // report is sent twice with the same fill id f1 to show that fills are told apart by id.
    unknown.side.reset();
    unknown.fills = {{u"f1"_s, true, false, std::nullopt, dec("2"), dec("3"), Decimal(), {}}};
    stock->emitOrder(unknown);
    stock->emitOrder(unknown);
    EXPECT_EQ(window->lists().book().card(u"x1"_s), nullptr);
    ASSERT_EQ(window->lists().trades().size(), 1);
    EXPECT_EQ(window->lists().trades()[0]->outcomeTitle(), u"Beta"_s);
    EXPECT_TRUE(window->lists().trades()[0]->isBack());
    EXPECT_TRUE(window->journal.contains(u"recompute r1"_s));

    // Reports of other outcomes are dropped.
    stock->emitOrder(streamed(u"x2"_s, StockOrderStatus::Unmatched, "5", u"elsewhere"_s));
    EXPECT_EQ(window->lists().book().card(u"x2"_s), nullptr);
}

// Orders and trades that existed before the window opened are no news, so the attach shows them
// without a sound. The window counts as priming from its making until the attach is done.
TEST_F(MarketWindowViewModelOrdersTest, TheFirstLoadIsSilentAndAFillIsShownOnce)
{
    window->close();
    testers.clear();
    auto state = std::make_shared<OwnState>();
    auto resting = orderAnswer(StockOrderStatus::Unmatched);
    // The venue may leave the remaining size out. The card then takes the full size, 10, as still
    // open.
    resting->remaining.reset();
    state->orders = {resting};
    auto trade = std::make_shared<StockTrade>();
    trade->id = u"t1"_s;
    trade->runnerId = u"r0"_s;
    trade->price = dec("2");
    trade->size = dec("1");
    state->trades = {trade};
    ownState.state = state;
    window = make();
    EXPECT_TRUE(window->isPriming());
    await(window->onAttachedAsync());
    EXPECT_FALSE(window->isPriming());
    EXPECT_TRUE(sounds.played.empty());
    EXPECT_EQ(currentIds(), QStringList{u"o1"_s});
    EXPECT_EQ(window->lists().book().card(u"o1"_s)->sizeRemaining(), dec("10"));
    ASSERT_EQ(window->lists().trades().size(), 1);

    // The cancel report repeats trade t1, which the load has already shown. The list stays at one
    // trade and only the cancel is heard, with no match sound for the known fill.
    StockOrderUpdate update = streamed(u"o1"_s, StockOrderStatus::Cancelled, "0");
    update.fills = {{u"t1"_s, true, false, StockSide::Back, dec("2"), dec("1"), Decimal(), {}}};
    stock->emitOrder(update);
    EXPECT_EQ(window->lists().trades().size(), 1);
    EXPECT_EQ(sounds.played, std::vector<AppSound>{AppSound::OrderCancelled});
    // Betfair: the fill's detail rows are off.
    EXPECT_FALSE(window->lists().trades()[0]->showsStake());
}

// One Polymarket order gives two cards and one fill gives two trades, each with a mirror on the
// other outcome. The mirrors stay out of the current orders and out of the sounds, so the user's
// single order is listed and heard once.
TEST_F(MarketWindowViewModelOrdersTest, APolymarketOrderShowsOnBothOutcomes)
{
    auto market = polyMarket();
    // Set before the window is made. The stake row that is off for a Betfair fill is on for this
    // one.
    kind = StockType::Polymarket;
    window->close();
    testers.clear();
    window = make(market);
    await(window->onAttachedAsync());
    sounds.played.clear();
    StockOrderUpdate update = streamed(u"p1"_s, StockOrderStatus::Unmatched, "10", u"yes"_s);
    update.price = dec("2.5");
    stock->emitOrder(update);
    EXPECT_EQ(currentIds(), QStringList{u"p1"_s});
    ASSERT_NE(window->lists().book().card(u"p1~"_s), nullptr);
    EXPECT_EQ(sounds.played, std::vector<AppSound>{AppSound::OrderPlaced});

    update.fills = {{u"f1"_s, true, true, StockSide::Back, dec("2.5"), dec("5"), Decimal(), {}}};
    update.status = StockOrderStatus::PartiallyMatched;
    // Half of the 10 is filled, which agrees with the fill of 5 in the same report. The fill's
    // mirror is listed ahead of the fill itself.
    update.remaining = dec("5");
    stock->emitOrder(update);
    const QList<TradeViewModel*> fills = window->lists().trades();
    ASSERT_EQ(fills.size(), 2);
    EXPECT_EQ(fills[0]->tradeId(), u"f1~"_s);
    EXPECT_EQ(fills[1]->tradeId(), u"f1"_s);
    EXPECT_TRUE(fills[0]->showsStake());
}

// Follows drafts through each end a send can have. Only a refusal keeps the draft, since the user
// may correct it and try again; placed and unconfirmed both remove it, because sending again could
// place the bet twice.
TEST_F(MarketWindowViewModelOrdersTest, Drafts)
{
    DraftOrderViewModel* kept = window->addDraft(u"r1"_s, StockSide::Lay, dec("2.5"));
    EXPECT_EQ(kept->outcomeTitle(), u"Beta"_s);
    EXPECT_EQ(kept->stake(), window->defaultStake());
    DraftOrderViewModel* placed = window->addDraft(u"r0"_s, StockSide::Back, dec("2"));
    // The draft added last comes first.
    EXPECT_EQ(window->lists().drafts(), (QList<DraftOrderViewModel*>{placed, kept}));

    // Placed leaves; refused stays; busy ends in every case.
    await(window->sendDraftAsync(placed));
    EXPECT_EQ(window->lists().drafts(), QList<DraftOrderViewModel*>{kept});
    stock->placeAnswer = [](const StockOrderRequest&) {
        return orderAnswer(StockOrderStatus::Failed);
    };
    await(window->sendDraftAsync(kept));
    EXPECT_EQ(window->lists().drafts(), QList<DraftOrderViewModel*>{kept});
    EXPECT_FALSE(kept->isBusy());

    // Unconfirmed leaves too; no second send of a draft while its send runs.
    stock->placeAnswer = nullptr;
    stock->failWith(FakeCall::Place, u"lost"_s);
    // Failing and holding together keep the call out until the release, and only then does it
    // throw. That leaves time to try a second send of the same draft.
    stock->hold(FakeCall::Place);
    window->sendDraftCommand()->execute(QVariant::fromValue<QObject*>(kept));
    FakeClock::settle();
    EXPECT_FALSE(kept->canSend());
    window->sendDraftCommand()->execute(QVariant::fromValue<QObject*>(kept));
    stock->release(FakeCall::Place);
    test::spinUntil([&] { return window->lists().drafts().isEmpty(); });
    EXPECT_TRUE(window->lists().drafts().isEmpty());
    // One call each for the placed, the refused and the unconfirmed draft. A fourth would mean
    // that the second click had gone through.
    EXPECT_EQ(stock->calls(FakeCall::Place), 3);

    // A placed draft leaves even when the balance read after it fails: it is never sent twice.
    stock->clearFailure(FakeCall::Place);
    // The balance is refreshed after the order is accepted. Its failure comes too late to undo the
    // bet, so it must not keep the draft on screen as if it could still be sent.
    balance.failure = u"balance down"_s;
    DraftOrderViewModel* placedOnce = window->addDraft(u"r0"_s, StockSide::Back, dec("2"));
    await(window->sendDraftAsync(placedOnce));
    EXPECT_TRUE(window->lists().drafts().isEmpty());
    EXPECT_EQ(stock->calls(FakeCall::Place), 4);
    balance.failure.reset();

    DraftOrderViewModel* gone = window->addDraft(u"r2"_s, StockSide::Back, dec("2"));
    window->removeDraftCommand()->execute(QVariant::fromValue<QObject*>(gone));
    EXPECT_TRUE(window->lists().drafts().isEmpty());
}

} // namespace
} // namespace vexlane
