#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace vexlane {

/// The web pages the login cards link to, as QML reads them (the singleton `ConnectLinks`):
/// the maker's terms page and user guide and the wallet provider's key-export page for
/// Polymarket accounts. A page this build has no address for is the empty text, and its
/// link is hidden. Opened through CommunityLink, which opens https addresses only.
class ConnectLinks : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    /// The maker's terms page ("/terms" of the site).
    Q_PROPERTY(QString terms READ terms CONSTANT)
    /// The maker's user guide ("/guide" of the site).
    Q_PROPERTY(QString guide READ guide CONSTANT)
    /// The wallet provider's key-export page for Polymarket accounts ("/polymarket").
    Q_PROPERTY(QString walletExport READ walletExport CONSTANT)

public:
    using QObject::QObject;

    static QString terms();
    static QString guide();
    static QString walletExport();
};

} // namespace vexlane
