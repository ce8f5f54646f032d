#pragma once

#include <QList>
#include <QString>

#include "JourneyFixture.h"
#include "JourneyMonkey.h"
#include "JourneyRace.h"
#include "JourneySteps.h"
#include "app/views/markets/BetfairNode.h"
#include "app/views/markets/betfair/BetfairMarketsViewModel.h"
#include "app/windows/connection/BetfairViewModel.h"
#include "fakes/venues/BetfairVenue.h"

namespace vexlane::test {

using namespace Qt::StringLiterals;
using fakes::BetfairVenue;

/// The program against the loopback Betfair venue: the session's Betfair adapter on the
/// venue's services and stream, on a fake clock the journey moves, and a login as the venue's
/// user. Besides its own helpers it answers what the journeys every exchange runs ask of
/// their venue (VenueJourneyTest.cpp): its market, its outcomes, its orders in its words.
class BetfairJourney : public JourneyFixture {
public:
    static constexpr char kName[] = "Betfair";

protected:
    void SetUp() override
    {
        venue.open();
        JourneyFixture::SetUp();
    }
    void TearDown() override
    {
        // The windows' last calls (a refresh after a cancel) get their answers while the
        // adapter's clock, which times them out, still exists.
        for (qsizetype calls = -1; calls != venue.http().requests().size();) {
            calls = venue.http().requests().size();
            spinUntil([] { return false; }, 200);
        }
        JourneyFixture::TearDown();
        clock.settle();
    }

    std::shared_ptr<BetStock> makeStock(StockType kind) override
    {
        if (kind != StockType::Betfair)
            return nullptr;
        return std::make_shared<StockAdapter<BetfairStock>>(venue.stockOptions(&clock));
    }

