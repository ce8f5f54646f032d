// The program's QML modules are static plugins: the journeys' windows load them from here.
#include <QtQml/QQmlExtensionPlugin>

Q_IMPORT_QML_PLUGIN(Vexlane_AppPlugin)
Q_IMPORT_QML_PLUGIN(Vexlane_ThemesPlugin)
