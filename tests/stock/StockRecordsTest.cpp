/*
 * Pins down the stock layer's small building blocks by value: id parsing, market titles, enum
 * numbers and names, record defaults and text forms, and the correction of an order status by its
 * amounts. The adapter base is tested through a stub whose operations answer with empty results,
 * wrapped in StockAdapter because the stub alone is abstract. With it the tests cover the one-time
 * hand-over of credentials, the default redeem answer, the end of the adapter's life during
 * destruction, and signals delivered through the event loop. The tests share no state, so they can
 * run in any order.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <type_traits>

#include <QMetaEnum>

#include "common/TestSupport.h"
#include "base/Error.h"
#include "stock/BetStock.h"
#include "stock/StockAdapter.h"
#include "stock/StockMarketKinds.h"
#include "stock/StockNodeId.h"
#include "StockTestSupport.h"

using namespace vexlane;
using namespace Qt::StringLiterals;
using vexlane::test::dec;

TEST(StockNodeIdTest, Parse)
{
    struct Case {
        const char* name;
        QString text;
        bool ok;
        const char* kind;
        const char* id;
    };
    // The split is at the first colon and both sides must hold text. So "t:sports:100|200" gives
    // "t" and "sports:100|200", while ":12" and "e:" fail for want of one side.
    const Case cases[] = {
        {"kind and id", u"e:12345"_s, true, "e", "12345"},
        {"id keeps later colons", u"t:sports:100|200"_s, true, "t", "sports:100|200"},
        {"long kind", u"event:7"_s, true, "event", "7"},
        {"colon first", u":12"_s, false, "", ""},
        {"only colon at the end", u"e:"_s, false, "", ""},
        {"lone colon", u":"_s, false, "", ""},
        {"no colon", u"e12"_s, false, "", ""},
        {"empty", u""_s, false, "", ""},
        {"absent", QString(), false, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both outputs start out filled, so the failing cases prove that tryParse empties them
        // rather than leaving old text behind: after "e12" both must be "".
        QString kind = u"stale"_s;
        QString id = u"stale"_s;
        EXPECT_EQ(StockNodeId::tryParse(c.text, kind, id), c.ok);
        EXPECT_EQ(kind, QString::fromLatin1(c.kind));
        EXPECT_EQ(id, QString::fromLatin1(c.id));
    }
}

TEST(StockMarketKindsTest, Titles)
{
    // Numbers outside the known range, here 7 and -1, get the same title as 4 instead of failing.
    const std::pair<int, const char*> cases[] = {
        {0, "Moneyline / Match Odds"},
        {1, "Spreads / Handicap"},
        {2, "Totals / Over-Under"},
        {3, "Winner"},
        {4, "Other"},
        {7, "Other"},
        {-1, "Other"},
    };
    for (const auto& [kind, title] : cases)
        EXPECT_EQ(StockMarketKinds::title(kind), QString::fromLatin1(title)) << kind;
}

TEST(StockEnumsTest, NamesAndValues)
{
    // These numbers are fixed on purpose: parseEnum also accepts digits, so putting a new
    // enumerator in the middle would change what a number such as "7" means.
    EXPECT_EQ(static_cast<int>(StockOrderStatus::Voided), 8);
    EXPECT_EQ(static_cast<int>(StockCapability::ScoreBoard), 5);
    EXPECT_EQ(static_cast<int>(StockGamePhase::Finished), 8);
    EXPECT_EQ(static_cast<int>(StockGameEventKind::FullTime), 9);
    EXPECT_EQ(enumName(StockOrderStatus::PartiallyMatched), u"PartiallyMatched");
    EXPECT_EQ(enumName(StockRedeemStatus::NothingToRedeem), u"NothingToRedeem");
    // A value without an enumerator is written as its number, so it still shows up in text as "3"
    // rather than as nothing.
    EXPECT_EQ(enumName(static_cast<StockSide>(3)), u"3");
    // Parsing takes the exact name, the name in another case, or the number. An unknown name gives
    // nullopt, so the caller has to handle it.
    EXPECT_EQ(parseEnum<StockOrderStatus>(u"Cancelled"), StockOrderStatus::Cancelled);
    EXPECT_EQ(parseEnum<StockOrderStatus>(u"cancelled"), StockOrderStatus::Cancelled);
    EXPECT_EQ(parseEnum<StockOrderStatus>(u"7"), StockOrderStatus::Lost);
    EXPECT_EQ(parseEnum<StockLink>(u"Sideways"), std::nullopt);
    EXPECT_TRUE(isResting(StockOrderStatus::Pending));
    EXPECT_TRUE(isResting(StockOrderStatus::PartiallyMatched));
    EXPECT_FALSE(isResting(StockOrderStatus::Matched));
    EXPECT_FALSE(isResting(StockOrderStatus::Voided));
    // The meta-object carries the names for QML and logs.
    const QMetaEnum me = QMetaEnum::fromType<StockLink>();
    // valueToKey returns a C string, hence STREQ: EXPECT_EQ would compare the two pointers, not
    // the text.
    EXPECT_STREQ(me.valueToKey(2), "Up");
}

TEST(StockRecordsTest, DefaultsAndTextForms)
{
    // A fresh update claims nothing: a field that was not part of the message stays unset and can
    // be told from one that was sent as zero or false.
    const StockPriceUpdate update;
    EXPECT_TRUE(update.levels.isEmpty());
    EXPECT_TRUE(update.traded.isEmpty());
    EXPECT_FALSE(update.lastTrade || update.tickChange || update.publishedAt || update.state ||
                 update.inPlay || update.delay);
    EXPECT_FALSE(update.isSnapshot);

    // The known flags start as true, so code that fills a record without having the fee, value or
    // profit must clear the flag itself.
    EXPECT_TRUE(StockOrderTrade{}.feeKnown);
    EXPECT_TRUE(StockTrade{}.feeKnown);
    EXPECT_TRUE(StockPosition{}.valueKnown);
    EXPECT_TRUE(StockPosition{}.pnlKnown);

    // A refusal without a code still gets one, "UNKNOWN", so errorCode is not left empty. There is
    // no order behind it, and so no id.
    const StockOrder noCode = StockOrder::refused(QString(), u"Insufficient funds"_s);
    EXPECT_EQ(noCode.errorCode, u"UNKNOWN");
    EXPECT_EQ(noCode.status, StockOrderStatus::Failed);
    EXPECT_EQ(noCode.error, u"Insufficient funds");
    EXPECT_TRUE(noCode.id.isEmpty());
    EXPECT_EQ(StockOrder::refused(u"INVALID_ODDS"_s, {}).errorCode, u"INVALID_ODDS");

    const StockRedeem redeem = StockRedeem::of(StockRedeemStatus::NoKey, u"no key"_s);
    EXPECT_EQ(redeem.status, StockRedeemStatus::NoKey);
    EXPECT_EQ(redeem.error, u"no key"_s);
    EXPECT_FALSE(redeem.transaction);

    const StockGameEvent goal{23, StockGameEventKind::Goal, StockGameTeam::Home};
    // The text form writes enum fields by name, while equality goes field by field: changing only
    // the team makes the events differ.
    EXPECT_EQ(goal.toString(), u"StockGameEvent { Minute = 23, Kind = Goal, Team = Home }");
    EXPECT_EQ(goal, (StockGameEvent{23, StockGameEventKind::Goal, StockGameTeam::Home}));
    EXPECT_NE(goal, (StockGameEvent{23, StockGameEventKind::Goal, StockGameTeam::Away}));

    auto market = std::make_shared<StockMarket>();
    // The volume is written with its trailing zero, 1500.50, yet the row below made with 1500.5 is
    // equal: text keeps the digits as given, comparison goes by value.
    const StockMarketRow row{u"Match Odds"_s, market, dec("1500.50")};
    EXPECT_EQ(row.toString(),
              u"StockMarketRow { Title = Match Odds, Market = vexlane::StockMarket, "
              u"Volume = 1500.50 }");
    EXPECT_EQ(row, (StockMarketRow{u"Match Odds"_s, market, dec("1500.5")}));
    // A second market with the same default contents still makes a different row, because the
    // shared pointers are compared and not the markets they point to.
    const auto other = std::make_shared<StockMarket>();
    EXPECT_NE(row, (StockMarketRow{u"Match Odds"_s, other, dec("1500.5")}));
    const StockMarketSection section{u"Main"_s, {row}};
    EXPECT_EQ(section.toString(),
              u"StockMarketSection { Title = Main, Rows = [" + row.toString() + u"] }");
}

namespace {

/// The smallest adapter: every operation answers an empty result.
class NullStock : public BetStock {
public:
    NullStock() : BetStock(QStringLiteral("NullStock")) {}

    // The last credentials accepted, kept in the order they were passed so that the tests can read
    // them back.
    QStringList credentials;
    // While true, applyCredentials throws, which stands in for an adapter that finds its
    // credentials unusable.
    bool refuse = false;

    StockLink link() const override { return StockLink::Up; }
    bool supports(StockCapability) const override { return false; }
    std::optional<StockAccount> account() const override { return std::nullopt; }
    QCoro::Task<bool> loginAsync(CancellationToken) override { co_return false; }
    QCoro::Task<QList<StockBalance>> getBalancesAsync(CancellationToken) override { co_return {}; }
    // The co_return is what makes an empty body a coroutine; without it there would be no Task to
    // hand back.
    QCoro::Task<void> subscribeBalancesAsync(CancellationToken) override { co_return; }
    QCoro::Task<StockMarketPage> getMarketsAsync(StockMarketFilter, CancellationToken) override
    {
        co_return {};
    }
    QCoro::Task<QList<StockMarketSection>> getSectionsAsync(QString, CancellationToken) override
    {
        co_return {};
    }
    QCoro::Task<StockMarketPtr> getMarketAsync(QString, CancellationToken) override
    {
        co_return {};
    }
    QCoro::Task<std::shared_ptr<const StockLadder>> getLadderAsync(QString,
                                                                   CancellationToken) override
    {
        co_return {};
    }
    QCoro::Task<QList<StockTradedLevel>> getTradedAsync(QString, CancellationToken) override
    {
        co_return {};
    }
    QCoro::Task<StockOrderPtr> placeOrderAsync(StockOrderRequest, CancellationToken) override
    {
        co_return {};
    }
    QCoro::Task<StockOrderPtr> cancelOrderAsync(QString, CancellationToken) override
    {
        co_return {};
    }
    QCoro::Task<StockOrderPtr> getOrderAsync(QString, CancellationToken) override { co_return {}; }
    QCoro::Task<QList<StockOrderPtr>> getOpenOrdersAsync(CancellationToken) override
    {
        co_return {};
    }
    QCoro::Task<QList<StockPositionPtr>> getPositionsAsync(CancellationToken) override
    {
        co_return {};
    }
    QCoro::Task<QList<StockTradePtr>> getTradeHistoryAsync(qint32, CancellationToken) override
    {
        co_return {};
    }
    QCoro::Task<void> subscribeMarketsAsync(QStringList, CancellationToken) override { co_return; }
    QCoro::Task<void> subscribeGamesAsync(QStringList, CancellationToken) override { co_return; }
    void dispose() override {}

protected:
    void applyCredentials(const QString& a, const QString& b, const QString& c) override
    {
        // The throw comes before the assignment, so a refused hand-over leaves the list as it was.
        if (refuse)
            throw ArgumentException(u"bad jurisdiction"_s);
        credentials = {a, b, c};
    }
};

/// An adapter with a member that reads the adapter's life as it goes, as a client does whose
/// teardown wakes the reads awaiting it.
class WatchedStock : public NullStock {
public:
    explicit WatchedStock(std::optional<bool>* aliveAtTeardown)
        : m_member{life().mark(), aliveAtTeardown}
    {
    }

private:
    struct Member {
        StockLife::Mark life;
        std::optional<bool>* seen;
        // Runs after the destructor body of the derived StockAdapter and before the base classes
        // go. A life ended only in a base destructor would therefore still read as alive here.
        ~Member() { *seen = life.alive(); }
    };
    Member m_member;
};

// An adapter not made as StockAdapter does not compile.
static_assert(std::is_abstract_v<NullStock>);
// StockAdapter supplies what NullStock leaves pure, so the wrapped class is the one that can be
// created.
static_assert(!std::is_abstract_v<StockAdapter<NullStock>>);

} // namespace

TEST(BetStockTest, TheLifeEndsBeforeAnyMemberOfTheAdapterGoes)
{
    // Unset at first, which separates three outcomes: still unset means the member's destructor
    // never ran, true means the life ended too late, and false is the order wanted.
    std::optional<bool> aliveAtTeardown;
    std::make_unique<StockAdapter<WatchedStock>>(&aliveAtTeardown).reset();
    EXPECT_EQ(aliveAtTeardown, false);
}

TEST(BetStockTest, SwitchesCredentialsAndDefaultRedeem)
{
    StockAdapter<NullStock> stock;
    // A new adapter starts in the sandbox and with raw logging off; live use and raw logs have to
    // be asked for.
    EXPECT_TRUE(stock.sandbox());
    EXPECT_FALSE(stock.logRaw());

    // A hand-over that the adapter refuses may be repeated.
    stock.refuse = true;
    // The exception must pass through setCredentials without marking the credentials as set, or
    // the next, valid call would be rejected as a second one.
    EXPECT_THROW(stock.setCredentials(u"u"_s, u"p"_s, u"x"_s), ArgumentException);
    EXPECT_FALSE(stock.hasCredentials());
    stock.refuse = false;
    stock.setCredentials(u"user"_s, u"secret"_s, u"0"_s);
    EXPECT_EQ(stock.credentials, (QStringList{u"user"_s, u"secret"_s, u"0"_s}));
    // Caught by hand rather than with EXPECT_THROW so that the message can be checked as well.
    try {
        stock.setCredentials(u"other"_s, u"x"_s, u"1"_s);
        FAIL() << "a second hand-over must fail";
    } catch (const InvalidOperationException& e) {
        EXPECT_EQ(e.message(), u"Credentials are already set for this stock instance.");
    }
    // The rejected second call must not have reached applyCredentials: the first user is still
    // there.
    EXPECT_EQ(stock.credentials.front(), u"user");

    // NullStock does not override redeemAsync, so this is the base class's own answer: a status,
    // with neither an error text nor a transaction.
    const StockRedeem redeem = test::await(stock.redeemAsync(u"1.2"_s, {}));
    EXPECT_EQ(redeem.status, StockRedeemStatus::NotSupported);
    EXPECT_FALSE(redeem.error);
    EXPECT_FALSE(redeem.transaction);
}

TEST(BetStockTest, SignalsCrossAQueuedConnection)
{
    StockAdapter<NullStock> stock;
    QObject receiver;
    std::optional<StockPriceUpdate> price;
    QList<StockBalance> balances;
    std::optional<StockLink> link;
    // A queued connection copies the arguments into an event, so their types must be known to Qt's
    // meta-type system, and the lambdas run only once the event loop turns.
    QObject::connect(
        &stock, &IStock::priceUpdated, &receiver, [&](const StockPriceUpdate& u) { price = u; },
        Qt::QueuedConnection);
    QObject::connect(
        &stock, &IStock::balancesUpdated, &receiver,
        [&](const QList<StockBalance>& b) { balances = b; }, Qt::QueuedConnection);
    QObject::connect(
        &stock, &IStock::linkChanged, &receiver, [&](StockLink l) { link = l; },
        Qt::QueuedConnection);

    StockPriceUpdate u;
    u.marketId = u"1.5"_s;
    u.levels = {StockPriceLevel{u"1.5/7"_s, 1, dec("2.5"), dec("10")}};
    Q_EMIT stock.priceUpdated(u);
    Q_EMIT stock.balancesUpdated({StockBalance{u"GBP"_s, dec("10"), dec("12.5")}});
    Q_EMIT stock.linkChanged(StockLink::Connecting);
    // Spins the event loop until all three have arrived. It has to be an ASSERT, since the lines
    // after it read through the optionals and take the front of the list.
    ASSERT_TRUE(test::spinUntil([&] { return price && link && !balances.isEmpty(); }));
    EXPECT_EQ(price->levels.front().runnerId, u"1.5/7");
    EXPECT_EQ(balances.front().total, dec("12.5"));
    EXPECT_EQ(*link, StockLink::Connecting);
}

TEST(StockRecordsTest, AStatusFollowsTheAmounts)
{
    using S = StockOrderStatus;
    // Only the words Matched, Unmatched and PartiallyMatched give way to the amounts. With 4
    // matched and 6 open, Matched becomes PartiallyMatched, but Cancelled stays. Pending stays
    // too, although isResting counts it as resting.
    const struct {
        S said;
        const char* matched;
        const char* open;
        S expected;
    } cases[] = {
        // Crossed in part, whatever the word.
        {S::Matched, "4", "6", S::PartiallyMatched},
        {S::Unmatched, "4", "6", S::PartiallyMatched},
        // Matched to its size while said to be working.
        {S::Unmatched, "10", "0", S::Matched},
        {S::PartiallyMatched, "10", "0", S::Matched},
        // Amounts that tell no match say nothing against the word.
        {S::Matched, "0", "10", S::Matched},
        {S::Unmatched, "0", "10", S::Unmatched},
        // An order no longer working stays as said.
        {S::Cancelled, "4", "6", S::Cancelled},
        {S::Voided, "4", "0", S::Voided},
        {S::Pending, "4", "6", S::Pending},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(enumName(c.said).toStdString() + " " + c.matched + "/" + c.open);
        EXPECT_EQ(statusByAmounts(c.said, dec(c.matched), dec(c.open)), c.expected);
    }
}
