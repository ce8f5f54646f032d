#pragma once

#include <QList>
#include <QString>

#include "JourneyFixture.h"
#include "JourneyMonkey.h"
#include "JourneyRace.h"
#include "JourneySteps.h"
#include "app/views/markets/MarketNode.h"
#include "app/views/markets/betdex/BetDexMarketsViewModel.h"
#include "app/windows/connection/BetDexViewModel.h"
#include "fakes/venues/BetDexVenue.h"

namespace vexlane::test {

using namespace Qt::StringLiterals;
using betdex::BetDexStock;
using fakes::BetDexVenue;

/// The program against the loopback BetDEX venue: the session's BetDEX adapter on the
/// venue's services and stream, and a login with the venue's app, wallet and key. Besides its
/// own helpers it answers what the journeys every exchange runs ask of their venue
/// (VenueJourneyTest.cpp): its market, its outcomes, its orders in its words.
class BetDexJourney : public JourneyFixture {
public:
    static constexpr char kName[] = "BetDex";

protected:
    void SetUp() override
    {
        venue.open();
        JourneyFixture::SetUp();
    }

    std::shared_ptr<BetStock> makeStock(StockType kind) override
    {
        if (kind != StockType::BetDex)
            return nullptr;
        return std::make_shared<StockAdapter<BetDexStock>>(venue.stockOptions(nullptr));
    }

    /// Logs in with the venue's app, wallet and key; the card has verified the account.
    void logIn()
    {
        BetDexViewModel& card = JourneyFixture::logIn<BetDexViewModel>([](BetDexViewModel& c) {
            c.setAppId(QString::fromLatin1(BetDexVenue::kAppId));
            c.setWalletId(QString::fromLatin1(BetDexVenue::kWalletId));
            c.setApiKey(QString::fromLatin1(BetDexVenue::kApiKey));
        });
        ASSERT_TRUE(card.verified()) << cardToasts.shown.join(u'\n').toStdString();
        ASSERT_NE(mainWindow(), nullptr);
    }

