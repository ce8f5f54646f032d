#pragma once

// A Polymarket venue context whose clients all point at one loopback server, and the test
// account's sign-in to its order book: what the tests of the adapter's parts start from.

#include <algorithm>
#include <string>
#include <utility>

#include <QJsonObject>
#include <QString>
#include <QStringList>

#include "base/Logger.h"
#include "base/async/Clock.h"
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

/// Ends `life` as the request to `path` arrives, before its answer goes: an adapter destroyed
/// while a read of it waits.
inline void endLifeOn(fakes::FakeHttpServer& server, StockLife& life, const QString& method,
                      const QString& path, fakes::FakeHttpResponse answer)
{
    server.on(method, path, [&life, answer](const fakes::FakeHttpRequest&) {
        life.end();
        return answer;
    });
}

/// The paths `server` was asked for, in the order the requests came, or sorted: "/a /b".
inline std::string askedPaths(const fakes::FakeHttpServer& server, bool sorted = false)
{
    QStringList out;
    for (const fakes::FakeHttpRequest& r : server.requests())
        out.append(r.path);
    if (sorted)
        out.sort();
    return out.join(u' ').toStdString();
}

/// A venue over one loopback server for the tests of the adapter's reads, its life the test's
/// own (ending it is what the adapter's destructor does first); signed in to the order book
/// with the test account's key unless told otherwise.
struct PolyReadsRig {
    explicit PolyReadsRig(const QString& name, bool session = true)
    {
        pointClientsAt(venue, server, name);
        if (!session)
            return;
        venue.signerKey = kKey;
        EXPECT_TRUE(deriveCredentials(venue, server));
    }
    ~PolyReadsRig() { clock.settle(); }

    /// Requests the server received at `path`.
    qsizetype reads(const QString& path) const
    {
        return std::count_if(server.requests().begin(), server.requests().end(),
                             [&](const fakes::FakeHttpRequest& r) { return r.path == path; });
    }
    /// Ends the venue's life as the request to `path` arrives, before its answer goes.
    void endOn(const QString& method, const QString& path, fakes::FakeHttpResponse answer)
    {
        endLifeOn(server, life, method, path, std::move(answer));
    }

    fakes::FakeHttpServer server;
    FakeClock clock;
    Logger logger{QStringLiteral("Stock")};
    StockLife life{QStringLiteral("PolymarketStock")};
    PolyVenue venue{clock, logger, life.mark()};
};

/// One YES/NO market of a negative-risk moneyline event, as the catalogue lists it: its YES
/// token `yes`, its NO token "9" + `yes`, and the YES price.
inline QJsonObject moneylineMarketJson(const char* condition, const QString& yes, const char* title,
                                       const char* price)
{
    return QJsonObject{{QStringLiteral("conditionId"), QString::fromLatin1(condition)},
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
