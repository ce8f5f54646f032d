// The rungs of a ladder column: which roles each write announces, the derived values of the
// own-order badge and the green-up figure, and how a redraw's writes become signals.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include <QAbstractItemModelTester>
#include <QSignalSpy>

#include "app/format/DisplayText.h"
#include "app/windows/ladder/LadderRows.h"
#include "common/TestSupport.h"

using namespace Qt::StringLiterals;

namespace vexlane {
namespace {

using test::dec;

using test::kNaN;

/// Three rungs 1.03, 1.02, 1.01 (highest first), under the model tester.
class LadderRowsTest : public ::testing::Test {
protected:
    // The tester and the spy are attached while the list is still empty, so this reset already
    // runs under the model tester. Tests that expect an exact signal list rely on the reset
    // leaving no dataChanged in the spy.
    void SetUp() override
    {
        rows.reset({LadderPriceRow(dec("1.03"), u"1.03"_s), LadderPriceRow(dec("1.02"), u"1.02"_s),
                    LadderPriceRow(dec("1.01"), u"1.01"_s)});
    }

    /// The role names of each dataChanged since the last call, as "first-last:a,b".
    QStringList signalled()
    {
        // Reading empties the spy, so a test can call this just to discard the signals of its
        // set-up writes before the write it is about.
        QStringList out;
        const QHash<int, QByteArray> names = rows.roleNames();
        for (const QList<QVariant>& args : std::as_const(spy)) {
            QStringList roles;
            for (int role : args[2].value<QList<int>>())
                roles.append(QString::fromLatin1(names.value(role)));
            // Sorted by name, so the expected strings do not depend on the order in which the
            // model lists its roles; they have to be written in alphabetical order.
            roles.sort();
            out.append(QString::number(args[0].toModelIndex().row()) + u'-' +
                       QString::number(args[1].toModelIndex().row()) + u':' + roles.join(u','));
        }
        spy.clear();
        return out;
    }

    // Reads by role name through data(), the way a view does, so a wrong role mapping shows up
    // here as well as a wrong value.
    QVariant value(int row, const char* role) const
    {
        return rows.data(rows.index(row), rows.roleId(role));
    }

