#pragma once

#include <gtest/gtest.h>

#include <memory>

#include <QHash>
#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "fakes/FakeHttpServer.h"
#include "fakes/FakeTlsLineServer.h"
#include "fakes/TestTls.h"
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

/// A Betfair adapter wired to loopback fakes: REST and identity on a FakeHttpServer
/// ("/exchange/…", identity of jurisdiction n at "/id<n>/api/"), the stream on a
/// FakeTlsLineServer that answers every request with SUCCESS unless told otherwise.
class BetfairStockFixture : public ::testing::Test {
protected:
    BetfairStockFixture()
    {
        QObject::connect(&stream, &fakes::FakeTlsLineServer::clientConnected, [this](int c) {
            stream.sendLine(c, R"({"op":"connection","connectionId":"c)" + QByteArray::number(c) +
                                   "\"}");
        });
        QObject::connect(&stream, &fakes::FakeTlsLineServer::lineReceived,
                         [this](int c, const QByteArray& line) { answerStream(c, line); });
    }

    ~BetfairStockFixture() override
    {
        stock.reset();
        clock.settle();
    }

    static QString identityPath(qint32 jurisdiction, const QString& op)
    {
        return u"/id"_qs + QString::number(jurisdiction) + u"/api/"_qs + op;
    }
    static QString betting(const QString& op)
    {
        return u"/exchange/betting/rest/v1.0/"_qs + op + u'/';
    }
    static QString account(const QString& op)
    {
        return u"/exchange/account/rest/v1.0/"_qs + op + u'/';
    }

    /// A new adapter with these credentials. `streamUp` false makes every stream connect
    /// fail at once (the order stream then does not subscribe).
    void make(const QString& user = u"ann"_qs, const QString& password = u"pw"_qs,
              const QString& jurisdiction = QString(), std::optional<QString> key = u"KEY"_qs,
              bool streamUp = true)
    {
        BetfairStockOptions options;
        const QString root = http.baseUrl().toString();
        options.exchangeBase = root + u"exchange/"_qs;
        options.scoreBase = root + u"inplayservice/v1/"_qs;
        options.identityHosts = [root](BetfairJurisdiction j) -> QString {
            return root + identityPath(qint32(j), QString()).mid(1);
        };
        options.applicationKey = std::move(key);
        options.clock = &clock;
        options.stream.host = u"localhost"_qs;
        options.stream.port = stream.port();
        options.stream.socket.tls = fakes::clientConfigTrustingTestCa();
        options.stream.socket.resolver =
            [streamUp](QString, CancellationToken) -> QCoro::Task<QList<QHostAddress>> {
            if (!streamUp)
                throw IOException(u"No such host is known"_qs);
            co_return QList<QHostAddress>{QHostAddress(u"127.0.0.1"_qs)};
        };
        stock = std::make_shared<BetfairStock>(std::move(options));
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

    QStringList streamOps() const
    {
        QStringList ops;
        for (const QByteArray& line : stream.allLines())
            ops.append(QJsonDocument::fromJson(line).object().value(u"op"_qs).toString());
        return ops;
    }

    void answerStream(int c, const QByteArray& line)
    {
        const QJsonObject request = QJsonDocument::fromJson(line).object();
        const QString op = request.value(u"op"_qs).toString();
        const QByteArray id = QByteArray::number(request.value(u"id"_qs).toInt());
        const QByteArray how = streamAnswer.value(op);
        if (how == "drop") {
            streamAnswer.remove(op);
            stream.drop(c);
            return;
        }
        if (how == "hold") {
            streamAnswer.remove(op);
            return;
        }
        if (!how.isEmpty()) {
            streamAnswer.remove(op);
            stream.sendLine(c, R"({"op":"status","id":)" + id +
                                   R"(,"statusCode":"FAILURE","errorCode":")" + how + R"("})");
            return;
        }
        stream.sendLine(c, R"({"op":"status","id":)" + id + R"(,"statusCode":"SUCCESS"})");
    }

    ScopedLogCapture logs{LogLevel::Trace};
    FakeClock clock;
    fakes::FakeHttpServer http;
    fakes::FakeTlsLineServer stream;
    /// op → "drop", "hold" (no answer at all) or a refusal code, for its next request only.
    QHash<QString, QByteArray> streamAnswer;
    /// The raw-logging switch `make` gives the adapter before its credentials.
    bool logRaw = false;
    std::shared_ptr<BetfairStock> stock;
};

} // namespace vexlane::test
