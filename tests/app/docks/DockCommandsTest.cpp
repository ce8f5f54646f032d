// The commands of the docks and what they do to a layout: navigation through a dock's
// children, closing, showing and closing the floating windows through their host records,
// making documents and arranging them in MDI mode. Also the constructor lookups and the
// creators of the kit's dictionaries.
#include <gtest/gtest.h>

#include <functional>
#include <iterator>
#include <memory>
#include <type_traits>
#include <variant>

#include <QRectF>
#include <QSizeF>

#include "DockTestSupport.h"
#include "app/docks/control/DockSurface.h"
#include "app/docks/layout/DockLayoutJson.h"
#include "app/docks/layout/DocksFactory.h"
#include "app/docks/panels/ChartPanel.h"
#include "app/docks/panels/TablePanels.h"
#include "app/mvvm/RelayCommand.h"

namespace vexlane {
namespace {

using namespace Qt::StringLiterals;

// Two placeholders keep the cases apart in expected strings: "-" is a null pointer, "?" a dockable
// that has no id. The Close command case ends in " -" because the lookup of the closed Log gives
// null.
QString idText(const DockableBase* d)
{
    return d ? d->id().value_or(u"?"_s) : u"-"_s;
}

// Gives x,y,width,height in that order, so the expected bounds in the tests can be read straight
// off, as in "10,20,300,200".
QString rect(const DockRect& r)
{
    return u"%1,%2,%3,%4"_s.arg(r.x).arg(r.y).arg(r.width).arg(r.height);
}

/// A platform window that records what the host record asks of it.
class FakeHost : public QObject, public DockHostWindow {
public:
    // One entry per call, in call order. The tests join the list into one string, so a wrong order
    // fails as well as a missing call.
    QStringList calls;
    // What the host reports as its place. A test writes it directly to play a user who moved the
    // window, which leaves no entry in `calls`.
    DockRect at;

    void present() override { calls.append(u"present"_s); }
    void exit() override { calls.append(u"exit"_s); }
    // Not recorded, so reading the place back leaves no trace in the expected call strings.
    DockRect bounds() const override { return at; }
    // Stores the bounds as well as logging them, so that a later bounds() answers with what was
    // set until a test changes `at`.
    void setBounds(const DockRect& bounds) override
    {
        at = bounds;
        calls.append(u"bounds:"_s + rect(bounds));
    }
    void setTitle(const QString& title) override { calls.append(u"title:"_s + title); }
};

/// The default layout, initialised by its factory.
struct Workspace {
    // The order of the three members matters, since members are initialised as declared: the
    // factory makes the layout, and the root is taken from that layout. The constructor body then
    // runs with all three in place.
    std::shared_ptr<DocksFactory> factory = std::make_shared<DocksFactory>();
    std::shared_ptr<DockLayout> layout = factory->createLayout();
    RootDock* root = layout->root();

    Workspace() { factory->initLayout(root); }

