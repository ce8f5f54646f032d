// The market tree row and the filter menu button in QML: what a row shows for each kind of
// node, the favourites menu that only market rows offer, and a menu opened under its button
// that marks its current entry.
#include <gtest/gtest.h>

#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include "app/QmlPaths.h"
#include "app/views/markets/FilterItems.h"
#include "app/views/markets/MarketNode.h"
#include "common/QmlHarness.h"
#include "common/TestSupport.h"
#include "stock/StockMarket.h"
#include "themes/ThemeRegistry.h"

namespace vexlane {
namespace {

using namespace Qt::StringLiterals;
using test::dec;

// The row's elements by object name, in the order the row places them.
const char* const kElements[] = {"Time", "LiveTime", "Icon", "Logo",    "Art",    "Globe", "Folder",
                                 "Flag", "StateDot", "Name", "Heading", "Volume", "Count"};

// Searches all levels below the row and gives null when nothing has that name.
QQuickItem* element(QObject* row, const char* name)
{
    return row->findChild<QQuickItem*>(QString::fromLatin1(name));
}

// An element the row did not create counts as hidden, just like one that is invisible. The result
// follows the order of kElements, so an expected list must use that order too: "Time", "Folder",
// "Name" and not "Name" first.
QStringList shownElements(QObject* row)
{
    QStringList shown{};
    for (const char* name : kElements) {
        QQuickItem* item = element(row, name);
        if (item && item->isVisible())
            shown.append(QString::fromLatin1(name));
    }
    return shown;
}

// Scene coordinates are what a simulated click on the window needs; the item's own coordinates
// would be off by its position.
QPoint treeCentreOf(const QQuickItem* item)
{
    return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
}

// Asks the theme at run time, so the expected colour follows the theme and is not fixed in the
// test.
QRgb themeRgb(const char* key)
{
    return ThemeRegistry::instance().color(QString::fromLatin1(key)).rgba();
}

StockMarketPtr stockMarket()
{
    return std::make_shared<StockMarket>();
}

// The members after `init` have defaults, so a case can stop at the list of elements. A null
// `textOf` skips the text check.
struct RowCase {
    const char* name;
    MarketNodeInit init;
    QStringList shown{};
    QString text{}; // of the element named in `textOf`
    const char* textOf = nullptr;
};

TEST(MarketTreeQml, RowShowsWhatItsNodeCallsFor)
{
    const QDateTime start(QDate(2024, 6, 1), QTime(15, 0), Qt::UTC);
    // Several cases give the node more than it should show. The flag case also has a sports id and
    // an icon, yet only the flag and the name appear. The timed event also has a start, but its
    // time element shows the detail text. A volume of 1250000 reads "$1.3M".
    const RowCase cases[] = {
        {"SportsLevelShowsTheGlobe",
         {.id = u"sports|all"_s, .displayName = u"Sports"_s, .icon = u"Trophy"_s, .count = 12},
         {u"Globe"_s, u"Name"_s, u"Count"_s},
         u"12"_s,
         "Count"},
        {"SportPictureOverIcon",
         {.displayName = u"Soccer"_s,
          .icon = u"Goal"_s,
          .iconPath = u"qrc:/Vexlane/App/assets/Sport/1.svg"_s},
         {u"Art"_s, u"Name"_s}},
        {"LineIconAlone",
         {.displayName = u"Politics"_s, .icon = u"Landmark"_s},
         {u"Icon"_s, u"Name"_s}},
        {"FlagOnly",
         {.id = u"sports|eng"_s,
          .displayName = u"England"_s,
          .icon = u"Goal"_s,
          .countryCode = u"gb"_s},
         {u"Flag"_s, u"Name"_s}},
        {"EventWithTime",
         {.displayName = u"Arsenal v Chelsea"_s,
          .detail = u"15:00"_s,
          .kind = MarketNodeKind::Event,
          .start = start},
         {u"Time"_s, u"Folder"_s, u"Name"_s},
         u"15:00"_s,
         "Time"},
        {"LiveEvent",
         {.displayName = u"Leeds v Fulham"_s,
          .detail = u"67'"_s,
          .kind = MarketNodeKind::Event,
          .inPlay = true},
         {u"LiveTime"_s, u"Folder"_s, u"Name"_s},
         u"67'"_s,
         "LiveTime"},
        {"GroupHeading",
         {.displayName = u"Goals"_s, .kind = MarketNodeKind::Group, .count = 2},
         {u"Heading"_s, u"Count"_s},
         u"Goals"_s,
         "Heading"},
        {"MarketWithStateAndVolume",
         {.displayName = u"Match Odds"_s,
          .market = stockMarket(),
          .kind = MarketNodeKind::Market,
          .state = StockMarketState::Suspended,
          .volume = dec("1250000")},
         {u"StateDot"_s, u"Name"_s, u"Volume"_s},
         u"$1.3M"_s,
         "Volume"},
        {"NameFromTheExchangeIsPlainText",
         {.displayName = u"<b>Home</b> & Away"_s},
         {u"Name"_s},
         u"<b>Home</b> & Away"_s,
         "Name"},
    };
    for (const RowCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Declared before the harness, so the scene, whose bindings read the node, is destroyed
        // first.
        MarketNode node(c.init);
        // A new harness for each case keeps its warnings apart from those of the other cases.
        test::QmlHarness qml;
        QObject* row =
            qml.load(qmlUrl(u"views/markets/MarketTreeRow"),
                     {{u"node"_s, QVariant::fromValue<QObject*>(&node)}, {u"depth"_s, 1}});
        ASSERT_NE(row, nullptr) << qml.warningText().toStdString();
        // Renders the row at its list size first, so that visibility is read from a row that has
        // been laid out.
        qml.grab(QSize(360, 26));
        EXPECT_EQ(shownElements(row), c.shown);
        if (c.textOf) {
            QQuickItem* text = element(row, c.textOf);
            ASSERT_NE(text, nullptr);
            EXPECT_EQ(text->property("text").toString(), c.text);
            // The text property returns the raw string even when markup is being rendered, so
            // comparing it would not notice "<b>" turning into bold. The format is what shows that
            // a name is drawn as it was written.
            EXPECT_EQ(text->property("textFormat").toInt(), int(Qt::PlainText));
        }
        // A broken binding in QML does not fail the load; it shows up as a warning, so the list
        // must be empty.
        EXPECT_TRUE(qml.warnings().isEmpty()) << qml.warningText().toStdString();
    }
}

TEST(MarketTreeQml, StateDotAndLiveTimeTakeTheirColours)
{
    // The colours are ARGB values with full alpha. Open is the state listed with both play flags:
    // 0xFF2EA043 in play, and the theme's price text colour before play. The suspended case is in
    // play too but keeps its own colour, so there the state outweighs the play flag.
    const struct {
        const char* name;
        StockMarketState state;
        bool inPlay;
        QRgb colour;
    } cases[] = {
        {"Closed", StockMarketState::Closed, false, 0xFFD13B3B},
        {"OpenInPlay", StockMarketState::Open, true, 0xFF2EA043},
        {"OpenBeforePlay", StockMarketState::Open, false, themeRgb("Ladder.PriceText")},
        {"Suspended", StockMarketState::Suspended, true, 0xFFE0A80F},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MarketNode node(MarketNodeInit{.displayName = u"Match Odds"_s,
                                       .detail = u"12'"_s,
                                       .market = stockMarket(),
                                       .kind = MarketNodeKind::Market,
                                       .inPlay = c.inPlay,
                                       .state = c.state});
        test::QmlHarness qml;
        QObject* row =
            qml.load(qmlUrl(u"views/markets/MarketTreeRow"),
                     {{u"node"_s, QVariant::fromValue<QObject*>(&node)}, {u"depth"_s, 0}});
        ASSERT_NE(row, nullptr) << qml.warningText().toStdString();
        EXPECT_EQ(element(row, "StateDot")->property("color").value<QColor>().rgba(), c.colour);
        // The live time belongs to nodes in play, so its colour is checked for those cases alone.
        if (c.inPlay) {
            EXPECT_EQ(element(row, "LiveTime")->property("color").value<QColor>().rgba(),
                      themeRgb("Ladder.GreenPos"));
        }
        EXPECT_TRUE(qml.warnings().isEmpty()) << qml.warningText().toStdString();
    }
}

// Both rows show the same node, so depth is the one thing that differs. Taking the difference
// cancels whatever fixed space comes before the name: three levels of 12 leave 36.
TEST(MarketTreeQml, RowsIndentTwelvePerLevel)
{
    MarketNode node(MarketNodeInit{.displayName = u"Soccer"_s});
    double nameX[2] = {};
    for (int depth : {0, 3}) {
        test::QmlHarness qml;
        QObject* row =
            qml.load(qmlUrl(u"views/markets/MarketTreeRow"),
                     {{u"node"_s, QVariant::fromValue<QObject*>(&node)}, {u"depth"_s, depth}});
        ASSERT_NE(row, nullptr) << qml.warningText().toStdString();
        qml.grab(QSize(360, 26));
        QQuickItem* name = element(row, "Name");
        // Depth 0 goes to slot 0 and depth 3 to slot 1. The position is taken in scene
        // coordinates, because an x relative to the parent could miss an indent applied further
        // up.
        nameX[depth ? 1 : 0] = name->mapToScene(QPointF(0, 0)).x();
    }
    EXPECT_DOUBLE_EQ(nameX[1] - nameX[0], 36.0);
}

// A right click offers the favourites entry on a market row and nothing on any other row;
// the entry runs the node's toggle.
TEST(MarketTreeQml, OnlyMarketRowsOpenTheFavouritesMenu)
{
    int toggles = 0;
    const struct {
        const char* name;
        MarketNodeKind kind;
        bool withMarket;
        bool opens;
    } cases[] = {
        {"Market", MarketNodeKind::Market, true, true},
        {"MarketKindWithoutAMarket", MarketNodeKind::Market, false, false},
        {"Event", MarketNodeKind::Event, false, false},
        {"Group", MarketNodeKind::Group, false, false},
        {"Type", MarketNodeKind::Type, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The counter is shared by all the cases, so it starts again at zero for each.
        toggles = 0;
        // The node is a favourite already, which is why the menu entry is expected to offer
        // removal.
        MarketNode node(MarketNodeInit{.displayName = u"Match Odds"_s,
                                       .market = c.withMarket ? stockMarket() : nullptr,
                                       .toggleFavourite = [&toggles] { ++toggles; },
                                       .kind = c.kind,
                                       .isFavourite = true});
        test::QmlHarness qml;
        // The row sits on a page 200 high, which leaves room below it for the menu to open inside
        // the window.
        QObject* row = qml.loadText(R"(
import QtQuick
import Vexlane.App
Item {
    id: page
    required property MarketNode node
    width: 360; height: 200
    MarketTreeRow { objectName: "Row"; width: 360; node: page.node; depth: 0 }
}
)",
                                    {{u"node"_s, QVariant::fromValue<QObject*>(&node)}});
        ASSERT_NE(row, nullptr) << qml.warningText().toStdString();
        qml.grab(QSize(360, 200));
        QQuickWindow* window = qml.window();
        auto* rowItem = row->findChild<QQuickItem*>(u"Row"_s);
        ASSERT_NE(rowItem, nullptr);
        QObject* menu = row->findChild<QObject*>(u"ContextMenu"_s);
        // The menu object must exist on each row, also where it may not open. Those cases are then
        // decided by its visibility and cannot pass merely because the lookup found nothing.
        ASSERT_NE(menu, nullptr);

        // The point lies inside the row, at half the height of 26 that the other tests render a
        // row with.
        QTest::mouseClick(window, Qt::RightButton, {}, QPoint(60, 13));
        EXPECT_EQ(menu->property("visible").toBool(), c.opens);
        if (c.opens) {
            auto* entry = menu->findChild<QQuickItem*>(u"FavouriteItem"_s);
            ASSERT_NE(entry, nullptr);
            EXPECT_EQ(entry->property("text").toString(), u"Remove from favourites"_s);
            // Renders again with the menu open, so that the entry has its final place before its
            // centre is worked out for the click.
            qml.grab(QSize(360, 200));
            QTest::mouseClick(window, Qt::LeftButton, {}, treeCentreOf(entry));
            // One click must run the node's function exactly once and close the menu.
            EXPECT_EQ(toggles, 1);
            EXPECT_FALSE(menu->property("visible").toBool());
        }
        EXPECT_TRUE(qml.warnings().isEmpty()) << qml.warningText().toStdString();
    }
}

// Gives each test a menu of three entries with value 1 current, plus a harness to show a button
// for it. The button reads the menu while the picks come back through the callbacks into `picked`,
// so a test can follow both directions.
class FilterMenuButtonTest : public ::testing::Test {
protected:
    FilterMenuButtonTest()
    {
        // The entries have no second callback; an empty function is accepted there.
        const auto pick = [this](int value) { picked.append(value); };
        // The current entry is the one with a label of its own, "2h", so the button text can be
        // told apart from the full name "Next 2 hours".
        filters = std::make_unique<FilterItems>(
            QList<FilterItem*>{new FilterItem(pick, {}, 0, u"Today"_s, u"CalendarDays"_s),
                               new FilterItem(pick, {}, 1, u"Next 2 hours"_s, u"Clock2"_s, u"2h"_s),
                               new FilterItem(pick, {}, 2, u"Tomorrow"_s, u"CalendarPlus"_s)},
            1);
    }

