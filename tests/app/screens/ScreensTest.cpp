// The screenshot program: draws every screen of the table offscreen with the software scene
// graph, in Light and Dark, at its fixed size, with a fixed UTC clock and en-US, and writes
// <name>-<light|dark>.png into the screens folder (VEXLANE_SCREENS_DIR overrides it). A
// screen fails on any QML or Qt warning, when it does not load, or when its image is of one
// colour. VEXLANE_SCREENS_LANGUAGE ("pt-BR", "it", "es") draws the texts in that language
// into the folder's subfolder of that name.
#include <ctime>

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLocale>
#include <QQuickWindow>
#include <QtQml/QQmlExtensionPlugin>

#include "ScreenServices.h"
#include "ScreenTable.h"
#include "app/QmlPaths.h"
#include "app/localization/Loc.h"
#include "app/settings/ISettingManager.h"
#include "app/services/StockSession.h"
#include "app/windows/ladder/LadderGlide.h"
#include "base/async/Clock.h"
#include "common/QmlHarness.h"
#include "fakes/FakeStock.h"
#include "themes/ThemeRegistry.h"

Q_IMPORT_QML_PLUGIN(Vexlane_AppPlugin)
Q_IMPORT_QML_PLUGIN(Vexlane_ThemesPlugin)
Q_IMPORT_QML_PLUGIN(Vexlane_ScreensPlugin)

