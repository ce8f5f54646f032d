#pragma once

#include <gtest/gtest.h>

#include <memory>

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "fakes/venues/BetfairVenue.h"
#include "common/TestSupport.h"
#include "base/Error.h"
#include "base/Logger.h"
#include "base/async/Async.h"
#include "betfair/stock/BetfairStock.h"

namespace vexlane::test {

/// "TypeName: message" of the error `task` ends with, or "no error".
template <typename T> QString failureOf(QCoro::Task<T>&& task)
{
    const auto capture = [](QCoro::Task<T> t) -> QCoro::Task<QString> {
        try {
            co_await std::move(t);
        } catch (const Error& e) {
            co_return e.typeName() + QStringLiteral(": ") + e.message();
        }
        co_return QStringLiteral("no error");
    };
    return await(capture(std::move(task)));
}

/// A Betfair adapter wired to the loopback Betfair venue (REST and identity on its HTTP
/// server, the stream on its TLS line server, which answers every request with SUCCESS unless
/// told otherwise); the tests script the REST answers themselves.
class BetfairStockFixture : public ::testing::Test {
protected:
    ~BetfairStockFixture() override
    {
        stock.reset();
        clock.settle();
    }

    static QString identityPath(qint32 jurisdiction, const QString& op)
    {
        return fakes::BetfairVenue::identityPath(jurisdiction, op);
    }
    static QString betting(const QString& op) { return fakes::BetfairVenue::betting(op); }
    static QString account(const QString& op) { return fakes::BetfairVenue::account(op); }

    /// A new adapter with these credentials. `streamUp` false makes every stream connect
    /// fail at once (the order stream then does not subscribe).
    void make(const QString& user = u"ann"_qs, const QString& password = u"pw"_qs,
              const QString& jurisdiction = QString(), std::optional<QString> key = u"KEY"_qs,
              bool streamUp = true)
    {
        stock = std::make_shared<StockAdapter<BetfairStock>>(
            venue.stockOptions(&clock, std::move(key), streamUp));
        stock->setLogRaw(logRaw);
        stock->setCredentials(user, password, jurisdiction);
    }

    /// Logs in: an identity token, account details in `currency`.
    void login(const QByteArray& currency = "GBP")
    {
        http.enqueue(u"POST"_qs, identityPath(0, u"login"_qs),
                     fakes::FakeHttpResponse::json(R"({"token":"TOKEN","status":"SUCCESS"})"));
        http.enqueue(u"POST"_qs, account(u"getAccountDetails"_qs),
                     fakes::FakeHttpResponse::json(R"({"currencyCode":")" + currency +
                                                   R"(","firstName":"Ann","lastName":"Lee"})"));
        ASSERT_TRUE(await(stock->loginAsync({})));
    }

    void reply(const QString& path, const QByteArray& json, int status = 200)
    {
        http.enqueue(u"POST"_qs, path, fakes::FakeHttpResponse::json(json, status));
    }

    /// Paths of the REST and identity requests so far, from `from` on.
    QStringList paths(qsizetype from = 0) const
    {
        QStringList out;
        for (qsizetype i = from; i < http.requests().size(); ++i)
            out.append(http.requests()[i].path);
        return out;
    }

    QJsonObject body(qsizetype index) const
    {
        return QJsonDocument::fromJson(http.requests().at(index).body).object();
    }
    QJsonObject lastBody() const { return body(http.requests().size() - 1); }

    QStringList streamOps() const { return venue.streamOps(); }

    ScopedLogCapture logs{LogLevel::Trace};
    FakeClock clock;
    fakes::BetfairVenue venue;
    fakes::FakeHttpServer& http = venue.http();
    fakes::FakeTlsLineServer& stream = venue.stream();
    /// op → "drop", "hold" (no answer at all) or a refusal code, for its next request only.
    QHash<QString, QByteArray>& streamAnswer = venue.streamAnswer;
    /// The raw-logging switch `make` gives the adapter before its credentials.
    bool logRaw = false;
    std::shared_ptr<BetfairStock> stock;
};

} // namespace vexlane::test
