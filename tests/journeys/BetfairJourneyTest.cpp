// Betfair end to end: the login card, the main window's browser, the depth grid window, the
// ladder window and the Orders tab over the real container and adapter, against the loopback
// Betfair venue.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonObject>
#include <QUrlQuery>

#include "JourneyFixture.h"
#include "JourneyMonkey.h"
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

/// Random trader days on the Betfair venue: one grid and the event's ladder window on market
/// 1.201, trader actions through both and the venue's faults at random, each step followed
/// by a check that the windows show what the venue holds.
class BetfairDayIsolated : public BetfairJourney {
protected:
    using Step = test::monkey::Step;

    QList<test::monkey::VenueOrder> venueOrders() const
    {
        QList<test::monkey::VenueOrder> out;
        for (const BetfairVenue::Bet& bet : venue.bets()) {
            if (bet.marketId != u"1.201"_s)
                continue;
            out.append({bet.betId, u"1.201/"_s + QString::number(bet.selectionId),
                        bet.side == u"BACK"_s ? StockSide::Back : StockSide::Lay, bet.price,
                        bet.size, bet.matched, bet.remaining()});
        }
        return out;
    }

    static qint64 selectionOf(quint32 n) { return 101 + qint64(n % 3); }
    OutcomeLadderColumn* columnOf(quint32 n)
    {
        return ladder ? ladder.tab()->column(u"1.201/"_s + QString::number(selectionOf(n)))
                      : nullptr;
    }
    /// A rung near the best offers of the column's runner: `n` picks how far and which way.
    int rungNear(const OutcomeLadderColumn& column, quint32 n)
    {
        const BetfairVenue::Runner* runner =
            venue.market(u"1.201"_s)->runner(column.runnerId().section(u'/', 1).toLongLong());
        const Decimal best = !runner->toBack.empty() ? runner->toBack.rbegin()->first
                                                     : !runner->toLay.empty()
                                                         ? runner->toLay.begin()->first
                                                         : dec("3");
        const int at = test::JourneyLadder::rungOf(column, best);
        const int rung = at + int(n % 9) - 4;
        return std::clamp(rung, 0, int(column.rows().count()) - 1);
    }
    static QString stakeOf(quint32 n)
    {
        static const char* stakes[] = {"2", "3", "5", "2.5", "10"};
        return QString::fromLatin1(stakes[n % 5]);
    }
    /// A working card of the ladder's strips, `n` picking which; null when none.
    OwnOrderViewModel* workingCard(quint32 n, OutcomeLadderColumn** in = nullptr)
    {
        QList<std::pair<OutcomeLadderColumn*, OwnOrderViewModel*>> cards;
        for (OutcomeLadderColumn* column : ladder.tab()->allColumns()) {
            for (OwnOrderViewModel* card : column->orders()) {
                if (card->isWorking() && !card->isBusy())
                    cards.append({column, card});
            }
        }
        if (cards.isEmpty())
            return nullptr;
        const auto& [column, card] = cards.at(qsizetype(n % quint32(cards.size())));
        if (in)
            *in = column;
        return card;
    }
    /// A bet on the venue's book, `n` picking which; null when none.
    const BetfairVenue::Bet* onBook(quint32 n) const
    {
        QList<const BetfairVenue::Bet*> bets;
        for (const BetfairVenue::Bet& bet : venue.bets()) {
            if (!bet.complete())
                bets.append(&bet);
        }
        return bets.isEmpty() ? nullptr : bets.at(qsizetype(n % quint32(bets.size())));
    }
    void setOneClick(OutcomeLadderColumn* column, bool on, const QString& stake)
    {
        if (column->oneClick() != on)
            ladder.click(ladder.itemIn(u"Orders"_s, column, u"OneClick"_s));
        column->setStakeText(stake);
    }

