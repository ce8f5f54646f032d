// The draft order card's model: typed boxes that keep their text, the invalid mark that
// blocks a send, re-sizing a lay by its liability, and the price and stake steppers.
#include <gtest/gtest.h>

#include <memory>

#include <QSignalSpy>

#include "SignalLog.h"
#include "app/views/cards/OrderModel.h"
#include "common/TestSupport.h"
#include "polymarket/stock/PolymarketPositionBook.h"
#include "stock/StockLadder.h"

namespace vexlane {
namespace {

using namespace Qt::StringLiterals;
using test::dec;

// Exercises the model behind a draft order card, where typed text, numeric values and derived
// profit must stay in step. Text that parses moves the value, and a value set by code or a stepper
// rewrites the text; text that does not parse leaves the value alone and blocks sending. A price
// change can also re-size the draft, by a fixed liability or by a sizer function. The tests build
// drafts with or without a tick ladder, which is what the price stepper walks, and watch the
// signals to check what is raised and in which order.
std::shared_ptr<const StockLadder> ladderOf(std::initializer_list<const char*> prices)
{
    QList<Decimal> ticks;
    for (const char* price : prices)
        ticks.append(dec(price));
    return std::make_shared<const StockLadder>(u"1.1"_s, ticks);
}

// Shared by several tests; the ladder is const, so no draft can alter it for another.
const auto kTwoCent = ladderOf({"2.00", "2.02", "2.04"});

TEST(OrderModelTest, TypingAnEqualPriceKeepsTheTextAndChangesNothing)
{
    OrderModel draft(kTwoCent, StockSide::Back, dec("2.5"), dec("10"));
    QSignalSpy price(&draft, &OrderModel::priceChanged);
    QSignalSpy text(&draft, &OrderModel::priceTextChanged);
    draft.setPriceText(u"2.50"_s);
    EXPECT_EQ(price.count(), 0);
    // The text signal fires alone: "2.50" differs from "2.5" as text but not as a number, so the
    // price has nothing to announce.
    EXPECT_EQ(text.count(), 1);
    EXPECT_EQ(draft.priceText(), u"2.50"_s);
    EXPECT_TRUE(draft.priceValid());

    // A price set from outside shows the value again, with up to two decimals.
    draft.setPrice(dec("3.456"));
    EXPECT_EQ(draft.priceText(), u"3.46"_s);
    draft.setPrice(dec("3"));
    EXPECT_EQ(draft.priceText(), u"3"_s);
}

TEST(OrderModelTest, TextThatIsNoNumberIsKeptMarkedAndBlocksTheSend)
{
    OrderModel draft(kTwoCent, StockSide::Back, dec("3"), dec("10"));
    QSignalSpy sent(&draft, &OrderModel::sendRequested);
    QSignalSpy canSend(&draft, &OrderModel::canSendChanged);
    QSignalSpy profit(&draft, &OrderModel::profitTextChanged);

    // The comma in "2,5" is refused, while "1,250.5" further down is accepted as a thousands
    // separator. The empty box and the exponent form count as no number too.
    for (const QString& typed : {u"abc"_s, u""_s, u"2,5"_s, u"1e3"_s}) {
        SCOPED_TRACE(typed.toStdString());
        draft.setPriceText(typed);
        EXPECT_EQ(draft.priceText(), typed);
        EXPECT_FALSE(draft.priceValid());
        EXPECT_FALSE(draft.canSend());
        // The last good price stays in force behind the bad text, which is why the profit below
        // still reads 10 x (3 - 1) = 20.
        EXPECT_EQ(draft.price(), dec("3"));
        draft.send();
        EXPECT_EQ(sent.count(), 0);
    }
    EXPECT_EQ(profit.count(), 0);
    EXPECT_EQ(draft.profitText(), u"$20"_s);
    EXPECT_EQ(canSend.count(), 1); // invalid once, however often retyped

    // A number clears the mark and the draft sends what the box shows.
    draft.setPriceText(u"1,250.5"_s);
    EXPECT_TRUE(draft.priceValid());
    EXPECT_EQ(draft.price(), dec("1250.5"));
    draft.send();
    EXPECT_EQ(sent.count(), 1);

    // The stake box alike; a value set by the stepper replaces the bad text.
    draft.setSizeText(u"ten"_s);
    EXPECT_FALSE(draft.sizeValid());
    EXPECT_FALSE(draft.canSend());
    // The step counts from the kept size of 10, not from the text "ten", and so gives 11.
    draft.stepSize(1);
    EXPECT_EQ(draft.sizeText(), u"11"_s);
    EXPECT_TRUE(draft.sizeValid());
    EXPECT_TRUE(draft.canSend());

    // Busy: no second send.
    draft.setIsBusy(true);
    draft.send();
    EXPECT_EQ(sent.count(), 1);
}

TEST(OrderModelTest, ProfitFollowsTheMarketsWinRule)
{
    // A Polymarket stake of 99,999.99 at p 0.104 (odds 9.615385) wins 861,538.3753...;
    // stake x (odds - 1) would be 861,538.4138... (Python decimal).
    const PolymarketPositionBook book;
    OrderModel draft(nullptr, StockSide::Back, dec("9.615385"), dec("99999.99"));
    // With no rule set, the profit is stake x (odds - 1).
    EXPECT_EQ(draft.profitText(), u"$861538.41"_s);
    QSignalSpy profit(&draft, &OrderModel::profitTextChanged);
    draft.setWinRule(
        [&book](const Decimal& size, const Decimal& price) { return book.win(size, price); });
    // Setting a rule recomputes the profit at once, without waiting for a change of price or size.
    EXPECT_EQ(profit.count(), 1);
    EXPECT_EQ(draft.profitText(), u"$861538.38"_s);
}

TEST(OrderModelTest, ALayKeepsItsLiabilityWhenItsPriceMoves)
{
    // The last argument is the liability to hold: 5 x (3 - 1) = 10 at the starting price.
    OrderModel draft(nullptr, StockSide::Lay, dec("3"), dec("5"), dec("10"));
    draft.setPriceText(u"2.9"_s);
    EXPECT_EQ(draft.size(), dec("5.26")); // 10 / 1.9 = 5.263…, toward zero
    // The typed price keeps its text; the stake box shows the new stake at once.
    EXPECT_EQ(draft.priceText(), u"2.9"_s);
    EXPECT_EQ(draft.sizeText(), u"5.26"_s);
    // At a price of 1 the divisor, price - 1, is zero and no stake can give the liability, so the
    // last size stays.
    draft.setPrice(dec("1"));
    EXPECT_EQ(draft.size(), dec("5.26"));
    EXPECT_EQ(draft.profitText(), u"$0"_s);

    // A back keeps its stake; a green-up draft follows its sizer.
    OrderModel back(nullptr, StockSide::Back, dec("3"), dec("5"), dec("10"));
    back.setPrice(dec("2.9"));
    EXPECT_EQ(back.size(), dec("5"));
    // The empty liability leaves the size to the sizer. At a price of 4 it returns 30 / 4 = 7.5,
    // replacing the starting size of 5.
    OrderModel hedge(nullptr, StockSide::Lay, dec("3"), dec("5"), Decimal(),
                     [](const Decimal& price) { return (dec("30") / price).round(2); });
    hedge.setPrice(dec("4"));
    EXPECT_EQ(hedge.size(), dec("7.5"));
    EXPECT_EQ(hedge.sizeText(), u"7.5"_s);
}

TEST(OrderModelTest, StakeStepsRoundToCentsAndStopAtZero)
{
    // A half cent goes to the even cent: 2.345 + 1 = 3.345 gives 3.34, while 2.355 + 1 = 3.355
    // gives 3.36. The steps down from 0.5 and from 0 both end at 0.
    const struct {
        const char* from;
        int count;
        const char* to;
    } cases[] = {
        {"0.5", -1, "0"},     {"0", -1, "0"},  {"2.345", 1, "3.34"},
        {"2.355", 1, "3.36"}, {"10", 1, "11"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.from);
        OrderModel draft(nullptr, StockSide::Back, dec("2"), dec(c.from));
        draft.stepSize(c.count);
        EXPECT_EQ(draft.size(), dec(c.to));
        // Decimals that differ only in trailing zeros compare equal, so the strings are compared
        // as well to pin the exact form of the result.
        EXPECT_EQ(draft.size().toString(), dec(c.to).toString());
    }
}

TEST(OrderModelTest, PriceStepsSnapOffTickPricesForTheSideFirst)
{
    // An off-tick price first snaps to a tick, upwards for a back and downwards for a lay, and
    // then moves by the count. From 2.01 a back goes to 2.02 and on to 2.04, while a lay goes to
    // 2.00 and on to 2.02. A price outside the ladder snaps to the nearest end, so 9 becomes 2.04
    // and one step down gives 2.02. With an empty ladder or none, the price does not move.
    const struct {
        const char* what;
        std::shared_ptr<const StockLadder> ladder;
        StockSide side;
        const char* from;
        int count;
        const char* to;
    } cases[] = {
        {"back off tick up", kTwoCent, StockSide::Back, "2.01", 1, "2.04"},
        {"back off tick down", kTwoCent, StockSide::Back, "2.01", -1, "2.00"},
        {"lay off tick up", kTwoCent, StockSide::Lay, "2.01", 1, "2.02"},
        {"on a tick", kTwoCent, StockSide::Back, "2.02", 1, "2.04"},
        {"top tick stays", kTwoCent, StockSide::Back, "2.04", 1, "2.04"},
        {"bottom tick stays", kTwoCent, StockSide::Lay, "2.00", -1, "2.00"},
        {"price 0 starts from 2", kTwoCent, StockSide::Back, "0", 1, "2.02"},
        {"lay from 2 below the ladder", ladderOf({"2.5", "3"}), StockSide::Lay, "0", 1, "3"},
        {"above the ladder", kTwoCent, StockSide::Back, "9", -1, "2.02"},
        {"empty ladder", ladderOf({}), StockSide::Back, "2.01", 1, "2.01"},
        {"no ladder", nullptr, StockSide::Back, "2.01", 1, "2.01"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        OrderModel draft(c.ladder, c.side, dec(c.from), dec("10"));
        draft.step(c.count);
        EXPECT_EQ(draft.price(), dec(c.to));
    }
}

TEST(OrderModelTest, ProfitAndTheOrderOfNotifications)
{
    OrderModel draft(kTwoCent, StockSide::Back, dec("3"), dec("10"));
    EXPECT_EQ(draft.profitText(), u"$20"_s);
    test::SignalLog log(&draft, {{"Price", &OrderModel::priceChanged},
                                 {"PriceText", &OrderModel::priceTextChanged},
                                 {"Size", &OrderModel::sizeChanged},
                                 {"SizeText", &OrderModel::sizeTextChanged},
                                 {"Profit", &OrderModel::profitChanged},
                                 {"ProfitText", &OrderModel::profitTextChanged},
                                 {"IsBack", &OrderModel::isBackChanged},
                                 {"Side", &OrderModel::sideChanged}});
    // A price of 1 makes the profit 0 whatever the side or size, so the later profit signals in
    // this test come without a change in the amount.
    draft.setPrice(dec("1"));
    EXPECT_EQ(draft.profitText(), u"$0"_s);
    draft.setSide(StockSide::Lay);
    EXPECT_FALSE(draft.isBack());
    draft.setSize(dec("12"));
    // Each setter raises the derived signals first and its own property last. Changing the side
    // raises the profit signals here too, though the text stays at "$0".
    EXPECT_EQ(log.names, (QStringList{u"PriceText"_s, u"Profit"_s, u"ProfitText"_s, u"Price"_s,
                                      u"IsBack"_s, u"Profit"_s, u"ProfitText"_s, u"Side"_s,
                                      u"SizeText"_s, u"Profit"_s, u"ProfitText"_s, u"Size"_s}));

    // Equal values raise nothing.
    log.names.clear();
    draft.setPrice(dec("1.00"));
    draft.setSide(StockSide::Lay);
    draft.setSize(dec("12.0"));
    EXPECT_TRUE(log.names.isEmpty());

    QSignalSpy removed(&draft, &OrderModel::removeRequested);
    // Removal is only a request: the draft raises the signal and leaves the rest to whoever
    // listens.
    draft.remove();
    EXPECT_EQ(removed.count(), 1);
}

} // namespace
} // namespace vexlane
