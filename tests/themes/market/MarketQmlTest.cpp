// The main view and market browser components in QML: each loads and draws without a
// warning in both variants, and takes the colours of its classes and states.
#include <gtest/gtest.h>

#include <QDir>
#include <QQuickItem>

#include "common/QmlHarness.h"
#include "themes/ThemeRegistry.h"

namespace vexlane {
namespace {

using namespace Qt::StringLiterals;

// Builds small QML scenes from text, reads the colours their items hold and compares them with
// what ThemeRegistry resolves for the expected key at that moment. The theme variant is shared
// state in the registry singleton: two tests switch it under a loaded scene and expect the items
// to follow without a reload, and another loads each component afresh per variant. The harness
// gathers QML warnings, and the tests check that none came up, which catches a broken binding even
// where the colour happens to be right.
class MarketQmlTest : public ::testing::Test {
protected:
    // Runs even when an ASSERT ends a test during its Light pass, so the next test still starts in
    // Dark.
    void TearDown() override { ThemeRegistry::instance().setVariant(ThemeVariant::Dark); }

    // EXPECT records a null root but does not stop the test, so callers must ASSERT on the result
    // before they use it.
    QObject* load(const QByteArray& body)
    {
        QObject* root = qml_.loadText("import QtQuick\nimport Vexlane.Themes\n" + body);
        EXPECT_NE(root, nullptr) << qml_.warningText().toStdString();
        return root;
    }

    // Resolves the key for the variant set at the time of the call, so call it after setVariant()
    // and don't keep the result across a switch.
    static QRgb brush(const char* key)
    {
        return ThemeRegistry::instance().color(QString::fromLatin1(key)).rgba();
    }

    // A misspelt property name gives no error: the invalid QVariant just turns into a default
    // QColor, and only the comparison can fail. The item itself must not be null.
    static QRgb colour(QObject* item, const char* property = "color")
    {
        return item->property(property).value<QColor>().rgba();
    }