namespace vexlane::screens {
namespace {

using namespace Qt::StringLiterals;

/// The language asked for by VEXLANE_SCREENS_LANGUAGE; English when unset or unknown.
AppLanguage screensLanguage()
{
    const QString code = QString::fromLocal8Bit(qgetenv("VEXLANE_SCREENS_LANGUAGE"));
    for (AppLanguage language : {AppLanguage::PortugueseBrazil, AppLanguage::Italian,
                                 AppLanguage::Spanish}) {
        if (code == Loc::languageCode(language))
            return language;
    }
    return AppLanguage::English;
}

QString screensDir()
{
    const QByteArray dir = qgetenv("VEXLANE_SCREENS_DIR");
    const QString base =
        dir.isEmpty() ? QStringLiteral(VEXLANE_SCREENS_DIR) : QString::fromLocal8Bit(dir);
    const AppLanguage language = screensLanguage();
    return language == AppLanguage::English ? base
                                            : base + u'/' + Loc::languageCode(language);
}

class ScreensTest : public ::testing::TestWithParam<std::tuple<size_t, ThemeVariant>> {
protected:
    static void SetUpTestSuite()
    {
        qputenv("TZ", "UTC");
        tzset();
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        ASSERT_TRUE(QDir().mkpath(screensDir()));
        ScreenServices::instance(); // before any QML asks for Services
        Loc::instance().setLanguage(screensLanguage());
        ScreenServices::instance().services().settings().settings().language =
            screensLanguage();
    }
    void TearDown() override { ThemeRegistry::instance().setVariant(ThemeVariant::Dark); }
};

TEST_P(ScreensTest, Draws)
{
    const auto [index, variant] = GetParam();
    const Screen& screen = allScreens()[index];
    ThemeRegistry::instance().setVariant(variant);
    FakeClock clock(QDateTime(QDate(2024, 6, 1), QTime(12, 0), Qt::UTC));
    ScreenContext context{clock, variant};
    ScreenSetup setup = screen.setUp(context);

    test::QmlHarness qml;
    QObject* root = qml.load(screenUrl(screen), setup.properties);
    ASSERT_NE(root, nullptr) << qml.warningText().toStdString();
    QSize size = screen.size;
    if (size.height() == 0) {
        // Shown once at its width, so its height follows the laid-out text.
        ASSERT_NE(qml.window(), nullptr);
        qml.grab(QSize(size.width(), qml.window()->height()));
        size.setHeight(qml.window()->height());
    }
    if (screen.interact) {
        qml.grab(size); // shown at its size, so the input lands where it should
        screen.interact(*qml.window());
    }
    QImage image = qml.grab(size);
    // A ladder table glides to its spread once laid out, on the system clock: a picture taken
    // while a table glides is taken again once it has arrived.
    QCoreApplication::processEvents();
    if (LadderGlide::instance().isTicking()) {
        QElapsedTimer waited;
        waited.start();
        while (LadderGlide::instance().isTicking() && waited.elapsed() < 2000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        image = qml.grab(size);
    }
    ASSERT_EQ(image.size(), size);
    EXPECT_TRUE(qml.warnings().isEmpty()) << qml.warningText().toStdString();
    EXPECT_FALSE(test::isOneColour(image)) << "the screen drew nothing";

    const QString file = screensDir() + u'/' + QString::fromLatin1(screen.name) +
                         (variant == ThemeVariant::Dark ? u"-dark.png"_s : u"-light.png"_s);
    EXPECT_TRUE(image.save(file)) << file.toStdString();
}

std::string screenName(const ::testing::TestParamInfo<ScreensTest::ParamType>& info)
{
    std::string name = allScreens()[std::get<0>(info.param)].name;
    for (char& c : name) {
        if (c == '-')
            c = '_';
    }
    return name + (std::get<1>(info.param) == ThemeVariant::Dark ? "_Dark" : "_Light");
}

// Screens that show account data read it through Services from an active FakeStock.
TEST(ScreenServicesTest, ScreensRunOnAnActiveFakeSession)
{
    ScreenServices& screens = ScreenServices::instance();
    const StockSession& session = screens.services().session();
    EXPECT_EQ(session.current().get(), &screens.stock());
    EXPECT_EQ(session.currentType(), StockType::Polymarket);
    ASSERT_TRUE(screens.stock().account().has_value());

    test::QmlHarness qml;
    QObject* root = qml.loadText("import QtQuick\nimport Vexlane.App\n"
                                 "Item { property QtObject session: Services.session }");
    ASSERT_NE(root, nullptr) << qml.warningText().toStdString();
    EXPECT_EQ(root->property("session").value<QObject*>(), &session);
    EXPECT_TRUE(qml.warnings().isEmpty()) << qml.warningText().toStdString();
}

// A screen that asks for an exchange gets a fresh one, current only while that screen lives;
// what one screen's set-up puts into it no other screen sees.
TEST(ScreenServicesTest, ScreensThatAskGetAStockOfTheirOwn)
{
    ScreenServices& screens = ScreenServices::instance();
    const StockSession& session = screens.services().session();
    const QList<StockBalance> shared = screens.stock().balances;
    FakeClock clock(QDateTime(QDate(2024, 6, 1), QTime(12, 0), Qt::UTC));
    std::shared_ptr<fakes::FakeStock> first;
    {
        ScreenContext context{clock, ThemeVariant::Dark};
        fakes::FakeStock& stock = context.stock(StockType::Betfair);
        stock.balances = {StockBalance{u"GBP"_s, Decimal(7), Decimal(7)}};
        EXPECT_EQ(&context.stock(StockType::Betfair), &stock);
        EXPECT_EQ(session.current().get(), &stock);
        EXPECT_EQ(session.currentType(), StockType::Betfair);
        EXPECT_TRUE(stock.account().has_value());
        first = context.own;
    }
    EXPECT_EQ(session.current().get(), &screens.stock());
    EXPECT_EQ(session.currentType(), StockType::Polymarket);
    {
        ScreenContext context{clock, ThemeVariant::Light};
        fakes::FakeStock& betfair = context.stock(StockType::Betfair);
        EXPECT_NE(&betfair, first.get());
        EXPECT_TRUE(betfair.balances.isEmpty());
        fakes::FakeStock& betDex = context.stock(StockType::BetDex);
        EXPECT_EQ(session.current().get(), &betDex);
        EXPECT_EQ(session.currentType(), StockType::BetDex);
    }
    EXPECT_EQ(session.current().get(), &screens.stock());
    {
        // One of the shared session's own kind takes its place for the screen's time.
        ScreenContext context{clock, ThemeVariant::Dark};
        fakes::FakeStock& polymarket = context.stock(StockType::Polymarket);
        EXPECT_NE(&polymarket, &screens.stock());
        EXPECT_EQ(session.current().get(), &polymarket);
        polymarket.balances.clear();
    }
    EXPECT_EQ(session.current().get(), &screens.stock());
    EXPECT_EQ(session.currentType(), StockType::Polymarket);
    EXPECT_EQ(screens.stock().balances, shared);
    EXPECT_TRUE(screens.stock().account().has_value());
}

INSTANTIATE_TEST_SUITE_P(Screens, ScreensTest,
                         ::testing::Combine(::testing::Range<size_t>(0, allScreens().size()),
                                            ::testing::Values(ThemeVariant::Light,
                                                              ThemeVariant::Dark)),
                         screenName);

} // namespace
} // namespace vexlane::screens