    /// Logs in as the venue's user; the card has verified the account.
    void logIn()
    {
        BetfairViewModel& card = JourneyFixture::logIn<BetfairViewModel>([](BetfairViewModel& c) {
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
    ShownBook venueBook(const QString& marketId, qint64 selectionId)
    {
        ShownBook out;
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
    bool ladderShowsVenue(const JourneyLadder& ladder)
    {
        return ladder.shows([this](const QString& runnerId) {
            return JourneyLadder::fromGrid(
                venueBook(u"1.201"_s, runnerId.section(u'/', 1).toLongLong()));
        });
    }

    /// Logs in and opens the ladder of market 1.201; invalid when it did not open or never
    /// showed the venue's book.
    JourneyLadder shownLadder()
    {
        logIn();
        JourneyLadder ladder = openLadder(u"1.201"_s, QString::fromLatin1(BetfairVenue::kEventId));
        const bool shown = ladder && spinUntil([&] { return ladderShowsVenue(ladder); });
        EXPECT_TRUE(shown) << ladder.shownText().toStdString();
        return shown ? ladder : JourneyLadder();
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

    /// The market the journeys trade, and the key of its event's ladder window.
    static QString marketId() { return u"1.201"_s; }
    static QString eventKey() { return QString::fromLatin1(BetfairVenue::kEventId); }
    /// The id of the `n`-th runner of the market (1: Ajax, 2: PSV, 3: the draw).
    static QString outcome(int n) { return u"1.201/10"_s + QString::number(n); }
    static QString draw() { return outcome(3); }
    /// The venue's operation a placement is, and its words for the sides.
    static QString placeOp() { return u"placeOrders"_s; }
    static QString cancelOp() { return u"cancelOrders"_s; }
    static QString backSide() { return u"BACK"_s; }
    static QString laySide() { return u"LAY"_s; }

    /// The back a journey that ends with its answer held sends: 4 on the draw.
    static HeldDraft heldDraft() { return {outcome(3), u"4"_s}; }

    /// Every bet the venue has taken, in its words.
    QList<PlacedOrder> placed() const
    {
        QList<PlacedOrder> out;
        for (const BetfairVenue::Bet& bet : venue.bets())
            out.append({bet.betId, bet.marketId + u'/' + QString::number(bet.selectionId), bet.side,
                        bet.price, bet.size});
        return out;
    }
    qsizetype placedCount() const { return venue.bets().size(); }

    /// The stream drops, and the venue changes PSV's book meanwhile: only the new image
    /// brings it.
    void dropStreamAndChangeTheBookQuietly()
    {
        venue.dropStream();
        venue.setOfferQuietly(u"1.201"_s, 102, true, dec("3.1"), dec("0"));
        venue.setOfferQuietly(u"1.201"_s, 102, true, dec("3.05"), dec("44"));
    }

    /// Whether the stream connected again after it had made `connections` connections, the
    /// adapter's back-off run on the fake clock.
    bool streamRejoined(int connections)
    {
        return spinUntil([&] {
            clock.advance(1000); // the adapter's back-off
            return venue.stream().connectionCount() > connections;
        });
    }

    /// The venue as the race journeys see it, on the runner `outcomeId` ("1.201/101").
    RaceVenue raceVenue(const QString& outcomeId);

    /// The adapter's clock: its balance loop, heartbeats and back-offs run when it moves.
    FakeClock clock;
    BetfairVenue venue;
};

/// The loopback venue as the race journeys see it, on one runner of "1.201".
inline RaceVenue betfairRaceVenue(BetfairVenue& venue, qint64 selectionId)
{
    RaceVenue out;
    out.orderCount = [&venue] { return venue.bets().size(); };
    out.newestId = [&venue] { return venue.bets().last().betId; };
    out.held = [&venue, selectionId](qsizetype first, StockSide side) {
        HeldStake held;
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
        venue.faults().beforeWork(u"cancelOrders"_s,
                                  [&venue, id, stake] { venue.fill(id, stake); });
    };
    out.end = [&venue](const QString& id) { venue.end(id, fakes::VenueEnd::Lapse); };
    out.endBeforeCancel = [&venue](const QString& id) {
        venue.endAsNextCancelArrives(id, fakes::VenueEnd::OtherClient);
    };
    out.dropStream = [&venue] { venue.dropStream(); };
    out.holdStream = [&venue] { venue.faults().holdStream(); };
    out.tellHeld = [&venue] { venue.faults().tellHeld(); };
    out.cancelTellsNoSize = [&venue](const QString&) { venue.leaveOutNextSizeCancelled(); };
    return out;
}

inline RaceVenue BetfairJourney::raceVenue(const QString& outcomeId)
{
    return betfairRaceVenue(venue, outcomeId.section(u'/', 1).toLongLong());
}

/// Random trader days on the Betfair venue, over market 1.201 in a depth grid and the
/// event's ladder window.
class BetfairDayIsolated : public BetfairJourney {
public:
    static constexpr quint64 kRandomDaySeed = 42;
    static constexpr int kRandomDaySteps = 120;

protected:
    void runDay(quint64 seed, int steps, const QList<int>& keep = {},
                monkey::TraderDay::Mix mix = monkey::TraderDay::Mix::All)
    {
        logIn();
        const QString key = QString::fromLatin1(BetfairVenue::kEventId);
        monkey::DayVenue day;
        day.outcomes = {u"1.201/101"_s, u"1.201/102"_s, u"1.201/103"_s};
        day.orders = [this] {
            QList<monkey::VenueOrder> out;
            for (const BetfairVenue::Bet& bet : venue.bets()) {
                if (bet.marketId == u"1.201"_s)
                    out.append({bet.betId, u"1.201/"_s + QString::number(bet.selectionId),
                                bet.side == u"BACK"_s ? StockSide::Back : StockSide::Lay, bet.price,
                                bet.size, bet.matched, bet.remaining()});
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
        monkey::DayWindows windows;
        windows.openGrid = [this] { return openGrid(u"1.201"_s); };
        windows.openLadder = [this, key] { return openLadder(u"1.201"_s, key); };
        windows.gridToasts = [this] { return gridToasts(); };
        windows.ladderClosed = [this, key] {
            return !this->windows().marketWindow(WindowManager::MarketKind::Ladder, key);
        };
        windows.openOrders = [this] { return openOrdersTab(); };
        monkey::TraderDay(std::move(day), std::move(windows)).run(seed, steps, keep, mix);
    }
};

} // namespace vexlane::test
