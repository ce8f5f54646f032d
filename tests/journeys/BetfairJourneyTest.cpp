// Betfair end to end: the login card, the main window's browser, the depth grid window, the
// ladder window and the Orders tab over the real container and adapter, against the loopback
// Betfair venue. The journeys every exchange runs the same way are in VenueJourneyTest.cpp.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonObject>
#include <QUrlQuery>

#include "BetfairJourneyFixture.h"

using namespace Qt::StringLiterals;

namespace vexlane {
namespace {

using fakes::BetfairVenue;
using test::await;
using test::BetfairDayIsolated;
using test::BetfairJourney;
using test::dec;
using test::spinUntil;

TEST_F(BetfairJourney, FromLoginToACancelledOrder)
{
    // Log in: the identity service got the card's user, the exchange the session's token.
    logIn();
    const fakes::FakeHttpRequest& login = venue.http().requests().first();
    EXPECT_EQ(login.path, BetfairVenue::identityPath(0, u"login"_s));
    EXPECT_EQ(QUrlQuery(QString::fromUtf8(login.body)).queryItemValue(u"username"_s), u"ann"_s);
    EXPECT_EQ(venue.refusedForSession(), 0);

    // The main window's browser lists the event and its two markets.
    auto* browser = mainViewModel<BetfairMarketsViewModel>(u"BetfairMarketsView"_s);
    ASSERT_NE(browser, nullptr);
    BetfairNode* event = find(*browser, QString::fromLatin1(BetfairVenue::kEventName));
    ASSERT_NE(event, nullptr);
    ASSERT_NE(find(*browser, u"Match Odds"_s), nullptr);
    QStringList markets;
    for (BetfairNode* node : event->nodes())
        markets.append(node->name);
    EXPECT_EQ(markets, (QStringList{u"Match Odds"_s, u"Over/Under 2.5 Goals"_s}));

    // The market in its depth grid: the venue's image, then its deltas, reach the rows.
    GridViewModel* grid = openGrid(u"1.201"_s);
    ASSERT_NE(grid, nullptr);
    ASSERT_EQ(grid->rows().size(), 3);
    EXPECT_EQ(grid->rows()[0]->title(), u"Ajax"_s);
    ASSERT_TRUE(spinUntil([&] { return gridShowsVenue(*grid); }))
        << cellTexts(*row(*grid, 101)).join(u", "_s).toStdString();
    ASSERT_TRUE(spinUntil([&] { return venue.streams(u"1.201"_s); }));
    venue.setOffer(u"1.201"_s, 101, true, dec("2.5"), dec("150"));
    venue.setOffer(u"1.201"_s, 101, false, dec("2.52"), dec("0"));
    venue.setOffer(u"1.201"_s, 101, false, dec("2.56"), dec("11"));
    ASSERT_TRUE(spinUntil([&] { return gridShowsVenue(*grid); }))
        << cellTexts(*row(*grid, 101)).join(u", "_s).toStdString();
    EXPECT_TRUE(cellTexts(*row(*grid, 101)).contains(u"B 2.50 150"_s))
        << cellTexts(*row(*grid, 101)).join(u", "_s).toStdString();
    EXPECT_TRUE(gridWindowTexts().contains(u"150"_s))
        << gridWindowTexts().join(u", "_s).toStdString();

    // A staged draft is sent: the venue receives exactly the shown order.
    DraftOrderViewModel* draft = stageBestBack(*grid, 101, u"5"_s);
    ASSERT_NE(draft, nullptr);
    const Decimal shownPrice = draft->price();
    EXPECT_EQ(shownPrice, dec("2.5"));
    await(grid->sendDraftAsync(draft));
    ASSERT_EQ(venue.bets().size(), 1);
    ASSERT_EQ(placeRequests(), 1);
    const BetfairVenue::Bet placed = venue.bets().first();
    EXPECT_EQ(placed.marketId, u"1.201"_s);
    EXPECT_EQ(placed.selectionId, 101);
    EXPECT_EQ(placed.side, u"BACK"_s);
    EXPECT_EQ(placed.price, shownPrice);
    EXPECT_EQ(placed.size, dec("5"));
    ASSERT_TRUE(spinUntil([&] { return cardOf(*grid, placed.betId) != nullptr; }));
    OwnOrderViewModel* card = cardOf(*grid, placed.betId);
    EXPECT_TRUE(card->isCurrent());
    EXPECT_EQ(card->sizeRemainingText(), u"5"_s);
    EXPECT_TRUE(gridWindowTexts().contains(u"Current (1)"_s))
        << gridWindowTexts().join(u", "_s).toStdString();
    // The balance the main window shows follows the stake now at risk, at the adapter's
    // next balance read.
    // Time moves in steps the stream's heartbeats are answered between.
    for (int step = 0; step < 12 && !shownAvailable().contains(u"995"_s); ++step) {
        clock.advance(5000);
        spinUntil([&] { return shownAvailable().contains(u"995"_s); }, 100);
    }
    EXPECT_TRUE(shownAvailable().contains(u"995"_s)) << shownAvailable().toStdString();

    // The venue fills 2 of 5: a fill card of 2, the order's card keeps 3.
    venue.fill(placed.betId, dec("2"));
    expectTwoOfFiveFilled(*grid, *card, u"2.50"_s);

    // The Orders tab of the main window holds the position of 2.
    OrdersViewModel* orders = portfolioTab();
    ASSERT_NE(orders, nullptr);
    const QList<StockPositionPtr>& positions = services().portfolio().positions();
    ASSERT_EQ(positions.size(), 1);
    EXPECT_EQ(positions.first()->marketId, u"1.201"_s);
    EXPECT_EQ(positions.first()->size, dec("2"));
    const PositionRowViewModel* position = orders->positions()->allRows().first();
    EXPECT_EQ(position->title(), u"Match Odds"_s);
    EXPECT_EQ(position->subtitle(), QString::fromLatin1(BetfairVenue::kEventName));
    EXPECT_EQ(orders->positionsCount(), u"1"_s);

    // Cancel the rest: the venue receives the cancel of that bet, the card stops working.
    await(grid->cancelAsync(card));
    ASSERT_EQ(venue.cancels().size(), 1);
    const QJsonObject cancelled =
        venue.cancels().first().value(u"instructions"_s).toArray().first().toObject();
    EXPECT_EQ(cancelled.value(u"betId"_s).toString(), placed.betId);
    EXPECT_EQ(venue.bets().first().cancelled, dec("3"));
    ASSERT_TRUE(spinUntil([&] { return !card->isWorking(); }));
    EXPECT_EQ(venue.bets().size(), 1);

    // The market in its event's ladder window: the venue's book, then its deltas, reach the
    // rungs of every runner.
    test::JourneyLadder ladder =
        openLadder(u"1.201"_s, QString::fromLatin1(BetfairVenue::kEventId));
    ASSERT_TRUE(ladder);
    ASSERT_EQ(ladder.tab()->allColumns().size(), 3);
    ASSERT_TRUE(spinUntil([&] { return ladderShowsVenue(ladder); }))
        << ladder.shownText().toStdString();
    OutcomeLadderColumn* psv = ladder.column(u"1.201/102"_s);
    ASSERT_NE(psv, nullptr);
    ASSERT_TRUE(spinUntil([&] { return venue.streams(u"1.201"_s); }));
    venue.setOffer(u"1.201"_s, 102, true, dec("3.05"), dec("25"));
    venue.setOffer(u"1.201"_s, 102, false, dec("3.2"), dec("0"));
    venue.setOffer(u"1.201"_s, 102, false, dec("3.25"), dec("64"));
    ASSERT_TRUE(spinUntil([&] { return ladderShowsVenue(ladder); }))
        << ladder.shownText().toStdString();
    // Left to right: lay, price, back.
    EXPECT_EQ(ladder.rungTexts(psv, test::JourneyLadder::rungOf(*psv, dec("3.05"))),
              (QStringList{u"25"_s, u"3.05"_s}));
    EXPECT_EQ(ladder.rungTexts(psv, test::JourneyLadder::rungOf(*psv, dec("3.25"))),
              (QStringList{u"3.25"_s, u"64"_s}));

    // One click on the back cell of 3.1 with one-click trading on and a stake of 5: the venue
    // receives exactly that order, and the rung shows it.
    ASSERT_TRUE(ladder.oneClickWith(psv, u"5"_s));
    const int rung = test::JourneyLadder::rungOf(*psv, dec("3.1"));
    ASSERT_GE(rung, 0);
    ASSERT_TRUE(ladder.click(psv, rung, test::RungCell::Back));
    ASSERT_TRUE(spinUntil([&] { return venue.bets().size() == 2; }));
    const BetfairVenue::Bet backed = venue.bets().last();
    EXPECT_EQ(backed.selectionId, 102);
    EXPECT_EQ(backed.side, u"BACK"_s);
    EXPECT_EQ(backed.price, dec("3.1"));
    EXPECT_EQ(backed.size, dec("5"));
    ladder.expectOrderShown(psv, rung, backed.betId, u"5"_s);
    EXPECT_EQ(placeRequests(), 2);

    // The venue fills 2 of 5: the strip's fill card shows 2, the rung keeps 3.
    venue.fill(backed.betId, dec("2"));
    ladder.expectTwoOfFiveFilled(psv, rung, u"3.10"_s);

    // The badge's cross cancels the rest: the venue receives the cancel of that bet, the
    // rung clears.
    ASSERT_TRUE(ladder.cancelAtBadge(psv, rung));
    ASSERT_TRUE(spinUntil([&] { return venue.cancels().size() == 2; }));
    const QJsonObject ladderCancel =
        venue.cancels().last().value(u"instructions"_s).toArray().first().toObject();
    EXPECT_EQ(ladderCancel.value(u"betId"_s).toString(), backed.betId);
    EXPECT_EQ(venue.bets().last().cancelled, dec("3"));
    EXPECT_TRUE(spinUntil([&] { return ladder.cleared(psv, rung); }))
        << ladder.rungTexts(psv, rung).join(u", "_s).toStdString();
    EXPECT_EQ(venue.bets().size(), 2);
}

TEST_F(BetfairJourney, TwoCancelClicksOnTwoOrdersBothReachTheVenue)
{
    test::JourneyLadder ladder = shownLadder();
    ASSERT_TRUE(ladder);
    OutcomeLadderColumn* draw = ladder.column(u"1.201/103"_s);
    ASSERT_NE(draw, nullptr);
    ASSERT_TRUE(ladder.oneClickWith(draw, u"2"_s));
    // Two backs above the offers, both resting.
    const int rungs[] = {test::JourneyLadder::rungOf(*draw, dec("4.5")),
                         test::JourneyLadder::rungOf(*draw, dec("4.6"))};
    for (int rung : rungs) {
        ASSERT_GE(rung, 0);
        const qsizetype bets = venue.bets().size();
        ASSERT_TRUE(ladder.click(draw, rung, test::RungCell::Back));
        ASSERT_TRUE(spinUntil([&] { return venue.bets().size() == bets + 1; }));
        ladder.expectOrderShown(draw, rung, venue.bets().last().betId, u"2"_s);
    }

    // The first cancel's answer is held; the second cross, clicked at once, does not wait
    // for it: both cancels reach the venue while the first is unanswered.
    // (A second cancel queued behind the first would reach the venue after the hold.)
    constexpr int kHoldMs = 3000;
    venue.faults().holdNext(u"cancelOrders"_s, kHoldMs);
    QElapsedTimer held;
    held.start();
    ASSERT_TRUE(ladder.cancelAtBadge(draw, rungs[0]));
    ASSERT_TRUE(ladder.cancelAtBadge(draw, rungs[1]));
    const bool both = spinUntil([&] { return venue.cancels().size() == 2; }, 2000);
    // The held answer comes back before the venue goes with the test.
    spinUntil([&] { return held.elapsed() > kHoldMs + 500; }, kHoldMs + 2000);
    ASSERT_TRUE(both) << venue.cancels().size();
    for (int rung : rungs) {
        EXPECT_TRUE(spinUntil([&] { return ladder.cleared(draw, rung); }, 5000))
            << ladder.rungTexts(draw, rung).join(u", "_s).toStdString();
    }
    for (const BetfairVenue::Bet& bet : venue.bets())
        EXPECT_EQ(bet.remaining(), Decimal()) << bet.betId.toStdString();
}

// Days that once failed, shrunk to the steps that showed the fault.
TEST_F(BetfairDayIsolated, ACancelWhileTheStreamIsDownEndsTheCardInEveryWindow)
{
    // A lay draft sent from the ladder, the stream dropped, the order cancelled from the
    // ladder's strip: the grid, told by nothing but its read after the rejoin, kept a
    // working card.
    runDay(20261219, 60, {32, 34, 35}, test::monkey::TraderDay::Mix::First);
}

// A lay order filled in full while the stream was down: the stream's image after the rejoin
// lists resting orders only, so the fill was told by nothing and never listed.
TEST_F(BetfairDayIsolated, AFillWhileTheStreamIsDownIsListed)
{
    runDay(20261219, 300, {126, 131, 132, 133, 134, 143, 144, 145, 146, 149, 150},
           test::monkey::TraderDay::Mix::First);
}

// A lay draft sent from the ladder, a green-up on the same runner, the stream dropped, the
// draft's order cancelled from the ladder's strip while the stream subscribed again: the
// grid's read of the own orders, made before the cancel, kept a working card for it.
TEST_F(BetfairDayIsolated, ACancelAfterAGreenUpWhileTheStreamIsDown)
{
    runDay(20261219, 140, {32, 33, 34, 35}, test::monkey::TraderDay::Mix::First);
}

// Cancels and fills streamed while a read of the market's book (with the own orders) was on
// its way: its list of the orders, older than the stream's word, put ended orders back on
// the rungs and in the grid as working, or put back sizes already matched.
TEST_F(BetfairDayIsolated, AnOlderReadOfTheBookDoesNotUndoWhatTheStreamSaid)
{
    runDay(303, 2500, test::monkey::stepsIn({{98, 195}, {294, 303}, {316, 339}, {364, 392}}),
           test::monkey::TraderDay::Mix::First);
}

TEST_F(BetfairDayIsolated, AnOrderReadOnItsOwnAfterItsCancelStaysCancelled)
{
    // A lost answer made the windows read the own orders, late; the read missed an order
    // placed meanwhile, so the ladder read that order on its own, also late. The order was
    // moved (cancelled and sent again) before that read came back, and its answer put the
    // cancelled order back to work.
    runDay(782, 2500, {1557, 1558, 1568, 1569, 1570, 1571, 1574, 1575, 1579});
}

} // namespace
} // namespace vexlane
