// The workspace behind the window, over a temporary layout file: the layout it starts with,
// the toolbar's panel buttons and reset, and saving the layout when the window has closed.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTimeZone>

#include "app/AppDataFolder.h"
#include "ScriptedAutomation.h"
#include "app/diagnostics/LogFeed.h"
#include "app/docks/control/DockNode.h"
#include "app/docks/control/DockSurface.h"
#include "app/docks/layout/DockLayout.h"
#include "app/docks/layout/DockLayoutJson.h"
#include "app/docks/layout/DockWindow.h"
#include "app/docks/layout/DocksFactory.h"
#include "app/docks/layout/LayoutStore.h"
#include "app/docks/layout/RootDock.h"
#include "app/docks/models/DocksViewModel.h"
#include "app/docks/panels/ChartPanel.h"
#include "app/docks/panels/TablePanels.h"
#include "app/docks/window/DocksWorkspace.h"
#include "app/localization/Loc.h"
#include "base/Logger.h"
#include "base/async/Clock.h"

namespace vexlane {
namespace {

using namespace Qt::StringLiterals;

// Works on the workspace without a window or QML. The clock, automation, log feed and texts belong
// to the fixture and outlive each workspace, so reopening replaces the workspace and its model
// while the layout file carries over what was saved.
class DocksWorkspaceTest : public test::AppDataFolder {
public: // the case tables' steps arrange the layout

    void TearDown() override
    {
        // The workspace goes first, so that the work it leaves behind is settled while the clock
        // and the data folder are still there.
        workspace.reset();
        FakeClock::settle();
        test::AppDataFolder::TearDown();
    }

    void open()
    {
        // The time zone is fixed to UTC, so the model does not depend on the zone of the machine
        // that runs the tests.
        auto model = std::make_unique<DocksViewModel>(
            automation, [] { return std::optional<LadderPick>(); }, clock,
            DocksViewModel::Sources{&loc, &feed, QTimeZone::utc()});
        // The new workspace is fully built before the assignment destroys the old one. What the
        // old one should hand over must therefore be on disk already, which is why reopen() closes
        // first.
        workspace = std::make_unique<DocksWorkspace>(std::move(model));
    }
    /// Closes the workspace and opens a new one, as closing and opening the window does.
    void reopen()
    {
        workspace->close();
        open();
    }

