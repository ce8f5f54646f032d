#pragma once

// A Polymarket venue context whose clients all point at one loopback server, and the test
// account's sign-in to its order book: what the tests of the adapter's parts start from.

#include <QJsonObject>
#include <QString>

#include "base/Logger.h"
#include "common/TestSupport.h"
#include "fakes/FakeHttpServer.h"
#include "polymarket/net/PolymarketClobClient.h"
#include "polymarket/stock/PolyVenue.h"
#include "../PolymarketTestAccount.h"

namespace vexlane::test::polymarket {

/// Makes `venue`'s clients, each pointed at `server`, logging under `name`.
inline void pointClientsAt(PolyVenue& venue, const fakes::FakeHttpServer& server,
                           const QString& name)
{
    const QString base = server.baseUrl().toString();
    venue.makeClients(base, base, base, base, Logger(name), false);
}

/// Derives the order book's credentials of the test account from `server`; true when the
/// client took them (the venue has a session once its signer key is set too).
inline bool deriveCredentials(PolyVenue& venue, fakes::FakeHttpServer& server)
{
    server.enqueue(QStringLiteral("GET"), QStringLiteral("/auth/derive-api-key"),
                   fakes::FakeHttpResponse::json(credsJson()));
    return test::await(venue.clob->authenticateAsync(kKey, 137)) == std::nullopt;
}

/// One YES/NO market of a negative-risk moneyline event, as the catalogue lists it: its YES
/// token `yes`, its NO token "9" + `yes`, and the YES price.
inline QJsonObject moneylineMarketJson(const char* condition, const QString& yes,
                                       const char* title, const char* price)
{
    return QJsonObject{
        {QStringLiteral("conditionId"), QString::fromLatin1(condition)},
        {QStringLiteral("groupItemTitle"), QString::fromLatin1(title)},
        {QStringLiteral("negRisk"), true},
        {QStringLiteral("sportsMarketType"), QStringLiteral("moneyline")},
        {QStringLiteral("outcomes"), QStringLiteral("[\"Yes\", \"No\"]")},
        {QStringLiteral("clobTokenIds"),
         QString(QStringLiteral("[\"") + yes + QStringLiteral("\", \"9") + yes +
                 QStringLiteral("\"]"))},
        {QStringLiteral("outcomePrices"),
         QString(QStringLiteral("[\"") + QString::fromLatin1(price) +
                 QStringLiteral("\", \"0.5\"]"))}};
}

} // namespace vexlane::test::polymarket
