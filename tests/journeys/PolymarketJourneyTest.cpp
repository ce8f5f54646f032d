// Polymarket end to end: the login card, the main window's browser, the depth grid and ladder
// windows and the Portfolio tab over the real container and adapter, against the loopback
// Polymarket venue: credentials from the wallet signature, orders whose signatures the venue
// checks, fills on the user channel, cancels, and the redeem of a settled position.
#include <gtest/gtest.h>

#include <QQmlEngine>

#include "JourneyMonkey.h"
#include "JourneyRace.h"
#include "PolymarketJourneyFixture.h"
#include "app/localization/Loc.h"
#include "app/views/markets/polymarket/PolymarketMarketsViewModel.h"
#include "app/views/orders/PositionRowViewModel.h"
#include "app/windows/ladder/EventLadderViewModel.h"
#include "app/windows/ladder/LadderViewModel.h"
#include "app/windows/ladder/LadderWindow.h"
#include "app/windows/ladder/OutcomeLadderColumn.h"
#include "eth/EthCrypto.h"
#include "fakes/venues/PolymarketVenue.h"

using namespace Qt::StringLiterals;

namespace vexlane {
namespace {

using fakes::PolymarketVenue;
using test::await;
using test::PolymarketDayIsolated;
using test::dec;
using test::spinUntil;

/// The loopback venue as the race journeys see it, on one token (defined below).
test::RaceVenue raceVenue(PolymarketVenue& venue, const QString& tokenId);

class PolymarketJourney : public test::PolymarketJourneyFixture {
protected:
    /// The moneyline market's ladder, opened as the main window opens it; empty when none.
    test::JourneyLadder moneylineLadder()
    {
        const StockMarketPtr market = await(
            services().session().current()->getMarketAsync(PolymarketVenue::moneylineId(), {}));
        if (!market)
            return {};
        return openLadder(PolymarketVenue::moneylineId(), WindowManager::ladderKey(*market));
    }

    /// The moneyline market in its depth grid, once it shows the venue's book, and in its
    /// ladder window.
    void openMoneyline(GridViewModel*& grid, test::JourneyLadder& ladder)
    {
        grid = openGrid(PolymarketVenue::moneylineId());
        ASSERT_NE(grid, nullptr);
        ASSERT_TRUE(spinUntil([&] { return gridShowsVenue(*grid); }));
        ladder = moneylineLadder();
        ASSERT_TRUE(ladder);
    }

    /// A green-up of a back of 20 at 2.5 rests; a second one on the next rung races the
    /// venue's match of `matchedOf` the resting hedge. The hedge of a held position sells its
    /// shares, or buys the other outcome's where too few are held; the venue answers the
    /// cancel that replaces it "already canceled or matched", never how much: the adapter
    /// reads the order. A stake of 20 keeps what is left of the hedge above the market's
    /// minimum of 5 shares.
    void greenUpRacingTheMatch(const std::function<Decimal(const Decimal&)>& matchedOf)
    {
        logIn();
        test::JourneyLadder ladder = moneylineLadder();
        ASSERT_TRUE(ladder);
        OutcomeLadderColumn* column = ladder.column(alpha());
        ASSERT_NE(column, nullptr);
        ASSERT_TRUE(
            spinUntil([&] { return test::JourneyLadder::rungOf(*column, dec("2.5")) >= 0; }));
        ASSERT_TRUE(test::oneClickWith(ladder, column, u"20"_s));
        const int back = test::JourneyLadder::rungOf(*column, dec("2.5"));
        const Decimal hedge = column->rows().at(back + 1).price();
        const Decimal again = column->rows().at(back + 2).price();
        test::greenUpRacingTheMatch(ladder, column, raceVenue(venue, alpha()), dec("2.5"), hedge,
                                    again, dec("20"), matchedOf);
    }

    /// `token`'s column with one-click on and a stake of 5, and the price two rungs from 2.5
    /// that a back at 2.5 is moved to.
    void toMoveFrom25(const test::JourneyLadder& ladder, const QString& token,
                      OutcomeLadderColumn*& column, Decimal& to)
    {
        column = ladder.column(token);
        ASSERT_NE(column, nullptr);
        ASSERT_TRUE(
            spinUntil([&] { return test::JourneyLadder::rungOf(*column, dec("2.5")) >= 0; }));
        ASSERT_TRUE(test::oneClickWith(ladder, column, u"5"_s));
        const int from = test::JourneyLadder::rungOf(*column, dec("2.5"));
        to = column->rows().at(from + 2).price();
    }

    /// One-click on with a stake of 5, a back of 5 at 2.5 (12.5 shares) on `column` matched
    /// in full: a position the green-up cells level. `greenRung` is the rung of the price
    /// that levels it at the venue's best.
    void backMatched(const test::JourneyLadder& ladder, OutcomeLadderColumn* column, int& greenRung)
    {
        ASSERT_TRUE(spinUntil([&] {
            const int rung = test::JourneyLadder::rungOf(*column, dec("2.5"));
            return rung >= 0 && column->rows().at(rung).laySize().sign() > 0;
        })) << ladder.shownText().toStdString();
        ASSERT_TRUE(ladder.oneClickWith(column, u"5"_s));
        const int backRung = test::JourneyLadder::rungOf(*column, dec("2.5"));
        ASSERT_GE(backRung, 0);
        ASSERT_TRUE(ladder.click(column, backRung, test::RungCell::Back));
        ASSERT_TRUE(spinUntil([&] { return venue.orders().size() == 1; }));
        venue.fill(venue.orders().last().id, dec("12.5"));
        greenRung = test::JourneyLadder::rungOf(*column, dec("2.564103"));
        ASSERT_GE(greenRung, 0);
        ASSERT_TRUE(spinUntil([&] { return column->rows().at(greenRung).hasGreen(); }));
    }

    /// A grid and a ladder open on the moneyline market, and a back of 5 at 2.5 sent from
    /// the grid (a buy of 12.5 shares at 0.40) that rests.
    struct GridBack {
        GridViewModel* grid = nullptr;
        test::JourneyLadder ladder;
        OutcomeLadderColumn* column = nullptr;
        int row = -1; ///< the column's row of 2.5
        QString placed;
        OwnOrderViewModel* card = nullptr; ///< the order's card in the grid
    };
    void backOf5FromTheGrid(GridBack& back)
    {
        logIn();
        ASSERT_NO_FATAL_FAILURE(openMoneyline(back.grid, back.ladder));
        ASSERT_TRUE(spinUntil([&] { return !back.ladder.tab()->isPriming(); }));
        back.column = back.ladder.column(alpha());
        ASSERT_NE(back.column, nullptr);
        back.row = back.column->rowOf(dec("2.5"));
        ASSERT_GE(back.row, 0);
        DraftOrderViewModel* draft = stageBest(*back.grid, alpha(), StockSide::Back, u"5"_s);
        ASSERT_NE(draft, nullptr);
        EXPECT_EQ(draft->price(), dec("2.5"));
        await(back.grid->sendDraftAsync(draft));
        ASSERT_EQ(venue.orders().size(), 1) << gridToasts().join(u'\n').toStdString();
        back.placed = venue.orders().first().id;
        EXPECT_EQ(venue.orders().first().size, dec("12.5"));
        ASSERT_TRUE(spinUntil([&] { return cardOf(*back.grid, back.placed) != nullptr; }));
        back.card = cardOf(*back.grid, back.placed);
    }

    /// Whether `now` adds to `before` one toast, the one that tells a fill was taken back.
    static bool tellsOnce(const QStringList& before, const QStringList& now)
    {
        const QStringList added = test::monkey::newToasts(before, now);
        return added.size() == 1 &&
               added.first().startsWith(Loc::instance().t(u"Order_FillWithdrawn_Title"_s));
    }

    /// The venue's one trade, of order `placed`, fails to settle: the grid and the ladder's
    /// `column` take its fill back, the order's card shows `left` resting and the column no
    /// position.
    void failTheTrade(const GridViewModel& grid, const OutcomeLadderColumn& column,
                      const OwnOrderViewModel& card, const QString& placed, const QString& left)
    {
        ASSERT_EQ(venue.tradeIds().size(), 1);
        venue.failTrade(venue.tradeIds().first());
        ASSERT_EQ(venue.order(placed)->matched, Decimal());
        ASSERT_TRUE(spinUntil([&] {
            return grid.trades().isEmpty() && column.trades().isEmpty() &&
                   card.sizeRemainingText() == left && !column.hasPosition();
        })) << grid.trades().size()
            << " " << card.sizeRemainingText().toStdString();
        EXPECT_EQ(card.status(), StockOrderStatus::Unmatched);
        EXPECT_TRUE(card.isCurrent());
        EXPECT_EQ(column.profitIfWin(), Decimal());
        EXPECT_EQ(column.profitIfLose(), Decimal());
    }

    /// A back of 20 at 2.5 from `grid` (50 shares at 0.40), the venue's first order, rests
    /// and has its card there.
    void sendBackOf20(GridViewModel& grid, QString& placed)
    {
        DraftOrderViewModel* draft = stageBest(grid, alpha(), StockSide::Back, u"20"_s);
        ASSERT_NE(draft, nullptr);
        EXPECT_EQ(draft->price(), dec("2.5"));
        await(grid.sendDraftAsync(draft));
        ASSERT_EQ(venue.orders().size(), 1) << gridToasts().join(u'\n').toStdString();
        placed = venue.orders().first().id;
        ASSERT_TRUE(spinUntil([&] { return cardOf(grid, placed) != nullptr; }));
    }

