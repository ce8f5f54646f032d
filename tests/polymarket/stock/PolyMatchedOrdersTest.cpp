// The record of orders told matched: kept for its time and up to its count, the oldest told
// forgotten first, an order told again kept as the newest.
#include <gtest/gtest.h>

#include "polymarket/stock/PolyMatchedOrders.h"

using namespace Qt::StringLiterals;

namespace vexlane {
namespace {

TEST(PolyMatchedOrdersTest, AnOrderIsKeptForItsTimeFromWhenItWasLastTold)
{
    PolyMatchedOrders matched(10, 1'000);
    matched.remember(u"a"_s, 100);
    EXPECT_TRUE(matched.contains(u"a"_s, 100));
    EXPECT_TRUE(matched.contains(u"a"_s, 1'100));
    EXPECT_FALSE(matched.contains(u"a"_s, 1'101));
    EXPECT_FALSE(matched.contains(u"b"_s, 100));

    // Told again: kept from then.
    matched.remember(u"a"_s, 900);
    EXPECT_TRUE(matched.contains(u"a"_s, 1'900));
    EXPECT_FALSE(matched.contains(u"a"_s, 1'901));

    // What was kept too long goes when another comes.
    matched.remember(u"b"_s, 2'000);
    EXPECT_EQ(matched.size(), 1);
    EXPECT_TRUE(matched.contains(u"b"_s, 2'000));

    // Forgotten when told with nothing matched, or resting again; unknown ids are no harm.
    matched.forget(u"b"_s);
    matched.forget(u"c"_s);
    EXPECT_FALSE(matched.contains(u"b"_s, 2'000));
    EXPECT_EQ(matched.size(), 0);
}

TEST(PolyMatchedOrdersTest, BeyondItsCountTheOrderToldLongestAgoGoes)
{
    PolyMatchedOrders matched(3, 1'000'000);
    matched.remember(u"a"_s, 1);
    matched.remember(u"b"_s, 2);
    matched.remember(u"c"_s, 3);
    // "a" told again is the newest: "b" is now the oldest.
    matched.remember(u"a"_s, 4);
    matched.remember(u"d"_s, 5);
    EXPECT_EQ(matched.size(), 3);
    EXPECT_FALSE(matched.contains(u"b"_s, 5));
    for (const QString& id : {u"a"_s, u"c"_s, u"d"_s})
        EXPECT_TRUE(matched.contains(id, 5)) << id.toStdString();

    // A forgotten order leaves room: nothing else goes for the next.
    matched.forget(u"c"_s);
    matched.remember(u"e"_s, 6);
    EXPECT_EQ(matched.size(), 3);
    for (const QString& id : {u"a"_s, u"d"_s, u"e"_s})
        EXPECT_TRUE(matched.contains(id, 6)) << id.toStdString();

    // Many more: never more than the count.
    for (int i = 0; i < 100; ++i)
        matched.remember(QString::number(i), 10 + i);
    EXPECT_EQ(matched.size(), 3);
    EXPECT_TRUE(matched.contains(u"99"_s, 109));
    EXPECT_FALSE(matched.contains(u"96"_s, 109));
}

} // namespace
} // namespace vexlane
