#pragma once

// A move or a green-up on a ladder column that races the venue's match: the venue matches
// part or all of the order just before it works the cancel that replaces it. Venue-neutral:
// each journey says how its venue holds, counts and matches orders.

#include <gtest/gtest.h>

#include <functional>

#include <QStringList>

#include "JourneyLadder.h"
#include "app/views/cards/OwnOrderViewModel.h"
#include "app/views/cards/TradeViewModel.h"
#include "app/windows/ladder/OutcomeLadderColumn.h"
#include "base/Decimal.h"
#include "common/TestSupport.h"

namespace vexlane::test {

/// What a venue holds on one outcome and side, in stake: matched, still open, and the ids
/// of the orders still open.
struct HeldStake {
    Decimal matched;
    Decimal open;
    QStringList working;
    Decimal total() const { return matched + open; }
};

/// How a race journey sees its venue.
struct RaceVenue {
    /// How many orders the venue has taken so far.
    std::function<qsizetype()> orderCount;
    /// The id of the newest order.
    std::function<QString()> newestId;
    /// What the venue holds on the column's outcome on `side`, over its orders from the
    /// `first`-th on.
    std::function<HeldStake(qsizetype first, StockSide side)> held;
    /// Matches `stake` of the order now.
    std::function<void(const QString& orderId, const Decimal& stake)> match;
    /// When the next cancel arrives, the venue first matches `stake` of the order.
    std::function<void(const QString& orderId, const Decimal& stake)> matchBeforeCancel;
    /// The venue ends what is left of the order on its own (it lapses), now.
    std::function<void(const QString& orderId)> end;
    /// When the next cancel arrives, another client of the account has just cancelled the
    /// order.
    std::function<void(const QString& orderId)> endBeforeCancel;
    /// Ends the stream connection that carries the account's orders.
    std::function<void()> dropStream;
    /// The stream of the account's orders falls behind: nothing it tells from now on reaches
    /// the adapter until `tellHeld` sends it all, in order.
    std::function<void()> holdStream;
    std::function<void()> tellHeld;
    /// When the next cancel arrives, the venue first takes the order's last match back (its
    /// trade failed to settle): the order rests again with it. Null where the venue never
    /// takes a match back.
    std::function<void(const QString& orderId)> takeBackMatchBeforeCancel;
    /// The next cancel takes the order off the book, but how much it took cannot be told
    /// after it: the venue's answer does not say, and what the adapter reads of the order
    /// after it, if anything, fails.
    std::function<void(const QString& orderId)> cancelTellsNoSize;
};

/// One-click trading on, as the toggle of `column`'s orders strip turns it on (it is the
/// window's: once on, it stays), with `stake` in the column's stake box.
inline bool oneClickWith(const JourneyLadder& ladder, OutcomeLadderColumn* column,
                         const QString& stake)
{
    if (!column->oneClick())
        return ladder.oneClickWith(column, stake);
    column->setStakeText(stake);
    ladder.draw();
    return true;
}

/// The ids of the column's own working cards (copies of other outcomes' orders left out).
inline QStringList workingIds(const OutcomeLadderColumn& column)
{
    QStringList out;
    for (const OwnOrderViewModel* card : column.orders()) {
        if (!card->isMirror() && card->isWorking())
            out.append(card->orderId());
    }
    out.sort();
    return out;
}

/// The stake of the column's fill cards on `side`.
inline Decimal filled(const OutcomeLadderColumn& column, StockSide side)
{
    Decimal out;
    for (const TradeViewModel* trade : column.trades()) {
        if (trade->side() == side)
            out += trade->size();
    }
    return out;
}

/// The ids of the orders behind the column's working copies of `ids` (a venue that hedges an
/// outcome with an order on another shows it here as a copy, its id ending in "~").
inline QStringList copiedIds(const OutcomeLadderColumn& column, const QStringList& ids)
{
    QStringList out;
    for (const OwnOrderViewModel* card : column.orders()) {
        QString id = card->orderId();
        if (card->isMirror() && card->isWorking() && id.endsWith(u'~')) {
            id.chop(1);
            if (ids.contains(id))
                out.append(id);
        }
    }
    return out;
}

/// Once the race settled: the venue holds `asked` in all on the side (matched plus open, to
/// the cent), the column shows one working card per order still open at the venue (its own,
/// or a copy of an order on another outcome that stands for it), and its fills show what
/// matched.
inline void expectHolds(const JourneyLadder& ladder, const OutcomeLadderColumn& column,
                        const RaceVenue& venue, qsizetype first, StockSide side,
                        const Decimal& asked)
{
    const auto settled = [&] {
        const HeldStake held = venue.held(first, side);
        QStringList ids = held.working;
        ids.sort();
        QStringList shown = workingIds(column) + copiedIds(column, ids);
        shown.sort();
        return shown == ids && filled(column, side) == held.matched.round(2);
    };
    ASSERT_TRUE(spinUntil(settled))
        << "column: " << workingIds(column).join(u',').toStdString() << " venue: "
        << venue.held(first, side).working.join(u',').toStdString() << " fills "
        << filled(column, side).toString().toStdString() << " of "
        << venue.held(first, side).matched.toString().toStdString() << "\n"
        << ladder.toasts().join(u'\n').toStdString();
    const HeldStake held = venue.held(first, side);
    EXPECT_EQ(held.total().round(2), asked.round(2))
        << held.matched.toString().toStdString() << " + " << held.open.toString().toStdString();
}

/// A back clicked on a rung, resting on the column, to be dragged to another rung.
struct ToMove {
    int fromRung = -1;
    int toRung = -1;
    QString id; ///< the venue's order; empty when the click did not get that far
};

/// Clicks a back on the rung of `price` and waits until the column shows the venue's order
/// on it; `out` names the rungs of `price` and `to` and the order.
inline void clickBackToMove(const JourneyLadder& ladder, OutcomeLadderColumn* column,
                            const RaceVenue& venue, const Decimal& price, const Decimal& to,
                            ToMove& out)
{
    const qsizetype first = venue.orderCount();
    const int fromRung = JourneyLadder::rungOf(*column, price);
    const int toRung = JourneyLadder::rungOf(*column, to);
    ASSERT_GE(fromRung, 0);
    ASSERT_GE(toRung, 0);
    ASSERT_TRUE(ladder.click(column, fromRung, RungCell::Back));
    ASSERT_TRUE(spinUntil([&] { return venue.orderCount() == first + 1; }));
    const QString id = venue.newestId();
    ASSERT_TRUE(spinUntil([&] { return column->rows().at(fromRung).betOrderId() == id; }));
    out = ToMove{fromRung, toRung, id};
}

/// A back of `stake` clicked on the rung of `price` is dragged to the rung of `to` while the
/// venue matches `matched` of it just before it works the cancel: the venue holds `stake` in
/// all. All of it matched: nothing more is sent, and the trader is told.
inline void moveRacingTheMatch(const JourneyLadder& ladder, OutcomeLadderColumn* column,
                               const RaceVenue& venue, const Decimal& price, const Decimal& to,
                               const Decimal& stake, const Decimal& matched)
{
    const qsizetype first = venue.orderCount();
    ToMove back;
    clickBackToMove(ladder, column, venue, price, to, back);
    if (back.id.isEmpty())
        return;
    venue.matchBeforeCancel(back.id, matched);
    column->moveBet(back.fromRung, back.toRung);
    const bool all = matched == stake;
    if (!all) {
        ASSERT_TRUE(spinUntil([&] { return venue.orderCount() == first + 2; }))
            << ladder.toasts().join(u'\n').toStdString();
    } else {
        // Whether the venue answers the cancel "gone" or refuses it, nothing more is sent.
        ASSERT_TRUE(spinUntil([&] {
            return ladder.toasts().join(u'\n').contains(QStringLiteral("Move failed | "));
        })) << ladder.toasts().join(u'\n').toStdString();
        EXPECT_EQ(venue.orderCount(), first + 1);
    }
    expectHolds(ladder, *column, venue, first, StockSide::Back, stake);
}

/// A back of `stake` clicked on the rung of `price`, `matched` of it matched, is dragged to the
/// rung of `to` while the venue takes that match back just before it works the cancel, which
/// then takes all of the order: the new order is all of `stake` (what the trader had working
/// before the match), and the column shows no fill.
inline void moveWhoseMatchFailsAsItsCancelArrives(const JourneyLadder& ladder,
                                                  OutcomeLadderColumn* column,
                                                  const RaceVenue& venue, const Decimal& price,
                                                  const Decimal& to, const Decimal& stake,
                                                  const Decimal& matched)
{
    const qsizetype first = venue.orderCount();
    ToMove back;
    clickBackToMove(ladder, column, venue, price, to, back);
    if (back.id.isEmpty())
        return;
    venue.match(back.id, matched);
    ASSERT_TRUE(spinUntil([&] {
        return filled(*column, StockSide::Back) == matched.round(2) &&
               column->rows().at(back.fromRung).betOrderId() == back.id;
    })) << ladder.toasts().join(u'\n').toStdString();
    venue.takeBackMatchBeforeCancel(back.id);
    column->moveBet(back.fromRung, back.toRung);
    ASSERT_TRUE(spinUntil([&] { return venue.orderCount() == first + 2; }))
        << ladder.toasts().join(u'\n').toStdString();
    EXPECT_EQ(venue.held(first + 1, StockSide::Back).open.round(2), stake.round(2));
    expectHolds(ladder, *column, venue, first, StockSide::Back, stake);
}

/// A back clicked on the rung of `price` is dragged to the rung of `to`; the cancel takes it
/// off the book without telling how much: nothing new is placed, the trader is told the bet
/// left the book and nothing was placed (never that it was left where it was), and the
/// column shows the bet gone as soon as it says so.
inline void moveWhoseCancelTellsNoSize(const JourneyLadder& ladder, OutcomeLadderColumn* column,
                                       const RaceVenue& venue, const Decimal& price,
                                       const Decimal& to)
{
    const qsizetype first = venue.orderCount();
    ToMove back;
    clickBackToMove(ladder, column, venue, price, to, back);
    if (back.id.isEmpty())
        return;
    // Toasts close after a while: count what each says, not where it stands.
    const auto saying = [&ladder](const char* text) {
        return ladder.toasts().join(u'\n').count(QString::fromLatin1(text));
    };
    const char* const gone =
        "Bet cancelled, not moved | The bet was taken off the book, but the venue did not say";
    const qsizetype goneBefore = saying(gone);
    const qsizetype failedBefore = saying("Move failed");
    venue.cancelTellsNoSize(back.id);
    column->moveBet(back.fromRung, back.toRung);
    ASSERT_TRUE(spinUntil([&] { return saying(gone) > goneBefore; }))
        << ladder.toasts().join(u'\n').toStdString() << "\nthe venue holds "
        << venue.orderCount() - first << " orders";
    EXPECT_TRUE(workingIds(*column).isEmpty()) << workingIds(*column).join(u',').toStdString();
    // Whatever the window reads after it, nothing more is sent or told.
    spinUntil([] { return false; }, 300);
    EXPECT_LE(saying("Move failed"), failedBefore) << ladder.toasts().join(u'\n').toStdString();
    EXPECT_EQ(venue.orderCount(), first + 1);
    const HeldStake held = venue.held(first, StockSide::Back);
    EXPECT_TRUE(held.working.isEmpty()) << held.working.join(u',').toStdString();
    EXPECT_TRUE(workingIds(*column).isEmpty());
}

/// When the venue ends a resting order on its own.
enum class VenueEnds {
    AsTheCancelArrives,   ///< another client cancels it just before the move's cancel arrives
    WhileTheStreamIsDown, ///< it lapses while the order stream is down, so nobody is told
};

/// A back of `stake` clicked on the rung of `price`, which the venue ends on its own as
/// `when` says, is dragged to the rung of `to`: the venue holds no new order, nothing of the
/// old one is placed again, and the trader is told the move failed.
inline void moveOfAnOrderTheVenueEnded(const JourneyLadder& ladder, OutcomeLadderColumn* column,
                                       const RaceVenue& venue, const Decimal& price,
                                       const Decimal& to, VenueEnds when)
{
    const qsizetype first = venue.orderCount();
    ToMove back;
    clickBackToMove(ladder, column, venue, price, to, back);
    if (back.id.isEmpty())
        return;
    const QString& id = back.id;
    const QStringList toastsBefore = ladder.toasts();
    if (when == VenueEnds::AsTheCancelArrives) {
        venue.endBeforeCancel(id);
    } else {
        venue.dropStream();
        venue.end(id);
    }
    // The card still shows the order working: nobody told the window yet.
    ASSERT_EQ(column->rows().at(back.fromRung).betOrderId(), id);
    column->moveBet(back.fromRung, back.toRung);
    ASSERT_TRUE(spinUntil([&] {
        return ladder.toasts().size() > toastsBefore.size() &&
               ladder.toasts().join(u'\n').contains(QStringLiteral("Move failed | "));
    })) << ladder.toasts().join(u'\n').toStdString();
    // Whatever the window reads once the stream is back, nothing more is sent.
    spinUntil([] { return false; }, 300);
    EXPECT_EQ(venue.orderCount(), first + 1);
    const HeldStake held = venue.held(first, StockSide::Back);
    EXPECT_TRUE(held.working.isEmpty()) << held.working.join(u',').toStdString();
    EXPECT_TRUE(spinUntil([&] { return workingIds(*column).isEmpty(); }));
}

/// When the stream tells a match the venue makes as a green-up's cancel arrives.
enum class MatchTold {
    AsItComes, ///< as the venue sends it: before or after the cancel's answer
    /// only once the green-up came back: the window works out the new hedge, and is told
    /// the cancel, without it
    AfterTheGreenUp,
};

/// A back of `stake` at `price` matched in full, its green-up clicked at `hedge` (it rests),
/// then clicked again at `again` while the venue matches `matched` of the resting hedge just
/// before it works the cancel, told as `told` says. All of it matched: the venue holds that
/// and nothing more, and the trader is told. Part of it: the new hedge is worked out from
/// what the venue then holds, every fill at its own price, so once the venue fills it the
/// book is level within a cent; the column shows it.
inline void greenUpRacingTheMatch(const JourneyLadder& ladder, OutcomeLadderColumn* column,
                                  const RaceVenue& venue, const Decimal& price,
                                  const Decimal& hedge, const Decimal& again, const Decimal& stake,
                                  const std::function<Decimal(const Decimal&)>& matchedOf,
                                  MatchTold told = MatchTold::AsItComes)
{
    const qsizetype first = venue.orderCount();
    const int backRung = JourneyLadder::rungOf(*column, price);
    ASSERT_GE(backRung, 0);
    ASSERT_TRUE(ladder.click(column, backRung, RungCell::Back));
    ASSERT_TRUE(spinUntil([&] { return venue.orderCount() == first + 1; }));
    venue.match(venue.newestId(), stake);
    const int hedgeRung = JourneyLadder::rungOf(*column, hedge);
    const int againRung = JourneyLadder::rungOf(*column, again);
    ASSERT_GE(hedgeRung, 0);
    ASSERT_GE(againRung, 0);
    ASSERT_TRUE(spinUntil([&] { return column->rows().at(hedgeRung).hasGreen(); }));
    ASSERT_TRUE(ladder.click(column, hedgeRung, RungCell::Green));
    ASSERT_TRUE(spinUntil([&] { return venue.orderCount() == first + 2; }));
    const QString resting = venue.newestId();
    ASSERT_TRUE(spinUntil([&] { return workingIds(*column) == QStringList{resting}; }));
    ASSERT_TRUE(spinUntil([&] { return !column->isGreening(); }));
    const Decimal hedged = venue.held(first + 1, StockSide::Lay).open;
    const Decimal matched = matchedOf(hedged);
    venue.matchBeforeCancel(resting, matched);
    const bool late = told == MatchTold::AfterTheGreenUp;
    if (late)
        venue.holdStream();
    ASSERT_TRUE(ladder.click(column, againRung, RungCell::Green));
    ASSERT_TRUE(spinUntil([&] { return !column->isGreening(); }, 15'000));
    if (late)
        venue.tellHeld();
    // All of it matched: nothing more is sent, and the trader is told.
    if (matched == hedged) {
        ASSERT_TRUE(spinUntil([&] {
            return ladder.toasts().join(u'\n').contains(QStringLiteral("Move failed | "));
        })) << ladder.toasts().join(u'\n').toStdString();
    }
    if (matched == hedged) {
        expectHolds(ladder, *column, venue, first + 1, StockSide::Lay, hedged);
        return;
    }
    ASSERT_TRUE(spinUntil([&] {
        return venue.held(first + 1, StockSide::Lay).working.size() == 1;
    })) << ladder.toasts().join(u'\n').toStdString();
    const HeldStake left = venue.held(first + 1, StockSide::Lay);
    venue.match(left.working.first(), left.open);
    ASSERT_TRUE(spinUntil([&] {
        return filled(*column, StockSide::Lay) ==
                   venue.held(first + 1, StockSide::Lay).matched.round(2) &&
               workingIds(*column).isEmpty();
    })) << ladder.toasts().join(u'\n').toStdString();
    ASSERT_TRUE(spinUntil([&] {
        return (column->profitIfWin() - column->profitIfLose()).abs() <= Decimal::parse(u"0.01");
    })) << column->profitIfWin().toString().toStdString()
        << " / " << column->profitIfLose().toString().toStdString();
}

} // namespace vexlane::test
