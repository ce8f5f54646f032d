// Betfair end to end: the login card, the main window's browser, the depth grid window, the
// ladder window and the Orders tab over the real container and adapter, against the loopback
// Betfair venue.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonObject>
#include <QUrlQuery>

#include "JourneyFixture.h"
#include "JourneyMonkey.h"
#include "JourneyRace.h"
#include "JourneySteps.h"
#include "app/views/markets/BetfairNode.h"
#include "app/views/markets/betfair/BetfairMarketsViewModel.h"
#include "app/windows/connection/BetfairViewModel.h"
#include "fakes/venues/BetfairVenue.h"

using namespace Qt::StringLiterals;

namespace vexlane {
namespace {

using fakes::BetfairVenue;
using test::await;
using test::dec;
using test::spinUntil;

class BetfairJourney : public test::JourneyFixture {
protected:
    void SetUp() override
    {
        venue.open();
        test::JourneyFixture::SetUp();
    }
    void TearDown() override
    {
        // The windows' last calls (a refresh after a cancel) get their answers while the
        // adapter's clock, which times them out, still exists.
        for (qsizetype calls = -1; calls != venue.http().requests().size();) {
            calls = venue.http().requests().size();
            spinUntil([] { return false; }, 200);
        }
        test::JourneyFixture::TearDown();
        clock.settle();
    }

    std::shared_ptr<BetStock> makeStock(StockType kind) override
    {
        if (kind != StockType::Betfair)
            return nullptr;
        return std::make_shared<BetfairStock>(venue.stockOptions(&clock));
    }

    /// Logs in as the venue's user; the card has verified the account.
    void logIn()
    {
        BetfairViewModel& card =
            test::JourneyFixture::logIn<BetfairViewModel>([](BetfairViewModel& c) {
                c.setUsername(QString::fromLatin1(BetfairVenue::kUser));
                c.setPassword(QString::fromLatin1(BetfairVenue::kPassword));
            });
        ASSERT_TRUE(card.verified()) << cardToasts.shown.join(u'\n').toStdString();
        ASSERT_NE(mainWindow(), nullptr);
    }

    /// The node named `name` under `parent`'s children, expanding and loading nodes on the
    /// way down until it shows; null when the tree does not hold it.
    BetfairNode* find(BetfairMarketsViewModel& browser, const QString& name)
    {
        for (int round = 0; round < 6; ++round) {
            spinUntil([&] { return browser.loadCount() == 0 && !browser.isLoading(); });
            QList<BetfairNode*> todo =
                browser.root() ? browser.root()->nodes() : QList<BetfairNode*>();
            bool expanded = false;
            while (!todo.isEmpty()) {
                BetfairNode* node = todo.takeFirst();
                if (node->name == name)
                    return node;
                if (node->kind == BetfairNodeKind::Market ||
                    node->kind == BetfairNodeKind::Placeholder)
                    continue;
                if (!node->isExpanded()) {
                    node->setIsExpanded(true);
                    expanded = true;
                }
                todo.append(node->nodes());
            }
            if (!expanded)
                break;
        }
        return nullptr;
    }

    /// The grid's row of selection `selectionId` of market 1.201.
    static const GridRowViewModel* row(const GridViewModel& grid, qint64 selectionId)
    {
        return grid.row(u"1.201/"_s + QString::number(selectionId));
    }

    /// The venue's book of a runner as the grid shows it: its back offers on the back cells.
    test::ShownBook venueBook(const QString& marketId, qint64 selectionId)
    {
        test::ShownBook out;
        const BetfairVenue::Runner* runner = venue.market(marketId)->runner(selectionId);
        for (const auto& [price, size] : runner->toBack)
            out[{StockSide::Back, price}] = size;
        for (const auto& [price, size] : runner->toLay)
            out[{StockSide::Lay, price}] = size;
        return out;
    }

    /// Every runner of market 1.201 shows the venue's book.
    bool gridShowsVenue(const GridViewModel& grid)
    {
        return gridShows(grid, [this](const QString& runnerId) {
            return venueBook(u"1.201"_s, runnerId.section(u'/', 1).toLongLong());
        });
    }

    /// Every runner of market 1.201 shows the venue's book on its ladder column: the offers
    /// to lay ("atl") on the back cells, the offers to back ("atb") on the lay cells.
    bool ladderShowsVenue(const test::JourneyLadder& ladder)
    {
        return ladder.shows([this](const QString& runnerId) {
            return test::JourneyLadder::fromGrid(
                venueBook(u"1.201"_s, runnerId.section(u'/', 1).toLongLong()));
        });
    }

