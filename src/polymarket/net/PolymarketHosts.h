#pragma once

#include <optional>

#include <QString>
#include <QStringView>

#include "net/RestClientBase.h"

namespace vexlane {

/// The venue's public REST services, from its published API documentation. The adapter
/// passes these to the clients; tests pass loopback addresses instead.
namespace PolymarketHosts {

/// The order book: markets, credentials, balances, orders and the account's trades.
inline QString clob()
{
    return QStringLiteral("https://clob.polymarket.com");
}

/// The catalogue: events, markets, tags, sports, search and public profiles.
inline QString gamma()
{
    return QStringLiteral("https://gamma-api.polymarket.com");
}

/// Positions, closed positions and the public trade tape.
inline QString data()
{
    return QStringLiteral("https://data-api.polymarket.com");
}

/// The transaction relayer: wallet batches, wallet nonces, relayed transactions.
inline QString relayer()
{
    return QStringLiteral("https://relayer-v2.polymarket.com");
}

/// The venue's web site, where an account finishes its wallet set-up.
inline QString webSite()
{
    return QStringLiteral("https://polymarket.com");
}

/// The market channel: books, price changes, last trades, tick sizes and resolutions.
inline QString marketChannel()
{
    return QStringLiteral("wss://ws-subscriptions-clob.polymarket.com/ws/market");
}

/// The user channel: the account's own orders and trades (authenticated).
inline QString userChannel()
{
    return QStringLiteral("wss://ws-subscriptions-clob.polymarket.com/ws/user");
}

/// The sports channel: live game states, no subscription.
inline QString sportsChannel()
{
    return QStringLiteral("wss://sports-api.polymarket.com/ws");
}

/// An id or slug made safe to stand as one URL path segment: nullopt when it cannot be one
/// (empty, longer than 256 characters, holding blanks or control characters, or "." or
/// ".."), else percent-encoded so that no character of it changes the path. The encoded
/// text is both requested and, where a call is signed, signed.
inline std::optional<QString> pathSegment(QStringView id)
{
    constexpr qsizetype kMaxLength = 256;
    if (id.isEmpty() || id.size() > kMaxLength || id == u"." || id == u"..")
        return std::nullopt;
    for (const QChar c : id) {
        if (c.isSpace() || c.category() == QChar::Other_Control)
            return std::nullopt;
    }
    return RestClientBase::escapeDataString(id);
}

} // namespace PolymarketHosts

} // namespace vexlane
