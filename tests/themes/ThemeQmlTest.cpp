// The theme's QML side: bindings that follow the variant, the icon items, and every
// component of the module loading and drawing without a warning in both variants.
#include <gtest/gtest.h>

#include <QDir>
#include <QQuickItem>

#include "common/QmlHarness.h"
#include "themes/LineIcon.h"
#include "themes/ThemeRegistry.h"

namespace vexlane {
namespace {

using namespace Qt::StringLiterals;

// Gives each test its own QML harness and puts the shared theme variant back afterwards.
class ThemeQmlTest : public ::testing::Test {
protected:
    // The registry is one instance for the whole process, so a test that ends in Light would
    // otherwise change the colours seen by the tests after it.
    void TearDown() override { ThemeRegistry::instance().setVariant(ThemeVariant::Dark); }

    // Loads the text and records a failure if there is no root or if QML warned. These are EXPECTs
    // because a function that returns a value cannot use ASSERT, so callers must check for null
    // before using the root.
    QObject* load(const QByteArray& qml)
    {
        QObject* root = qml_.loadText(qml);
        EXPECT_NE(root, nullptr) << qml_.warningText().toStdString();
        EXPECT_TRUE(qml_.warnings().isEmpty()) << qml_.warningText().toStdString();
        return root;
    }

    test::QmlHarness qml_;
};

TEST_F(ThemeQmlTest, BindingsFollowAVariantSwitchWithoutReloading)
{
    QObject* root = load(R"(
import QtQuick
import Vexlane.Themes
Rectangle {
    property alias textColour: label.color
    color: Theme.brush("Card.Background")
    Text { id: label; color: Theme.brush("Ladder.RowBg"); text: "x" }
    property string mark: Theme.text("Brand.Mark")
    property real normal: Theme.number("FontSizeNormal")
})");
    ASSERT_NE(root, nullptr);
    auto& theme = ThemeRegistry::instance();
    // Set explicitly, so the first half does not depend on the variant a test starts with. The
    // root is loaded once and kept: after the switch to Light the same object must show the new
    // values, which proves that the bindings were evaluated again.
    theme.setVariant(ThemeVariant::Dark);
    // rgba() packs the colour as alpha, red, green, blue, so the leading FF means fully opaque.
    EXPECT_EQ(root->property("textColour").value<QColor>().rgba(), 0xFF121216u);
    EXPECT_EQ(root->property("color").value<QColor>().rgba(), 0xFF1B1B20u);
    EXPECT_TRUE(root->property("mark").toString().endsWith(u"-mark-dark.svg"_s));

    theme.setVariant(ThemeVariant::Light);
    EXPECT_EQ(root->property("textColour").value<QColor>().rgba(), 0xFFFFFFFFu);
    EXPECT_EQ(root->property("color").value<QColor>().rgba(), 0xFFE7E9EEu);
    EXPECT_TRUE(root->property("mark").toString().endsWith(u"-mark-light.svg"_s));
    EXPECT_EQ(root->property("normal").toReal(), 14);
    EXPECT_TRUE(qml_.warnings().isEmpty()) << qml_.warningText().toStdString();
}

TEST_F(ThemeQmlTest, ATranslucentBrushKeepsItsAlpha)
{
    QObject* root = load(R"(
import QtQuick
import Vexlane.Themes
Item { property color hover: Theme.brush("Ladder.CellHover") })");
    ASSERT_NE(root, nullptr);
    // Alpha 0x22 is 34 of 255, about 13 percent. A conversion that dropped it would give
    // 0xFFFFFFFF, a solid white.
    EXPECT_EQ(root->property("hover").value<QColor>().rgba(), 0x22FFFFFFu);
}

// Icons are drawn in pure red on white so that their pixels can be counted.
constexpr QRgb kRed = 0xFFFF0000;

// Builds a white 64 by 64 scene with a 48 by 48 icon in the middle, which leaves 8 pixels clear on
// each side. Whatever is not white is the icon's ink.
QByteArray iconScene(const char* item, const char* kind)
{
    return QByteArray(R"(
import QtQuick
import Vexlane.Themes
Rectangle {
    width: 64; height: 64; color: "white"
    )") + item +
           R"( { anchors.centerIn: parent; width: 48; height: 48; color: "#ff0000"; kind: ")" +
           kind + R"(" }
})";
}

