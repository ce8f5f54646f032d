/*
 * Three kinds of remembered market data are checked here: the outcome tokens of a condition, its
 * fee terms, and the order terms that hold its tick size. Tokens are held as given, fee terms are
 * read from /markets when unknown, and order terms are handed out just while the followsTicks hook
 * says the channel follows the condition. PolyCachesRig answers that hook from its followed list,
 * and termReads counts the requests made for a condition's terms. Retry times depend on the fake
 * clock, so a test reaches them by advancing it.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include <QTest>

#include "base/Logger.h"
#include "base/async/Clock.h"
#include "common/TestSupport.h"
#include "fakes/FakeHttpServer.h"
#include "polymarket/stock/PolyCaches.h"
#include "polymarket/stock/PolyVenue.h"
#include "PolyVenueRig.h"

using namespace vexlane;
using fakes::FakeHttpRequest;
using fakes::FakeHttpResponse;
using fakes::FakeHttpServer;

namespace {

// The caches over a venue whose clients point at one loopback server; the channel follows
// the conditions the test names.
struct PolyCachesRig {
    PolyCachesRig() { test::polymarket::pointClientsAt(venue, server, u"PolyCachesTest"_qs); }

    ~PolyCachesRig()
    {
        // The caches go first, while the venue and the list their hook reads still exist; the
        // clock is settled after them.
        caches.reset();
        clock.settle();
    }

    qsizetype termReads(const QString& conditionId) const
    {
        // Requests that carry a closed parameter are left out of the count.
        return std::count_if(
            server.requests().begin(), server.requests().end(), [&](const FakeHttpRequest& r) {
                return r.path == u"/markets" &&
                       r.query.queryItemValue(u"condition_ids"_qs) == conditionId &&
                       !r.query.hasQueryItem(u"closed"_qs);
            });
    }

    FakeHttpServer server;
    FakeClock clock;
    Logger logger{u"Stock"_qs};
    StockLife life{u"PolymarketStock"_qs};
    PolyVenue venue{clock, logger, life.mark()};
    // The hook looks here on each call, so assigning the list changes at once what counts as
    // followed.
    QStringList followed;
    std::unique_ptr<PolyCaches> caches = std::make_unique<PolyCaches>(
        venue, PolyCaches::Hooks{
                   .followsTicks = [this](const QString& id) { return followed.contains(id); },
               });
};

ClobToken clobToken(std::optional<QString> id, const QString& outcome)
{
    ClobToken t;
    t.tokenId = std::move(id);
    t.outcome = outcome;
    return t;
}

ClobMarket keptBookMarket(const char* tick)
{
    ClobMarket m;
    // The condition id is the same for each market made here. A test that keeps one under 0xc2
    // therefore relies on the id passed to keepOrderTerms as the key.
    m.conditionId = u"0xc1"_qs;
    m.minimumTickSize = Decimal::parse(QString::fromLatin1(tick));
    return m;
}

} // namespace

TEST(PolyCachesTest, LegsKeepTheTokensWithAnId)
{
    PolyCachesRig t;
    // Neither an empty condition id nor an empty token list leaves an entry behind, so both
    // lookups below find nothing.
    t.caches->remember(u""_qs, {clobToken(u"1"_qs, u"Yes"_qs)});
    t.caches->remember(u"0xc1"_qs, {});
    EXPECT_EQ(t.caches->knownLegs(u""_qs), std::nullopt);
    EXPECT_EQ(t.caches->knownLegs(u"0xc1"_qs), std::nullopt);
    // Two of the four tokens have no usable id, one null and one empty. Dropping them leaves Yes
    // and No, in their given order, and the remaining pair counts as a YES/NO market.
    t.caches->remember(u"0xc1"_qs,
                       {clobToken(u"1"_qs, u"Yes"_qs), clobToken(std::nullopt, u"Maybe"_qs),
                        clobToken(u""_qs, u"Never"_qs), clobToken(u"2"_qs, u"No"_qs)});
    const std::optional<PolymarketLegs> legs = t.caches->knownLegs(u"0xc1"_qs);
    ASSERT_TRUE(legs);
    EXPECT_TRUE(legs->yesNo());
    EXPECT_EQ(legs->legs(), (QList<PolymarketLeg>{{u"1"_qs, u"Yes"_qs}, {u"2"_qs, u"No"_qs}}));
    EXPECT_EQ(t.server.requests().size(), 0);
}

TEST(PolyCachesTest, UnknownTermsAreReadInTheBackgroundAndAMissWaitsFiveMinutes)
{
    PolyCachesRig t;
    t.server.on(u"GET"_qs, u"/markets"_qs, [](const FakeHttpRequest& r) {
        if (r.query.queryItemValue(u"condition_ids"_qs) == u"0xc1")
            return FakeHttpResponse::json(
                R"([{"conditionId":"0xc1","feesEnabled":true,"feeSchedule":{"rate":0.02}}])");
        return FakeHttpResponse::json("[]");
    });
    // Not stored yet: the unknown terms now, and the read behind them.
    EXPECT_EQ(t.caches->terms(u"0xc1"_qs), MarketTerms{});
    ASSERT_TRUE(test::spinUntil([&] { return t.termReads(u"0xc1"_qs) == 1; }));
    QTest::qWait(100); // the answer lands
    EXPECT_TRUE(t.caches->terms(u"0xc1"_qs).isKnown);
    EXPECT_EQ(t.caches->terms(u"0xc1"_qs).feeRate, Decimal::parse(u"0.02"_qs));
    EXPECT_EQ(t.termReads(u"0xc1"_qs), 1);

    // A market the catalogue does not know: warned once, asked again only after 5 minutes.
    {
        ScopedLogCapture log;
        // 0xc1 is already known and 0xc2 is named twice, so this warm-up asks once, for 0xc2.
        test::await(t.caches->warmTermsAsync({u"0xc2"_qs, u"0xc1"_qs, u"0xc2"_qs}, {}));
        EXPECT_TRUE(log->contains(u"Terms of 0xc2 unknown: fills there are priced with no fee"_qs));
    }
    EXPECT_EQ(t.termReads(u"0xc2"_qs), 1);
    EXPECT_EQ(t.termReads(u"0xc1"_qs), 1);
    ScopedLogCapture log;
    // One millisecond short of the retry time: the remembered miss still holds. The next advance
    // reaches the limit exactly, and the market is asked for again.
    t.clock.advance(PolyCaches::kTermsRetryMs - 1);
    test::await(t.caches->warmTermsAsync({u"0xc2"_qs}, {}));
    EXPECT_EQ(t.termReads(u"0xc2"_qs), 1);
    t.clock.advance(1);
    test::await(t.caches->warmTermsAsync({u"0xc2"_qs}, {}));
    EXPECT_EQ(t.termReads(u"0xc2"_qs), 2);
    EXPECT_FALSE(log->contains(u"Terms of 0xc2 unknown"_qs));

    // The catalogue's own market terms are stored without a read.
    GammaMarket listed;
    listed.conditionId = u"0xc3"_qs;
    // This market carries no fee fields at all, yet its terms count as known from here on.
    t.caches->rememberTerms(listed);
    EXPECT_TRUE(t.caches->terms(u"0xc3"_qs).isKnown);
    EXPECT_EQ(t.termReads(u"0xc3"_qs), 0);
}

TEST(PolyCachesTest, OrderTermsAreKeptOnlyWhileTheChannelFollowsTheirTicks)
{
    PolyCachesRig t;
    // Not followed: nothing is kept.
    t.caches->keepOrderTerms(u"0xc1"_qs, keptBookMarket("0.01"));
    // Following the condition afterwards brings nothing back: the earlier keep was dropped, not
    // merely hidden.
    t.followed = {u"0xc1"_qs};
    EXPECT_EQ(t.caches->followedOrderTerms(u"0xc1"_qs), std::nullopt);
    // A tick outside (0, 1) is no market to place on.
    for (const char* tick : {"0", "1"}) {
        t.caches->keepOrderTerms(u"0xc1"_qs, keptBookMarket(tick));
        EXPECT_EQ(t.caches->followedOrderTerms(u"0xc1"_qs), std::nullopt) << tick;
    }
    t.caches->keepOrderTerms(u"0xc1"_qs, keptBookMarket("0.01"));
    ASSERT_TRUE(t.caches->followedOrderTerms(u"0xc1"_qs));
    // A new tick changes the kept entry in place.
    t.caches->changeTick(u"0xc1"_qs, Decimal::parse(u"0.001"_qs));
    EXPECT_EQ(t.caches->followedOrderTerms(u"0xc1"_qs)->minimumTickSize,
              Decimal::parse(u"0.001"_qs));
    // Kept, but the channel lost it: not handed out.
    t.followed.clear();
    EXPECT_EQ(t.caches->followedOrderTerms(u"0xc1"_qs), std::nullopt);
    t.followed = {u"0xc1"_qs};
    // The entry outlived the time it was not followed, so it is handed out again without another
    // keep.
    EXPECT_TRUE(t.caches->followedOrderTerms(u"0xc1"_qs));
    // A change without a tick value drops the entry although the condition is still followed.
    t.caches->changeTick(u"0xc1"_qs, std::nullopt);
    EXPECT_EQ(t.caches->followedOrderTerms(u"0xc1"_qs), std::nullopt);

    t.caches->keepOrderTerms(u"0xc1"_qs, keptBookMarket("0.01"));
    t.caches->forgetOrderTerms(u"0xc1"_qs);
    EXPECT_EQ(t.caches->followedOrderTerms(u"0xc1"_qs), std::nullopt);
    t.followed = {u"0xc1"_qs, u"0xc2"_qs};
    t.caches->keepOrderTerms(u"0xc1"_qs, keptBookMarket("0.01"));
    t.caches->keepOrderTerms(u"0xc2"_qs, keptBookMarket("0.01"));
    t.caches->forgetAllOrderTerms();
    EXPECT_EQ(t.caches->followedOrderTerms(u"0xc1"_qs), std::nullopt);
    EXPECT_EQ(t.caches->followedOrderTerms(u"0xc2"_qs), std::nullopt);
}

TEST(PolyCachesTest, AWarmUpTheAdaptersEndOvertakesEndsQuietlyAndAsksNothingMore)
{
    PolyCachesRig t;
    test::polymarket::endLifeOn(t.server, t.life, u"GET"_qs, u"/markets"_qs,
                                FakeHttpResponse::json(R"([{"conditionId":"0xc1"}])"));
    const ScopedLogCapture log(LogLevel::Warn);
    test::await(t.caches->warmTermsAsync({u"0xc1"_qs, u"0xc2"_qs}, {}));
    // The next warm-up of a bounded run finds the adapter gone before it asks.
    test::await(t.caches->warmTermsAsync({u"0xc3"_qs}, {}));
    // A single path shows that neither the rest of the first warm-up nor the second one sent a
    // request after the end.
    EXPECT_EQ(test::polymarket::askedPaths(t.server), "/markets");
    EXPECT_EQ(t.termReads(u"0xc1"_qs), 1);
    EXPECT_EQ(test::str(log->messages(LogLevel::Warn).join(u'\n')), "");
}
