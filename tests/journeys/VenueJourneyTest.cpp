// The journeys every venue runs the same way, once, over each venue's fixture: the exchanges'
// answers and stream going wrong, their moves and green-ups racing the venue, a journey that
// ends with an answer held, and the random trader days. A venue's fixture names its market,
// its outcomes, its operations and its words; what a journey does with them is written here.
// The journeys whose steps differ per venue stay in that venue's file.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "BetDexJourneyFixture.h"
#include "BetfairJourneyFixture.h"
#include "JourneyLadder.h"
#include "JourneyMonkey.h"
#include "JourneyRace.h"
#include "JourneySteps.h"
#include "PolymarketJourneyFixture.h"

using namespace Qt::StringLiterals;

namespace vexlane {
namespace {

using test::await;
using test::dec;
using test::spinUntil;

/// Names each typed test's suite after its venue ("ExchangeJourney/Betfair").
struct VenueName {
    template <typename Fixture> static std::string GetName(int) { return Fixture::kName; }
};

/// The exchanges: a back and lay book on every outcome, orders told on a stream.
template <typename Venue> class ExchangeJourney : public Venue {
protected:
    /// Logs in and opens the market in its depth grid and in its event's ladder window, once
    /// each shows the venue's book.
    void openGridAndLadder(GridViewModel*& grid, test::JourneyLadder& ladder)
    {
        this->logIn();
        grid = this->openGrid(Venue::marketId());
        ASSERT_NE(grid, nullptr);
        ASSERT_TRUE(spinUntil([&] { return this->gridShowsVenue(*grid); }));
        ladder = this->openLadder(Venue::marketId(), Venue::eventKey());
        ASSERT_TRUE(ladder);
        ASSERT_TRUE(spinUntil([&] { return this->ladderShowsVenue(ladder); }))
            << ladder.shownText().toStdString();
    }

    /// `outcomeId`'s ladder column with one-click trading on and a stake of 5 in its box, as
    /// the race journeys click it; null, the test failed, when it has none or one-click did
    /// not turn on.
    static OutcomeLadderColumn* oneClickColumn(const test::JourneyLadder& ladder,
                                               const QString& outcomeId)
    {
        OutcomeLadderColumn* column = ladder.column(outcomeId);
        EXPECT_NE(column, nullptr) << outcomeId.toStdString();
        const bool on = column && test::oneClickWith(ladder, column, u"5"_s);
        EXPECT_TRUE(!column || on) << outcomeId.toStdString();
        return on ? column : nullptr;
    }

    /// On each outcome, a back matched in full is greened up, then greened up again while
    /// the venue matches part or all of the resting hedge as the cancel arrives, that match
    /// told as `told` says (JourneyRace.h: greenUpRacingTheMatch).
    void greenUpRacingTheMatchOnEachOutcome(test::MatchTold told)
    {
        test::JourneyLadder ladder = this->shownLadder();
        ASSERT_TRUE(ladder);
        const struct {
            const char* name;
            int outcome;
            bool all;
            const char* again; // the second green-up's price
        } cases[] = {{"part of the hedge matched as its cancel arrives", 1, false, "3.9"},
                     {"all of the hedge matched as its cancel arrives", 3, true, "3.9"},
                     {"part matched, the hedge replaced at a distant price", 2, false, "3"}};
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            const QString outcomeId = Venue::outcome(c.outcome);
            OutcomeLadderColumn* column = oneClickColumn(ladder, outcomeId);
            ASSERT_NE(column, nullptr);
            test::greenUpRacingTheMatch(
                ladder, column, this->raceVenue(outcomeId), dec("4.5"), dec("4"), dec(c.again),
                dec("5"),
                [all = c.all](const Decimal& hedged) { return all ? hedged : Decimal(2); }, told);
        }
    }
};
using Exchanges = ::testing::Types<test::BetfairJourney, test::BetDexJourney>;
TYPED_TEST_SUITE(ExchangeJourney, Exchanges, VenueName);

/// Every venue.
template <typename Venue> class VenueJourney : public Venue {};
using Venues =
    ::testing::Types<test::BetfairJourney, test::BetDexJourney, test::PolymarketJourneyFixture>;
TYPED_TEST_SUITE(VenueJourney, Venues, VenueName);

/// Every venue's random trader days, each in a process of its own (CMakeLists.txt registers
/// them from this list: keep its types named <venue>DayIsolated).
template <typename Venue> class VenueDayIsolated : public Venue {};
using DayVenues = ::testing::Types<test::BetfairDayIsolated, test::BetDexDayIsolated,
                                   test::PolymarketDayIsolated>;
TYPED_TEST_SUITE(VenueDayIsolated, DayVenues, VenueName);

TYPED_TEST(ExchangeJourney, TheStreamAndTheAnswersGoWrong)
{
    struct Variation {
        const char* name;
        std::function<void()> fault;
        /// The send goes through the order road (else the book is compared after a rejoin).
        bool sends;
        /// The window learns the order only from its read-back of the own orders.
        bool answerLost;
        /// The price of the one-click back on the ladder that sends it (none: a draft of the
        /// depth grid sends it).
        const char* ladderPrice = nullptr;
    };
    const QString place = TypeParam::placeOp();
    const auto hold = [this, place] { this->venue.faults().holdNext(place, 1500); };
    const auto lose = [this, place] { this->venue.faults().loseNext(place); };
    const auto unknown = [this, place] { this->venue.faults().unknownStatusNext(place); };
    const Variation variations[] = {
        // Changed while the stream is down: only the new image brings it.
        {"StreamDropsAndRejoins", [this] { this->dropStreamAndChangeTheBookQuietly(); }, false,
         false},
        {"AnswerHeld", hold, true, false},
        {"AnswerLost", lose, true, true},
        {"LadderAnswerHeld", hold, true, false, "3.55"},
        {"LadderAnswerLost", lose, true, true, "3.5"},
        // An answer whose status the program does not know leaves it as unsure as a lost one.
        {"AnswerStatusUnknown", unknown, true, true},
        {"LadderAnswerStatusUnknown", unknown, true, true, "3.65"},
    };
    // The stream's drop changes the book of the second outcome; the orders go on the third.
    const QString changed = TypeParam::outcome(2);
    const QString sent = TypeParam::outcome(3);
    GridViewModel* grid = nullptr;
    test::JourneyLadder ladder;
    ASSERT_NO_FATAL_FAILURE(this->openGridAndLadder(grid, ladder));
    for (const Variation& v : variations) {
        SCOPED_TRACE(v.name);
        const qsizetype before = this->placedCount();
        const int requests = this->placeRequests();
        const int connections = this->venue.stream().connectionCount();
        v.fault();
        if (!v.sends) {
            ASSERT_TRUE(this->streamRejoined(connections));
            ASSERT_TRUE(spinUntil([&] { return this->gridShowsVenue(*grid); }))
                << this->cellTexts(*grid->row(changed)).join(u", "_s).toStdString();
            ASSERT_TRUE(spinUntil([&] { return this->ladderShowsVenue(ladder); }))
                << ladder.shownText().toStdString();
            continue;
        }
        if (v.ladderPrice) {
            // One click on the ladder: the answer comes back to the click, not to a card.
            OutcomeLadderColumn* column = ladder.column(sent);
            ASSERT_NE(column, nullptr);
            ASSERT_TRUE(column->oneClick() || ladder.oneClickWith(column, u"4"_s));
            const int rung = test::JourneyLadder::rungOf(*column, dec(v.ladderPrice));
            ASSERT_TRUE(ladder.click(column, rung, test::RungCell::Back));
            ASSERT_TRUE(spinUntil([&] { return this->placedCount() == before + 1; }));
            const auto unsure = [&] { return test::saidUnconfirmed(ladder.toasts()); };
            spinUntil(unsure, 2500); // the held answer comes after 1.5 s
            EXPECT_EQ(unsure(), v.answerLost) << ladder.toasts().join(u'\n').toStdString();
            EXPECT_EQ(this->placeRequests(), requests + 1);
            ASSERT_EQ(this->placedCount(), before + 1);
            const test::PlacedOrder order = this->placed().last();
            EXPECT_EQ(order.outcomeId, sent);
            EXPECT_EQ(order.side, TypeParam::backSide());
            EXPECT_EQ(order.price, dec(v.ladderPrice));
            EXPECT_EQ(order.size, dec("4"));
            ladder.expectOneClickOrderLeft(column, rung, order.id, u"4"_s);
            continue;
        }
        DraftOrderViewModel* draft = this->stageBest(*grid, sent, StockSide::Back, u"4"_s);
        ASSERT_NE(draft, nullptr);
        await(grid->sendDraftAsync(draft));
        // Never a second order, whatever became of the answer.
        EXPECT_EQ(this->placeRequests(), requests + 1);
        ASSERT_EQ(this->placedCount(), before + 1);
        const test::PlacedOrder order = this->placed().last();
        EXPECT_EQ(order.outcomeId, sent);
        EXPECT_EQ(order.size, dec("4"));
        // Only a lost answer leaves the window unsure: it says so and reads the own orders
        // back, which bring the order's card.
        EXPECT_EQ(test::saidUnconfirmed(this->gridToasts()), v.answerLost)
            << this->gridToasts().join(u'\n').toStdString();
        ASSERT_TRUE(spinUntil([&] { return this->cardOf(*grid, order.id) != nullptr; }))
            << this->gridToasts().join(u'\n').toStdString();
        EXPECT_TRUE(this->cardOf(*grid, order.id)->isWorking());
    }
}

TYPED_TEST(ExchangeJourney, TheStreamRunsAheadOfTheAnswer)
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
    GridViewModel* grid = nullptr;
    test::JourneyLadder ladder;
    ASSERT_NO_FATAL_FAILURE(this->openGridAndLadder(grid, ladder));
    OutcomeLadderColumn* draw = ladder.column(TypeParam::draw());
    ASSERT_NE(draw, nullptr);
    const QString place = TypeParam::placeOp();
    for (const Variation& v : variations) {
        SCOPED_TRACE(v.name);
        const qsizetype gridFills = grid->trades().size();
        const qsizetype ladderFills = draw->trades().size();
        const int connections = this->venue.stream().connectionCount();
        this->venue.faults().holdNext(place, 800);
        this->venue.faults().beforeAnswer(place, [this, v] {
            if (v.dropStream)
                this->venue.dropStream();
            this->venue.fill(this->placed().last().id, dec(v.filled));
        });
        DraftOrderViewModel* draft =
            this->stageBest(*grid, TypeParam::draw(), StockSide::Back, u"5"_s);
        ASSERT_NE(draft, nullptr);
        await(grid->sendDraftAsync(draft));
        if (v.dropStream) {
            ASSERT_TRUE(this->streamRejoined(connections));
        }
        const test::PlacedOrder order = this->placed().last();
        this->expectRunAhead(*grid, *draw, order.id, dec("5") - dec(v.filled), gridFills,
                             ladderFills);
        EXPECT_FALSE(test::saidUnconfirmed(this->gridToasts()))
            << this->gridToasts().join(u'\n').toStdString();
    }
}

