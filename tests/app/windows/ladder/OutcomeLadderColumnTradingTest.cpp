// The trading half of a ladder column over a market window on a FakeStock: clicks in stake
// and liability mode, one-click sends and their refusals, green-ups, drafts and the staged
// legs, moves and cancels of own orders, and the lists of order and fill cards.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QSignalSpy>

#include "LadderColumnFixture.h"
#include "app/views/cards/OwnOrderViewModel.h"
#include "app/views/cards/TradeViewModel.h"

using namespace Qt::StringLiterals;

namespace vexlane {
namespace {

using test::dec;
using test::ladderOf;
using test::leg;

// An answer that says the order failed, with the reason. Here the stock did reply, so the column
// knows nothing was placed and may keep the order as a draft. A call that fails without a reply is
// a different case, made with failWith().
StockOrderPtr refused()
{
    auto order = std::make_shared<StockOrder>();
    order->status = StockOrderStatus::Failed;
    order->error = u"No funds"_s;
    return order;
}

// Runs the trading tests on one column of outcome r0 with five rungs. The helpers turn drafts,
// requests and staged legs into short texts such as "B 2 10" for side, price and size, so whole
// lists can be compared at once.
class OutcomeLadderColumnTradingTest : public ::testing::Test, public test::LadderColumnFixture {
protected:
    void SetUp() override
    {
        // Every save of the settings hands the window's default stake to the columns.
        settings.record.stakesFor(StockType::Betfair).defaultStake = dec("10");
        attached();
        // Clicks make drafts unless a test turns one-click on. The toasts are cleared last, so
        // tests see only their own.
        window->setOneClick(false);
        column(window.get(), ladderOf({"1.01", "2", "2.2", "2.55", "3"}), "10");
        toasts.toasts.clear();
    }

    OutcomeLadderColumn& c() { return *columns.front(); }
    // Gives -1 for a price that is not one of the five rungs.
    int row(const char* price) { return c().rowOf(dec(price)); }

