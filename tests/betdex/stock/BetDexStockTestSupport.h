#pragma once

// A BetDEX adapter wired to loopback fakes: the REST API on a fake HTTP server, the stream
// on a fake web-socket server, every wait on a fake clock.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include <QDateTime>
#include <QStringList>

#include "base/Decimal.h"
#include "base/Logger.h"
#include "base/async/Clock.h"
#include "base/json/JsonCodec.h"
#include "betdex/net/BetDexJson.h"
#include "betdex/stock/BetDexStock.h"
#include "common/TestSupport.h"
#include "fakes/venues/BetDexVenue.h"
#include "net/ApiMeter.h"
#include "net/PrintQt.h"

namespace vexlane::betdex::test {

using fakes::FakeHttpRequest;
using fakes::FakeHttpResponse;
using fakes::FakeHttpServer;
using fakes::FakeWebSocketServer;

using vexlane::test::dec;

/// The answer `json` as a `T`; a null document throws.
template <typename T> T read(QByteArrayView json)
{
    std::optional<T> value = parseJson<T>(json, BetDexJsonContext::options());
    if (!value)
        throw std::runtime_error("null document");
    return std::move(*value);
}

/// The ids of `events`, in order.
inline QStringList ids(const QList<BetDexEvent>& events)
{
    QStringList out;
    for (const BetDexEvent& e : events)
        out << e.id;
    return out;
}

/// An authentication the stream confirms.
inline constexpr char kConfirmed[] = R"({"type":"AuthenticationUpdate","success":true})";

inline QDateTime utc(int h, int mi, int s = 0)
{
    return QDateTime(QDate(2024, 1, 1), QTime(h, mi, s), Qt::UTC);
}

/// A session answer with an access token and, when given, its expiry.
inline FakeHttpResponse sessionAnswer(const char* access, const char* accessExpiry = nullptr)
{
    QByteArray s = R"({"accessToken":")" + QByteArray(access) + R"(","refreshToken":"R-)" +
                   QByteArray(access) + R"(","refreshExpiresAt":"2024-01-08T00:00:00Z")";
    if (accessExpiry)
        s += R"(,"accessExpiresAt":")" + QByteArray(accessExpiry) + '"';
    return FakeHttpResponse::json(R"({"sessions":[)" + s + "}]}");
}

/// BetDEX's REST client over one loopback server for the tests of the adapter's reads, with
/// a life of the test's own (ending it is what the adapter's destructor does first).
struct BetDexReadsRig {
    static inline const QString kGet = QStringLiteral("GET");

    ~BetDexReadsRig() { clock.settle(); }

    /// Requests the server received at `path`.
    qsizetype count(const QString& path) const
    {
        return std::count_if(server.requests().begin(), server.requests().end(),
                             [&](const FakeHttpRequest& r) { return r.path == path; });
    }
    /// Ends the life as a request to `path` arrives, before `answer` goes.
    void endOn(const QString& path, FakeHttpResponse answer)
    {
        server.on(kGet, path, [this, answer](const FakeHttpRequest&) {
            life.end();
            return answer;
        });
    }

    FakeHttpServer server;
    FakeClock clock;
    ApiMeter meter{clock};
    BetDexRestClient rest{nullptr, server.baseUrl().toString(),
                          Logger(QStringLiteral("BetDexReads")), clock, meter};
    StockLife life{QStringLiteral("BetDexStock")};
};

class BetDexStockFixture : public ::testing::Test {
protected:
    static inline const QString kPost = QStringLiteral("POST");
    static inline const QString kGet = QStringLiteral("GET");

    BetDexStockFixture()
    {
        stock = makeStock(ws.url().toString());
        stock->setCredentials(QStringLiteral("app-1"), QStringLiteral("secret-api-key"),
                              QStringLiteral("wal-1"));
    }
    ~BetDexStockFixture() override
    {
        stock->dispose();
        stock.reset();
        clock.settle();
    }

    std::shared_ptr<BetDexStock> makeStock(const QString& streamUri)
    {
        BetDexStockOptions options = venue.stockOptions(&clock);
        options.streamUri = streamUri;
        options.meter = &meter;
        auto s = std::make_shared<StockAdapter<BetDexStock>>(options);
        s->setSandbox(false);
        s->setLogger(Logger(QStringLiteral("Test.BetDex")));
        return s;
    }

    /// Logs in with a session whose token is `access`.
    void login(const char* access = "T1", const char* expiry = nullptr)
    {
        http.enqueue(kPost, QStringLiteral("/sessions"), sessionAnswer(access, expiry));
        ASSERT_TRUE(vexlane::test::await(stock->loginAsync({})));
    }

    qsizetype count(const QString& method, const QString& path) const
    {
        qsizetype n = 0;
        for (const FakeHttpRequest& r : http.requests())
            n += r.method == method && r.path == path;
        return n;
    }

    /// Messages the adapter's logger wrote at `level`.
    QStringList lines(LogLevel level) const
    {
        QStringList out;
        for (const LogRecord& r : logs->records())
            if (r.level == level && r.logger == QStringLiteral("Test.BetDex"))
                out << r.message;
        return out;
    }

    ScopedLogCapture logs{LogLevel::Trace};
    FakeClock clock{utc(0, 0)};
    ApiMeter meter{clock};
    fakes::BetDexVenue venue;
    FakeHttpServer& http = venue.http();
    FakeWebSocketServer& ws = venue.stream();
    std::shared_ptr<BetDexStock> stock;
};

} // namespace vexlane::betdex::test
