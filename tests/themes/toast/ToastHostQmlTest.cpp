// The toast overlay and the icon buttons as QML draws them: plain-text toasts tied to their
// window, and the resolved looks reaching the controls.
#include <gtest/gtest.h>

#include <QQuickItem>
#include <QQuickWindow>

#include "base/async/Clock.h"
#include "common/QmlHarness.h"
#include "themes/ThemeRegistry.h"
#include "themes/toast/ToastQueue.h"
#include "themes/toast/ToastRegistry.h"

namespace vexlane {
namespace {

using namespace Qt::StringLiterals;
using test::findItem;

// Loads QML scenes and checks what reaches the item tree and the screen: texts, visibility,
// positions, colours and whole images. The toast tests hand a real ToastQueue to the scene as a
// required property, push toasts through show() and read the cards back by object name,
// findItems() gathering every match below an item. Toast lifetimes run on the fake clock, so a
// toast expires only when a test advances it. The button, tab and text box tests share the fixture
// but leave the queue alone.
QList<QQuickItem*> findItems(QQuickItem* item, const QString& objectName)
{
    QList<QQuickItem*> out;
    // A null item gives an empty list, so callers can check the size without a null check first.
    if (!item)
        return out;
    // The item itself counts as a match and comes before its descendants.
    if (item->objectName() == objectName)
        out << item;
    // Siblings keep the order of childItems(); the tests below that take first() or last() as the
    // oldest or newest card rely on it.
    for (QQuickItem* child : item->childItems())
        out << findItems(child, objectName);
    return out;
}

class ToastHostQmlTest : public ::testing::Test {
protected:
    // The body runs before any member is destroyed, so whatever settle() still delivers finds the
    // clock, the queue and the scene alive.
    ~ToastHostQmlTest() override
    {
        ThemeRegistry::instance().setVariant(ThemeVariant::Dark);
        FakeClock::settle();
    }

    // Properties are given at creation because a required property must have its value by then.
    // Returns null if the root is not an Item, and like any EXPECT a failure here does not stop
    // the test, so callers ASSERT on the result.
    QQuickItem* load(const QByteArray& qml, const QVariantMap& properties = {})
    {
        QObject* root = qml_.loadText(qml, properties);
        EXPECT_NE(root, nullptr) << qml_.warningText().toStdString();
        EXPECT_TRUE(qml_.warnings().isEmpty()) << qml_.warningText().toStdString();
        return qobject_cast<QQuickItem*>(root);
    }

    // The order of these four matters. Members are destroyed from the last to the first, so the
    // scene goes before the queue it shows, and the queue before the registry and clock it was
    // built with.
    FakeClock clock_;
    ToastRegistry registry_;
    ToastQueue queue_{clock_, registry_};
    test::QmlHarness qml_;
};

TEST_F(ToastHostQmlTest, ShowsMarkupLiterallyAndTiesTheQueueToItsWindow)
{
    QQuickItem* root = load(R"(
import QtQuick
import Vexlane.Themes
Item {
    width: 600; height: 400
    required property ToastQueue toasts
    ToastHost { queue: toasts }
})",
                            {{u"toasts"_s, QVariant::fromValue<QObject*>(&queue_)}});
    ASSERT_NE(root, nullptr);
    // Loading the host is enough to tie the queue to the window and list it in the registry; the
    // test never calls setWindow() itself.
    EXPECT_EQ(queue_.window(), qml_.window());
    EXPECT_EQ(registry_.target(), &queue_);

    queue_.show(NotificationType::Error, u"<i>Refused</i>"_s,
                u"<b>x</b><img src=\"http://example.invalid/a.png\">"_s);
    const QImage image = qml_.grab(QSize(600, 400));
    QQuickItem* message = findItem(root, u"toastMessage"_s);
    QQuickItem* title = findItem(root, u"toastTitle"_s);
    ASSERT_NE(message, nullptr);
    ASSERT_NE(title, nullptr);
    // The text must arrive with its tags intact, and the text format checks below make sure it is
    // drawn that way and no image is fetched.
    EXPECT_EQ(message->property("text").toString(),
              u"<b>x</b><img src=\"http://example.invalid/a.png\">"_s);
    EXPECT_EQ(message->property("textFormat").toInt(), 0); // Text.PlainText
    EXPECT_EQ(title->property("textFormat").toInt(), 0);
    // The card sits at the top right.
    const QPointF corner = message->mapToItem(root, QPointF(message->width(), 0));
    // The message's top right corner, in root coordinates, must lie in the last 100 of 600 across
    // and the first 60 down.
    EXPECT_GT(corner.x(), 500);
    EXPECT_LT(corner.y(), 60);
    EXPECT_FALSE(test::isOneColour(image));

