// A draft of the depth grid: its profit, the order of its notifications, and its typed boxes.
#include <gtest/gtest.h>

#include <QSignalSpy>

#include "SignalLog.h"
#include "app/views/cards/DraftOrderViewModel.h"
#include "common/TestSupport.h"

namespace vexlane {
namespace {

using namespace Qt::StringLiterals;
using test::dec;

// Pins down how a depth grid draft reacts to its setters: the profit it derives, the signals it
// raises and their order, and what its text boxes do with typed input. Each test builds its own
// draft and drives it directly, so the steps inside a test build on each other while the tests
// share no draft.
TEST(DraftOrderViewModelTest, ProfitIsTheSameFormulaOnBothSides)
{
    DraftOrderViewModel back(u"r"_s, u"Home"_s, StockSide::Back, dec("3.5"), dec("10"));
    DraftOrderViewModel lay(u"r"_s, u"Home"_s, StockSide::Lay, dec("3.5"), dec("10"));
    // 10 x (3.5 - 1) = 25; the side does not enter the formula.
    EXPECT_EQ(back.profit(), dec("25"));
    EXPECT_EQ(lay.profit(), dec("25"));
    EXPECT_EQ(back.profitText(), u"$25"_s);
    // Below a price of 1 the profit turns negative; nothing refuses it here.
    back.setPrice(dec("0.5"));
    EXPECT_EQ(back.profit(), dec("-5"));
    EXPECT_EQ(back.profitText(), u"-$5"_s);
    EXPECT_FALSE(back.keepInPlay());
    EXPECT_FALSE(back.isBusy());
}

TEST(DraftOrderViewModelTest, NotificationOrder)
{
    DraftOrderViewModel draft(u"r"_s, u"Home"_s, StockSide::Back, dec("2"), dec("10"));
    test::SignalLog log(&draft, {{"Side", &DraftOrderViewModel::sideChanged},
                                 {"IsBack", &DraftOrderViewModel::isBackChanged},
                                 {"IsLay", &DraftOrderViewModel::isLayChanged},
                                 {"Price", &DraftOrderViewModel::priceChanged},
                                 {"Stake", &DraftOrderViewModel::stakeChanged},
                                 {"Profit", &DraftOrderViewModel::profitChanged},
                                 {"KeepInPlay", &DraftOrderViewModel::keepInPlayChanged},
                                 {"IsBusy", &DraftOrderViewModel::isBusyChanged}});
    // Values compare as numbers, so 2.0 against 2 and 10.00 against 10 count as no change.
    draft.setPrice(dec("2.0"));
    draft.setStake(dec("10.00"));
    draft.setSide(StockSide::Back);
    EXPECT_TRUE(log.names.isEmpty());

    draft.setPrice(dec("2.02"));
    draft.setStake(dec("12"));
    draft.setSide(StockSide::Lay);
    draft.setKeepInPlay(true);
    draft.setIsBusy(true);
    // Derived values are announced before the property that moved them, so a handler of Price runs
    // after Profit was raised. The switch to Lay raises no Profit, as the formula is the same for
    // both sides.
    EXPECT_EQ(log.names, (QStringList{u"Profit"_s, u"Price"_s, u"Profit"_s, u"Stake"_s, u"IsBack"_s,
                                      u"IsLay"_s, u"Side"_s, u"KeepInPlay"_s, u"IsBusy"_s}));
    EXPECT_FALSE(draft.isBack());
    EXPECT_TRUE(draft.isLay());
}

TEST(DraftOrderViewModelTest, TypedBoxesAndSteps)
{
    DraftOrderViewModel draft(u"r"_s, u"Home"_s, StockSide::Back, dec("2"), dec("10"));
    QSignalSpy price(&draft, &DraftOrderViewModel::priceChanged);
    draft.setPriceText(u"2.00"_s);
    EXPECT_EQ(price.count(), 0);
    EXPECT_EQ(draft.priceText(), u"2.00"_s);

    // A decimal comma is no number here: the box keeps the text, the stake stays at 10 and sending
    // is blocked until a number is typed.
    draft.setStakeText(u"2,5"_s);
    EXPECT_EQ(draft.stake(), dec("10"));
    EXPECT_EQ(draft.stakeText(), u"2,5"_s);
    EXPECT_FALSE(draft.stakeValid());
    EXPECT_FALSE(draft.canSend());
    draft.setStakeText(u"25"_s);
    EXPECT_EQ(draft.stake(), dec("25"));
    EXPECT_TRUE(draft.canSend());

    draft.stepPrice(-1);
    EXPECT_EQ(draft.price(), dec("1.98"));
    EXPECT_EQ(draft.priceText(), u"1.98"_s);
    draft.setPrice(dec("1.01"));
    // A full 0.02, the width of the step before, would land at 0.99; the expected price is 1.
    draft.stepPrice(-1);
    EXPECT_EQ(draft.price(), dec("1"));
    draft.setStake(dec("0.5"));
    // 0.5 - 1 would be negative, so the stake stops at 0, and the next step up counts from there.
    draft.stepStake(-1);
    EXPECT_EQ(draft.stake(), dec("0"));
    draft.stepStake(1);
    EXPECT_EQ(draft.stake(), dec("1"));
}

} // namespace
} // namespace vexlane