    QList<test::monkey::Kind> kinds()
    {
        using K = test::monkey::Kind;
        return {
            K{"OneClick", 6,
              [this](const Step& s) {
                  OutcomeLadderColumn* column = columnOf(s.a);
                  setOneClick(column, true, stakeOf(s.c));
                  ++asked;
                  ladder.click(column, rungNear(*column, s.b),
                               s.c % 2 ? test::RungCell::Back : test::RungCell::Lay);
              }},
            K{"LadderDraft", 3,
              [this](const Step& s) {
                  OutcomeLadderColumn* column = columnOf(s.a);
                  setOneClick(column, false, stakeOf(s.c));
                  const int rung = rungNear(*column, s.b);
                  if (s.c % 2)
                      column->backAt(rung);
                  else
                      column->layAt(rung);
                  if (!column->drafts().isEmpty()) {
                      ++asked;
                      column->drafts().first()->send();
                  }
              }},
            K{"GridDraft", 3,
              [this](const Step& s) {
                  DraftOrderViewModel* draft =
                      stageBest(*grid, u"1.201/"_s + QString::number(selectionOf(s.a)),
                                s.b % 2 ? StockSide::Back : StockSide::Lay, stakeOf(s.c));
                  if (draft) {
                      ++asked;
                      await(grid->sendDraftAsync(draft));
                  }
              }},
            K{"Move", 3,
              [this](const Step& s) {
                  OutcomeLadderColumn* column = nullptr;
                  OwnOrderViewModel* card = workingCard(s.a, &column);
                  const BetfairVenue::Bet* bet = card ? venue.bet(card->cancelId()) : nullptr;
                  if (!bet)
                      return;
                  const int from = test::JourneyLadder::rungOf(*column, bet->price);
                  const int to = std::clamp(from + (s.b % 2 ? 1 : -1) * int(1 + s.c % 2), 0,
                                            int(column->rows().count()) - 1);
                  if (from < 0 || to == from)
                      return;
                  ++asked;
                  column->moveBet(from, to);
              }},
            K{"GreenUp", 2,
              [this](const Step& s) {
                  OutcomeLadderColumn* column = columnOf(s.a);
                  setOneClick(column, true, stakeOf(s.c));
                  ++asked;
                  column->greenAt(rungNear(*column, s.b));
              }},
            K{"CancelInStrip", 3,
              [this](const Step& s) {
                  OutcomeLadderColumn* column = nullptr;
                  if (OwnOrderViewModel* card = workingCard(s.a, &column))
                      column->cancelOrder(card);
              }},
            K{"CancelAtBadge", 2,
              [this](const Step& s) {
                  OutcomeLadderColumn* column = nullptr;
                  OwnOrderViewModel* card = workingCard(s.a, &column);
                  const BetfairVenue::Bet* bet = card ? venue.bet(card->cancelId()) : nullptr;
                  if (bet)
                      ladder.cancelAtBadge(column,
                                           test::JourneyLadder::rungOf(*column, bet->price));
              }},
            K{"CancelInGrid", 2,
              [this](const Step& s) {
                  QList<OwnOrderViewModel*> cards;
                  for (OwnOrderViewModel* card : grid->cards()) {
                      if (card->isWorking() && !card->isBusy())
                          cards.append(card);
                  }
                  if (!cards.isEmpty())
                      await(grid->cancelAsync(cards.at(qsizetype(s.a % quint32(cards.size())))));
              }},
            K{"ToggleOneClick", 1,
              [this](const Step& s) {
                  OutcomeLadderColumn* column = columnOf(s.a);
                  ladder.click(ladder.itemIn(u"Orders"_s, column, u"OneClick"_s));
              }},
            K{"CloseAndReopen", 1,
              [this](const Step&) {
                  const QString key = QString::fromLatin1(BetfairVenue::kEventId);
                  ladder.window()->window()->close();
                  ASSERT_TRUE(spinUntil([&] {
                      return !windows().marketWindow(WindowManager::MarketKind::Ladder, key);
                  }));
                  ladder = openLadder(u"1.201"_s, key);
                  ASSERT_TRUE(ladder);
              }},
            // The venue's side of the day.
            K{"Fill", 5,
              [this](const Step& s) {
                  if (const BetfairVenue::Bet* bet = onBook(s.a)) {
                      const Decimal part[] = {dec("1"), dec("2"), bet->remaining()};
                      venue.fill(bet->betId, part[s.b % 3]);
                  }
              }},
            K{"HoldPlacement", 2,
              [this](const Step& s) {
                  venue.faults().holdNext(u"placeOrders"_s, 300 + int(s.a % 900));
              }},
            K{"LosePlacement", 1,
              [this](const Step&) { venue.faults().loseNext(u"placeOrders"_s); }},
            K{"UnknownPlacement", 1,
              [this](const Step&) { venue.faults().unknownStatusNext(u"placeOrders"_s); }},
            K{"FillBeforeAnswer", 2,
              [this](const Step& s) {
                  venue.faults().holdNext(u"placeOrders"_s, 300 + int(s.a % 500));
                  venue.faults().beforeAnswer(u"placeOrders"_s, [this, s] {
                      const BetfairVenue::Bet& last = venue.bets().last();
                      venue.fill(last.betId, s.b % 2 ? last.size : dec("1"));
                  });
              }},
            K{"HoldCancel", 1,
              [this](const Step& s) {
                  venue.faults().holdNext(u"cancelOrders"_s, 300 + int(s.a % 900));
              }},
            K{"LoseCancel", 1,
              [this](const Step&) { venue.faults().loseNext(u"cancelOrders"_s); }},
            K{"DropStream", 1,
              [this](const Step& s) {
                  venue.dropStream();
                  if (const BetfairVenue::Bet* bet = onBook(s.a); bet && s.b % 2)
                      venue.fill(bet->betId, dec("1")); // told only by the rejoin
              }},
            K{"OfferMoves", 3,
              [this](const Step& s) {
                  const qint64 selection = selectionOf(s.a);
                  const BetfairVenue::Runner* runner =
                      venue.market(u"1.201"_s)->runner(selection);
                  const bool toBack = s.b % 2;
                  const auto& side = toBack ? runner->toBack : runner->toLay;
                  if (side.empty())
                      return;
                  const Decimal price = toBack ? side.rbegin()->first : side.begin()->first;
                  venue.setOffer(u"1.201"_s, selection, toBack, price,
                                 Decimal(qint64(s.c % 200)));
              }},
        };
    }

