#include "betdex/net/BetDexStreamSocket.h"

#include <string_view>

#include <QPointer>

#include "base/Error.h"
#include "betdex/net/BetDexStreamJson.h"

namespace vexlane::betdex {

using namespace Qt::StringLiterals;

namespace {

// The message type of the confirmation, as a JSON string: a longer word that merely starts
// with it, or the text inside another value, does not count.
constexpr std::string_view kAuthenticationUpdate = "\"AuthenticationUpdate\"";

bool contains(QByteArrayView bytes, std::string_view part)
{
    return std::string_view(bytes.data(), size_t(bytes.size())).find(part) !=
           std::string_view::npos;
}

} // namespace

BetDexStreamSocket::BetDexStreamSocket(FastWebOptions options, FastWebStats stats, Logger log,
                                       QObject* parent)
    : FastWebCoreSocket(std::move(options), std::move(stats), parent), m_log(std::move(log))
{
    // Hooked before any client: whoever reads the flags on a status change sees this
    // connection's, never the last one's.
    connect(this, &FastWebCoreSocket::statusEvent, this, [this](FastWebStatus status) {
        if (status != FastWebStatus::Connected) {
            m_authenticated = false;
            m_subscribed = false;
        }
    });
}

BetDexStreamSocket::~BetDexStreamSocket() = default;

void BetDexStreamSocket::addSubscription(const QString& type, const QStringList& ids)
{
    BetDexSubscribeFrame frame;
    frame.subscriptionType = type;
    frame.subscriptionIds = ids;
    QByteArray bytes = BetDexStreamJsonContext::write(frame);
    m_subscriptions.append(bytes);
    if (m_authenticated && status() == FastWebStatus::Connected)
        enqueueFrame(std::move(bytes));
}

void BetDexStreamSocket::flushSubscriptions()
{
    // A copy: a handler may add a subscription while the frames are queued.
    const QList<QByteArray> frames = m_subscriptions;
    for (const QByteArray& frame : frames)
        enqueueFrame(frame);
}

void BetDexStreamSocket::afterConnected(CancellationToken)
{
    m_authenticated = false;
    m_subscribed = false;
    m_authenticating = false;
    if (m_accessToken.isEmpty())
        return;
    m_authenticating = true;
    BetDexAuthFrame frame;
    frame.accessToken = m_accessToken;
    enqueueFrame(BetDexStreamJsonContext::write(frame));
}

bool BetDexStreamSocket::confirmsAuthentication(QByteArrayView message) const
{
    if (!contains(message, kAuthenticationUpdate))
        return false;
    try {
        if (!BetDexStreamJsonContext::reportsFailure(message))
            return true;
        if (const std::shared_ptr<const FastWebLogger>& log = options().logger)
            log->error(u"Authentication refused: "_s + trunc(message));
    } catch (const std::exception& e) {
        if (m_log.isEnabled(LogLevel::Debug))
            m_log.debug(e, u"BetDex stream authentication frame unreadable: {Frame}",
                        trunc(message));
    }
    return false;
}

void BetDexStreamSocket::processRawBuffer(QByteArrayView message)
{
    if (m_authenticating && !m_authenticated && confirmsAuthentication(message)) {
        m_authenticated = true;
        flushSubscriptions();
        m_subscribed = true;
        const QPointer<BetDexStreamSocket> self(this);
        Q_EMIT subscribed();
        if (!self)
            return;
    }
    Q_EMIT messageEvent(message);
}

} // namespace vexlane::betdex
