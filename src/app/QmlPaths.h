#pragma once

#include <QUrl>

namespace vexlane {

/// Address of a QML file of the program's module by its path under qml/, e.g.
/// qmlUrl(u"windows/main/MainWindow") for the main window.
inline QUrl qmlUrl(QStringView name)
{
    // Appended in place: a string builder here makes g++ 12 at -O2 warn of a copy into the
    // shared empty string (-Warray-bounds), which the builder never makes.
    QString path = QStringLiteral("qrc:/Vexlane/App/qml/");
    path.reserve(path.size() + name.size() + 4);
    path.append(name);
    path.append(QLatin1StringView(".qml"));
    return QUrl(path);
}

} // namespace vexlane
