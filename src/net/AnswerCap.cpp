#include "net/AnswerCap.h"

#include <QNetworkReply>

using namespace Qt::StringLiterals;

namespace vexlane {

AnswerCap::AnswerCap(QNetworkReply* reply, qint64 limit) : m_reply(reply), m_limit(limit)
{
    if (!reply)
        return;
    // `total` is the announced length (-1 when none is); `got` counts what has come in, so
    // an answer without a length is stopped as it passes the cap.
    m_watch = QObject::connect(reply, &QNetworkReply::downloadProgress, reply,
                               [reply, limit, exceeded = m_exceeded](qint64 got, qint64 total) {
                                   if (*exceeded || (got <= limit && total <= limit))
                                       return;
                                   *exceeded = true;
                                   // A reply's last report may come as it finishes.
                                   if (reply->isFinished())
                                       return;
                                   // The network layer reports an error status of its
                                   // own, which may still be on its way: an abort would be
                                   // a second report. Such an answer is dropped as it comes.
                                   const int status =
                                       reply->attribute(QNetworkRequest::HttpStatusCodeAttribute)
                                           .toInt();
                                   if (status >= 400 || reply->error() != QNetworkReply::NoError)
                                       reply->skip(reply->bytesAvailable());
                                   else
                                       reply->abort();
                               });
}

AnswerCap::~AnswerCap()
{
    QObject::disconnect(m_watch);
}

bool AnswerCap::exceeded() const
{
    return *m_exceeded || (m_reply && m_reply->bytesAvailable() > m_limit);
}

QString AnswerCap::refusal(QStringView method, QStringView call, qint64 limit)
{
    return u"Answer too large on "_s + method + u' ' + call + u": more than "_s +
           QString::number(limit) + u" bytes"_s;
}

} // namespace vexlane
