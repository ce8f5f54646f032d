// The dock control under the offscreen platform: the default layout, rearranged with the
// pointer. Any QML warning fails a test.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include "app/docks/control/DockSurface.h"
#include "app/docks/layout/DockLayout.h"
#include "app/docks/layout/DocksFactory.h"
#include "app/docks/layout/RootDock.h"
#include "common/QmlHarness.h"
#include "themes/ThemeRegistry.h"
#include "themes/docks/DockBrushes.h"

namespace vexlane {
namespace {

using namespace Qt::StringLiterals;

const QByteArray kControl = R"(
import QtQuick
import Vexlane.App

DockControl {
    width: 1000
    height: 600
    panelDelegate: Component {
        Item {
            objectName: "content"
            property DockNode panel: null
        }
    }
}
)";

void collectControlItems(QQuickItem* item, const std::function<bool(QQuickItem*)>& wanted,
                         QList<QQuickItem*>& out)
{
    if (!item || !item->isVisible())
        return;
    if (wanted(item))
        out.append(item);
    for (QQuickItem* child : item->childItems())
        collectControlItems(child, wanted, out);
}

class DockControlTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        DockBrushes::apply(ThemeRegistry::instance());
        factory = std::make_shared<DocksFactory>();
        layout = factory->createLayout();
        factory->initLayout(layout->root());
        surface = std::make_unique<DockSurface>(factory, layout);
        QObject* root =
            qml.loadText(kControl, {{u"surface"_s, QVariant::fromValue<QObject*>(surface.get())}},
                         QUrl(u"qrc:/test/DockControlInline.qml"_s));
        ASSERT_TRUE(root) << qml.warningText().toStdString();
        qml.grab(QSize(1000, 600));
    }

    void TearDown() override
    {
        EXPECT_TRUE(qml.warnings().isEmpty()) << qml.warningText().toStdString();
    }

    DockableBase* find(const QString& id) const
    {
        return factory->findDockable(layout->root(),
                                     [&](DockableBase* d) { return d->id() == id; });
    }
    DockBase* dock(const QString& id) const { return dynamic_cast<DockBase*>(find(id)); }

    /// The view that draws the dock or panel `id` in `window` (the control's by default).
    QQuickItem* viewOf(const QString& id, QQuickWindow* window = nullptr) const
    {
        QList<QQuickItem*> found;
        collectControlItems((window ? window : qml.window())->contentItem(),
                            [&](QQuickItem* item) {
                                if (item->objectName() != u"dockNodeView"_s)
                                    return false;
                                auto* node = item->property("node").value<DockNode*>();
                                return node && node->id() == id;
                            },
                            found);
        return found.isEmpty() ? nullptr : found.first();
    }
    /// The first shown item named `name` under `root`.
    static QQuickItem* named(QQuickItem* root, const QString& name)
    {
        QList<QQuickItem*> found;
        collectControlItems(
            root, [&](QQuickItem* item) { return item->objectName() == name; }, found);
        return found.isEmpty() ? nullptr : found.first();
    }
    static QPoint centreOf(const QQuickItem* item)
    {
        return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
    }
    /// A press at `from`, moves in steps to `to`, a release there.
    void drag(QPoint from, QPoint to, QQuickWindow* window = nullptr)
    {
        QQuickWindow* w = window ? window : qml.window();
        QTest::mousePress(w, Qt::LeftButton, {}, from);
        for (int step = 1; step <= 10; ++step)
            QTest::mouseMove(w, from + (to - from) * step / 10);
        QTest::mouseRelease(w, Qt::LeftButton, {}, to);
        settle(w);
    }

    /// Lays out at once what the drop changed, as the next frame would: the places read next
    /// are the ones the window shows, however late the frame would come on a busy machine.
    static void settle(QQuickWindow* w)
    {
        for (int pass = 0; pass < 3; ++pass) {
            QCoreApplication::processEvents();
            QList<QQuickItem*> items;
            collectControlItems(
                w->contentItem(), [](QQuickItem*) { return true; }, items);
            for (QQuickItem* item : items)
                item->ensurePolished();
        }
    }

    std::shared_ptr<DocksFactory> factory;
    std::shared_ptr<DockLayout> layout;
    std::unique_ptr<DockSurface> surface;
    // Goes first: the views stop drawing the layout before it goes.
    test::QmlHarness qml;
};

TEST_F(DockControlTest, AClickOnATabActivatesItsPanel)
{
    QQuickItem* bottom = viewOf(u"BottomDock"_s);
    ASSERT_TRUE(bottom);
    QQuickItem* tab = named(bottom, u"toolTab2"_s);
    ASSERT_TRUE(tab);
    QTest::mouseClick(qml.window(), Qt::LeftButton, {}, centreOf(tab));
    EXPECT_EQ(dock(u"BottomDock"_s)->activeDockable(), find(u"Log"_s));
    EXPECT_EQ(dock(u"BottomDock"_s)->focusedDockable(), find(u"Log"_s));
    EXPECT_TRUE(dock(u"BottomDock"_s)->isActive());
    // The panel shown is the active one.
    QQuickItem* content = named(bottom, u"content"_s);
    ASSERT_TRUE(content);
    EXPECT_EQ(content->property("panel").value<DockNode*>()->id(), u"Log"_s);
}