    /// The venue's book of an outcome as the grid shows it: the layers' money on the back
    /// cells, the backers' on the lay cells.
    ShownBook venueBook(const QString& outcomeId)
    {
        ShownBook out;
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
    bool ladderShowsVenue(const JourneyLadder& ladder)
    {
        return ladder.shows([this](const QString& outcomeId) {
            return JourneyLadder::fromGrid(venueBook(outcomeId));
        });
    }

    /// Logs in and opens the ladder of mkt-1; invalid when it did not open or never showed
    /// the venue's book.
    JourneyLadder shownLadder()
    {
        logIn();
        JourneyLadder ladder = openLadder(u"mkt-1"_s, QString::fromLatin1(BetDexVenue::kEventId));
        const bool shown = ladder && spinUntil([&] { return ladderShowsVenue(ladder); });
        EXPECT_TRUE(shown) << ladder.shownText().toStdString();
        return shown ? ladder : JourneyLadder();
    }

    /// Logs in, opens mkt-1 in the grid and in its event's ladder, and sends a back of 5 on
    /// the draw from the grid: the venue's one order `id`, whose card the grid shows; `draw`
    /// is the ladder's column of the draw.
    void backOf5OnTheDraw(GridViewModel*& grid, JourneyLadder& ladder, OutcomeLadderColumn*& draw,
                          QString& id)
    {
        logIn();
        grid = openGrid(u"mkt-1"_s);
        ASSERT_NE(grid, nullptr);
        ASSERT_TRUE(spinUntil([&] { return gridShowsVenue(*grid); }));
        ladder = openLadder(u"mkt-1"_s, QString::fromLatin1(fakes::BetDexVenue::kEventId));
        ASSERT_TRUE(ladder);
        ASSERT_TRUE(spinUntil([&] { return ladderShowsVenue(ladder); }))
            << ladder.shownText().toStdString();
        draw = ladder.column(u"out-2"_s);
        ASSERT_NE(draw, nullptr);
        DraftOrderViewModel* draft = stageBest(*grid, u"out-2"_s, StockSide::Back, u"5"_s);
        ASSERT_NE(draft, nullptr);
        await(grid->sendDraftAsync(draft));
        ASSERT_EQ(venue.orders().size(), 1);
        id = venue.orders().last().id;
        ASSERT_TRUE(spinUntil([&] { return cardOf(*grid, id) != nullptr; }));
    }

    int placeRequests()
    {
        int count = 0;
        for (const fakes::FakeHttpRequest& r : venue.http().requests())
            count += r.method == u"POST"_s && r.path == u"/orders"_s ? 1 : 0;
        return count;
    }

    /// The market the journeys trade, and the key of its event's ladder window.
    static QString marketId() { return u"mkt-1"_s; }
    static QString eventKey() { return QString::fromLatin1(BetDexVenue::kEventId); }
    /// The id of the `n`-th outcome of the market (1: Arsenal, 2: the draw, 3: Chelsea).
    static QString outcome(int n) { return u"out-"_s + QString::number(n); }
    static QString draw() { return outcome(2); }
    /// The venue's operation a placement is, and its words for the sides.
    static QString placeOp() { return u"orders"_s; }
    static QString cancelOp() { return u"cancel"_s; }
    static QString backSide() { return u"For"_s; }
    static QString laySide() { return u"Against"_s; }

    /// The back a journey that ends with its answer held sends: 5 on Arsenal.
    static HeldDraft heldDraft() { return {outcome(1), u"5"_s}; }

    /// Every order the venue has taken, in its words.
    QList<PlacedOrder> placed() const
    {
        QList<PlacedOrder> out;
        for (const BetDexVenue::Order& order : venue.orders())
            out.append({order.id, order.outcomeId, order.side, order.price, order.stake});
        return out;
    }
    qsizetype placedCount() const { return venue.orders().size(); }

    /// The stream drops, and the venue changes the draw's book meanwhile: only the new
    /// snapshot brings it.
    void dropStreamAndChangeTheBookQuietly()
    {
        venue.dropStream();
        venue.setOfferQuietly(u"mkt-1"_s, u"out-2"_s, false, dec("3.3"), dec("0"));
        venue.setOfferQuietly(u"mkt-1"_s, u"out-2"_s, false, dec("3.25"), dec("31"));
    }

    /// Whether the stream connected again after it had made `connections` connections.
    bool streamRejoined(int connections)
    {
        return spinUntil([&] { return venue.stream().connectionCount() > connections; }, 20'000);
    }

    /// The venue as the race journeys see it, on the outcome `outcomeId`.
    RaceVenue raceVenue(const QString& outcomeId);

    BetDexVenue venue;
};

/// The loopback venue as the race journeys see it, on the outcome `outcomeId` of "mkt-1".
inline RaceVenue betDexRaceVenue(BetDexVenue& venue, const QString& outcomeId)
{
    RaceVenue out;
    out.orderCount = [&venue] { return venue.orders().size(); };
    out.newestId = [&venue] { return venue.orders().last().id; };
    out.held = [&venue, outcomeId](qsizetype first, StockSide side) {
        HeldStake held;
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
    out.holdStream = [&venue] { venue.faults().holdStream(); };
    out.tellHeld = [&venue] { venue.faults().tellHeld(); };
    // Answered before the venue voided the stake, and the adapter's read of it fails.
    out.cancelTellsNoSize = [&venue](const QString&) {
        venue.answerNextCancelBeforeVoiding();
        venue.faults().beforeWork(u"cancel"_s, [&venue] { venue.faults().failNext(u"order"_s); });
    };
    return out;
}

inline RaceVenue BetDexJourney::raceVenue(const QString& outcomeId)
{
    return betDexRaceVenue(venue, outcomeId);
}

/// Random trader days on the BetDEX venue, over market mkt-1 in a depth grid and the
/// event's ladder window.
class BetDexDayIsolated : public BetDexJourney {
public:
    static constexpr quint64 kRandomDaySeed = 20261219;
    static constexpr int kRandomDaySteps = 200;

protected:
    void runDay(quint64 seed, int steps, const QList<int>& keep = {},
                monkey::TraderDay::Mix mix = monkey::TraderDay::Mix::All)
    {
        logIn();
        const QString key = QString::fromLatin1(BetDexVenue::kEventId);
        monkey::DayVenue day;
        day.outcomes = {u"out-1"_s, u"out-2"_s, u"out-3"_s};
        day.orders = [this] {
            QList<monkey::VenueOrder> out;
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
        monkey::DayWindows windows;
        windows.openGrid = [this] { return openGrid(u"mkt-1"_s); };
        windows.openLadder = [this, key] { return openLadder(u"mkt-1"_s, key); };
        windows.gridToasts = [this] { return gridToasts(); };
        windows.ladderClosed = [this, key] {
            return !this->windows().marketWindow(WindowManager::MarketKind::Ladder, key);
        };
        windows.openOrders = [this] { return openOrdersTab(); };
        monkey::TraderDay(std::move(day), std::move(windows)).run(seed, steps, keep, mix);
    }
};

} // namespace vexlane::test
