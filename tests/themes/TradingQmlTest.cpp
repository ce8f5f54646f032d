// The trading components in QML: each loads and draws without a warning in both variants,
// follows its state, and recolours in place when the variant switches.
#include <gtest/gtest.h>

#include <QDir>
#include <QQuickItem>
#include <QTest>

#include "common/QmlHarness.h"
#include "themes/ThemeRegistry.h"

namespace vexlane {
namespace {

using namespace Qt::StringLiterals;

// Loads short QML snippets through one harness and reads colours, opacity and geometry back
// through Qt's property system, as the live items report them. A test usually loads a root, finds
// named children, then writes a state property and reads again. The theme variant is held by a
// singleton shared by the whole process, so a test that needs Light sets it itself and TearDown
// puts Dark back. Warnings gather in the harness, and load reports any that are present once the
// snippet is built.
class TradingQmlTest : public ::testing::Test {
protected:
    // Without this a test that ends in Light would leave its colours to the next test in the same
    // process.
    void TearDown() override { ThemeRegistry::instance().setVariant(ThemeVariant::Dark); }

    // Puts the two imports before the body, so a test writes only its root element. The checks are
    // EXPECT because an ASSERT cannot be used in a function that returns a value; the result can
    // therefore be null, and callers assert on it before use.
    QObject* load(const QByteArray& body)
    {
        QObject* root = qml_.loadText("import QtQuick\nimport Vexlane.Themes\n" + body);
        EXPECT_NE(root, nullptr) << qml_.warningText().toStdString();
        EXPECT_TRUE(qml_.warnings().isEmpty()) << qml_.warningText().toStdString();
        return root;
    }

