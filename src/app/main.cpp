// Program entry: en-US culture, logging at Warn, then the desktop application.
#include <QGuiApplication>
#include <QLocale>
#include <QQmlApplicationEngine>
#include <QQuickStyle>
#include <QtQml/QQmlExtensionPlugin>

#include "app/MakerAddresses.h"
#include "app/QmlPaths.h"
#include "base/Logger.h"
#include "themes/ThemeRegistry.h"
#include "themes/docks/DockBrushes.h"

Q_IMPORT_QML_PLUGIN(Vexlane_AppPlugin)
Q_IMPORT_QML_PLUGIN(Vexlane_ThemesPlugin)

int main(int argc, char* argv[])
{
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    vexlane::LogManager::setMinimumLevel(vexlane::LogLevel::Warn);
    const vexlane::Logger log(QStringLiteral("Vexlane.App.Program"));
    log.info(u"Application starting.");
    vexlane::MakerAddresses::warnIgnored();

    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("Vexlane"));
    QQuickStyle::setStyle(QStringLiteral("Basic"));
    vexlane::DockBrushes::apply(vexlane::ThemeRegistry::instance());

    QQmlApplicationEngine engine;
    // Qt 6.4 does not look for modules in the resources by itself.
    engine.addImportPath(QStringLiteral("qrc:/"));
    QObject::connect(
        &engine, &QQmlApplicationEngine::objectCreationFailed, &app,
        [] { QCoreApplication::exit(1); }, Qt::QueuedConnection);
    engine.load(vexlane::qmlUrl(u"windows/Main"));

    const int code = QGuiApplication::exec();
    log.info(u"Application exiting normally.");
    vexlane::LogManager::shutdown();
    return code;
}