TEST_F(DockControlTest, ASplitterDragChangesTheShares)
{
    QQuickItem* main = viewOf(u"Main"_s);
    ASSERT_TRUE(main);
    // The splitter between Main's own children, not one inside its left column.
    QList<QQuickItem*> splitters;
    collectControlItems(
        main,
        [&](QQuickItem* item) {
            return item->objectName() == u"splitter"_s && item->parentItem() &&
                   item->parentItem()->parentItem() == main;
        },
        splitters);
    ASSERT_FALSE(splitters.isEmpty());
    QQuickItem* splitter = splitters.first();
    const double before = find(u"Left"_s)->proportion();
    const QPoint at = centreOf(splitter);
    drag(at, at + QPoint(100, 0));
    const double after = find(u"Left"_s)->proportion();
    EXPECT_GT(after, before + 0.05);
    EXPECT_NEAR(after + find(u"Centre"_s)->proportion(), 0.8, 1e-9);
}

TEST_F(DockControlTest, ATabDraggedOntoAnotherDockMovesItsPanel)
{
    QQuickItem* bottom = viewOf(u"BottomDock"_s);
    QQuickItem* properties = viewOf(u"PropertiesDock"_s);
    ASSERT_TRUE(bottom && properties);
    QQuickItem* tab = named(bottom, u"toolTab2"_s);
    ASSERT_TRUE(tab);
    drag(centreOf(tab), centreOf(properties));
    EXPECT_EQ(find(u"Log"_s)->owner(), dock(u"PropertiesDock"_s));
    EXPECT_EQ(dock(u"PropertiesDock"_s)->activeDockable(), find(u"Log"_s));
    // The strip that now shows two tabs takes a drop on a tab at that tab's place.
    properties = viewOf(u"PropertiesDock"_s);
    QQuickItem* first = named(properties, u"toolTab0"_s);
    ASSERT_TRUE(first);
    QQuickItem* orders = named(viewOf(u"BottomDock"_s), u"toolTab1"_s);
    ASSERT_TRUE(orders);
    drag(centreOf(orders), centreOf(first));
    EXPECT_EQ(dock(u"PropertiesDock"_s)->visibleDockables()->at(0), find(u"Orders"_s));
    // A tool never lands among the documents.
    QQuickItem* events = named(viewOf(u"BottomDock"_s), u"toolTab0"_s);
    drag(centreOf(events), centreOf(viewOf(u"Documents"_s)));
    EXPECT_EQ(find(u"Events"_s)->owner(), dock(u"BottomDock"_s));
}

TEST_F(DockControlTest, TheFloatButtonOpensAWindowAndClosingItClosesThePanel)
{
    QQuickItem* bottom = viewOf(u"BottomDock"_s);
    ASSERT_TRUE(bottom);
    QQuickItem* button = named(bottom, u"floatButton"_s);
    ASSERT_TRUE(button);
    QTest::mouseClick(qml.window(), Qt::LeftButton, {}, centreOf(button));
    ASSERT_EQ(surface->windowCount(), 1);
    QQuickWindow* floating = nullptr;
    for (QWindow* w : QGuiApplication::topLevelWindows()) {
        if (w->objectName() == u"floatingWindow"_s && w->isVisible())
            floating = qobject_cast<QQuickWindow*>(w);
    }
    ASSERT_TRUE(floating);
    EXPECT_EQ(floating->title(), u"Events"_s);
    // The window shows the panel; the bottom dock no longer does.
    QQuickItem* content = named(floating->contentItem(), u"content"_s);
    ASSERT_TRUE(content);
    EXPECT_EQ(content->property("panel").value<DockNode*>()->id(), u"Events"_s);
    EXPECT_EQ(dock(u"BottomDock"_s)->activeDockable(), find(u"Orders"_s));

    // Moving the window is written back to the layout.
    floating->setX(floating->x() + 40);
    // The platform reports the new place with its next events.
    QCoreApplication::processEvents();
    EXPECT_EQ(surface->windowAt(0)->x(), floating->x());

    floating->close();
    // The layout drops the window once its closing handler has returned.
    for (int turn = 0; turn < 3; ++turn)
        QCoreApplication::processEvents();
    EXPECT_EQ(surface->windowCount(), 0);
    EXPECT_EQ(find(u"Events"_s), nullptr);
    EXPECT_TRUE(layout->root()->windows()->isEmpty());
}

} // namespace
} // namespace vexlane
