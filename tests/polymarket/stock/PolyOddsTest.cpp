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

} // namespace
