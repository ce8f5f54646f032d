// The theme module is a static plugin: the QML tests load it from here.
#include <QtQml/QQmlExtensionPlugin>

Q_IMPORT_QML_PLUGIN(Vexlane_ThemesPlugin)