    // Searches the whole layout from its root and gives null when no dockable has the id. The
    // result belongs to the current layout, so look it up again after a reopen or a reset.
    DockableBase* find(const QString& id) const
    {
        return workspace->factory().findDockable(workspace->layout().root(),
                                                 [&](DockableBase* d) { return d->id() == id; });
    }
    // Null both for an id that is not there and for one that is not a dock.
    DockBase* dock(const QString& id) const { return dynamic_cast<DockBase*>(find(id)); }
    int countOf(const QString& id) const
    {
        int n = 0;
        workspace->factory().findDockable(workspace->layout().root(), [&](DockableBase* d) {
            // The predicate counts and then answers false, so the search never stops at a match
            // and goes on to the end. This is how a panel that was made twice is noticed.
            n += d->id() == id ? 1 : 0;
            return false;
        });
        return n;
    }
    void close(std::initializer_list<const char16_t*> ids)
    {
        // Ids are closed in the order given. The first that fails leaves this helper but not the
        // test. Closing the last panel of a dock takes the dock away too, which the cases below
        // build on.
        for (const char16_t* id : ids)
            ASSERT_TRUE(workspace->factory().closeDockable(find(QString::fromUtf16(id))))
                << QString::fromUtf16(id).toStdString();
    }
    static QByteArray stored()
    {
        // A missing file and an empty one both read as an empty array; tests that care about the
        // difference ask QFile::exists.
        QFile file(LayoutStore::filePath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    static QByteArray defaultLayoutText()
    {
        // Built by a factory of its own, so the expected text does not depend on the workspace
        // under test. The layout is declared after the factory and is destroyed before it.
        DocksFactory factory;
        const auto layout = factory.createLayout();
        factory.initLayout(layout->root());
        return DockLayoutJson::write(*layout->root());
    }

    FakeClock clock;
    Loc loc{Loc::FileReader{}};
    LogFeed feed;
    test::ScriptedAutomation automation;
    // Declared last and so destroyed first, before the clock, texts, feed and automation that its
    // model refers to.
    std::unique_ptr<DocksWorkspace> workspace;
};

TEST_F(DocksWorkspaceTest, FirstStartShowsTheDefaultLayoutWithLiveTables)
{
    open();
    EXPECT_EQ(dock(u"BottomDock"_s)->activeDockable(), find(u"Events"_s));
    EXPECT_EQ(find(u"Chart"_s)->owner(), find(u"Documents"_s));
    EXPECT_TRUE(workspace->surface());

    DocksViewModel* model = workspace->model();
    const std::pair<const char16_t*, QObject*> tables[] = {
        {u"Tasks", model->tasks()},   {u"Workers", model->workers()},
        {u"Orders", model->orders()}, {u"Events", model->events()},
        {u"Log", model->log()},       {u"Properties", model->properties()},
        {u"Scanner", nullptr},
    };
    // The Scanner panel has no table, yet it must be given the model like the others.
    for (const auto& [id, table] : tables) {
        auto* panel = dynamic_cast<TablePanel*>(find(QString::fromUtf16(id)));
        ASSERT_TRUE(panel);
        EXPECT_EQ(panel->table(), table);
        EXPECT_EQ(panel->model(), model);
    }
    EXPECT_EQ(static_cast<ChartPanel*>(find(u"Chart"_s))->model(), model);
}

TEST_F(DocksWorkspaceTest, AStoredLayoutIsShownAttachedToTheLiveTables)
{
    open();
    // Two changes from the default, one panel gone and another in front, so a workspace that
    // ignored the file would fail both checks.
    close({u"Tasks"});
    workspace->factory().setActiveDockable(find(u"Log"_s));
    reopen();
    EXPECT_EQ(find(u"Tasks"_s), nullptr);
    EXPECT_EQ(dock(u"BottomDock"_s)->activeDockable(), find(u"Log"_s));
    auto* log = dynamic_cast<TablePanel*>(find(u"Log"_s));
    ASSERT_TRUE(log);
    // Reopening made a new model. The stored panel has to be attached to the table of that model,
    // not merely exist.
    EXPECT_EQ(log->table(), workspace->model()->log());
    EXPECT_EQ(static_cast<ChartPanel*>(find(u"Chart"_s))->model(), workspace->model());
}

TEST_F(DocksWorkspaceTest, OpeningAPanel)
{
    struct Case {
        const char* name;
        std::function<void(DocksWorkspaceTest&)> arrange;
        const char16_t* id;
        const char16_t* dock; // the dock that shows the panel afterwards
        bool made;            // a new panel was made
    };
    // Where the usual dock is gone, the cases show the order of fallbacks: Log goes to BottomDock,
    // then to TasksDock, and a tool panel ends up in PropertiesDock when the left column is closed
    // as well. The chart goes to Documents. A panel that is still in the layout, hidden or behind
    // a tab, is shown again and not made anew.
    const Case cases[] = {
        {"BehindAnotherTab", [](DocksWorkspaceTest&) {}, u"Orders", u"BottomDock", false},
        {"InADockOfItsOwn", [](DocksWorkspaceTest&) {}, u"Workers", u"WorkersDock", false},
        {"LogClosed", [](DocksWorkspaceTest& t) { t.close({u"Log"}); }, u"Log", u"BottomDock",
         true},
        {"WithoutTheBottomDock",
         [](DocksWorkspaceTest& t) { t.close({u"Events", u"Orders", u"Log", u"Scanner"}); },
         u"Log", u"TasksDock", true},
        {"WithoutTheBottomDockOrTheLeftColumn",
         [](DocksWorkspaceTest& t) {
             t.close({u"Events", u"Orders", u"Log", u"Scanner", u"Tasks", u"Workers"});
         },
         u"Scanner", u"PropertiesDock", true},
        {"ChartClosed", [](DocksWorkspaceTest& t) { t.close({u"Chart"}); }, u"Chart",
         u"Documents", true},
        {"OnlyInTheHiddenList",
         [](DocksWorkspaceTest& t) {
             // The pointer is taken before closing, since find() has nothing to return afterwards.
             // The closed panel is still alive, and the hidden list then becomes its one place in
             // the layout.
             DockableBase* log = t.find(u"Log"_s);
             t.close({u"Log"});
             RootDock* root = t.workspace->layout().root();
             root->setHiddenDockables(
                 t.workspace->factory().createList(t.workspace->layout(), {log}));
         },
         u"Log", u"BottomDock", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        open();
        c.arrange(*this);
        const QString id = QString::fromUtf16(c.id);
        // Null when the arrangement closed the panel. In "LogClosed" the new panel differs from
        // null, so `made` is true; in "BehindAnotherTab" both lookups give the same object.
        DockableBase* before = find(id);
        workspace->openPanel(id);

        DockableBase* panel = find(id);
        ASSERT_TRUE(panel);
        // A second panel with the same id would pass the other checks, because find() stops at the
        // first.
        EXPECT_EQ(countOf(id), 1);
        EXPECT_EQ(panel != before, c.made);
        EXPECT_EQ(panel->owner(), find(QString::fromUtf16(c.dock)));
        auto* owner = dynamic_cast<DockBase*>(panel->owner());
        ASSERT_TRUE(owner);
        EXPECT_EQ(owner->activeDockable(), panel);
        EXPECT_EQ(owner->focusedDockable(), panel);
        EXPECT_TRUE(owner->isActive());
        EXPECT_EQ(panel->factory(), &workspace->factory());
        // Scanner is left out because its table is null in the default layout too.
        if (auto* table = dynamic_cast<TablePanel*>(panel); table && id != u"Scanner"_s) {
            EXPECT_TRUE(table->table());
        }
        if (auto* chart = dynamic_cast<ChartPanel*>(panel)) {
            EXPECT_EQ(chart->model(), workspace->model());
        }
        // The layout may have no hidden list at all. If it has one, a panel that is shown must
        // have left it.
        if (DockableList* hidden = workspace->layout().root()->hiddenDockables()) {
            EXPECT_FALSE(hidden->contains(panel));
        }
        // Dropped without close(), which is what saves, so the next case starts from the default
        // layout again.
        workspace.reset();
    }
}

TEST_F(DocksWorkspaceTest, AnIdOfNoPanelDoesNothing)
{
    open();
    const QByteArray before = DockLayoutJson::write(*workspace->layout().root());
    DockSurface* surface = workspace->surface();
    // "chart" differs from a real id in case alone, so ids are matched exactly. The null string
    // must be harmless as well.
    for (const QString& id : {u"Foo"_s, u"chart"_s, QString()})
        workspace->openPanel(id);
    EXPECT_EQ(QString::fromUtf8(DockLayoutJson::write(*workspace->layout().root())),
              QString::fromUtf8(before));
    EXPECT_EQ(workspace->surface(), surface);
    EXPECT_EQ(countOf(u"Chart"_s), 1);
}

TEST_F(DocksWorkspaceTest, AFloatedPanelIsFoundNotMadeAgain)
{
    open();
    DockableBase* orders = find(u"Orders"_s);
    DockWindow* window =
        workspace->factory().floatDockable(workspace->layout(), orders, {100, 100, 400, 300});
    ASSERT_TRUE(window);
    // Puts another panel in front, so that opening Orders has something to change.
    workspace->factory().setActiveDockable(find(u"Events"_s));
    // The surface keeps a node for each floating window, and the request to raise the window is a
    // signal of that node.
    DockWindowNode* node = workspace->surface()->nodeFor(window);
    ASSERT_TRUE(node);
    QSignalSpy raised(node, &DockWindowNode::raiseRequested);
    workspace->openPanel(u"Orders"_s);
    EXPECT_EQ(raised.count(), 1);      // its window comes to the front
    workspace->openPanel(u"Events"_s); // a panel of the main window raises no window
    EXPECT_EQ(raised.count(), 1);
    EXPECT_EQ(find(u"Orders"_s), orders);
    EXPECT_EQ(countOf(u"Orders"_s), 1);
    auto* owner = dynamic_cast<DockBase*>(orders->owner());
    ASSERT_TRUE(owner);
    EXPECT_EQ(owner->focusedDockable(), orders);
    // The panel stayed in its window: none was added, and it was not taken back into the main
    // layout.
    EXPECT_EQ(workspace->layout().root()->windows()->items().size(), 1);
}

TEST_F(DocksWorkspaceTest, NoDockToTakeAPanelResetsTheLayout)
{
    struct Case {
        const char* name;
        std::function<void(DocksWorkspaceTest&)> arrange;
        const char16_t* id;
    };
    const Case cases[] = {
        {"NoToolDockLeft",
         [](DocksWorkspaceTest& t) {
             // Closes all seven tool panels. The document dock with the chart is still there but
             // does not take a tool panel, so nothing is left to hold Log.
             t.close({u"Events", u"Orders", u"Log", u"Scanner", u"Tasks", u"Workers",
                      u"Properties"});
         },
         u"Log"},
        {"NoDocumentDock",
         [](DocksWorkspaceTest& t) {
             // Only the bottom dock left in the centre column: the chart went with its dock.
             DockLayout& layout = t.workspace->layout();
             // Replaces the column's whole list, so the document dock leaves the layout along with
             // its chart. Closing the chart alone would not do: in OpeningAPanel the dock survives
             // that and takes a new one.
             auto* centre = t.dock(u"Centre"_s);
             centre->setVisibleDockables(
                 t.workspace->factory().createList(layout, {t.find(u"BottomDock"_s)}));
         },
         u"Chart"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        open();
        c.arrange(*this);
        reopen(); // the arranged layout is the stored one
        // Makes sure there is a file for the reset to delete.
        ASSERT_FALSE(stored().isEmpty());
        DockSurface* before = workspace->surface();
        workspace->openPanel(QString::fromUtf16(c.id));
        EXPECT_NE(workspace->surface(), before);
        EXPECT_FALSE(QFile::exists(LayoutStore::filePath()));
        // The default layout already holds the panel asked for, so the reset must not add it a
        // second time.
        EXPECT_EQ(DockLayoutJson::write(*workspace->layout().root()), defaultLayoutText());
        workspace.reset();
    }
}

TEST_F(DocksWorkspaceTest, AStoredLayoutWhoseRootHoldsItselfGivesTheDefaultAndIsKept)
{
    // Well-formed JSON, but the inner dock's reference leads back to the root with id 1, so a walk
    // down the children would never end.
    const QByteArray cyclic = R"({"$id":"1","$type":"Vexlane.App.Docks.Layout.DocksRootDock",)"
                              R"("VisibleDockables":[{"$id":"2","$type":"Vexlane.App.Docks.)"
                              R"(Layout.DocksProportionalDock","VisibleDockables":)"
                              R"([{"$ref":"1"}]}]})";
    ASSERT_TRUE(QDir().mkpath(QFileInfo(LayoutStore::filePath()).absolutePath()));
    {
        // The block closes the file, and so writes out its buffer, before the workspace reads it.
        QFile file(LayoutStore::filePath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(cyclic);
    }
    open();
    EXPECT_EQ(DockLayoutJson::write(*workspace->layout().root()), defaultLayoutText());
    // Falling back to the default neither overwrites nor deletes the file just by opening.
    EXPECT_EQ(stored(), cyclic);
}

TEST_F(DocksWorkspaceTest, ResetDeletesTheFileAtOnceAndTheNextCloseWritesTheDefault)
{
    open();
    close({u"Tasks", u"Log"});
    reopen();
    ASSERT_FALSE(stored().isEmpty());
    // The stored text has to differ from the default here, or the comparison after the last close
    // would hold without any reset.
    EXPECT_NE(stored(), defaultLayoutText());

    workspace->resetLayout();
    EXPECT_FALSE(QFile::exists(LayoutStore::filePath()));
    EXPECT_TRUE(find(u"Tasks"_s));
    // The panels made by a reset have to be attached to the model's tables, as those of the first
    // layout were.
    EXPECT_TRUE(dynamic_cast<TablePanel*>(find(u"Log"_s))->table());

    workspace->close();
    EXPECT_EQ(stored(), defaultLayoutText());
}

TEST_F(DocksWorkspaceTest, ClosingSavesThenDisposesTheModel)
{
    open();
    EXPECT_GT(clock.pendingTimers(), 0);
    workspace->factory().setActiveDockable(find(u"Orders"_s));
    workspace->close();
    EXPECT_EQ(clock.pendingTimers(), 0);
    // The layout is still readable after closing, so the file can be compared with it.
    EXPECT_EQ(stored(), DockLayoutJson::write(*workspace->layout().root()));
    const QByteArray saved = stored();

    // Once only.
    workspace->factory().setActiveDockable(find(u"Log"_s));
    // The active panel was changed after the first close, so a second save would write a different
    // text.
    workspace->close();
    EXPECT_EQ(stored(), saved);
}

TEST_F(DocksWorkspaceTest, ALayoutThatCannotBeSavedIsLoggedAndTheModelStillDisposed)
{
    open();
    // A folder where the file should be: the file cannot be written.
    ASSERT_TRUE(QDir().mkpath(LayoutStore::filePath()));
    // Capturing begins after open(), so a warning from starting up would not be counted among the
    // lines below.
    ScopedLogCapture log(LogLevel::Warn);
    workspace->close();
    // The timers are gone although saving failed, so the failure did not cut the closing short.
    EXPECT_EQ(clock.pendingTimers(), 0);
    const QStringList lines = log->messages(LogLevel::Warn);
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines[0].startsWith(u"[Bot] Layout could not be saved: "_s))
        << lines[0].toStdString();
    EXPECT_EQ(log->records().back().logger, u"Bot"_s);
}

} // namespace
} // namespace vexlane
