// The workspace window offscreen: what it shows at the first start and with a stored
// layout, its toolbar, the properties panel editing a draft, opening through the window
// manager, and what closing saves and ends. Any QML warning fails a test.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include "app/AppDataFolder.h"
#include "ScriptedAutomation.h"
#include "app/docks/layout/DockLayout.h"
#include "app/docks/layout/DocksFactory.h"
#include "app/docks/layout/LayoutStore.h"
#include "app/docks/layout/RootDock.h"
#include "app/docks/models/DocksViewModel.h"
#include "app/docks/window/DocksWindow.h"
#include "app/docks/window/DocksWorkspace.h"
#include "app/services/AppServices.h"
#include "app/windows/AppWindow.h"
#include "app/windows/WindowManager.h"
#include "base/Logger.h"
#include "base/async/Clock.h"
#include "common/QmlHarness.h"
#include "common/TestSupport.h"
#include "themes/ThemeRegistry.h"
#include "themes/docks/DockBrushes.h"

namespace vexlane {
namespace {

using namespace Qt::StringLiterals;

// Appends the matches to `out`, a parent before its children and siblings in child order; the
// tests rely on that order when they take an item by index. An invisible item ends the search of
// its whole branch, so what is found is what the window shows. A null item is accepted and adds
// nothing.
void collectWindowItems(QQuickItem* item, const std::function<bool(QQuickItem*)>& wanted,
                        QList<QQuickItem*>& out)
{
    if (!item || !item->isVisible())
        return;
    if (wanted(item))
        out.append(item);
    for (QQuickItem* child : item->childItems())
        collectWindowItems(child, wanted, out);
}

// Each call makes a setting of its own, so an edit in one test cannot reach another. The price of
// 2.5 is what the properties test types over.
std::shared_ptr<LimitTaskSetting> draftSetting()
{
    auto s = std::make_shared<LimitTaskSetting>();
    s->name = u"Draft"_s;
    s->marketId = u"m1"_s;
    s->runnerId = u"r1"_s;
    s->price = Decimal::parse(std::string_view("2.5"));
    s->size = Decimal::parse(std::string_view("10"));
    return s;
}

// Holds what outlives a window: the engine, the clock and the automation. A test can therefore
// destroy its window and call open() again to act out a restart, with the stored layout file as
// the link between the two.
class DocksWindowTest : public test::AppDataFolder {
protected:
    void SetUp() override
    {
        // The base is set up first and torn down last, so the windows of a test live entirely
        // within its data folder.
        test::AppDataFolder::SetUp();
        DockBrushes::apply(ThemeRegistry::instance());
        // The draft's id, 3, is what the tests select by and what the save call reports. It is the
        // one row of the tasks table.
        automation.draftList = {TaskDraft{3, draftSetting(), {}}};
    }
    void TearDown() override
    {
        // Checked while the window still exists, so the warnings counted are those of its loading,
        // use and closing, not of its destruction.
        EXPECT_TRUE(qml.warnings().isEmpty()) << qml.warningText().toStdString();
        window.reset();
        // No event loop runs here, so objects handed to deleteLater would otherwise stay alive
        // past the test. They go after the window and before the clock settles.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        FakeClock::settle();
        test::AppDataFolder::TearDown();
    }

    void open()
    {
        // Every call builds a new view model over the same automation and clock. Tests that open
        // twice reset the old window first, so the new one starts from the file alone.
        window = DocksWindow::create(
            qml.engine(), std::make_unique<DocksViewModel>(
                              automation, [] { return std::optional<LadderPick>(); }, clock));
        window->show();
        // A fatal assertion in a helper leaves the helper, not the test, which then goes on with a
        // window that was not exposed.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window->window()));
    }
    DocksWorkspace& workspace() const
    {
        // The cast is unchecked: it holds because the window came from DocksWindow::create, whose
        // view model is the workspace.
        return *static_cast<DocksWorkspace*>(window->viewModel());
    }
    DocksViewModel& model() const { return *workspace().model(); }

    /// The shown items named `name`.
    QList<QQuickItem*> shown(const QString& name) const
    {
        QList<QQuickItem*> found;
        collectWindowItems(
            window->window()->contentItem(),
            [&](QQuickItem* item) { return item->objectName() == name; }, found);
        return found;
    }
    QQuickItem* first(const QString& name) const
    {
        const QList<QQuickItem*> found = shown(name);
        // Null means that no such item is visible, so tests use the result directly as a
        // condition.
        return found.isEmpty() ? nullptr : found.first();
    }
    /// The tables the table views show now.
    QList<QObject*> shownTables() const
    {
        QList<QObject*> tables;
        // The tables are compared by address with those of the model, so a view bound to a copy or
        // to an earlier model's table would not count.
        for (QQuickItem* view : shown(u"TableView"_s))
            tables.append(view->property("table").value<QObject*>());
        return tables;
    }
    void click(QQuickItem* item) const
    {
        ASSERT_TRUE(item);
        QTest::mouseClick(window->window(), Qt::LeftButton, {},
                          item->mapToScene({item->width() / 2, item->height() / 2}).toPoint());
    }
    /// Lets the views follow a change.
    static void settle() { test::spinUntil([] { return false; }, 20); }

