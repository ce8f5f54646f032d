// BetDEX end to end: the login card, the main window's browser, the depth grid window, the
// ladder window and the Orders tab over the real container and adapter, against the loopback
// BetDEX venue.
#include <gtest/gtest.h>

#include <algorithm>

#include "JourneyFixture.h"
#include "JourneyMonkey.h"
#include "JourneyRace.h"
#include "JourneySteps.h"
#include "app/views/markets/MarketNode.h"
#include "app/views/markets/betdex/BetDexMarketsViewModel.h"
#include "app/windows/connection/BetDexViewModel.h"
#include "fakes/venues/BetDexVenue.h"

using namespace Qt::StringLiterals;

namespace vexlane {
namespace {

using betdex::BetDexStock;
using fakes::BetDexVenue;
using test::await;
using test::dec;
using test::spinUntil;

class BetDexJourney : public test::JourneyFixture {
protected:
    void SetUp() override
    {
        venue.open();
        test::JourneyFixture::SetUp();
    }

    std::shared_ptr<BetStock> makeStock(StockType kind) override
    {
        if (kind != StockType::BetDex)
            return nullptr;
        return std::make_shared<BetDexStock>(venue.stockOptions(nullptr));
    }

    /// Logs in with the venue's app, wallet and key; the card has verified the account.
    void logIn()
    {
        BetDexViewModel& card =
            test::JourneyFixture::logIn<BetDexViewModel>([](BetDexViewModel& c) {
                c.setAppId(QString::fromLatin1(BetDexVenue::kAppId));
                c.setWalletId(QString::fromLatin1(BetDexVenue::kWalletId));
                c.setApiKey(QString::fromLatin1(BetDexVenue::kApiKey));
            });
        ASSERT_TRUE(card.verified()) << cardToasts.shown.join(u'\n').toStdString();
        ASSERT_NE(mainWindow(), nullptr);
    }

    /// The venue's book of an outcome as the grid shows it: the layers' money on the back
    /// cells, the backers' on the lay cells.
    test::ShownBook venueBook(const QString& outcomeId)
    {
        test::ShownBook out;
        const BetDexVenue::Outcome* outcome = venue.market(u"mkt-1"_s)->outcome(outcomeId);
        for (const auto& [price, size] : outcome->againstSide)
            out[{StockSide::Back, price}] = size;
        for (const auto& [price, size] : outcome->forSide)
            out[{StockSide::Lay, price}] = size;
        return out;
    }

    bool gridShowsVenue(const GridViewModel& grid)
    {
        return gridShows(grid, [this](const QString& outcomeId) { return venueBook(outcomeId); });
    }

    /// Every outcome of mkt-1 shows the venue's book on its ladder column: the backers'
    /// money on the back cells, the layers' on the lay cells.
    bool ladderShowsVenue(const test::JourneyLadder& ladder)
    {
        return ladder.shows([this](const QString& outcomeId) {
            return test::JourneyLadder::fromGrid(venueBook(outcomeId));
        });
    }

    /// Logs in and opens the ladder of mkt-1; invalid when it did not open or never showed
    /// the venue's book.
    test::JourneyLadder shownLadder()
    {
        logIn();
        test::JourneyLadder ladder =
            openLadder(u"mkt-1"_s, QString::fromLatin1(BetDexVenue::kEventId));
        const bool shown = ladder && spinUntil([&] { return ladderShowsVenue(ladder); });
        EXPECT_TRUE(shown) << ladder.shownText().toStdString();
        return shown ? ladder : test::JourneyLadder();
    }

    int placeRequests()
    {
        int count = 0;
        for (const fakes::FakeHttpRequest& r : venue.http().requests())
            count += r.method == u"POST"_s && r.path == u"/orders"_s ? 1 : 0;
        return count;
    }

