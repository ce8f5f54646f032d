// The chart's input records: equality (NaN equal to NaN, lists by identity), hashes that
// agree with it, and the text form used in logs.
#include <gtest/gtest.h>

#include <cmath>

#include <QVariant>

#include "themes/chart/ChartData.h"

#include "ChartLists.h"

namespace vexlane {
namespace {

using namespace Qt::StringLiterals;

using test::kNaN;
using test::listOf;

// Pins down when two chart records count as equal, which hashes must then agree, and how the
// records print. Small value records are compared field by field, with NaN matching NaN; ChartData
// compares its lists by identity, so equal content in another list makes it different. This helper
// checks both halves of the equality contract at once, and the tests use it for pairs that must
// match. Pairs that must differ are checked for inequality only, since unequal values may share a
// hash.
template <typename T> void expectEqualWithHash(const T& a, const T& b)
{
    EXPECT_TRUE(a == b);
    EXPECT_EQ(qHash(a, 7), qHash(b, 7));
}

TEST(ChartDataTest, ValueRecordsCompareByValueWithNaNEqualToNaN)
{
    // By the usual floating-point rule NaN differs from itself, so a record with a missing price
    // would not even equal its own copy.
    expectEqualWithHash(ChartTick{1, kNaN, 3}, ChartTick{1, kNaN, 3});
    // 0.0 and -0.0 compare equal but differ in their bits, so a hash taken from the raw bits would
    // break the contract.
    expectEqualWithHash(ChartTick{1, 0.0, 3}, ChartTick{1, -0.0, 3});
    expectEqualWithHash(ChartPoint{5, kNaN}, ChartPoint{5, kNaN});
    expectEqualWithHash(ChartBand{10, 20}, ChartBand{10, 20});
    expectEqualWithHash(ChartEvent{1, kNaN, ChartEventKind::Filled, u"Back 2.00"_s},
                        ChartEvent{1, kNaN, ChartEventKind::Filled, u"Back 2.00"_s});

    // Each row differs in a single field, so a comparison that left that field out would be caught
    // by name.
    const struct {
        const char* name;
        ChartTick a, b;
    } ticks[] = {
        {"time", {1, 2, 3}, {2, 2, 3}},
        {"back", {1, 2, 3}, {1, 2.5, 3}},
        {"lay NaN against a number", {1, 2, kNaN}, {1, 2, 3}},
    };
    for (const auto& c : ticks) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(c.a == c.b);
    }
    EXPECT_FALSE((ChartPoint{5, 1}) == (ChartPoint{5, kNaN}));
    EXPECT_FALSE((ChartBand{10, 20}) == (ChartBand{10, 21}));

    const ChartEvent event{1, 2, ChartEventKind::Placed, u"a"_s};
    EXPECT_FALSE(event == (ChartEvent{1, 2, ChartEventKind::Cancelled, u"a"_s}));
    EXPECT_FALSE(event == (ChartEvent{1, 2, ChartEventKind::Placed, u"A"_s})); // ordinal
    EXPECT_FALSE(event == (ChartEvent{1, 2.01, ChartEventKind::Placed, u"a"_s}));
}

TEST(ChartDataTest, DataCompareTheirListsByIdentity)
{
    // Every listOf call makes a new list. The tests below rely on this to get equal content with a
    // different identity.
    const auto ticks = listOf<ChartTick>({{1, 2, 3}, {2, 2, 3}});
    const auto events = listOf<ChartEvent>({});
    const auto bands = listOf<ChartBand>({});
    const auto line = listOf<ChartPoint>({{1, 2}, {2, 3}});
    // The arguments are ticks, events, suspended bands, kick-off, line, line label, secondary
    // series, its label and its reference. The reference is NaN so that the equality checks also
    // cover NaN inside an optional.
    const ChartData a(ticks, events, bands, 1000, line, u"FAIR"_s, nullptr, std::nullopt, kNaN);

    expectEqualWithHash(
        a, ChartData(ticks, events, bands, 1000, line, u"FAIR"_s, nullptr, std::nullopt, kNaN));
    expectEqualWithHash(a, ChartData(a)); // a copy shares the lists
    expectEqualWithHash(ChartData(), ChartData());

    // Each entry changes one argument of a. For lists the content stays the same and only the list
    // is new; for optional values an absent one must differ from a present one, even from an empty
    // string or a NaN.
    const struct {
        const char* name;
        ChartData other;
    } different[] = {
        {"ticks with the same content",
         ChartData(listOf<ChartTick>({{1, 2, 3}, {2, 2, 3}}), events, bands, 1000, line, u"FAIR"_s,
                   nullptr, std::nullopt, kNaN)},
        {"events with the same content", ChartData(ticks, listOf<ChartEvent>({}), bands, 1000, line,
                                                   u"FAIR"_s, nullptr, std::nullopt, kNaN)},
        {"suspended with the same content",
         ChartData(ticks, events, listOf<ChartBand>({}), 1000, line, u"FAIR"_s, nullptr,
                   std::nullopt, kNaN)},
        {"no kick-off", ChartData(ticks, events, bands, std::nullopt, line, u"FAIR"_s, nullptr,
                                  std::nullopt, kNaN)},
        {"line with the same content",
         ChartData(ticks, events, bands, 1000, listOf<ChartPoint>({{1, 2}, {2, 3}}), u"FAIR"_s,
                   nullptr, std::nullopt, kNaN)},
        {"no line label",
         ChartData(ticks, events, bands, 1000, line, std::nullopt, nullptr, std::nullopt, kNaN)},
        {"empty secondary label",
         ChartData(ticks, events, bands, 1000, line, u"FAIR"_s, nullptr, u""_s, kNaN)},
        {"reference of a number",
         ChartData(ticks, events, bands, 1000, line, u"FAIR"_s, nullptr, std::nullopt, 0.5)},
        {"no reference", ChartData(ticks, events, bands, 1000, line, u"FAIR"_s, nullptr,
                                   std::nullopt, std::nullopt)},
    };
    for (const auto& c : different) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(a == c.other);
    }
}

