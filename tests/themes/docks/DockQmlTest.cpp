// The docking controls on screen: every one loads and draws without a warning in both
// variants, frames and lines are drawn where their state puts them, and right clicks on
// tabs and title bars open nothing.
#include <gtest/gtest.h>

#include <QDir>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>

#include "common/QmlHarness.h"
#include "themes/ThemeRegistry.h"
#include "themes/docks/DockBrushes.h"

namespace vexlane {
namespace {

using namespace Qt::StringLiterals;
using test::findItem;

// Each test gets its own harness, since GoogleTest builds a new fixture for it, but all of them
// share the process-wide theme registry that the controls draw from.
class DockQmlTest : public ::testing::Test {
protected:
    // Runs once, before the first test of the suite. The keys stay in the registry afterwards,
    // which does no harm to a later apply(), since that replaces them.
    static void SetUpTestSuite() { DockBrushes::apply(ThemeRegistry::instance()); }
    // Also runs after a failed ASSERT, so a test that switched to Light does not pass that on to
    // the next one.
    void TearDown() override { ThemeRegistry::instance().setVariant(ThemeVariant::Dark); }

    // Puts the two imports in front of `body` and loads the result, so a line number in a warning
    // counts them too. It reports a failure but cannot stop the test, because it returns a value;
    // callers have to check for null themselves.
    QObject* load(const QByteArray& body)
    {
        QObject* root = qml_.loadText("import QtQuick\nimport Vexlane.Themes\n" + body);
        EXPECT_NE(root, nullptr) << qml_.warningText().toStdString();
        EXPECT_TRUE(qml_.warnings().isEmpty()) << qml_.warningText().toStdString();
        return root;
    }

    // Callers pass item coordinates straight through, which fits only while the grabbed image has
    // one pixel per unit.
    QRgb pixel(const QImage& image, int x, int y) { return image.pixel(x, y); }