TYPED_TEST(ExchangeJourney, TwoGreenUpClicksWhileTheFirstIsUnansweredSendOneHedge)
{
    this->logIn();
    test::JourneyLadder ladder = this->openLadder(TypeParam::marketId(), TypeParam::eventKey());
    ASSERT_TRUE(ladder);
    ASSERT_TRUE(spinUntil([&] { return this->ladderShowsVenue(ladder); }))
        << ladder.shownText().toStdString();
    OutcomeLadderColumn* draw = ladder.column(TypeParam::draw());
    ASSERT_NE(draw, nullptr);
    ASSERT_TRUE(ladder.oneClickWith(draw, u"4"_s));
    // A back of 4 matched in full: a position the green-up cells level.
    const int backRung = test::JourneyLadder::rungOf(*draw, dec("3.5"));
    ASSERT_TRUE(ladder.click(draw, backRung, test::RungCell::Back));
    ASSERT_TRUE(spinUntil([&] { return this->placedCount() == 1; }));
    this->venue.fill(this->placed().last().id, dec("4"));
    const int greenRung = test::JourneyLadder::rungOf(*draw, dec("3"));
    ASSERT_TRUE(spinUntil([&] { return draw->rows().at(greenRung).hasGreen(); }));

    // The green-up's answer is held: a second click meanwhile sends nothing and says so.
    this->venue.faults().holdNext(TypeParam::placeOp(), 1500);
    ASSERT_TRUE(ladder.click(draw, greenRung, test::RungCell::Green));
    ASSERT_TRUE(spinUntil([&] { return this->placedCount() == 2; }));
    EXPECT_TRUE(draw->isGreening());
    ASSERT_TRUE(ladder.click(draw, greenRung, test::RungCell::Green));
    EXPECT_TRUE(spinUntil([&] { return !draw->isGreening(); }, 15'000));
    EXPECT_EQ(this->placeRequests(), 2);
    EXPECT_EQ(this->placedCount(), 2);
    EXPECT_EQ(this->placed().last().side, TypeParam::laySide());
    EXPECT_TRUE(ladder.toasts().join(u'\n').contains(u"Green-up on its way"_s))
        << ladder.toasts().join(u'\n').toStdString();
    EXPECT_TRUE(draw->drafts().isEmpty());
}

TYPED_TEST(ExchangeJourney, AMoveOfAnOrderTheVenueEndedPlacesNothing)
{
    test::JourneyLadder ladder = this->shownLadder();
    ASSERT_TRUE(ladder);
    const struct {
        const char* name;
        int outcome;
        test::VenueEnds when;
    } cases[] = {
        {"cancelled by another client as the cancel arrives", 1,
         test::VenueEnds::AsTheCancelArrives},
        {"lapsed while the order stream was down", 3, test::VenueEnds::WhileTheStreamIsDown}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString outcomeId = TypeParam::outcome(c.outcome);
        OutcomeLadderColumn* column = this->oneClickColumn(ladder, outcomeId);
        ASSERT_NE(column, nullptr);
        test::moveOfAnOrderTheVenueEnded(ladder, column, this->raceVenue(outcomeId), dec("4.5"),
                                         dec("4.6"), c.when);
    }
}

TYPED_TEST(ExchangeJourney, AMoveThatRacesTheVenuesMatchResendsOnlyWhatItsCancelTookOff)
{
    test::JourneyLadder ladder = this->shownLadder();
    ASSERT_TRUE(ladder);
    const struct {
        const char* name;
        int outcome;
        const char* matched;
    } cases[] = {{"2 of 5 matched as the cancel arrives", 1, "2"},
                 {"all 5 matched as the cancel arrives", 3, "5"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString outcomeId = TypeParam::outcome(c.outcome);
        OutcomeLadderColumn* column = this->oneClickColumn(ladder, outcomeId);
        ASSERT_NE(column, nullptr);
        test::moveRacingTheMatch(ladder, column, this->raceVenue(outcomeId), dec("4.5"), dec("4.6"),
                                 dec("5"), dec(c.matched));
    }
}

// The cancel takes the order off the book, but how much it took cannot be told: Betfair's
// answer leaves the size out; BetDEX answers before it voids the stake, and the adapter's read
// of the order fails.
TYPED_TEST(ExchangeJourney, AMoveWhoseCancelCannotTellHowMuchItTookSaysItLeftTheBook)
{
    test::JourneyLadder ladder = this->shownLadder();
    ASSERT_TRUE(ladder);
    const QString outcomeId = TypeParam::outcome(1);
    OutcomeLadderColumn* column = this->oneClickColumn(ladder, outcomeId);
    ASSERT_NE(column, nullptr);
    test::moveWhoseCancelTellsNoSize(ladder, column, this->raceVenue(outcomeId), dec("4.5"),
                                     dec("4.6"));
}

TYPED_TEST(ExchangeJourney, AGreenUpWhoseRestingHedgeFillsAsItIsReplacedHedgesOnce)
{
    this->greenUpRacingTheMatchOnEachOutcome(test::MatchTold::AsItComes);
}

// The stream falls behind: the window has the cancel's answer, and whatever the adapter tells
// of the cancel, before the stream tells the match. The new hedge counts that match all the
// same, once.
TYPED_TEST(ExchangeJourney, AGreenUpWhoseHedgeMatchTheStreamTellsLateHedgesOnce)
{
    this->greenUpRacingTheMatchOnEachOutcome(test::MatchTold::AfterTheGreenUp);
}

// A journey that ends while the venue still holds a placement's answer: the session's
// adapter, disposed with it, ends the call, so nothing of it waits on a clock that goes with
// the journey. The journey after it, in the same process, runs untouched by it.
TYPED_TEST(VenueJourney, EndsWithAPlacementStillUnanswered)
{
    this->logIn();
    GridViewModel* grid = this->openGrid(TypeParam::marketId());
    ASSERT_NE(grid, nullptr);
    ASSERT_TRUE(spinUntil([&] { return this->gridShowsVenue(*grid); }));
    this->venue.faults().holdNext(TypeParam::placeOp(), 120'000);
    const test::HeldDraft held = this->heldDraft();
    DraftOrderViewModel* draft =
        this->stageBest(*grid, held.outcomeId, StockSide::Back, held.stake);
    ASSERT_NE(draft, nullptr);
    EXPECT_TRUE(
        this->logOutWhileTheAnswerIsHeld(*grid, draft, [&] { return this->placedCount() == 1; }));
    EXPECT_EQ(this->placeRequests(), 1);
}

// The venue carries out a cancel (alone, or a move's) and a gateway replaces its answer with
// a 502: the window says the exchange did not answer, never that the cancel failed, reads
// the own orders back so that the card shows what the venue did, and a move places nothing.
TYPED_TEST(VenueJourney, ACancelOrMoveWhoseAnswerIsLostSaysTheExchangeDidNotAnswer)
{
    this->logIn();
    GridViewModel* grid = this->openGrid(TypeParam::marketId());
    ASSERT_NE(grid, nullptr);
    ASSERT_TRUE(spinUntil([&] { return this->gridShowsVenue(*grid); }));
    const struct {
        const char* name;
        bool moving;
        QString said;
    } cases[] = {
        {"cancel", false,
         u"Cancel unconfirmed | The exchange did not answer. The order may have been cancelled "
         u"all the same — it is shown as the exchange reports it."_s},
        {"move", true,
         u"Move unconfirmed | The exchange did not answer. The order may have been cancelled "
         u"all the same, and nothing was placed at the new price — it is shown as the exchange "
         u"reports it."_s},
    };
    const test::HeldDraft held = this->heldDraft();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QStringList known;
        for (const OwnOrderViewModel* card : grid->cards())
            known.append(card->orderId());
        DraftOrderViewModel* draft =
            this->stageBest(*grid, held.outcomeId, StockSide::Back, held.stake);
        ASSERT_NE(draft, nullptr);
        await(grid->sendDraftAsync(draft));
        QPointer<OwnOrderViewModel> card;
        ASSERT_TRUE(spinUntil([&] {
            for (OwnOrderViewModel* shown : grid->cards()) {
                if (!known.contains(shown->orderId()) && shown->cancelId() == shown->orderId() &&
                    shown->isWorking())
                    card = shown;
            }
            return card != nullptr;
        })) << this->gridToasts().join(u'\n').toStdString();
        const QString id = card->orderId();
        const int requests = this->placeRequests();
        const QStringList before = this->gridToasts();
        this->venue.faults().loseNext(TypeParam::cancelOp());
        if (c.moving) {
            EXPECT_FALSE(await(grid->moveOrderAsync(id, card->price() + dec("0.5"))));
        } else {
            await(grid->cancelAsync(card));
        }
        const QStringList after = this->gridToasts();
        EXPECT_TRUE(after.contains(c.said)) << after.join(u'\n').toStdString();
        for (const QString& toast : after) {
            if (!before.contains(toast)) {
                EXPECT_FALSE(toast.contains(u"failed"_s)) << toast.toStdString();
            }
        }
        // Read back, the card shows the order as the venue has it: cancelled.
        EXPECT_TRUE(spinUntil([&] {
            const OwnOrderViewModel* now = this->cardOf(*grid, id);
            return !now || !now->isWorking();
        }));
        EXPECT_EQ(this->placeRequests(), requests);
    }
}

TYPED_TEST(VenueJourney, RunsAfterAJourneyThatEndedWithAnAnswerHeld)
{
    this->logIn();
    GridViewModel* grid = this->openGrid(TypeParam::marketId());
    ASSERT_NE(grid, nullptr);
    EXPECT_TRUE(spinUntil([&] { return this->gridShowsVenue(*grid); }));
}

TYPED_TEST(VenueDayIsolated, ARandomDayAgreesWithTheVenue)
{
    this->runDay(TypeParam::kRandomDaySeed, TypeParam::kRandomDaySteps);
}

TYPED_TEST(VenueDayIsolated, ADayOfMovesThatRaceTheMatchHoldsNoMoreThanTheClicksAsked)
{
    this->runDay(110, 150, {}, test::monkey::TraderDay::Mix::Races);
}

// The venue ends working orders on its own, with the order stream up, while it is down, and
// just before a move's cancel arrives: nothing of what it ended is placed again. A green-up
// whose hedge fills leaves the outcome level.
TYPED_TEST(VenueDayIsolated, ADayOfOrdersTheVenueEndsOnItsOwnPlacesNoneOfThemAgain)
{
    this->runDay(116, 120, {}, test::monkey::TraderDay::Mix::Ends);
}

} // namespace
} // namespace vexlane