    // The newest draft comes first, so front() is the one a click has just made.
    QStringList drafts()
    {
        QStringList out;
        for (const OrderModel* d : c().drafts())
            out.append(leg(d->side(), d->price(), d->size()));
        return out;
    }
    // Lists the requests that reached the stock, whatever the answer was, so a refused order
    // appears here too.
    QStringList sent()
    {
        QStringList out;
        for (const StockOrderRequest& r : stock->placedRequests)
            out.append(leg(r.side, r.price, r.size));
        return out;
    }
    QStringList staged()
    {
        QStringList out;
        for (const StockPositionLeg& l : c().staged())
            out.append(leg(l.side, l.price, l.size));
        return out;
    }
    // One action may queue another, such as an answer that leads to a draft. Several rounds let
    // such a chain finish before the checks.
    void settle()
    {
        for (int i = 0; i < 5; ++i)
            FakeClock::settle();
    }
    // The flag must be set along with the two figures, because greenAt() does nothing while the
    // column has no position.
    void position(const char* ifWin, const char* ifLose)
    {
        c().setHasPosition(true);
        c().setProfitIfWin(dec(ifWin));
        c().setProfitIfLose(dec(ifLose));
    }
};

TEST_F(OutcomeLadderColumnTradingTest, ClicksSizeTheDraftFromTheStakeBox)
{
    struct Case {
        const char* name;
        bool liability;
        const char* stake;
        bool lay;
        const char* price;
        const char* draft;
        const char* draftLiability;
    };
    // In liability mode a lay is sized as liability / (price - 1): 10 / 1.55 = 6.45 at 2.55, and
    // 10 / 0.01 = 1000 at 1.01. A back risks just its stake, so it takes the 10 as its size in
    // either mode and carries no liability.
    const Case cases[] = {
        {"liability lay", true, "10", true, "2.55", "L 2.55 6.45", "10"},
        {"liability lay at the bottom", true, "10", true, "1.01", "L 1.01 1000", "10"},
        {"liability back", true, "10", false, "2.55", "B 2.55 10", "0"},
        {"stake lay", false, "10", true, "2.55", "L 2.55 10", "0"},
        {"no stake: the window's default", false, "0", false, "2", "B 2 2", "0"},
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(t.name);
        // This has to come before setStake(), or the case's own stake would be replaced by 2. In
        // the last case the stake is 0 and the click falls back to this value.
        window->setLastStake(dec("2")); // the window's default stake; every column takes it
        c().setStakeIsLiability(t.liability);
        c().setStake(dec(t.stake));
        t.lay ? c().layAt(row(t.price)) : c().backAt(row(t.price));
        ASSERT_FALSE(c().drafts().isEmpty());
        OrderModel& draft = *c().drafts().front();
        EXPECT_EQ(drafts().front(), QString::fromLatin1(t.draft));
        EXPECT_EQ(draft.liability(), dec(t.draftLiability));
        // Each case removes its draft, so the next one starts with an empty list.
        c().drop(&draft);
    }
    EXPECT_TRUE(sent().isEmpty());

    // A liability draft keeps its liability when its price moves.
    c().setStakeIsLiability(true);
    c().setStake(dec("10"));
    c().layAt(row("2.55"));
    c().drafts().front()->setPrice(dec("3.0"));
    // The size is worked out again from the kept liability: 10 / (3 - 1) = 5. With a plain stake
    // the size would have nothing to follow.
    EXPECT_EQ(c().drafts().front()->size(), dec("5"));

    // Clicks outside the rungs do nothing.
    c().backAt(-1);
    c().layAt(99);
    EXPECT_EQ(c().drafts().size(), 1);
}

TEST_F(OutcomeLadderColumnTradingTest, OneClickSendsAtOnceAndARefusalBecomesADraft)
{
    window->setOneClick(true);
    c().setStakeIsLiability(false);
    c().backAt(row("2.2"));
    settle();
    EXPECT_EQ(sent(), QStringList{u"B 2.2 10"_s});
    // A placed order leaves no draft behind.
    EXPECT_TRUE(c().drafts().isEmpty());

    stock->placeAnswer = [](const StockOrderRequest&) { return refused(); };
    c().layAt(row("3"));
    settle();
    EXPECT_EQ(sent(), (QStringList{u"B 2.2 10"_s, u"L 3 10"_s}));
    // The refused order comes back with the same side, price and size, so the user can correct it
    // instead of clicking again.
    EXPECT_EQ(drafts(), QStringList{u"L 3 10"_s});
    EXPECT_EQ(toasts.toasts, QStringList{u"Order rejected | No funds"_s});
}

TEST_F(OutcomeLadderColumnTradingTest, AMarkedStakeBoxNeverSendsWhatItDoesNotShow)
{
    window->setOneClick(true);
    c().setStakeIsLiability(false);
    // After abc the column still holds the old stake of 10, and after -3 it holds 0. Neither is
    // what the box shows, so the click must stage a draft even with one-click on.
    for (const char* typed : {"abc", "-3"}) {
        SCOPED_TRACE(typed);
        c().setStakeText(QString::fromLatin1(typed));
        c().backAt(row("2"));
        settle();
        EXPECT_TRUE(sent().isEmpty());
        EXPECT_EQ(c().drafts().size(), 1); // staged for the user to check
        c().drop(c().drafts().front());
    }
    // A readable stake clears the mark, and the next click is sent at once again.
    c().setStakeText(u"4"_s);
    c().backAt(row("2"));
    settle();
    EXPECT_EQ(sent(), QStringList{u"B 2 4"_s});
}

TEST_F(OutcomeLadderColumnTradingTest, GreenUpLevelsThePosition)
{
    struct Case {
        const char* name;
        const char* ifWin;
        const char* ifLose;
        const char* price;
        const char* draft; // empty: none
    };
    // The size is the gap between the two results divided by the price. For 12 and -4 at 2 that is
    // 16 / 2 = 8: laying 8 takes 8 from the win and adds 8 to the loss, leaving 4 on both. The
    // loss is levelled by a back of 16 / 3 = 5.33.
    const Case cases[] = {
        {"lay the win", "12", "-4", "2", "L 2 8"},
        {"back the loss", "-4", "12", "3", "B 3 5.33"},
        {"already level", "5", "5", "2", ""},
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(t.name);
        position(t.ifWin, t.ifLose);
        // Emptied for each case, so that exactly one log line is expected per click, including the
        // click that finds the position level and makes no draft.
        log.sink().clear();
        c().greenAt(row(t.price));
        EXPECT_EQ(drafts().join(u'|'), QString::fromLatin1(t.draft));
        EXPECT_EQ(lines().filter(u"ACT GreenAt"_s).size(), 1);
        if (OrderModel* draft = c().greenDraft())
            c().drop(draft);
    }
    position("12", "-4");
    log.sink().clear();
    c().greenAt(row("2"));
    // The draft field tells whether a green-up was already pending when the click came. It is no
    // here and yes for the second click below.
    EXPECT_EQ(lines().filter(u"ACT GreenAt"_s),
              QStringList{u"DEBUG ACT GreenAt outcome=r0 price=2 side=Lay stake=8 ifWin=12 "
                          u"ifLose=-4 draft=no"_s});

    // A second click moves the pending green-up.
    c().greenAt(row("2.2"));
    // The draft is moved and sized again, 16 / 2.2 = 7.27, and no second one is added. Two
    // green-ups together would overshoot the level.
    EXPECT_EQ(drafts(), QStringList{u"L 2.2 7.27"_s});
    EXPECT_TRUE(lines().filter(u"ACT GreenAt"_s).last().endsWith(u"draft=yes"_s));

    // Nothing without a position or off the rungs.
    c().drop(c().greenDraft());
    c().setHasPosition(false);
    c().greenAt(row("2"));
    c().setHasPosition(true);
    // Rows count from 0, so the row count is the first number past the last rung.
    const int bottom = c().rows().count(); // no such rung
    c().greenAt(bottom);
    EXPECT_TRUE(c().drafts().isEmpty());
    EXPECT_TRUE(sent().isEmpty());
}

TEST_F(OutcomeLadderColumnTradingTest, AOneClickGreenUpThatFailsWaitsAsTheGreenUpDraft)
{
    window->setOneClick(true);
    position("12", "-4");
    stock->placeAnswer = [](const StockOrderRequest&) { return refused(); };
    c().greenAt(row("2"));
    settle();
    EXPECT_EQ(sent(), QStringList{u"L 2 8"_s});
    EXPECT_EQ(drafts(), QStringList{u"L 2 8"_s});
    // The refused order must return as the green-up draft, not as a plain one. Only then does it
    // follow the position, as the next steps show.
    ASSERT_TRUE(c().greenDraft());

    // The green-up draft re-sizes with its price and a later click retargets it.
    c().greenDraft()->setPrice(dec("3"));
    // The gap of 16 is divided by the new price: 16 / 3 = 5.33.
    EXPECT_EQ(c().greenDraft()->size(), dec("5.33"));
    c().greenAt(row("2.2"));
    settle();
    // One-click is still on, but a waiting green-up draft takes the click. It is moved to 2.2 and
    // no second order goes out.
    EXPECT_EQ(sent().size(), 1);
    EXPECT_EQ(drafts(), QStringList{u"L 2.2 7.27"_s});

    // Sent from its card, the green-up goes as a hedge and leaves when placed.
    stock->placeAnswer = nullptr;
    c().greenDraft()->send();
    settle();
    EXPECT_EQ(sent().last(), u"L 2.2 7.27"_s);
    EXPECT_TRUE(c().drafts().isEmpty());
    // The column must forget the draft once it is gone, or a later click would try to move it.
    EXPECT_FALSE(c().greenDraft());
}

TEST_F(OutcomeLadderColumnTradingTest, AGreenUpThatSendsNothingWaitsSizedFromThePositionNow)
{
    // The position moves while the one-click green-up's answer is out (a hedge it replaced
    // matched meanwhile): the draft it leaves levels what stands now, and none is left
    // when the book is level already.
    window->setOneClick(true);
    stock->placeAnswer = [](const StockOrderRequest&) { return refused(); };
    struct Case {
        const char* name;
        const char* ifWin;
        const char* ifLose;
        const char* draft; // empty: none
    };
    // The click at 2 sends 16 / 2 = 8 in both cases. By the time the refusal arrives the gap is 10
    // or 0, so the draft left is 10 / 2 = 5, or there is none.
    const Case cases[] = {
        {"part of it matched", "8", "-2", "L 2 5"},
        {"level already", "3", "3", ""},
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(t.name);
        // Put back for each case, as the case before left the position it moved to.
        position("12", "-4");
        // Holding the answer opens the gap in which the position can change between the click and
        // the reply.
        stock->hold(fakes::FakeCall::Place);
        c().greenAt(row("2"));
        settle();
        position(t.ifWin, t.ifLose);
        stock->release(fakes::FakeCall::Place);
        settle();
        EXPECT_EQ(drafts().join(u'|'), QString::fromLatin1(t.draft));
        if (OrderModel* draft = c().greenDraft())
            c().drop(draft);
    }
}

TEST_F(OutcomeLadderColumnTradingTest, AnUnansweredOrUnconfirmedGreenUpLeavesNoDraft)
{
    window->setOneClick(true);
    position("12", "-4");
    // A second click while the first green-up is held sends nothing and stages nothing.
    stock->hold(fakes::FakeCall::Place);
    c().greenAt(row("2"));
    settle();
    // The column counts as greening from the click until the answer, and in that time further
    // green-up clicks are ignored.
    EXPECT_TRUE(c().isGreening());
    c().greenAt(row("2"));
    settle();
    EXPECT_EQ(stock->calls(fakes::FakeCall::Place), 1);
    stock->release(fakes::FakeCall::Place);
    settle();
    // The mark has to go with the answer, or green-up clicks would stay blocked and the one at 2.2
    // below would not reach the stock.
    EXPECT_FALSE(c().isGreening());
    EXPECT_EQ(sent(), QStringList{u"L 2 8"_s});
    EXPECT_TRUE(c().drafts().isEmpty());

    // Unconfirmed: nothing waits to be sent a second time.
    stock->failWith(fakes::FakeCall::Place, u"timed out"_s);
    c().greenAt(row("2.2"));
    settle();
    EXPECT_EQ(sent().size(), 2);
    EXPECT_TRUE(c().drafts().isEmpty());
}

TEST_F(OutcomeLadderColumnTradingTest, SendingADraft)
{
    c().setStakeIsLiability(false);
    c().backAt(row("2"));
    OrderModel* draft = c().drafts().front();
    // The guarded pointer turns null when the draft is deleted, so the end of the draft can be
    // checked without touching freed memory.
    QPointer<OrderModel> alive(draft);

    stock->placeAnswer = [](const StockOrderRequest&) { return refused(); };
    draft->send();
    settle();
    EXPECT_EQ(drafts(), QStringList{u"B 2 10"_s}); // refused: stays for correction
    // A refused draft must be free again, or it could not be corrected and sent.
    EXPECT_FALSE(draft->isBusy());

    stock->placeAnswer = nullptr;
    stock->hold(fakes::FakeCall::Place);
    draft->send();
    // One round is enough to start the call, which then stays held, so the draft is seen while
    // busy.
    FakeClock::settle();
    EXPECT_TRUE(draft->isBusy());
    draft->send(); // a second send while the first runs is ignored
    stock->release(fakes::FakeCall::Place);
    test::spinUntil([&] { return c().drafts().isEmpty(); });
    // Two requests: the refused one and the accepted one. The send made while busy added none.
    EXPECT_EQ(sent(), (QStringList{u"B 2 10"_s, u"B 2 10"_s}));
    // A draft removed with deleteLater() lives on until its delete event is handled, so that event
    // is delivered by hand here.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(alive); // dropped and deleted
}

TEST_F(OutcomeLadderColumnTradingTest, StagedLegsAndThePreview)
{
    // The counts below add up over the whole test, so each step must announce itself exactly once.
    QSignalSpy changed(&c(), &OutcomeLadderColumn::stagedChanged);
    c().setStakeIsLiability(false);
    c().backAt(row("2"));
    c().layAt(row("3"));
    EXPECT_EQ(changed.count(), 2);
    // Drafts with size 0 or price 1 stay in the list but are no legs. Changing them is still
    // announced, which brings the count from 2 to 4.
    c().drafts().front()->setSize(dec("0"));                   // the lay: size 0
    c().stage(StockSide::Back, dec("1"), dec("5"), Decimal()); // price 1
    EXPECT_EQ(changed.count(), 4);

    // The first argument picks the side, 0 for back and 1 for lay. The size comes from the stake
    // box.
    c().showPreview(1, row("2.2"));
    c().showPreview(1, row("2.2")); // the same leg again still announces
    EXPECT_EQ(changed.count(), 6);
    // The preview stands after the drafts. The lay of size 0 and the back at price 1 are left out.
    EXPECT_EQ(staged(), (QStringList{u"B 2 10"_s, u"L 2.2 10"_s}));

    c().clearPreview();
    c().clearPreview(); // nothing to clear
    EXPECT_EQ(changed.count(), 7);
    EXPECT_EQ(staged(), QStringList{u"B 2 10"_s});

    // The oldest draft is last, so this is the back at 2 made by the first click.
    c().drafts().back()->setSide(StockSide::Lay);
    EXPECT_EQ(changed.count(), 8);
    c().drop(c().drafts().back());
    EXPECT_EQ(changed.count(), 9);
    // Two drafts still exist, but neither has both a usable price and a size, so no legs remain.
    EXPECT_TRUE(staged().isEmpty());

    // A preview off the rungs clears the one shown.
    c().showPreview(0, row("2"));
    EXPECT_EQ(staged(), QStringList{u"B 2 10"_s});
    c().showPreview(0, -1);
    EXPECT_TRUE(staged().isEmpty());
}

TEST_F(OutcomeLadderColumnTradingTest, ARungsOwnOrderIsCancelledAndMovedByItsBackOrder)
{
    stock->emitOrder(test::restingOrder(u"b1"_s, StockSide::Back, "2.2"));
    stock->emitOrder(test::restingOrder(u"l1"_s, StockSide::Lay, "2.2"));
    stock->openOrders = {test::openOrder(u"b1"_s, StockSide::Back, "2.2"),
                         test::openOrder(u"l1"_s, StockSide::Lay, "2.2")};
    settle();
    const int at = row("2.2");
    // The rung gets an own order on both sides, so the test can see which one an action takes. The
    // back order has priority.
    c().rows().setOwnBack(at, dec("10"));
    c().rows().setOwnBackOrderId(at, u"b1"_s);
    c().rows().setOwnLay(at, dec("10"));
    c().rows().setOwnLayOrderId(at, u"l1"_s);

    c().moveBet(at, row("3"));
    settle();
    EXPECT_EQ(stock->cancelledOrderIds, QStringList{u"b1"_s});
    // A move cancels the order and places one of the same side and size at the target rung. The
    // lay order on the same rung is left alone.
    EXPECT_EQ(sent(), QStringList{u"B 3 10"_s});

    // Cancel takes the back order too, while there is one.
    stock->emitOrder(test::restingOrder(u"b2"_s, StockSide::Back, "2.2"));
    settle();
    c().rows().setOwnBackOrderId(at, u"b2"_s);
    c().cancelBetRow(at);
    settle();
    EXPECT_EQ(stock->cancelledOrderIds, (QStringList{u"b1"_s, u"b2"_s}));

    c().rows().setOwnBackOrderId(at, std::nullopt); // the lay order is the rung's now
    c().cancelBetRow(at);
    settle();
    // With the back order id gone the same call reaches the lay order.
    EXPECT_EQ(stock->cancelledOrderIds, (QStringList{u"b1"_s, u"b2"_s, u"l1"_s}));

    // A rung without an own order does nothing.
    c().cancelBetRow(row("2"));
    c().moveBet(row("2"), row("3"));
    settle();
    EXPECT_EQ(stock->cancelledOrderIds.size(), 3);
}

TEST_F(OutcomeLadderColumnTradingTest, OrderCardsOfTheOutcome)
{
    stock->emitOrder(test::restingOrder(u"o1"_s, StockSide::Back, "2"));
    // This order belongs to outcome r1, while the column shows r0.
    stock->emitOrder(test::restingOrder(u"o2"_s, StockSide::Back, "2", u"r1"_s));
    settle();
    OwnOrderViewModel* mine = window->lists().book().card(u"o1"_s);
    OwnOrderViewModel* other = window->lists().book().card(u"o2"_s);
    ASSERT_TRUE(mine && other);
    // The other outcome's card is offered first and ignored. Adding the own card twice lists it
    // once, and removing it twice further down does no harm.
    c().syncOrder(other, true);
    c().syncOrder(mine, true);
    c().syncOrder(mine, true);
    EXPECT_EQ(c().orders(), QList<OwnOrderViewModel*>{mine});
    c().cancelOrder(mine);
    settle();
    EXPECT_EQ(stock->cancelledOrderIds, QStringList{u"o1"_s});
    c().syncOrder(mine, false);
    c().syncOrder(mine, false);
    EXPECT_TRUE(c().orders().isEmpty());
}

TEST_F(OutcomeLadderColumnTradingTest, FillsAreListedNewestFirst)
{
    const QDateTime noon(QDate(2024, 6, 1), QTime(12, 0), Qt::UTC);
    // Builds a fill whose id and time are the only things that matter here. The runner defaults to
    // r0, the column's own outcome.
    auto fill = [&](const char* id, std::optional<QDateTime> time,
                    const QString& runner = u"r0"_s) {
        TradeViewModel::Fill f;
        f.tradeId = QString::fromLatin1(id);
        f.outcomeId = runner;
        f.price = dec("2");
        f.size = dec("1");
        f.time = std::move(time);
        return new TradeViewModel(f, QTimeZone::utc(), &c());
    };
    c().addTrade(fill("a", noon));
    c().addTrade(fill("none1", std::nullopt));
    c().addTrade(fill("b", noon.addSecs(60)));
    c().addTrade(fill("a2", noon)); // the same time: below the earlier one
    c().addTrade(fill("none2", std::nullopt));
    // This fill is a minute older than noon and arrives late, so it goes below the timed ones but
    // above those without a time.
    c().addTrade(fill("c", noon.addSecs(-60)));
    c().addTrade(fill("other", noon, u"r1"_s));
    QStringList ids;
    for (const TradeViewModel* t : c().trades())
        ids.append(t->tradeId());
    // Fills without a time come last, in the order they arrived, and the one for r1 is not listed.
    EXPECT_EQ(ids, (QStringList{u"b"_s, u"a"_s, u"a2"_s, u"c"_s, u"none1"_s, u"none2"_s}));
}

} // namespace
} // namespace vexlane