    /// Runs a day of `steps` steps from `seed` over the windows of market 1.201.
    void runDay(quint64 seed, int steps)
    {
        logIn();
        grid = openGrid(u"1.201"_s);
        ASSERT_NE(grid, nullptr);
        ladder = openLadder(u"1.201"_s, QString::fromLatin1(BetfairVenue::kEventId));
        ASSERT_TRUE(ladder);
        qsizetype betsBefore = 0;
        QStringList toastsBefore;
        const auto toastsNow = [this] { return gridToasts() + ladder.toasts(); };
        const auto check = [&]() -> QString {
            QString fault = test::monkey::compare(venueOrders(), grid, ladder);
            if (venue.bets().size() > asked)
                fault += u"; the venue holds %1 bets, the trader asked for %2"_s
                             .arg(venue.bets().size())
                             .arg(asked);
            if (venue.bets().size() > betsBefore &&
                test::monkey::saidRefused(test::monkey::newToasts(toastsBefore, toastsNow())))
                fault += u"; a toast said refused for a bet the venue placed"_s;
            return fault;
        };
        const auto settle = [&](const std::function<QString()>& faults) {
            QString fault;
            int agreed = 0;
            for (int round = 0; round < 120 && agreed < 3; ++round) {
                clock.advance(200); // the adapter's back-offs and heartbeats
                spinUntil([] { return false; }, 40);
                fault = faults();
                agreed = fault.isEmpty() ? agreed + 1 : 0;
            }
            return agreed >= 3 ? QString() : fault;
        };
        test::monkey::runDay(
            seed, steps, kinds(),
            [&] {
                betsBefore = venue.bets().size();
                toastsBefore = toastsNow();
            },
            check, settle);
    }

    GridViewModel* grid = nullptr;
    test::JourneyLadder ladder;
    qsizetype asked = 0;
};

TEST_F(BetfairDayIsolated, ARandomDayAgreesWithTheVenue)
{
    runDay(20261219, 300);
}

} // namespace
} // namespace vexlane
