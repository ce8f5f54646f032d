#pragma once

#include <functional>
#include <optional>
#include <utility>

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>

#include "fakes/FakeHttpServer.h"

namespace vexlane::fakes {

/// How a venue ends a resting order on its own, with no cancel of the adapter's: what is left
/// of it leaves the book, what matched stays matched.
enum class VenueEnd {
    Lapse,       ///< it lapses (the market turned in play, or the venue's own rule ended it)
    OtherClient, ///< another client of the account (a second device or program) cancels it
};

/// The faults a loopback venue can be told to show on its next request of one kind (a REST
/// operation's name): hold the answer back for a while, lose it (the venue does the work,
/// then answers 502 with no body, as a gateway that lost the exchange's answer would, or
/// drops the connection without answering), or
/// answer with a status no client knows (the venue does the work, then every "status" of its
/// JSON answer reads "UNDECIDED"). On the stream of the account's own orders it can send its
/// next message twice, or its next two messages the other way round.
class VenueFaults {
public:
    /// The next `op` is answered only after `ms` milliseconds.
    void holdNext(const QString& op, int ms) { m_hold.insert(op, ms); }
    /// The next `op` is carried out, but its answer is replaced by a 502 without body.
    void loseNext(const QString& op) { m_lose.insert(op, true); }
    /// The next `times` requests of `op` are carried out, but their connections are aborted
    /// without a byte of answer (a client may send a read again on a new connection once).
    void dropNext(const QString& op, int times = 1) { m_drop.insert(op, times); }
    /// Once the next `op` is carried out, and before its answer goes, `meanwhile` runs: what
    /// it makes the venue stream (a fill, a match in full, a dropped stream) overtakes the
    /// answer, the more surely with holdNext.
    void beforeAnswer(const QString& op, std::function<void()> meanwhile)
    {
        m_meanwhile.insert(op, std::move(meanwhile));
    }
    /// The next `times` requests of `op` fail with a 503 without body, and nothing is done
    /// (held back first where holdNext says so).
    void failNext(const QString& op, int times = 1) { m_fail.insert(op, times); }
    /// The next `op` is carried out, but its answer's statuses all read "UNDECIDED".
    void unknownStatusNext(const QString& op) { m_unknownStatus.insert(op, true); }
    /// The next `op` is answered without any member named `key`, at any depth (a wallet
    /// answered with no balances).
    void stripNext(const QString& op, const QString& key) { m_strip.insert(op, key); }
    /// When the next `op` arrives, and before the venue carries it out, `first` runs: what
    /// it changes (a part of the order matched as its cancel arrives) is what the work meets.
    void beforeWork(const QString& op, std::function<void()> first)
    {
        m_first.insert(op, std::move(first));
    }

    /// The next message of the account's order stream is sent twice.
    void duplicateNextMessage() { m_duplicate = true; }
    /// The account's order stream falls behind the venue's answers: every message it would
    /// send from now on is held back until tellHeld.
    void holdStream() { m_holding = true; }
    /// Sends what holdStream held back, in order, and streams as it comes again.
    void tellHeld()
    {
        m_holding = false;
        const QList<Held> held = std::exchange(m_heldBack, {});
        for (const Held& message : held)
            message.send(message.message);
    }
    /// The next two messages of the account's order stream are sent the other way round: the
    /// first is held back until the second went, or for `ms` at most when no second comes.
    void swapNextMessages(int ms = 400) { m_swapMs = ms; }

    /// Where the venue settles its trades on chain: the next trade it makes is first reported
    /// as being tried again ("RETRYING"), not matched; a later step says how it ended.
    void retryNextTrade() { m_retryTrade = true; }
    /// Whether the trade being made now is reported retrying (the fault is used once).
    bool takeRetryTrade() { return std::exchange(m_retryTrade, false); }
    /// The first report of the next trade the venue makes is lost on the way: its order's
    /// update goes as usual, the trade's own message reaches no one. The venue holds the
    /// trade all the same (its history lists it) and reports its later steps.
    void loseNextTradeReport() { m_loseTradeReport = true; }
    /// Whether the first report of the trade being made now is lost (the fault is used once).
    bool takeLostTradeReport() { return std::exchange(m_loseTradeReport, false); }

    /// Sends `message` of the account's order stream through `send`, as the stream faults
    /// set say; `context` (the venue) ends a held message's wait when it goes.
    void stream(QObject* context, const QString& message,
                const std::function<void(const QString&)>& send)
    {
        if (m_holding) {
            m_heldBack.append(Held{message, send});
            return;
        }
        if (m_held) {
            // The second message overtakes the one held back.
            const Held held = *std::exchange(m_held, std::nullopt);
            send(message);
            held.send(held.message);
            return;
        }
        if (const int ms = std::exchange(m_swapMs, 0); ms > 0) {
            m_held = Held{message, send};
            const int serial = ++m_heldSerial;
            QTimer::singleShot(ms, context, [this, serial] {
                if (m_held && m_heldSerial == serial) {
                    const Held held = *std::exchange(m_held, std::nullopt);
                    held.send(held.message);
                }
            });
            return;
        }
        send(message);
        if (std::exchange(m_duplicate, false))
            send(message);
    }

    /// `answer` (which does the work) with the fault set for `op`, if any; a fault is used
    /// once.
    FakeHttpResponse apply(const QString& op, const std::function<FakeHttpResponse()>& answer)
    {
        if (const auto failing = m_fail.find(op); failing != m_fail.end() && *failing > 0) {
            --*failing;
            FakeHttpResponse refused = FakeHttpResponse::text(QByteArray(), 503);
            refused.delayMs = m_hold.take(op);
            return refused;
        }
        if (const std::function<void()> first = m_first.take(op))
            first();
        FakeHttpResponse response = answer();
        if (const std::function<void()> meanwhile = m_meanwhile.take(op))
            meanwhile();
        if (m_lose.take(op))
            response = FakeHttpResponse::text(QByteArray(), 502);
        if (const auto dropping = m_drop.find(op); dropping != m_drop.end() && *dropping > 0) {
            --*dropping;
            response = FakeHttpResponse::drop();
        }
        if (const QString key = m_strip.take(op); !key.isEmpty()) {
            const QJsonDocument doc = QJsonDocument::fromJson(response.body);
            response.body =
                QJsonDocument(without(doc.object(), key).toObject()).toJson(QJsonDocument::Compact);
        }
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
    static QJsonValue without(const QJsonValue& value, const QString& key)
    {
        if (value.isArray()) {
            QJsonArray out;
            for (const QJsonValue& item : value.toArray())
                out.append(without(item, key));
            return out;
        }
        if (!value.isObject())
            return value;
        QJsonObject out = value.toObject();
        out.remove(key);
        for (auto it = out.begin(); it != out.end(); ++it)
            it.value() = without(it.value(), key);
        return out;
    }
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
    QHash<QString, int> m_drop;
    QHash<QString, std::function<void()>> m_meanwhile;
    QHash<QString, int> m_fail;
    QHash<QString, bool> m_unknownStatus;
    QHash<QString, QString> m_strip;
    QHash<QString, std::function<void()>> m_first;
    struct Held {
        QString message;
        std::function<void(const QString&)> send;
    };
    bool m_duplicate = false;
    int m_swapMs = 0;
    std::optional<Held> m_held;
    bool m_holding = false;
    QList<Held> m_heldBack;
    int m_heldSerial = 0;
    bool m_retryTrade = false;
    bool m_loseTradeReport = false;
};

} // namespace vexlane::fakes
