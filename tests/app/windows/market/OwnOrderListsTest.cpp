// The own-order lists of a market window on their own, over a FakeStock and plain reports:
// how each card is filed, fills shown once, the own-state load and what it settles, the
// re-read after a link drop, and a second window's filing followed.
#include <gtest/gtest.h>

#include <QAbstractItemModelTester>

#include "MarketWindowFixture.h"
#include "app/views/cards/DraftOrderViewModel.h"
#include "app/views/cards/OwnOrderViewModel.h"
#include "app/views/cards/TradeViewModel.h"
#include "app/windows/market/OwnOrderLists.h"
#include "polymarket/stock/PolymarketMarket.h"
#include "polymarket/stock/PolymarketRunner.h"

using namespace Qt::StringLiterals;

namespace vexlane {
namespace {

using fakes::FakeCall;
using test::await;
using test::dec;

// Price and size are fixed at 2 and 10, so a test varies only id, status, remaining and outcome.
// Nothing ties remaining to status here: the caller passes a matching pair, such as
// PartiallyMatched with "4". The default outcome r0 has to be a runner of the fixture's market,
// since the belongsHere hook looks it up there.
OwnOrderReport listedOrder(const QString& id, StockOrderStatus status, const char* remaining,
                           const QString& outcome = u"r0"_s)
{
    OwnOrderReport report;
    report.source = OwnOrderReport::Source::Given;
    report.id = id;
    report.outcomeId = outcome;
    report.side = StockSide::Back;
    report.status = status;
    report.price = dec("2");
    report.size = dec("10");
    report.remaining = dec(remaining);
    return report;
}

// The stream's counterpart of listedOrder: the same size of 10, but for applyOrder rather than for
// the book. yesUpdate builds on it and replaces the runner.
StockOrderUpdate listedUpdate(const QString& id, StockOrderStatus status, const char* remaining)
{
    return test::orderUpdate(id, status, "10", remaining);
}

// Every call makes a new trade, so a test can change the runner of one fill afterwards without
// touching another.
StockTradePtr listedFill(const QString& id, const QString& orderId, const char* size)
{
    auto t = std::make_shared<StockTrade>();
    t->id = id;
    t->orderId = orderId;
    t->marketId = u"m1"_s;
    t->runnerId = u"r0"_s;
    t->side = StockSide::Back;
    t->price = dec("2");
    t->size = dec(size);
    return t;
}

// The hooks of the lists under test capture this fixture and read its members when they are
// called. A test can therefore swap stock or flip details and closed after the lists are built,
// and see the effect. What the lists tell their window ends up in journal and toasts.
class OwnOrderListsTest : public ::testing::Test {
protected:
    OwnOrderListsTest()
        : stock(std::make_shared<StockAdapter<fakes::FakeStock>>(StockType::Betfair))
    {
    }

    // Builds lists over a given market and owner with the fixture's shared fakes, so lists made
    // here all write to the same journal, sounds and toasts. The lists keep a pointer to the
    // owner, which is why each test declares its QObject before the lists: locals are destroyed in
    // reverse order.
    std::unique_ptr<OwnOrderLists> make(StockMarketPtr of, QObject& owner)
    {
        // A second reference taken before the market is moved into the constructor. The
        // belongsHere hook needs it, as the parameter may already be empty by the time the hook is
        // built in the same call.
        const StockMarketPtr held = of;
        return std::make_unique<OwnOrderLists>(
            std::move(of), &owner,
            [](const Decimal& size, const Decimal& price) { return size * (price - Decimal(1)); },
            ownState, balance, sounds, Loc::instance(), clock, QTimeZone(2 * 3600),
            OwnOrderLists::Hooks{
                .stock = [this] { return std::static_pointer_cast<IStock>(stock); },
                .belongsHere =
                    [held](const QString& id) { return !id.isEmpty() && held->runner(id); },
                .titleFor =
                    [](const QString& id, const std::optional<QString>& fallback) {
                        // Without a fallback title the id in capitals stands in, so r1 becomes
                        // "R1". The draft test checks exactly that.
                        return fallback && !fallback->isEmpty() ? *fallback : id.toUpper();
                    },
                .showsDetail = [this] { return details; },
                .recompute = [this](const QString& id) { journal.append(u"recompute "_s + id); },
                .syncOrderCard =
                    [this](OwnOrderViewModel* card, bool show) {
                        // Written as "sync <id> on" or "sync <id> off". A copy on the opposite
                        // outcome has its own id ending in "~", so the journal tells the two cards
                        // apart.
                        journal.append(u"sync "_s + card->orderId() +
                                       (show ? u" on"_s : u" off"_s));
                    },
                .tradeAdded =
                    [this](TradeViewModel* card) { journal.append(u"fill "_s + card->tradeId()); },
                .tradeRemoved =
                    [this](TradeViewModel* card) {
                        journal.append(u"unfill "_s + card->tradeId());
                    },
                .closed = [this] { return closed; },
                .sending = {},
                .notify = [this](NotificationType type, const QString& title,
                                 const QString& body) { toasts.show(type, title, body); }});
    }

