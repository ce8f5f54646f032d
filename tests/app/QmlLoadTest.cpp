// Every QML file of the program compiles offscreen without a warning; the main window loads;
// the pictures the theme and the views name are packed with the program.
#include <gtest/gtest.h>

#include <QDirIterator>
#include <QFile>
#include <QQuickWindow>
#include <QtQml/QQmlExtensionPlugin>

#include "app/QmlPaths.h"
#include "common/QmlHarness.h"
#include "themes/ThemeRegistry.h"

Q_IMPORT_QML_PLUGIN(Vexlane_AppPlugin)
Q_IMPORT_QML_PLUGIN(Vexlane_ThemesPlugin)

namespace vexlane {
namespace {

using namespace Qt::StringLiterals;

TEST(QmlLoad, MainWindowLoadsWithoutWarnings)
{
    test::QmlHarness qml;
    QObject* root = qml.load(qmlUrl(u"windows/Main"));
    ASSERT_NE(root, nullptr) << qml.warningText().toStdString();
    auto* window = qobject_cast<QQuickWindow*>(root);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->title(), u"Vexlane"_s);
    EXPECT_EQ(window->color().rgba(), 0xFF0F0F13u); // the Dark window ground
    EXPECT_TRUE(qml.warnings().isEmpty()) << qml.warningText().toStdString();
}

// Files that need a view model or fake data are drawn by the screenshot program too.
TEST(QmlLoad, EveryFileOfTheModuleCompiles)
{
    QDirIterator it(u":/Vexlane/App/qml"_s, {u"*.qml"_s}, QDir::Files,
                    QDirIterator::Subdirectories);
    int files = 0;
    while (it.hasNext()) {
        const QString path = it.next();
        SCOPED_TRACE(path.toStdString());
        test::QmlHarness qml;
        EXPECT_TRUE(qml.compile(QUrl(u"qrc"_s + path))) << qml.warningText().toStdString();
        ++files;
    }
    EXPECT_GE(files, 3);
}

TEST(QmlLoad, PicturesTheThemeAndViewsNameArePacked)
{
    QStringList files;
    for (ThemeVariant v : {ThemeVariant::Light, ThemeVariant::Dark}) {
        for (const char* key : {"Brand.Mark", "Brand.Wordmark"}) {
            const QUrl url(ThemeRegistry::instance().text(QString::fromLatin1(key), v));
            ASSERT_EQ(url.scheme(), u"qrc"_s);
            files.append(u':' + url.path());
        }
    }
    for (const char* path :
         {"icons/win/vexlane-dark.ico", "icons/win/vexlane-light.ico", "flags/gb.svg",
          "flags/br.svg", "flags/it.svg", "flags/es.svg", "flags/LICENSE"})
        files.append(u":/Vexlane/App/assets/"_s + QString::fromLatin1(path));
    for (const QString& file : files)
        EXPECT_TRUE(QFile::exists(file)) << file.toStdString();
}

} // namespace
} // namespace vexlane