    BetDexVenue venue;
};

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

TEST_F(BetDexJourney, TheStreamAndTheAnswersGoWrong)
{
    struct Variation {
        const char* name;
        std::function<void(BetDexVenue&)> fault;
        bool sends;
        bool answerLost;
        /// The price of the one-click back on the ladder that sends it (none: a draft of the
        /// depth grid sends it).
        const char* ladderPrice = nullptr;
    };
    const Variation variations[] = {
        {"StreamDropsAndRejoins",
         [](BetDexVenue& v) {
             v.dropStream();
             v.setOfferQuietly(u"mkt-1"_s, u"out-2"_s, false, dec("3.3"), dec("0"));
             v.setOfferQuietly(u"mkt-1"_s, u"out-2"_s, false, dec("3.25"), dec("31"));
         },
         false, false},
        {"AnswerHeld", [](BetDexVenue& v) { v.faults().holdNext(u"orders"_s, 1500); }, true, false},
        {"AnswerLost", [](BetDexVenue& v) { v.faults().loseNext(u"orders"_s); }, true, true},
        {"LadderAnswerHeld", [](BetDexVenue& v) { v.faults().holdNext(u"orders"_s, 1500); }, true,
         false, "3.55"},
        {"LadderAnswerLost", [](BetDexVenue& v) { v.faults().loseNext(u"orders"_s); }, true, true,
         "3.5"},
        // An answer whose status the program does not know leaves it as unsure as a lost one.
        {"AnswerStatusUnknown", [](BetDexVenue& v) { v.faults().unknownStatusNext(u"orders"_s); },
         true, true},
        {"LadderAnswerStatusUnknown",
         [](BetDexVenue& v) { v.faults().unknownStatusNext(u"orders"_s); }, true, true, "3.65"},
    };
    logIn();
    GridViewModel* grid = openGrid(u"mkt-1"_s);
    ASSERT_NE(grid, nullptr);
    ASSERT_TRUE(spinUntil([&] { return gridShowsVenue(*grid); }));
    test::JourneyLadder ladder = openLadder(u"mkt-1"_s, QString::fromLatin1(BetDexVenue::kEventId));
    ASSERT_TRUE(ladder);
    ASSERT_TRUE(spinUntil([&] { return ladderShowsVenue(ladder); }))
        << ladder.shownText().toStdString();
    for (const Variation& v : variations) {
        SCOPED_TRACE(v.name);
        const qsizetype placed = venue.orders().size();
        const int requests = placeRequests();
        const int connections = venue.stream().connectionCount();
        v.fault(venue);
        if (!v.sends) {
            ASSERT_TRUE(
                spinUntil([&] { return venue.stream().connectionCount() > connections; }, 20'000));
            ASSERT_TRUE(spinUntil([&] { return gridShowsVenue(*grid); }))
                << cellTexts(*grid->row(u"out-2"_s)).join(u", "_s).toStdString();
            ASSERT_TRUE(spinUntil([&] { return ladderShowsVenue(ladder); }))
                << ladder.shownText().toStdString();
            continue;
        }
        if (v.ladderPrice) {
            // One click on the ladder: the answer comes back to the click, not to a card.
            OutcomeLadderColumn* chelsea = ladder.column(u"out-3"_s);
            ASSERT_NE(chelsea, nullptr);
            ASSERT_TRUE(chelsea->oneClick() || ladder.oneClickWith(chelsea, u"4"_s));
            const int rung = test::JourneyLadder::rungOf(*chelsea, dec(v.ladderPrice));
            ASSERT_TRUE(ladder.click(chelsea, rung, test::RungCell::Back));
            ASSERT_TRUE(spinUntil([&] { return venue.orders().size() == placed + 1; }));
            const auto unsure = [&] { return test::saidUnconfirmed(ladder.toasts()); };
            spinUntil(unsure, 2500); // the held answer comes after 1.5 s
            EXPECT_EQ(unsure(), v.answerLost) << ladder.toasts().join(u'\n').toStdString();
            EXPECT_EQ(placeRequests(), requests + 1);
            ASSERT_EQ(venue.orders().size(), placed + 1);
            const BetDexVenue::Order& order = venue.orders().last();
            EXPECT_EQ(order.outcomeId, u"out-3"_s);
            EXPECT_EQ(order.side, u"For"_s);
            EXPECT_EQ(order.price, dec(v.ladderPrice));
            EXPECT_EQ(order.stake, dec("4"));
            ladder.expectOneClickOrderLeft(chelsea, rung, order.id, u"4"_s);
            continue;
        }
        DraftOrderViewModel* draft = stageBest(*grid, u"out-3"_s, StockSide::Back, u"4"_s);
        ASSERT_NE(draft, nullptr);
        await(grid->sendDraftAsync(draft));
        EXPECT_EQ(placeRequests(), requests + 1);
        ASSERT_EQ(venue.orders().size(), placed + 1);
        const BetDexVenue::Order& order = venue.orders().last();
        EXPECT_EQ(order.outcomeId, u"out-3"_s);
        EXPECT_EQ(order.stake, dec("4"));
        // Only a lost answer leaves the window unsure: it says so and reads the own orders
        // back, which bring the order's card.
        EXPECT_EQ(test::saidUnconfirmed(gridToasts()), v.answerLost)
            << gridToasts().join(u'\n').toStdString();
        ASSERT_TRUE(spinUntil([&] { return cardOf(*grid, order.id) != nullptr; }))
            << gridToasts().join(u'\n').toStdString();
        EXPECT_TRUE(cardOf(*grid, order.id)->isWorking());
    }
}

TEST_F(BetDexJourney, TheStreamRunsAheadOfTheAnswer)
{
    struct Variation {
        const char* name;
        const char* filled; ///< matched at the venue before the placement is answered
        bool dropStream;    ///< the stream drops first, so only its rejoin tells of the fill
    };
    const Variation variations[] = {
        {"TwoOfFiveFilledFirst", "2", false},
        {"MatchedInFullFirst", "5", false},
        {"FilledWhileTheStreamIsDown", "2", true},
    };
    logIn();
    GridViewModel* grid = openGrid(u"mkt-1"_s);
    ASSERT_NE(grid, nullptr);
    ASSERT_TRUE(spinUntil([&] { return gridShowsVenue(*grid); }));
    test::JourneyLadder ladder = openLadder(u"mkt-1"_s, QString::fromLatin1(BetDexVenue::kEventId));
    ASSERT_TRUE(ladder);
    ASSERT_TRUE(spinUntil([&] { return ladderShowsVenue(ladder); }))
        << ladder.shownText().toStdString();
    OutcomeLadderColumn* draw = ladder.column(u"out-2"_s);
    ASSERT_NE(draw, nullptr);
    for (const Variation& v : variations) {
        SCOPED_TRACE(v.name);
        const qsizetype gridFills = grid->trades().size();
        const qsizetype ladderFills = draw->trades().size();
        const int connections = venue.stream().connectionCount();
        venue.faults().holdNext(u"orders"_s, 800);
        venue.faults().beforeAnswer(u"orders"_s, [this, v] {
            if (v.dropStream)
                venue.dropStream();
            venue.fill(venue.orders().last().id, dec(v.filled));
        });
        DraftOrderViewModel* draft = stageBest(*grid, u"out-2"_s, StockSide::Back, u"5"_s);
        ASSERT_NE(draft, nullptr);
        await(grid->sendDraftAsync(draft));
        if (v.dropStream) {
            ASSERT_TRUE(
                spinUntil([&] { return venue.stream().connectionCount() > connections; }, 20'000));
        }
        const BetDexVenue::Order order = venue.orders().last();
        expectRunAhead(*grid, *draw, order.id, dec("5") - dec(v.filled), gridFills, ladderFills);
        EXPECT_FALSE(test::saidUnconfirmed(gridToasts())) << gridToasts().join(u'\n').toStdString();
    }
}

TEST_F(BetDexJourney, AFillWhileTheStreamSubscribesAgainIsShown)
{
    logIn();
    GridViewModel* grid = openGrid(u"mkt-1"_s);
    ASSERT_NE(grid, nullptr);
    ASSERT_TRUE(spinUntil([&] { return gridShowsVenue(*grid); }));
    test::JourneyLadder ladder = openLadder(u"mkt-1"_s, QString::fromLatin1(BetDexVenue::kEventId));
    ASSERT_TRUE(ladder);
    ASSERT_TRUE(spinUntil([&] { return ladderShowsVenue(ladder); }))
        << ladder.shownText().toStdString();
    OutcomeLadderColumn* draw = ladder.column(u"out-2"_s);
    ASSERT_NE(draw, nullptr);
    DraftOrderViewModel* draft = stageBest(*grid, u"out-2"_s, StockSide::Back, u"5"_s);
    ASSERT_NE(draft, nullptr);
    await(grid->sendDraftAsync(draft));
    ASSERT_EQ(venue.orders().size(), 1);
    const QString id = venue.orders().last().id;
    ASSERT_TRUE(spinUntil([&] { return cardOf(*grid, id) != nullptr; }));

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

/// The loopback venue as the race journeys see it, on one outcome of "mkt-1".
test::RaceVenue raceVenue(BetDexVenue& venue, const QString& outcomeId)
{
    test::RaceVenue out;
    out.orderCount = [&venue] { return venue.orders().size(); };
    out.newestId = [&venue] { return venue.orders().last().id; };
    out.held = [&venue, outcomeId](qsizetype first, StockSide side) {
        test::HeldStake held;
        const QString wanted = side == StockSide::Back ? u"For"_s : u"Against"_s;
        for (qsizetype i = first; i < venue.orders().size(); ++i) {
            const BetDexVenue::Order& order = venue.orders()[i];
            if (order.outcomeId != outcomeId || order.side != wanted)
                continue;
            held.matched += order.matched;
            held.open += order.unmatched();
            if (order.unmatched().sign() > 0)
                held.working.append(order.id);
        }
        return held;
    };
    out.match = [&venue](const QString& id, const Decimal& stake) { venue.fill(id, stake); };
    out.matchBeforeCancel = [&venue](const QString& id, const Decimal& stake) {
        venue.faults().beforeWork(u"cancel"_s, [&venue, id, stake] { venue.fill(id, stake); });
    };
    out.end = [&venue](const QString& id) { venue.end(id, fakes::VenueEnd::Lapse); };
    out.endBeforeCancel = [&venue](const QString& id) {
        venue.endAsNextCancelArrives(id, fakes::VenueEnd::OtherClient);
    };
    out.dropStream = [&venue] { venue.dropStream(); };
    // Answered before the venue voided the stake, and the adapter's read of it fails.
    out.cancelTellsNoSize = [&venue](const QString&) {
        venue.answerNextCancelBeforeVoiding();
        venue.faults().beforeWork(u"cancel"_s, [&venue] { venue.faults().failNext(u"order"_s); });
    };
    return out;
}

TEST_F(BetDexJourney, AMoveOfAnOrderTheVenueEndedPlacesNothing)
{
    test::JourneyLadder ladder = shownLadder();
    ASSERT_TRUE(ladder);
    const struct {
        const char* name;
        const char* outcomeId;
        test::VenueEnds when;
    } cases[] = {
        {"cancelled by another client as the cancel arrives", "out-1",
         test::VenueEnds::AsTheCancelArrives},
        {"lapsed while the order stream was down", "out-3", test::VenueEnds::WhileTheStreamIsDown}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        OutcomeLadderColumn* column = ladder.column(QString::fromLatin1(c.outcomeId));
        ASSERT_NE(column, nullptr);
        ASSERT_TRUE(test::oneClickWith(ladder, column, u"5"_s));
        test::moveOfAnOrderTheVenueEnded(ladder, column,
                                         raceVenue(venue, QString::fromLatin1(c.outcomeId)),
                                         dec("4.5"), dec("4.6"), c.when);
    }
}

TEST_F(BetDexJourney, AMoveThatRacesTheVenuesMatchResendsOnlyWhatItsCancelTookOff)
{
    test::JourneyLadder ladder = shownLadder();
    ASSERT_TRUE(ladder);
    const struct {
        const char* name;
        const char* outcomeId;
        const char* matched;
    } cases[] = {{"2 of 5 matched as the cancel arrives", "out-1", "2"},
                 {"all 5 matched as the cancel arrives", "out-3", "5"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString outcomeId = QString::fromLatin1(c.outcomeId);
        OutcomeLadderColumn* column = ladder.column(outcomeId);
        ASSERT_NE(column, nullptr);
        ASSERT_TRUE(test::oneClickWith(ladder, column, u"5"_s));
        test::moveRacingTheMatch(ladder, column, raceVenue(venue, outcomeId), dec("4.5"),
                                 dec("4.6"), dec("5"), dec(c.matched));
    }
}

TEST_F(BetDexJourney, AMoveWhoseCancelTookButWhoseOrderCannotBeReadSaysItLeftTheBook)
{
    test::JourneyLadder ladder = shownLadder();
    ASSERT_TRUE(ladder);
    OutcomeLadderColumn* column = ladder.column(u"out-1"_s);
    ASSERT_NE(column, nullptr);
    ASSERT_TRUE(test::oneClickWith(ladder, column, u"5"_s));
    test::moveWhoseCancelTellsNoSize(ladder, column, raceVenue(venue, u"out-1"_s), dec("4.5"),
                                     dec("4.6"));
}

TEST_F(BetDexJourney, AGreenUpWhoseRestingHedgeFillsAsItIsReplacedHedgesOnce)
{
    test::JourneyLadder ladder = shownLadder();
    ASSERT_TRUE(ladder);
    const struct {
        const char* name;
        const char* outcomeId;
        bool all;
        const char* again; // the second green-up's price
    } cases[] = {{"part of the hedge matched as its cancel arrives", "out-1", false, "3.9"},
                 {"all of the hedge matched as its cancel arrives", "out-3", true, "3.9"},
                 {"part matched, the hedge replaced at a distant price", "out-2", false, "3"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString outcomeId = QString::fromLatin1(c.outcomeId);
        OutcomeLadderColumn* column = ladder.column(outcomeId);
        ASSERT_NE(column, nullptr);
        ASSERT_TRUE(test::oneClickWith(ladder, column, u"5"_s));
        test::greenUpRacingTheMatch(
            ladder, column, raceVenue(venue, outcomeId), dec("4.5"), dec("4"), dec(c.again),
            dec("5"), [all = c.all](const Decimal& hedged) { return all ? hedged : Decimal(2); });
    }
}

TEST_F(BetDexJourney, TwoGreenUpClicksWhileTheFirstIsUnansweredSendOneHedge)
{
    test::JourneyLadder ladder = shownLadder();
    ASSERT_TRUE(ladder);
    OutcomeLadderColumn* draw = ladder.column(u"out-2"_s);
    ASSERT_NE(draw, nullptr);
    ASSERT_TRUE(ladder.oneClickWith(draw, u"4"_s));
    // A back of 4 matched in full: a position the green-up cells level.
    const int backRung = test::JourneyLadder::rungOf(*draw, dec("3.5"));
    ASSERT_TRUE(ladder.click(draw, backRung, test::RungCell::Back));
    ASSERT_TRUE(spinUntil([&] { return venue.orders().size() == 1; }));
    venue.fill(venue.orders().last().id, dec("4"));
    const int greenRung = test::JourneyLadder::rungOf(*draw, dec("3"));
    ASSERT_TRUE(spinUntil([&] { return draw->rows().at(greenRung).hasGreen(); }));

    // The green-up's answer is held: a second click meanwhile sends nothing and says so.
    venue.faults().holdNext(u"orders"_s, 1500);
    ASSERT_TRUE(ladder.click(draw, greenRung, test::RungCell::Green));
    ASSERT_TRUE(spinUntil([&] { return venue.orders().size() == 2; }));
    EXPECT_TRUE(draw->isGreening());
    ASSERT_TRUE(ladder.click(draw, greenRung, test::RungCell::Green));
    EXPECT_TRUE(spinUntil([&] { return !draw->isGreening(); }, 15'000));
    EXPECT_EQ(placeRequests(), 2);
    EXPECT_EQ(venue.orders().size(), 2);
    EXPECT_EQ(venue.orders().last().side, u"Against"_s);
    EXPECT_TRUE(ladder.toasts().join(u'\n').contains(u"Green-up on its way"_s))
        << ladder.toasts().join(u'\n').toStdString();
    EXPECT_TRUE(draw->drafts().isEmpty());
}

// A journey that ends while the venue still holds a placement's answer: the adapter,
// disposed with the session, ends the call; the next journey runs untouched by it.
TEST_F(BetDexJourney, EndsWithAPlacementStillUnanswered)
{
    logIn();
    GridViewModel* grid = openGrid(u"mkt-1"_s);
    ASSERT_NE(grid, nullptr);
    ASSERT_TRUE(spinUntil([&] { return gridShowsVenue(*grid); }));
    venue.faults().holdNext(u"orders"_s, 120'000);
    DraftOrderViewModel* draft = stageBest(*grid, u"out-1"_s, StockSide::Back, u"5"_s);
    ASSERT_NE(draft, nullptr);
    EXPECT_TRUE(
        logOutWhileTheAnswerIsHeld(*grid, draft, [&] { return venue.orders().size() == 1; }));
    EXPECT_EQ(placeRequests(), 1);
}

TEST_F(BetDexJourney, RunsAfterAJourneyThatEndedWithAnAnswerHeld)
{
    logIn();
    GridViewModel* grid = openGrid(u"mkt-1"_s);
    ASSERT_NE(grid, nullptr);
    EXPECT_TRUE(spinUntil([&] { return gridShowsVenue(*grid); }));
}

/// Random trader days on the BetDEX venue, over market mkt-1 in a depth grid and the
/// event's ladder window.
class BetDexDayIsolated : public BetDexJourney {
protected:
    void runDay(quint64 seed, int steps, const QList<int>& keep = {},
                test::monkey::TraderDay::Mix mix = test::monkey::TraderDay::Mix::All)
    {
        logIn();
        const QString key = QString::fromLatin1(BetDexVenue::kEventId);
        test::monkey::DayVenue day;
        day.outcomes = {u"out-1"_s, u"out-2"_s, u"out-3"_s};
        day.orders = [this] {
            QList<test::monkey::VenueOrder> out;
            for (const BetDexVenue::Order& order : venue.orders()) {
                if (order.marketId == u"mkt-1"_s)
                    out.append({order.id, order.outcomeId,
                                order.side == u"For"_s ? StockSide::Back : StockSide::Lay,
                                order.price, order.stake, order.matched, order.unmatched()});
            }
            return out;
        };
        const auto outcome = [this](const QString& outcomeId) {
            return venue.market(u"mkt-1"_s)->outcome(outcomeId);
        };
        day.bestPrice = [outcome](const QString& outcomeId) {
            const BetDexVenue::Outcome* o = outcome(outcomeId);
            return !o->forSide.empty()       ? o->forSide.rbegin()->first
                   : !o->againstSide.empty() ? o->againstSide.begin()->first
                                             : dec("3");
        };
        day.fill = [this](const QString& id, const Decimal& stake) { venue.fill(id, stake); };
        day.dropStream = [this] { venue.dropStream(); };
        day.moveOffers = [this, outcome](const QString& outcomeId, quint32 n) {
            const BetDexVenue::Outcome* o = outcome(outcomeId);
            const bool forSide = n % 2;
            const auto& side = forSide ? o->forSide : o->againstSide;
            if (side.empty())
                return;
            // A copy: emptying the level erases the key the price would refer to.
            const Decimal price = forSide ? side.rbegin()->first : side.begin()->first;
            venue.setOffer(u"mkt-1"_s, outcomeId, forSide, price, Decimal(qint64(n / 2 % 200)));
        };
        day.end = [this](const QString& id) { venue.end(id, fakes::VenueEnd::OtherClient); };
        day.faults = &venue.faults();
        day.placeOp = u"orders"_s;
        day.cancelOp = u"cancel"_s;
        day.readOps = {u"openOrders"_s, u"trades"_s};
        day.reorders = true;
        test::monkey::DayWindows windows;
        windows.openGrid = [this] { return openGrid(u"mkt-1"_s); };
        windows.openLadder = [this, key] { return openLadder(u"mkt-1"_s, key); };
        windows.gridToasts = [this] { return gridToasts(); };
        windows.ladderClosed = [this, key] {
            return !this->windows().marketWindow(WindowManager::MarketKind::Ladder, key);
        };
        windows.openOrders = [this] { return openOrdersTab(); };
        test::monkey::TraderDay(std::move(day), std::move(windows)).run(seed, steps, keep, mix);
    }
};

TEST_F(BetDexDayIsolated, ARandomDayAgreesWithTheVenue)
{
    runDay(20261219, 200);
}

TEST_F(BetDexDayIsolated, ADayOfMovesThatRaceTheMatchHoldsNoMoreThanTheClicksAsked)
{
    runDay(110, 150, {}, test::monkey::TraderDay::Mix::Races);
}

// The venue ends working orders on its own, with the order stream up, while it is down, and
// just before a move's cancel arrives: nothing of what it ended is placed again. A green-up
// whose hedge fills leaves the outcome level.
TEST_F(BetDexDayIsolated, ADayOfOrdersTheVenueEndsOnItsOwnPlacesNoneOfThemAgain)
{
    runDay(116, 120, {}, test::monkey::TraderDay::Mix::Ends);
}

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