    // Members are destroyed in reverse order: the window goes before the automation and clock its
    // model uses, and the engine that made its views goes last.
    test::QmlHarness qml;
    FakeClock clock;
    test::ScriptedAutomation automation;
    std::unique_ptr<AppWindow> window;
};

TEST_F(DocksWindowTest, FirstStartShowsTheDefaultLayout)
{
    open();
    QQuickWindow& shownWindow = *window->window();
    EXPECT_EQ(shownWindow.title(), u"Vexlane \u2014 Bot"_s);
    EXPECT_EQ(shownWindow.size(), QSize(1400, 850));

    // Events is the bottom dock's active panel; the chart is in the document dock.
    const QList<QObject*> tables = shownTables();
    EXPECT_TRUE(tables.contains(model().events()));
    EXPECT_TRUE(tables.contains(model().workers()));
    EXPECT_FALSE(tables.contains(model().orders()));
    EXPECT_EQ(shown(u"ChartView"_s).size(), 1);
    EXPECT_EQ(shown(u"TasksView"_s).size(), 1);
    EXPECT_EQ(shown(u"PropertiesView"_s).size(), 1);

    // The toolbar: eight panel buttons and the reset.
    for (const char16_t* id : {u"Tasks", u"Workers", u"Scanner", u"Orders", u"Events", u"Log",
                               u"Properties", u"Chart"})
        EXPECT_TRUE(first(u"Panel"_s + QString::fromUtf16(id))) << QString::fromUtf16(id).toStdString();
    EXPECT_TRUE(first(u"ResetLayout"_s));
    EXPECT_EQ(first(u"EngineState"_s)->property("text").toString(), model().engineState());
}

TEST_F(DocksWindowTest, AStoredLayoutShowsTheLiveTablesAtOnce)
{
    open();
    // Log is not the active panel of the default layout, so seeing it after the second start
    // proves that the file was read.
    workspace().factory().setActiveDockable(workspace().factory().findDockable(
        workspace().layout().root(), [](DockableBase* d) { return d->id() == u"Log"_s; }));
    window->closeWithoutAsking();
    ASSERT_TRUE(QFile::exists(LayoutStore::filePath()));
    window.reset();

    open();
    const QList<QObject*> tables = shownTables();
    EXPECT_TRUE(tables.contains(model().log()));
    EXPECT_FALSE(tables.contains(model().events()));
    // The tasks view lists the draft straight away.
    QQuickItem* tasks = first(u"TasksView"_s);
    ASSERT_TRUE(tasks);
    auto* rows = tasks->findChild<QQuickItem*>(u"Rows"_s);
    ASSERT_TRUE(rows);
    // There is no settle() after open(), so the row has to be there once the window is exposed.
    EXPECT_EQ(rows->property("count").toInt(), 1);
}

TEST_F(DocksWindowTest, ToolbarOpensPanelsAndResetsTheLayout)
{
    open();
    click(first(u"PanelOrders"_s));
    settle();
    EXPECT_TRUE(shownTables().contains(model().orders()));
    EXPECT_FALSE(shownTables().contains(model().events()));

    // Reset shows a new default layout, Events in front again, and forgets the file.
    window->closeWithoutAsking();
    window.reset();
    open();
    // Written by the close above. Without a file here, its absence after the reset would prove
    // nothing.
    ASSERT_TRUE(QFile::exists(LayoutStore::filePath()));
    click(first(u"PanelOrders"_s));
    settle();
    // Kept for comparison alone; the reset may destroy the surface, so the pointer is not followed
    // afterwards.
    DockSurface* before = workspace().surface();
    click(first(u"ResetLayout"_s));
    settle();
    EXPECT_NE(workspace().surface(), before);
    EXPECT_FALSE(QFile::exists(LayoutStore::filePath()));
    EXPECT_TRUE(shownTables().contains(model().events()));
    EXPECT_FALSE(shownTables().contains(model().orders()));
    EXPECT_EQ(shown(u"ChartView"_s).size(), 1);
}

TEST_F(DocksWindowTest, ADraftIsEditedInThePropertiesPanel)
{
    open();
    model().select(TableKey::draft(3));
    settle();
    QQuickItem* properties = first(u"PropertiesView"_s);
    ASSERT_TRUE(properties);
    EXPECT_TRUE(first(u"Sheet"_s));
    EXPECT_TRUE(first(u"DraftBar"_s));
    EXPECT_FALSE(first(u"TaskBar"_s));
    EXPECT_EQ(shown(u"SheetRow"_s).size(), 7);

    // The price box: type a new price and press Enter.
    QList<QQuickItem*> editors;
    // Takes one entry per row, null where a row has no value item, so an index in `editors` is
    // also the index of the row.
    for (QQuickItem* row : shown(u"SheetRow"_s)) {
        QList<QQuickItem*> values;
        collectWindowItems(
            row, [](QQuickItem* i) { return i->objectName() == u"Value"_s; }, values);
        editors.append(values.value(0));
    }
    ASSERT_EQ(editors.size(), 7);
    // Rows count from 0: the two ids checked below are rows 0 and 1, the price is row 3.
    QQuickItem* price = editors[3];
    ASSERT_TRUE(price);
    EXPECT_TRUE(price->inherits("QQuickTextInput")) << price->metaObject()->className();
    // Key events go to the item with the focus. Ctrl+A then selects the old 2.5, so the typed keys
    // replace it and leave 3.1; otherwise they would be added to it.
    price->forceActiveFocus();
    QTest::keyClick(window->window(), Qt::Key_A, Qt::ControlModifier);
    for (const Qt::Key key : {Qt::Key_3, Qt::Key_Period, Qt::Key_1})
        QTest::keyClick(window->window(), key);
    QTest::keyClick(window->window(), Qt::Key_Return);
    // The list has one entry, so the draft is saved on Enter and not once per key.
    EXPECT_EQ(automation.calls.filter(u"saveDraft"_s), QStringList{u"saveDraft 3"_s});
    EXPECT_EQ(static_cast<LimitTaskSetting&>(*automation.draftList[0].setting).price,
              Decimal::parse(std::string_view("3.1")));
    // The ids are shown as text, not in an editor.
    EXPECT_FALSE(editors[0]->inherits("QQuickTextInput"));
    EXPECT_FALSE(editors[1]->inherits("QQuickTextInput"));

    // Nothing selected: the empty table, no bar.
    model().tasks()->setSelectedRow(-1);
    settle();
    EXPECT_FALSE(first(u"Sheet"_s));
    EXPECT_FALSE(first(u"DraftBar"_s));
    QQuickItem* table = first(u"Table"_s);
    ASSERT_TRUE(table);
    EXPECT_EQ(table->property("table").value<QObject*>(), model().properties());
}

TEST_F(DocksWindowTest, ClosingSavesThenDisposesTheModel)
{
    open();
    // Shows that the model has timers running, so the zero after closing means they were ended.
    EXPECT_GT(clock.pendingTimers(), 0);
    window->closeWithoutAsking();
    EXPECT_TRUE(window->isClosed());
    EXPECT_TRUE(QFile::exists(LayoutStore::filePath()));
    EXPECT_EQ(clock.pendingTimers(), 0);
}

TEST_F(DocksWindowTest, ALayoutThatCannotBeSavedIsLoggedAndTheWindowCloses)
{
    open();
    // mkpath makes a directory under the file's own name, so the file cannot be opened for
    // writing.
    ASSERT_TRUE(QDir().mkpath(LayoutStore::filePath())); // a folder where the file goes
    // The capture starts after the window has opened, so the single warning expected below comes
    // from closing.
    ScopedLogCapture log(LogLevel::Warn);
    window->closeWithoutAsking();
    EXPECT_TRUE(window->isClosed());
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(clock.pendingTimers(), 0);
    ASSERT_EQ(log->messages(LogLevel::Warn).size(), 1);
    EXPECT_TRUE(log->messages(LogLevel::Warn)[0].startsWith(u"[Bot] Layout could not be saved: "_s));
}

TEST_F(DocksWindowTest, TheWindowManagerOpensOneWorkspace)
{
    AppServices::Factories factories;
    // The services make their own automation, so this test does not use the fixture's, and the
    // fixture's window stays null.
    factories.automation = [](AppServices&) {
        return std::make_unique<test::ScriptedAutomation>();
    };
    AppServices services(std::move(factories));
    WindowManager windows(WindowManager::Services{});
    // The engine is still the fixture's, so QML warnings from this window also fail the test in
    // TearDown.
    DocksWindow::registerIn(windows, qml.engine(), services);

    windows.openDocksWindow();
    AppWindow* opened = windows.docksWindow();
    ASSERT_TRUE(opened);
    EXPECT_EQ(opened->window()->title(), u"Vexlane \u2014 Bot"_s);
    EXPECT_TRUE(opened->isVisible());
    windows.openDocksWindow();
    EXPECT_EQ(windows.docksWindow(), opened);

    // After this the manager has forgotten the window, and `opened` must not be used any more.
    opened->close();
    EXPECT_EQ(windows.docksWindow(), nullptr);
    EXPECT_TRUE(QFile::exists(LayoutStore::filePath()));
    // Runs the pending deletions while the manager and the services still exist; left to TearDown,
    // they would come after both locals are gone.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace
} // namespace vexlane
