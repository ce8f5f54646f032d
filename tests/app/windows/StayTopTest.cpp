// The keep-on-top pin: what a switch stores and saves per scope, what a new window starts
// with, and the view making its model once it is in a window.
#include <gtest/gtest.h>

#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>

#include "SettingsStub.h"
#include "app/services/AppServices.h"
#include "app/windows/StayTopModel.h"
#include "common/QmlHarness.h"
#include "common/TestSupport.h"

namespace vexlane {
namespace {

using namespace Qt::StringLiterals;

// Reads the flag from the window itself, so the checks do not rely on what the model says about
// its own state.
bool onTop(const QWindow& window)
{
    return window.flags().testFlag(Qt::WindowStaysOnTopHint);
}

TEST(StayTopModel, SwitchSetsTheWindowAndSavesItsScopeOnly)
{
    // main and trade are the stored values expected after switching on. For the Main scope, trade
    // is preset to true and must survive, giving true and true. For the Trade scope it starts as
    // false and is switched on, while main stays false.
    const struct {
        StayTopScope scope;
        bool main;
        bool trade;
    } cases[] = {{StayTopScope::Main, true, true}, {StayTopScope::Trade, false, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.scope));
        test::SettingsStub settings;
        settings.record.stayTopTrade = c.scope == StayTopScope::Main; // must stay as it is
        QWindow window;
        StayTopModel model(&window, c.scope, &settings);
        QSignalSpy changed(&model, &StayTopModel::stayTopChanged);

        model.setStayTop(true);
        EXPECT_TRUE(onTop(window));
        EXPECT_EQ(settings.record.stayTopMain, c.main);
        EXPECT_EQ(settings.record.stayTopTrade, c.trade);
        EXPECT_EQ(settings.saves, 1);
        EXPECT_EQ(changed.count(), 1);

        // Repeating the current value must stop before both the save and the signal, so the counts
        // remain at 1.
        model.setStayTop(true);
        EXPECT_EQ(settings.saves, 1) << "the same value saves nothing";
        EXPECT_EQ(changed.count(), 1);

        // Switching off is a real change again, so it clears the flag and brings the saves to 2.
        model.setStayTop(false);
        EXPECT_FALSE(onTop(window));
        EXPECT_EQ(settings.saves, 2);
    }
}

TEST(StayTopModel, WithoutSettingsOnlyTheWindowChanges)
{
    QWindow window;
    // With no settings the model has nowhere to keep the choice, so remembered() is false, but the
    // switch must still act on the window.
    StayTopModel model(&window, StayTopScope::Trade, nullptr);
    EXPECT_FALSE(model.remembered());
    model.setStayTop(true);
    EXPECT_TRUE(onTop(window));
    EXPECT_TRUE(model.stayTop());

    StayTopModel detached(nullptr, StayTopScope::Main, nullptr);
    detached.setStayTop(true); // no window, no settings: nothing to do, nothing breaks
    EXPECT_TRUE(detached.stayTop());
}

TEST(StayTopModel, NextWindowOfTheScopeStartsWithTheStoredChoice)
{
    test::SettingsStub settings;
    QWindow first;
    QWindow second;
    QWindow mainWindow;
    // Both models are attached before anything is stored, so each starts switched off. The switch
    // on the first must then change the stored choice without reaching the second, which shares
    // its scope and settings.
    std::unique_ptr<StayTopModel> firstModel =
        StayTopModel::attach(first, StayTopScope::Trade, &settings);
    std::unique_ptr<StayTopModel> secondModel =
        StayTopModel::attach(second, StayTopScope::Trade, &settings);
    EXPECT_FALSE(firstModel->stayTop());

    firstModel->setStayTop(true);
    EXPECT_FALSE(secondModel->stayTop()) << "windows already open keep theirs";
    EXPECT_FALSE(onTop(second));

    // Attached after the switch, so it must read the stored choice and apply it to its window
    // straight away, without setStayTop() being called.
    QWindow third;
    std::unique_ptr<StayTopModel> thirdModel =
        StayTopModel::attach(third, StayTopScope::Trade, &settings);
    EXPECT_TRUE(thirdModel->stayTop());
    EXPECT_TRUE(onTop(third));
    std::unique_ptr<StayTopModel> mainModel =
        StayTopModel::attach(mainWindow, StayTopScope::Main, &settings);
    EXPECT_FALSE(onTop(mainWindow)) << "the main window has its own choice";
    // The one save comes from the switch on the first window; the four attach() calls must add
    // none.
    EXPECT_EQ(settings.saves, 1) << "starting saves nothing";
}

class StayTopViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        AppServices::Factories factories;
        // The services own the stub, and the fixture keeps only a plain pointer to it for looking
        // into the record and the save count. That pointer is valid as long as m_services lives.
        factories.settings = [this](AppServices&) {
            auto made = std::make_unique<test::SettingsStub>();
            m_settings = made.get();
            return made;
        };
        m_services = std::make_unique<AppServices>(std::move(factories));
        AppServices::install(m_services.get());
        // Asks for the settings now so that the factory has run and m_settings is set before a
        // test body uses settings().
        m_services->settings();
    }
    // The installed pointer is cleared while m_services still exists; the fixture's members are
    // destroyed only after this.
    void TearDown() override { AppServices::install(nullptr); }

    test::SettingsStub& settings() { return *m_settings; }

private:
    std::unique_ptr<AppServices> m_services;
    test::SettingsStub* m_settings = nullptr;
};

TEST_F(StayTopViewTest, PinOfTheMainWindowStartsRememberedAndStoresItsSwitch)
{
    // Stored before the QML is loaded, because the pin takes its starting value when it enters the
    // window.
    settings().record.stayTopMain = true;
    test::QmlHarness qml;
    QObject* root = qml.loadText("import QtQuick\nimport Vexlane.App\n"
                                 "Window {\n"
                                 "    width: 200; height: 100; visible: true\n"
                                 "    StayTopView { objectName: \"pin\"; scope: 0 }\n"
                                 "}\n");
    ASSERT_NE(root, nullptr) << qml.warningText().toStdString();
    auto* window = qobject_cast<QQuickWindow*>(root);
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(onTop(*window)) << "applied once it is in the window";
    // Applying the remembered choice is not a switch by the user, so it must not write the
    // settings back.
    EXPECT_EQ(settings().saves, 0);

    auto* pin = window->findChild<QQuickItem*>(u"pin"_s);
    ASSERT_NE(pin, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    const QPointF centre = pin->mapToScene(QPointF(pin->width() / 2, pin->height() / 2));
    // The pin starts switched on, so one click turns it off: the window flag and the stored value
    // both go from true to false, with a single save.
    QTest::mouseClick(window, Qt::LeftButton, {}, centre.toPoint());
    EXPECT_FALSE(onTop(*window));
    EXPECT_FALSE(settings().record.stayTopMain);
    EXPECT_EQ(settings().saves, 1);
    EXPECT_TRUE(qml.warnings().isEmpty()) << qml.warningText().toStdString();
}

} // namespace
} // namespace vexlane