    /// How the program first hears of a match whose settlement the venue tries again.
    enum class FirstHeard {
        Live,      ///< on the user channel, the trade's first report saying RETRYING
        ByARejoin, ///< the user channel was down at the match: the catch-up after it rejoins
        AtLogIn,   ///< another client of the account placed the order, matched before login
    };

    /// A back of 20 at 2.5 (50 shares at 0.40) of which 20 shares (8 of stake) match while the
    /// venue retries the trade, heard as `heard` says, in a grid open throughout and a ladder
    /// opened during the retry; the trade then fails: both take it back, the trader is told
    /// once in each, the card shows all 20 resting, and a green-up sends nothing.
    void retriedMatchThatFails(FirstHeard heard)
    {
        QString placed;
        if (heard == FirstHeard::AtLogIn) {
            const std::shared_ptr<PolymarketStock> other = venue.adapter(nullptr);
            ASSERT_TRUE(await(other->loginAsync({})));
            StockOrderRequest back;
            back.marketId = PolymarketVenue::moneylineId();
            back.runnerId = alpha();
            back.price = dec("2.5");
            back.size = dec("20");
            const StockOrderPtr order = await(other->placeOrderAsync(back, {}));
            other->dispose();
            ASSERT_FALSE(order->id.isEmpty()) << order->error.toStdString();
            placed = order->id;
            venue.faults().retryNextTrade();
            venue.fill(placed, dec("20"));
        }
        logIn();
        GridViewModel* grid = openGrid(PolymarketVenue::moneylineId());
        ASSERT_NE(grid, nullptr);
        ASSERT_TRUE(spinUntil([&] { return gridShowsVenue(*grid); }));
        if (heard != FirstHeard::AtLogIn) {
            ASSERT_NO_FATAL_FAILURE(sendBackOf20(*grid, placed));
            const int connections = venue.userChannel().connectionCount();
            if (heard == FirstHeard::ByARejoin)
                venue.dropUserChannel();
            venue.faults().retryNextTrade();
            venue.fill(placed, dec("20"));
            if (heard == FirstHeard::ByARejoin) {
                ASSERT_TRUE(spinUntil(
                    [&] { return venue.userChannel().connectionCount() > connections; }, 20'000));
            }
        }
        ASSERT_EQ(venue.tradeIds().size(), 1);
        ASSERT_TRUE(spinUntil([&] { return cardOf(*grid, placed) != nullptr; }));
        OwnOrderViewModel* card = cardOf(*grid, placed);
        // While the venue retries the trade it counts the match: 8 of the 20 matched, 12 rest.
        ASSERT_TRUE(spinUntil([&] {
            return grid->trades().size() == 2 && card->sizeRemainingText() == u"12"_s;
        })) << grid->trades().size()
            << " " << card->sizeRemainingText().toStdString();

        // A ladder opened during the retry shows the same fill and position: +12 / -8.
        test::JourneyLadder ladder = moneylineLadder();
        ASSERT_TRUE(ladder);
        ASSERT_TRUE(spinUntil([&] { return !ladder.tab()->isPriming(); }));
        OutcomeLadderColumn* column = ladder.column(alpha());
        ASSERT_NE(column, nullptr);
        ASSERT_TRUE(
            spinUntil([&] { return column->trades().size() == 1 && column->hasPosition(); }));
        EXPECT_EQ(column->trades().first()->size(), dec("8"));
        EXPECT_EQ(column->profitIfWin(), dec("12"));
        EXPECT_EQ(column->profitIfLose(), dec("-8"));
        EXPECT_EQ(grid->trades().size(), 2);
        const QStringList gridBefore = gridToasts();
        const QStringList ladderBefore = ladder.toasts();

        // The trade fails: the venue holds nothing matched and all 50 shares resting.
        ASSERT_NO_FATAL_FAILURE(failTheTrade(*grid, *column, *card, placed, u"20"_s));
        EXPECT_TRUE(spinUntil([&] { return ladder.fillCards(column).isEmpty(); }));
        EXPECT_TRUE(spinUntil([&] { return tellsOnce(gridBefore, gridToasts()); }))
            << gridToasts().join(u'\n').toStdString();
        EXPECT_TRUE(spinUntil([&] { return tellsOnce(ladderBefore, ladder.toasts()); }))
            << ladder.toasts().join(u'\n').toStdString();
        EXPECT_TRUE(spinUntil([&] {
            return services().portfolio().positions().isEmpty() &&
                   services().portfolio().trades().isEmpty();
        }));

        // No position to level: a green-up click sends nothing and stages nothing.
        ASSERT_TRUE(ladder.oneClickWith(column, u"20"_s));
        const int requests = placeRequests();
        for (int rung = 0; rung < column->rows().count(); ++rung)
            EXPECT_FALSE(column->rows().at(rung).hasGreen()) << rung;
        const int at = test::JourneyLadder::rungOf(*column, dec("2.5"));
        ASSERT_GE(at, 0);
        column->greenAt(at);
        spinUntil([] { return false; }, 300);
        EXPECT_EQ(placeRequests(), requests);
        EXPECT_EQ(venue.orders().size(), 1);
        EXPECT_FALSE(column->isGreening());
    }

    /// A grid and a ladder on the moneyline market, and the order a journey follows in both.
    struct RetriedMatch {
        GridViewModel* grid = nullptr;
        test::JourneyLadder ladder;
        QString placed;
        OwnOrderViewModel* card = nullptr; ///< the order's card in the grid
    };
    /// A back of 20 at 2.5 from the grid (50 shares at 0.40) of which 20 shares (8 of stake)
    /// match in a trade the venue first reports retrying: the grid shows the fill and 12
    /// left. The ladder is not open yet.
    void retriedMatchInTheGrid(RetriedMatch& m)
    {
        logIn();
        GridViewModel*& grid = m.grid;
        QString& placed = m.placed;
        OwnOrderViewModel*& card = m.card;
        grid = openGrid(PolymarketVenue::moneylineId());
        ASSERT_NE(grid, nullptr);
        ASSERT_TRUE(spinUntil([&] { return gridShowsVenue(*grid); }));
        ASSERT_NO_FATAL_FAILURE(sendBackOf20(*grid, placed));
        card = cardOf(*grid, placed);
        venue.faults().retryNextTrade();
        venue.fill(placed, dec("20"));
        ASSERT_EQ(venue.tradeIds().size(), 1);
        ASSERT_TRUE(spinUntil([&] {
            return grid->trades().size() == 2 && card->sizeRemainingText() == u"12"_s;
        })) << grid->trades().size()
            << " " << card->sizeRemainingText().toStdString();
    }

    /// The ladder opened on the retried match: it shows the fill and the position.
    void openTheLadderOn(RetriedMatch& m)
    {
        m.ladder = moneylineLadder();
        ASSERT_TRUE(m.ladder);
        ASSERT_TRUE(spinUntil([&] { return !m.ladder.tab()->isPriming(); }));
        OutcomeLadderColumn* column = m.ladder.column(alpha());
        ASSERT_NE(column, nullptr);
        ASSERT_TRUE(
            spinUntil([&] { return column->trades().size() == 1 && column->hasPosition(); }));
    }

    /// The venue's one trade fails while a read of the own orders is on its way: the venue
    /// answers the next `op` ("openOrders" or "trades") with what it held before, 1.5 s
    /// late, and the withdrawal is told meanwhile.
    void failTheTradeDuringTheNextRead(const QString& op)
    {
        const QString trade = venue.tradeIds().first();
        venue.faults().holdNext(op, 1500);
        venue.faults().beforeAnswer(op, [this, trade] { venue.failTrade(trade); });
    }

    /// Calls `landed` once each of the next `reads` reads of the own orders has been applied
    /// by its window: each is followed by the window's read of the positions.
    void whenReadsLand(QObject& context, int reads, std::function<void()> landed)
    {
        auto positionsAfter = std::make_shared<int>(-1);
        QObject::connect(&venue.clob(), &fakes::FakeHttpServer::requestReceived, &context,
                         [this, positionsAfter](const fakes::FakeHttpRequest& r) {
                             // The read's second half: its first half has been answered.
                             if (*positionsAfter < 0 && r.path == u"/data/trades"_s)
                                 *positionsAfter = test::requestsTo(venue.data(), u"GET"_s,
                                                                    u"/positions"_s);
                         });
        QObject::connect(&venue.data(), &fakes::FakeHttpServer::requestReceived, &context,
                         [this, positionsAfter, reads, landed](const fakes::FakeHttpRequest& r) {
                             if (r.path == u"/positions"_s && *positionsAfter >= 0 &&
                                 test::requestsTo(venue.data(), u"GET"_s, u"/positions"_s) ==
                                     *positionsAfter + reads)
                                 landed();
                         });
    }

    /// Every window holds what the venue holds once the trade of the order failed: nothing
    /// matched and all 20 resting (50 shares), no fill and no position; the grid's card, the
    /// ladder's card and its rung of 2.5 show 20 working.
    void expectAllRestingEverywhere(const RetriedMatch& m)
    {
        ASSERT_NE(venue.order(m.placed), nullptr);
        EXPECT_EQ(venue.order(m.placed)->matched, Decimal());
        EXPECT_EQ(venue.order(m.placed)->open(), dec("50"));
        expectTheVenuesFiguresEverywhere(m);
    }

    /// Every window holds what the venue holds of the back of 20 at 2.5 (50 shares at 0.40):
    /// the grid's card, the ladder's card and its rung of 2.5 show what rests, the fills
    /// (one in the ladder, as the grid files it on both outcomes) and the position what
    /// matched, and so does the Portfolio.
    void expectTheVenuesFiguresEverywhere(const RetriedMatch& m)
    {
        const GridViewModel& grid = *m.grid;
        const OwnOrderViewModel& card = *m.card;
        const test::JourneyLadder& ladder = m.ladder;
        const QString& placed = m.placed;
        ASSERT_TRUE(ladder);
        const PolymarketVenue::Order* order = venue.order(placed);
        ASSERT_NE(order, nullptr);
        const Decimal p = order->price;
        const Decimal matched = order->matched;
        const QString left = (order->open() * p).round(2).normalized().toString();
        const StockOrderStatus status =
            matched.sign() > 0 ? StockOrderStatus::PartiallyMatched : StockOrderStatus::Unmatched;
        EXPECT_EQ(card.status(), status);
        EXPECT_EQ(card.sizeRemainingText().toStdString(), left.toStdString());
        EXPECT_TRUE(card.isCurrent());
        const qsizetype fills = matched.sign() > 0 ? 1 : 0;
        EXPECT_EQ(grid.trades().size(), 2 * fills);
        OutcomeLadderColumn* column = ladder.column(alpha());
        ASSERT_NE(column, nullptr);
        const QList<OwnOrderViewModel*> onLadder = column->orders();
        const auto own = std::find_if(onLadder.cbegin(), onLadder.cend(),
                                      [&](const OwnOrderViewModel* c) {
                                          return c->orderId() == placed;
                                      });
        ASSERT_NE(own, onLadder.cend());
        EXPECT_EQ((*own)->status(), status);
        EXPECT_EQ((*own)->sizeRemainingText().toStdString(), left.toStdString());
        const int row = column->rowOf(dec("2.5"));
        ASSERT_GE(row, 0);
        EXPECT_EQ(column->rows().at(row).betText().toStdString(), left.toStdString());
        EXPECT_EQ(column->rows().at(row).backMatched(), (matched * p).round(2));
        ASSERT_EQ(column->trades().size(), fills);
        EXPECT_EQ(ladder.fillCards(column).size(), fills);
        EXPECT_EQ(column->hasPosition(), matched.sign() > 0);
        if (fills > 0) {
            EXPECT_EQ(column->trades().first()->size(), (matched * p).round(2));
        }
        EXPECT_EQ(column->profitIfWin(), (matched * (Decimal(1) - p)).round(2));
        EXPECT_EQ(column->profitIfLose(), -(matched * p).round(2));
        EXPECT_TRUE(spinUntil([&] {
            const QList<StockPositionPtr>& held = services().portfolio().positions();
            if (matched.sign() <= 0)
                return held.isEmpty() && services().portfolio().trades().isEmpty();
            return held.size() == 1 && held.first()->size == matched &&
                   services().portfolio().trades().size() == 1;
        })) << services().portfolio().positions().size();
    }

    /// Logs in, opens the moneyline market in the grid and the ladder, and sends a back of 20
    /// at 2.5 from the grid (50 shares at 0.40) that rests in both: `column` is the ladder's
    /// column of the order's outcome.
    void backOf20InBoth(RetriedMatch& m, OutcomeLadderColumn*& column)
    {
        logIn();
        ASSERT_NO_FATAL_FAILURE(openMoneyline(m.grid, m.ladder));
        ASSERT_TRUE(spinUntil([&] { return !m.ladder.tab()->isPriming(); }));
        ASSERT_NO_FATAL_FAILURE(sendBackOf20(*m.grid, m.placed));
        m.card = cardOf(*m.grid, m.placed);
        column = m.ladder.column(alpha());
        ASSERT_NE(column, nullptr);
        ASSERT_TRUE(spinUntil([&] {
            const int row = column->rowOf(dec("2.5"));
            return row >= 0 && column->rows().at(row).betText() == u"20"_s;
        }));
    }

    /// A back of 20 at 2.5 (50 shares at 0.40) rests in the grid and the ladder; the user
    /// channel drops and 20 shares (8 of stake) match while nobody listens. The channel comes
    /// back: the catch-up reads the trades, which list the match, then the open orders, whose
    /// answer comes late; meanwhile the venue tells the trade's next settlement `step` on the
    /// channel (none: it tells nothing). Every window ends as the venue holds it: 8 matched,
    /// 12 resting.
    void aMatchHeardByARejoinWhileItSettles(const std::optional<QString>& step)
    {
        RetriedMatch m;
        OutcomeLadderColumn* column = nullptr;
        ASSERT_NO_FATAL_FAILURE(backOf20InBoth(m, column));
        const int connections = venue.userChannel().connectionCount();
        const int openReads = test::requestsTo(venue.clob(), u"GET"_s, u"/data/orders"_s);
        bool told = false;
        venue.faults().holdNext(u"openOrders"_s, 1500);
        if (step) {
            venue.faults().beforeAnswer(u"openOrders"_s, [this, &told, s = *step] {
                told = venue.isUserSubscribed();
                venue.advanceTrade(venue.tradeIds().first(), s);
            });
        }
        venue.dropUserChannel();
        venue.fill(m.placed, dec("20"));
        ASSERT_EQ(venue.tradeIds().size(), 1);
        ASSERT_TRUE(
            spinUntil([&] { return venue.userChannel().connectionCount() > connections; }, 20'000));
        // The catch-up's read of the open orders, answered late, has been applied.
        ASSERT_TRUE(spinUntil(
            [&] {
                return test::requestsTo(venue.clob(), u"GET"_s, u"/data/orders"_s) > openReads &&
                       !venue.isAnswering();
            },
            20'000));
        EXPECT_EQ(told, step.has_value()) << "the step was told before the channel was back";
        ASSERT_TRUE(spinUntil([&] { return m.card->sizeRemainingText() == u"12"_s; }))
            << m.card->sizeRemainingText().toStdString();
        EXPECT_EQ(venue.order(m.placed)->matched, dec("20"));
        expectTheVenuesFiguresEverywhere(m);
    }

    /// A ladder opened as the retried trade fails: its read of `op` is answered late, with
    /// the match the trade made, after the withdrawal reached the ladder. With
    /// `reReadFails`, the adapter's read of the order after the failure fails.
    void ladderOpenedAsTheTradeFails(const QString& op, bool reReadFails = false)
    {
        RetriedMatch m;
        ASSERT_NO_FATAL_FAILURE(retriedMatchInTheGrid(m));
        const QString orderPath = u"/data/order/"_s + m.placed;
        const int reads = test::requestsTo(venue.clob(), u"GET"_s, orderPath);
        constexpr int kFailingReads = 3;
        if (reReadFails)
            venue.faults().failNext(u"readOrder"_s, kFailingReads);
        failTheTradeDuringTheNextRead(op);
        m.ladder = moneylineLadder();
        ASSERT_TRUE(m.ladder);
        ASSERT_TRUE(spinUntil([&] { return !m.ladder.tab()->isPriming(); }, 15'000));
        ASSERT_EQ(venue.order(m.placed)->matched, Decimal()) << "the trade did not fail";
        ASSERT_TRUE(spinUntil([&] { return m.card->sizeRemainingText() == u"20"_s; }));
        if (reReadFails) {
            // The adapter did read the order again, and every read of it failed.
            ASSERT_TRUE(spinUntil(
                [&] { return test::requestsTo(venue.clob(), u"GET"_s, orderPath) > reads; }));
            EXPECT_LE(test::requestsTo(venue.clob(), u"GET"_s, orderPath), reads + kFailingReads);
        }
        expectAllRestingEverywhere(m);
    }
};

TEST_F(PolymarketJourney, FromLoginToARedeemedPosition)
{
    const QString signer =
        EthCrypto::deriveAddress(QString::fromLatin1(PolymarketVenue::kSignerKey));
    logIn();
    EXPECT_EQ(venue.signer(), signer);
    EXPECT_EQ(venue.refusedForAuth(), 0);
    // The account trades from the signer's deposit wallet, the one the relayer has deployed.
    const std::optional<StockAccount> account = services().session().current()->account();
    ASSERT_TRUE(account.has_value());
    EXPECT_EQ(account->id, venue.wallet());

    // The main window's browser lists the event and its two markets.
    auto* browser = mainViewModel<PolymarketMarketsViewModel>(u"PolymarketMarketsView"_s);
    ASSERT_NE(browser, nullptr);
    MarketNode* event = test::findInTree(*browser, QString::fromLatin1(PolymarketVenue::kEventName));
    ASSERT_NE(event, nullptr);
    QStringList expected{PolymarketVenue::moneylineId(), PolymarketVenue::totalsId()};
    expected.sort();
    EXPECT_EQ(test::marketsBelow(event), expected);

    // The two-team market in its depth grid: the books, then their changes, reach the rows.
    GridViewModel* grid = openGrid(PolymarketVenue::moneylineId());
    ASSERT_NE(grid, nullptr);
    ASSERT_EQ(grid->rows().size(), 2);
    EXPECT_EQ(grid->rows()[0]->title(), u"Alpha"_s);
    EXPECT_EQ(grid->rows()[1]->title(), u"Beta"_s);
    ASSERT_TRUE(spinUntil([&] { return gridShowsVenue(*grid); }))
        << cellTexts(*grid->row(alpha())).join(u", "_s).toStdString() << " | "
        << venue.marketChannel().allFrames().join(u"\n"_s).toStdString() << " | "
        << grid->row(alpha())->cells().size();
    venue.setLevel(alpha(), false, dec("0.4"), dec("60"));
    venue.setLevel(alpha(), false, dec("0.41"), dec("0"));
    venue.setLevel(beta(), true, dec("0.48"), dec("30"));
    ASSERT_TRUE(spinUntil([&] { return gridShowsVenue(*grid); }))
        << cellTexts(*grid->row(alpha())).join(u", "_s).toStdString();
    EXPECT_TRUE(gridWindowTexts().contains(u"24"_s)) << gridWindowTexts().join(u", "_s).toStdString();

    // A staged draft backs Alpha at the best odds: the venue receives exactly that order,
    // signed by the logged-in signer for its deposit wallet.
    DraftOrderViewModel* draft = stageBest(*grid, alpha(), StockSide::Back, u"5"_s);
    ASSERT_NE(draft, nullptr);
    const Decimal shownPrice = draft->price();
    EXPECT_EQ(shownPrice, dec("2.5"));
    await(grid->sendDraftAsync(draft));
    ASSERT_EQ(placeRequests(), 1);
    ASSERT_EQ(venue.orders().size(), 1) << gridToasts().join(u'\n').toStdString();
    const PolymarketVenue::Order placed = venue.orders().first();
    EXPECT_EQ(placed.conditionId, PolymarketVenue::moneylineId());
    EXPECT_EQ(placed.tokenId, alpha());
    EXPECT_EQ(placed.side, u"BUY"_s);
    EXPECT_EQ(placed.price, Decimal(1) / shownPrice);
    EXPECT_EQ(placed.size * placed.price, dec("5"));
    EXPECT_EQ(placed.recoveredSigner, signer);
    EXPECT_EQ(placed.maker, venue.wallet());
    ASSERT_TRUE(spinUntil([&] { return cardOf(*grid, placed.id) != nullptr; }));
    OwnOrderViewModel* card = cardOf(*grid, placed.id);
    EXPECT_TRUE(card->isCurrent());
    EXPECT_EQ(card->sizeRemainingText(), u"5"_s);
    EXPECT_TRUE(gridWindowTexts().contains(u"Current (1)"_s))
        << gridWindowTexts().join(u", "_s).toStdString();
    // The balance the main window shows follows the money the order holds.
    EXPECT_TRUE(spinUntil([&] { return shownAvailable().contains(u"995"_s); }, 15'000))
        << shownAvailable().toStdString();

    // The venue fills 2 of the 5 (5 shares at 0.4): a fill card of 2 on Alpha and its copy
    // on Beta (the same 5 shares laid at 1/0.6, 3 of money), the order keeps 3.
    venue.fill(placed.id, dec("5"));
    ASSERT_TRUE(spinUntil([&] { return grid->trades().size() == 2; }));
    QStringList fills;
    for (const TradeViewModel* trade : grid->trades())
        fills.append(trade->outcomeTitle() + u' ' + (trade->isBack() ? u"B "_s : u"L "_s) +
                     trade->priceText() + u' ' + trade->sizeText());
    fills.sort();
    EXPECT_EQ(fills, (QStringList{u"Alpha B 2.50 2"_s, u"Beta L 1.67 3"_s}));
    EXPECT_TRUE(spinUntil([&] { return card->sizeRemainingText() == u"3"_s; }))
        << card->sizeRemainingText().toStdString();

    // The Portfolio tab holds the position: the 5 shares of Alpha the 2 bought.
    OrdersViewModel* orders = portfolioTab();
    ASSERT_NE(orders, nullptr);
    const QList<StockPositionPtr>& positions = services().portfolio().positions();
    ASSERT_EQ(positions.size(), 1);
    EXPECT_EQ(positions.first()->marketId, PolymarketVenue::moneylineId());
    EXPECT_EQ(positions.first()->runnerId, alpha());
    EXPECT_EQ(positions.first()->size, dec("5"));
    EXPECT_EQ(positions.first()->value, dec("2"));
    EXPECT_EQ(orders->positionsCount(), u"1"_s);
    EXPECT_EQ(orders->positions()->allRows().first()->title(), u"Who wins, Alpha or Beta?"_s);
    // A positions read the venue fails, then one whose connection drops: the tab keeps its
    // position and its total, and says the read failed; the next read clears that.
    const QString total = orders->positions()->totalValue();
    EXPECT_FALSE(total.isEmpty());
    for (const bool dropped : {false, true}) {
        if (dropped)
            venue.faults().dropNext(u"positions"_s, 2);
        else
            venue.faults().failNext(u"positions"_s);
        orders->positions()->reload();
        ASSERT_TRUE(spinUntil([&] {
            return !orders->positions()->readFailure().isEmpty() &&
                   !orders->positions()->reloadCommand()->isRunning();
        }));
        EXPECT_EQ(orders->positions()->readFailure(), u"Failed to load positions"_s);
        EXPECT_EQ(services().portfolio().positions().size(), 1);
        EXPECT_EQ(orders->positions()->allRows().size(), 1);
        EXPECT_EQ(orders->positions()->totalValue(), total);
        EXPECT_EQ(orders->positionsCount(), u"1"_s);
        orders->positions()->reload();
        ASSERT_TRUE(spinUntil([&] { return orders->positions()->readFailure().isEmpty(); }));
        EXPECT_EQ(orders->positions()->totalValue(), total);
    }

    // Cancel the rest: the venue receives the cancel of that order, the card stops working.
    await(grid->cancelAsync(card));
    EXPECT_EQ(venue.cancels(), QStringList{placed.id});
    EXPECT_TRUE(venue.orders().first().cancelled);
    ASSERT_TRUE(spinUntil([&] { return !card->isWorking(); }));
    EXPECT_EQ(venue.orders().size(), 1);

    // Shares of the totals market bought earlier; the market settles on Yes. The Portfolio
    // tab offers the redeem, and the venue's relayer receives it.
    PolymarketVenue::Market& totals = venue.markets()[1];
    venue.hold(totals.tokens[0].id, dec("10"), dec("0.6"));
    venue.settle(totals.conditionId, totals.tokens[0].id);
    orders->positions()->reload();
    PositionRowViewModel* settled = nullptr;
    ASSERT_TRUE(spinUntil([&] {
        for (PositionRowViewModel* row : orders->positions()->allRows()) {
            if (row->marketId() == totals.conditionId)
                settled = row;
        }
        return settled && settled->canRedeem();
    }));
    orders->positions()->redeemCommand()->execute(QVariant::fromValue<QObject*>(settled));
    ASSERT_TRUE(spinUntil([&] { return !orders->positions()->redeemCommand()->isRunning(); },
                          15'000));
    ASSERT_EQ(venue.redeems().size(), 1);
    EXPECT_EQ(venue.redeems().first().conditionId, totals.conditionId);
    EXPECT_EQ(venue.redeems().first().recoveredSigner, signer);
    EXPECT_EQ(venue.redeems().first().paid, dec("10"));
    // The redeemed shares are gone from the tab once it has read the positions again.
    EXPECT_TRUE(spinUntil([&] {
        const QList<PositionRowViewModel*>& rows = orders->positions()->allRows();
        return std::none_of(rows.cbegin(), rows.cend(), [&](const PositionRowViewModel* row) {
            return row->marketId() == totals.conditionId;
        });
    }));
}

TEST_F(PolymarketJourney, OneClickOnTheLadder)
{
    logIn();
    // The ladder window, where the browser opens a market on a double click, on the engine
    // of the program's windows.
    QQmlEngine* engine = qmlEngine(mainWindow());
    ASSERT_NE(engine, nullptr);
    LadderWindow::registerIn(windows(), *engine, services());
    ASSERT_TRUE(await(services().marketOpener().openByIdAsync(PolymarketVenue::moneylineId(), true,
                                                              &cardToasts)))
        << cardToasts.shown.join(u'\n').toStdString();
    const StockMarketPtr market =
        await(services().session().current()->getMarketAsync(PolymarketVenue::moneylineId(), {}));
    ASSERT_NE(market, nullptr);
    auto* window = qobject_cast<LadderWindow*>(
        windows().marketWindow(WindowManager::MarketKind::Ladder, WindowManager::ladderKey(*market)));
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window->window()));
    LadderViewModel* ladder = window->events()->selected();
    ASSERT_TRUE(spinUntil([&] { return ladder && !ladder->isPriming(); }));
    OutcomeLadderColumn* column = ladder->column(alpha());
    ASSERT_NE(column, nullptr);
    const auto rung = [&](const char* odds) -> const LadderPriceRow& {
        const int row = column->rowOf(dec(odds));
        EXPECT_GE(row, 0) << odds;
        return column->rows().at(std::max(row, 0));
    };

    // The venue's book reaches the rungs: the asks at 0.4 are the layers' money at 2.5 (where
    // one backs), the bids at 0.39 the backers' money at 2.564103 (where one lays); then a
    // change.
    ASSERT_TRUE(spinUntil([&] {
        return rung("2.5").laySize() == dec("20") && rung("2.564103").backSize() == dec("39");
    })) << rung("2.5").laySize().toString().toStdString() << " / "
        << rung("2.564103").backSize().toString().toStdString();
    EXPECT_EQ(rung("2.5").backSize(), Decimal());
    venue.setLevel(alpha(), false, dec("0.4"), dec("70"));
    ASSERT_TRUE(spinUntil([&] { return rung("2.5").laySize() == dec("28"); }));

    // One click backs at 2.5 with the column's stake: the venue receives exactly that order,
    // signed by the logged-in signer, and the rung shows it.
    ladder->setOneClick(true);
    column->setStakeText(u"5"_s);
    column->backAt(column->rowOf(dec("2.5")));
    ASSERT_TRUE(spinUntil([&] { return venue.orders().size() == 1; }))
        << window->toasts()->toasts().size();
    const PolymarketVenue::Order placed = venue.orders().first();
    EXPECT_EQ(placeRequests(), 1);
    EXPECT_EQ(placed.tokenId, alpha());
    EXPECT_EQ(placed.side, u"BUY"_s);
    EXPECT_EQ(placed.price, dec("0.4"));
    EXPECT_EQ(placed.size * placed.price, dec("5"));
    EXPECT_EQ(placed.recoveredSigner, venue.signer());
    ASSERT_TRUE(spinUntil([&] { return rung("2.5").hasOwnBack(); }));
    EXPECT_EQ(rung("2.5").ownBack(), dec("5"));
    EXPECT_EQ(rung("2.5").ownBackOrderId(), placed.id);

    // Cancel from the rung: the venue receives the cancel, the rung clears.
    column->cancelBetRow(column->rowOf(dec("2.5")));
    ASSERT_TRUE(spinUntil([&] { return venue.cancels() == QStringList{placed.id}; }));
    EXPECT_TRUE(spinUntil([&] { return !rung("2.5").hasBet(); }));
    EXPECT_EQ(placeRequests(), 1);

    // An answer with a status the program does not know: the window says the send is
    // unconfirmed and the read-back of the own orders puts the venue's order on the rung.
    venue.faults().unknownStatusNext(u"order"_s);
    column->backAt(column->rowOf(dec("2.5")));
    ASSERT_TRUE(spinUntil([&] { return venue.orders().size() == 2; }));
    const auto unsure = [&] {
        return test::saidUnconfirmed(test::JourneyLadder::toastsOf(window));
    };
    ASSERT_TRUE(spinUntil(unsure)) << test::JourneyLadder::toastsOf(window).join(u'\n').toStdString();
    const QString second = venue.orders().last().id;
    ASSERT_TRUE(spinUntil([&] { return rung("2.5").ownBackOrderId() == second; }));
    EXPECT_EQ(rung("2.5").ownBack(), dec("5"));
    EXPECT_EQ(placeRequests(), 2);
}

TEST_F(PolymarketJourney, AMatchThatFailsToSettleIsTakenBackInEveryWindow)
{
    // A back of 5 at 2.5 from the grid: a buy of 12.5 shares at 0.40; the venue matches 5.
    GridBack back;
    ASSERT_NO_FATAL_FAILURE(backOf5FromTheGrid(back));
    GridViewModel* grid = back.grid;
    test::JourneyLadder& ladder = back.ladder;
    OutcomeLadderColumn* column = back.column;
    const int row = back.row;
    const QString placed = back.placed;
    OwnOrderViewModel* card = back.card;
    venue.fill(placed, dec("5"));
    ASSERT_TRUE(spinUntil([&] {
        return grid->trades().size() == 2 && column->trades().size() == 1 &&
               card->sizeRemainingText() == u"3"_s && column->hasPosition();
    }));
    EXPECT_EQ(column->profitIfWin(), dec("3"));
    EXPECT_EQ(column->profitIfLose(), dec("-2"));
    ASSERT_TRUE(spinUntil([&] {
        const QList<StockPositionPtr>& held = services().portfolio().positions();
        return held.size() == 1 && held.first()->size == dec("5");
    }));
    const QStringList gridBefore = gridToasts();
    const QStringList ladderBefore = ladder.toasts();

    // The trade fails to settle: the venue takes the match back, the whole stake rests.
    ASSERT_NO_FATAL_FAILURE(failTheTrade(*grid, *column, *card, placed, u"5"_s));
    EXPECT_TRUE(spinUntil([&] { return column->rows().at(row).betText() == u"5"_s; }));
    EXPECT_EQ(column->rows().at(row).backMatched(), Decimal());
    EXPECT_TRUE(spinUntil([&] { return ladder.fillCards(column).isEmpty(); }));
    // Each window tells the trader once.
    EXPECT_TRUE(spinUntil([&] { return tellsOnce(gridBefore, gridToasts()); }))
        << gridToasts().join(u'\n').toStdString();
    EXPECT_TRUE(tellsOnce(ladderBefore, ladder.toasts()))
        << ladder.toasts().join(u'\n').toStdString();
    // The Orders tab follows its next read: the venue holds no share, lists no fill.
    EXPECT_TRUE(spinUntil([&] {
        return services().portfolio().positions().isEmpty() &&
               services().portfolio().trades().isEmpty();
    }));

    // The order works on: a real match of all of it counts alone.
    venue.fill(placed, dec("12.5"));
    ASSERT_TRUE(spinUntil([&] {
        return grid->trades().size() == 2 && card->status() == StockOrderStatus::Matched &&
               column->trades().size() == 1;
    }));
    EXPECT_EQ(column->trades().first()->size(), dec("5"));
    EXPECT_TRUE(spinUntil([&] { return column->profitIfWin() == dec("7.5"); }))
        << column->profitIfWin().toString().toStdString();
    EXPECT_EQ(column->profitIfLose(), dec("-5"));
}

TEST_F(PolymarketJourney, AMatchInFullWhoseTradeReportWasLostRestsAgainWhenItFails)
{
    // A back of 5 at 2.5 from the grid (12.5 shares at 0.40), matched in full: the order's
    // update comes, the trade's own report is lost on the way.
    GridBack back;
    ASSERT_NO_FATAL_FAILURE(backOf5FromTheGrid(back));
    GridViewModel* grid = back.grid;
    OutcomeLadderColumn* column = back.column;
    const int row = back.row;
    const QString placed = back.placed;
    OwnOrderViewModel* card = back.card;
    venue.faults().loseNextTradeReport();
    venue.fill(placed, dec("12.5"));
    ASSERT_TRUE(spinUntil([&] { return card->status() == StockOrderStatus::Matched; }));
    EXPECT_TRUE(spinUntil([&] { return column->rows().at(row).betText() != u"5"_s; }));

    // The trade fails to settle: the venue holds nothing matched and the whole stake
    // resting. Every window shows it resting again, with no fill and no position.
    venue.failTrade(venue.tradeIds().first());
    ASSERT_EQ(venue.order(placed)->open(), dec("12.5"));
    ASSERT_TRUE(spinUntil([&] {
        return card->status() == StockOrderStatus::Unmatched && card->sizeRemainingText() == u"5"_s;
    })) << card->sizeRemainingText().toStdString();
    EXPECT_TRUE(card->isCurrent());
    EXPECT_TRUE(spinUntil([&] { return column->rows().at(row).betText() == u"5"_s; }));
    EXPECT_EQ(column->rows().at(row).backMatched(), Decimal());
    EXPECT_TRUE(grid->trades().isEmpty());
    EXPECT_TRUE(column->trades().isEmpty());
    EXPECT_FALSE(column->hasPosition());
    EXPECT_TRUE(spinUntil([&] { return services().portfolio().positions().isEmpty(); }));

    // The order works on: a real match of all of it counts once.
    venue.fill(placed, dec("12.5"));
    ASSERT_TRUE(spinUntil([&] {
        return card->status() == StockOrderStatus::Matched && column->trades().size() == 1;
    }));
    EXPECT_EQ(column->trades().first()->size(), dec("5"));
    EXPECT_TRUE(spinUntil([&] { return column->profitIfWin() == dec("7.5"); }))
        << column->profitIfWin().toString().toStdString();
}

TEST_F(PolymarketJourney, ARetriedMatchHeardLiveIsTakenBackInEveryWindowWhenItFails)
{
    retriedMatchThatFails(FirstHeard::Live);
}

TEST_F(PolymarketJourney, ARetriedMatchHeardByARejoinIsTakenBackInEveryWindowWhenItFails)
{
    retriedMatchThatFails(FirstHeard::ByARejoin);
}

TEST_F(PolymarketJourney, ARetriedMatchHeardAtLogInIsTakenBackInEveryWindowWhenItFails)
{
    retriedMatchThatFails(FirstHeard::AtLogIn);
}

// A read of the own orders begun before the venue took a match back never undoes it, in
// whichever window and for whatever made it read.
TEST_F(PolymarketJourney, ALadderOpenedAsATradeFailsShowsWhatTheVenueRestsWhenItsOrdersComeLate)
{
    ladderOpenedAsTheTradeFails(u"openOrders"_s);
}

TEST_F(PolymarketJourney, ALadderOpenedAsATradeFailsShowsWhatTheVenueRestsWhenItsTradesComeLate)
{
    ladderOpenedAsTheTradeFails(u"trades"_s);
}

// The venue takes the match back and the adapter cannot read the order again: what it knew,
// with the shares taken back resting again, is what every window shows.
TEST_F(PolymarketJourney, ATakeBackNotReadAgainEndsTheLadderAsTheVenueRestsWhenItsOrdersComeLate)
{
    ladderOpenedAsTheTradeFails(u"openOrders"_s, true);
}

TEST_F(PolymarketJourney, ATakeBackNotReadAgainEndsTheLadderAsTheVenueRestsWhenItsTradesComeLate)
{
    ladderOpenedAsTheTradeFails(u"trades"_s, true);
}

// A match the catch-up after a rejoin finds, whichever settlement step the channel tells of
// it while the catch-up reads the open orders: the read's figures of the order stand.
TEST_F(PolymarketJourney, ARejoinsMatchIsShownAsTheVenueHoldsItWhenItsTradeIsConfirmedMeanwhile)
{
    aMatchHeardByARejoinWhileItSettles(u"CONFIRMED"_s);
}

TEST_F(PolymarketJourney, ARejoinsMatchIsShownAsTheVenueHoldsItWhenItsTradeIsMinedMeanwhile)
{
    aMatchHeardByARejoinWhileItSettles(u"MINED"_s);
}

TEST_F(PolymarketJourney, ARejoinsMatchIsShownAsTheVenueHoldsItWithNothingToldMeanwhile)
{
    aMatchHeardByARejoinWhileItSettles(std::nullopt);
}

TEST_F(PolymarketJourney, TheReadAfterARejoinAnsweredAsATradeFailsKeepsItTakenBack)
{
    RetriedMatch m;
    ASSERT_NO_FATAL_FAILURE(retriedMatchInTheGrid(m));
    ASSERT_NO_FATAL_FAILURE(openTheLadderOn(m));

    // The market channel drops and comes back: both windows read their own orders again,
    // the first read's answer is on its way as the trade fails.
    failTheTradeDuringTheNextRead(u"openOrders"_s);
    QObject reads;
    bool landed = false;
    whenReadsLand(reads, 2, [&landed] { landed = true; });
    const int connections = venue.marketChannel().connectionCount();
    venue.dropMarketChannel();
    ASSERT_TRUE(
        spinUntil([&] { return venue.marketChannel().connectionCount() > connections; }, 20'000));
    ASSERT_TRUE(spinUntil([&] { return landed; }, 20'000));
    ASSERT_EQ(venue.order(m.placed)->matched, Decimal()) << "the trade did not fail";
    expectAllRestingEverywhere(m);
}

TEST_F(PolymarketJourney, TheReadAfterAnUnconfirmedSendAnsweredAsATradeFailsKeepsItTakenBack)
{
    RetriedMatch m;
    ASSERT_NO_FATAL_FAILURE(retriedMatchInTheGrid(m));
    ASSERT_NO_FATAL_FAILURE(openTheLadderOn(m));
    GridViewModel* grid = m.grid;

    // A back of 8 on Beta whose answer is lost: the grid reads its own orders, and the
    // trade fails while that read's answer is on its way.
    venue.faults().loseNext(u"order"_s);
    failTheTradeDuringTheNextRead(u"openOrders"_s);
    DraftOrderViewModel* draft = stageBest(*grid, beta(), StockSide::Back, u"8"_s);
    ASSERT_NE(draft, nullptr);
    await(grid->sendDraftAsync(draft)); // ends once the read is applied
    EXPECT_TRUE(test::saidUnconfirmed(gridToasts())) << gridToasts().join(u'\n').toStdString();
    ASSERT_EQ(venue.orders().size(), 2);
    ASSERT_EQ(venue.order(m.placed)->matched, Decimal()) << "the trade did not fail";
    expectAllRestingEverywhere(m);
    // The order whose answer was lost works in the grid as it rests at the venue.
    const PolymarketVenue::Order second = venue.orders().last();
    ASSERT_TRUE(spinUntil([&] { return cardOf(*grid, second.id) != nullptr; }));
    EXPECT_TRUE(cardOf(*grid, second.id)->isCurrent());
    EXPECT_EQ(cardOf(*grid, second.id)->sizeRemaining(), (second.open() * second.price).round(2));
}

/// What the venue does with a resting back of 20 at 2.5 (50 shares at 0.40) while the user
/// channel is down, and which of the reads after the rejoin fails once (a 503).
struct RejoinReadCase {
    const char* name;
    enum class Meanwhile { Lapse, MatchInPart, MatchInFull } meanwhile;
    const char* failing; ///< the venue's operation: "trades", "openOrders" or "readOrder"
};

class PolymarketRejoinRead : public PolymarketJourney,
                             public ::testing::WithParamInterface<RejoinReadCase> {};

// The channel drops, the venue lapses or matches the order meanwhile, and one read after the
// rejoin fails: the read is made again, and the grid, the ladder and the Portfolio end as the
// venue holds the order, with no other rejoin and no window opened again.
TEST_P(PolymarketRejoinRead, EveryWindowEndsAsTheVenueHoldsTheOrder)
{
    const RejoinReadCase& c = GetParam();
    using Meanwhile = RejoinReadCase::Meanwhile;
    RetriedMatch m;
    OutcomeLadderColumn* column = nullptr;
    ASSERT_NO_FATAL_FAILURE(backOf20InBoth(m, column));
    const QString op = QString::fromLatin1(c.failing);
    const QString path = op == u"trades"_s       ? u"/data/trades"_s
                         : op == u"openOrders"_s ? u"/data/orders"_s
                                                 : u"/data/order/"_s + m.placed;
    const int reads = test::requestsTo(venue.clob(), u"GET"_s, path);
    const int connections = venue.userChannel().connectionCount();
    venue.faults().failNext(op);
    venue.dropUserChannel();
    switch (c.meanwhile) {
    case Meanwhile::Lapse:
        venue.end(m.placed, fakes::VenueEnd::Lapse);
        break;
    case Meanwhile::MatchInPart:
        venue.fill(m.placed, dec("20"));
        break;
    case Meanwhile::MatchInFull:
        venue.fill(m.placed, dec("50"));
        break;
    }
    ASSERT_TRUE(
        spinUntil([&] { return venue.userChannel().connectionCount() > connections; }, 20'000));
    // The read failed once and was made again.
    ASSERT_TRUE(spinUntil(
        [&] { return test::requestsTo(venue.clob(), u"GET"_s, path) >= reads + 2; }, 20'000))
        << test::requestsTo(venue.clob(), u"GET"_s, path) - reads;
    if (c.meanwhile == Meanwhile::MatchInPart) {
        ASSERT_TRUE(spinUntil(
            [&] {
                return m.card->sizeRemainingText() == u"12"_s && m.grid->trades().size() == 2 &&
                       column->trades().size() == 1 && column->hasPosition();
            },
            20'000))
            << m.card->sizeRemainingText().toStdString() << " " << m.grid->trades().size();
        ASSERT_NO_FATAL_FAILURE(expectTheVenuesFiguresEverywhere(m));
        EXPECT_EQ(venue.userChannel().connectionCount(), connections + 1);
        return;
    }
    // Ended: nothing works any more in either window; a full match shows its fill and the
    // position, a lapse neither.
    const bool matched = c.meanwhile == Meanwhile::MatchInFull;
    const StockOrderStatus status =
        matched ? StockOrderStatus::Matched : StockOrderStatus::Cancelled;
    const auto ladderCardWorks = [&] {
        const QList<OwnOrderViewModel*> onLadder = column->orders();
        return std::any_of(onLadder.cbegin(), onLadder.cend(), [&](const OwnOrderViewModel* o) {
            return o->orderId() == m.placed && o->isWorking();
        });
    };
    const qsizetype fills = matched ? 1 : 0;
    ASSERT_TRUE(spinUntil(
        [&] {
            const int row = column->rowOf(dec("2.5"));
            return m.card->status() == status && !ladderCardWorks() && row >= 0 &&
                   column->rows().at(row).betText().isEmpty() &&
                   m.grid->trades().size() == 2 * fills && column->trades().size() == fills;
        },
        20'000))
        << enumName(m.card->status()).toStdString() << " "
        << m.card->sizeRemainingText().toStdString() << " grid fills " << m.grid->trades().size()
        << " ladder fills " << column->trades().size() << " ladder works " << ladderCardWorks();
    EXPECT_FALSE(m.card->isWorking());
    EXPECT_EQ(venue.order(m.placed)->open(), Decimal());
    EXPECT_EQ(column->hasPosition(), matched);
    EXPECT_EQ(column->profitIfWin(), matched ? dec("30") : Decimal());
    EXPECT_EQ(column->profitIfLose(), matched ? dec("-20") : Decimal());
    EXPECT_TRUE(spinUntil([&] {
        const QList<StockPositionPtr>& held = services().portfolio().positions();
        return matched ? held.size() == 1 && held.first()->size == dec("50") : held.isEmpty();
    })) << services().portfolio().positions().size();
    EXPECT_EQ(venue.userChannel().connectionCount(), connections + 1);
}

const RejoinReadCase kRejoinReadCases[] = {
    {"LapsedTradesFail", RejoinReadCase::Meanwhile::Lapse, "trades"},
    {"LapsedOpenOrdersFail", RejoinReadCase::Meanwhile::Lapse, "openOrders"},
    {"LapsedOrderReadFails", RejoinReadCase::Meanwhile::Lapse, "readOrder"},
    {"MatchedInPartTradesFail", RejoinReadCase::Meanwhile::MatchInPart, "trades"},
    {"MatchedInPartOpenOrdersFail", RejoinReadCase::Meanwhile::MatchInPart, "openOrders"},
    {"MatchedInFullTradesFail", RejoinReadCase::Meanwhile::MatchInFull, "trades"},
    {"MatchedInFullOpenOrdersFail", RejoinReadCase::Meanwhile::MatchInFull, "openOrders"},
    {"MatchedInFullOrderReadFails", RejoinReadCase::Meanwhile::MatchInFull, "readOrder"},
};

INSTANTIATE_TEST_SUITE_P(, PolymarketRejoinRead, ::testing::ValuesIn(kRejoinReadCases),
                         [](const ::testing::TestParamInfo<RejoinReadCase>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(PolymarketJourney, TheChannelAndTheAnswersGoWrong)
{
    struct Variation {
        const char* name;
        std::function<void(PolymarketVenue&)> fault;
        bool sends;
        bool answerLost;
    };
    const QString beta = venue.markets()[0].tokens[1].id;
    const Variation variations[] = {
        {"MarketChannelDropsAndRejoins",
         [beta](PolymarketVenue& v) {
             v.dropMarketChannel();
             v.setLevelQuietly(beta, true, dec("0.48"), dec("0"));
             v.setLevelQuietly(beta, true, dec("0.47"), dec("25"));
         },
         false, false},
        {"AnswerHeld", [](PolymarketVenue& v) { v.faults().holdNext(u"order"_s, 1500); }, true,
         false},
        {"AnswerLost", [](PolymarketVenue& v) { v.faults().loseNext(u"order"_s); }, true, true},
        // An answer whose status the program does not know leaves it as unsure as a lost one.
        {"AnswerStatusUnknown",
         [](PolymarketVenue& v) { v.faults().unknownStatusNext(u"order"_s); }, true, true},
    };
    logIn();
    GridViewModel* grid = openGrid(PolymarketVenue::moneylineId());
    ASSERT_NE(grid, nullptr);
    ASSERT_TRUE(spinUntil([&] { return gridShowsVenue(*grid); }));
    for (const Variation& v : variations) {
        SCOPED_TRACE(v.name);
        const qsizetype placed = venue.orders().size();
        const int requests = placeRequests();
        const int connections = venue.marketChannel().connectionCount();
        v.fault(venue);
        if (!v.sends) {
            ASSERT_TRUE(spinUntil(
                [&] { return venue.marketChannel().connectionCount() > connections; }, 20'000));
            ASSERT_TRUE(spinUntil([&] { return gridShowsVenue(*grid); }))
                << cellTexts(*grid->row(beta)).join(u", "_s).toStdString();
            continue;
        }
        DraftOrderViewModel* draft = stageBest(*grid, beta, StockSide::Back, u"8"_s);
        ASSERT_NE(draft, nullptr);
        await(grid->sendDraftAsync(draft));
        // One post, never a second: a lost answer is not sent again.
        EXPECT_EQ(placeRequests(), requests + 1);
        ASSERT_EQ(venue.orders().size(), placed + 1);
        const PolymarketVenue::Order& order = venue.orders().last();
        EXPECT_EQ(order.tokenId, beta);
        EXPECT_EQ(order.size * order.price, dec("8"));
        // Only a lost answer leaves the window unsure: it says so and reads the own orders
        // back, which bring the order's card.
        EXPECT_EQ(test::saidUnconfirmed(gridToasts()), v.answerLost)
            << gridToasts().join(u'\n').toStdString();
        ASSERT_TRUE(spinUntil([&] { return cardOf(*grid, order.id) != nullptr; }))
            << gridToasts().join(u'\n').toStdString();
        EXPECT_TRUE(cardOf(*grid, order.id)->isWorking());
        EXPECT_EQ(placeRequests(), requests + 1);
    }
}

TEST_F(PolymarketJourney, TheChannelRunsAheadOfTheAnswer)
{
    struct Variation {
        const char* name;
        const char* shares; ///< matched at the venue before the placement is answered
        const char* left;   ///< of the 5 placed at 0.4 (12.5 shares)
        bool dropChannel;   ///< the user channel drops first, so only the rejoin tells
    };
    const Variation variations[] = {
        {"TwoOfFiveFilledFirst", "5", "3", false},
        {"MatchedInFullFirst", "12.5", "0", false},
        {"FilledWhileTheChannelIsDown", "5", "3", true},
    };
    logIn();
    GridViewModel* grid = nullptr;
    test::JourneyLadder ladder;
    ASSERT_NO_FATAL_FAILURE(openMoneyline(grid, ladder));
    OutcomeLadderColumn* column = ladder.column(alpha());
    ASSERT_NE(column, nullptr);
    for (const Variation& v : variations) {
        SCOPED_TRACE(v.name);
        const qsizetype gridFills = grid->trades().size();
        const qsizetype ladderFills = column->trades().size();
        const int connections = venue.userChannel().connectionCount();
        venue.faults().holdNext(u"order"_s, 800);
        venue.faults().beforeAnswer(u"order"_s, [this, v] {
            if (v.dropChannel)
                venue.dropUserChannel();
            venue.fill(venue.orders().last().id, dec(v.shares));
        });
        DraftOrderViewModel* draft = stageBest(*grid, alpha(), StockSide::Back, u"5"_s);
        ASSERT_NE(draft, nullptr);
        await(grid->sendDraftAsync(draft));
        if (v.dropChannel) {
            ASSERT_TRUE(spinUntil(
                [&] { return venue.userChannel().connectionCount() > connections; }, 20'000));
        }
        const PolymarketVenue::Order order = venue.orders().last();
        expectRunAhead(*grid, *column, order.id, dec(v.left), gridFills, ladderFills, 2);
        EXPECT_FALSE(test::saidUnconfirmed(gridToasts())) << gridToasts().join(u'\n').toStdString();
    }
}

TEST_F(PolymarketDayIsolated, ADayOfMatchesThatFailToSettleAgreesWithTheVenue)
{
    runDay(20261224, 120, {}, test::monkey::TraderDay::Mix::Failures);
}

// Matches whose settlement the venue tries again, heard live or by a catch-up, confirmed or
// failed later: every window shows what the venue counts, throughout.
TEST_F(PolymarketDayIsolated, ADayOfRetriedMatchesAgreesWithTheVenue)
{
    runDay(20261225, 120, {}, test::monkey::TraderDay::Mix::Retries);
}

// Days that once failed, shrunk to the steps that showed the fault.
TEST_F(PolymarketDayIsolated, AnOrderCancelledWhileTheUserChannelIsDownEndsInEveryWindow)
{
    // A one-click order, the user channel dropped, the order moved from the ladder: the
    // catch-up after the channel came back listed only what rests, so the grid kept the
    // cancelled order working (and the ladder its copy on the other outcome).
    runDay(20261219, 200, {75, 77, 78});
}

TEST_F(PolymarketDayIsolated, AReadAnsweredLateBringsBackNoCancelledOrder)
{
    // A lost placement answer made the ladder read the own orders; the read came back late,
    // after the grid had cancelled the order and the channel had said so, and put the order
    // back to work on the ladder.
    runDay(20261219, 300, {213, 214, 216, 218, 222, 223});
}

TEST_F(PolymarketDayIsolated, AFillBeforeTheAnswerWhileTheUserChannelRejoinsIsTheOwnOrders)
{
    // The venue matched a one-click order before answering it while the user channel came
    // back: the catch-up read of the trades booked the maker fill on the taker's order, so
    // both windows kept the matched order working.
    runDay(779, 2000, {52, 53, 54});
}

/// The loopback venue as the race journeys see it, on one token: its backs and lays, in the
/// stakes the token's ladder column counts.
test::RaceVenue raceVenue(PolymarketVenue& venue, const QString& tokenId)
{
    test::RaceVenue out;
    out.orderCount = [&venue] { return venue.orders().size(); };
    out.newestId = [&venue] { return venue.orders().last().id; };
    // A back buys the outcome's shares. A lay sells held shares, or, where too few are held,
    // buys the other outcome's: s shares at q are a lay of s x (1 - q) on this one.
    QString other;
    for (const PolymarketVenue::Market& m : venue.markets()) {
        for (const PolymarketVenue::Token& t : m.tokens) {
            if (t.id == tokenId && m.tokens.size() == 2)
                other = m.tokens[0].id == tokenId ? m.tokens[1].id : m.tokens[0].id;
        }
    }
    out.held = [&venue, tokenId, other](qsizetype first, StockSide side) {
        test::HeldStake held;
        for (qsizetype i = first; i < venue.orders().size(); ++i) {
            const PolymarketVenue::Order& order = venue.orders()[i];
            Decimal per;
            if (side == StockSide::Back && order.tokenId == tokenId && order.side == u"BUY"_s)
                per = order.price;
            else if (side == StockSide::Lay && order.tokenId == tokenId && order.side == u"SELL"_s)
                per = order.price;
            else if (side == StockSide::Lay && order.tokenId == other && order.side == u"BUY"_s)
                per = Decimal(1) - order.price;
            else
                continue;
            held.matched += order.matched * per;
            held.open += order.open() * per;
            if (order.open().sign() > 0)
                held.working.append(order.id);
        }
        return held;
    };
    const auto shares = [&venue, tokenId](const QString& id, const Decimal& stake) {
        const PolymarketVenue::Order* order = venue.order(id);
        if (!order)
            return Decimal();
        return stake / (order->tokenId == tokenId ? order->price : Decimal(1) - order->price);
    };
    out.match = [&venue, shares](const QString& id, const Decimal& stake) {
        venue.fill(id, shares(id, stake));
    };
    out.matchBeforeCancel = [&venue, shares](const QString& id, const Decimal& stake) {
        const Decimal matched = shares(id, stake);
        venue.faults().beforeWork(u"cancel"_s, [&venue, id, matched] { venue.fill(id, matched); });
    };
    out.end = [&venue](const QString& id) { venue.end(id, fakes::VenueEnd::Lapse); };
    out.endBeforeCancel = [&venue](const QString& id) {
        venue.endAsNextCancelArrives(id, fakes::VenueEnd::OtherClient);
    };
    out.dropStream = [&venue] { venue.dropUserChannel(); };
    out.takeBackMatchBeforeCancel = [&venue](const QString&) {
        venue.faults().beforeWork(u"cancel"_s,
                                  [&venue] { venue.failTrade(venue.tradeIds().last()); });
    };
    // The venue names the order it cancelled, never how much: the adapter's read tells it.
    // Reads of the order fail from the cancel on, the one the channel's word of the cancel
    // may start first among them.
    out.cancelTellsNoSize = [&venue](const QString&) {
        venue.faults().beforeWork(u"cancel"_s,
                                  [&venue] { venue.faults().failNext(u"readOrder"_s, 2); });
    };
    return out;
}

TEST_F(PolymarketJourney, AMoveOfAnOrderTheVenueEndedPlacesNothing)
{
    logIn();
    test::JourneyLadder ladder = moneylineLadder();
    ASSERT_TRUE(ladder);
    const struct {
        const char* name;
        int token;
        test::VenueEnds when;
    } cases[] = {
        {"cancelled by another client as the cancel arrives", 0,
         test::VenueEnds::AsTheCancelArrives},
        {"cancelled while the user channel was down", 1, test::VenueEnds::WhileTheStreamIsDown}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString token = venue.markets()[0].tokens[c.token].id;
        OutcomeLadderColumn* column = nullptr;
        Decimal to;
        toMoveFrom25(ladder, token, column, to);
        if (HasFatalFailure())
            return;
        test::moveOfAnOrderTheVenueEnded(ladder, column, raceVenue(venue, token), dec("2.5"), to,
                                         c.when);
    }
}

TEST_F(PolymarketJourney, AMoveThatRacesTheVenuesMatchResendsOnlyWhatItsCancelTookOff)
{
    // The venue answers such a cancel "already canceled or matched", never how much: the
    // adapter reads the order for what its cancel took before the window sends anything.
    logIn();
    test::JourneyLadder ladder = moneylineLadder();
    ASSERT_TRUE(ladder);
    const struct {
        const char* name;
        int token;
        const char* matched;
    } cases[] = {{"2 of 5 matched as the cancel arrives", 0, "2"},
                 {"all 5 matched as the cancel arrives", 1, "5"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString token = venue.markets()[0].tokens[c.token].id;
        OutcomeLadderColumn* column = nullptr;
        Decimal to;
        toMoveFrom25(ladder, token, column, to);
        if (HasFatalFailure())
            return;
        test::moveRacingTheMatch(ladder, column, raceVenue(venue, token), dec("2.5"), to, dec("5"),
                                 dec(c.matched));
    }
}

TEST_F(PolymarketJourney, AMoveWhoseCancelMeetsAFailureAtTheVenueTellsWhatItDid)
{
    // A back of 5 at 2.5, 2 of it matched (the card shows 3 left), is dragged as that trade
    // fails to settle: the cancel takes all 5, and all 5 go again. A back whose cancel takes
    // it while the venue's reads of the order fail: nothing goes again, and the trader is
    // told it left the book.
    logIn();
    test::JourneyLadder ladder = moneylineLadder();
    ASSERT_TRUE(ladder);
    using Step = std::function<void(OutcomeLadderColumn*, const test::RaceVenue&, const Decimal&)>;
    const struct {
        const char* name;
        int token;
        Step step;
    } cases[] = {
        {"the match fails as the cancel arrives", 0,
         [&](OutcomeLadderColumn* column, const test::RaceVenue& race, const Decimal& to) {
             test::moveWhoseMatchFailsAsItsCancelArrives(ladder, column, race, dec("2.5"), to,
                                                         dec("5"), dec("2"));
         }},
        {"the order cannot be read after its cancel", 1,
         [&](OutcomeLadderColumn* column, const test::RaceVenue& race, const Decimal& to) {
             test::moveWhoseCancelTellsNoSize(ladder, column, race, dec("2.5"), to);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString token = venue.markets()[0].tokens[c.token].id;
        OutcomeLadderColumn* column = nullptr;
        Decimal to;
        toMoveFrom25(ladder, token, column, to);
        if (HasFatalFailure())
            return;
        c.step(column, raceVenue(venue, token), to);
    }
}

TEST_F(PolymarketJourney, AGreenUpWhoseRestingHedgeFillsInPartAsItIsReplacedHedgesOnce)
{
    greenUpRacingTheMatch([](const Decimal&) { return Decimal(2); });
}

TEST_F(PolymarketJourney, AGreenUpWhoseRestingHedgeMatchedInFullBeforeItsReplacementSendsNothing)
{
    // Not even an order made of what the venue's shares round to in money.
    greenUpRacingTheMatch([](const Decimal& hedged) { return hedged; });
}

TEST_F(PolymarketJourney, TwoGreenUpClicksWhileTheFirstIsUnansweredSendOneHedge)
{
    logIn();
    test::JourneyLadder ladder = moneylineLadder();
    ASSERT_TRUE(ladder);
    OutcomeLadderColumn* column = ladder.column(alpha());
    ASSERT_NE(column, nullptr);
    int greenRung = -1;
    backMatched(ladder, column, greenRung);
    if (HasFatalFailure())
        return;

    // The green-up's answer is held: a second click meanwhile sends nothing and says so.
    venue.faults().holdNext(u"order"_s, 1500);
    ASSERT_TRUE(ladder.click(column, greenRung, test::RungCell::Green));
    ASSERT_TRUE(spinUntil([&] { return venue.orders().size() == 2; }));
    EXPECT_TRUE(column->isGreening());
    ASSERT_TRUE(ladder.click(column, greenRung, test::RungCell::Green));
    EXPECT_TRUE(spinUntil([&] { return !column->isGreening(); }, 15'000));
    EXPECT_EQ(placeRequests(), 2);
    EXPECT_EQ(venue.orders().size(), 2);
    EXPECT_TRUE(ladder.toasts().join(u'\n').contains(u"Green-up on its way"_s))
        << ladder.toasts().join(u'\n').toStdString();
    EXPECT_TRUE(column->drafts().isEmpty());
}

TEST_F(PolymarketJourney, GreenUpsOnBothTeamsWhileTheFirstIsUnansweredLevelOnce)
{
    // Both teams' columns show one position: a green-up on the second team while the
    // first's answer is out must not hedge it again, nor cancel the first hedge for nothing.
    logIn();
    test::JourneyLadder ladder = moneylineLadder();
    ASSERT_TRUE(ladder);
    OutcomeLadderColumn* first = ladder.column(alpha());
    OutcomeLadderColumn* second = ladder.column(beta());
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    // A back of 5 at 2.5 matched in full: +7.50 / -5.00.
    int greenRung = -1;
    backMatched(ladder, first, greenRung);
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(spinUntil([&] {
        for (int i = 0; i < second->rows().count(); ++i) {
            if (second->rows().at(i).hasGreen())
                return true;
        }
        return false;
    }));
    int otherRung = -1;
    for (int i = 0; i < second->rows().count() && otherRung < 0; ++i) {
        if (second->rows().at(i).hasGreen() && second->rows().at(i).price() > Decimal(1))
            otherRung = i;
    }
    ASSERT_GE(otherRung, 0);

    venue.faults().holdNext(u"order"_s, 1500);
    ASSERT_TRUE(ladder.click(first, greenRung, test::RungCell::Green));
    ASSERT_TRUE(spinUntil([&] { return venue.orders().size() == 2; }));
    ASSERT_TRUE(ladder.click(second, otherRung, test::RungCell::Green));
    ASSERT_TRUE(spinUntil([&] { return !first->isGreening() && !second->isGreening(); }, 15'000));
    spinUntil([] { return false; }, 300);

    // One hedge works at the venue; filled, it levels the position to within what a cent of
    // its stake is worth at its price (the column sizes a green-up to the cent).
    QStringList working;
    for (const PolymarketVenue::Order& order : venue.orders()) {
        if (order.open().sign() > 0)
            working.append(order.id);
    }
    ASSERT_EQ(working.size(), 1) << ladder.toasts().join(u'\n').toStdString();
    venue.fill(working.first(), venue.order(working.first())->open());
    EXPECT_TRUE(spinUntil([&] {
        return first->hasPosition() && (first->profitIfWin() - first->profitIfLose()).abs() <=
                                           dec("0.01") * first->rows().at(greenRung).price();
    })) << first->profitIfWin().toString().toStdString()
        << " / " << first->profitIfLose().toString().toStdString() << "\n"
        << ladder.toasts().join(u'\n').toStdString();
}

} // namespace
} // namespace vexlane
