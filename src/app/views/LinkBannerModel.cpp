/*
 * Turns the state of a link service into the strip's visibility and text key, and plays a sound
 * when the link goes down. Completion picks the service and attaches to it, after which its
 * changed signal drives render(). Each render reads the current state afresh; m_alerted carries
 * the outage from one render to the next.
 */
#include "app/views/LinkBannerModel.h"

#include "app/services/AppServices.h"
#include "base/Logger.h"
#include "base/SetIfChanged.h"

namespace vexlane {

LinkBannerModel::LinkBannerModel(QObject* parent) : QObject(parent) {}

LinkBannerModel::~LinkBannerModel() = default;

void LinkBannerModel::setAlerts(bool alerts)
{
    if (!setIfChanged(m_alerts, alerts))
        return;
    Q_EMIT alertsChanged();
}

void LinkBannerModel::setLinkService(QObject* object)
{
    auto* link = qobject_cast<ILinkService*>(object);
    if (!setIfChanged(m_link, link))
        return;
    Q_EMIT linkServiceChanged();
}

void LinkBannerModel::attach(ILinkService* link, ISoundService* sounds)
{
    detach();
    m_link = link;
    m_sounds = sounds;
    m_soundsFromServices = false;
    if (!link)
        return;
    link->watch();
    // Set before the first render, so a link that is already Down on attaching stays silent.
    m_alerted = link->state() == StockLink::Down;
    m_changed = connect(link, &ILinkService::changed, this, &LinkBannerModel::render);
    render();
}

void LinkBannerModel::detach()
{
    if (m_changed)
        disconnect(m_changed);
    m_changed = {};
}

void LinkBannerModel::componentComplete()
{
    try {
        attach(m_link ? m_link.data() : &AppServices::instance().linkService(), nullptr);
        // Must follow attach(), which clears the flag; otherwise sounds() would not turn to the
        // container.
        m_soundsFromServices = true;
    } catch (const std::exception& e) {
        // Without its services the banner stays hidden.
        Logger(QStringLiteral("LinkBanner")).warn(e, u"Link banner has no link service");
    }
}

ISoundService* LinkBannerModel::sounds()
{
    if (!m_sounds && m_soundsFromServices) {
        try {
            m_sounds = &AppServices::instance().sounds();
        } catch (const std::exception& e) {
            Logger(QStringLiteral("LinkBanner")).warn(e, u"Link banner has no sound service");
        }
        // Cleared on failure too, so a missing sound service is looked up and logged once per
        // completion.
        m_soundsFromServices = false;
    }
    return m_sounds;
}

void LinkBannerModel::render()
{
    const StockLink state = m_link ? m_link->state() : StockLink::Up;
    if (state == StockLink::Up) {
        // Only Up ends an outage: with alerts on, Down, Connecting, Down sounds once, but Down,
        // Up, Down sounds twice.
        m_alerted = false;
    } else if (m_alerts && state == StockLink::Down && !m_alerted) {
        if (ISoundService* service = sounds())
            service->play(AppSound::Disconnected);
        m_alerted = true;
    }
    m_visible = state != StockLink::Up;
    m_messageKey = state == StockLink::Connecting ? QStringLiteral("Link_Connecting")
                                                  : QStringLiteral("Link_Down");
    Q_EMIT rendered();
}

} // namespace vexlane
