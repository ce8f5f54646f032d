// A fill card: the detail texts of the examples, unknown and zero fees, which rows show.
#include <gtest/gtest.h>

#include <QSignalSpy>

#include "app/views/cards/TradeViewModel.h"
#include "common/TestSupport.h"

namespace vexlane {
namespace {

using namespace Qt::StringLiterals;
using test::dec;

// Covers the card of a single fill: the texts computed from price, size and fee, the visibility of
// the detail rows, and the time and role. A fill is a plain record handed to the card when it is
// built, together with an optional time zone; after that the tests change only which rows are
// offered and whether the card is open. The dash stands for a value that is absent or cannot be
// computed.
const QString kDash = u"\u2014"_s;

// Leaves the time, the maker flag and the fee-known flag at their defaults: no time, taker, fee
// known. Tests that need something else change the record before building the card.
TradeViewModel::Fill tradeFill(StockSide side, const char* price, const char* size, const char* fee)
{
    TradeViewModel::Fill f;
    f.tradeId = u"t-1"_s;
    f.outcomeId = u"r-1"_s;
    f.outcomeTitle = u"Draw"_s;
    f.side = side;
    f.price = dec(price);
    f.size = dec(size);
    f.fee = dec(fee);
    return f;
}

TEST(TradeViewModelTest, DetailTexts)
{
    struct TextCase {
        const char* what;
        TradeViewModel::Fill fill;
        const char* price;
        const char* size;
        const char* stake;
        const char* fee;
        const char* feePct;
        const char* cash;
        const char* net;
    };
    // The fee is marked unknown but still carries 0.2. The fee texts show "?", while cash and net
    // price go on using the stored amount.
    TradeViewModel::Fill unknown = tradeFill(StockSide::Back, "2.5", "10", "0.2");
    unknown.feeKnown = false;
    // A fee adds to the cash of a back, 10 + 0.20 = 10.20, and is taken from that of a lay, 10 -
    // 0.20 = 9.80. The net price moves against the trader in both cases: 25 / 10.20 shows as 2.45
    // and 25 / 9.80 as 2.55. With a size of 0 the fee has no stake to be a percentage of, so that
    // text is a dash. The size text rounds 150.5 to "151", while the stake text keeps the cents.
    const TextCase cases[] = {
        {"back with a fee", tradeFill(StockSide::Back, "2.5", "10", "0.2"), "2.50", "10", "$10.00",
         "$0.20", "2.00%", "$10.20", "2.45"},
        {"lay with a fee", tradeFill(StockSide::Lay, "2.5", "10", "0.2"), "2.50", "10", "$10.00",
         "$0.20", "2.00%", "$9.80", "2.55"},
        {"no fee", tradeFill(StockSide::Back, "1.5", "2.03", "0"), "1.50", "2.03", "$2.03",
         "\u2014", "\u2014", "$2.03", "1.50"},
        {"unknown fee", unknown, "2.50", "10", "$10.00", "?", "?", "$10.20", "2.45"},
        {"price 0", tradeFill(StockSide::Back, "0", "10", "0.1"), "0.00", "10", "$10.00", "$0.10",
         "1.00%", "$10.10", "\u2014"},
        {"size 0", tradeFill(StockSide::Back, "2", "0", "0.1"), "2.00", "", "$0.00", "$0.10",
         "\u2014", "$0.10", "\u2014"},
        {"big stake", tradeFill(StockSide::Back, "1.01", "150.5", "0"), "1.01", "151", "$150.50",
         "\u2014", "\u2014", "$150.50", "1.01"},
    };
    for (const TextCase& c : cases) {
        SCOPED_TRACE(c.what);
        const TradeViewModel trade(c.fill, QTimeZone::utc());
        EXPECT_EQ(trade.priceText(), QString::fromUtf8(c.price));
        EXPECT_EQ(trade.sizeText(), QString::fromUtf8(c.size));
        EXPECT_EQ(trade.stakeText(), QString::fromUtf8(c.stake));
        EXPECT_EQ(trade.feeText(), QString::fromUtf8(c.fee));
        EXPECT_EQ(trade.feePctText(), QString::fromUtf8(c.feePct));
        EXPECT_EQ(trade.cashText(), QString::fromUtf8(c.cash));
        EXPECT_EQ(trade.netPriceText(), QString::fromUtf8(c.net));
    }
    // The grid's strips: a fill at "2.5" reads as one at "2.50", one at 0.455 keeps its digits.
    EXPECT_EQ(TradeViewModel(tradeFill(StockSide::Back, "2.5", "10", "0")).plainPriceText(),
              u"2.50"_s);
    EXPECT_EQ(TradeViewModel(tradeFill(StockSide::Back, "0.455", "10", "0")).plainPriceText(),
              u"0.455"_s);
    // 2.03 × 1.5 = 3.045: the shares round to the even cent.
    EXPECT_EQ(TradeViewModel(tradeFill(StockSide::Back, "1.5", "2.03", "0")).shares(), dec("3.04"));
    // A price of 0 gives no shares, in line with the dash for the net price in the table above.
    EXPECT_EQ(TradeViewModel(tradeFill(StockSide::Back, "0", "10", "0")).shares(), dec("0"));
}

TEST(TradeViewModelTest, WhichDetailRowsShow)
{
    // A known fee of 0 hides the four fee rows; stake and time still show.
    TradeViewModel free(tradeFill(StockSide::Back, "2", "10", "0"));
    EXPECT_FALSE(free.hasFee());
    EXPECT_TRUE(free.showsStake());
    EXPECT_FALSE(free.feeVisible() || free.feePercentVisible() || free.cashVisible() ||
                 free.netPriceVisible());

    TradeViewModel::Fill unknownFee = tradeFill(StockSide::Back, "2", "10", "0");
    // The amount is 0 here as well, but it is not known to be 0, so the four fee rows must show.
    unknownFee.feeKnown = false;
    TradeViewModel unknown(unknownFee);
    EXPECT_TRUE(unknown.feeVisible() && unknown.feePercentVisible() && unknown.cashVisible() &&
                unknown.netPriceVisible());

    // An exchange without fee details: no row but the time.
    TradeViewModel charged(tradeFill(StockSide::Lay, "2", "10", "0.5"));
    QSignalSpy shows(&charged, &TradeViewModel::showsChanged);
    charged.setShows(false, false, false, false, false);
    // The five switches change together and raise one signal; passing the same set again raises
    // none.
    EXPECT_EQ(shows.count(), 1);
    EXPECT_FALSE(charged.showsStake() || charged.feeVisible() || charged.feePercentVisible() ||
                 charged.cashVisible() || charged.netPriceVisible());
    charged.setShows(false, false, false, false, false);
    EXPECT_EQ(shows.count(), 1);

    QSignalSpy open(&charged, &TradeViewModel::isOpenChanged);
    charged.setIsOpen(true);
    charged.setIsOpen(true);
    EXPECT_EQ(open.count(), 1);
}

TEST(TradeViewModelTest, TimeInTheGivenZoneAndRoleKey)
{
    TradeViewModel::Fill f = tradeFill(StockSide::Back, "2", "10", "0");
    // 23:59:58 at three hours behind UTC is 02:59:58 UTC on the next day, and 04:59:58 two hours
    // ahead of it. The text holds the time only, so the change of date does not show.
    f.time = QDateTime(QDate(2024, 6, 1), QTime(23, 59, 58), QTimeZone(-3 * 3600));
    f.isMaker = true;
    const TradeViewModel trade(f, QTimeZone(2 * 3600));
    EXPECT_EQ(trade.timeText(), u"04:59:58"_s);
    EXPECT_EQ(trade.roleKey(), u"Trade.Maker"_s);
    // A fill without a time shows the dash, and one not marked as maker reads as taker.
    const TradeViewModel untimed(tradeFill(StockSide::Back, "2", "10", "0"), QTimeZone::utc());
    EXPECT_EQ(untimed.timeText(), kDash);
    EXPECT_EQ(untimed.roleKey(), u"Trade.Taker"_s);
}

} // namespace
} // namespace vexlane
