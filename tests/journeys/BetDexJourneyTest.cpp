// BetDEX end to end: the login card, the main window's browser, the depth grid window, the
// ladder window and the Orders tab over the real container and adapter, against the loopback
// BetDEX venue. The journeys every exchange runs the same way are in VenueJourneyTest.cpp.
#include <gtest/gtest.h>

#include <algorithm>

#include "BetDexJourneyFixture.h"

using namespace Qt::StringLiterals;

namespace vexlane {
namespace {

using fakes::BetDexVenue;
using test::await;
using test::BetDexDayIsolated;
using test::BetDexJourney;
using test::dec;
using test::spinUntil;

TEST_F(BetDexJourney, FromLoginToACancelledOrder)
{
    logIn();
    EXPECT_EQ(venue.refusedForSession(), 0);

    // The main window's browser lists the event and its two markets.
    auto* browser = mainViewModel<BetDexMarketsViewModel>(u"BetDexMarketsView"_s);
    ASSERT_NE(browser, nullptr);
    MarketNode* event = test::findInTree(*browser, QString::fromLatin1(BetDexVenue::kEventName));
    ASSERT_NE(event, nullptr);
    await(event->ensureLoadedAsync());
    QStringList markets;
    for (MarketNode* node : event->items()) {
        await(node->ensureLoadedAsync());
        if (node->isMarket())
            markets.append(node->market()->id);
        for (MarketNode* child : node->items())
            if (child->isMarket())
                markets.append(child->market()->id);
    }
    markets.sort();
    EXPECT_EQ(markets, (QStringList{u"mkt-1"_s, u"mkt-2"_s}));

    // The market in its depth grid: the snapshot, then the updates, reach the rows.
    GridViewModel* grid = openGrid(u"mkt-1"_s);
    ASSERT_NE(grid, nullptr);
    ASSERT_EQ(grid->rows().size(), 3);
    EXPECT_EQ(grid->rows()[0]->title(), u"Arsenal"_s);
    ASSERT_TRUE(spinUntil([&] { return gridShowsVenue(*grid); }))
        << cellTexts(*grid->row(u"out-1"_s)).join(u", "_s).toStdString();
    ASSERT_TRUE(spinUntil([&] { return venue.streams(u"mkt-1"_s); }));
    venue.setOffer(u"mkt-1"_s, u"out-1"_s, false, dec("2.1"), dec("55"));
    venue.setOffer(u"mkt-1"_s, u"out-1"_s, true, dec("2.14"), dec("0"));
    ASSERT_TRUE(spinUntil([&] { return gridShowsVenue(*grid); }))
        << cellTexts(*grid->row(u"out-1"_s)).join(u", "_s).toStdString();
    // Sent as 2.1, shown with the two decimals of every other price of the row.
    EXPECT_TRUE(cellTexts(*grid->row(u"out-1"_s)).contains(u"B 2.10 55"_s))
        << cellTexts(*grid->row(u"out-1"_s)).join(u", "_s).toStdString();
    EXPECT_TRUE(gridWindowTexts().contains(u"55"_s))
        << gridWindowTexts().join(u", "_s).toStdString();

    // A staged draft is sent: the venue receives exactly the shown order.
    DraftOrderViewModel* draft = stageBest(*grid, u"out-1"_s, StockSide::Back, u"5"_s);
    ASSERT_NE(draft, nullptr);
    const Decimal shownPrice = draft->price();
    EXPECT_EQ(shownPrice, dec("2.1"));
    await(grid->sendDraftAsync(draft));
    ASSERT_EQ(placeRequests(), 1);
    ASSERT_EQ(venue.orders().size(), 1);
    const BetDexVenue::Order placed = venue.orders().first();
    EXPECT_EQ(placed.marketId, u"mkt-1"_s);
    EXPECT_EQ(placed.outcomeId, u"out-1"_s);
    EXPECT_EQ(placed.side, u"For"_s);
    EXPECT_EQ(placed.price, shownPrice);
    EXPECT_EQ(placed.stake, dec("5"));
    const QJsonObject body = venue.placements().first();
    EXPECT_EQ(body.value(u"walletId"_s).toString(), QString::fromLatin1(BetDexVenue::kWalletId));
    EXPECT_EQ(body.value(u"matchBehavior"_s).toString(), u"RetainUnmatched"_s);
    ASSERT_TRUE(spinUntil([&] { return cardOf(*grid, placed.id) != nullptr; }));
    OwnOrderViewModel* card = cardOf(*grid, placed.id);
    EXPECT_TRUE(card->isCurrent());
    EXPECT_EQ(card->sizeRemainingText(), u"5"_s);
    EXPECT_TRUE(gridWindowTexts().contains(u"Current (1)"_s))
        << gridWindowTexts().join(u", "_s).toStdString();
    // The balance the main window shows follows the stake now at risk.
    EXPECT_TRUE(spinUntil([&] { return shownAvailable().contains(u"995"_s); }))
        << shownAvailable().toStdString();

    // The venue fills 2 of 5: a fill card of 2, the order's card keeps 3.
    venue.fill(placed.id, dec("2"));
    expectTwoOfFiveFilled(*grid, *card, u"2.10"_s);

    // The Orders tab of the main window holds the position on the market.
    OrdersViewModel* orders = portfolioTab();
    ASSERT_NE(orders, nullptr);
    const QList<StockPositionPtr>& positions = services().portfolio().positions();
    ASSERT_EQ(positions.size(), 1);
    EXPECT_EQ(positions.first()->marketId, u"mkt-1"_s);
    EXPECT_EQ(orders->positions()->allRows().first()->title(), u"Full Time Result"_s);
    EXPECT_EQ(orders->positionsCount(), u"1"_s);

    // Cancel the rest: the venue receives the cancel of that order, the card stops working.
    await(grid->cancelAsync(card));
    EXPECT_EQ(venue.cancels(), QStringList{placed.id});
    EXPECT_EQ(venue.orders().first().voided, dec("3"));
    ASSERT_TRUE(spinUntil([&] { return !card->isWorking(); }));
    EXPECT_EQ(venue.orders().size(), 1);

    // The market in its event's ladder window: the snapshot, then the updates, reach the
    // rungs of every outcome.
    test::JourneyLadder ladder = openLadder(u"mkt-1"_s, QString::fromLatin1(BetDexVenue::kEventId));
    ASSERT_TRUE(ladder);
    ASSERT_EQ(ladder.tab()->allColumns().size(), 3);
    ASSERT_TRUE(spinUntil([&] { return ladderShowsVenue(ladder); }))
        << ladder.shownText().toStdString();
    OutcomeLadderColumn* draw = ladder.column(u"out-2"_s);
    ASSERT_NE(draw, nullptr);
    ASSERT_TRUE(spinUntil([&] { return venue.streams(u"mkt-1"_s); }));
    venue.setOffer(u"mkt-1"_s, u"out-2"_s, false, dec("3.25"), dec("31"));
    venue.setOffer(u"mkt-1"_s, u"out-2"_s, true, dec("3.45"), dec("0"));
    venue.setOffer(u"mkt-1"_s, u"out-2"_s, true, dec("3.5"), dec("47"));
    ASSERT_TRUE(spinUntil([&] { return ladderShowsVenue(ladder); }))
        << ladder.shownText().toStdString();
    // Left to right: lay, price, back.
    EXPECT_EQ(ladder.rungTexts(draw, test::JourneyLadder::rungOf(*draw, dec("3.25"))),
              (QStringList{u"31"_s, u"3.25"_s}));
    EXPECT_EQ(ladder.rungTexts(draw, test::JourneyLadder::rungOf(*draw, dec("3.5"))),
              (QStringList{u"3.50"_s, u"47"_s}));

    // One click on the back cell of 3.3 with one-click trading on and a stake of 5: the venue
    // receives exactly that order, and the rung shows it.
    ASSERT_TRUE(ladder.oneClickWith(draw, u"5"_s));
    const int rung = test::JourneyLadder::rungOf(*draw, dec("3.3"));
    ASSERT_GE(rung, 0);
    ASSERT_TRUE(ladder.click(draw, rung, test::RungCell::Back));
    ASSERT_TRUE(spinUntil([&] { return venue.orders().size() == 2; }));
    const BetDexVenue::Order backed = venue.orders().last();
    EXPECT_EQ(backed.outcomeId, u"out-2"_s);
    EXPECT_EQ(backed.side, u"For"_s);
    EXPECT_EQ(backed.price, dec("3.3"));
    EXPECT_EQ(backed.stake, dec("5"));
    ladder.expectOrderShown(draw, rung, backed.id, u"5"_s);
    EXPECT_EQ(placeRequests(), 2);

    // The venue fills 2 of 5: the strip's fill card shows 2, the rung keeps 3.
    venue.fill(backed.id, dec("2"));
    ladder.expectTwoOfFiveFilled(draw, rung, u"3.30"_s);

    // The badge's cross cancels the rest: the venue receives the cancel of that order, the
    // rung clears.
    ASSERT_TRUE(ladder.cancelAtBadge(draw, rung));
    ASSERT_TRUE(spinUntil([&] { return venue.cancels().size() == 2; }));
    EXPECT_EQ(venue.cancels().last(), backed.id);
    EXPECT_EQ(venue.orders().last().voided, dec("3"));
    EXPECT_TRUE(spinUntil([&] { return ladder.cleared(draw, rung); }))
        << ladder.rungTexts(draw, rung).join(u", "_s).toStdString();
    EXPECT_EQ(venue.orders().size(), 2);
}

TEST_F(BetDexJourney, AFillWhileTheStreamSubscribesAgainIsShown)
{
    GridViewModel* grid = nullptr;
    test::JourneyLadder ladder;
    OutcomeLadderColumn* draw = nullptr;
    QString id;
    ASSERT_NO_FATAL_FAILURE(backOf5OnTheDraw(grid, ladder, draw, id));

    // The stream drops; the venue fills 2 of 5 while no connection streams, and once the
    // stream is back its order subscription stands only a while later. The read the windows
    // take when the adapter says its link is up again shows the fill in both windows.
    const int connections = venue.stream().connectionCount();
    venue.delayNextOrderSubscription(1500);
    venue.dropStream();
    venue.fill(id, dec("2"));
    ASSERT_TRUE(spinUntil([&] { return venue.stream().connectionCount() > connections; }, 20'000));
    const auto shows = [&](const Decimal& left, qsizetype fills) {
        const OwnOrderViewModel* card = cardOf(*grid, id);
        const QList<OwnOrderViewModel*> onLadder = draw->orders();
        return card && card->sizeRemaining() == left && grid->trades().size() == fills &&
               draw->trades().size() == fills &&
               std::any_of(onLadder.cbegin(), onLadder.cend(), [&](const OwnOrderViewModel* c) {
                   return c->orderId() == id && c->sizeRemaining() == left;
               });
    };
    EXPECT_TRUE(spinUntil([&] { return shows(dec("3"), 1); }, 15'000))
        << cardOf(*grid, id)->sizeRemainingText().toStdString() << " " << grid->trades().size();
    ASSERT_TRUE(spinUntil([&] { return venue.streamsOrders(); }, 15'000));
    // The stream tells the next fill; nothing is listed twice.
    venue.fill(id, dec("1"));
    EXPECT_TRUE(spinUntil([&] { return shows(dec("2"), 2); }));
    spinUntil([] { return false; }, 500);
    EXPECT_TRUE(shows(dec("2"), 2)) << grid->trades().size() << " " << draw->trades().size();
}

/// What the venue does with a resting back of 5 on the draw while the stream is down, and
/// which read the windows make after the rejoin fails once (a 503).
struct BetDexRejoinReadCase {
    const char* name;
    bool voided;         ///< the venue voids the order; else it matches 2 of the 5
    const char* failing; ///< the venue's operation: "openOrders", "trades" or "order"
};

class BetDexRejoinRead : public BetDexJourney,
                         public ::testing::WithParamInterface<BetDexRejoinReadCase> {};

// BetDEX sends no image of the orders after a resubscription: the windows' read after the
// rejoin is all that tells them what happened meanwhile. One of its reads fails; it is made
// again, and the grid and the ladder end as the venue holds the order, alike.
TEST_P(BetDexRejoinRead, BothWindowsEndAsTheVenueHoldsTheOrder)
{
    const BetDexRejoinReadCase& c = GetParam();
    GridViewModel* grid = nullptr;
    test::JourneyLadder ladder;
    OutcomeLadderColumn* draw = nullptr;
    QString id;
    ASSERT_NO_FATAL_FAILURE(backOf5OnTheDraw(grid, ladder, draw, id));
    const auto onLadder = [&]() -> const OwnOrderViewModel* {
        const QList<OwnOrderViewModel*> cards = draw->orders();
        const auto it = std::find_if(cards.cbegin(), cards.cend(), [&](const OwnOrderViewModel* o) {
            return o->orderId() == id;
        });
        return it == cards.cend() ? nullptr : *it;
    };
    ASSERT_TRUE(spinUntil([&] { return onLadder() != nullptr; }));

    const QString op = QString::fromLatin1(c.failing);
    const QString path = op == u"openOrders"_s ? u"/orders"_s
                         : op == u"trades"_s   ? u"/trades"_s
                                               : u"/orders/"_s + id;
    const auto readsOf = [&] { return test::requestsTo(venue.http(), u"GET"_s, path); };
    const int reads = readsOf();
    const int connections = venue.stream().connectionCount();
    venue.faults().failNext(op);
    venue.dropStream();
    if (c.voided)
        venue.end(id, fakes::VenueEnd::Lapse);
    else
        venue.fill(id, dec("2"));
    ASSERT_TRUE(spinUntil([&] { return venue.stream().connectionCount() > connections; }, 20'000));
    ASSERT_TRUE(spinUntil([&] { return readsOf() >= reads + 2; }, 20'000)) << readsOf() - reads;
    const OwnOrderViewModel* card = cardOf(*grid, id);
    ASSERT_NE(card, nullptr);
    const auto ladderWorks = [&] {
        const OwnOrderViewModel* own = onLadder();
        return own && own->isWorking();
    };
    if (c.voided) {
        ASSERT_TRUE(spinUntil([&] { return !card->isWorking() && !ladderWorks(); }, 20'000))
            << enumName(card->status()).toStdString() << " ladder works " << ladderWorks();
        EXPECT_TRUE(grid->trades().isEmpty());
        EXPECT_TRUE(draw->trades().isEmpty());
        EXPECT_FALSE(draw->hasPosition());
    } else {
        const auto shows = [&] {
            const OwnOrderViewModel* own = onLadder();
            return card->sizeRemaining() == dec("3") && card->isWorking() && own &&
                   own->sizeRemaining() == dec("3") && grid->trades().size() == 1 &&
                   draw->trades().size() == 1;
        };
        ASSERT_TRUE(spinUntil(shows, 20'000))
            << card->sizeRemainingText().toStdString() << " grid fills " << grid->trades().size()
            << " ladder fills " << draw->trades().size();
        EXPECT_EQ(grid->trades().first()->size(), dec("2"));
        EXPECT_EQ(draw->trades().first()->size(), dec("2"));
    }
    EXPECT_EQ(venue.stream().connectionCount(), connections + 1);
}

const BetDexRejoinReadCase kBetDexRejoinReadCases[] = {
    {"VoidedOrderReadFails", true, "order"},
    {"VoidedOpenOrdersFail", true, "openOrders"},
    {"MatchedInPartFillsFail", false, "trades"},
    {"MatchedInPartOpenOrdersFail", false, "openOrders"},
};

INSTANTIATE_TEST_SUITE_P(, BetDexRejoinRead, ::testing::ValuesIn(kBetDexRejoinReadCases),
                         [](const ::testing::TestParamInfo<BetDexRejoinReadCase>& info) {
                             return std::string(info.param.name);
                         });

// Days that once failed, shrunk to the steps that showed the fault.
TEST_F(BetDexDayIsolated, FillsToldTheOtherWayRoundLeaveAMatchedOrderMatched)
{
    // Two fills of one order, the second matching the rest, their stream messages swapped:
    // the first fill's message, told last, put the matched order back to work.
    runDay(20261219, 200, {60, 61});
}

TEST_F(BetDexDayIsolated, AnOrderPlacedWhileTheStreamIsDownReachesTheOrdersTab)
{
    // The stream dropped; a draft sent from the ladder before it was back: the Orders tab,
    // which reads again only after order changes the stream tells, lacked the order until
    // its next poll half a minute later.
    runDay(11, 300, {18, 19, 27});
}

TEST_F(BetDexDayIsolated, AnOrderWhoseMatchIsToldBeforeItsPlacementEndsInTheOtherWindow)
{
    // A draft sent from the ladder, matched in full before its answer, the stream's two
    // messages of it swapped: the grid kept the match (no card yet) and then made a working
    // card from the placement told after it.
    runDay(11, 300, {16, 21, 27});
}

TEST_F(BetDexDayIsolated, AReadAnsweredLateBringsBackNoCancelledOrder)
{
    // The stream dropped and the read after the rejoin answered late: the order cancelled
    // from the Orders tab meanwhile, and told so by the stream, came back to work in the
    // grid.
    runDay(20261219, 300, {75, 86, 87, 88, 89});
}

TEST_F(BetDexDayIsolated, AReopenedLadderShowsTheOrdersAsTheyAreNow)
{
    // Fills and a stream drop, then the ladder closed and opened again within the own-state
    // snapshot's ten seconds: it was primed with that snapshot, older than what the stream
    // had told since, and showed sizes the orders no longer had.
    runDay(11, 200, {112, 113, 121, 122, 123, 127}, test::monkey::TraderDay::Mix::First);
}

TEST_F(BetDexDayIsolated, AMatchToldBeforeItsOrderIsListedOnTheOrdersSide)
{
    // A lay order matched in full before its placement was answered, the stream's two
    // messages of it swapped: the match came first, named by no card, and its fill (which
    // names no side of its own) was listed as a back.
    runDay(1002, 1250, {238, 244, 246});
}

TEST_F(BetDexDayIsolated, ACancelWhileTheStreamSubscribesAgainIsToldToEveryWindow)
{
    // The stream dropped, the ladder closed and opened again, and an order cancelled from its
    // strip just as the stream came back: the grid's read, made before the cancel, still listed
    // the order, and the stream (not subscribed again yet) never told the cancel. The same
    // day also showed a fill the venue made while the stream subscribed again, told by
    // nothing (steps 74,75,76,78,79,101,102: the grid kept 8 left where the venue held 6).
    runDay(101, 2500, test::monkey::stepsIn({{59, 79}, {101, 116}, {146, 174}, {233, 238}}),
           test::monkey::TraderDay::Mix::First);
}

} // namespace
} // namespace vexlane