    // The error toast still holds a place, so A and B take the other two and C has to wait.
    for (const char* t : {"A", "B", "C"})
        queue_.show(NotificationType::Information, QString::fromLatin1(t), u"m"_s);
    QCoreApplication::processEvents();
    EXPECT_EQ(findItems(root, u"toastMessage"_s).size(), 3);
    // The fourth waited for a place: it shows once the first three have gone.
    clock_.advance(ToastQueue::kLifetimeMs);
    QCoreApplication::processEvents();
    EXPECT_EQ(findItems(root, u"toastMessage"_s).size(), 1);
    // C opened during the previous advance and its lifetime counts from then, so it takes another
    // whole lifetime to close it.
    clock_.advance(ToastQueue::kLifetimeMs);
    EXPECT_EQ(findItems(root, u"toastMessage"_s).size(), 0);
    EXPECT_TRUE(qml_.warnings().isEmpty()) << qml_.warningText().toStdString();
}

// A host too short for all its toasts shows the newest that fit, inside its bounds, and the
// older ones once the newer have gone; the newest shows even alone too tall.
TEST_F(ToastHostQmlTest, ToastsThatDoNotFitWaitHiddenOldestFirst)
{
    // Setting anchors.fill to undefined frees the host from an anchor that would override its
    // width and height. The hostHeight alias then lets the test resize it while toasts are open.
    QQuickItem* root = load(R"(
import QtQuick
import Vexlane.Themes
Item {
    width: 600; height: 600
    required property ToastQueue toasts
    property alias hostHeight: host.height
    ToastHost { id: host; anchors.fill: undefined; width: 250; height: 600; queue: toasts }
})",
                            {{u"toasts"_s, QVariant::fromValue<QObject*>(&queue_)}});
    ASSERT_NE(root, nullptr);
    // Wrapping over several lines makes the cards tall, so that the height of the host decides how
    // many fit.
    const QString longText = u"A message long enough to take several lines in a narrow host, "
                             u"as the longer languages make it."_s;
    for (const char* t : {"First", "Second", "Third"})
        queue_.show(NotificationType::Error, QString::fromLatin1(t), longText);
    // The titles of the toasts shown, each checked to end above `bottom`.
    const auto shown = [&](double bottom) {
        // Renders a frame first, so that positions and visibility are read after the layout has
        // caught up with the last change.
        qml_.grab(QSize(600, 600));
        QStringList titles;
        for (QQuickItem* card : findItems(root, u"Toast"_s)) {
            // A toast without room stays in the item tree and is only hidden, so findItems()
            // returns it too.
            if (!card->isVisible())
                continue;
            titles << findItem(card, u"toastTitle"_s)->property("text").toString();
            // Maps the card's lower edge to root coordinates; the half pixel allows for rounding.
            EXPECT_LE(card->mapToItem(root, QPointF(0, card->height())).y(), bottom + 0.5);
        }
        return titles;
    };
    EXPECT_EQ(shown(600 - 12), (QStringList{u"First"_s, u"Second"_s, u"Third"_s}));
    // Room for two toasts of this height between the margins (12 each), 8 apart.
    const double toast = findItems(root, u"Toast"_s).first()->height();
    // For a card height of 100 this gives 236: two cards with margins and gap need 232, and 4 is
    // slack. A third card would need another 108, so the oldest must hide.
    const double two = 12 + toast + 8 + toast + 12 + 4;
    root->setProperty("hostHeight", two);
    EXPECT_EQ(shown(two - 12), (QStringList{u"Second"_s, u"Third"_s}));
    // The last card is Third, the newest. Closing it leaves room for First, which was hidden but
    // not dropped.
    queue_.close(findItems(root, u"Toast"_s).last()->property("toastId").toULongLong());
    EXPECT_EQ(shown(two - 12), (QStringList{u"First"_s, u"Second"_s}));

    root->setProperty("hostHeight", 40);
    // A host of 40 is shorter than one card with its margins, yet the newest still shows. It may
    // reach past the host, so the limit passed here is the scene's 600.
    EXPECT_EQ(shown(600), QStringList{u"Second"_s});
    root->setProperty("hostHeight", 600);
    EXPECT_EQ(shown(600 - 12), (QStringList{u"First"_s, u"Second"_s}));
    EXPECT_TRUE(qml_.warnings().isEmpty()) << qml_.warningText().toStdString();
}