    // Looks the item up by objectName through all descendants of root, but not root itself. A
    // missing name records a failure and still returns null.
    static QObject* child(QObject* root, const char* name)
    {
        QObject* found = root->findChild<QObject*>(QString::fromLatin1(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }

    // The result is 0xAARRGGBB, so comparisons cover alpha as well. A misspelt property gives an
    // invalid colour instead of an error and shows up only as a mismatch.
    static QRgb colour(QObject* item, const char* property)
    {
        return item->property(property).value<QColor>().rgba();
    }

    // The border is a grouped property with an object of its own, hence the two steps. The item
    // must have one, since the pointer is used unchecked.
    static QRgb borderColour(QObject* rectangle)
    {
        auto* border = rectangle->property("border").value<QObject*>();
        return border->property("color").value<QColor>().rgba();
    }

    test::QmlHarness qml_;
};

TEST_F(TradingQmlTest, EveryComponentLoadsAndDrawsWithoutWarnings)
{
    // Taking the list from the resources brings a newly added component under test with no change
    // here.
    const QStringList files =
        QDir(u":/Vexlane/Themes/qml/trading"_s).entryList({u"*.qml"_s}, QDir::Files, QDir::Name);
    // An empty listing would let the loops below pass without checking anything.
    ASSERT_GE(files.size(), 40);
    for (ThemeVariant variant : {ThemeVariant::Light, ThemeVariant::Dark}) {
        ThemeRegistry::instance().setVariant(variant);
        for (const QString& file : files) {
            // Drops ".qml", so "OrderCard.qml" becomes the type name "OrderCard" used in the
            // snippet.
            const QString type = file.chopped(4);
            SCOPED_TRACE(type.toStdString());
            // Text is set only where the component has such a property, and open() is called only
            // where it exists, because a popup draws nothing until it is opened. The Item has the
            // same size as the grabbed picture.
            const QByteArray qml = "import QtQuick\nimport Vexlane.Themes\n"
                                   "Item {\n width: 320; height: 200\n " +
                                   type.toUtf8() +
                                   " { id: probe }\n"
                                   " Component.onCompleted: {\n"
                                   "  if (probe.text !== undefined) probe.text = \"1.25\"\n"
                                   "  if (probe.open) probe.open()\n"
                                   " }\n}";
            QObject* root = qml_.loadText(qml);
            ASSERT_NE(root, nullptr) << qml_.warningText().toStdString();
            EXPECT_FALSE(qml_.grab(QSize(320, 200)).isNull());
            EXPECT_TRUE(qml_.warnings().isEmpty()) << qml_.warningText().toStdString();
            // One harness serves the whole loop, so a warning left here would be blamed on the
            // next component too.
            qml_.clearWarnings();
        }
    }
}

// A placed cell, marker, band and card take the new variant's colours; the items are the
// same objects before and after.
TEST_F(TradingQmlTest, AVariantSwitchRecoloursPlacedPartsInPlace)
{
    ThemeRegistry::instance().setVariant(ThemeVariant::Dark);
    // Each part is put in a state that shows a themed colour: hovered for the cell's frame, Live
    // for the band's fill, the Lay side for the card's fill and current for its frame.
    QObject* root = load(R"(
Column {
    LadderCell { objectName: "cell"; hovered: true }
    BetMarker { objectName: "marker" }
    DropHighlight { objectName: "drop" }
    StateBand { objectName: "band"; marketState: TradingStyle.Live; text: "In play" }
    OrderCard { objectName: "card"; kind: TradingStyle.Own; side: TradingStyle.Lay; current: true }
})");
    ASSERT_NE(root, nullptr);
    QObject* cell = child(root, "cell");
    QObject* drop = child(root, "drop");
    QObject* band = child(root, "band");
    QObject* card = child(root, "card");
    auto* marker = qobject_cast<QQuickItem*>(child(root, "marker"));
    ASSERT_TRUE(cell && drop && band && card && marker);
    // The marker's frame is its first child item. value(0) gives null on an empty list, which the
    // next line catches.
    QObject* frame = marker->childItems().value(0);
    ASSERT_NE(frame, nullptr);

    struct Expected {
        ThemeVariant variant;
        QRgb iconOn, betFrame, cellHover, greenPos, liveBg, layCol, pending;
    };
    // Values are alpha first: 0x66FFFFFF is white at 102/255, or 40 %. Dark comes first and
    // matches the variant in force at loading, so the Light row is the one that needs a live
    // change.
    const Expected rows[] = {
        {ThemeVariant::Dark, 0xFFFF8C00, 0x66FFFFFF, 0x22FFFFFF, 0xFF3FBF63, 0xFF1B5E38, 0xFF331A22,
         0xFFFFC53D},
        {ThemeVariant::Light, 0xFFE07A00, 0x40000000, 0x22000000, 0xFF1E8E3E, 0xFF8BE9A8,
         0xFFFCEDF1, 0xFFE0A800},
    };
    for (const Expected& e : rows) {
        // The colours are read straight after the switch with no wait, so one that faded over
        // would fail.
        ThemeRegistry::instance().setVariant(e.variant);
        SCOPED_TRACE(int(e.variant));
        EXPECT_EQ(borderColour(cell), e.iconOn);
        EXPECT_EQ(borderColour(frame), e.betFrame);
        EXPECT_EQ(colour(drop, "color"), e.cellHover);
        EXPECT_EQ(borderColour(drop), e.greenPos);
        EXPECT_EQ(colour(band, "color"), e.liveBg);
        EXPECT_EQ(colour(card, "color"), e.layCol);
        EXPECT_EQ(borderColour(card), e.pending);
    }
    // Finding the same pointer again shows that the cell was not rebuilt by the switches.
    EXPECT_EQ(root->findChild<QObject*>(u"cell"_s), cell);
    EXPECT_TRUE(qml_.warnings().isEmpty()) << qml_.warningText().toStdString();
}

// Hovering a cell changes only its frame's colour: the frame is 1 pixel wide either way, so
// the content stays where it was.
TEST_F(TradingQmlTest, AHoveredCellKeepsItsContentInPlace)
{
    QObject* root = load(R"(
LadderCell {
    width: 60; height: 20
    Item { objectName: "content"; anchors.fill: parent }
})");
    ASSERT_NE(root, nullptr);
    auto* content = qobject_cast<QQuickItem*>(child(root, "content"));
    ASSERT_NE(content, nullptr);
    const QRectF atRest = content->mapRectToScene(content->boundingRect());
    // At rest the frame is transparent, not absent; its width is already taken from the content.
    EXPECT_EQ(qAlpha(borderColour(root)), 0);
    root->setProperty("hovered", true);
    // This is Dark's hover colour, the same as in the Dark row of the test above. No variant is
    // set here, so Dark must be in force when the test starts.
    EXPECT_EQ(borderColour(root), 0xFFFF8C00u);
    EXPECT_EQ(root->property("border").value<QObject*>()->property("width").toReal(), 1);
    EXPECT_EQ(content->mapRectToScene(content->boundingRect()), atRest);
    // The 60 by 20 cell loses 1 pixel on each side: 60 - 2 = 58 and 20 - 2 = 18.
    EXPECT_EQ(atRest, QRectF(1, 1, 58, 18));
}

TEST_F(TradingQmlTest, ADisabledFigureKeepsFullOpacityInItsSidesTextColour)
{
    ThemeRegistry::instance().setVariant(ThemeVariant::Light);
    QObject* root = load(R"(
OrderCard {
    id: card
    side: TradingStyle.Lay
    CardField {
        card: card
        CardFigure { objectName: "figure"; card: card; text: "2.5"; enabled: false }
    }
})");
    ASSERT_NE(root, nullptr);
    QObject* figure = child(root, "figure");
    ASSERT_NE(figure, nullptr);
    // While disabled, the figure shows its card's side by text colour instead of being dimmed, so
    // the opacity below must stay 1.
    EXPECT_EQ(colour(figure, "color"), 0xFF8A1A2Bu); // Ladder.LayText
    EXPECT_EQ(figure->property("opacity").toReal(), 1);
    figure->setProperty("enabled", true);
    EXPECT_EQ(colour(figure, "color"), 0xFF26215Cu); // Draft.Text
}

// The lamp's colour switches at once while its opacity fades (over the 180 ms the toolbar's
// look gives it) rather than jumping.
TEST_F(TradingQmlTest, TheLampSwitchesColourAtOnceAndFadesItsOpacity)
{
    ThemeRegistry::instance().setVariant(ThemeVariant::Dark);
    QObject* root = load("Lamp {}");
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->property("opacity").toReal(), 0.45);
    EXPECT_EQ(colour(root, "color"), 0xFF3D3D46u); // SemiColorBackground4

    root->setProperty("lit", true);
    EXPECT_EQ(colour(root, "color"), 0xFF3FBF63u); // Ladder.GreenPos, at once
    // No event loop has run since the write, so a fade has barely begun; a jump would already read
    // 1.
    EXPECT_LT(root->property("opacity").toReal(), 1);
    // Runs the event loop until the value is reached. The 5000 ms only bound a failure and leave
    // room for a slow machine.
    QTRY_COMPARE_WITH_TIMEOUT(root->property("opacity").toReal(), 1.0, 5000);

    // The first fade has ended by now, so the way back starts from 1 and the check for more than
    // 0.45 is meaningful.
    root->setProperty("lit", false);
    EXPECT_EQ(colour(root, "color"), 0xFF3D3D46u);
    EXPECT_GT(root->property("opacity").toReal(), 0.45);
    QTRY_COMPARE_WITH_TIMEOUT(root->property("opacity").toReal(), 0.45, 5000);
}

TEST_F(TradingQmlTest, TheDiscloseToggleTurnsAndBrightensWhenOpen)
{
    QObject* root = load("DiscloseToggle {}");
    ASSERT_NE(root, nullptr);
    auto* icon = root->property("contentItem").value<QQuickItem*>();
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(root->property("opacity").toReal(), 0.55);
    EXPECT_EQ(icon->rotation(), 0);
    root->setProperty("checked", true);
    EXPECT_EQ(root->property("opacity").toReal(), 1);
    // Read at once without waiting, so the turn has to be a plain change and not an animation.
    EXPECT_EQ(icon->rotation(), 90);
    root->setProperty("checked", false);
    EXPECT_EQ(root->property("opacity").toReal(), 0.55);
    EXPECT_EQ(icon->rotation(), 0);
}

TEST_F(TradingQmlTest, ThePresetsChevronPointsUpWhileShown)
{
    QObject* root = load("ChevronToggle {}");
    ASSERT_NE(root, nullptr);
    // Only the icon's name is compared here; the drawing itself is covered by the test that loads
    // every component.
    EXPECT_EQ(root->property("iconKind").toString(), u"ChevronDown");
    root->setProperty("checked", true);
    EXPECT_EQ(root->property("iconKind").toString(), u"ChevronUp");
}

} // namespace
} // namespace vexlane
