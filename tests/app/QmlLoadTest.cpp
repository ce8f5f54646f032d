// Every QML file of the program compiles offscreen without a warning; the main window loads
// with its view model; the pictures the theme and the views name are packed with the program.
#include <gtest/gtest.h>

#include <QDirIterator>
#include <QFile>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtQml/QQmlExtensionPlugin>

#include "app/AppPaths.h"
#include "app/QmlPaths.h"
#include "app/services/AppServices.h"
#include "app/windows/main/MainViewModel.h"
#include "base/async/Clock.h"
#include "common/QmlHarness.h"
#include "diagnostics/MemorySettings.h"
#include "fakes/FakeSecretStore.h"
#include "fakes/FakeStock.h"
#include "themes/ThemeRegistry.h"
#include "themes/toast/ToastQueue.h"
#include "themes/toast/ToastRegistry.h"
#include "windows/main/MainFakes.h"

Q_IMPORT_QML_PLUGIN(Vexlane_AppPlugin)
Q_IMPORT_QML_PLUGIN(Vexlane_ThemesPlugin)

namespace vexlane {
namespace {

using namespace Qt::StringLiterals;

// The main window as the program shows it once logged in: its view model over stand-in
// services, the services installed for the pages it holds.
TEST(QmlLoad, MainWindowLoadsWithoutWarnings)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    AppPaths::setDataFolder(root.filePath(u"Vexlane.App"_s));
    AppServices::Factories f;
    f.settings = [](AppServices&) { return std::make_unique<test::MemorySettings>(); };
    f.secretStore = [](AppServices&) { return std::make_unique<fakes::FakeSecretStore>(); };
    f.stocks = [](StockType kind) {
        return std::make_shared<StockAdapter<fakes::FakeStock>>(kind);
    };
    f.balance = [](AppServices&) {
        auto balance = std::make_unique<test::TextBalance>();
        balance->available = u"120.50"_s;
        balance->total = u"187.25"_s;
        return balance;
    };
    f.portfolio = [](AppServices&) { return std::make_unique<test::ListPortfolio>(); };
    AppServices services(std::move(f));
    AppServices::install(&services);
    const auto uninstall = qScopeGuard([] {
        AppServices::install(nullptr);
        AppPaths::setDataFolder(QString());
    });
    const std::unique_ptr<MainViewModel> viewModel =
        services.create<MainViewModel>(MainViewModel::Actions());
    FakeClock clock;
    ToastQueue toasts(clock, ToastRegistry::instance());
    {
        test::QmlHarness qml;
        QObject* shown = qml.load(qmlUrl(u"windows/main/MainWindow"),
                                  {{u"viewModel"_s, QVariant::fromValue<QObject*>(viewModel.get())},
                                   {u"toasts"_s, QVariant::fromValue<QObject*>(&toasts)}});
        ASSERT_NE(shown, nullptr) << qml.warningText().toStdString();
        auto* window = qobject_cast<QQuickWindow*>(shown);
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(window->color().rgba(), 0xFF0F0F13u); // the Dark window ground
        // The main view inside, reading the balance through the view model; no session: the
        // Markets tab holds the note.
        auto* available = window->findChild<QQuickItem*>(u"AvailableText"_s);
        ASSERT_NE(available, nullptr);
        EXPECT_EQ(available->property("text").toString(), u"120.50"_s);
        EXPECT_NE(window->findChild<QQuickItem*>(u"NoMarketsView"_s), nullptr);
        EXPECT_TRUE(qml.warnings().isEmpty()) << qml.warningText().toStdString();
    }
    viewModel->close();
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
