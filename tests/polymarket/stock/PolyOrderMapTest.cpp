/*
 * Checks how the venue's order data becomes the adapter's: status words and matched sizes to an
 * order status, refusals to an error code and a message for the user, wallet type numbers to
 * names, and prices and amounts to ticks and shares. The functions are static and keep nothing
 * between the calls here; tables of cases feed the status and refusal mappings, and single checks
 * cover the rest.
 */
#include <gtest/gtest.h>

#include "common/TestSupport.h"
#include "base/Decimal.h"
#include "polymarket/stock/PolyOrderMap.h"

using namespace vexlane;

namespace {

using test::dec;

TEST(PolyOrderMapTest, OrderStatusAndRefusalTexts)
{
    struct StatusCase {
        std::optional<QString> status;
        const char* matched;
        const char* size;
        StockOrderStatus expected;
    };
    // The word and the sizes decide together, and the word's case does not matter. Matched with 4
    // of 10 is only partial, yet matched with 0 reported counts as full; cancelled stands despite
    // 2 of 10 filled; a fill that reaches or passes the size is Matched even with no status at
    // all.
    const StatusCase statuses[] = {
        {u"MATCHED"_qs, "0", "10", StockOrderStatus::Matched},
        // Crossed in part: matched with shares still open.
        {u"matched"_qs, "4", "10", StockOrderStatus::PartiallyMatched},
        {u"MATCHED"_qs, "10", "10", StockOrderStatus::Matched},
        {u"delayed"_qs, "0", "10", StockOrderStatus::Pending},
        {u"CANCELED"_qs, "2", "10", StockOrderStatus::Cancelled},
        {u"cancelled"_qs, "2", "10", StockOrderStatus::Cancelled},
        {u"live"_qs, "0", "10", StockOrderStatus::Unmatched},
        {u"live"_qs, "4", "10", StockOrderStatus::PartiallyMatched},
        // Filled to its size: matched, whatever the status text says.
        {u"live"_qs, "10", "10", StockOrderStatus::Matched},
        {std::nullopt, "10.5", "10", StockOrderStatus::Matched},
    };
    for (const StatusCase& c : statuses) {
        SCOPED_TRACE(c.status.value_or(u"none"_qs).toStdString() + " " + c.matched);
        EXPECT_EQ(PolyOrderMap::mapOrderStatus(c.status, dec(c.matched), dec(c.size)), c.expected);
    }

    struct ExplainCase {
        std::optional<QString> code;
        std::optional<QString> text;
        QString expectedCode;
    };
    // A recognised phrase in the text outranks the venue's code, so "X" becomes WRONG_KEY. The
    // code is kept when the text is not recognised, as with REFUSED, and UNKNOWN is used when
    // there is neither.
    const ExplainCase explains[] = {
        {u"REFUSED"_qs, u"not enough balance / allowance"_qs, u"REFUSED"_qs},
        {std::nullopt, u"Maker address not allowed"_qs, u"WALLET_NOT_SETUP"_qs},
        {std::nullopt, u"the wallet is NOT DEPLOYED"_qs, u"WALLET_NOT_SETUP"_qs},
        {u"X"_qs, u"Signer DOES NOT CONTROL maker"_qs, u"WRONG_KEY"_qs},
        {std::nullopt, std::nullopt, u"UNKNOWN"_qs},
    };
    for (const ExplainCase& c : explains) {
        SCOPED_TRACE(c.text.value_or(u"none"_qs).toStdString());
        // A refusal is returned as an order object, not as null or an exception: its status is
        // Failed and its id stays empty.
        const StockOrderPtr order = PolyOrderMap::explain(c.code, c.text);
        EXPECT_EQ(order->status, StockOrderStatus::Failed);
        EXPECT_EQ(order->errorCode, c.expectedCode);
        EXPECT_TRUE(order->id.isEmpty());
    }
    EXPECT_EQ(PolyOrderMap::explain(std::nullopt, std::nullopt)->error, u"Order rejected."_qs);
    // A wallet that cannot trade yet is sent to the venue's web site, a setting.
    EXPECT_EQ(PolyOrderMap::explain(std::nullopt, u"not registered"_qs)->error,
              u"This wallet cannot trade yet. Open https://polymarket.com with the same account, "
              u"finish the setup it asks for, then log in again."_qs);
    EXPECT_EQ(PolyOrderMap::explain(std::nullopt, u"not registered"_qs, u"https://example.test"_qs)
                  ->error,
              u"This wallet cannot trade yet. Open https://example.test with the same account, "
              u"finish the setup it asks for, then log in again."_qs);
    EXPECT_EQ(PolyOrderMap::explain(u"X"_qs, u"does not own"_qs)->error,
              u"This key does not control that wallet. Use the key of the account that holds "
              u"the funds."_qs);

    // The text alone decides, by phrase, in any mix of case and in both spellings of cancelled.
    for (const char* gone :
         {"Order not found", "can't BE FOUND", "already canceled", "Already Cancelled"}) {
        EXPECT_TRUE(PolyOrderMap::isAlreadyGone(QString::fromLatin1(gone))) << gone;
    }
    EXPECT_FALSE(PolyOrderMap::isAlreadyGone(u"market closed"_qs));

    EXPECT_EQ(PolyOrderMap::kindOf(0), u"EOA"_qs);
    EXPECT_EQ(PolyOrderMap::kindOf(1), u"Polymarket Proxy"_qs);
    EXPECT_EQ(PolyOrderMap::kindOf(2), u"Safe Wallet"_qs);
    EXPECT_EQ(PolyOrderMap::kindOf(3), u"Deposit Wallet"_qs);
    // A number beyond the named ones gets the same name as 3.
    EXPECT_EQ(PolyOrderMap::kindOf(7), u"Deposit Wallet"_qs);

    // Rounds to the nearest tick: 0.4349 is 43.49 ticks and goes to 43, while 0.435 is 43.5 and
    // goes to 44. Since 44 is also the even neighbour, this case does not tell half-up from
    // half-to-even.
    EXPECT_EQ(PolyOrderMap::onTick(dec("0.4349"), dec("0.01")), dec("0.43"));
    EXPECT_EQ(PolyOrderMap::onTick(dec("0.435"), dec("0.01")), dec("0.44"));
    // A zero tick leaves the price as it is, so an unknown tick causes no division by zero.
    EXPECT_EQ(PolyOrderMap::onTick(dec("0.4349"), Decimal()), dec("0.4349"));
    // One share is 1,000,000 base units, so 25000000 gives 25. Unreadable or absent text gives
    // zero rather than an error, which a caller cannot tell from a true zero.
    EXPECT_EQ(PolyOrderMap::baseUnitsToShares(u"25000000"_qs), Decimal(25));
    EXPECT_EQ(PolyOrderMap::baseUnitsToShares(u"x"_qs), Decimal());
    EXPECT_EQ(PolyOrderMap::baseUnitsToShares(std::nullopt), Decimal());
}

} // namespace
