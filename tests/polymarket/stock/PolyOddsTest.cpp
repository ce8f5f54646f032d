#include <gtest/gtest.h>

#include "common/TestSupport.h"
#include "polymarket/stock/PolyOdds.h"

using namespace vexlane;

namespace {

using test::dec;

// Expected odds computed with Python's decimal module (ROUND_HALF_EVEN to 6 places).
TEST(PolyOddsTest, OneOverTheProbabilityToSixPlacesHalvesToEven)
{
    struct OddsCase {
        const char* p;
        std::optional<const char*> odds;
    };
    const OddsCase odds[] = {{"0", std::nullopt},   {"1", std::nullopt},   {"-0.2", std::nullopt},
                             {"1.2", std::nullopt}, {"0.5", "2"},          {"0.3", "3.333333"},
                             {"0.07", "14.285714"}, {"0.2048", "4.882812"}};
    for (const OddsCase& c : odds) {
        SCOPED_TRACE(c.p);
        const std::optional<Decimal> got = PolyOdds::of(dec(c.p));
        ASSERT_EQ(got.has_value(), c.odds.has_value());
        if (got) {
            EXPECT_EQ(*got, dec(*c.odds));
        }
    }
}

// Expected probabilities computed with Python's decimal module (1 / odds, ROUND_HALF_EVEN to
// 4 places, and whether 1 / odds lies less than 0.000001 from that).
TEST(PolyOddsTest, OddsReadBackAsTheVenuesProbabilityOnItsFinestTick)
{
    struct Case {
        const char* odds;
        std::optional<const char*> probability;
        bool onTick;
    };
    const Case cases[] = {
        {"0", std::nullopt, false}, {"-2", std::nullopt, false},
        {"2", "0.5", true},         {"1.333333", "0.75", true}, // listed odds of 0.75
        {"2.702703", "0.37", true}, {"1.0001", "0.9999", true},
        {"2.3", "0.4348", false},   {"3", "0.3333", false},  // odds of no tick
        {"2000000", "0", true},     {"1000000", "0", false}, // 0.000001 is off the tick
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.odds);
        const std::optional<PolyOdds::Probability> got = PolyOdds::probabilityOf(dec(c.odds));
        ASSERT_EQ(got.has_value(), c.probability.has_value());
        if (got) {
            EXPECT_EQ(got->value, dec(*c.probability));
            EXPECT_EQ(got->onTick, c.onTick);
        }
    }
    // Every probability on the finest tick comes back from the odds the venue's prices show.
    for (qint64 ticks = 1; ticks < 10'000; ++ticks) {
        const Decimal probability = Decimal::fromScaled(ticks, 4);
        const std::optional<PolyOdds::Probability> back =
            PolyOdds::probabilityOf(*PolyOdds::of(probability));
        ASSERT_TRUE(back && back->onTick) << probability.toString().toStdString();
        ASSERT_EQ(back->value, probability);
    }
}

} // namespace
