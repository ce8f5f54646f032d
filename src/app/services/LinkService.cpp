/*
 * Reports the link state of the session's current adapter and signals its changes. watch() has to
 * be called after the session's adapter changes: it moves the single linkChanged connection to the
 * new one, and onLink() passes later changes on.
 */
#include "app/services/LinkService.h"

#include "app/services/StockSession.h"

namespace vexlane {

LinkService::LinkService(StockSession& session, Logger logger, QObject* parent)
    : ILinkService(parent), m_session(session), m_logger(std::move(logger))
{
    // A closed session disposes its adapters: stop listening, but remember that one was
    // followed.
    connect(&m_session, &StockSession::closed, this, [this] {
        unhook();
        m_watched = nullptr;
    });
}

LinkService::~LinkService() = default;

StockLink LinkService::state() const
{
    // Without an adapter there is no link that could be down, so the answer is Up.
    const auto& current = m_session.current();
    return current ? current->link() : StockLink::Up;
}

void LinkService::watch()
{
    // After a close m_watching is still true while the pointer is null, so with no current adapter
    // the first test differs and changed() is sent once; a repeated call returns here.
    IStock* current = m_session.current().get();
    if (m_watching == (current != nullptr) && m_watched.data() == current)
        return;
    unhook();
    m_watched = current;
    m_watching = current != nullptr;
    if (current)
        m_linkConnection = connect(current, &IStock::linkChanged, this, &LinkService::onLink);
    m_logger.info(u"LINK watch {0}: {1}", stockName(), state());
    Q_EMIT changed();
}

void LinkService::onLink(StockLink link)
{
    m_logger.info(u"LINK {0} changed: {1}", stockName(), link);
    // Queued, so listeners run from the event loop and not inside the adapter's signal; if the
    // service is destroyed first, the call is dropped.
    QMetaObject::invokeMethod(
        this, [this] { Q_EMIT changed(); }, Qt::QueuedConnection);
}

void LinkService::unhook()
{
    if (m_linkConnection)
        disconnect(m_linkConnection);
    m_linkConnection = {};
}

QString LinkService::stockName() const
{
    const auto kind = m_session.currentType();
    return kind ? enumNames(*kind).toString(*kind) : QStringLiteral("no stock");
}

} // namespace vexlane