    void SetUp() override
    {
        // Made here rather than in the constructor, so that a test body starts with lists nothing
        // has been applied to and which are still priming.
        lists = make(market, owner);
        // A model tester listens to its model's signals and checks that row changes are announced
        // consistently while a test runs. Only the fixture's own lists are watched this way; lists
        // a test makes for itself are not.
        testers.push_back(std::make_unique<QAbstractItemModelTester>(lists->currentOrdersModel()));
        testers.push_back(
            std::make_unique<QAbstractItemModelTester>(lists->unacceptedOrdersModel()));
        testers.push_back(std::make_unique<QAbstractItemModelTester>(lists->tradesModel()));
        testers.push_back(std::make_unique<QAbstractItemModelTester>(lists->draftsModel()));
    }

    // Keeps the order of the cards, so comparing the result with a list also checks the sorting.
    QStringList ids(const QList<OwnOrderViewModel*>& cards) const
    {
        QStringList out;
        for (const OwnOrderViewModel* card : cards)
            out.append(card->orderId());
        return out;
    }

    QStringList fillIds() const
    {
        QStringList out;
        for (const TradeViewModel* card : lists->trades())
            out.append(card->tradeId());
        return out;
    }

    // Fetched through the stock hook on each call, so the table tests can put a new fake here for
    // every case.
    std::shared_ptr<fakes::FakeStock> stock;
    test::ScriptedOwnState ownState;
    test::CountingBalance balance;
    test::CountingSounds sounds;
    test::RecordingToasts toasts;
    // Stands at a fixed moment, so nothing in these tests depends on the real date.
    FakeClock clock{QDateTime(QDate(2024, 6, 1), QTime(12, 0), Qt::UTC)};
    StockMarketPtr market = test::threeWayMarket();
    QObject owner;
    bool details = false;
    // Stands for the window being closed; the link test sets it to show that a closed window reads
    // nothing more.
    bool closed = false;
    // What the hooks were told, in the order they were called. Tests clear it when earlier entries
    // would blur what they check.
    QStringList journal;
    std::unique_ptr<OwnOrderLists> lists;
    // Declared after lists, so the testers go first and never outlive the lists whose models they
    // watch.
    std::vector<std::unique_ptr<QAbstractItemModelTester>> testers;
};

// Each status goes in as the first report of a new order, so this covers where a card is filed at
// once, not how it moves. Matched and cancelled orders belong to neither list.
TEST_F(OwnOrderListsTest, EachCardIsFiledByItsStatus)
{
    struct Case {
        const char* name;
        StockOrderStatus status;
        const char* remaining;
        bool current;
        bool unaccepted;
    };
    const Case cases[] = {
        {"pending", StockOrderStatus::Pending, "10", false, true},
        {"resting", StockOrderStatus::Unmatched, "10", true, false},
        {"partly matched", StockOrderStatus::PartiallyMatched, "4", true, false},
        {"failed", StockOrderStatus::Failed, "0", false, true},
        {"matched", StockOrderStatus::Matched, "0", false, false},
        {"cancelled", StockOrderStatus::Cancelled, "0", false, false},
    };
    // Ids follow the table: o1 is pending, o2 resting, o3 partly matched, o4 failed. The
    // expectations after the loop rely on that order.
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString id = u"o"_s + QString::number(++n);
        // Every case recomputes r0, so without clearing, an entry of the previous case would
        // satisfy the check below.
        journal.clear();
        lists->book().apply(listedOrder(id, c.status, c.remaining));
        EXPECT_EQ(ids(lists->currentOrders()).contains(id), c.current);
        EXPECT_EQ(ids(lists->unacceptedOrders()).contains(id), c.unaccepted);
        const bool shown = c.current || c.unaccepted;
        // A card that goes into neither list is still synced, with "off", so its column is told
        // not to show it.
        EXPECT_TRUE(journal.contains(u"sync "_s + id + (shown ? u" on"_s : u" off"_s)));
        EXPECT_TRUE(journal.contains(u"recompute r0"_s));
    }
    // Newest first, and a card that ends leaves its list.
    EXPECT_EQ(ids(lists->currentOrders()), (QStringList{u"o3"_s, u"o2"_s}));
    // A second report for a known id moves the existing card: o2 leaves the current list, and the
    // unaccepted list stays as it was.
    lists->book().apply(listedOrder(u"o2"_s, StockOrderStatus::Cancelled, "0"));
    EXPECT_EQ(ids(lists->currentOrders()), QStringList{u"o3"_s});
    EXPECT_EQ(ids(lists->unacceptedOrders()), (QStringList{u"o4"_s, u"o1"_s}));
}

// An order on one outcome of a two-sided market also gets a copy on the opposite one, with the
// order's id plus "~". The copy is synced to its column but kept out of currentOrders, or the user
// would see one order twice.
TEST_F(OwnOrderListsTest, ACopyOnTheOtherOutcomeIsShownOnItsColumnButNotListed)
{
    auto poly = std::make_shared<PolymarketMarket>();
    poly->id = u"m1"_s;
    // Each runner names the other as its opposite. That link is what gives the order on yes its
    // copy on no.
    poly->setRunners({std::make_shared<PolymarketRunner>(u"yes"_s, u"Yes"_s, u"no"_s),
                      std::make_shared<PolymarketRunner>(u"no"_s, u"No"_s, u"yes"_s)});
    QObject polyOwner;
    const std::unique_ptr<OwnOrderLists> polyLists = make(poly, polyOwner);
    polyLists->book().apply(listedOrder(u"p1"_s, StockOrderStatus::Unmatched, "10", u"yes"_s));
    EXPECT_EQ(ids(polyLists->currentOrders()), QStringList{u"p1"_s});
    EXPECT_TRUE(journal.contains(u"sync p1 on"_s));
    EXPECT_TRUE(journal.contains(u"sync p1~ on"_s));
}

TEST_F(OwnOrderListsTest, AFillIsShownOnceWhateverBringsIt)
{
    OwnState state;
    state.trades = {listedFill(u"t1"_s, u"o1"_s, "4"), listedFill(u"elsewhere"_s, u"o9"_s, "1")};
    // A runner this market does not have: belongsHere answers false for it, so the load must pass
    // the fill over.
    state.trades.last()->runnerId = u"not-here"_s;
    ownState.state = std::make_shared<OwnState>(state);
    details = true;
    await(lists->loadOwnStateAsync());
    EXPECT_EQ(fillIds(), QStringList{u"t1"_s});

    // The figures agree: t1 and t2 of 4 each leave 2 of the 10.
    StockOrderUpdate update = listedUpdate(u"o1"_s, StockOrderStatus::Unmatched, "2");
    // t1 is already shown from the load and must not get a second card. t2 is new and names no
    // side, so its card has to take the side from the order.
    update.fills = {{u"t1"_s, true, false, StockSide::Back, dec("2"), dec("4"), Decimal(), {}},
                    {u"t2"_s, true, false, std::nullopt, dec("2"), dec("4"), Decimal(), {}}};
    lists->applyOrder(update);
    lists->applyOrder(update); // the stream repeats itself
    EXPECT_EQ(fillIds(), (QStringList{u"t2"_s, u"t1"_s}));
    // The update was applied twice, yet the hook heard of t2 once. Checking the list alone would
    // miss a card that was removed and added again.
    EXPECT_EQ(journal.count(u"fill t2"_s), 1);
    const TradeViewModel* newest = lists->trades().first();
    EXPECT_EQ(newest->side(), StockSide::Back); // the order's side where the fill names none
    EXPECT_TRUE(newest->showsStake());
    // The runner keeps fills of its own, and they too must hold t1 and t2 once each.
    EXPECT_EQ(market->runner(u"r0"_s)->trades().size(), 2);
}

// Always order p1 on yes, so the updates built from it in one test describe successive states of a
// single order.
StockOrderUpdate yesUpdate(StockOrderStatus status, const char* remaining)
{
    StockOrderUpdate update = listedUpdate(u"p1"_s, status, remaining);
    update.runnerId = u"yes"_s;
    return update;
}

// The remaining size and the fill's size are given separately, and the caller keeps them in step:
// after a first fill of 4, remaining is "6".
StockOrderUpdate yesFill(const QString& tradeId, StockOrderStatus status, const char* remaining,
                         const char* size)
{
    StockOrderUpdate update = yesUpdate(status, remaining);
    update.fills = {{tradeId, true, false, StockSide::Back, dec("2"), dec(size), Decimal(), {}}};
    return update;
}

// An update that takes fills back. Status Pending stands for a withdrawal whose order figures
// could not be read; the lists then have to work out the order's new state themselves.
StockOrderUpdate yesWithdrawal(StockOrderStatus status, const char* remaining,
                               QStringList tradeIds = {u"t1"_s})
{
    StockOrderUpdate update = yesUpdate(status, remaining);
    // With figures read, matched is what is no longer remaining: "4" remaining gives 6 matched.
    // For Pending it stays unset, as no figure is known.
    if (status != StockOrderStatus::Pending)
        update.matched = dec("10") - dec(remaining);
    update.withdrawn = std::move(tradeIds);
    return update;
}

TEST_F(OwnOrderListsTest, AWithdrawnFillIsTakenBackOnceEverywhereAndTold)
{
    const StockMarketPtr poly = test::polyMarket();
    QObject polyOwner;
    const std::unique_ptr<OwnOrderLists> polyLists = make(poly, polyOwner);
    await(polyLists->loadOwnStateAsync()); // primed: sounds play from here on
    polyLists->applyOrder(yesUpdate(StockOrderStatus::Unmatched, "10"));
    polyLists->applyOrder(yesFill(u"t1"_s, StockOrderStatus::PartiallyMatched, "6", "4"));
    ASSERT_EQ(polyLists->trades().size(), 2); // the fill and its copy on No
    // A back fill of 4 at 2 wins 4 * (2 - 1) = 4.
    EXPECT_EQ(poly->runner(u"yes"_s)->position().ifWin, dec("4"));
    // The fill itself made entries and may have played a sound. Clearing both leaves just what the
    // withdrawal causes.
    sounds.played.clear();
    journal.clear();

    polyLists->applyOrder(yesWithdrawal(StockOrderStatus::Unmatched, "10"));
    EXPECT_TRUE(polyLists->trades().isEmpty());
    EXPECT_TRUE(journal.contains(u"unfill t1"_s));
    EXPECT_TRUE(journal.contains(u"unfill t1~"_s));
    EXPECT_TRUE(journal.contains(u"recompute yes"_s));
    EXPECT_TRUE(journal.contains(u"recompute no"_s));
    // The copy had counted towards the position on no, so both outcomes must return to zero.
    // Taking back only the fill on yes would leave a false position on the other column.
    for (const char* outcome : {"yes", "no"}) {
        const StockPnl held = poly->runner(QString::fromLatin1(outcome))->position();
        EXPECT_EQ(held.ifWin, Decimal()) << outcome;
        EXPECT_EQ(held.ifLose, Decimal()) << outcome;
    }
    const OwnOrderViewModel* card = polyLists->book().card(u"p1"_s);
    EXPECT_EQ(card->status(), StockOrderStatus::Unmatched);
    EXPECT_EQ(card->sizeRemaining(), dec("10"));
    // The copy has to follow its order when size is given back, or the two columns would show
    // different amounts.
    EXPECT_EQ(polyLists->book().card(u"p1~"_s)->sizeRemaining(), card->sizeRemaining());
    EXPECT_TRUE(sounds.played.empty());
    // Two cards went, the fill and its copy, but the user is told once, with the outcome, size and
    // price of the fill itself.
    ASSERT_EQ(toasts.toasts.size(), 1);
    EXPECT_EQ(toasts.types, QList<NotificationType>{NotificationType::Warning});
    EXPECT_EQ(toasts.toasts.first(),
              Loc::instance().t(u"Order_FillWithdrawn_Title"_s) + u" | "_s +
                  Loc::instance().t(u"Order_FillWithdrawn_Body"_s, u"Yes"_s, u"4"_s, u"2.00"_s));

    // Told again, or a fill this window never showed: nothing more.
    polyLists->applyOrder(yesWithdrawal(StockOrderStatus::Unmatched, "10"));
    // t9 was never shown here, so there is nothing to take back and nothing to tell.
    polyLists->applyOrder(yesWithdrawal(StockOrderStatus::Unmatched, "10", {u"t9"_s}));
    EXPECT_EQ(toasts.toasts.size(), 1);
    EXPECT_TRUE(sounds.played.empty());

    // A real match later counts alone, with its sound; the stream repeating the withdrawn
    // fill shows nothing.
    polyLists->applyOrder(yesFill(u"t1"_s, StockOrderStatus::Unmatched, "10", "4"));
    // t2 matches the whole 10. It comes right after the repeat of t1, so the checks below would
    // show it if t1 had been counted again.
    polyLists->applyOrder(yesFill(u"t2"_s, StockOrderStatus::Matched, "0", "10"));
    ASSERT_EQ(polyLists->trades().size(), 2);
    // Only the first two characters are compared, because either t2 or its copy "t2~" may come
    // first.
    EXPECT_EQ(polyLists->trades().first()->tradeId().left(2), u"t2"_s);
    // 10 * (2 - 1) = 10. Had the repeated t1 counted as well, this would be 14.
    EXPECT_EQ(poly->runner(u"yes"_s)->position().ifWin, dec("10"));
    EXPECT_EQ(sounds.played, std::vector<AppSound>{AppSound::OrderMatched});
}

// What is left of an order normally only shrinks; a withdrawal is the exception that may raise it
// and reopen a fully matched order. A cancelled order stays closed whatever is taken back. The
// last case sends the same figures without a withdrawal and shows that they are then ignored.
TEST_F(OwnOrderListsTest, AWithdrawalGivesTheOrderBackWhatWasTakenBack)
{
    struct Case {
        const char* name;
        QList<StockOrderUpdate> before; ///< after the order rests and fill t1 of 4 matched
        StockOrderUpdate withdrawal;
        StockOrderStatus status;
        const char* remaining;
        qsizetype fillCards; ///< own and copy, of the fills left
    };
    const StockOrderUpdate cancelled = yesUpdate(StockOrderStatus::Cancelled, "0");
    // The cases marked as not read add the fill to what was left: 6 + 4 = 10 puts the order back
    // to Unmatched, while 0 + 4 = 4 leaves it PartiallyMatched, since t2 of 6 still stands. In the
    // last case remaining stays at 6, though the update says 10.
    const Case cases[] = {
        {"part matched, then the venue's figures",
         {},
         yesWithdrawal(StockOrderStatus::Unmatched, "10"),
         StockOrderStatus::Unmatched,
         "10",
         0},
        {"matched in full rests again",
         {yesFill(u"t2"_s, StockOrderStatus::Matched, "0", "6")},
         yesWithdrawal(StockOrderStatus::PartiallyMatched, "4"),
         StockOrderStatus::PartiallyMatched,
         "4",
         2},
        {"the venue's figures not read: what was taken back works again",
         {},
         yesWithdrawal(StockOrderStatus::Pending, "6"),
         StockOrderStatus::Unmatched,
         "10",
         0},
        {"not read, matched in full",
         {yesFill(u"t2"_s, StockOrderStatus::Matched, "0", "6")},
         yesWithdrawal(StockOrderStatus::Pending, "0"),
         StockOrderStatus::PartiallyMatched,
         "4",
         2},
        {"cancelled stays cancelled",
         {cancelled},
         yesWithdrawal(StockOrderStatus::Unmatched, "10"),
         StockOrderStatus::Cancelled,
         "0",
         0},
        {"not read, cancelled",
         {cancelled},
         yesWithdrawal(StockOrderStatus::Pending, "0"),
         StockOrderStatus::Cancelled,
         "0",
         0},
        {"no withdrawal: what is left never grows",
         {},
         yesUpdate(StockOrderStatus::Unmatched, "10"),
         StockOrderStatus::PartiallyMatched,
         "6",
         2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const StockMarketPtr poly = test::polyMarket();
        QObject caseOwner;
        // These lists never load the own state, so they are still priming: giving size back does
        // not depend on the first load.
        const std::unique_ptr<OwnOrderLists> caseLists = make(poly, caseOwner);
        caseLists->applyOrder(yesUpdate(StockOrderStatus::Unmatched, "10"));
        caseLists->applyOrder(yesFill(u"t1"_s, StockOrderStatus::PartiallyMatched, "6", "4"));
        for (const StockOrderUpdate& update : c.before)
            caseLists->applyOrder(update);
        caseLists->applyOrder(c.withdrawal);
        const OwnOrderViewModel* card = caseLists->book().card(u"p1"_s);
        EXPECT_EQ(card->status(), c.status);
        EXPECT_EQ(card->sizeRemaining(), dec(c.remaining));
        // Being listed follows from the status, so an order that had matched in full must return
        // to the current list once it works again.
        EXPECT_EQ(ids(caseLists->currentOrders()).contains(u"p1"_s),
                  c.status == StockOrderStatus::Unmatched ||
                      c.status == StockOrderStatus::PartiallyMatched);
        EXPECT_EQ(caseLists->trades().size(), c.fillCards);
    }
}

TEST_F(OwnOrderListsTest, AWithdrawalWhoseFiguresWereNotReadGivesBackWhatTheFillCountedOfTheOrder)
{
    // On a prediction market a stake buys shares: a fill of 4 at 2.5 counts 5 of an order at
    // 2.0. Taken back without the venue's figures, the order works for all 10 again, not 9.
    stock->stakesBuyShares = true;
    const StockMarketPtr poly = test::polyMarket();
    QObject polyOwner;
    const std::unique_ptr<OwnOrderLists> polyLists = make(poly, polyOwner);
    polyLists->applyOrder(yesUpdate(StockOrderStatus::Unmatched, "10"));
    // 4 at 2.5 is worth 10, which is 5 shares at the order's price of 2. That is why the update
    // leaves 5 of the 10, not 6.
    StockOrderUpdate better = yesFill(u"t1"_s, StockOrderStatus::PartiallyMatched, "5", "4");
    better.fills.first().price = dec("2.5");
    polyLists->applyOrder(better);
    ASSERT_EQ(polyLists->book().card(u"p1"_s)->sizeRemaining(), dec("5"));

    // Adding the fill's plain size would give 5 + 4 = 9. The lists must give back the 5 the fill
    // had counted for.
    polyLists->applyOrder(yesWithdrawal(StockOrderStatus::Pending, "5"));
    const OwnOrderViewModel* card = polyLists->book().card(u"p1"_s);
    EXPECT_EQ(card->status(), StockOrderStatus::Unmatched);
    EXPECT_EQ(card->sizeRemaining(), dec("10"));
    EXPECT_TRUE(polyLists->trades().isEmpty());
}

// Until the first load has finished the book is priming, and orders it brings are old news that
// must not play a sound. The update at the end shows that sounds do play afterwards.
TEST_F(OwnOrderListsTest, TheFirstLoadEndsThePrimingAndItsOrdersMakeNoSound)
{
    OwnState state;
    auto resting = std::make_shared<StockOrder>();
    resting->id = u"o1"_s;
    resting->runnerId = u"r0"_s;
    resting->status = StockOrderStatus::Unmatched;
    resting->price = dec("2");
    resting->size = dec("10");
    resting->remaining = dec("10");
    state.orders = {resting};
    // These flags say that the resting orders and the fills were really read. An empty list with
    // its flag off tells nothing about what the venue holds.
    state.ordersRead = true;
    state.tradesRead = true;
    ownState.state = std::make_shared<OwnState>(state);
    EXPECT_TRUE(lists->book().isPriming());
    await(lists->loadOwnStateAsync());
    EXPECT_FALSE(lists->book().isPriming());
    EXPECT_EQ(ids(lists->currentOrders()), QStringList{u"o1"_s});
    EXPECT_TRUE(sounds.played.empty());
    EXPECT_EQ(stock->calls(FakeCall::Order), 0); // listed as resting: nothing to settle

    // The same order, now with 6 of 10 left: the first news after priming, so it is heard.
    lists->applyOrder(listedUpdate(u"o1"_s, StockOrderStatus::PartiallyMatched, "6"));
    EXPECT_EQ(sounds.played, std::vector<AppSound>{AppSound::OrderMatched});
}

// A card shown as resting but missing from the load is read alone, and the answer decides. If the
// venue does not know the order, the fills decide, but only when both resting orders and fills
// were read. Otherwise the card stays as it is, because missing data is no proof that the order
// ended.
TEST_F(OwnOrderListsTest, TheLoadSettlesEachCardItNoLongerLists)
{
    struct Case {
        const char* name;
        std::function<void(fakes::FakeStock&)> venue;
        bool ordersRead;
        bool tradesRead;
        QList<StockTradePtr> fills;
        StockOrderStatus status;
    };
    // An order with an empty id is how the venue says it knows no such order. That differs from a
    // failed read, which the last case covers.
    const auto none = [](fakes::FakeStock& s) {
        s.orderAnswer = [](const QString&) { return std::make_shared<StockOrder>(); };
    };
    // For an order of 10 that is gone, fills of 10 make it Matched, while fills of 4 leave 6
    // unexplained and make it Cancelled.
    const Case cases[] = {
        {"the venue reads it cancelled",
         [](fakes::FakeStock& s) {
             s.orderAnswer = [](const QString& id) {
                 auto order = std::make_shared<StockOrder>();
                 order->id = id;
                 order->runnerId = u"r0"_s;
                 order->status = StockOrderStatus::Cancelled;
                 order->price = dec("2");
                 order->size = dec("10");
                 order->remaining = dec("0");
                 return order;
             };
         },
         true,
         true,
         {},
         StockOrderStatus::Cancelled},
        {"gone, the fills read cover it",
         none,
         true,
         true,
         {listedFill(u"t1"_s, u"o1"_s, "10")},
         StockOrderStatus::Matched},
        {"gone, the fills read cover part of it",
         none,
         true,
         true,
         {listedFill(u"t1"_s, u"o1"_s, "4")},
         StockOrderStatus::Cancelled},
        {"gone, but the resting orders were not read",
         none,
         false,
         true,
         {},
         StockOrderStatus::Unmatched},
        {"gone, but the fills could not be read",
         none,
         true,
         false,
         {},
         StockOrderStatus::Unmatched},
        {"the read fails",
         [](fakes::FakeStock& s) { s.failWith(FakeCall::Order, u"down"_s); },
         true,
         true,
         {},
         StockOrderStatus::Unmatched},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new fake per case, so the call count starts at zero and no scripted answer or failure
        // carries over.
        stock = std::make_shared<StockAdapter<fakes::FakeStock>>(StockType::Betfair);
        QObject caseOwner;
        const std::unique_ptr<OwnOrderLists> caseLists = make(test::threeWayMarket(), caseOwner);
        // Puts a resting card in place first; without it the load would have nothing to settle.
        caseLists->applyOrder(listedUpdate(u"o1"_s, StockOrderStatus::Unmatched, "10"));
        c.venue(*stock);
        OwnState state;
        state.ordersRead = c.ordersRead;
        state.tradesRead = c.tradesRead;
        state.trades = c.fills;
        ownState.state = std::make_shared<OwnState>(state);
        await(caseLists->loadOwnStateAsync());
        // The order is read once in every case, even where a flag is off: the flags limit what may
        // be concluded from the answer, not whether the venue is asked.
        EXPECT_EQ(stock->calls(FakeCall::Order), 1);
        EXPECT_EQ(caseLists->book().card(u"o1"_s)->status(), c.status);
        EXPECT_EQ(ids(caseLists->currentOrders()).contains(u"o1"_s),
                  c.status == StockOrderStatus::Unmatched);
    }
}

// The answer to a read can be older than a stream update that arrived meanwhile. Both the list and
// the single-order read still count t1, and neither may bring the fill back or shrink the order
// again.
TEST_F(OwnOrderListsTest, AWithdrawalHeardWhileTheOwnOrdersAreReadStands)
{
    // Order p1, 10 on Yes, had fill t1 (4, or all 10) that the venue takes back while the
    // window reads its own orders: the read's answer tells what the venue held before.
    const auto restingBefore = [](const char* remaining) {
        // The order as the venue held it before the withdrawal, with t1 still counted: "6" left
        // after a fill of 4.
        auto order = std::make_shared<StockOrder>();
        order->id = u"p1"_s;
        order->runnerId = u"yes"_s;
        order->side = StockSide::Back;
        order->status = StockOrderStatus::PartiallyMatched;
        order->price = dec("2");
        order->size = dec("10");
        order->remaining = dec(remaining);
        return order;
    };
    const auto fillOf = [](const char* size) {
        StockTradePtr fill = listedFill(u"t1"_s, u"p1"_s, size);
        fill->runnerId = u"yes"_s;
        return fill;
    };
    struct Case {
        const char* name;
        const char* matched;         ///< of t1, before the withdrawal
        QList<StockOrderPtr> listed; ///< the resting orders read
        StockOrderPtr alone;         ///< the answer to reading the order alone; null: not read
        bool heardDuringRead;        ///< heard while the order is read alone (else the list)
    };
    const auto none = std::make_shared<StockOrder>();
    // The first case gets the stale state from the list, the second from reading the order alone.
    // In the third the fill of 10 would explain the missing order as fully matched, had it not
    // been withdrawn.
    const Case cases[] = {
        {"listed among the resting orders", "4", {restingBefore("6")}, nullptr, false},
        {"not listed, read alone", "4", {}, restingBefore("6"), true},
        {"matched in full, not listed, found nowhere", "10", {}, none, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        stock = std::make_shared<StockAdapter<fakes::FakeStock>>(StockType::Betfair);
        const StockMarketPtr poly = test::polyMarket();
        QObject caseOwner;
        const std::unique_ptr<OwnOrderLists> caseLists = make(poly, caseOwner);
        caseLists->applyOrder(yesUpdate(StockOrderStatus::Unmatched, "10"));
        const bool full = QByteArray(c.matched) == "10";
        caseLists->applyOrder(yesFill(u"t1"_s,
                                      full ? StockOrderStatus::Matched
                                           : StockOrderStatus::PartiallyMatched,
                                      full ? "0" : "6", c.matched));
        OwnState state;
        state.orders = c.listed;
        state.trades = {fillOf(c.matched)};
        state.ordersRead = true;
        state.tradesRead = true;
        ownState.state = std::make_shared<OwnState>(state);
        const StockOrderUpdate withdrawal = yesWithdrawal(StockOrderStatus::Unmatched, "10");
        if (c.alone) {
            // Applying the withdrawal inside the answer puts it between the question and the
            // reply. The lambda refers to locals of this iteration, which live on while the load
            // is awaited below.
            stock->orderAnswer = [&, answer = c.alone](const QString&) {
                if (c.heardDuringRead)
                    caseLists->applyOrder(withdrawal);
                return answer;
            };
        }
        if (c.heardDuringRead) {
            await(caseLists->loadOwnStateAsync());
        } else {
            // The gate holds the read open. A QCoro task runs up to its first wait as soon as it
            // is called, so the load is already under way when the withdrawal is applied.
            ownState.gate = std::make_shared<OneShot<void>>();
            QCoro::Task<void> load = caseLists->loadOwnStateAsync();
            caseLists->applyOrder(withdrawal);
            // Clears the member before releasing the waiting load, so a later read finds no gate.
            // The exchanged pointer keeps the gate alive during the call.
            std::exchange(ownState.gate, nullptr)->trySetResult();
            await(std::move(load));
        }
        // An order that was listed needs no read of its own; one that was not listed is asked for
        // once.
        EXPECT_EQ(stock->calls(FakeCall::Order), c.alone ? 1 : 0);
        const OwnOrderViewModel* card = caseLists->book().card(u"p1"_s);
        ASSERT_NE(card, nullptr);
        EXPECT_EQ(card->status(), StockOrderStatus::Unmatched);
        EXPECT_EQ(card->sizeRemaining(), dec("10"));
        EXPECT_EQ(ids(caseLists->currentOrders()), QStringList{u"p1"_s});
        // The fills read contain t1 again, so the lists must remember that it was withdrawn and
        // not show it as new.
        EXPECT_TRUE(caseLists->trades().isEmpty());
        EXPECT_EQ(poly->runner(u"yes"_s)->position().ifWin, Decimal());
    }
}

TEST_F(OwnOrderListsTest, AfterALinkDropTheOwnOrdersAreReadOnceAgain)
{
    lists->onLinkChanged(StockLink::Up); // up without a drop: nothing to catch up
    // Lets queued work run first; otherwise a count of zero could just mean that the read had not
    // started yet.
    FakeClock::settle();
    EXPECT_EQ(ownState.reads, 0);

    lists->onLinkChanged(StockLink::Down);
    lists->onLinkChanged(StockLink::Up);
    // The catch-up runs asynchronously, and the balance refresh serves as the sign that it got
    // through.
    ASSERT_TRUE(test::spinUntil([&] { return balance.refreshes == 1; }));
    EXPECT_EQ(ownState.reads, 1);
    EXPECT_EQ(ownState.invalidations, 1);
    // The drop has been caught up with, so a second Up without a new Down must not read again.
    lists->onLinkChanged(StockLink::Up);
    FakeClock::settle();
    EXPECT_EQ(ownState.reads, 1);

    // The same drop and return as above, but the closed hook now answers true and the count stays
    // at 1.
    closed = true;
    lists->onLinkChanged(StockLink::Down);
    lists->onLinkChanged(StockLink::Up);
    FakeClock::settle();
    EXPECT_EQ(ownState.reads, 1);
}

// Both lists stand over the same market object, and that is how a cancel filed in one reaches the
// other. The news is queued, so the second window changes only once the event loop has run.
TEST_F(OwnOrderListsTest, WhatAnotherWindowFiledInTheMarketIsFollowed)
{
    QObject otherOwner;
    const std::unique_ptr<OwnOrderLists> other = make(market, otherOwner);
    lists->applyOrder(listedUpdate(u"o1"_s, StockOrderStatus::Unmatched, "10"));
    other->applyOrder(listedUpdate(u"o1"_s, StockOrderStatus::Unmatched, "10"));
    // Drains what the two first filings queued, so that the cancel is the only news pending
    // afterwards.
    FakeClock::settle();

    OwnOrderReport cancel = listedOrder(u"o1"_s, StockOrderStatus::Cancelled, "0");
    cancel.source = OwnOrderReport::Source::Cancel;
    // All 10 were closed by the cancel, which agrees with nothing remaining.
    cancel.closed = dec("10");
    other->book().apply(cancel);
    // Still listed here although the other window has already filed the cancel. This pins down
    // that the news is not delivered within the call.
    EXPECT_EQ(ids(lists->currentOrders()), QStringList{u"o1"_s}); // queued: not yet
    FakeClock::settle();
    EXPECT_EQ(lists->book().card(u"o1"_s)->status(), StockOrderStatus::Cancelled);
    EXPECT_TRUE(lists->currentOrders().isEmpty());
}

TEST_F(OwnOrderListsTest, DraftsAreStagedNewestFirstAndRemoved)
{
    DraftOrderViewModel* first = lists->addDraft(u"r1"_s, StockSide::Lay, dec("3"), dec("5"));
    DraftOrderViewModel* second = lists->addDraft(u"r0"_s, StockSide::Back, dec("2"), dec("7"));
    EXPECT_EQ(lists->drafts(), (QList<DraftOrderViewModel*>{second, first}));
    EXPECT_EQ(first->outcomeTitle(), u"R1"_s);
    EXPECT_EQ(first->stake(), dec("5"));
    // The command takes its card as a QObject pointer inside a QVariant, so the argument must be
    // wrapped as exactly that type.
    lists->removeDraftCommand()->execute(QVariant::fromValue<QObject*>(second));
    EXPECT_EQ(lists->drafts(), QList<DraftOrderViewModel*>{first});
    lists->removeDraft(second); // gone already: nothing
    EXPECT_EQ(lists->drafts(), QList<DraftOrderViewModel*>{first});
}

TEST_F(OwnOrderListsTest, APlaceholderIsListedAndShownUntilTakenOff)
{
    // The card belongs to the fixture's owner, not to the list, so it is still alive after being
    // taken off and its id can be read below.
    auto* card = new OwnOrderViewModel(OwnOrderViewModel::newWaitingId(), u"r0"_s, u"Alpha"_s,
                                       QString(), StockSide::Back, true, &owner);
    lists->showWaiting(card, true);
    EXPECT_EQ(lists->unacceptedOrders(), QList<OwnOrderViewModel*>{card});
    lists->showWaiting(card, false);
    EXPECT_TRUE(lists->unacceptedOrders().isEmpty());
    // The whole journal is compared: a placeholder is synced on and off but triggers no recompute,
    // since it is not yet an order that counts.
    EXPECT_EQ(journal, (QStringList{u"sync "_s + card->orderId() + u" on"_s,
                                    u"sync "_s + card->orderId() + u" off"_s}));
}

} // namespace
} // namespace vexlane
