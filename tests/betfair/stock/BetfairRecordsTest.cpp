/*
 * Checks that the Betfair browse and position records behave as plain values, with equality,
 * matching hashes and a fixed text form, and that racing sports are told by their ids.
 */
#include <gtest/gtest.h>

#include "common/TestSupport.h"
#include "betfair/stock/BetfairBrowseRecords.h"
#include "betfair/stock/BetfairPositionRecords.h"

using namespace vexlane;

namespace {

TEST(BetfairRecordsTest, ValueEqualityHashAndText)
{
    const BetfairGroup a{u"10"_qs, u"EPL"_qs, u"GBR"_qs, 3, false};
    const BetfairGroup b{u"10"_qs, u"EPL"_qs, u"GBR"_qs, 3, false};
    BetfairGroup country = a;
    country.isCountry = true;
    EXPECT_EQ(a, b);
    EXPECT_EQ(qHash(a), qHash(b));
    EXPECT_NE(a, country);
    EXPECT_EQ(
        a.toString(),
        u"BetfairGroup { Id = 10, Name = EPL, Region = GBR, MarketCount = 3, IsCountry = False }"_qs);

    // Amounts compare by value: 2.5 and 2.50 are the same exposure.
    BetfairExposure e{u"1.1/5"_qs, u"A"_qs, Decimal::parse(u"2.5"), {}, {}, {}, {}, true, {}};
    BetfairExposure f = e;
    f.amount = Decimal::parse(u"2.50");
    EXPECT_EQ(e, f);
    // The hash must ignore trailing zeros as equality does, or a hash container could miss an
    // equal key.
    EXPECT_EQ(qHash(e), qHash(f));

    const BetfairEvent event{u"31"_qs, u"A v B"_qs, std::nullopt, u"Ascot"_qs, std::nullopt};
    EXPECT_EQ(
        event.toString(),
        u"BetfairEvent { Id = 31, Name = A v B, CountryCode = , Venue = Ascot, OpenDate =  }"_qs);
}

TEST(BetfairRecordsTest, RacingSportsAreExactIds)
{
    EXPECT_TRUE(BetfairSportIds::isRacing(u"7"_qs));
    EXPECT_TRUE(BetfairSportIds::isRacing(u"4339"_qs));
    // Ids are compared as text, not as numbers: 7 is racing, but 07 and a 7 after a space are not.
    for (const char* other : {" 7", "07", "1", ""})
        EXPECT_FALSE(BetfairSportIds::isRacing(QString::fromUtf8(other))) << other;
    EXPECT_FALSE(BetfairSportIds::isRacing(std::nullopt));
}

} // namespace
