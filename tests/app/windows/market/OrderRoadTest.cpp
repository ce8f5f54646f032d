// The order road on its own over a FakeStock and its own-order lists: what a send asks of
// the venue and makes of the answer, the bet-delay placeholder, moves that resend only what
// the cancel took off, green-ups one at a time, one cancel per order, and drafts.
#include <gtest/gtest.h>

#include <functional>

#include "MarketWindowFixture.h"
#include "app/localization/Loc.h"
#include "app/views/cards/DraftOrderViewModel.h"
#include "app/views/cards/OwnOrderViewModel.h"
#include "app/windows/market/OrderRoad.h"
#include "app/windows/market/OwnOrderLists.h"

using namespace Qt::StringLiterals;

namespace vexlane {
namespace {

using fakes::FakeCall;
using test::await;
using test::dec;
using Outcome = OrderRoad::SendOutcome;

// Looks the text up in the same Loc instance that build() hands to the lists and the road, so an
// expected toast follows whatever language is loaded. The key goes through Latin-1, so it must be
// plain ASCII or Latin-1 text.
QString roadText(const char* key)
{
    return Loc::instance().t(QString::fromLatin1(key));
}

// Fixture that ties an OwnOrderLists and an OrderRoad to fakes through hooks. The hooks read the
// fixture's members when they are called, so a test can change the ladder, the settings or the
// venue's scripted answers after build() and the next call sees it. Toasts, journal, balance and
// own state belong to the fixture and outlive a build(), so a test that loops over cases has to
// clear or reset what it counts.
class OrderRoadTest : public ::testing::Test {
protected:
    OrderRoadTest() : stock(std::make_shared<StockAdapter<fakes::FakeStock>>(StockType::Betfair))
    {
        build();
    }

    /// New lists and road over `on`, and a new venue.
    void build(StockMarketPtr on = test::threeWayMarket())
    {
        // The road goes before the lists because it was built over a reference to them. Both go
        // before the venue and the market are replaced, so neither sees a half-changed fixture.
        road.reset();
        lists.reset();
        // A new fake starts without recorded requests, held calls or scripted answers. A case must
        // therefore script its venue after build(), since anything set earlier stays on the old
        // one.
        stock = std::make_shared<StockAdapter<fakes::FakeStock>>(StockType::Betfair);
        market = std::move(on);
        // A copy of the pointer for the belongsHere hook, so that the hook answers for the market
        // these lists were built over whatever the member later points to.
        const StockMarketPtr held = market;
        // Built before the road, which needs them. This is why the sending hook tests the road for
        // null: between these two statements, and again after road.reset(), there is none. The
        // function passed in is what a back wins at decimal odds, size times price less one: 10 at
        // 5 gives 40.
        lists = std::make_unique<OwnOrderLists>(
            market, &owner,
            [](const Decimal& size, const Decimal& price) { return size * (price - Decimal(1)); },
            ownState, balance, sounds, Loc::instance(), clock, QTimeZone(2 * 3600),
            OwnOrderLists::Hooks{
                .stock = [this] { return venue(); },
                .belongsHere =
                    [held](const QString& id) { return !id.isEmpty() && held->runner(id); },
                .titleFor = [](const QString& id,
                               const std::optional<QString>&) { return id.toUpper(); },
                .showsDetail = [] { return false; },
                .recompute = [](const QString&) {},
                .syncOrderCard = [](OwnOrderViewModel*, bool) {},
                .tradeAdded = [](TradeViewModel*) {},
                .tradeRemoved = {},
                .closed = [] { return false; },
                .sending = [this] { return road && road->isSending(); },
                .notify = [this](NotificationType type, const QString& title,
                                 const QString& body) { toasts.show(type, title, body); }});
        // Its hooks ask the fixture for each setting at the time of the call and copy none here.
        // That is how send() can change keepInPlay for a single call, and how the move test can
        // switch both choices off between a send and a move.
        road = std::make_unique<OrderRoad>(
            market, *lists, &owner, ownState, balance, sounds, Loc::instance(), clock,
            OrderRoad::Hooks{.stock = [this] { return venue(); },
                             .ladder = [this] { return ladder; },
                             .keepInPlay = [this] { return keepInPlay; },
                             .cancelUnmatched = [this] { return cancelUnmatched; },
                             .titleFor = [](const QString& id,
                                            const std::optional<QString>&) { return id.toUpper(); },
                             .greeningChanged =
                                 [this](const QString& id) {
                                     // The hook carries only the outcome's id, so the journal asks
                                     // the road for the state. The road must have changed
                                     // isGreening before it fires the hook, or the entry would
                                     // read "off" where a green-up starts.
                                     journal.append(u"greening "_s + id +
                                                    (road->isGreening(id) ? u" on"_s : u" off"_s));
                                 },
                             .notify =
                                 [this](NotificationType type, const QString& title,
                                        const QString& body) { toasts.show(type, title, body); }});
    }

    std::shared_ptr<IStock> venue() const { return stock; }

    /// orderGreenUpMoved of a green-up of `outcomeId`'s `side`.
    std::optional<QString> greenUpMoves(const QString& outcomeId, StockSide side)
    {
        // The probe is handed a genuine hedge of 3 at 1.9, not a query, so it may cancel and
        // place. Tests run it after they have checked their request counts. An empty answer means
        // that the green-up found no order of its own side to move.
        return test::orderGreenUpMoved(*stock, [&] {
            return road->hedgeAsync(outcomeId, outcomeId, side, dec("1.9"), dec("3"));
        });
    }

    /// The stream's word that `filled` of an order of `size` on r0 matched at its price as
    /// trade `tradeId`, leaving it `status` with `remaining` open.
    void fill(const QString& orderId, const QString& tradeId, StockSide side, const char* price,
              const char* size, const char* filled, StockOrderStatus status, const char* remaining)
    {
        // The caller states size, filled and remaining separately and nothing here reconciles
        // them, so they must agree: 2 filled of 5.62 goes with 3.62 remaining. The status is the
        // caller's too, which lets a late fill arrive on an order that is already cancelled.
        StockOrderUpdate update =
            test::orderUpdate(orderId, status, size, remaining, u"r0"_s, side, price);
        // One trade at the order's own price. Its id matters later, as withdraw() has to name the
        // same one to take the trade back.
        update.fills = {{tradeId, true, false, side, dec(price), dec(filled), Decimal(), {}}};
        lists->applyOrder(update);
    }

    /// The stream's word that the venue took trade `tradeId` of an order of `size` on r0
    /// back: the order rests with all of it again.
    void withdraw(const QString& orderId, const QString& tradeId, StockSide side, const char* price,
                  const char* size)
    {
        // The size is passed twice, as the order's size and as what remains, which puts the order
        // back to fully open.
        StockOrderUpdate update = test::orderUpdate(orderId, StockOrderStatus::Unmatched, size,
                                                    size, u"r0"_s, side, price);
        // States a matched amount of zero outright, so that the update itself contradicts the
        // earlier partial match and does not leave it to be inferred from what remains.
        update.matched = Decimal();
        update.withdrawn = {tradeId};
        lists->applyOrder(update);
    }