    // Each test gets its own fixture object and so its own harness.
    test::QmlHarness qml_;
};

TEST_F(MarketQmlTest, EveryComponentLoadsAndDrawsWithoutWarnings)
{
    const QStringList files =
        QDir(u":/Vexlane/Themes/qml/market"_s).entryList({u"*.qml"_s}, QDir::Files, QDir::Name);
    // Without this check an empty resource directory would let the loops pass with nothing loaded.
    // Adding or removing a component means changing the 6.
    ASSERT_EQ(files.size(), 6);
    for (ThemeVariant variant : {ThemeVariant::Light, ThemeVariant::Dark}) {
        ThemeRegistry::instance().setVariant(variant);
        for (const QString& file : files) {
            // Drops the four characters of ".qml", so "Name.qml" becomes the QML type "Name".
            const QString type = file.chopped(4);
            SCOPED_TRACE(type.toStdString());
            // The undefined check lets one scene serve components with and without a text
            // property, as assigning to a missing property is an error in QML.
            QObject* root = load("Item { width: 200; height: 60\n " + type.toUtf8() +
                                 " { id: probe }\n"
                                 " Component.onCompleted: if (probe.text !== undefined)"
                                 " probe.text = \"Sample\"\n}");
            ASSERT_NE(root, nullptr);
            EXPECT_FALSE(qml_.grab(QSize(200, 60)).isNull());
            // Read after the grab, so that warnings raised while drawing count as well as those
            // from loading.
            EXPECT_TRUE(qml_.warnings().isEmpty()) << qml_.warningText().toStdString();
            // Otherwise one component's warning would also fail every component after it.
            qml_.clearWarnings();
        }
    }
}

TEST_F(MarketQmlTest, StatusDotsAndStateTextsTakeTheirClassColours)
{
    // "outside" has both pos and up set but must keep ownFill because insideMainView is false;
    // "plain" has no class set and keeps its own fill too.
    QObject* root = load(R"(
Column {
    property alias dot: dot
    StatusDot { id: dot; objectName: "dot"; pos: true }
    StatusDot { objectName: "outside"; pos: true; up: true; insideMainView: false; ownFill: "#123456" }
    StatusDot { objectName: "plain"; ownFill: "#654321" }
    DateIcon { objectName: "date" }
    DateIcon { objectName: "dateLive"; live: true }
    LiveText { objectName: "live"; live: true; text: "12'" }
    LiveText { objectName: "idle"; role: "Secondary"; text: "Sat 14:00" }
    TreeExpander { objectName: "expander"; live: true }
})");
    ASSERT_NE(root, nullptr);
    const auto item = [root](const char* name) {
        QObject* found = root->findChild<QObject*>(QString::fromLatin1(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    };
    for (ThemeVariant variant : {ThemeVariant::Light, ThemeVariant::Dark}) {
        ThemeRegistry::instance().setVariant(variant);
        SCOPED_TRACE(variant == ThemeVariant::Dark ? "Dark" : "Light");
        QObject* dot = item("dot");
        EXPECT_EQ(colour(dot), brush("Ladder.CancelBg"));
        // Changes the loaded item, so this also shows that the colour follows the property. It is
        // set back to false below because the second variant pass expects the pos colour first.
        dot->setProperty("up", true);
        EXPECT_EQ(colour(dot), brush("Ladder.GreenPos"));
        dot->setProperty("up", false);
        // "#123456" with full alpha; an own fill is no theme key, so it stays the same in both
        // variants.
        EXPECT_EQ(colour(item("outside")), 0xFF123456u);
        EXPECT_EQ(colour(item("plain")), 0xFF654321u);
        EXPECT_EQ(colour(item("date")), brush("SemiColorWarning"));
        EXPECT_EQ(colour(item("dateLive")), brush("SemiColorSuccess"));
        EXPECT_EQ(colour(item("live")), brush("SemiColorSuccess"));
        EXPECT_EQ(colour(item("idle")), brush("SemiColorText1"));
        auto* expander = qobject_cast<QQuickItem*>(item("expander"));
        ASSERT_NE(expander, nullptr);
        // The expander is a control, and its colour is read from the content item rather than from
        // the control itself.
        QObject* chevron = expander->property("contentItem").value<QObject*>();
        EXPECT_EQ(colour(chevron), brush("Ladder.GreenPos"));
        expander->setProperty("live", false);
        EXPECT_EQ(colour(chevron), brush("SemiColorText2"));
        // Puts the starting state back for the next variant pass.
        expander->setProperty("live", true);
    }
    EXPECT_TRUE(qml_.warnings().isEmpty()) << qml_.warningText().toStdString();
}

TEST_F(MarketQmlTest, SearchFieldTakesTheWarningBorderAndCaretWhileFocused)
{
    QObject* root = load(R"(
Item {
    width: 300; height: 80
    SearchField { id: search; objectName: "search"; width: 200 }
    TextBox { objectName: "other"; y: 40; width: 200 }
})");
    ASSERT_NE(root, nullptr);
    qml_.grab(QSize(300, 80));
    auto* search = qobject_cast<QQuickItem*>(root->findChild<QObject*>(u"search"_s));
    auto* other = qobject_cast<QQuickItem*>(root->findChild<QObject*>(u"other"_s));
    ASSERT_TRUE(search && other);
    // The border is an object of its own inside the background item, so it takes two property
    // reads to reach. The same pointer is read again after each focus change.
    QObject* border =
        search->property("background").value<QObject*>()->property("border").value<QObject*>();
    EXPECT_EQ(colour(border), brush("SemiColorBorder"));

    search->forceActiveFocus();
    // Without real active focus the colour checks below would test nothing, so the test stops here
    // if focus was not given.
    ASSERT_TRUE(search->hasActiveFocus());
    EXPECT_EQ(colour(border), brush("SemiColorWarning"));
    EXPECT_EQ(search->property("_caretKey").toString(), u"SemiColorWarning"_s);

    // Focus elsewhere and no pointer: the kit's own border again.
    other->forceActiveFocus();
    EXPECT_EQ(colour(border), brush("SemiColorBorder"));
    // An empty key leaves the caret its own colour, matching the empty result of searchBoxCaret()
    // without focus.
    EXPECT_EQ(search->property("_caretKey").toString(), QString());
    EXPECT_TRUE(qml_.warnings().isEmpty()) << qml_.warningText().toStdString();
}

TEST_F(MarketQmlTest, StateDotFollowsTheThemeWhereTheStateNeedsIt)
{
    // Passing ThemeRegistry.variant makes each binding depend on it, so QML evaluates the call
    // again when the variant changes. A binding without that read would keep the colour of the
    // variant it was first evaluated in.
    QObject* root = load(R"(
Column {
    Rectangle { objectName: "open"; width: 6; height: 6
                color: MarketLooks.stateColor(1, false, ThemeRegistry.variant) }
    Rectangle { objectName: "live"; width: 6; height: 6
                color: MarketLooks.stateColor(1, true, ThemeRegistry.variant) }
    Rectangle { objectName: "none"; width: 6; height: 6
                color: MarketLooks.stateColor(-1, false, ThemeRegistry.variant) }
})");
    ASSERT_NE(root, nullptr);
    for (ThemeVariant variant : {ThemeVariant::Light, ThemeVariant::Dark}) {
        ThemeRegistry::instance().setVariant(variant);
        EXPECT_EQ(colour(root->findChild<QObject*>(u"open"_s)), brush("Ladder.PriceText"));
        // The in-play colour is fixed, so the same value is expected in both passes, while "open"
        // is compared with a key resolved anew in each.
        EXPECT_EQ(colour(root->findChild<QObject*>(u"live"_s)), QColor(u"#2EA043"_s).rgba());
        EXPECT_EQ(qAlpha(colour(root->findChild<QObject*>(u"none"_s))), 0);
    }
    EXPECT_TRUE(qml_.warnings().isEmpty()) << qml_.warningText().toStdString();
}

} // namespace
} // namespace vexlane
