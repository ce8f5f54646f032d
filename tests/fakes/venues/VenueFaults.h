#pragma once

#include <functional>

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

#include "fakes/FakeHttpServer.h"

namespace vexlane::fakes {

/// The faults a loopback venue can be told to show on its next request of one kind (a REST
/// operation's name): hold the answer back for a while, lose it (the venue does the work,
/// then answers 502 with no body, as a gateway that lost the exchange's answer would), or
/// answer with a status no client knows (the venue does the work, then every "status" of its
/// JSON answer reads "UNDECIDED").
class VenueFaults {
public:
    /// The next `op` is answered only after `ms` milliseconds.
    void holdNext(const QString& op, int ms) { m_hold.insert(op, ms); }
    /// The next `op` is carried out, but its answer is replaced by a 502 without body.
    void loseNext(const QString& op) { m_lose.insert(op, true); }
    /// Once the next `op` is carried out, and before its answer goes, `meanwhile` runs: what
    /// it makes the venue stream (a fill, a match in full, a dropped stream) overtakes the
    /// answer, the more surely with holdNext.
    void beforeAnswer(const QString& op, std::function<void()> meanwhile)
    {
        m_meanwhile.insert(op, std::move(meanwhile));
    }
    /// The next `op` is carried out, but its answer's statuses all read "UNDECIDED".
    void unknownStatusNext(const QString& op) { m_unknownStatus.insert(op, true); }

    /// `answer` (which does the work) with the fault set for `op`, if any; a fault is used
    /// once.
    FakeHttpResponse apply(const QString& op, const std::function<FakeHttpResponse()>& answer)
    {
        FakeHttpResponse response = answer();
        if (const std::function<void()> meanwhile = m_meanwhile.take(op))
            meanwhile();
        if (m_lose.take(op))
            response = FakeHttpResponse::text(QByteArray(), 502);
        if (m_unknownStatus.take(op)) {
            const QJsonDocument doc = QJsonDocument::fromJson(response.body);
            response.body =
                QJsonDocument(undecided(doc.object()).toObject()).toJson(QJsonDocument::Compact);
        }
        if (const int ms = m_hold.take(op); ms > 0)
            response.delayMs = ms;
        return response;
    }

private:
    static QJsonValue undecided(const QJsonValue& value)
    {
        if (value.isArray()) {
            QJsonArray out;
            for (const QJsonValue& item : value.toArray())
                out.append(undecided(item));
            return out;
        }
        if (!value.isObject())
            return value;
        QJsonObject out = value.toObject();
        for (auto it = out.begin(); it != out.end(); ++it)
            it.value() = it.key() == u"status" ? QJsonValue(QStringLiteral("UNDECIDED"))
                                               : undecided(it.value());
        return out;
    }

    QHash<QString, int> m_hold;
    QHash<QString, bool> m_lose;
    QHash<QString, std::function<void()>> m_meanwhile;
    QHash<QString, bool> m_unknownStatus;
};

} // namespace vexlane::fakes
