// A double tap on a row opens its item, unless it lands on a button inside the row (a
// disabled one too, which lets the tap through to the row); it tells whether Alt was held.
#include <gtest/gtest.h>

#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include "common/QmlHarness.h"

namespace vexlane {
namespace {

using namespace Qt::StringLiterals;

// The parts stand apart along the row, so the centre of each belongs to it alone: the label spans
// 0 to 100, the button 120 to 180, the disabled one 200 to 260 and the box 280 to 340. The box
// carries the name by which the test finds the disabled icon button that fills it.
const QByteArray kRow = R"(
import QtQuick
import Vexlane.Themes
import Vexlane.App

Rectangle {
    id: row
    property int opened: 0
    property bool alt: false
    width: 400
    height: 40
    color: "white"

    RowTapArea {
        onDoubleTapped: alt => {
            row.opened++
            row.alt = alt
        }
    }
    Text { objectName: "label"; x: 0; width: 100; height: 40; text: "Home v Away" }
    SolidButton { objectName: "button"; x: 120; y: 5; width: 60; height: 30; text: "Back" }
    SolidButton {
        objectName: "disabledButton"; x: 200; y: 5; width: 60; height: 30; text: "Lay"
        enabled: false
    }
    Item {
        objectName: "box"; x: 280; width: 60; height: 40
        IconButton { anchors.fill: parent; iconKind: "Pin"; enabled: false }
    }
}
)";

TEST(RowTapArea, DoubleTapOpensTheRowButNotOnItsButtons)
{
    test::QmlHarness qml;
    QObject* root = qml.loadText(kRow);
    ASSERT_NE(root, nullptr) << qml.warningText().toStdString();
    qml.grab(QSize(400, 40));
    QQuickWindow* window = qml.window();
    ASSERT_NE(window, nullptr);

    // opened and alt are the values expected after one double tap. Alt with Shift still counts as
    // Alt. On the disabled button Alt is held, yet alt is expected to be false, because the row's
    // handler must not run at all.
    const struct {
        const char* target;
        Qt::KeyboardModifiers modifiers;
        int opened;
        bool alt;
    } cases[] = {
        {"label", {}, 1, false},  {"label", Qt::AltModifier, 1, true},
        {"label", {}, 1, false},  {"label", Qt::AltModifier | Qt::ShiftModifier, 1, true},
        {"button", {}, 0, false}, {"disabledButton", Qt::AltModifier, 0, false},
        {"box", {}, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.target) + (c.alt ? " alt" : ""));
        // Both properties are reset so that each case stands alone: a tap on the label takes
        // opened from 0 to 1, whatever the cases before it did.
        root->setProperty("opened", 0);
        root->setProperty("alt", false);
        auto* item =
            qobject_cast<QQuickItem*>(root)->findChild<QQuickItem*>(QString::fromLatin1(c.target));
        ASSERT_NE(item, nullptr);
        const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        QTest::mouseDClick(window, Qt::LeftButton, c.modifiers, centre.toPoint());
        EXPECT_EQ(root->property("opened").toInt(), c.opened);
        EXPECT_EQ(root->property("alt").toBool(), c.alt);
    }
    EXPECT_TRUE(qml.warnings().isEmpty()) << qml.warningText().toStdString();
}

} // namespace
} // namespace vexlane
