#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

class QJSEngine;
class QQmlEngine;

namespace vexlane {

/// Opens a web address in the user's default browser. Only https addresses are opened, so
/// an address from a setting or a message can never start a program or open a local file.
/// QML reaches it as the singleton `CommunityLink`.
class CommunityLink : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    /// Hands `address` to the system's browser; true when the system took it. An address
    /// that is not an absolute https address, or one the system refuses, is logged as a
    /// warning ("Could not open {0}") and nothing else happens.
    Q_INVOKABLE static bool open(const QString& address);
};

} // namespace vexlane
