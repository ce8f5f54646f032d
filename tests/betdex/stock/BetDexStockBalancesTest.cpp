/*
 * Checks how wallet balances are read, pushed to listeners and logged, and how the lookup
 * functions join markets to their event and sport names. Subscribing reads the wallet once and
 * pushes the result; a later wallet message on the stream causes another read instead of being
 * pushed itself. When that read fails, a warning is logged and listeners keep what they had. The
 * lookup tests need no adapter and call the functions on lists built by hand.
 */
#include "betdex/stock/BetDexStockTestSupport.h"

using namespace vexlane;
using namespace vexlane::betdex;
using namespace vexlane::betdex::test;
namespace vt = vexlane::test;

namespace {

// Four entries, of which two survive: the one without a currency id and the null are dropped,
// while BTC without amounts is kept as 0/0.
constexpr char kWallet[] =
    R"({"wallets":[{"id":"wal-1","balances":[)"
    R"({"currencyId":"USDT","balance":120,"balanceAvailable":100.5,"overdraft":0},)"
    R"({"balance":3},null,{"currencyId":"BTC"}]}]})";

class BetDexStockBalancesTest : public BetDexStockFixture {};

TEST_F(BetDexStockBalancesTest, AFailedReadingPushesNothingAndTheLastBalancesStay)
{
    QList<FakeHttpResponse> answers{FakeHttpResponse::json(kWallet),
                                    FakeHttpResponse::json(R"({"title":"Unavailable"})", 503)};
    http.on(kGet, u"/wallets/wal-1"_qs, [&](const FakeHttpRequest&) {
        // The last answer is never taken out, so the first request gets the wallet and each later
        // one, including the plain read at the end, gets the 503.
        return answers.size() > 1 ? answers.takeFirst() : answers.first();
    });
    QList<QList<StockBalance>> pushed;
    QObject::connect(stock.get(), &IStock::balancesUpdated,
                     [&](const QList<StockBalance>& b) { pushed << b; });
    login("T1");

    vt::await(stock->subscribeBalancesAsync({}));
    const QList<StockBalance> expected{{u"USDT"_qs, dec("100.5"), dec("120")},
                                       {u"BTC"_qs, dec("0"), dec("0")}};
    ASSERT_EQ(pushed.size(), 1);
    EXPECT_EQ(pushed[0], expected);
    EXPECT_TRUE(lines(LogLevel::Info)
                    .contains(u"BALANCE BetDex read after subscribe: USDT 100.5/120, BTC 0/0"_qs));

    // A wallet message of another wallet reads nothing; one of this wallet (any letter case)
    // reads again, and that reading fails.
    logs.sink().clear();
    // Counted before both messages, so a read caused by the wal-2 message would show as one
    // request too many at the end.
    const qsizetype before = http.requests().size();
    stock->streamClient()->route(R"({"walletId":"wal-2","currencyId":"USDT","balance":1})");
    stock->streamClient()->route(
        R"({"walletId":"WAL-1","currencyId":"USDT","balance":95.5,"change":-5})");
    ASSERT_TRUE(http.waitForRequests(before + 1));
    // A request seen by the server does not mean its answer has been handled; the warning marks
    // that point, and the checks below depend on it.
    ASSERT_TRUE(vt::spinUntil([&] { return !lines(LogLevel::Warn).isEmpty(); }));
    EXPECT_EQ(lines(LogLevel::Warn).constLast(),
              u"BALANCE BetDex read after wallet update failed; nothing pushed"_qs);
    EXPECT_EQ(lines(LogLevel::Info).constFirst(),
              u"BALANCE BetDex wallet update currency=USDT balance=95.5 change=-5"_qs);
    // Still the one push from subscribing: the 95.5 in the message was logged but did not reach
    // listeners.
    EXPECT_EQ(pushed.size(), 1);
    EXPECT_EQ(http.requests().size(), before + 1);

    // A plain read of a wallet that cannot be read throws the REST text: it is no empty wallet.
    EXPECT_THROW(vt::await(stock->getBalancesAsync({})), InvalidOperationException);
}

TEST(BetDexLookupsTest, FollowFirstIdsAndRefuseRepeatedIds)
{
    const auto ids = [](const char* id) {
        DocumentReference r;
        r.ids = ItemList<QString>{QString::fromUtf8(id)};
        return std::optional<DocumentReference>(r);
    };
    // List entries may be null. The null and the market without an id are skipped, so the lookups
    // below hold m1 and m2 only.
    ItemList<MarketSummary> markets{MarketSummary{}, MarketSummary{}, std::nullopt,
                                    MarketSummary{}};
    markets[0]->id = u"m1"_qs;
    markets[0]->name = u"Match Odds"_qs;
    markets[0]->event = ids("e1");
    markets[1]->id = u"m2"_qs;
    // Refers to an event that is not in the list, so m2 gets neither an event name nor a sport,
    // and that is no error.
    markets[1]->event = ids("e-missing");
    markets[3]->name = u"no id"_qs;
    ItemList<EventSummary> events{EventSummary{}};
    events[0]->id = u"e1"_qs;
    events[0]->name = u"Arsenal v Chelsea"_qs;
    events[0]->eventGroup = ids("g1");
    ItemList<EventGroupSummary> groups{EventGroupSummary{}};
    groups[0]->id = u"g1"_qs;
    groups[0]->subcategory = ids("FOOTBALL");

    const MarketNames names = marketNames(markets, events);
    ASSERT_EQ(names.size(), 2);
    EXPECT_EQ(names[u"m1"_qs], std::make_pair(std::optional<QString>(u"Match Odds"_qs),
                                              std::optional<QString>(u"Arsenal v Chelsea"_qs)));
    EXPECT_EQ(names[u"m2"_qs], std::make_pair(std::optional<QString>(), std::optional<QString>()));

    // The sport id is the group's subcategory even when the subcategory list lacks it.
    const MarketSports sports = marketSports(markets, events, groups, std::nullopt);
    // The pair is sport id and sport name. The id is found by going from m1 to e1 to g1 to
    // FOOTBALL; the name would need the subcategory list, which is absent here.
    EXPECT_EQ(sports[u"m1"_qs],
              std::make_pair(std::optional<QString>(u"FOOTBALL"_qs), std::optional<QString>()));
    EXPECT_EQ(sports[u"m2"_qs], std::make_pair(std::optional<QString>(), std::optional<QString>()));

    ItemList<EventSummary> twice = events;
    twice.append(events[0]);
    EXPECT_THROW(marketNames(markets, twice), ArgumentException);
    EXPECT_THROW(marketSports(markets, twice, groups, std::nullopt), ArgumentException);
    ItemList<MarketSummary> repeated = markets;
    repeated.append(markets[0]);
    EXPECT_THROW(marketNames(repeated, events), ArgumentException);
    // Unlike marketNames, marketSports accepts a market listed twice and keeps one entry for it,
    // so the size stays 2.
    EXPECT_EQ(marketSports(repeated, events, groups, std::nullopt).size(), 2);
}

} // namespace