TEST_F(ToastHostQmlTest, ButtonsDrawTheLookOfTheirState)
{
    struct ButtonCase {
        const char* name;
        const char* qml;
        const char* background; // a theme key; "" transparent
        double opacity;
    };
    // Disabling fades a toggle to 0.35 only while it is unchecked, but fades a panel tab even when
    // checked. A checked panel tab also keeps a transparent background under the pointer.
    const ButtonCase cases[] = {
        {"DangerAtRest", "IconButton { classes: [\"danger\"]; iconKind: \"X\" }", "", 1},
        {"DangerHovered",
         "IconButton { classes: [\"danger\"]; iconKind: \"X\"; pointerOver: true }",
         "Ladder.CancelBg", 1},
        {"ToggleCheckedDisabled",
         "IconToggleButton { iconKind: \"Star\"; checked: true; enabled: false }", "", 1},
        {"ToggleDisabled", "IconToggleButton { iconKind: \"Star\"; enabled: false }", "", 0.35},
        {"RadioChecked", "IconRadioButton { text: \"1m\"; checked: true }", "SemiColorFill1", 1},
        {"PanelTabCheckedDisabled",
         "PanelTab { text: \"Orders\"; checked: true; enabled: false; pointerOver: true }", "",
         0.35},
        {"PanelTabHoveredChecked",
         "PanelTab { text: \"Orders\"; checked: true; pointerOver: true }", "", 1},
    };
    for (const ButtonCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The replace gives the control an id the probe alias can refer to: "PanelTab { text"
        // becomes "PanelTab { id: b; text". It changes every " {" in the row, so a row must hold
        // just one.
        QQuickItem* root = load("import QtQuick\nimport Vexlane.Themes\nItem { width: 80; "
                                "height: 40\n property alias probe: b\n " +
                                QByteArray(c.qml).replace(" {", " { id: b;") + "\n}");
        ASSERT_NE(root, nullptr);
        auto* button = root->property("probe").value<QQuickItem*>();
        ASSERT_NE(button, nullptr);
        auto* background = button->property("background").value<QQuickItem*>();
        ASSERT_NE(background, nullptr);
        // An empty string starts with its terminating zero, so the test on the first character
        // picks transparent for "".
        const QColor expected =
            *c.background ? ThemeRegistry::instance().color(QString::fromLatin1(c.background))
                          : QColor(Qt::transparent);
        EXPECT_EQ(background->property("color").value<QColor>().rgba(), expected.rgba());
        EXPECT_DOUBLE_EQ(button->opacity(), c.opacity);
    }
}

TEST_F(ToastHostQmlTest, StockTabIsFiftyHighAndUnderlinedOnlyWhenChecked)
{
    QQuickItem* root = load(R"(
import QtQuick
import QtQuick.Layouts
import Vexlane.Themes
RowLayout {
    width: 400; height: 60; spacing: 0
    property alias first: a
    property alias second: b
    StockTab { id: a; text: "One"; checked: true }
    StockTab { id: b; text: "Two" }
})");
    ASSERT_NE(root, nullptr);
    // Layouts place their items when a frame is prepared, so the sizes below are read only after a
    // grab.
    qml_.grab(QSize(400, 60));
    auto* first = root->property("first").value<QQuickItem*>();
    auto* second = root->property("second").value<QQuickItem*>();
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->height(), 50);
    // With spacing 0 the two tabs must fill the row exactly, with no gap and no overlap.
    EXPECT_EQ(first->width() + second->width(), 400);
    const QColor warning = ThemeRegistry::instance().color(u"SemiColorWarning");
    const auto underline = [](QQuickItem* tab) {
        return findItem(tab, u"underline"_s)->property("color").value<QColor>();
    };
    EXPECT_EQ(underline(first).rgba(), warning.rgba());
    // For an unchecked tab only the alpha counts; whatever colour lies under a zero alpha is not
    // seen.
    EXPECT_EQ(underline(second).alpha(), 0);
    second->setProperty("checked", true); // exclusive: the first lets go
    EXPECT_EQ(underline(first).alpha(), 0);
    EXPECT_EQ(underline(second).rgba(), warning.rgba());
}

TEST_F(ToastHostQmlTest, AHiddenTextBoxIsBlurredAndSharpAtOnceWhenShown)
{
    const QByteArray scene = R"(
import QtQuick
import Vexlane.Themes
Rectangle {
    width: 200; height: 40; color: "white"
    property alias hidden: box.hidden
    TextBox { id: box; anchors.fill: parent; text: "0x5f3a9c"; hidden: %1 }
})";
    // replace() changes the array it is called on, so each load works on a copy and the %1 in the
    // scene stays for the second one.
    ASSERT_NE(load(QByteArray(scene).replace("%1", "false")), nullptr);
    const QImage sharp = qml_.grab(QSize(200, 40));
    // A fresh scene that starts out hidden, so the blur must be there in its first grabbed frame
    // and not only after a change.
    QQuickItem* root = load(QByteArray(scene).replace("%1", "true"));
    ASSERT_NE(root, nullptr);
    const QImage blurred = qml_.grab(QSize(200, 40));
    EXPECT_NE(blurred, sharp);
    root->setProperty("hidden", false);
    // Compares every pixel with the scene that was never hidden, so a fade or a leftover of the
    // blur in this frame would fail.
    EXPECT_EQ(qml_.grab(QSize(200, 40)), sharp);
}

} // namespace
} // namespace vexlane
