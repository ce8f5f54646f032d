// The settings window offscreen: its size and frame, the seven tabs in order with General
// chosen, every page made at once, and a language switch reaching the title and the fixed
// tab headers but not the brand names.
#include <gtest/gtest.h>

#include <QQuickItem>
#include <QQuickWindow>
#include <QtQml/QQmlExtensionPlugin>

#include "app/AppDataFolder.h"
#include "app/localization/Loc.h"
#include "app/windows/AppWindow.h"
#include "app/windows/settings/SettingsTestSupport.h"
#include "app/windows/settings/SettingsViewModel.h"
#include "app/windows/settings/SettingsWindow.h"
#include "common/QmlHarness.h"

namespace vexlane {
namespace {

using namespace Qt::StringLiterals;

// The items named `name` under `item` in the visual tree, depth first.
void collectNamed(QQuickItem* item, const QString& name, QList<QQuickItem*>& found)
{
    // The starting item itself is tested too, and the search goes on below a match, so nested
    // items of the same name are all found.
    if (item->objectName() == name)
        found.append(item);
    for (QQuickItem* child : item->childItems())
        collectNamed(child, name, found);
}

QStringList tabTexts(QQuickWindow& window)
{
    QStringList texts;
    QList<QQuickItem*> tabs;
    collectNamed(window.contentItem(), u"SettingsTab"_s, tabs);
    // The order of childItems() need not be the order on screen, so the tabs are sorted by
    // position. Their y values compare only because the tabs share one parent.
    std::sort(tabs.begin(), tabs.end(),
              [](QQuickItem* a, QQuickItem* b) { return a->y() < b->y(); });
    for (QQuickItem* tab : tabs)
        texts.append(tab->property("text").toString());
    return texts;
}

// Returns the first match in depth-first order, or null if there is none, so callers assert on it
// before using it.
QQuickItem* settingsItemNamed(QQuickWindow& window, const QString& name)
{
    QList<QQuickItem*> found;
    collectNamed(window.contentItem(), name, found);
    return found.isEmpty() ? nullptr : found.front();
}

class SettingsWindowTest : public test::AppDataFolder {
protected:
    void TearDown() override
    {
        // The window switches the one Loc shared by the whole program, so English is restored here
        // or later tests would read Italian texts.
        Loc::instance().setLanguage(AppLanguage::English);
        test::AppDataFolder::TearDown();
    }
};

TEST_F(SettingsWindowTest, OpensOnGeneralWithTheFixedTabsThenOnePerExchange)
{
    test::SettingsServices s(StockType::Betfair);
    test::QmlHarness qml;
    const std::unique_ptr<AppWindow> window = SettingsWindow::create(qml.engine(), *s.services);
    QQuickWindow& w = *window->window();
    EXPECT_EQ(w.title(), u"Settings"_s);
    EXPECT_EQ(w.size(), QSize(720, 560));
    EXPECT_EQ(w.minimumSize(), QSize(600, 420));
    EXPECT_FALSE(w.flags().testFlag(Qt::WindowMinimizeButtonHint));
    EXPECT_TRUE(w.flags().testFlag(Qt::Dialog)); // no task-bar button of its own
    EXPECT_EQ(s.settings->saves, 0);

    w.show();
    // The tab texts are ordered by position, so the window has to be on screen before they are
    // read.
    ASSERT_TRUE(test::spinUntil([&] { return w.isExposed(); }));
    // Only Betfair is connected, yet each of the three exchanges has its tab: the tabs do not
    // depend on the session.
    EXPECT_EQ(tabTexts(w), (QStringList{u"General"_s, u"Sounds"_s, u"Ladder"_s, u"Diagnostics"_s,
                                        u"BETDEX"_s, u"Polymarket"_s, u"Betfair"_s}));
    EXPECT_EQ(w.property("currentIndex").toInt(), 0);
    ASSERT_NE(settingsItemNamed(w, u"LanguageList"_s), nullptr);
    EXPECT_TRUE(settingsItemNamed(w, u"LanguageList"_s)->isVisible());
    // Every page is there from the start; only the chosen one shows.
    for (const QString& part : {u"SoundList"_s, u"DepthList"_s, u"WriteLogSwitch"_s}) {
        // Asserts and does not just expect, since the next line uses the item.
        ASSERT_NE(settingsItemNamed(w, part), nullptr) << part.toStdString();
        EXPECT_FALSE(settingsItemNamed(w, part)->isVisible()) << part.toStdString();
    }
    // A broken binding in QML only prints a warning and would leave the test green, so the
    // collected warnings are checked too.
    EXPECT_TRUE(qml.warnings().isEmpty()) << qml.warningText().toStdString();
}

TEST_F(SettingsWindowTest, ALanguagePickedChangesTheTitleAndFixedHeadersAtOnce)
{
    test::SettingsServices s(StockType::Polymarket);
    test::QmlHarness qml;
    const std::unique_ptr<AppWindow> window = SettingsWindow::create(qml.engine(), *s.services);
    QQuickWindow& w = *window->window();
    w.show();
    ASSERT_TRUE(test::spinUntil([&] { return w.isExposed(); }));

    auto* settings = qobject_cast<SettingsViewModel*>(window->viewModel());
    ASSERT_NE(settings, nullptr);
    // Set on the view model as the list in the window would do it; index 2 is Italian. The checks
    // follow without a turn of the event loop, so the texts must change within this call.
    settings->general()->setSelectedIndex(2);
    EXPECT_EQ(s.settings->record.language, AppLanguage::Italian);

    const Loc& loc = Loc::instance();
    EXPECT_EQ(w.title(), loc.t(u"Settings_Title"_s));
    // Needed beside the comparison with Loc: if the switch had failed, both sides there would be
    // English and still equal.
    EXPECT_NE(w.title(), u"Settings"_s);
    EXPECT_EQ(tabTexts(w),
              (QStringList{loc.t(u"Settings_Tab_General"_s), loc.t(u"Settings_Tab_Sounds"_s),
                           loc.t(u"Settings_Tab_Ladder"_s), loc.t(u"Settings_Tab_Diagnostics"_s),
                           u"BETDEX"_s, u"Polymarket"_s, u"Betfair"_s}));
    EXPECT_NE(tabTexts(w).front(), u"General"_s);
    EXPECT_TRUE(qml.warnings().isEmpty()) << qml.warningText().toStdString();
}

TEST_F(SettingsWindowTest, TheRelayerTabShowsOneStateAtATime)
{
    test::SettingsServices s(std::nullopt);
    // Stored before the window is made, because the page asks for the key's state while it opens.
    s.store->entries.insert(u"Polymarket-RelayerKey"_s, u"7c3e9a15d2f44b8e9a613f5b2c8d7e40"_s);
    test::QmlHarness qml;
    const std::unique_ptr<AppWindow> window = SettingsWindow::create(qml.engine(), *s.services);
    QQuickWindow& w = *window->window();
    w.show();
    // Counted from 0, with the four fixed tabs first and then BETDEX, so 5 is Polymarket. Its rows
    // would count as hidden on a tab that is not chosen.
    w.setProperty("currentIndex", 5);
    auto* settings = qobject_cast<SettingsViewModel*>(window->viewModel());
    // No row can be judged before the page knows its state; one more turn of the event loop then
    // lets the window follow.
    ASSERT_TRUE(test::spinUntil([&] { return settings->polymarket()->isReady(); }));
    QCoreApplication::processEvents();

    ASSERT_NE(settingsItemNamed(w, u"StoredRow"_s), nullptr);
    EXPECT_TRUE(settingsItemNamed(w, u"StoredRow"_s)->isVisible());
    // A stored key hides the input row, and the lines for a missing store and for a wrong key must
    // not show beside the stored row.
    EXPECT_FALSE(settingsItemNamed(w, u"KeyRow"_s)->isVisible());
    EXPECT_FALSE(settingsItemNamed(w, u"NoStoreText"_s)->isVisible());
    EXPECT_FALSE(settingsItemNamed(w, u"InvalidText"_s)->isVisible());
    EXPECT_TRUE(qml.warnings().isEmpty()) << qml.warningText().toStdString();
}

} // namespace
} // namespace vexlane