    // Null when nothing in the tree has the id, which the tests use to show that a panel is gone.
    // A dockable without an id has an empty optional and so matches no id.
    DockableBase* find(const QString& id) const
    {
        return factory->findDockable(root, [&](DockableBase* d) { return d->id() == id; });
    }
    // Null both for an unknown id and for a dockable of another type, because dynamic_cast passes
    // a null through.
    template <typename T = DockBase> T* dock(const QString& id) const
    {
        return dynamic_cast<T*>(find(id));
    }
    /// Active child and history sizes of `dock`.
    static QString navigation(const DockBase* dock)
    {
        return idText(dock->activeDockable()) + u" back=" +
               QString::number(dock->navigation().backHistory().size()) + u" fwd=" +
               QString::number(dock->navigation().forwardHistory().size());
    }
    /// Two more chart panels "C2" and "C3" beside "Chart" in the document dock.
    DocumentDock* documents()
    {
        auto* docs = dock<DocumentDock>(u"Documents"_s);
        for (const QString& id : {u"C2"_s, u"C3"_s}) {
            DockableBase* chart = factory->createPanel(*layout, u"Chart");
            // The id is given before the panel joins the dock, so that lookups by id tell the new
            // panels from the "Chart" already there.
            chart->setId(id);
            factory->addDockable(*layout, docs, chart);
        }
        return docs;
    }
    // One group per child in the dock's order, as bounds/state/z-index. "24,24,152,52/0/1" is a
    // window at 24,24 of 152 by 52 in state 0 with z-index 1. State 1 is Minimized, as the
    // RestoreWhileTabbed case shows.
    static QString bounds(const DocumentDock* docs)
    {
        QStringList out;
        for (DockableBase* child : *docs->visibleDockables()) {
            // The cast is unchecked, so every child of the dock passed in must be a ChartPanel.
            auto* chart = static_cast<ChartPanel*>(child);
            out.append(rect(chart->mdiBounds()) + u'/' +
                       QString::number(qint32(chart->mdiState())) + u'/' +
                       QString::number(chart->mdiZIndex()));
        }
        return out.join(u' ');
    }
};

// Walks one history by hand. From Events, activating Orders, Log and Scanner leaves Events,
// Orders, Log behind the active child; closing Log takes its entry out, so back drops from 3 to 2
// and the next step back lands on Orders. The expected block holds one line per step, so a failure
// shows the whole walk at once.
TEST(DockNavigation, BackAndForwardOverThreeActivationsWithACloseBetween)
{
    Workspace w;
    auto* bottom = w.dock(u"BottomDock"_s);
    ASSERT_TRUE(bottom);
    EXPECT_FALSE(bottom->canGoBack());
    EXPECT_FALSE(bottom->goBack()->canExecute());

    QStringList steps;
    // Adds " B" and " F" from canGoBack and canGoForward next to the history sizes, so that flags
    // and sizes are seen to agree at each step.
    const auto step = [&](const char* what) {
        steps.append(QString::fromLatin1(what) + u": " + Workspace::navigation(bottom) +
                     (bottom->canGoBack() ? u" B" : u"") + (bottom->canGoForward() ? u" F" : u""));
    };
    test::ChangeLog log(*bottom);
    for (const QString& id : {u"Orders"_s, u"Log"_s, u"Scanner"_s})
        w.factory->setActiveDockable(w.find(id));
    step("three");
    // One notification for each activation, although the flag itself turns true at the first of
    // them.
    EXPECT_EQ(log.names.count(u"CanGoBack"_s), 3);
    ASSERT_TRUE(w.factory->closeDockable(w.find(u"Log"_s))); // not the active one
    step("closed Log");
    bottom->goBack()->execute();
    step("back");
    bottom->goBack()->execute();
    step("back");
    EXPECT_FALSE(bottom->goBack()->canExecute());
    // Runs the command in spite of canExecute being false. The step after it must equal the one
    // before: Events, back=0, fwd=2.
    bottom->goBack()->execute(); // nothing left
    step("back");
    bottom->goForward()->execute();
    step("forward");
    bottom->goForward()->execute();
    step("forward");
    // Steps from Scanner to Orders so that Scanner lies ahead. The activation of Events that
    // follows has to drop it, which gives back=2 (Events, Orders) and fwd=0.
    bottom->goBack()->execute();
    w.factory->setActiveDockable(w.find(u"Events"_s)); // a new step forgets what lay ahead
    step("events");
    // Behind the active Events lie an older Events and Orders. Closing returns to Orders and uses
    // up that entry, and the older Events entry goes with the closed panel, so back ends at 0 and
    // not at 1.
    bottom->close()->execute(); // Events goes; the dock returns to the one before it
    step("close");
    EXPECT_EQ(steps.join(u'\n').toStdString(), "three: Scanner back=3 fwd=0 B\n"
                                               "closed Log: Scanner back=2 fwd=0 B\n"
                                               "back: Orders back=1 fwd=1 B F\n"
                                               "back: Events back=0 fwd=2 F\n"
                                               "back: Events back=0 fwd=2 F\n"
                                               "forward: Orders back=1 fwd=1 B F\n"
                                               "forward: Scanner back=2 fwd=0 B\n"
                                               "events: Events back=2 fwd=0 B\n"
                                               "close: Orders back=0 fwd=0");
    EXPECT_EQ(w.find(u"Events"_s), nullptr);
    EXPECT_EQ(bottom->focusedDockable(), nullptr); // the focus was elsewhere all along
}

// Close picks its successor from the history when there is one and otherwise from beside the
// closed child. Active and focused child must then agree, even when the focus was on another child
// before.
TEST(DockNavigation, AfterCloseTheActiveChildIsTheFocusedOne)
{
    // The bottom dock holds Events, Orders, Log and Scanner; Events is active.
    struct Case {
        const char* name;
        QString focus;           // the focused child before the activations
        QStringList activations; // the last is the one Close closes
        QString closedBefore;    // closed by the factory first, when given
        const char* expected;    // active and focused child after Close
    };
    // In the third case Orders is closed after Scanner, so Scanner follows although Events and Log
    // are the ones beside Orders. In the last, Log was the previous child but is closed first, so
    // its entry is gone and the one before it, Scanner, is taken.
    const Case cases[] = {
        {"NoHistory", u"Events"_s, {}, {}, "Orders/Orders"},
        {"FocusOnAnotherChild", u"Log"_s, {}, {}, "Orders/Orders"},
        {"BackToTheChildBeforeNotTheNeighbour", u"Events"_s, {u"Scanner"_s, u"Orders"_s}, {},
         "Scanner/Scanner"},
        {"PreviousIsTheNeighbour", u"Events"_s, {u"Orders"_s, u"Log"_s}, {}, "Orders/Orders"},
        {"PreviousClosedMeanwhile", u"Events"_s, {u"Scanner"_s, u"Log"_s, u"Orders"_s}, u"Log"_s,
         "Scanner/Scanner"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Workspace w;
        auto* bottom = w.dock(u"BottomDock"_s);
        // Sets the focus apart from the active child. With Log focused and Events active, Close
        // still removes Events, and the focus moves to Orders along with the activation.
        w.factory->setFocusedDockable(bottom, w.find(c.focus));
        for (const QString& id : c.activations)
            w.factory->setActiveDockable(w.find(id));
        // Runs after the activations, so that the child closed here is already in the history. An
        // empty id means the case has no such step.
        if (!c.closedBefore.isEmpty()) {
            ASSERT_TRUE(w.factory->closeDockable(w.find(c.closedBefore)));
        }
        ASSERT_TRUE(bottom->close()->canExecute());
        bottom->close()->execute();
        const QString state =
            idText(bottom->activeDockable()) + u'/' + idText(bottom->focusedDockable());
        EXPECT_EQ(state.toStdString(), c.expected);
        // The dock itself is left active too, not just its new child.
        EXPECT_TRUE(bottom->isActive());
    }
}

// Three ways an entry leaves the history: the cap pushes it out, the factory takes it out when the
// child moves away, or goBack drops it when it finds the child no longer shown.
TEST(DockNavigation, HistoryKeepsOnlyWhatTheDockShowsAndStaysBounded)
{
    Workspace w;
    auto* bottom = w.dock(u"BottomDock"_s);
    DockableBase* orders = w.find(u"Orders"_s);
    DockableBase* log = w.find(u"Log"_s);
    // Even steps activate Orders and odd ones Log, so each step changes the active child and would
    // add an entry. Activating the same child repeatedly would add none and would not reach the
    // cap.
    for (int i = 0; i < 200; ++i)
        w.factory->setActiveDockable(i % 2 ? log : orders);
    EXPECT_EQ(bottom->navigation().backHistory().size(), DockNavigation::kMaxEntries);

    // Moved to another dock: no longer returned to here.
    auto* tasks = w.dock(u"TasksDock"_s);
    // The move goes through the factory, which clears the entries of the moved child at once. The
    // direct removal from the list further down has no such effect.
    ASSERT_TRUE(w.factory->moveDockable(orders, tasks, 0));
    EXPECT_FALSE(bottom->navigation().backHistory().contains(orders));
    // An entry the dock lost without the factory is skipped when met.
    w.factory->setActiveDockable(w.find(u"Events"_s));
    // Goes behind the factory's back, so Log stays in the history. canGoBack is therefore still
    // true; goBack then finds nothing it can show, returns false, uses up the stale entries and
    // leaves Events active.
    bottom->visibleDockables()->removeOne(log);
    EXPECT_TRUE(bottom->canGoBack());
    EXPECT_FALSE(bottom->navigation().goBack());
    EXPECT_FALSE(bottom->canGoBack());
    EXPECT_EQ(idText(bottom->activeDockable()), u"Events"_s);
}

// Navigate takes an id or an object, but only a child of this dock counts. The other targets leave
// both the active child and the history alone, and so does naming the child that is already
// active.
TEST(DockNavigation, NavigateTakesAChildOrItsId)
{
    struct Case {
        const char* name;
        // A function and not a plain value, because the objects to navigate to exist only once the
        // case's own workspace has been built.
        std::function<QVariant(Workspace&)> target;
        QString expected;
    };
    const Case cases[] = {
        {"Id", [](Workspace&) { return QVariant(u"Log"_s); }, u"Log back=1 fwd=0"_s},
        {"Dockable",
         [](Workspace& w) { return QVariant::fromValue<QObject*>(w.find(u"Scanner"_s)); },
         u"Scanner back=1 fwd=0"_s},
        {"TheActiveOne", [](Workspace&) { return QVariant(u"Events"_s); },
         u"Events back=0 fwd=0"_s},
        {"UnknownId", [](Workspace&) { return QVariant(u"Nope"_s); }, u"Events back=0 fwd=0"_s},
        {"AnotherDocksChild", [](Workspace&) { return QVariant(u"Tasks"_s); },
         u"Events back=0 fwd=0"_s},
        {"OtherObject",
         [](Workspace& w) { return QVariant::fromValue<QObject*>(w.root->goBack()); },
         u"Events back=0 fwd=0"_s},
        {"Nothing", [](Workspace&) { return QVariant(); }, u"Events back=0 fwd=0"_s},
        {"Number", [](Workspace&) { return QVariant(3); }, u"Events back=0 fwd=0"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Workspace w;
        auto* bottom = w.dock(u"BottomDock"_s);
        // Asked without a target, and true in each case: an unsuitable target is turned down when
        // the command runs, not through canExecute.
        EXPECT_TRUE(bottom->navigate()->canExecute());
        bottom->navigate()->execute(c.target(w));
        EXPECT_EQ(Workspace::navigation(bottom), c.expected);
    }
}

// Every command of the docks, one fresh workspace each: whether it can run, and what
// running it leaves.
TEST(DockCommands, EachCommandRunsWhenItCanAndChangesTheLayout)
{
    struct Case {
        const char* name;
        // Called after `arrange`, on the workspace of the case.
        std::function<RelayCommand*(Workspace&)> command;
        // May be empty, in which case the command meets the layout as the factory made it.
        std::function<void(Workspace&)> arrange;
        // A false here also makes `expected` the state that `arrange` left, since the command is
        // run regardless.
        bool canExecute;
        QVariant parameter;
        // Read after the run. It returns text, so that history, bounds and ownership can share one
        // table.
        std::function<QString(Workspace&)> state;
        QString expected;
    };
    const auto bottom = [](Workspace& w) { return w.dock(u"BottomDock"_s); };
    const auto docs = [](Workspace& w) { return w.dock<DocumentDock>(u"Documents"_s); };
    const auto nav = [bottom](Workspace& w) { return Workspace::navigation(bottom(w)); };
    const auto toLog = [](Workspace& w) { w.factory->setActiveDockable(w.find(u"Log"_s)); };
    // Adds the two extra charts first and then switches the dock to MDI, the mode in which the
    // arranging commands can run.
    const auto mdi = [docs](Workspace& w) {
        w.documents();
        docs(w)->setLayoutMode(DocumentLayoutMode::Mdi);
    };
    // The cascade numbers follow from a step of 24. Three windows are shifted by 0, 24 and 48, and
    // the 48 comes off the area: 200 by 100 gives windows of 152 by 52, the last of which ends
    // exactly at 200,100. In the 60 by 60 area that would leave 12, and the windows are half the
    // area instead, 30 by 30. The third would then reach 48 + 30 = 78, past 60, so it starts again
    // at 0,0.
    const auto mdiBounds = [docs](Workspace& w) { return Workspace::bounds(docs(w)); };
    // Cases with canExecute false expect the arranged state unchanged. Close is refused for a
    // panel that may not close, for a dock without an active child, and for the root, whose active
    // child is itself a dock.
    const Case cases[] = {
        {"GoBackWithoutHistory",
         [&](Workspace& w) { return bottom(w)->goBack(); },
         {},
         false,
         {},
         nav,
         u"Events back=0 fwd=0"_s},
        {"GoBack",
         [&](Workspace& w) { return bottom(w)->goBack(); },
         toLog,
         true,
         {},
         nav,
         u"Events back=0 fwd=1"_s},
        {"GoForwardWithoutHistory",
         [&](Workspace& w) { return bottom(w)->goForward(); },
         toLog,
         false,
         {},
         nav,
         u"Log back=1 fwd=0"_s},
        {"GoForward",
         [&](Workspace& w) { return bottom(w)->goForward(); },
         [&](Workspace& w) {
             // Activating Log and stepping back puts Log ahead of Events, which gives GoForward
             // something to return to.
             toLog(w);
             bottom(w)->navigation().goBack();
         },
         true,
         {},
         nav,
         u"Log back=1 fwd=0"_s},
        {"Navigate",
         [&](Workspace& w) { return bottom(w)->navigate(); },
         {},
         true,
         QVariant(u"Orders"_s),
         nav,
         u"Orders back=1 fwd=0"_s},
        {"Close",
         [&](Workspace& w) { return bottom(w)->close(); },
         toLog,
         true,
         {},
         [&](Workspace& w) -> QString { return nav(w) + u' ' + idText(w.find(u"Log"_s)); },
         u"Events back=0 fwd=0 -"_s},
        {"CloseOfAPanelThatMayNotClose",
         [&](Workspace& w) { return bottom(w)->close(); },
         [](Workspace& w) { w.find(u"Events"_s)->setCanClose(false); },
         false,
         {},
         nav,
         u"Events back=0 fwd=0"_s},
        {"CloseOfADocksActiveDock",
         [](Workspace& w) { return w.root->close(); },
         {},
         false,
         {},
         [](Workspace& w) { return QString::number(w.root->visibleDockables()->size()); },
         u"1"_s},
        {"CloseWithoutActiveChild",
         [&](Workspace& w) { return bottom(w)->close(); },
         [&](Workspace& w) { bottom(w)->setActiveDockable(nullptr); },
         false,
         {},
         nav,
         u"- back=0 fwd=0"_s},
        {"CreateDocumentWithoutFactory",
         [&](Workspace& w) { return docs(w)->createDocument(); },
         {},
         false,
         {},
         [&](Workspace& w) { return Workspace::navigation(docs(w)); },
         u"Chart back=0 fwd=0"_s},
        {"CreateDocument",
         [&](Workspace& w) { return docs(w)->createDocument(); },
         [&](Workspace& w) {
             // The maker reads the workspace by reference, which holds because `w` outlives the
             // command run in its case. It only makes and names the panel; adding it to the dock
             // is left to the command.
             docs(w)->setDocumentFactory([&w]() {
                 DockableBase* chart = w.factory->createPanel(*w.layout, u"Chart");
                 chart->setId(u"New"_s);
                 return chart;
             });
         },
         true,
         {},
         [&](Workspace& w) -> QString {
             // The lookup goes through the layout tree, so it finds the panel only if the command
             // really added it.
             DockableBase* made = w.find(u"New"_s);
             // Checks more than the list entry: the new document must be active with Chart behind
             // it, focused, owned by the dock and given the workspace's factory.
             return Workspace::navigation(docs(w)) + u" focus=" + idText(docs(w)->focusedDockable()) +
                    u" owner=" + idText(made->owner()) +
                    (made->factory() == w.factory.get() ? u" initialised" : u"");
         },
         u"New back=1 fwd=0 focus=New owner=Documents initialised"_s},
        {"CascadeWhileTabbed", [&](Workspace& w) { return docs(w)->cascadeDocuments(); },
         [](Workspace& w) { w.documents(); }, false, QVariant(QSizeF(200, 100)), mdiBounds,
         u"0,0,0,0/0/0 0,0,0,0/0/0 0,0,0,0/0/0"_s},
        {"Cascade", [&](Workspace& w) { return docs(w)->cascadeDocuments(); }, mdi, true,
         QVariant(QSizeF(200, 100)), mdiBounds,
         u"0,0,152,52/0/0 24,24,152,52/0/1 48,48,152,52/0/2"_s},
        {"CascadeOverTheDocumentsOwnArea",
         [&](Workspace& w) { return docs(w)->cascadeDocuments(); },
         [&](Workspace& w) {
             // No area is passed in this case, so the documents' own bounds supply it. 0,0 to
             // 100,100 and 50,50 to 150,150 together span 150 by 150, and 150 - 48 gives windows
             // of 102 by 102. C3 has zero bounds and adds nothing.
             mdi(w);
             static_cast<ChartPanel*>(w.find(u"Chart"_s))->setMdiBounds({0, 0, 100, 100});
             static_cast<ChartPanel*>(w.find(u"C2"_s))->setMdiBounds({50, 50, 100, 100});
         },
         true,
         {},
         mdiBounds,
         u"0,0,102,102/0/0 24,24,102,102/0/1 48,48,102,102/0/2"_s},
        {"CascadeInASmallArea", [&](Workspace& w) { return docs(w)->cascadeDocuments(); }, mdi,
         true, QVariant(QSizeF(60, 60)), mdiBounds,
         u"0,0,30,30/0/0 24,24,30,30/0/1 0,0,30,30/0/2"_s},
        // Areas with no number, no end or below zero for a size: a size of 0, so every
        // window at the corner with finite bounds.
        {"CascadeOverANaNArea", [&](Workspace& w) { return docs(w)->cascadeDocuments(); }, mdi,
         true, QVariant(QSizeF(qQNaN(), qQNaN())), mdiBounds,
         u"0,0,0,0/0/0 0,0,0,0/0/1 0,0,0,0/0/2"_s},
        {"CascadeOverAnEndlessArea", [&](Workspace& w) { return docs(w)->cascadeDocuments(); }, mdi,
         true, QVariant(QSizeF(qInf(), qInf())), mdiBounds,
         u"0,0,0,0/0/0 0,0,0,0/0/1 0,0,0,0/0/2"_s},
        {"CascadeOverAHugeNegativeArea", [&](Workspace& w) { return docs(w)->cascadeDocuments(); },
         mdi, true, QVariant(QSizeF(-1e300, -1e300)), mdiBounds,
         u"0,0,0,0/0/0 0,0,0,0/0/1 0,0,0,0/0/2"_s},
        // A corner with no number is the origin; the size still counts.
        {"CascadeFromANaNCorner", [&](Workspace& w) { return docs(w)->cascadeDocuments(); }, mdi,
         true, QVariant(QRectF(qQNaN(), 10, 200, 100)), mdiBounds,
         u"0,10,152,52/0/0 24,34,152,52/0/1 48,58,152,52/0/2"_s},
        {"TileHorizontalOverANaNWidth",
         [&](Workspace& w) { return docs(w)->tileDocumentsHorizontal(); }, mdi, true,
         QVariant(QRectF(5, -qInf(), qQNaN(), 90)), mdiBounds,
         u"5,0,0,30/0/0 5,30,0,30/0/0 5,60,0,30/0/0"_s},
        {"TileVerticalOverAnEndlessHeight",
         [&](Workspace& w) { return docs(w)->tileDocumentsVertical(); }, mdi, true,
         QVariant(QSizeF(300, -qInf())), mdiBounds,
         u"0,0,100,0/0/0 100,0,100,0/0/0 200,0,100,0/0/0"_s},
        {"TileHorizontal", [&](Workspace& w) { return docs(w)->tileDocumentsHorizontal(); },
         [&](Workspace& w) {
             // Tiling shares the height of 90 among three windows: rows 30 high at y 20, 50 and
             // 80, each over the full width of 300. TileVertical shares out the width instead, 300
             // / 3 = 100.
             mdi(w);
             // Shows that tiling also brings a maximized window back to state 0, so it takes its
             // place in the row.
             static_cast<ChartPanel*>(w.find(u"C2"_s))->setMdiState(MdiWindowState::Maximized);
         },
         true, QVariant(QRectF(10, 20, 300, 90)), mdiBounds,
         u"10,20,300,30/0/0 10,50,300,30/0/0 10,80,300,30/0/0"_s},
        {"TileVertical", [&](Workspace& w) { return docs(w)->tileDocumentsVertical(); }, mdi, true,
         QVariant(QSizeF(300, 90)), mdiBounds,
         u"0,0,100,90/0/0 100,0,100,90/0/0 200,0,100,90/0/0"_s},
        {"Restore",
         [&](Workspace& w) { return docs(w)->restoreDocuments(); },
         [&](Workspace& w) {
             mdi(w);
             auto* c2 = static_cast<ChartPanel*>(w.find(u"C2"_s));
             c2->setMdiState(MdiWindowState::Minimized);
             // Bounds that must survive: Restore resets the states of C2 and C3 but leaves 5,6,7,8
             // as they are.
             c2->setMdiBounds({5, 6, 7, 8});
             static_cast<ChartPanel*>(w.find(u"C3"_s))->setMdiState(MdiWindowState::Maximized);
         },
         true,
         {},
         mdiBounds,
         u"0,0,0,0/0/0 5,6,7,8/0/0 0,0,0,0/0/0"_s},
        {"RestoreWhileTabbed",
         [&](Workspace& w) { return docs(w)->restoreDocuments(); },
         [](Workspace& w) {
             w.documents();
             // In tabbed mode the command may not run, so this state has to stay and shows as the
             // 1 in the second group.
             static_cast<ChartPanel*>(w.find(u"C2"_s))->setMdiState(MdiWindowState::Minimized);
         },
         false,
         {},
         mdiBounds,
         u"0,0,0,0/0/0 0,0,0,0/1/0 0,0,0,0/0/0"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Workspace w;
        // Calling an empty std::function throws, so a case without an arrangement skips the call.
        if (c.arrange)
            c.arrange(w);
        RelayCommand* command = c.command(w);
        ASSERT_TRUE(command);
        EXPECT_EQ(command->canExecute(), c.canExecute);
        // Run even when canExecute is false, to show that a refused command changes nothing.
        command->execute(c.parameter);
        EXPECT_EQ(c.state(w).toStdString(), c.expected.toStdString());
    }
}

// Works from the class descriptions and not from named getters, so a command row added to one of
// these docks is checked here too, and the counts at the end make the addition visible.
TEST(DockCommands, EveryDockHasItsOwnCommandsForItsLife)
{
    DockLayout layout;
    for (DockClass c : {DockClass::DocksRootDock, DockClass::DocksProportionalDock,
                        DockClass::DocksToolDock, DockClass::DocksDocumentDock}) {
        SCOPED_TRACE(std::string(dockClassInfo(c).discriminator));
        // Two docks of the same class, to tell a command kept by its dock from one shared across
        // the class.
        ReactiveBase* first = dockClassInfo(c).create(layout);
        ReactiveBase* second = dockClassInfo(c).create(layout);
        int commands = 0;
        for (const DockMemberInfo& row : dockClassInfo(c).members) {
            if (row.kind != DockValueKind::Command)
                continue;
            ++commands;
            auto* command = std::get<RelayCommand*>(row.get(*first));
            // A second read must give the same pointer: reading the member may not build a new
            // command.
            EXPECT_EQ(std::get<RelayCommand*>(row.get(*first)), command) << row.key();
            EXPECT_NE(std::get<RelayCommand*>(row.get(*second)), command) << row.key();
            EXPECT_EQ(row.storage, DockStorage::Removed) << row.key();
        }
        // The four shared by all docks are back, forward, navigate and close. The root adds
        // showing and exiting windows, which makes 6; the document dock adds creating, cascading,
        // two tilings and restoring, which makes 9.
        EXPECT_EQ(commands, c == DockClass::DocksRootDock       ? 6
                            : c == DockClass::DocksDocumentDock ? 9
                                                                : 4);
    }
}

// The command and the maker are set through their member rows, the route that does not use the
// dock's own setters. The dock must then hand out exactly what was stored.
TEST(DockCommands, ReplacedDocumentCommandsAreStoredSilently)
{
    DockLayout layout;
    auto* docs = layout.create<DocksDocumentDock>();
    RelayCommand replacement([]() {});
    test::ChangeLog log(*docs);
    const DockMemberInfo& create =
        test::memberRow(DockClass::DocksDocumentDock, DockMember::CreateDocument);
    create.set(*docs, test::val<RelayCommand*>(&replacement));
    EXPECT_EQ(docs->createDocument(), &replacement);
    const DockMemberInfo& maker =
        test::memberRow(DockClass::DocksDocumentDock, DockMember::DocumentFactory);
    int made = 0;
    // The maker counts its calls and returns null, the case in which a document is asked for and
    // none comes back.
    maker.set(*docs, test::val(DockDocumentFactory([&made]() -> DockableBase* {
        ++made;
        return nullptr;
    })));
    // The dock here comes straight from the layout, without a factory filling it, so it is given a
    // list for the check below to look into.
    docs->setVisibleDockables(layout.create<DockableList>());
    // Drops what the setup steps recorded, so that the two log checks at the end cover
    // createNewDocument alone.
    log.names.clear();
    log.changing.clear();
    // Reaches the maker although the CreateDocument command was replaced: `made` becomes 1 while
    // the list and both logs stay empty.
    EXPECT_EQ(docs->createNewDocument(), nullptr); // the maker made none: nothing added
    EXPECT_EQ(made, 1);
    EXPECT_TRUE(docs->visibleDockables()->isEmpty());
    EXPECT_TRUE(log.names.isEmpty());
    EXPECT_TRUE(log.changing.isEmpty());
}

// Follows one floating window through its record: the first show looks up a host, later shows
// reuse it, an exit reads the user's bounds back, and a destroyed host is forgotten.
TEST(DockHostRecords, ShowAndExitWindowsGoThroughEachWindowsHost)
{
    Workspace w;
    DockWindow* floating =
        w.factory->floatDockable(*w.layout, w.find(u"Log"_s), DockRect{10, 20, 300, 200});
    ASSERT_TRUE(floating);
    auto host = std::make_unique<FakeHost>();
    int located = 0;
    // The locator hands out a borrowed pointer; the test keeps ownership and can destroy the host
    // later. `located` counts the lookups, which shows whether the record asked again.
    w.factory->hostWindowLocator().insert(u"IDockWindow"_s, [&]() -> QObject* {
        ++located;
        return host.get();
    });

    w.root->showWindows()->execute();
    EXPECT_EQ(floating->host(), host.get());
    // Title and bounds are set before present, so the window appears already named and in place.
    EXPECT_EQ(host->calls.join(u' '), u"title:Log bounds:10,20,300,200 present"_s);
    w.root->showWindows()->execute(); // the window keeps its host
    EXPECT_EQ(located, 1);

    host->calls.clear();
    host->at = {40, 50, 320, 210}; // where the user left it
    // The exit takes the host's current bounds into the record, 40,50,320,210 in place of the
    // 10,20,300,200 it was floated with. Without that the next show would put the window back at
    // its first place.
    w.root->exitWindows()->execute();
    EXPECT_EQ(host->calls.join(u' '), u"exit"_s);
    EXPECT_EQ(rect({floating->x(), floating->y(), floating->width(), floating->height()}),
              u"40,50,320,210"_s);
    EXPECT_EQ(w.root->windows()->size(), 1); // closed, not removed
    host->calls.clear();
    w.root->showWindows()->execute(); // shown again where it was left, by the same host
    EXPECT_EQ(host->calls.join(u' '), u"title:Log bounds:40,50,320,210 present"_s);
    EXPECT_EQ(located, 1);

    // A destroyed host is let go; a window no locator knows stays unshown.
    host.reset();
    // The record must not keep a dangling pointer once the host is destroyed from outside.
    EXPECT_EQ(floating->host(), nullptr);
    // Removes the entry itself, so that the next show finds no locator at all and leaves the
    // window without a host.
    w.factory->hostWindowLocator().clear();
    w.root->showWindows()->execute();
    EXPECT_EQ(floating->host(), nullptr);
}

// Here no locator is registered by the test: the surface supplies a node of its own as host for a
// window that was floated before the surface was built.
TEST(DockHostRecords, TheSurfaceShowsEachFloatingWindowAsItsHost)
{
    Workspace w;
    DockWindow* floating =
        w.factory->floatDockable(*w.layout, w.find(u"Log"_s), DockRect{10, 20, 300, 200});
    auto surface = std::make_unique<DockSurface>(w.factory, w.layout);
    ASSERT_EQ(surface->windowCount(), 1);
    DockWindowNode* node = surface->windowAt(0);
    EXPECT_EQ(floating->host(), node);
    EXPECT_TRUE(node->presented());
    w.root->exitWindows()->execute();
    EXPECT_FALSE(node->presented());
    // Exiting hides the node but keeps it, which is why the same pointer can be asked again after
    // the next show.
    EXPECT_EQ(surface->windowCount(), 1);
    w.root->showWindows()->execute();
    EXPECT_TRUE(node->presented());
    // The surface takes its nodes with it, so the record, which outlives it, has to lose its host.
    surface.reset();
    EXPECT_EQ(floating->host(), nullptr);
}

// History, focus steps and window commands are state of a session. Writing the layout after using
// them must give the golden files byte for byte.
TEST(DockLayoutFile, NavigationAndCommandsLeaveTheFileAsItWas)
{
    // Returns `root`'s dock `id` to its first active child by way of two others, so that it
    // ends with a history and the child it had.
    const auto roundTrip = [](RootDock* root, const QString& id) {
        // Serves for lookups only, so the helper works alike on a layout made by a factory and on
        // one read from a file.
        DocksFactory finder;
        const auto find = [&](const QString& wanted) {
            return finder.findDockable(root, [&](DockableBase* d) { return d->id() == wanted; });
        };
        auto* dock = dynamic_cast<DockBase*>(find(id));
        // ASSERT leaves the lambda and not the test, and needs a void return type. At least two
        // children are required, since with one there would be no history to build.
        ASSERT_TRUE(dock && dock->visibleDockables() && dock->visibleDockables()->size() >= 2);
        DockableBase* first = dock->activeDockable();
        // Activates the children in turn. In the bottom dock, Events is active already and adds
        // nothing, so Orders, Log and Scanner leave three entries.
        for (DockableBase* child : *dock->visibleDockables())
            dock->navigation().activate(child);
        // Ends because each step back uses up an entry. The oldest one is the child that was
        // active at the start.
        while (dock->canGoBack())
            dock->goBack()->execute();
        dock->navigation().activate(first);
        // Guards the test itself: with an empty history the file comparison would prove nothing.
        EXPECT_TRUE(dock->canGoBack() || dock->canGoForward());
        root->showWindows()->execute();
        root->exitWindows()->execute();
    };

    DocksFactory factory;
    const auto fresh = factory.createLayout();
    roundTrip(fresh->root(), u"BottomDock"_s);
    EXPECT_EQ(DockLayoutJson::write(*fresh->root()), test::goldenLayout("default-layout.json"));

    // A layout read from the file starts with empty histories.
    const QByteArray rich = test::goldenLayout("rich-layout.json");
    const auto read = DockLayoutJson::read(rich);
    ASSERT_TRUE(read);
    // The search is used as a walk: the predicate returns false for each dockable, so nothing
    // matches and the whole tree is visited.
    factory.findDockable(read->root(), [](DockableBase* d) {
        if (auto* dock = dynamic_cast<DockBase*>(d)) {
            EXPECT_FALSE(dock->canGoBack()) << idText(d).toStdString();
            EXPECT_FALSE(dock->canGoForward()) << idText(d).toStdString();
        }
        return false;
    });
    roundTrip(read->root(), u"Tools"_s);
    EXPECT_EQ(DockLayoutJson::write(*read->root()), rich);
}

// Holds the description of a class against what its creator makes, so that the two cannot drift
// apart.
TEST(DockConstructors, EachLookupDescribesTheConstructorItsCreatorRuns)
{
    struct Case {
        DockClass dockClass;
        // Class names from the most derived to the base, separated by spaces.
        const char* chain;
    };
    const Case cases[] = {
        {DockClass::DocksRootDock, "DocksRootDock RootDock DockBase DockableBase"},
        {DockClass::DocksProportionalDock,
         "DocksProportionalDock ProportionalDock DockBase DockableBase"},
        {DockClass::DocksToolDock, "DocksToolDock ToolDock DockBase DockableBase"},
        {DockClass::DocksDocumentDock, "DocksDocumentDock DocumentDock DockBase DockableBase"},
        {DockClass::DocksSplitter, "DocksSplitter ProportionalDockSplitter DockableBase"},
        {DockClass::DocksDockWindow, "DocksDockWindow DockWindow"},
        {DockClass::ChartPanel, "ChartPanel Document DockableBase"},
        {DockClass::EventsPanel, "EventsPanel TablePanel Tool DockableBase"},
        {DockClass::LogPanel, "LogPanel TablePanel Tool DockableBase"},
        {DockClass::OrdersPanel, "OrdersPanel TablePanel Tool DockableBase"},
        {DockClass::PropertiesPanel, "PropertiesPanel TablePanel Tool DockableBase"},
        {DockClass::ScannerPanel, "ScannerPanel TablePanel Tool DockableBase"},
        {DockClass::TasksPanel, "TasksPanel TablePanel Tool DockableBase"},
        {DockClass::WorkersPanel, "WorkersPanel TablePanel Tool DockableBase"},
    };
    DockLayout layout;
    for (const Case& c : cases) {
        const DockClassInfo& info = dockClassInfo(c.dockClass);
        SCOPED_TRACE(std::string(info.discriminator));
        const DockConstructorInfo& constructor = info.constructor();
        // A second call must return the same object, so callers may keep the reference.
        EXPECT_EQ(&info.constructor(), &constructor);
        std::string chain;
        for (std::string_view level : constructor.chain)
            chain += (chain.empty() ? "" : " ") + std::string(level);
        EXPECT_EQ(chain, c.chain);
        EXPECT_EQ(constructor.parameterCount, 0);
        // The dot makes the match cover a whole name. Without it "RootDock" would also pass as the
        // end of a name such as "DocksRootDock".
        EXPECT_TRUE(
            info.discriminator.ends_with(std::string(".") + std::string(constructor.className)));
        EXPECT_EQ(info.create(layout)->dockClass(), c.dockClass);
    }
}

TEST(DockDictionaries, EachCreatorInTheRegistryMakesANewEmptyDictionary)
{
    constexpr DockDictionaryType kTypes[] = {
        DockDictionaryType::DictionaryStringFuncIHostWindow,
        DockDictionaryType::DictionaryStringFuncObject,
        DockDictionaryType::IDictionaryIDockableIDockableControl,
        DockDictionaryType::IDictionaryIDockableObject,
        DockDictionaryType::IDictionaryStringFuncIDockable,
    };
    // A dictionary type added to the registry without a line in this table stops the build.
    static_assert(std::size(kTypes) == kDockDictionaryTypeCount);
    DockLayout layout;
    // Both panels carry the same id, so a dictionary that compared keys by id would hold one entry
    // where two are expected.
    DockableBase* first = layout.create<LogPanel>();
    DockableBase* twin = layout.create<LogPanel>(); // the same id: another key all the same
    for (DockDictionaryType type : kTypes) {
        SCOPED_TRACE(int(type));
        const DockDictionaryInfo& info = dockDictionaryInfo(type);
        EXPECT_EQ(info.type, type);
        ASSERT_TRUE(info.create);
        DockDictionary made = info.create();
        // Ties the order of the variant's alternatives to the enum's values; reordering one
        // without the other fails here.
        ASSERT_EQ(made.index(), size_t(type));
        // Filled with two keys that differ only in case, or two dockables alike but for
        // their identity: both stay, and the next dictionary made is empty again.
        const qsizetype size = std::visit(
            [&](auto& d) {
                using Key = typename std::decay_t<decltype(d)>::key_type;
                // The key type decides the filling at compile time, because the string keys and
                // the dockable keys do not fit the same insert calls.
                if constexpr (std::is_same_v<Key, QString>) {
                    d.insert(u"Chart"_s, {});
                    d.insert(u"chart"_s, {});
                } else {
                    d.insert(first, {});
                    d.insert(twin, {});
                }
                return d.size();
            },
            made);
        EXPECT_EQ(size, 2);
        // Made after the first was filled, so a creator that handed out shared contents would show
        // up as a dictionary that is not empty.
        const DockDictionary next = info.create();
        EXPECT_EQ(next.index(), size_t(type));
        EXPECT_TRUE(std::visit([](const auto& d) { return d.isEmpty(); }, next));
    }
}

} // namespace
} // namespace vexlane
