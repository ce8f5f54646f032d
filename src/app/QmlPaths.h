#pragma once

#include <QUrl>

namespace vexlane {

/// Address of a QML file of the program's module by its path under qml/, e.g.
/// qmlUrl(u"windows/main/MainWindow") for the main window.
inline QUrl qmlUrl(QStringView name)
{
    return QUrl(u"qrc:/Vexlane/App/qml/" + name + u".qml");
}

} // namespace vexlane