// Null events and bands are replaced by empty lists, so readers can walk them without a null
// check. Ticks stay null when none are given, and readers have to check for that.
TEST(ChartDataTest, EventsAndSuspendedAreNeverAbsent)
{
    const ChartData data(nullptr, nullptr, nullptr);
    ASSERT_NE(data.events(), nullptr);
    ASSERT_NE(data.suspended(), nullptr);
    EXPECT_TRUE(data.events()->empty());
    EXPECT_TRUE(data.suspended()->empty());
    EXPECT_EQ(data.ticks(), nullptr);
}

TEST(ChartDataTest, TravelsThroughAVariantUnchanged)
{
    const ChartData data(listOf<ChartTick>({{1, 2, 3}}), nullptr, nullptr, 5);
    const QVariant v = QVariant::fromValue(data);
    // Since lists compare by identity, equality after the round trip also shows that the variant
    // carried the same list and not a rebuilt one.
    EXPECT_TRUE(v.value<ChartData>() == data);
}

TEST(ChartDataTest, TextForm)
{
    EXPECT_EQ((ChartTick{1, 2, 3}).toString(), u"ChartTick { Time = 1, Back = 2, Lay = 3 }"_s);
    // The numbers are printed without padding or trailing zeros, and a missing price appears as
    // NaN.
    EXPECT_EQ((ChartTick{-5, 1.25, kNaN}).toString(),
              u"ChartTick { Time = -5, Back = 1.25, Lay = NaN }"_s);
    EXPECT_EQ((ChartPoint{7, 0.5}).toString(), u"ChartPoint { Time = 7, Value = 0.5 }"_s);
    EXPECT_EQ((ChartBand{10, 20}).toString(), u"ChartBand { From = 10, To = 20 }"_s);
    EXPECT_EQ((ChartEvent{3, 1.5, ChartEventKind::Cancelled, u"Lay 1.50"_s}).toString(),
              u"ChartEvent { Time = 3, Price = 1.5, Kind = Cancelled, Text = Lay 1.50 }"_s);

    // Lists print as element type and count, never their content, which keeps a log line short
    // however many ticks there are. Absent values print as nothing, which leaves two spaces before
    // the closing brace.
    const ChartData bare(listOf<ChartTick>({{1, 2, 3}, {2, 2, 3}}), listOf<ChartEvent>({}),
                         listOf<ChartBand>({{1, 2}}));
    EXPECT_EQ(bare.toString(),
              u"ChartData { Ticks = ChartTick[2], Events = ChartEvent[0], Suspended = "
              u"ChartBand[1], Kickoff = , Line = , LineLabel = , Secondary = , "
              u"SecondaryLabel = , SecondaryReference =  }"_s);
    // Null ticks print as nothing, but null events and bands print as [0], because they have
    // already become empty lists.
    const ChartData full(nullptr, nullptr, nullptr, 1000, listOf<ChartPoint>({{1, 2}}), u"FAIR"_s,
                         listOf<ChartPoint>({}), u"PROB"_s, 0.5);
    EXPECT_EQ(full.toString(),
              u"ChartData { Ticks = , Events = ChartEvent[0], Suspended = ChartBand[0], "
              u"Kickoff = 1000, Line = ChartPoint[1], LineLabel = FAIR, Secondary = "
              u"ChartPoint[0], SecondaryLabel = PROB, SecondaryReference = 0.5 }"_s);
}

} // namespace
} // namespace vexlane
