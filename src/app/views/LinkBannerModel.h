#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/QQmlParserStatus>
#include <QtQml/qqmlregistration.h>

#include "app/services/ILinkService.h"
#include "app/services/ISoundService.h"

namespace vexlane {

/// What a link banner shows: whether its strip is visible and which text it carries, and,
/// with alerts on, the Disconnected sound once per outage. In QML it follows the link
/// service of `Services` (or `linkService` when set) from its completion until it is
/// destroyed. Used on the UI thread.
class LinkBannerModel : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    /// Whether the banner sounds when the link drops; false by default.
    Q_PROPERTY(bool alerts READ alerts WRITE setAlerts NOTIFY alertsChanged)
    /// The service (an ILinkService) to follow instead of the container's; set it before
    /// completion.
    Q_PROPERTY(QObject* linkService READ linkService WRITE setLinkService NOTIFY linkServiceChanged)
    /// Whether the strip shows: the link is not Up.
    Q_PROPERTY(bool visible READ visible NOTIFY rendered)
    /// The text key of the strip: "Link_Connecting" or "Link_Down".
    Q_PROPERTY(QString messageKey READ messageKey NOTIFY rendered)

public:
    explicit LinkBannerModel(QObject* parent = nullptr);
    ~LinkBannerModel() override;

    bool alerts() const { return m_alerts; }
    void setAlerts(bool alerts);
    ILinkService* linkService() const { return m_link; }
    void setLinkService(QObject* link);
    bool visible() const { return m_visible; }
    const QString& messageKey() const { return m_messageKey; }
    /// Whether the Disconnected sound has played for the current outage.
    bool alerted() const { return m_alerted; }

    /// Starts following `link` (none: stays inert), sounding through `sounds` (none:
    /// silent): watches the session's adapter, takes an outage already under way as
    /// alerted, and renders.
    void attach(ILinkService* link, ISoundService* sounds);
    /// Stops following the service.
    void detach();

    void classBegin() override {}
    /// Attaches to `linkService` when set, else to the container's link service; the sound
    /// service is taken from the container when the banner first sounds.
    void componentComplete() override;

Q_SIGNALS:
    void alertsChanged();
    void linkServiceChanged();
    /// After each render.
    void rendered();

private:
    void render();
    ISoundService* sounds();

    bool m_alerts = false;
    bool m_alerted = false;
    bool m_visible = false;
    QString m_messageKey = QStringLiteral("Link_Down");
    QPointer<ILinkService> m_link;
    QPointer<ISoundService> m_sounds;
    bool m_soundsFromServices = false;
    QMetaObject::Connection m_changed;
};

} // namespace vexlane