TEST_F(ThemeQmlTest, IconsDrawTheirKindInTheirColourAndUnknownKindsNothing)
{
    struct IconCase {
        const char* name;
        const char* item;
        const char* kind;
        bool draws;
    };
    const IconCase cases[] = {
        {"LineIconKnown", "LineIcon", "Wallet", true},
        {"LineIconThinStroke", "LineIcon", "X", true},
        {"LineIconUnknown", "LineIcon", "NoSuchIcon", false},
        {"LineIconEmptyKind", "LineIcon", "", false},
        {"PathIconKnown", "PathIcon", "TelegramPath", true},
        {"PathIconEmpty", "PathIcon", "Empty", false},
        {"PathIconUnknown", "PathIcon", "NoSuchPath", false},
    };
    for (const IconCase& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NE(load(iconScene(c.item, c.kind)), nullptr);
        const QImage image = qml_.grab(QSize(64, 64));
        ASSERT_FALSE(image.isNull());
        const int red = test::countPixels(image, QColor::fromRgba(kRed), 8);
        // A known kind must leave more than 40 red pixels out of 4096. For the others a red count
        // of zero is not enough: the picture must also be of one colour, so that ink in some other
        // shade is noticed.
        if (c.draws) {
            EXPECT_GT(red, 40);
            EXPECT_FALSE(test::isOneColour(image));
        } else {
            EXPECT_EQ(red, 0);
            EXPECT_TRUE(test::isOneColour(image));
        }
        // An unknown or empty kind has to be silent as well as blank, so the warnings are checked
        // for those cases too.
        EXPECT_TRUE(qml_.warnings().isEmpty()) << qml_.warningText().toStdString();
    }
}

TEST_F(ThemeQmlTest, LineIconStrokeWidthScalesTheInk)
{
    // Draws the same icon with the given stroke width and returns its count of red pixels. The
    // load is checked with EXPECT because a lambda returning a number cannot use ASSERT.
    const auto inkOf = [&](qreal strokeWidth) {
        const QByteArray qml = R"(
import QtQuick
import Vexlane.Themes
Rectangle {
    width: 64; height: 64; color: "white"
    LineIcon { anchors.fill: parent; kind: "X"; color: "#ff0000"; strokeWidth: )" +
                               QByteArray::number(strokeWidth) + " }\n}";
        EXPECT_NE(load(qml), nullptr);
        return test::countPixels(qml_.grab(QSize(64, 64)), QColor::fromRgba(kRed), 40);
    };
    const int thin = inkOf(1);
    const int thick = inkOf(3);
    EXPECT_GT(thin, 0);
    // Three times the width should give roughly three times the ink; asking for more than twice
    // leaves room for soft edges and crossing lines. With 100 thin pixels, the thick icon needs at
    // least 201. The check that thin is above zero keeps this from passing on an icon that was not
    // drawn.
    EXPECT_GT(thick, 2 * thin);
}

TEST_F(ThemeQmlTest, ManifestKindsAllHaveTheirFile)
{
    const QStringList kinds = LineIcon::kinds();
    // The exact count is fixed, so adding or removing an icon means changing it here.
    EXPECT_EQ(kinds.size(), 93);
    for (const QString& kind : kinds) {
        SCOPED_TRACE(kind.toStdString());
        // currentColor is the SVG keyword for a colour given from outside. A file with only fixed
        // colours fails here, and so does a source that comes back empty.
        EXPECT_TRUE(LineIcon::source(kind).contains("currentColor"));
    }
    // Named one by one because the count alone would not notice one icon being swapped for
    // another.
    for (const char* kind : {"KeyRound", "Wallet", "Coins", "ShieldCheck", "Sun", "Moon", "Trash2",
                             "ExternalLink", "Eye", "EyeOff", "User", "AppWindow"})
        EXPECT_TRUE(kinds.contains(QString::fromLatin1(kind))) << kind;
}

TEST_F(ThemeQmlTest, TextBoxMasksASecretUntilRevealed)
{
    QObject* box = load(R"(
import QtQuick
import Vexlane.Themes
TextBox { password: true; showRevealButton: true; text: "key1" })");
    ASSERT_NE(box, nullptr);
    // One filled circle per character: the four of "key1" give four.
    EXPECT_EQ(box->property("displayText").toString(), u"\u25CF\u25CF\u25CF\u25CF"_s);
    box->setProperty("revealed", true);
    EXPECT_EQ(box->property("displayText").toString(), u"key1"_s);
    // Masking concerns displayText only; the text property holds the real value.
    EXPECT_EQ(box->property("text").toString(), u"key1"_s);
}

// A box makes only the buttons it offers, and its text keeps clear of the ones it shows.
TEST_F(ThemeQmlTest, TextBoxTextKeepsClearOfTheButtonsShown)
{
    struct Case {
        const char* properties;
        double rightPadding;
    };
    // The padding is 8 for the edge, 22 for each button shown and 2 between two buttons, so both
    // together give 8 + 22 + 2 + 22 = 54. The clear button needs text and a box that can be
    // edited, whereas the reveal button counts even when the box is empty.
    const Case cases[] = {
        {"", 8},
        {"showClearButton: true", 8}, // nothing to clear
        {"showClearButton: true; text: \"abc\"", 8 + 22},
        {"showClearButton: true; readOnly: true; text: \"abc\"", 8},
        {"password: true; showRevealButton: true", 8 + 22},
        {"password: true; showRevealButton: true; showClearButton: true; text: \"k\"",
         8 + 22 + 2 + 22},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.properties);
        QObject* root = load("import QtQuick\nimport Vexlane.Themes\n"
                             "Item { width: 200; height: 40\n"
                             " property alias box: box\n"
                             " TextBox { id: box; width: 200; " +
                             QByteArray(c.properties) + " }\n}");
        ASSERT_NE(root, nullptr);
        qml_.grab(QSize(200, 40)); // lays the buttons out
        auto* box = root->property("box").value<QObject*>();
        ASSERT_NE(box, nullptr);
        EXPECT_DOUBLE_EQ(box->property("rightPadding").toDouble(), c.rightPadding);
    }
}