    // Has to stay declared before the tester and the spy: both are built on its address and, as
    // members go in reverse order, are destroyed before it.
    LadderRows rows;
    QAbstractItemModelTester tester{&rows, QAbstractItemModelTester::FailureReportingMode::Warning};
    QSignalSpy spy{&rows, &QAbstractItemModel::dataChanged};
};

TEST_F(LadderRowsTest, EachWriteAnnouncesItsRolesAndThoseThatGoWithIt)
{
    struct Case {
        const char* name;
        std::function<bool(LadderRows&)> write;
        const char* roles; // sorted
    };
    // All cases write to rung 0 of the same list, each to a different field, so no earlier case
    // turns a later write into a no-op. The own-order writes announce the badge roles even when
    // the badge looks the same afterwards: an own back of 2 without an order id is announced
    // although it shows no bet yet.
    const Case cases[] = {
        {"BackSize", [](LadderRows& r) { return r.setBackSize(0, dec("5")); },
         "backSizeText,hasBack"},
        {"LaySize", [](LadderRows& r) { return r.setLaySize(0, dec("5")); }, "hasLay,laySizeText"},
        {"BackBar", [](LadderRows& r) { return r.setBackBar(0, 0.5); }, "backBar"},
        {"LayBar", [](LadderRows& r) { return r.setLayBar(0, 0.5); }, "layBar"},
        {"OwnBack", [](LadderRows& r) { return r.setOwnBack(0, dec("2")); },
         "betBrushKey,betText,hasBet,hasOwnBack"},
        {"OwnBackOrderId", [](LadderRows& r) { return r.setOwnBackOrderId(0, u"b1"_s); },
         "betBrushKey,betText,hasBet,hasOwnBack"},
        {"OwnLay", [](LadderRows& r) { return r.setOwnLay(0, dec("3")); },
         "betBrushKey,betText,hasBet,hasOwnLay"},
        {"OwnLayOrderId", [](LadderRows& r) { return r.setOwnLayOrderId(0, u"l1"_s); },
         "betBrushKey,betText,hasBet,hasOwnLay"},
        {"IsLastTraded", [](LadderRows& r) { return r.setIsLastTraded(0, true); }, "isLastTraded"},
        {"IsDropTarget", [](LadderRows& r) { return r.setIsDropTarget(0, true); }, "isDropTarget"},
        {"IsMoving", [](LadderRows& r) { return r.setIsMoving(0, true); }, "isMoving"},
        {"BackMatched", [](LadderRows& r) { return r.setBackMatched(0, dec("4")); },
         "backMatchedText,hasBackMatched"},
        {"LayMatched", [](LadderRows& r) { return r.setLayMatched(0, dec("4")); },
         "hasLayMatched,layMatchedText"},
        {"Traded", [](LadderRows& r) { return r.setTraded(0, dec("40")); }, "tradedText"},
        {"TradedBar", [](LadderRows& r) { return r.setTradedBar(0, 1.0); }, "tradedBar"},
        {"Green", [](LadderRows& r) { return r.setGreen(0, dec("1.5")); },
         "greenBrushKey,greenText,hasGreen"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(c.write(rows));
        EXPECT_EQ(signalled(), QStringList{u"0-0:"_s + QString::fromLatin1(c.roles)});
        EXPECT_FALSE(c.write(rows)); // the same value again: nothing
        EXPECT_TRUE(signalled().isEmpty());
    }
}

TEST_F(LadderRowsTest, EqualValuesAnnounceNothing)
{
    rows.setBackSize(1, dec("5"));
    signalled();
    // Sizes compare by numeric value, not by their digits: 5.00 equals the stored 5, so the text
    // stays "5" and no signal goes out.
    EXPECT_FALSE(rows.setBackSize(1, dec("5.00")));
    EXPECT_EQ(value(1, "backSizeText").toString(), u"5"_s);

    // NaN never equals itself under ==, so the setter needs its own rule for it. Without one, each
    // redraw of a bar with no value would signal again; here two writes give a single signal.
    EXPECT_TRUE(rows.setBackBar(1, kNaN));
    EXPECT_FALSE(rows.setBackBar(1, kNaN));
    EXPECT_EQ(signalled(), QStringList{u"1-1:backBar"_s});

    // An absent order id differs from an empty one.
    EXPECT_TRUE(rows.setOwnLayOrderId(1, u""_s));
    // In Qt a null QString compares equal to an empty one, so the id has to be compared as an
    // optional for this step from "" to none to count as a change.
    EXPECT_TRUE(rows.setOwnLayOrderId(1, std::nullopt));
    EXPECT_FALSE(rows.setOwnLayOrderId(1, std::nullopt));
}

TEST_F(LadderRowsTest, GreenFigureAndItsBrush)
{
    // A rung without a figure still names a brush, the positive one, so a view gets a valid key
    // even while hasGreen is false.
    EXPECT_EQ(value(2, "greenBrushKey").toString(), u"Ladder.GreenPos"_s);
    EXPECT_FALSE(value(2, "hasGreen").toBool());
    // Zero is a figure and differs from having none: it turns hasGreen on and reads "0.00" in the
    // positive brush. Only values below zero take the negative one.
    EXPECT_TRUE(rows.setGreen(2, dec("0")));
    EXPECT_EQ(signalled(), QStringList{u"2-2:greenBrushKey,greenText,hasGreen"_s});
    EXPECT_FALSE(rows.setGreen(2, dec("0.00")));
    EXPECT_TRUE(signalled().isEmpty());
    EXPECT_EQ(value(2, "greenText").toString(), u"0.00"_s);
    EXPECT_EQ(value(2, "greenBrushKey").toString(), u"Ladder.GreenPos"_s);

    rows.setGreen(2, dec("-0.01"));
    EXPECT_EQ(value(2, "greenText").toString(), u"-0.01"_s);
    EXPECT_EQ(value(2, "greenBrushKey").toString(), u"Ladder.GreenNeg"_s);
    rows.setGreen(2, std::nullopt);
    EXPECT_EQ(value(2, "greenText").toString(), QString());
    EXPECT_EQ(value(2, "greenBrushKey").toString(), u"Ladder.GreenPos"_s);
}

TEST_F(LadderRowsTest, TheOwnOrderBadge)
{
    // Taken once and read again after later writes, so at() has to hand out the live row and not a
    // copy.
    const LadderPriceRow& rung = rows.at(0);
    auto badge = [&] {
        return QStringList{value(0, "hasBet").toBool() ? u"bet"_s : u"none"_s,
                           value(0, "betText").toString(), value(0, "betBrushKey").toString()};
    };

    // A back amount without an order id is no back order: the badge shows the lay amount.
    rows.setOwnBack(0, dec("10"));
    // An own order needs both an amount and an id. The back side has only its 10 at this point, so
    // once the lay side has 3 and "l1" the badge and betOrderId() go to the lay order.
    rows.setOwnLay(0, dec("3"));
    rows.setOwnLayOrderId(0, u"l1"_s);
    EXPECT_FALSE(rung.hasOwnBack());
    EXPECT_EQ(badge(), (QStringList{u"bet"_s, u"3"_s, u"Draft.Lay"_s}));
    EXPECT_EQ(rung.betOrderId(), u"l1"_s);

    // Back and lay on one rung: the back order has the badge.
    rows.setOwnBackOrderId(0, u"b1"_s);
    // Only the id was added; the amount of 10 stored earlier now counts, and back takes precedence
    // over lay.
    EXPECT_EQ(badge(), (QStringList{u"bet"_s, u"10"_s, u"Draft.Back"_s}));
    EXPECT_EQ(rung.betOrderId(), u"b1"_s);

    // Clearing the back id turns the badge back to the lay amount.
    signalled();
    // The back amount stays at 10, but without its id it no longer counts. Both the text and the
    // brush change through a write to the id, which is why an id write has to announce the badge
    // roles too.
    rows.setOwnBackOrderId(0, std::nullopt);
    EXPECT_EQ(signalled(), QStringList{u"0-0:betBrushKey,betText,hasBet,hasOwnBack"_s});
    EXPECT_EQ(badge(), (QStringList{u"bet"_s, u"3"_s, u"Draft.Lay"_s}));

    // The id "l1" is still set, yet a zero amount is no bet. With no order on either side the
    // brush key rests on the lay one.
    rows.setOwnLay(0, dec("0"));
    EXPECT_EQ(badge(), (QStringList{u"none"_s, QString(), u"Draft.Lay"_s}));
}

TEST_F(LadderRowsTest, TextsAreFormattedWhenTheirValueChanges)
{
    rows.setBackSize(0, dec("12.01"));
    rows.setLaySize(0, dec("0.4"));
    rows.setBackMatched(0, dec("2.345"));
    rows.setLayMatched(0, dec("150.5"));
    rows.setTraded(0, dec("1234.2"));
    // Depths and traded volume round up to whole numbers, so a small offer never reads as 0: 12.01
    // gives 13, 0.4 gives 1 and 1234.2 gives 1235. Matched amounts keep two decimals when small,
    // as 2.345 gives 2.35, and none at 150.5, which gives 151.
    EXPECT_EQ(value(0, "backSizeText").toString(), u"13"_s);
    EXPECT_EQ(value(0, "laySizeText").toString(), u"1"_s);
    EXPECT_EQ(value(0, "backMatchedText").toString(), u"2.35"_s);
    EXPECT_EQ(value(0, "layMatchedText").toString(), u"151"_s);
    EXPECT_EQ(value(0, "tradedText").toString(), u"1235"_s);
    // A zero depth reads as no depth, with an empty text, unlike the green-up figure, where zero
    // is shown.
    rows.setBackSize(0, dec("0"));
    EXPECT_EQ(value(0, "backSizeText").toString(), QString());
    EXPECT_FALSE(value(0, "hasBack").toBool());

    // Book depths are written in place; they read as the display kit's depth text.
    for (const char* size : {"0.01", "9", "9.5", "10", "99.99", "123456789.1", "-1",
                             "999999999999999999.5", "79228162514264337593543950335"}) {
        SCOPED_TRACE(size);
        // The sizes cover both sides of 10, a negative, a value whose rounding adds a digit (18
        // nines and a half) and one of 29 digits, which no 64-bit integer holds.
        rows.setLaySize(1, dec(size));
        EXPECT_EQ(value(1, "laySizeText").toString(), depthText(dec(size)));
        EXPECT_EQ(rows.at(1).laySizeText(), depthText(dec(size)));
    }
}

TEST_F(LadderRowsTest, ARedrawSignalsOncePerRunOfRungsThatChangedAlike)
{
    rows.reset({LadderPriceRow(dec("1.05"), u"1.05"_s), LadderPriceRow(dec("1.04"), u"1.04"_s),
                LadderPriceRow(dec("1.03"), u"1.03"_s), LadderPriceRow(dec("1.02"), u"1.02"_s),
                LadderPriceRow(dec("1.01"), u"1.01"_s)});
    spy.clear();
    {
        // The batch holds back the signals until it is destroyed at the closing brace, so the
        // count inside the block must be 0 and the signals can only be read after it.
        const ObjectListModelBase::Batch batch(rows, ObjectListModelBase::Batch::ExactRoles);
        rows.setBackSize(0, dec("5"));
        rows.setBackSize(1, dec("6"));
        rows.setBackSize(2, dec("7"));
        rows.setBackBar(2, 0.5);      // row 2 differs now
        rows.setLaySize(3, dec("5")); // and so does row 3
        // Zero is what the rung already has, so row 4 must not join row 3; otherwise the last
        // signal would read 3-4.
        rows.setLaySize(4, dec("0")); // no change
        EXPECT_EQ(spy.count(), 0);
    }
    // Neighbouring rows merge only when their role sets are identical. Rows 0 and 1 share one
    // signal; row 2 also has backBar, so it gets its own rather than widening the roles of the
    // first two.
    EXPECT_EQ(signalled(),
              (QStringList{u"0-1:backSizeText,hasBack"_s, u"2-2:backBar,backSizeText,hasBack"_s,
                           u"3-3:hasLay,laySizeText"_s}));
}

TEST_F(LadderRowsTest, RowsOutsideTheListAreIgnored)
{
    // Both bounds, with three rungs in the list: -1 lies just before the first and 3 just past the
    // last.
    EXPECT_FALSE(rows.setBackSize(-1, dec("5")));
    EXPECT_FALSE(rows.setBackSize(3, dec("5")));
    EXPECT_TRUE(signalled().isEmpty());
}

} // namespace
} // namespace vexlane
