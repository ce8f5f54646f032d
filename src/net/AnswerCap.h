#pragma once

#include <memory>

#include <QMetaObject>
#include <QPointer>
#include <QString>
#include <QStringView>

class QNetworkReply;

namespace vexlane {

/// Bounds what one HTTP answer may take in memory: the answer half of the rules every request
/// obeys (SafeRequest holds the address half). From its making it watches the reply's
/// download and aborts the reply once the answer announces, or has brought in, more than its
/// limit (kMaxBytes unless a caller bounds its answers tighter); the caller then uses nothing
/// of the answer and fails the call with refusal(). Lives on the reply's thread, no longer
/// than the wait for the reply.
class AnswerCap {
public:
    /// Far above any answer the venues send (their largest catalogue and history pages stay
    /// below a few MiB).
    static constexpr qint64 kMaxBytes = 16 * 1024 * 1024;

    explicit AnswerCap(QNetworkReply* reply, qint64 limit = kMaxBytes);
    ~AnswerCap();
    AnswerCap(const AnswerCap&) = delete;
    AnswerCap& operator=(const AnswerCap&) = delete;

    /// Whether the answer passed the limit: it was aborted, or holds more than that.
    bool exceeded() const;

    /// The failure text of a call whose answer passed a cap of `limit` bytes, naming the call:
    /// "Answer too large on GET quote: more than 16777216 bytes".
    static QString refusal(QStringView method, QStringView call, qint64 limit = kMaxBytes);

private:
    QPointer<QNetworkReply> m_reply;
    qint64 m_limit;
    std::shared_ptr<bool> m_exceeded = std::make_shared<bool>(false);
    QMetaObject::Connection m_watch;
};

} // namespace vexlane