// Every component of the module, created and drawn in both variants. Pop-ups are opened so
// that their contents are built too.
TEST_F(ThemeQmlTest, EveryComponentLoadsAndDrawsWithoutWarnings)
{
    // The list is read from the module's resources, so a new component is tested without being
    // added here.
    const QStringList files =
        QDir(u":/Vexlane/Themes/qml"_s).entryList({u"*.qml"_s}, QDir::Files, QDir::Name);
    // Without a lower bound, a wrong resource path would give an empty list and the loops would
    // pass without testing anything.
    ASSERT_GE(files.size(), 15);
    for (ThemeVariant variant : {ThemeVariant::Light, ThemeVariant::Dark}) {
        ThemeRegistry::instance().setVariant(variant);
        for (const QString& file : files) {
            // Drops the four characters of ".qml", so "TextBox.qml" becomes the type name TextBox.
            const QString type = file.chopped(4);
            if (type == u"Theme")
                continue; // the singleton: used by every other file
            SCOPED_TRACE(type.toStdString());
            // The same scene has to suit every component, so it looks before it touches: text and
            // model are set only where they exist, and open is called only where there is one.
            const QByteArray qml =
                "import QtQuick\nimport Vexlane.Themes\n"
                "Item {\n width: 320; height: 200\n " +
                type.toUtf8() +
                " { id: probe }\n"
                " Component.onCompleted: {\n"
                "  if (probe.text !== undefined) probe.text = \"Sample\"\n"
                "  if (probe.model !== undefined) probe.model = [\"One\", \"Two\"]\n"
                "  if (probe.open) probe.open()\n"
                " }\n}";
            QObject* root = qml_.loadText(qml);
            ASSERT_NE(root, nullptr) << qml_.warningText().toStdString();
            const QImage image = qml_.grab(QSize(320, 200));
            // Warnings are checked after the grab, so those raised while drawing count as well as
            // those from loading.
            EXPECT_FALSE(image.isNull());
            EXPECT_TRUE(qml_.warnings().isEmpty()) << qml_.warningText().toStdString();
            // The harness is reused for the next component, which would otherwise be blamed for
            // this one's warnings.
            qml_.clearWarnings();
        }
    }
}

} // namespace
} // namespace vexlane