    test::QmlHarness qml_;
};

// Names the variant itself, so the result does not depend on which variant the registry is in.
QRgb colour(const char* key, ThemeVariant variant)
{
    return ThemeRegistry::instance().color(QString::fromLatin1(key), variant).rgba();
}

/// `argb` drawn over opaque white.
QRgb overWhite(QRgb argb)
{
    // Moves each channel from 255 towards its own value by the share alpha / 255. For 0x292E3238
    // alpha is 41, so red becomes 255 - 209 * 41 / 255 = 221; green comes to 222 and blue to 223,
    // which makes 0xFFDDDEDF.
    const auto mix = [&](int c) { return qRound(255 + (c - 255) * qAlpha(argb) / 255.0); };
    return qRgb(mix(qRed(argb)), mix(qGreen(argb)), mix(qBlue(argb)));
}

TEST_F(DockQmlTest, EveryDockingControlLoadsAndDrawsWithoutWarnings)
{
    // The controls are listed from the resources, so a new one is tested without being named here.
    const QStringList files =
        QDir(u":/Vexlane/Themes/qml/docks"_s).entryList({u"*.qml"_s}, QDir::Files, QDir::Name);
    // Keeps the test from passing with nothing done when the folder is missing or nearly empty.
    ASSERT_GE(files.size(), 9);
    for (ThemeVariant variant : {ThemeVariant::Light, ThemeVariant::Dark}) {
        ThemeRegistry::instance().setVariant(variant);
        for (const QString& file : files) {
            // Cuts off ".qml": DockSplitter.qml gives the type name DockSplitter.
            const QString type = file.chopped(4);
            SCOPED_TRACE(type.toStdString());
            // The white ground fills the whole picture, so anything a control draws adds a second
            // colour. Sample content is set only on properties the control has, since assigning to
            // one that does not exist would itself be an error.
            const QByteArray body =
                "Rectangle {\n width: 320; height: 200; color: \"white\"\n " + type.toUtf8() +
                " { id: probe; objectName: \"probe\" }\n"
                " Component.onCompleted: {\n"
                "  if (probe.text !== undefined) probe.text = \"Sample\"\n"
                "  if (probe.title !== undefined) probe.title = \"Tool\"\n"
                "  if (probe.model !== undefined) probe.model = [\"A\", \"B\"]\n"
                "  if (probe.tools !== undefined) probe.tools = [\"A\", \"B\"]\n"
                "  if (probe.documents !== undefined) probe.documents = [\"A\"]\n"
                " }\n}";
            QObject* root = load(body);
            ASSERT_NE(root, nullptr);
            const QImage image = qml_.grab(QSize(320, 200));
            // The splitter is transparent: it only takes room.
            if (type == u"DockSplitter")
                EXPECT_EQ(findItem(qobject_cast<QQuickItem*>(root), u"probe"_s)->implicitWidth(),
                          6);
            else
                EXPECT_FALSE(test::isOneColour(image)) << "drew nothing";
            // Checked again after the grab, because load() looked before anything was drawn. The
            // list is then cleared so that a warning is not counted against the next control as
            // well.
            EXPECT_TRUE(qml_.warnings().isEmpty()) << qml_.warningText().toStdString();
            qml_.clearWarnings();
        }
    }
}

TEST_F(DockQmlTest, ToolPanelTitleBarAndFrameByActiveState)
{
    struct Case {
        ThemeVariant variant;
        bool active;
        QRgb header;
        QRgb border;
    };
    const Case cases[] = {
        {ThemeVariant::Light, true, 0xFFDDE0E6, 0xFFF5A24C},
        {ThemeVariant::Light, false, 0xFFDDE0E6, overWhite(0x292E3238)},
        {ThemeVariant::Dark, true, 0xFF151519, 0xFF8F5B14},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "active " << c.active << " dark " << (c.variant == ThemeVariant::Dark));
        ThemeRegistry::instance().setVariant(c.variant);
        // The alias makes the control's property reachable on the root object, where the test sets
        // it.
        QObject* root = load(R"(
Rectangle {
    width: 200; height: 120; color: "white"
    property alias active: chrome.active
    ToolChrome { id: chrome; anchors.fill: parent; title: "Orders" }
})");
        ASSERT_NE(root, nullptr);
        // Set after loading, so the control has to follow a change of state and not just start in
        // it.
        root->setProperty("active", c.active);
        const QImage image = qml_.grab(QSize(200, 120));
        // Inside the title bar, left of the title, and its left border.
        EXPECT_EQ(pixel(image, 4, 13), c.header) << std::hex << pixel(image, 4, 13);
        // The points on the left edge lie at x = 0, since the border is only 1 wide, and well away
        // from the rounded corners. For the inactive case the see-through border is expected as
        // mixed with the white rectangle behind it.
        EXPECT_EQ(pixel(image, 0, 13), c.border) << std::hex << pixel(image, 0, 13);
        EXPECT_EQ(pixel(image, 0, 60), c.border) << "body side";
        // Row 119 is the last of 120. No tools are given, so the body closes itself with a bottom
        // edge.
        EXPECT_EQ(pixel(image, 100, 119), c.border) << "body bottom";
        // The ground of the body.
        EXPECT_EQ(pixel(image, 100, 60), colour("WindowDefaultBackground", c.variant));
    }
}

TEST_F(DockQmlTest, PinShowsHollowOnlyWhilePinned)
{
    QObject* root = load(R"(
Item {
    width: 200; height: 60
    property alias pinned: chrome.pinned
    ToolChrome { id: chrome; anchors.fill: parent; title: "Orders"; active: true }
})");
    ASSERT_NE(root, nullptr);
    auto* pin = root->findChild<QQuickItem*>(u"pinButton"_s);
    ASSERT_NE(pin, nullptr);
    EXPECT_EQ(pin->width(), 22);
    EXPECT_EQ(pin->height(), 18);
    // The control is active but not yet pinned, so the pin starts filled; pinning must then clear
    // the fill although the control stays active. No grab is needed in between, as the binding is
    // updated when the property is set.
    EXPECT_TRUE(pin->property("filled").toBool());
    root->setProperty("pinned", true);
    EXPECT_FALSE(pin->property("filled").toBool());
    auto* close = root->findChild<QQuickItem*>(u"closeButton"_s);
    ASSERT_NE(close, nullptr);
    EXPECT_EQ(close->width(), 18);
    EXPECT_EQ(close->height(), 18);
}

TEST_F(DockQmlTest, PinnedTabLineLiesAlongItsEdge)
{
    ThemeRegistry::instance().setVariant(ThemeVariant::Light);
    const QRgb line = colour("SemiColorText3", ThemeVariant::Light);
    // Away from the window's corner, where the pointer rests.
    constexpr int kAt = 30;
    // Set by the lambda below on each call, so it always belongs to the scene loaded last.
    QQuickItem* t = nullptr;
    const auto grab = [&](const char* edge) {
        auto* root = qobject_cast<QQuickItem*>(load(QByteArray(R"(
Rectangle {
    width: 120; height: 120; color: "white"
    PinnedTab { objectName: "tab"; x: 30; y: 30; edge: DockEnums.)") +
                                                    edge + R"(; text: "Orders" }
})"));
        t = findItem(root, u"tab"_s);
        // The lambda returns an image and so cannot use ASSERT; each block checks `t` again before
        // using it.
        EXPECT_NE(t, nullptr);
        return qml_.grab(QSize(120, 120));
    };
    // How many of the pixels from `from` on, `count` steps of `step`, have the line's colour.
    const auto lineRun = [&](const QImage& image, QPoint from, QPoint step, int count) {
        int n = 0;
        for (int i = 0; i < count; ++i, from += step)
            n += image.pixel(from) == line;
        return n;
    };
    const QPoint across(1, 0);
    const QPoint down(0, 1);

    {
        const QImage image = grab("Bottom");
        ASSERT_NE(t, nullptr);
        const int h = static_cast<int>(t->height());
        EXPECT_GT(t->width(), h);
        // The line is 3 thick, so with height h it fills rows h - 3 to h - 1 of the tab, and h - 2
        // is its middle. The 18 pixels start 2 in from the left and must all match; the opposite
        // side must have none.
        EXPECT_EQ(lineRun(image, QPoint(kAt + 2, kAt + h - 2), across, 18), 18);
        EXPECT_EQ(lineRun(image, QPoint(kAt + 2, kAt + 1), across, 18), 0);
    }
    {
        const QImage image = grab("Top");
        ASSERT_NE(t, nullptr);
        const int h = static_cast<int>(t->height());
        // The same two rows with the results exchanged: at the top the line fills rows 0 to 2, and
        // row 1 is its middle.
        EXPECT_EQ(lineRun(image, QPoint(kAt + 2, kAt + 1), across, 18), 18);
        EXPECT_EQ(lineRun(image, QPoint(kAt + 2, kAt + h - 2), across, 18), 0);
    }
    {
        // Turned a quarter clockwise: taller than wide, the line down its right side.
        const QImage image = grab("Right");
        ASSERT_NE(t, nullptr);
        // The tab's reported size is that after turning, so its width is now the short side, and
        // the line's middle lies at w - 2 from the left.
        const int w = static_cast<int>(t->width());
        EXPECT_GT(t->height(), w);
        EXPECT_EQ(lineRun(image, QPoint(kAt + w - 2, kAt + 2), down, 18), 18);
        EXPECT_EQ(lineRun(image, QPoint(kAt + 1, kAt + 2), down, 18), 0);
    }
}

TEST_F(DockQmlTest, DocumentTabColoursFollowItsPanel)
{
    ThemeRegistry::instance().setVariant(ThemeVariant::Light);
    QObject* root = load(R"(
Rectangle {
    width: 300; height: 120; color: "white"
    property alias active: panel.active
    DocumentPanel { id: panel; anchors.fill: parent; documents: ["Market", "Orders"] }
})");
    ASSERT_NE(root, nullptr);
    // The same scene is used for both states, first inactive and then active, so the tab must
    // follow its panel while it is shown.
    for (bool active : {false, true}) {
        SCOPED_TRACE(active);
        root->setProperty("active", active);
        const QImage image = qml_.grab(QSize(300, 120));
        // The selected (first) tab: header colour inside, a top line in the frame colour.
        EXPECT_EQ(pixel(image, 5, 8), colour("Docks.HeaderBackground", ThemeVariant::Light));
        if (active)
            EXPECT_EQ(pixel(image, 10, 0), 0xFFF5A24Cu);
        else
            EXPECT_NE(pixel(image, 10, 0), 0xFFF5A24Cu);
        // The frame's square top-left corner and its left side.
        EXPECT_EQ(pixel(image, 0, 100), pixel(image, 10, 0));
        // A point well inside the panel, below the tabs: its ground does not change with the
        // active state.
        EXPECT_EQ(pixel(image, 150, 70), colour("WindowDefaultBackground", ThemeVariant::Light));
    }
}

// Right clicks land on every tab kind and on a title bar, yet nothing opens and nothing
// is selected or clicked; a left click on the same spot is taken.
TEST_F(DockQmlTest, RightClicksOpenNothing)
{
    // Each kind of tab has something to show a click: the two panels have currentIndex, and the
    // pinned tab raises `clicks` on the root.
    QObject* root = load(R"(
Rectangle {
    width: 600; height: 300; color: "white"
    property int clicks: 0
    DocumentPanel {
        objectName: "documents"; x: 0; y: 0; width: 280; height: 120
        documents: ["Market", "Orders"]
    }
    ToolChrome {
        objectName: "tools"; x: 300; y: 0; width: 280; height: 140
        title: "Positions"; tools: ["Positions", "History"]
    }
    PinnedTab { objectName: "pinned"; x: 0; y: 200; edge: DockEnums.Bottom; text: "Log"; onClicked: parent.clicks++ }
})");
    ASSERT_NE(root, nullptr);
    // The picture itself is not used. The scene has to be laid out before the tabs' positions are
    // read below.
    qml_.grab(QSize(600, 300));
    QQuickWindow* window = qml_.window();
    auto* documents = root->findChild<QObject*>(u"documents"_s);
    auto* tools = root->findChild<QObject*>(u"tools"_s);
    ASSERT_NE(documents, nullptr);
    ASSERT_NE(tools, nullptr);

    // Near the left end of each tab, on its text (not a document tab's close button).
    const auto leftOf = [&](const char* name) {
        QQuickItem* item = findItem(qobject_cast<QQuickItem*>(root), QString::fromLatin1(name));
        EXPECT_NE(item, nullptr) << name;
        // A point 12 in from the left at half height, in window coordinates. A missing item has
        // already been reported, and (0, 0) only avoids using the null pointer.
        return item ? item->mapToScene(QPointF(12, item->height() / 2)).toPoint() : QPoint();
    };
    const QPoint secondDocumentTab = leftOf("documentTab1");
    const QPoint secondToolTab = leftOf("toolTab1");
    // 60 into the tool chrome, which starts at x = 300, and 12 down, within its title bar.
    const QPoint titleBar(300 + 60, 12);
    const QPoint pinnedTab = leftOf("pinned");
    const auto popups = [&] {
        int open = 0;
        // Popups are searched among the QObject children because they are not items themselves.
        // The class is compared by name, which needs no private Qt header.
        for (QObject* o : window->contentItem()->findChildren<QObject*>()) {
            if (o->inherits("QQuickPopup") && o->property("visible").toBool())
                ++open;
        }
        return open;
    };
    for (const QPoint& p : {secondDocumentTab, secondToolTab, titleBar, pinnedTab})
        QTest::mouseClick(window, Qt::RightButton, {}, p);
    EXPECT_EQ(popups(), 0);
    // Both panels start at index 0 and the clicks went to their second tabs, so a right click that
    // selected would show as 1.
    EXPECT_EQ(documents->property("currentIndex").toInt(), 0);
    EXPECT_EQ(tools->property("currentIndex").toInt(), 0);
    EXPECT_EQ(root->property("clicks").toInt(), 0);

    // Shows that the points really lie on the tabs; without this the right clicks could have
    // missed and the checks above would still hold. The title bar is left out, as nothing here
    // records a click on it.
    for (const QPoint& p : {secondDocumentTab, secondToolTab, pinnedTab})
        QTest::mouseClick(window, Qt::LeftButton, {}, p);
    EXPECT_EQ(documents->property("currentIndex").toInt(), 1);
    EXPECT_EQ(tools->property("currentIndex").toInt(), 1);
    EXPECT_EQ(root->property("clicks").toInt(), 1);
    EXPECT_EQ(popups(), 0);
    EXPECT_TRUE(qml_.warnings().isEmpty()) << qml_.warningText().toStdString();
}

} // namespace
} // namespace vexlane