    /// The venue's answer to a cancel of an order of `size` on r0 that took `closed` of it,
    /// `matched` having matched over its life.
    static std::function<StockOrderPtr(const QString&)>
    cancelTaking(StockSide side, const char* price, const char* size, const char* matched,
                 const char* closed)
    {
        // Captures the text pointers, not the text. That holds because callers pass string
        // literals, or pointers to them, which live for the whole program; a pointer into a
        // temporary would dangle by the time the venue answers.
        return [side, price, size, matched, closed](const QString& orderId) {
            auto order = std::make_shared<StockOrder>();
            order->id = orderId;
            order->runnerId = u"r0"_s;
            order->side = side;
            // Any match makes the status Matched, even where the cancel also took something: 5.9
            // matched and 0.1 closed of 6 answers Matched. The status therefore does not tell
            // whether the cancel took anything; closed does.
            order->status =
                dec(matched).sign() > 0 ? StockOrderStatus::Matched : StockOrderStatus::Cancelled;
            order->price = dec(price);
            order->size = dec(size);
            order->matched = dec(matched);
            // Nothing is open after a cancel, however it split between matched and closed, so this
            // field cannot serve as the size to send again.
            order->remaining = Decimal();
            order->closed = dec(closed);
            return order;
        };
    }

    /// Runs `task` while the venue holds its cancel's answer back; `meanwhile` runs before
    /// the answer goes. Answers what the task answered.
    template <typename T>
    std::optional<T> withCancelHeld(QCoro::Task<T> task, const std::function<void()>& meanwhile)
    {
        stock->hold(FakeCall::Cancel);
        std::optional<T> out;
        std::exception_ptr error;
        bool done = false;
        // The capture writes into out, error and done by reference, so these locals have to stay
        // alive until the task ends. The spin on done below is what keeps the function from
        // returning earlier.
        auto run = test::detail::capture(std::move(task), out, error, done);
        // Lets the task run up to the held cancel, so that whatever meanwhile does happens while
        // the cancel is out and not before it was asked.
        FakeClock::settle();
        meanwhile();
        stock->release(FakeCall::Cancel);
        // An EXPECT and not an ASSERT, because gtest's fatal assertions return without a value and
        // this function has one to return.
        EXPECT_TRUE(test::spinUntil([&] { return done; }));
        EXPECT_FALSE(error);
        return out;
    }

    // Places an order on r0 and waits for the outcome. The keep-in-play choice is set for the
    // start of the call alone, which works because a QCoro task runs at once up to its first
    // suspension.
    Outcome send(StockSide side, const char* price, const char* size, bool kept = false)
    {
        // The window's keep-in-play choice at the click.
        const bool was = std::exchange(keepInPlay, kept);
        QCoro::Task<Outcome> sending =
            road->sendOrderAsync(u"r0"_s, u"Alpha"_s, side, dec(price), dec(size));
        // Put back before the answer is awaited. A road that read the setting later than the click
        // would send the old value, and the test that expects keepInPlay on the request would
        // fail.
        keepInPlay = was;
        return await(std::move(sending));
    }