    /// Logs in and opens the ladder of market 1.201; invalid when it did not open or never
    /// showed the venue's book.
    test::JourneyLadder shownLadder()
    {
        logIn();
        test::JourneyLadder ladder =
            openLadder(u"1.201"_s, QString::fromLatin1(BetfairVenue::kEventId));
        const bool shown = ladder && spinUntil([&] { return ladderShowsVenue(ladder); });
        EXPECT_TRUE(shown) << ladder.shownText().toStdString();
        return shown ? ladder : test::JourneyLadder();
    }

    /// Stages a back draft on the best back cell of `selectionId` with `stake`.
    static DraftOrderViewModel* stageBestBack(GridViewModel& grid, qint64 selectionId,
                                              const QString& stake)
    {
        return stageBest(grid, u"1.201/"_s + QString::number(selectionId), StockSide::Back, stake);
    }

    int placeRequests()
    {
        int count = 0;
        for (const fakes::FakeHttpRequest& r : venue.http().requests())
            count += r.path == BetfairVenue::betting(u"placeOrders"_s) ? 1 : 0;
        return count;
    }

    /// The adapter's clock: its balance loop, heartbeats and back-offs run when it moves.
    FakeClock clock;
    BetfairVenue venue;
};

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

TEST_F(BetfairJourney, TheStreamAndTheAnswersGoWrong)
{
    struct Variation {
        const char* name;
        std::function<void(BetfairVenue&)> fault;
        /// The send goes through the order road (else the book is compared after a rejoin).
        bool sends;
        /// The window learns the bet only from its read-back of the own orders.
        bool answerLost;
        /// The price of the one-click back on the ladder that sends it (none: a draft of the
        /// depth grid sends it).
        const char* ladderPrice = nullptr;
    };
    const Variation variations[] = {
        {"StreamDropsAndRejoins",
         [](BetfairVenue& v) {
             v.dropStream();
             // Changed while the stream is down: only the new image brings it.
             v.setOfferQuietly(u"1.201"_s, 102, true, dec("3.1"), dec("0"));
             v.setOfferQuietly(u"1.201"_s, 102, true, dec("3.05"), dec("44"));
         },
         false, false},
        {"AnswerHeld", [](BetfairVenue& v) { v.faults().holdNext(u"placeOrders"_s, 1500); }, true,
         false},
        {"AnswerLost", [](BetfairVenue& v) { v.faults().loseNext(u"placeOrders"_s); }, true, true},
        {"LadderAnswerHeld", [](BetfairVenue& v) { v.faults().holdNext(u"placeOrders"_s, 1500); },
         true, false, "3.55"},
        {"LadderAnswerLost", [](BetfairVenue& v) { v.faults().loseNext(u"placeOrders"_s); }, true,
         true, "3.5"},
        // An answer whose status the program does not know leaves it as unsure as a lost one.
        {"AnswerStatusUnknown",
         [](BetfairVenue& v) { v.faults().unknownStatusNext(u"placeOrders"_s); }, true, true},
        {"LadderAnswerStatusUnknown",
         [](BetfairVenue& v) { v.faults().unknownStatusNext(u"placeOrders"_s); }, true, true,
         "3.65"},
    };
    logIn();
    GridViewModel* grid = openGrid(u"1.201"_s);
    ASSERT_NE(grid, nullptr);
    ASSERT_TRUE(spinUntil([&] { return gridShowsVenue(*grid); }));
    test::JourneyLadder ladder =
        openLadder(u"1.201"_s, QString::fromLatin1(BetfairVenue::kEventId));
    ASSERT_TRUE(ladder);
    ASSERT_TRUE(spinUntil([&] { return ladderShowsVenue(ladder); }))
        << ladder.shownText().toStdString();
    for (const Variation& v : variations) {
        SCOPED_TRACE(v.name);
        const qsizetype bets = venue.bets().size();
        const int requests = placeRequests();
        const int connections = venue.stream().connectionCount();
        v.fault(venue);
        if (!v.sends) {
            ASSERT_TRUE(spinUntil([&] {
                clock.advance(1000); // the adapter's back-off
                return venue.stream().connectionCount() > connections;
            }));
            ASSERT_TRUE(spinUntil([&] { return gridShowsVenue(*grid); }))
                << test::JourneyFixture::cellTexts(*row(*grid, 102)).join(u", "_s).toStdString();
            ASSERT_TRUE(spinUntil([&] { return ladderShowsVenue(ladder); }))
                << ladder.shownText().toStdString();
            continue;
        }
        if (v.ladderPrice) {
            // One click on the ladder: the answer comes back to the click, not to a card.
            OutcomeLadderColumn* draw = ladder.column(u"1.201/103"_s);
            ASSERT_NE(draw, nullptr);
            ASSERT_TRUE(draw->oneClick() || ladder.oneClickWith(draw, u"4"_s));
            const int rung = test::JourneyLadder::rungOf(*draw, dec(v.ladderPrice));
            ASSERT_TRUE(ladder.click(draw, rung, test::RungCell::Back));
            ASSERT_TRUE(spinUntil([&] { return venue.bets().size() == bets + 1; }));
            const auto unsure = [&] { return test::saidUnconfirmed(ladder.toasts()); };
            spinUntil(unsure, 2500); // the held answer comes after 1.5 s
            EXPECT_EQ(unsure(), v.answerLost) << ladder.toasts().join(u'\n').toStdString();
            EXPECT_EQ(placeRequests(), requests + 1);
            ASSERT_EQ(venue.bets().size(), bets + 1);
            const BetfairVenue::Bet& bet = venue.bets().last();
            EXPECT_EQ(bet.selectionId, 103);
            EXPECT_EQ(bet.side, u"BACK"_s);
            EXPECT_EQ(bet.price, dec(v.ladderPrice));
            EXPECT_EQ(bet.size, dec("4"));
            ladder.expectOneClickOrderLeft(draw, rung, bet.betId, u"4"_s);
            continue;
        }
        DraftOrderViewModel* draft = stageBestBack(*grid, 103, u"4"_s);
        ASSERT_NE(draft, nullptr);
        await(grid->sendDraftAsync(draft));
        // Never a second order, whatever became of the answer.
        EXPECT_EQ(placeRequests(), requests + 1);
        ASSERT_EQ(venue.bets().size(), bets + 1);
        const BetfairVenue::Bet& bet = venue.bets().last();
        EXPECT_EQ(bet.selectionId, 103);
        EXPECT_EQ(bet.size, dec("4"));
        // Only a lost answer leaves the window unsure: it says so and reads the own orders
        // back, which bring the order's card.
        EXPECT_EQ(test::saidUnconfirmed(gridToasts()), v.answerLost)
            << gridToasts().join(u'\n').toStdString();
        ASSERT_TRUE(spinUntil([&] { return cardOf(*grid, bet.betId) != nullptr; }))
            << gridToasts().join(u'\n').toStdString();
        EXPECT_TRUE(cardOf(*grid, bet.betId)->isWorking());
    }
}

TEST_F(BetfairJourney, TheStreamRunsAheadOfTheAnswer)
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
    GridViewModel* grid = openGrid(u"1.201"_s);
    ASSERT_NE(grid, nullptr);
    ASSERT_TRUE(spinUntil([&] { return gridShowsVenue(*grid); }));
    test::JourneyLadder ladder =
        openLadder(u"1.201"_s, QString::fromLatin1(BetfairVenue::kEventId));
    ASSERT_TRUE(ladder);
    ASSERT_TRUE(spinUntil([&] { return ladderShowsVenue(ladder); }))
        << ladder.shownText().toStdString();
    OutcomeLadderColumn* draw = ladder.column(u"1.201/103"_s);
    ASSERT_NE(draw, nullptr);
    for (const Variation& v : variations) {
        SCOPED_TRACE(v.name);
        const qsizetype gridFills = grid->trades().size();
        const qsizetype ladderFills = draw->trades().size();
        const int connections = venue.stream().connectionCount();
        venue.faults().holdNext(u"placeOrders"_s, 800);
        venue.faults().beforeAnswer(u"placeOrders"_s, [this, v] {
            if (v.dropStream)
                venue.dropStream();
            venue.fill(venue.bets().last().betId, dec(v.filled));
        });
        DraftOrderViewModel* draft = stageBestBack(*grid, 103, u"5"_s);
        ASSERT_NE(draft, nullptr);
        await(grid->sendDraftAsync(draft));
        if (v.dropStream) {
            ASSERT_TRUE(spinUntil([&] {
                clock.advance(1000); // the adapter's back-off
                return venue.stream().connectionCount() > connections;
            }));
        }
        const BetfairVenue::Bet bet = venue.bets().last();
        expectRunAhead(*grid, *draw, bet.betId, dec("5") - dec(v.filled), gridFills,
                             ladderFills);
        EXPECT_FALSE(test::saidUnconfirmed(gridToasts())) << gridToasts().join(u'\n').toStdString();
    }
}

TEST_F(BetfairJourney, TwoGreenUpClicksWhileTheFirstIsUnansweredSendOneHedge)
{
    logIn();
    test::JourneyLadder ladder =
        openLadder(u"1.201"_s, QString::fromLatin1(BetfairVenue::kEventId));
    ASSERT_TRUE(ladder);
    ASSERT_TRUE(spinUntil([&] { return ladderShowsVenue(ladder); }))
        << ladder.shownText().toStdString();
    OutcomeLadderColumn* draw = ladder.column(u"1.201/103"_s);
    ASSERT_NE(draw, nullptr);
    ASSERT_TRUE(ladder.oneClickWith(draw, u"4"_s));
    // A back of 4 matched in full: a position the green-up cells level.
    const int backRung = test::JourneyLadder::rungOf(*draw, dec("3.5"));
    ASSERT_TRUE(ladder.click(draw, backRung, test::RungCell::Back));
    ASSERT_TRUE(spinUntil([&] { return venue.bets().size() == 1; }));
    venue.fill(venue.bets().last().betId, dec("4"));
    const int greenRung = test::JourneyLadder::rungOf(*draw, dec("3"));
    ASSERT_TRUE(spinUntil([&] { return draw->rows().at(greenRung).hasGreen(); }));

    // The green-up's answer is held: a second click meanwhile sends nothing and says so.
    venue.faults().holdNext(u"placeOrders"_s, 1500);
    ASSERT_TRUE(ladder.click(draw, greenRung, test::RungCell::Green));
    ASSERT_TRUE(spinUntil([&] { return venue.bets().size() == 2; }));
    EXPECT_TRUE(draw->isGreening());
    ASSERT_TRUE(ladder.click(draw, greenRung, test::RungCell::Green));
    EXPECT_TRUE(spinUntil([&] { return !draw->isGreening(); }, 15'000));
    EXPECT_EQ(placeRequests(), 2);
    EXPECT_EQ(venue.bets().size(), 2);
    EXPECT_EQ(venue.bets().last().side, u"LAY"_s);
    EXPECT_TRUE(ladder.toasts().join(u'\n').contains(u"Green-up on its way"_s))
        << ladder.toasts().join(u'\n').toStdString();
    EXPECT_TRUE(draw->drafts().isEmpty());
}

/// The loopback venue as the race journeys see it, on one runner of "1.201".
test::RaceVenue raceVenue(BetfairVenue& venue, qint64 selectionId)
{
    test::RaceVenue out;
    out.orderCount = [&venue] { return venue.bets().size(); };
    out.newestId = [&venue] { return venue.bets().last().betId; };
    out.held = [&venue, selectionId](qsizetype first, StockSide side) {
        test::HeldStake held;
        const QString wanted = side == StockSide::Back ? u"BACK"_s : u"LAY"_s;
        for (qsizetype i = first; i < venue.bets().size(); ++i) {
            const BetfairVenue::Bet& bet = venue.bets()[i];
            if (bet.selectionId != selectionId || bet.side != wanted)
                continue;
            held.matched += bet.matched;
            held.open += bet.remaining();
            if (!bet.complete())
                held.working.append(bet.betId);
        }
        return held;
    };
    out.match = [&venue](const QString& id, const Decimal& stake) { venue.fill(id, stake); };
    out.matchBeforeCancel = [&venue](const QString& id, const Decimal& stake) {
        venue.faults().beforeWork(u"cancelOrders"_s, [&venue, id, stake] { venue.fill(id, stake); });
    };
    out.end = [&venue](const QString& id) { venue.end(id, fakes::VenueEnd::Lapse); };
    out.endBeforeCancel = [&venue](const QString& id) {
        venue.endAsNextCancelArrives(id, fakes::VenueEnd::OtherClient);
    };
    out.dropStream = [&venue] { venue.dropStream(); };
    out.cancelTellsNoSize = [&venue](const QString&) { venue.leaveOutNextSizeCancelled(); };
    return out;
}

TEST_F(BetfairJourney, AMoveOfAnOrderTheVenueEndedPlacesNothing)
{
    test::JourneyLadder ladder = shownLadder();
    ASSERT_TRUE(ladder);
    const struct {
        const char* name;
        qint64 selectionId;
        test::VenueEnds when;
    } cases[] = {
        {"cancelled by another client as the cancel arrives", 101,
         test::VenueEnds::AsTheCancelArrives},
        {"lapsed while the order stream was down", 103, test::VenueEnds::WhileTheStreamIsDown}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        OutcomeLadderColumn* column = ladder.column(u"1.201/"_s + QString::number(c.selectionId));
        ASSERT_NE(column, nullptr);
        ASSERT_TRUE(test::oneClickWith(ladder, column, u"5"_s));
        test::moveOfAnOrderTheVenueEnded(ladder, column, raceVenue(venue, c.selectionId),
                                         dec("4.5"), dec("4.6"), c.when);
    }
}

TEST_F(BetfairJourney, AMoveThatRacesTheVenuesMatchResendsOnlyWhatItsCancelTookOff)
{
    test::JourneyLadder ladder = shownLadder();
    ASSERT_TRUE(ladder);
    const struct {
        const char* name;
        qint64 selectionId;
        const char* matched;
    } cases[] = {{"2 of 5 matched as the cancel arrives", 101, "2"},
                 {"all 5 matched as the cancel arrives", 103, "5"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        OutcomeLadderColumn* column = ladder.column(u"1.201/"_s + QString::number(c.selectionId));
        ASSERT_NE(column, nullptr);
        ASSERT_TRUE(test::oneClickWith(ladder, column, u"5"_s));
        test::moveRacingTheMatch(ladder, column, raceVenue(venue, c.selectionId), dec("4.5"),
                                 dec("4.6"), dec("5"), dec(c.matched));
    }
}

TEST_F(BetfairJourney, AMoveWhoseCancelTookWithoutSayingHowMuchSaysItLeftTheBook)
{
    test::JourneyLadder ladder = shownLadder();
    ASSERT_TRUE(ladder);
    OutcomeLadderColumn* column = ladder.column(u"1.201/101"_s);
    ASSERT_NE(column, nullptr);
    ASSERT_TRUE(test::oneClickWith(ladder, column, u"5"_s));
    test::moveWhoseCancelTellsNoSize(ladder, column, raceVenue(venue, 101), dec("4.5"), dec("4.6"));
}

TEST_F(BetfairJourney, AGreenUpWhoseRestingHedgeFillsAsItIsReplacedHedgesOnce)
{
    test::JourneyLadder ladder = shownLadder();
    ASSERT_TRUE(ladder);
    const struct {
        const char* name;
        qint64 selectionId;
        bool all;
        const char* again; // the second green-up's price
    } cases[] = {{"part of the hedge matched as its cancel arrives", 101, false, "3.9"},
                 {"all of the hedge matched as its cancel arrives", 103, true, "3.9"},
                 {"part matched, the hedge replaced at a distant price", 102, false, "3"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        OutcomeLadderColumn* column = ladder.column(u"1.201/"_s + QString::number(c.selectionId));
        ASSERT_NE(column, nullptr);
        ASSERT_TRUE(test::oneClickWith(ladder, column, u"5"_s));
        test::greenUpRacingTheMatch(
            ladder, column, raceVenue(venue, c.selectionId), dec("4.5"), dec("4"), dec(c.again),
            dec("5"), [all = c.all](const Decimal& hedged) { return all ? hedged : Decimal(2); });
    }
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

// A journey that ends while the venue still holds a placement's answer: the session's
// adapter, disposed with it, ends the call, so nothing of it waits on the clock that goes
// with the journey. The journey after it, in the same process, runs untouched by it.
TEST_F(BetfairJourney, EndsWithAPlacementStillUnanswered)
{
    logIn();
    GridViewModel* grid = openGrid(u"1.201"_s);
    ASSERT_NE(grid, nullptr);
    ASSERT_TRUE(spinUntil([&] { return gridShowsVenue(*grid); }));
    venue.faults().holdNext(u"placeOrders"_s, 120'000);
    DraftOrderViewModel* draft = stageBestBack(*grid, 103, u"4"_s);
    ASSERT_NE(draft, nullptr);
    EXPECT_TRUE(logOutWhileTheAnswerIsHeld(*grid, draft, [&] { return venue.bets().size() == 1; }));
    EXPECT_EQ(placeRequests(), 1);
}

TEST_F(BetfairJourney, RunsAfterAJourneyThatEndedWithAnAnswerHeld)
{
    logIn();
    GridViewModel* grid = openGrid(u"1.201"_s);
    ASSERT_NE(grid, nullptr);
    EXPECT_TRUE(spinUntil([&] { return gridShowsVenue(*grid); }));
}

/// Random trader days on the Betfair venue, over market 1.201 in a depth grid and the
/// event's ladder window.
class BetfairDayIsolated : public BetfairJourney {
protected:
    void runDay(quint64 seed, int steps, const QList<int>& keep = {},
                test::monkey::TraderDay::Mix mix = test::monkey::TraderDay::Mix::All)
    {
        logIn();
        const QString key = QString::fromLatin1(BetfairVenue::kEventId);
        test::monkey::DayVenue day;
        day.outcomes = {u"1.201/101"_s, u"1.201/102"_s, u"1.201/103"_s};
        day.orders = [this] {
            QList<test::monkey::VenueOrder> out;
            for (const BetfairVenue::Bet& bet : venue.bets()) {
                if (bet.marketId == u"1.201"_s)
                    out.append({bet.betId, u"1.201/"_s + QString::number(bet.selectionId),
                                bet.side == u"BACK"_s ? StockSide::Back : StockSide::Lay,
                                bet.price, bet.size, bet.matched, bet.remaining()});
            }
            return out;
        };
        const auto runner = [this](const QString& outcomeId) {
            return venue.market(u"1.201"_s)->runner(outcomeId.section(u'/', 1).toLongLong());
        };
        day.bestPrice = [runner](const QString& outcomeId) {
            const BetfairVenue::Runner* r = runner(outcomeId);
            return !r->toBack.empty()  ? r->toBack.rbegin()->first
                   : !r->toLay.empty() ? r->toLay.begin()->first
                                       : dec("3");
        };
        day.fill = [this](const QString& betId, const Decimal& size) { venue.fill(betId, size); };
        day.dropStream = [this] { venue.dropStream(); };
        day.moveOffers = [this, runner](const QString& outcomeId, quint32 n) {
            const BetfairVenue::Runner* r = runner(outcomeId);
            const bool toBack = n % 2;
            const auto& side = toBack ? r->toBack : r->toLay;
            if (side.empty())
                return;
            // A copy: emptying the level erases the key the price would refer to.
            const Decimal price = toBack ? side.rbegin()->first : side.begin()->first;
            venue.setOffer(u"1.201"_s, r->selectionId, toBack, price, Decimal(qint64(n / 2 % 200)));
        };
        day.end = [this](const QString& id) { venue.end(id, fakes::VenueEnd::Lapse); };
        day.faults = &venue.faults();
        day.placeOp = u"placeOrders"_s;
        day.cancelOp = u"cancelOrders"_s;
        day.readOps = {u"listCurrentOrders"_s, u"listClearedOrders"_s};
        day.advance = [this](int ms) { clock.advance(ms); };
        test::monkey::DayWindows windows;
        windows.openGrid = [this] { return openGrid(u"1.201"_s); };
        windows.openLadder = [this, key] { return openLadder(u"1.201"_s, key); };
        windows.gridToasts = [this] { return gridToasts(); };
        windows.ladderClosed = [this, key] {
            return !this->windows().marketWindow(WindowManager::MarketKind::Ladder, key);
        };
        windows.openOrders = [this] { return openOrdersTab(); };
        test::monkey::TraderDay(std::move(day), std::move(windows)).run(seed, steps, keep, mix);
    }
};

TEST_F(BetfairDayIsolated, ARandomDayAgreesWithTheVenue)
{
    runDay(42, 120);
}

TEST_F(BetfairDayIsolated, ADayOfMovesThatRaceTheMatchHoldsNoMoreThanTheClicksAsked)
{
    runDay(110, 150, {}, test::monkey::TraderDay::Mix::Races);
}

// The venue ends working orders on its own, with the order stream up, while it is down, and
// just before a move's cancel arrives: nothing of what it ended is placed again. A green-up
// whose hedge fills leaves the outcome level.
TEST_F(BetfairDayIsolated, ADayOfOrdersTheVenueEndsOnItsOwnPlacesNoneOfThemAgain)
{
    runDay(116, 120, {}, test::monkey::TraderDay::Mix::Ends);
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
