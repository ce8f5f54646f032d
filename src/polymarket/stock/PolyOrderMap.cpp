/*
 * Stateless helpers that turn the venue's texts and string amounts into the model's values.
 * Refusal and status texts are compared without regard to case, and unknown wording falls through
 * to a default instead of failing. Every refusal ends in the same Failed order shape.
 */
#include "polymarket/stock/PolyOrderMap.h"

#include "base/Text.h"

namespace vexlane {

StockOrderPtr PolyOrderMap::reject(const QString& code, const QString& text)
{
    auto order = std::make_shared<StockOrder>();
    order->status = StockOrderStatus::Failed;
    order->errorCode = code;
    order->error = text;
    return order;
}

StockOrderPtr PolyOrderMap::explain(const std::optional<QString>& code,
                                    const std::optional<QString>& text, const QString& webSite)
{
    const QString message = text && !text->isEmpty() ? *text : QStringLiteral("Order rejected.");
    // The phrases tested below must be lower case, since they are compared with the lowered
    // message.
    const QString lower = message.toLower();
    const auto has = [&lower](QStringView part) { return lower.contains(part); };
    if (has(u"maker address not allowed") || has(u"poly_1271 is not supported") ||
        has(u"not deployed") || has(u"not registered") || has(u"signer address has to be"))
        return reject(QStringLiteral("WALLET_NOT_SETUP"),
                      u"This wallet cannot trade yet. Open "_qs + webSite +
                          u" with the same account, finish the setup it asks for, then log in "
                          u"again."_qs);
    // Reached only when no wallet set-up phrase matched, so a message holding both kinds is
    // reported as WALLET_NOT_SETUP.
    if (has(u"does not match") || has(u"does not own") || has(u"does not control"))
        return reject(QStringLiteral("WRONG_KEY"),
                      QStringLiteral("This key does not control that wallet. Use the key of the "
                                     "account that holds the funds."));
    // Unrecognised refusals keep the venue's own code and wording; a missing or empty code becomes
    // kUnknownError.
    return reject(code && !code->isEmpty() ? *code : StockOrder::kUnknownError, message);
}

StockOrderStatus PolyOrderMap::mapOrderStatus(const std::optional<QString>& status,
                                              const Decimal& matched, const Decimal& size)
{
    // Delayed and cancelled are settled before the amounts are looked at, so an order cancelled
    // after a part matched stays Cancelled. A missing status is treated as Unmatched and left to
    // the amounts.
    const QString s = status.value_or(QString()).toLower();
    if (s == u"delayed")
        return StockOrderStatus::Pending;
    if (s == u"cancelled" || s == u"canceled")
        return StockOrderStatus::Cancelled;
    // A resting order that crossed in part is "matched" with shares still open; one filled to
    // its size is done even when the venue's status text lags.
    return statusByAmounts(s == u"matched" ? StockOrderStatus::Matched
                                           : StockOrderStatus::Unmatched,
                           matched, size - matched);
}

bool PolyOrderMap::isAlreadyGone(const QString& reason)
{
    // The shorter "be found" also catches wordings such as "can't be found", which "not found"
    // would miss.
    return containsIgnoreCase(reason, u"be found") || containsIgnoreCase(reason, u"not found") ||
           containsIgnoreCase(reason, u"already canceled") ||
           containsIgnoreCase(reason, u"already cancelled");
}

Decimal PolyOrderMap::onTick(const Decimal& value, const Decimal& tick)
{
    if (tick <= Decimal(0))
        return value;
    // Rounds the count of ticks, not the value: 0.125 on a tick of 0.01 is 12.5 ticks, which
    // becomes 13 and gives 0.13.
    return (value / tick).round(0, MidpointRounding::AwayFromZero) * tick;
}

Decimal PolyOrderMap::baseUnitsToShares(const std::optional<QString>& amount)
{
    if (!amount)
        return {};
    const std::optional<Decimal> units = Decimal::tryParse(*amount, NumberStyles::Number);
    if (!units)
        return {};
    // For example, "2500000" gives 2.5 shares.
    return *units / Decimal(1'000'000);
}

QString PolyOrderMap::kindOf(qint32 accountKind)
{
    // Any number other than 0, 1 or 2, negatives included, takes the default label.
    switch (accountKind) {
    case 0:
        return QStringLiteral("EOA");
    case 1:
        return QStringLiteral("Polymarket Proxy");
    case 2:
        return QStringLiteral("Safe Wallet");
    default:
        return QStringLiteral("Deposit Wallet");
    }
}

} // namespace vexlane