    QObject* load()
    {
        // The button is placed at 20, 10 and not in the corner, so that the check of the menu's
        // position would notice a menu opened at the window's origin.
        QObject* root =
            qml.loadText(R"(
import QtQuick
import Vexlane.App
Item {
    id: page
    required property FilterItems filters
    width: 320; height: 240
    FilterMenuButton { objectName: "Button"; x: 20; y: 10; filters: page.filters }
}
)",
                         {{u"filters"_s, QVariant::fromValue<QObject*>(filters.get())}});
        // A failed load returns null without rendering; each test then stops at its own assertion
        // and prints the warnings.
        if (root)
            qml.grab(QSize(320, 240));
        return root;
    }

    // The order of these members matters at the end: they are destroyed from the last to the
    // first, so the scene goes before the menu it shows, and the menu before the list its entries
    // write to.
    QList<int> picked;
    std::unique_ptr<FilterItems> filters;
    test::QmlHarness qml;
};

// A button given less than it asks for drops the icon first, then the chevron, then cuts its
// label: nothing of it is drawn past its right edge. Given enough again, it shows all whole.
TEST_F(FilterMenuButtonTest, ANarrowButtonKeepsItsLabelInside)
{
    filters->set(0); // "Today"
    QObject* root = load();
    ASSERT_NE(root, nullptr) << qml.warningText().toStdString();
    auto* button = root->findChild<QQuickItem*>(u"Button"_s);
    auto* icon = root->findChild<QQuickItem*>(u"CurrentIcon"_s);
    auto* name = root->findChild<QQuickItem*>(u"CurrentName"_s);
    auto* chevron = root->findChild<QQuickItem*>(u"Chevron"_s);
    ASSERT_TRUE(button && icon && name && chevron);
    // The width the button asks for when icon, label and chevron all fit. It is read before the
    // test sets any width and serves as the measure for the narrow and the restored case.
    const double wanted = button->implicitWidth();
    EXPECT_DOUBLE_EQ(name->width(), name->implicitWidth());
    EXPECT_TRUE(icon->isVisible());
    // Maps an item's right edge into the button's coordinates, so items at different nesting
    // levels can be compared with the same limit.
    const auto rightOf = [button](QQuickItem* item) {
        return item->mapToItem(button, QPointF(item->width(), 0)).x();
    };
    // 10 short: the icon's room holds the label whole beside the chevron; 30 wide: the label
    // alone, cut.
    for (const double width : {wanted - 10, 30.0}) {
        SCOPED_TRACE(width);
        button->setWidth(width);
        qml.grab(QSize(320, 240));
        EXPECT_FALSE(icon->isVisible());
        // The limit is the inner edge, before the right padding. The half pixel allows for
        // fractional text widths.
        const double inside = width - button->property("rightPadding").toDouble() + 0.5;
        EXPECT_LE(rightOf(name), inside);
        // Tells the two cases apart, which relies on the button asking for more than 40: otherwise
        // the width that is 10 short would end up in the branch for the cut label.
        if (width > 30) {
            EXPECT_DOUBLE_EQ(name->width(), name->implicitWidth());
            EXPECT_TRUE(chevron->isVisible());
            EXPECT_LE(rightOf(chevron), inside);
        } else {
            EXPECT_LT(name->width(), name->implicitWidth());
            EXPECT_FALSE(chevron->isVisible());
        }
    }
    // Going back to the full width shows that the hidden parts return and that the narrow layout
    // leaves nothing behind.
    button->setWidth(wanted);
    qml.grab(QSize(320, 240));
    EXPECT_TRUE(icon->isVisible());
    EXPECT_TRUE(chevron->isVisible());
    EXPECT_DOUBLE_EQ(name->width(), name->implicitWidth());
    EXPECT_TRUE(qml.warnings().isEmpty()) << qml.warningText().toStdString();
}

TEST_F(FilterMenuButtonTest, ShowsTheCurrentEntryInTheWarningColour)
{
    QObject* root = load();
    ASSERT_NE(root, nullptr) << qml.warningText().toStdString();
    auto* icon = root->findChild<QQuickItem*>(u"CurrentIcon"_s);
    auto* name = root->findChild<QQuickItem*>(u"CurrentName"_s);
    ASSERT_TRUE(icon && name);
    EXPECT_EQ(icon->property("kind").toString(), u"Clock2"_s);
    EXPECT_EQ(icon->property("color").value<QColor>().rgba(), themeRgb("SemiColorWarning"));
    // The short label is shown, not the entry's full name.
    EXPECT_EQ(name->property("text").toString(), u"2h"_s);

    filters->set(9); // a value no entry has: a blank button
    // No new frame is needed here: these properties follow the menu's signals directly.
    EXPECT_FALSE(icon->isVisible());
    EXPECT_EQ(name->property("text").toString(), QString());
    EXPECT_TRUE(qml.warnings().isEmpty()) << qml.warningText().toStdString();
}

TEST_F(FilterMenuButtonTest, OpensItsMenuUnderItAndPicksAnEntry)
{
    QObject* root = load();
    ASSERT_NE(root, nullptr) << qml.warningText().toStdString();
    auto* button = root->findChild<QQuickItem*>(u"Button"_s);
    ASSERT_NE(button, nullptr);
    // Looked up below the button, since the menu belongs to it, and found while still closed.
    QObject* menu = button->findChild<QObject*>(u"FilterMenu"_s);
    ASSERT_NE(menu, nullptr);

    QTest::mouseClick(qml.window(), Qt::LeftButton, {}, treeCentreOf(button));
    ASSERT_TRUE(menu->property("visible").toBool());
    // Renders with the menu open, so that its entries are laid out before their positions are
    // used.
    qml.grab(QSize(320, 240));
    EXPECT_EQ(menu->property("count").toInt(), 3);
    QQuickItem* entries[3] = {};
    for (int i = 0; i < 3; ++i) {
        // Called by name because the class behind a Qt Quick Controls menu is not part of the
        // public C++ interface. The pointers start as null, so a call that fails is caught by the
        // assertion that follows.
        QMetaObject::invokeMethod(menu, "itemAt", Q_RETURN_ARG(QQuickItem*, entries[i]),
                                  Q_ARG(int, i));
        ASSERT_NE(entries[i], nullptr);
    }
    // Under the button, left edges aligned.
    const QPointF buttonCorner = button->mapToScene(QPointF(0, button->height()));
    // The menu is a popup and not an item, so it cannot be mapped to the scene itself. Its
    // background item stands for its outline.
    const QQuickItem* background = menu->property("background").value<QQuickItem*>();
    ASSERT_NE(background, nullptr);
    const QPointF menuOrigin = background->mapToScene(QPointF(0, 0));
    EXPECT_DOUBLE_EQ(menuOrigin.x(), buttonCorner.x());
    // Vertically one pixel either way is accepted, while the left edges must match exactly.
    EXPECT_NEAR(menuOrigin.y(), buttonCorner.y(), 1.0);

    // Only the current entry's icon takes the warning colour.
    const auto selectedIcon = [](QQuickItem* entry) {
        // Each entry is expected to have this icon; what tells the current one apart is whether it
        // is visible.
        return entry->findChild<QQuickItem*>(u"SelectedIcon"_s);
    };
    EXPECT_FALSE(selectedIcon(entries[0])->isVisible());
    EXPECT_TRUE(selectedIcon(entries[1])->isVisible());
    EXPECT_EQ(selectedIcon(entries[1])->property("color").value<QColor>().rgba(),
              themeRgb("SemiColorWarning"));
    EXPECT_EQ(entries[2]->property("text").toString(), u"Tomorrow"_s);

    // One click has to do it all: report 2 once, move the menu's value, change the button's text
    // and close the menu. "Tomorrow" has no label, so the button shows its name.
    QTest::mouseClick(qml.window(), Qt::LeftButton, {}, treeCentreOf(entries[2]));
    EXPECT_EQ(picked, QList<int>{2});
    EXPECT_EQ(filters->value(), 2);
    auto* name = root->findChild<QQuickItem*>(u"CurrentName"_s);
    EXPECT_EQ(name->property("text").toString(), u"Tomorrow"_s);
    EXPECT_FALSE(menu->property("visible").toBool());

    // Opened again, the mark has moved to the picked entry.
    QTest::mouseClick(qml.window(), Qt::LeftButton, {}, treeCentreOf(button));
    // The click that picked an entry closed the menu, so this second click on the button must open
    // it again. The marks are then read from the entries fetched earlier.
    ASSERT_TRUE(menu->property("visible").toBool());
    EXPECT_TRUE(selectedIcon(entries[2])->isVisible());
    EXPECT_FALSE(selectedIcon(entries[1])->isVisible());
    EXPECT_TRUE(qml.warnings().isEmpty()) << qml.warningText().toStdString();
}

} // namespace
} // namespace vexlane
