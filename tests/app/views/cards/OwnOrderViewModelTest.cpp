// A working-order card: its texts, which statuses can be cancelled, mirrors and placeholders.
#include <gtest/gtest.h>

#include <QRegularExpression>

#include "SignalLog.h"
#include "app/views/cards/OwnOrderViewModel.h"
#include "common/TestSupport.h"
#include "polymarket/stock/PolymarketPositionBook.h"

namespace vexlane {
namespace {

using namespace Qt::StringLiterals;
using test::dec;

// Checks the card of an order that is already placed, or of a placeholder that waits for one. The
// card is fed through setters for price, remaining size, status and delay, and derives from them
// its profit, its display texts, its status flags and whether it can be cancelled. Its ids decide
// whether it is a mirror of another order and which id a cancel must carry. The tests build cards
// through one helper whose defaults give an ordinary back order that is its own source.
std::unique_ptr<OwnOrderViewModel> card(const QString& orderId = u"o-1"_s,
                                        const QString& sourceId = u"o-1"_s, bool waiting = false)
{
    return std::make_unique<OwnOrderViewModel>(orderId, u"r-7"_s, u"Arsenal"_s, sourceId,
                                               StockSide::Back, waiting);
}

TEST(OwnOrderViewModelTest, ProfitFollowsTheMarketsWinRule)
{
    // A Polymarket stake of 99,999.99 at p 0.104 (odds 9.615385) wins 99,999.99 x 0.896 /
    // 0.104 = 861,538.3753...; stake x (odds - 1) would be 861,538.4138... (Python decimal).
    const PolymarketPositionBook book;
    auto order = card();
    order->setPrice(dec("9.615385"));
    order->setSizeRemaining(dec("99999.99"));
    EXPECT_EQ(order->profitText(), u"$861538.41"_s);
    order->setWinRule(
        [&book](const Decimal& size, const Decimal& price) { return book.win(size, price); });
    EXPECT_EQ(order->profit().round(2), dec("861538.38"));
    // The profit is the rule's result, unrounded; only the text is cut to cents.
    EXPECT_EQ(order->profit(), book.win(dec("99999.99"), dec("9.615385")));
    EXPECT_EQ(order->profitText(), u"$861538.38"_s);
    // At a price of 1 there is nothing to win, and this holds with the win rule in place as well.
    order->setPrice(dec("1"));
    EXPECT_EQ(order->profit(), Decimal());
}

TEST(OwnOrderViewModelTest, Texts)
{
    // The profit stops at zero: at a price of 0.5 the plain formula would give 4 x (0.5 - 1) = -2,
    // but the text reads "$0". A large size is shown in whole units, 150.4 as "150", while 12.345
    // rounds up to "12.35". A remaining size of 0 gives an empty text, not "0".
    const struct {
        const char* price;
        const char* remaining;
        const char* profit;
        const char* size;
    } cases[] = {
        {"2.5", "4", "$6", "4"},
        {"1", "4", "$0", "4"},
        {"0.5", "4", "$0", "4"},
        {"3", "150.4", "$300.8", "150"},
        {"2", "12.345", "$12.35", "12.35"},
        {"2", "0", "$0", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.price) + " x " + c.remaining);
        auto order = card();
        order->setPrice(dec(c.price));
        order->setSizeRemaining(dec(c.remaining));
        EXPECT_EQ(order->profitText(), QString::fromUtf8(c.profit));
        EXPECT_EQ(order->sizeRemainingText(), QString::fromUtf8(c.size));
    }
    auto order = card();
    order->setPrice(dec("2.468"));
    // The two price texts differ on purpose: this one stops at two decimals, so 2.468 reads
    // "2.47".
    EXPECT_EQ(order->priceText(), u"2.47"_s);
    // The grid's strips: a price as the venue sent it, "2.5" or "2.50", reads "2.50" beside
    // the others, and a price of three decimals keeps them.
    EXPECT_EQ(order->plainPriceText(), u"2.468"_s);
    order->setPrice(dec("2.5"));
    EXPECT_EQ(order->plainPriceText(), u"2.50"_s);
    order->setDelayLeft(7);
    EXPECT_EQ(order->delayText(), u"7s"_s);
    // No outcome name: the runner id is the title.
    EXPECT_EQ(OwnOrderViewModel(u"o"_s, u"r-9"_s, QString(), u"o"_s, StockSide::Lay, false)
                  .outcomeTitle(),
              u"r-9"_s);
}

TEST(OwnOrderViewModelTest, StatusFlagsAndCancel)
{
    // Pending counts as working but not yet as current, since it is also unaccepted. Failed is
    // unaccepted without being working, and the settled and cancelled statuses set none of the
    // three flags.
    const struct {
        StockOrderStatus status;
        bool working;
        bool current;
        bool unaccepted;
    } statuses[] = {
        {StockOrderStatus::Pending, true, false, true},
        {StockOrderStatus::Unmatched, true, true, false},
        {StockOrderStatus::PartiallyMatched, true, true, false},
        {StockOrderStatus::Matched, false, false, false},
        {StockOrderStatus::Cancelled, false, false, false},
        {StockOrderStatus::Failed, false, false, true},
        {StockOrderStatus::Won, false, false, false},
        {StockOrderStatus::Lost, false, false, false},
        {StockOrderStatus::Voided, false, false, false},
    };
    for (const auto& s : statuses) {
        SCOPED_TRACE(int(s.status));
        auto order = card();
        order->setStatus(s.status);
        order->setSizeRemaining(dec("3"));
        EXPECT_EQ(order->isWorking(), s.working);
        EXPECT_EQ(order->isCurrent(), s.current);
        EXPECT_EQ(order->isUnaccepted(), s.unaccepted);
        // With some size left, an ordinary card can be cancelled exactly when it is working.
        EXPECT_EQ(order->canCancel(), s.working);
        // Nothing left unmatched: nothing to cancel.
        order->setSizeRemaining(dec("0"));
        EXPECT_FALSE(order->canCancel());
    }
    // A placeholder is never cancelled.
    auto waiting = card(OwnOrderViewModel::newWaitingId(), QString(), true);
    waiting->setStatus(StockOrderStatus::Unmatched);
    waiting->setSizeRemaining(dec("3"));
    EXPECT_FALSE(waiting->canCancel());
}

TEST(OwnOrderViewModelTest, MirrorsCancelTheirSourceAndPlaceholdersTheirKey)
{
    // The card has an id of its own, "o-1~", but a cancel has to name the order it stands for,
    // "o-1". A card is a mirror when its id differs from a source id that is not empty.
    auto mirror = card(u"o-1~"_s, u"o-1"_s);
    EXPECT_TRUE(mirror->isMirror());
    EXPECT_EQ(mirror->cancelId(), u"o-1"_s);
    auto own = card(u"o-1"_s, u"o-1"_s);
    EXPECT_FALSE(own->isMirror());
    EXPECT_EQ(own->cancelId(), u"o-1"_s);

    const QString key = OwnOrderViewModel::newWaitingId();
    // The key is the prefix "waiting:" followed by 32 lowercase hex digits, and two calls give
    // different keys, so placeholders can be told apart.
    EXPECT_TRUE(QRegularExpression(u"^waiting:[0-9a-f]{32}$"_s).match(key).hasMatch())
        << key.toStdString();
    EXPECT_NE(key, OwnOrderViewModel::newWaitingId());
    // The source id is empty, which does not make the card a mirror; its own key serves as the
    // cancel id.
    auto waiting = card(key, QString(), true);
    EXPECT_FALSE(waiting->isMirror());
    EXPECT_EQ(waiting->cancelId(), key);
}

TEST(OwnOrderViewModelTest, NotificationOrder)
{
    auto order = card();
    test::SignalLog log(order.get(), {{"Price", &OwnOrderViewModel::priceChanged},
                                      {"Profit", &OwnOrderViewModel::profitChanged},
                                      {"ProfitText", &OwnOrderViewModel::profitTextChanged},
                                      {"SizeRemaining", &OwnOrderViewModel::sizeRemainingChanged},
                                      {"CanCancel", &OwnOrderViewModel::canCancelChanged},
                                      {"Status", &OwnOrderViewModel::statusChanged},
                                      {"IsWorking", &OwnOrderViewModel::isWorkingChanged},
                                      {"IsCurrent", &OwnOrderViewModel::isCurrentChanged},
                                      {"IsUnaccepted", &OwnOrderViewModel::isUnacceptedChanged},
                                      {"DelayLeft", &OwnOrderViewModel::delayLeftChanged},
                                      {"DelayText", &OwnOrderViewModel::delayTextChanged}});
    order->setPrice(dec("2"));
    order->setSizeRemaining(dec("5"));
    order->setStatus(StockOrderStatus::Unmatched);
    order->setDelayLeft(3);
    // For price, size and status the derived signals come first and the property itself last, so a
    // handler of Status runs after the flags were announced. The delay goes the other way round:
    // DelayLeft, then DelayText. CanCancel is raised by size and by status, as it depends on both.
    EXPECT_EQ(log.names,
              (QStringList{u"Profit"_s, u"ProfitText"_s, u"Price"_s, u"CanCancel"_s, u"Profit"_s,
                           u"ProfitText"_s, u"SizeRemaining"_s, u"CanCancel"_s, u"IsWorking"_s,
                           u"IsCurrent"_s, u"IsUnaccepted"_s, u"Status"_s, u"DelayLeft"_s,
                           u"DelayText"_s}));
    log.names.clear();
    // The same values again, partly in another notation: 2.00 equals 2 and 5.0 equals 5, so no
    // signal may follow.
    order->setPrice(dec("2.00"));
    order->setSizeRemaining(dec("5.0"));
    order->setStatus(StockOrderStatus::Unmatched);
    order->setDelayLeft(3);
    EXPECT_TRUE(log.names.isEmpty());
}

} // namespace
} // namespace vexlane