    // Replaced by each build(), so a reference to one of its requests or a count taken from it is
    // good for the current case only.
    std::shared_ptr<fakes::FakeStock> stock;
    test::ScriptedOwnState ownState;
    test::CountingBalance balance;
    test::CountingSounds sounds;
    test::RecordingToasts toasts;
    // Stands still at noon until a test advances it, so the countdown of a bet delay can be read
    // second by second.
    FakeClock clock{QDateTime(QDate(2024, 6, 1), QTime(12, 0), Qt::UTC)};
    StockMarketPtr market = test::threeWayMarket();
    // Null unless a test sets it. With none set the road is given no ladder to snap prices to, and
    // the other tests use prices that they expect back unchanged.
    std::shared_ptr<const StockLadder> ladder;
    bool keepInPlay = false;
    bool cancelUnmatched = false;
    QStringList journal;
    // The QObject passed to the lists and the road as their owner. It is declared before them, so
    // it is destroyed after them.
    QObject owner;
    // Declared before the road so that the road, which refers to the lists, is destroyed first.
    // Both come after the fakes they were given, for the same reason.
    std::unique_ptr<OwnOrderLists> lists;
    std::unique_ptr<OrderRoad> road;
};

// An option goes out when it was chosen and the venue has the capability for it. All the cases
// share one venue and one book, so the test compares against counts taken before each send and
// checks the totals at the end.
TEST_F(OrderRoadTest, ASendAsksTheVenueForWhatItTakes)
{
    struct Case {
        const char* name;
        QList<StockCapability> capabilities;
        bool kept;
        bool unmatchedChoice;
        bool keepInPlay;
        bool cancelUnmatched;
    };
    // The first case chooses both options at a venue with neither and expects both off, so the
    // road has to mask the choice. The last has the capabilities without the choice, so a
    // capability alone must not switch an option on.
    const Case cases[] = {
        {"a venue without either option", {}, true, true, false, false},
        {"both options where the venue has them",
         {StockCapability::KeepInPlay, StockCapability::CancelUnmatched},
         true,
         true,
         true,
         true},
        {"neither chosen",
         {StockCapability::KeepInPlay, StockCapability::CancelUnmatched},
         false,
         false,
         false,
         false},
    };
    // Gives the road price steps, without which 1.234 would have nothing to snap to.
    ladder = test::ticks(u"m1"_s, 100);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        stock->capabilities = c.capabilities;
        cancelUnmatched = c.unmatchedChoice;
        // Requests pile up over the cases, so one send is proved by a rise of one and not by a
        // fixed number.
        const qsizetype before = stock->placedRequests.size();
        EXPECT_EQ(send(StockSide::Lay, "1.234", "3", c.kept), Outcome::Placed);
        ASSERT_EQ(stock->placedRequests.size(), before + 1);
        const StockOrderRequest& request = stock->placedRequests.last();
        EXPECT_EQ(request.marketId, u"m1"_s);
        EXPECT_EQ(request.runnerId, u"r0"_s);
        EXPECT_EQ(request.price, dec("1.23")); // a lay snaps down
        EXPECT_EQ(request.size, dec("3"));
        EXPECT_EQ(request.keepInPlay, c.keepInPlay);
        EXPECT_EQ(request.cancelUnmatched, c.cancelUnmatched);
        ASSERT_FALSE(stock->answeredOrderIds.isEmpty());
        // The newest order stands first in the list, and its card bears the id the venue answered
        // with and not one made up while the order was being sent.
        EXPECT_EQ(lists->currentOrders().first()->orderId(), stock->answeredOrderIds.last());
    }
    // Each of the three placed orders marks the own state stale once and refreshes the balance
    // once. The counters are not reset between cases, hence 3.
    EXPECT_EQ(ownState.invalidations, 3);
    EXPECT_EQ(balance.refreshes, 3);
}

// Separates a send that surely placed nothing from one whose fate is open. The first is Rejected
// and needs no read; the second is Unconfirmed and makes the road read the own state once, since
// the order may be at the venue after all. Neither leaves a card in the book.
TEST_F(OrderRoadTest, AnAnswerThatPlacedNothing)
{
    struct Case {
        const char* name;
        std::function<void(fakes::FakeStock&)> venue;
        const char* price;
        Outcome outcome;
        QString toast;
        int calls; // venue sends
        int reads; // own-state reads
    };
    // A plain refusal. The venue's own message is expected as the body of the toast, in place of a
    // localized text.
    const auto refusing = [](fakes::FakeStock& s) {
        s.placeAnswer = [](const StockOrderRequest&) {
            return std::make_shared<StockOrder>(
                StockOrder::refused(u"PRICE"_s, u"Price out of range"_s));
        };
    };
    // Has the same shape as a refusal, but the error code says that the venue does not know. The
    // road must look at the code, not just at the fact that the answer is a refusal, to reach
    // Unconfirmed.
    const auto unknown = [](fakes::FakeStock& s) {
        s.placeAnswer = [](const StockOrderRequest&) {
            return std::make_shared<StockOrder>(
                StockOrder::refused(StockOrder::kUnknownError, QString()));
        };
    };
    // A price of 0 stops inside the road, so the venue sees no call. An exception ranks with the
    // unknown answer and not with the refusal, because a send that fails on the way back may still
    // have arrived; its message goes into the detail text.
    const Case cases[] = {
        {"a price of 0 is not sent", [](fakes::FakeStock&) {}, "0", Outcome::Rejected,
         roadText("Order_BadOrder_Title") + u" | "_s + roadText("Order_BadOrder_Body"), 0, 0},
        {"refused", refusing, "2", Outcome::Rejected,
         roadText("Order_Rejected_Title") + u" | Price out of range"_s, 1, 0},
        {"its fate unknown", unknown, "2", Outcome::Unconfirmed,
         roadText("Order_Unconfirmed_Title") + u" | "_s + roadText("Order_Unconfirmed_Body"), 1, 1},
        {"the send throws", [](fakes::FakeStock& s) { s.failWith(FakeCall::Place, u"lost"_s); },
         "2", Outcome::Unconfirmed,
         roadText("Order_Unconfirmed_Title") + u" | "_s +
             Loc::instance().t(u"Order_Unconfirmed_Detail"_s, u"lost"_s),
         1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new venue for each case, so that one case's scripted answer or failure does not reach
        // the next. It has to come before the case's own script, which is applied to the new
        // venue.
        build();
        c.venue(*stock);
        // The toasts and the read counter survive build(), so both are cleared by hand before the
        // send.
        toasts.toasts.clear();
        ownState.reads = 0;
        EXPECT_EQ(send(StockSide::Back, c.price, "5"), c.outcome);
        EXPECT_EQ(stock->calls(FakeCall::Place), c.calls);
        EXPECT_EQ(toasts.toasts, QStringList{c.toast});
        EXPECT_EQ(ownState.reads, c.reads);
        EXPECT_TRUE(stock->answeredOrderIds.isEmpty());
        EXPECT_TRUE(lists->book().cards().isEmpty());
    }
}

// Holds the venue's answer back to look at the state in between: the road is sending and a
// placeholder card sits in the unaccepted list, outside the book. When the answer comes, the
// placeholder gives way to a single current order.
TEST_F(OrderRoadTest, APlaceholderCountsDownTheBetDelayUntilTheAnswer)
{
    market->delay = 3;
    stock->hold(FakeCall::Place);
    std::optional<Outcome> outcome;
    std::exception_ptr error;
    bool done = false;
    auto run = test::detail::capture(
        road->sendOrderAsync(u"r0"_s, u"Alpha"_s, StockSide::Back, dec("2"), dec("4")),
        outcome, error, done);
    // Runs the send as far as the held call, so the placeholder exists before it is looked at.
    FakeClock::settle();
    EXPECT_TRUE(road->isSending());
    ASSERT_EQ(lists->unacceptedOrders().size(), 1);
    // A guarded pointer, because the placeholder leaves the lists once the answer is in and a
    // QPointer turns null if the card is deleted.
    QPointer<OwnOrderViewModel> card = lists->unacceptedOrders().first();
    EXPECT_TRUE(card->isWaiting());
    EXPECT_FALSE(lists->book().contains(card->orderId()));
    // Takes the reading at zero seconds, then one after each of four steps of a second. With a
    // delay of 3 that gives 3, 2, 1, 0 and 0: the fourth step shows that the count stops at zero
    // and does not go negative while the answer is still awaited.
    QList<int> seen{card->delayLeft()};
    for (int i = 0; i < 4; ++i) {
        clock.advance(1000);
        seen.append(card->delayLeft());
    }
    EXPECT_EQ(seen, (QList<int>{3, 2, 1, 0, 0}));
    stock->release(FakeCall::Place);
    ASSERT_TRUE(test::spinUntil([&] { return done; }));
    // Comparing the optional itself also fails if the task ended without an outcome.
    EXPECT_EQ(outcome, Outcome::Placed);
    EXPECT_FALSE(road->isSending());
    EXPECT_TRUE(lists->unacceptedOrders().isEmpty());
    EXPECT_EQ(lists->currentOrders().size(), 1);
}

// A move is a cancel followed by a new order, and the size of the new order comes from the closed
// amount in the cancel's answer. Sending the old size would bet again on what had matched: with 4
// of 10 matched, a resend of 10 would put 14 in play where 10 was wanted.
TEST_F(OrderRoadTest, AMoveResendsOnlyWhatItsCancelTookOff)
{
    struct Case {
        const char* name;
        std::function<void(fakes::FakeStock&)> venue; // null: the fake's own cancel
        bool moved;
        QString resent; // the new order's size; empty: nothing sent
        QString toast;
    };
    // Builds a cancel answer for the order of 10 at 2. The matched amount is left unset, so the
    // road has just closed to go by. An empty closed means that the venue does not say what the
    // cancel took, which differs from a closed of zero.
    const auto answering = [](StockOrderStatus status, std::optional<Decimal> closed) {
        return [status, closed](fakes::FakeStock& s) {
            s.cancelAnswer = [status, closed](const QString& id) {
                auto order = std::make_shared<StockOrder>();
                order->id = id;
                order->runnerId = u"r0"_s;
                order->status = status;
                order->price = dec("2");
                order->size = dec("10");
                order->remaining = Decimal();
                order->closed = closed;
                return order;
            };
        };
    };
    // The size sent again follows closed: 10 gives 10, 6 gives 6, and 0 gives no new order whether
    // the status is Matched or Cancelled. The 0.004 case counts as nothing too, so a leftover
    // below a real stake does not become an order.
    const Case cases[] = {
        {"all of it taken off", nullptr, true, u"10"_s, {}},
        {"part matched before the cancel",
         answering(StockOrderStatus::Cancelled, dec("6")),
         true,
         u"6"_s,
         {}},
        {"matched in full before the cancel",
         answering(StockOrderStatus::Matched, Decimal()),
         false,
         {},
         roadText("Order_MoveFailed_Title") + u" | "_s + roadText("Order_MoveFailed_Body")},
        {"the answer does not say what it took: nothing is guessed, not even from a read",
         [answering](fakes::FakeStock& s) {
             answering(StockOrderStatus::Cancelled, std::nullopt)(s);
             // Scripts a read that would offer a plausible 7 to send again. The move has to end
             // without it, and the check below that no order read was made holds it to that.
             s.orderAnswer = [](const QString& id) {
                 auto order = std::make_shared<StockOrder>();
                 order->id = id;
                 order->runnerId = u"r0"_s;
                 order->status = StockOrderStatus::Cancelled;
                 order->price = dec("2");
                 order->size = dec("10");
                 order->remaining = Decimal();
                 order->matched = dec("3");
                 order->closed = dec("7");
                 return order;
             };
         },
         false,
         {},
         roadText("Order_TakenOff_Title") + u" | "_s + roadText("Order_TakenOffUnread_Body")},
        {"the venue had ended it on its own: this cancel took nothing",
         answering(StockOrderStatus::Cancelled, Decimal()),
         false,
         {},
         roadText("Order_MoveFailed_Title") + u" | "_s + roadText("Order_MoveFailed_Body")},
        {"matched in full but for the rounding of the venue's units",
         answering(StockOrderStatus::Matched, dec("0.004")),
         false,
         {},
         roadText("Order_MoveFailed_Title") + u" | "_s + roadText("Order_MoveFailed_Body")},
        {"the cancel refused",
         [](fakes::FakeStock& s) {
             s.cancelAnswer = [](const QString&) {
                 return std::make_shared<StockOrder>(StockOrder::refused(u"X"_s, u"No"_s));
             };
         },
         false,
         {},
         u"Move failed | No"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        build();
        stock->capabilities = {StockCapability::KeepInPlay, StockCapability::CancelUnmatched};
        cancelUnmatched = true;
        ASSERT_EQ(send(StockSide::Back, "2", "10", true), Outcome::Placed);
        const QString id = stock->answeredOrderIds.last();
        // An empty function leaves the fake's own cancel in place. The script is set after the
        // first order has been placed, so it affects the move alone.
        if (c.venue)
            c.venue(*stock);
        toasts.toasts.clear();
        // The move keeps the order's own choices, not the window's of the moment.
        keepInPlay = false;
        // The order was sent with both options on, and both settings are off by now. The true
        // values expected on the new request can therefore come from nowhere but the order being
        // moved.
        cancelUnmatched = false;
        EXPECT_EQ(await(road->moveOrderAsync(id, dec("2.5"))), c.moved);
        // Every case cancels once, including those that then send nothing: the cancel comes first
        // and its answer decides the rest.
        EXPECT_EQ(stock->cancelledOrderIds, QStringList{id});
        if (c.resent.isEmpty()) {
            // The one request is the original send.
            EXPECT_EQ(stock->placedRequests.size(), 1);
        } else {
            ASSERT_EQ(stock->placedRequests.size(), 2);
            EXPECT_EQ(stock->placedRequests.last().size, dec(c.resent.toLatin1().constData()));
            EXPECT_EQ(stock->placedRequests.last().price, dec("2.5"));
            EXPECT_TRUE(stock->placedRequests.last().keepInPlay);
            EXPECT_TRUE(stock->placedRequests.last().cancelUnmatched);
        }
        EXPECT_EQ(stock->calls(FakeCall::Order), 0) << "the cancel's answer alone decides";
        EXPECT_EQ(toasts.toasts, c.toast.isEmpty() ? QStringList() : QStringList{c.toast});
    }
}

TEST_F(OrderRoadTest, AMoveOfACopyResendsWhatItsCancelTookInTheCopysTerms)
{
    // A back of 40 on Yes at 1.25 shows on No as a lay of 10 at 5. Moving that copy cancels
    // the order; 16 of it (4 of the copy) matched as the cancel went, which took 24 (6 of the
    // copy). Whatever the stream told before the answer, the new lay on No is 6.
    struct Case {
        const char* name;
        bool streamTellsTheEnd;
    };
    const Case cases[] = {{"the stream has not told the end yet", false},
                          {"the stream told the match and the cancel before the answer", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        build(test::polyMarket());
        ASSERT_EQ(await(road->sendOrderAsync(u"yes"_s, u"Yes"_s, StockSide::Back, dec("1.25"),
                                             dec("40"))),
                  Outcome::Placed);
        const QString id = stock->answeredOrderIds.last();
        // The copy's card is keyed by the order's id with a tilde after it. The venue does not
        // know that key, so the cancel has to go out under the plain id, which is checked below.
        const QString copy = id + u'~';
        ASSERT_NE(lists->book().card(copy), nullptr);
        ASSERT_EQ(lists->book().card(copy)->sizeRemaining(), dec("10"));
        // The answer speaks of the order as the venue holds it: a back on Yes, with 24 closed.
        // Turning that into 6 on No is left to the road.
        stock->cancelAnswer = [](const QString& orderId) {
            auto order = std::make_shared<StockOrder>();
            order->id = orderId;
            order->runnerId = u"yes"_s;
            order->side = StockSide::Back;
            order->status = StockOrderStatus::Cancelled;
            order->price = dec("1.25");
            order->size = dec("40");
            order->matched = dec("16");
            order->remaining = Decimal();
            order->closed = dec("24");
            return order;
        };
        stock->hold(FakeCall::Cancel);
        std::optional<bool> moved;
        std::exception_ptr error;
        bool done = false;
        auto run = test::detail::capture(road->moveOrderAsync(copy, dec("4")), moved, error, done);
        FakeClock::settle();
        if (c.streamTellsTheEnd) {
            // Told in the order a stream would, first the match with 24 left and then the end with
            // nothing left. By the time the cancel's answer arrives the cards show nothing open,
            // so a road that took the size from the card would have nothing to send.
            lists->applyOrder(test::orderUpdate(id, StockOrderStatus::PartiallyMatched, "40", "24",
                                                u"yes"_s, StockSide::Back, "1.25"));
            lists->applyOrder(test::orderUpdate(id, StockOrderStatus::Cancelled, "40", "0",
                                                u"yes"_s, StockSide::Back, "1.25"));
        }
        stock->release(FakeCall::Cancel);
        ASSERT_TRUE(test::spinUntil([&] { return done; }));
        ASSERT_FALSE(error);
        EXPECT_EQ(moved, true);
        EXPECT_EQ(stock->cancelledOrderIds, QStringList{id});
        ASSERT_EQ(stock->placedRequests.size(), 2);
        const StockOrderRequest& resent = stock->placedRequests.last();
        // The new order goes out on the outcome that was dragged, as a lay on No at the price
        // dragged to, and is not converted back into a back on Yes.
        EXPECT_EQ(resent.runnerId, u"no"_s);
        EXPECT_EQ(resent.side, StockSide::Lay);
        EXPECT_EQ(resent.price, dec("4"));
        EXPECT_EQ(resent.size, dec("6"));
        // Lets queued work reach these lists before the next case's build() drops them.
        FakeClock::settle();
    }
}

// The sizes come from payouts. The back pays 5 x 4.5 = 22.5, so levelling it alone takes 22.5 / 3
// = 7.5 at 3. With 2 laid at 4, which pays 8, just 14.5 / 3 = 4.83 is needed. Once the 2 is
// withdrawn, 4.83 is too little, so the green-up has to work its size out again after the cancel
// and not trust the one from the click.
TEST_F(OrderRoadTest, AMatchTheVenueTakesBackAsTheCancelArrivesIsSentAgain)
{
    // A move: a back of 5 at 2 rests and 2 of it match (the card shows 3 left); the trader
    // drags it to 2.5. A green-up: back 5 at 4.5 matched, the lay hedge of 5.62 at 4 rests
    // and 2 of it match; a green-up at 3 is sized 4.83 from the position the click saw.
    // Either way the venue takes the 2 back as the cancel arrives, and the cancel takes all
    // of the order: the move sends all 5 the trader had working, the green-up levels the
    // back alone (a lay of 7.50), whenever the stream tells the failure.
    struct Case {
        const char* name;
        bool greenUp;
        bool streamTellsTheFailure; // before the cancel's answer
    };
    const Case cases[] = {
        {"a move, the failure not told yet", false, false},
        {"a move, the failure told while the cancel was out", false, true},
        {"a green-up, the failure not told yet", true, false},
        {"a green-up, the failure told while the cancel was out", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        build();
        if (c.greenUp)
            fill(u"b1"_s, u"t1"_s, StockSide::Back, "4.5", "5", "5", StockOrderStatus::Matched,
                 "0");
        const StockSide side = c.greenUp ? StockSide::Lay : StockSide::Back;
        const char* price = c.greenUp ? "4" : "2";
        const char* size = c.greenUp ? "5.62" : "5";
        ASSERT_EQ(send(side, price, size), Outcome::Placed);
        const QString id = stock->answeredOrderIds.last();
        // Brings the card to a partial match before the move starts: 3 left of the back of 5, or
        // 3.62 left of the lay of 5.62. A road that resent what the card showed would send those.
        fill(id, u"t2"_s, side, price, size, "2", StockOrderStatus::PartiallyMatched,
             c.greenUp ? "3.62" : "3");
        // The venue's final word: nothing matched over the order's life and all of it taken off by
        // the cancel. It contradicts the fill just told, and the road has to believe the answer.
        stock->cancelAnswer = cancelTaking(side, price, size, "0", size);
        // Kept as a function because it is told at one of two moments: while the cancel is out, or
        // after the new order has been sent.
        const auto failure = [&] { withdraw(id, u"t2"_s, side, price, size); };
        const auto meanwhile = [&] {
            if (c.streamTellsTheFailure)
                failure();
        };
        bool sent = false;
        if (c.greenUp) {
            sent = withCancelHeld(
                       road->hedgeAsync(u"r0"_s, u"Alpha"_s, StockSide::Lay, dec("3"), dec("4.83")),
                       meanwhile) == Outcome::Placed;
        } else {
            // Compares the optional with true. A bare truth test would pass for a move that
            // answered false, since the optional would then still hold a value.
            sent = withCancelHeld(road->moveOrderAsync(id, dec("2.5")), meanwhile) == true;
        }
        EXPECT_TRUE(sent);
        ASSERT_EQ(stock->placedRequests.size(), 2);
        const StockOrderRequest& resent = stock->placedRequests.last();
        EXPECT_EQ(resent.side, side);
        EXPECT_EQ(resent.price, dec(c.greenUp ? "3" : "2.5"));
        EXPECT_EQ(resent.size, dec(c.greenUp ? "7.5" : "5"));
        // The cancel's answer settles the card's status, also where the withdrawal had just set it
        // back to Unmatched.
        EXPECT_EQ(lists->book().card(id)->status(), StockOrderStatus::Cancelled);
        if (c.greenUp) {
            // Once the new lay has filled, the book is level within a cent.
            if (!c.streamTellsTheFailure)
                failure();
            // The position is judged once the withdrawal has been told in both variants, as the
            // withdrawn trade would otherwise still count. Then a win gives 5 x 3.5 - 7.5 x 2 =
            // 2.5 and a loss gives -5 + 7.5 = 2.5.
            fill(stock->answeredOrderIds.last(), u"t3"_s, StockSide::Lay, "3", "7.5", "7.5",
                 StockOrderStatus::Matched, "0");
            const StockPnl level = market->positions().held(u"r0"_s);
            EXPECT_LE((level.ifWin - level.ifLose).abs(), dec("0.01"))
                << level.toString().toStdString();
        }
        FakeClock::settle();
    }
}

// The answer says that the order has ended but leaves out what the cancel closed. Neither the
// card's open size nor a known match may stand in for it, since a wrong guess would bet too much
// or too little. The result counts as a failed move or a Rejected green-up, although the order
// itself is gone.
TEST_F(OrderRoadTest, AMoveWhoseCancelTookButWasNotReadSaysTheOrderLeftTheBook)
{
    // The venue took the order off the book, but could not say how much of it was open (its
    // read of the order failed or lagged): nothing new is sent, the trader is told the order
    // is gone and nothing was placed, and every card of it shows it gone.
    struct Case {
        const char* name;
        bool poly; // an order with a copy on the other outcome, moved by the copy
        bool greenUp;
        StockOrderStatus answered;
        // Empty when the venue says nothing about a match, which is not the same as a match of
        // zero.
        std::optional<const char*> matched;
    };
    const Case cases[] = {
        {"a move, nothing known to have matched", false, false, StockOrderStatus::Cancelled,
         std::nullopt},
        {"a move of an order known to have matched in part", false, false,
         StockOrderStatus::Matched, "3"},
        {"a move of a copy", true, false, StockOrderStatus::Cancelled, std::nullopt},
        {"a green-up", false, true, StockOrderStatus::Cancelled, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        build(c.poly ? test::polyMarket() : test::threeWayMarket());
        const QString outcome = c.poly ? u"yes"_s : u"r0"_s;
        ASSERT_EQ(await(road->sendOrderAsync(outcome, u"Alpha"_s, StockSide::Lay, dec("2"),
                                             dec("10"))),
                  Outcome::Placed);
        const QString id = stock->answeredOrderIds.last();
        const QString moving = c.poly ? id + u'~' : id;
        ASSERT_NE(lists->book().card(moving), nullptr);
        // Takes the case by value, so the script does not depend on the loop's reference. The
        // closed amount is left unset on purpose: that gap is what this test is about.
        stock->cancelAnswer = [c](const QString& orderId) {
            auto order = std::make_shared<StockOrder>();
            order->id = orderId;
            order->status = c.answered;
            order->remaining = Decimal();
            if (c.matched)
                order->matched = dec(*c.matched);
            return order;
        };
        toasts.toasts.clear();
        if (c.greenUp) {
            EXPECT_EQ(
                await(road->hedgeAsync(outcome, u"Alpha"_s, StockSide::Lay, dec("2.5"), dec("6"))),
                Outcome::Rejected);
        } else {
            EXPECT_FALSE(await(road->moveOrderAsync(moving, dec("2.5"))));
        }
        EXPECT_EQ(stock->cancelledOrderIds, QStringList{id});
        // Just the first order. The cancel went through, but nothing followed it.
        EXPECT_EQ(stock->placedRequests.size(), 1);
        EXPECT_EQ(toasts.toasts, QStringList{roadText("Order_TakenOff_Title") + u" | "_s +
                                             roadText("Order_TakenOffUnread_Body")});
        // An order with a copy has two cards, and both have to show the end. If one were left
        // working, the trader could try to move or cancel an order that no longer exists.
        for (const QString& key : c.poly ? QStringList{id, moving} : QStringList{id}) {
            const OwnOrderViewModel* card = lists->book().card(key);
            ASSERT_NE(card, nullptr) << key.toStdString();
            EXPECT_EQ(card->status(), c.answered) << key.toStdString();
            EXPECT_FALSE(card->isWorking()) << key.toStdString();
            EXPECT_EQ(card->sizeRemaining(), Decimal()) << key.toStdString();
        }
        EXPECT_TRUE(lists->currentOrders().isEmpty());
        // A later green-up finds nothing to move, so the road does not keep the ended order as the
        // outcome's working hedge.
        EXPECT_FALSE(greenUpMoves(outcome, StockSide::Lay));
    }
}

// What the venue has said about this order decides first, even at a venue where the window has no
// choice to offer. If nothing was said, the window's setting applies, and then the capability is
// needed as well: the last case wants to keep and still sends false.
TEST_F(OrderRoadTest, AMoveOfAnOrderPlacedElsewhereKeepsWhatTheVenueHoldsItWith)
{
    // An order another window or an earlier session placed: the venue's word of it (a read,
    // the stream, the cancel's answer) says whether it stays in play, not this window's
    // setting. It rested, so whatever the window's cancel-unmatched, the new one rests too.
    enum class Told { Read, Stream, Cancel, Nothing };
    struct Case {
        const char* name;
        QList<StockCapability> capabilities;
        // Picks the one route by which the venue's word arrives, so each route is shown to be
        // enough by itself.
        Told told;
        std::optional<bool> held;
        bool windowKeeps;
        bool sent;
    };
    const QList<StockCapability> both = {StockCapability::KeepInPlay,
                                         StockCapability::CancelUnmatched};
    const Case cases[] = {
        {"read as kept, the window cancels in play", both, Told::Read, true, false, true},
        {"streamed as kept, the window cancels in play", both, Told::Stream, true, false, true},
        {"streamed as lapsing, the window keeps", both, Told::Stream, false, true, false},
        {"told by the cancel's answer", both, Told::Cancel, true, false, true},
        {"nothing said: the window's", both, Told::Nothing, std::nullopt, true, true},
        {"kept where the venue offers the window no choice", {}, Told::Stream, true, false, true},
        {"nothing said, and no choice offered", {}, Told::Nothing, std::nullopt, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        build();
        stock->capabilities = c.capabilities;
        keepInPlay = c.windowKeeps;
        cancelUnmatched = true;
        // For the cancel route the order enters the book with nothing said about it, so that the
        // cancel's answer is the first to tell.
        const std::optional<bool> told = c.told == Told::Cancel ? std::nullopt : c.held;
        if (c.told == Told::Read) {
            auto resting = std::make_shared<StockOrder>();
            resting->id = u"x1"_s;
            resting->marketId = u"m1"_s;
            resting->runnerId = u"r0"_s;
            resting->side = StockSide::Back;
            resting->status = StockOrderStatus::Unmatched;
            resting->price = dec("2");
            resting->size = dec("10");
            resting->remaining = dec("10");
            resting->keepInPlay = told;
            auto state = std::make_shared<OwnState>();
            state->orders = {resting};
            state->ordersRead = true;
            state->tradesRead = true;
            ownState.state = state;
            // Puts x1 in the book by way of a full read of the own state, in place of a stream
            // update.
            await(lists->loadOwnStateAsync());
        } else {
            // Also used where the cancel tells or nobody does, as the order has to be in the book
            // before it can be moved. In those cases keepInPlay stays empty here.
            StockOrderUpdate update;
            update.id = u"x1"_s;
            update.marketId = u"m1"_s;
            update.runnerId = u"r0"_s;
            update.side = StockSide::Back;
            update.status = StockOrderStatus::Unmatched;
            update.price = dec("2");
            update.size = dec("10");
            update.remaining = dec("10");
            update.keepInPlay = told;
            lists->applyOrder(update);
        }
        ASSERT_NE(lists->book().card(u"x1"_s), nullptr);
        const std::optional<bool> answered = c.told == Told::Cancel ? c.held : std::nullopt;
        stock->cancelAnswer = [answered](const QString& id) {
            auto order = std::make_shared<StockOrder>();
            order->id = id;
            order->runnerId = u"r0"_s;
            order->side = StockSide::Back;
            order->status = StockOrderStatus::Cancelled;
            order->price = dec("2");
            order->size = dec("10");
            order->matched = Decimal();
            order->remaining = Decimal();
            order->closed = dec("10");
            order->keepInPlay = answered;
            return order;
        };
        ASSERT_TRUE(await(road->moveOrderAsync(u"x1"_s, dec("2.5"))));
        // x1 was not sent through this road, so the resend is the only request the venue sees.
        ASSERT_EQ(stock->placedRequests.size(), 1);
        EXPECT_EQ(stock->placedRequests.last().price, dec("2.5"));
        EXPECT_EQ(stock->placedRequests.last().keepInPlay, c.sent);
        // The window has cancel-unmatched on in every case, and still the new order must not carry
        // it.
        EXPECT_FALSE(stock->placedRequests.last().cancelUnmatched);
    }
}

// A green-up cancels the working order of its outcome and side and puts the new hedge in its
// place. One green-up may be out at a time for an outcome; a second is answered Busy with a toast
// and does not wait in line.
TEST_F(OrderRoadTest, AGreenUpReplacesTheWorkingHedgeAndWaitsForItsAnswer)
{
    ASSERT_EQ(send(StockSide::Lay, "3", "5"), Outcome::Placed);
    const QString resting = stock->answeredOrderIds.last();

    EXPECT_EQ(await(road->hedgeAsync(u"r0"_s, u"Alpha"_s, StockSide::Lay, dec("2.8"), dec("6"))),
              Outcome::Placed);
    EXPECT_EQ(stock->cancelledOrderIds, QStringList{resting});
    ASSERT_EQ(stock->placedRequests.size(), 2);
    // The full 6 of the green-up, not the 5 that the cancel took off. A move carries a size over,
    // while a green-up sends what the position needs.
    EXPECT_EQ(stock->placedRequests.last().size, dec("6"));
    // On at the start and off once the answer is in. The journal is read before the green-up of r1
    // adds its own entries.
    EXPECT_EQ(journal, (QStringList{u"greening r0 on"_s, u"greening r0 off"_s}));
    ASSERT_EQ(stock->answeredOrderIds.size(), 2);
    const QString hedge = stock->answeredOrderIds.last();
    EXPECT_NE(hedge, resting);

    // A second green-up while one is out sends nothing and says so.
    stock->hold(FakeCall::Place);
    std::optional<Outcome> first;
    std::exception_ptr error;
    bool done = false;
    auto run = test::detail::capture(
        road->hedgeAsync(u"r1"_s, u"Beta"_s, StockSide::Back, dec("2"), dec("4")), first, error,
        done);
    FakeClock::settle();
    toasts.toasts.clear();
    // Finishes although the venue is still holding the first answer, so Busy must be decided
    // without waiting for the venue.
    EXPECT_EQ(await(road->hedgeAsync(u"r1"_s, u"Beta"_s, StockSide::Back, dec("2"), dec("4"))),
              Outcome::Busy);
    EXPECT_EQ(toasts.toasts, QStringList{roadText("Order_GreenWaiting_Title") + u" | "_s +
                                         roadText("Order_GreenWaiting_Body")});
    stock->release(FakeCall::Place);
    ASSERT_TRUE(test::spinUntil([&] { return done; }));
    EXPECT_EQ(first, Outcome::Placed);
    // The first lay, the hedge that replaced it and the one green-up of r1. The one refused as
    // Busy added none.
    EXPECT_EQ(stock->placedRequests.size(), 3);
    EXPECT_FALSE(road->isGreening(u"r1"_s));

    // The next green-up of r0's lay moves the green-up's own order, not the first one; r0
    // has no back for one to move.
    EXPECT_EQ(greenUpMoves(u"r0"_s, StockSide::Lay), hedge);
    EXPECT_FALSE(greenUpMoves(u"r0"_s, StockSide::Back));
}

// The venue's answer and the stream can tell of the same match in either order, and the match must
// count once. Each case therefore expects the same new lay: left out it would be 7.5, and counted
// twice it would fall below 4.83.
TEST_F(OrderRoadTest, AGreenUpThatRacesAMatchLevelsWhatTheVenueHolds)
{
    // Back 5 at 4.5 matched; the green-up at 4 rests a lay of 5.62; a green-up at 3 (sized
    // 7.5 from the position the click saw) races 2 of that lay matching at 4 as its cancel
    // arrives. The new lay must level the book the venue holds, not be 7.5 less 2.
    struct Case {
        const char* name;
        bool streamTellsTheMatch; // before the cancel's answer, with its fill
        bool streamTellsTheCancel; // after the match, before the cancel's answer
    };
    const Case cases[] = {
        {"the stream has not told the match yet", false, false},
        {"the stream told the match while the cancel was out", true, false},
        {"the stream told the match and the cancel while the cancel was out", true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        build();
        fill(u"b1"_s, u"t1"_s, StockSide::Back, "4.5", "5", "5", StockOrderStatus::Matched, "0");
        ASSERT_EQ(send(StockSide::Lay, "4", "5.62"), Outcome::Placed);
        const QString hedge = stock->answeredOrderIds.last();
        // Here the status is Cancelled although 2 matched. The road has to read the matched and
        // closed amounts and not conclude from the status that nothing was bet.
        stock->cancelAnswer = [](const QString& id) {
            auto order = std::make_shared<StockOrder>();
            order->id = id;
            order->runnerId = u"r0"_s;
            order->side = StockSide::Lay;
            order->status = StockOrderStatus::Cancelled;
            order->price = dec("4");
            order->size = dec("5.62");
            order->matched = dec("2");
            order->remaining = Decimal();
            order->closed = dec("3.62");
            return order;
        };
        stock->hold(FakeCall::Cancel);
        std::optional<Outcome> outcome;
        std::exception_ptr error;
        bool done = false;
        auto run = test::detail::capture(
            road->hedgeAsync(u"r0"_s, u"Alpha"_s, StockSide::Lay, dec("3"), dec("7.5")), outcome,
            error, done);
        FakeClock::settle();
        if (c.streamTellsTheMatch) {
            fill(hedge, u"t2"_s, StockSide::Lay, "4", "5.62", "2",
                 StockOrderStatus::PartiallyMatched, "3.62");
        }
        if (c.streamTellsTheCancel) {
            // Ends the card before the road hears its own cancel's answer. The 2 already counted
            // as a fill must not be added again when that answer repeats it.
            lists->applyOrder(test::orderUpdate(hedge, StockOrderStatus::Cancelled, "5.62", "0",
                                                u"r0"_s, StockSide::Lay, "4"));
        }
        stock->release(FakeCall::Cancel);
        ASSERT_TRUE(test::spinUntil([&] { return done; }));
        ASSERT_FALSE(error);
        EXPECT_EQ(outcome, Outcome::Placed);
        ASSERT_EQ(stock->placedRequests.size(), 2);
        const StockOrderRequest& resent = stock->placedRequests.last();
        EXPECT_EQ(resent.side, StockSide::Lay);
        EXPECT_EQ(resent.price, dec("3"));
        // The back pays 22.5 and the 2 laid at 4 pay 8, which leaves 14.5 to cover: 14.5 / 3 =
        // 4.83. Taking 2 from 7.5 would give 5.5, which is wrong because a lay at 4 covers more
        // than the same size at 3.
        EXPECT_EQ(resent.size, dec("4.83"));
        // Once everything has filled, the book is level within a cent.
        if (!c.streamTellsTheMatch)
            fill(hedge, u"t2"_s, StockSide::Lay, "4", "5.62", "2", StockOrderStatus::Cancelled,
                 "0");
        // The new lay fills in full, and the match has been told by now in each case. A win then
        // gives 17.5 - 6 - 9.66 = 1.84 and a loss gives -5 + 2 + 4.83 = 1.83, a cent apart from
        // rounding the size.
        fill(stock->answeredOrderIds.last(), u"t3"_s, StockSide::Lay, "3", "4.83", "4.83",
             StockOrderStatus::Matched, "0");
        const StockPnl level = market->positions().held(u"r0"_s);
        EXPECT_LE((level.ifWin - level.ifLose).abs(), dec("0.01"))
            << level.toString().toStdString();
        FakeClock::settle(); // what the market posted to the lists, before they go
    }
}

// After the match a win gives 17.5 - 5.9 x 3 = -0.2 and a loss gives -5 + 5.9 = 0.9. Another lay
// would widen that gap, so the 7.5 asked for at the click has to be dropped and not sent.
TEST_F(OrderRoadTest, AGreenUpThatFindsTheBookLevelAfterItsCancelSaysTheBetLeftTheBook)
{
    // Back 5 at 4.5 matched; a lay hedge of 6 at 4 rests; a green-up at 3 races 5.90 of it
    // matching as its cancel arrives, which takes the last 0.10: the venue holds more than
    // level already, so nothing is sent, and the trader is told the bet left the book.
    fill(u"b1"_s, u"t1"_s, StockSide::Back, "4.5", "5", "5", StockOrderStatus::Matched, "0");
    ASSERT_EQ(send(StockSide::Lay, "4", "6"), Outcome::Placed);
    stock->cancelAnswer = cancelTaking(StockSide::Lay, "4", "6", "5.9", "0.1");
    toasts.toasts.clear();
    EXPECT_EQ(await(road->hedgeAsync(u"r0"_s, u"Alpha"_s, StockSide::Lay, dec("3"), dec("7.5"))),
              Outcome::Rejected);
    EXPECT_EQ(stock->placedRequests.size(), 1);
    // The toast has a different body from the one for a cancel that could not be read: here the
    // road knows what was taken off and finds nothing left to hedge.
    EXPECT_EQ(toasts.toasts, QStringList{roadText("Order_TakenOff_Title") + u" | "_s +
                                         roadText("Order_TakenOff_Body")});
    EXPECT_FALSE(greenUpMoves(u"r0"_s, StockSide::Lay));
}

// A cancel that is already out serves whoever else needs it. The move joins it and uses its
// answer, and the command by id sees a busy card and does nothing. A second cancel of the same
// order could come back as refused and fail a move that was in fact possible.
TEST_F(OrderRoadTest, AnOrderIsCancelledAtTheVenueOnce)
{
    ASSERT_EQ(send(StockSide::Back, "2", "10"), Outcome::Placed);
    const QString id = stock->answeredOrderIds.last();
    QPointer<OwnOrderViewModel> card = lists->book().card(id);
    stock->hold(FakeCall::Cancel);
    std::exception_ptr error;
    bool cancelled = false;
    auto cancel = test::detail::captureVoid(road->cancelAsync(card), error, cancelled);
    FakeClock::settle();
    EXPECT_TRUE(card->isBusy());
    // A move of the same order meanwhile waits for that cancel's answer.
    std::optional<bool> moved;
    bool movedDone = false;
    // Started while the cancel is held, so it has to wait for that answer before it can know what
    // to send again.
    auto move =
        test::detail::capture(road->moveOrderAsync(id, dec("2.2")), moved, error, movedDone);
    road->cancelById(id); // busy: the card's command does not send another
    FakeClock::settle();
    stock->release(FakeCall::Cancel);
    ASSERT_TRUE(test::spinUntil([&] { return cancelled && movedDone; }));
    EXPECT_FALSE(error);
    // One id after three requests to take the order off: the cancel, the move and the cancel by
    // id.
    EXPECT_EQ(stock->cancelledOrderIds, QStringList{id});
    EXPECT_EQ(moved, true);
    EXPECT_EQ(stock->placedRequests.last().price, dec("2.2"));
    EXPECT_FALSE(card->isBusy());
    EXPECT_EQ(card->status(), StockOrderStatus::Cancelled);

    // A cancel the venue took stands when the balance read after it fails: no error.
    ASSERT_EQ(send(StockSide::Back, "2", "5"), Outcome::Placed);
    QPointer<OwnOrderViewModel> second = lists->book().card(stock->answeredOrderIds.last());
    // Makes the balance read fail from here to the end of the test. The cancel itself has
    // succeeded, so the failure must not surface as an error or a toast, nor change the card's
    // status.
    balance.failure = u"balance down"_s;
    toasts.toasts.clear();
    cancelled = false;
    auto again = test::detail::captureVoid(road->cancelAsync(second), error, cancelled);
    ASSERT_TRUE(test::spinUntil([&] { return cancelled; }));
    EXPECT_FALSE(error);
    EXPECT_EQ(second->status(), StockOrderStatus::Cancelled);
    EXPECT_TRUE(toasts.toasts.isEmpty());
}

// A draft stays when the venue surely did not take it and leaves when it did or might have. With
// the fate unknown it leaves as well, since a draft still standing there could be sent again and
// place the bet twice.
TEST_F(OrderRoadTest, ADraftLeavesOnlyOnceTheVenueHasIt)
{
    struct Case {
        const char* name;
        std::function<void(fakes::FakeStock&)> venue;
        bool stays;
    };
    const Case cases[] = {
        {"placed", [](fakes::FakeStock&) {}, false},
        {"refused",
         [](fakes::FakeStock& s) {
             s.placeAnswer = [](const StockOrderRequest&) {
                 return std::make_shared<StockOrder>(StockOrder::refused(u"X"_s, u"No"_s));
             };
         },
         true},
        {"its fate unknown", [](fakes::FakeStock& s) { s.failWith(FakeCall::Place, u"lost"_s); },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        build();
        c.venue(*stock);
        // A guarded pointer, as the draft may be deleted during the send. If it is, data() gives
        // null, which the list does not contain, and the check below still holds.
        QPointer<DraftOrderViewModel> draft =
            lists->addDraft(u"r1"_s, StockSide::Lay, dec("3"), dec("5"));
        await(road->sendDraftAsync(draft));
        // The request is recorded in each case, also where the venue throws, so the send did go
        // out and the draft's fate rests on the answer.
        ASSERT_EQ(stock->placedRequests.size(), 1);
        EXPECT_EQ(stock->placedRequests.last().runnerId, u"r1"_s);
        EXPECT_EQ(stock->placedRequests.last().size, dec("5"));
        EXPECT_EQ(lists->drafts().contains(draft.data()), c.stays);
        if (c.stays) {
            // A draft that stays must be free again, or it could not be sent a second time.
            EXPECT_FALSE(draft->isBusy());
            lists->removeDraft(draft);
        }
    }
}

} // namespace
} // namespace vexlane
