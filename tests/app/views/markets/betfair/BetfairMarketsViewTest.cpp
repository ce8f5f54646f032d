// The Betfair Markets page offscreen: the rows of every node kind and state, and the page
// over the browser on a fake adapter: what the cards enable and show while loading and
// without groups, the search toggle both ways, the busy strip's row, the empty text, the
// menu faces, double taps, the score refresh following the page on and off screen, hidden
// nodes and expansion both ways.
#include <gtest/gtest.h>

#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include "BetfairBrowseSample.h"
#include "FakeBetfairBrowse.h"
#include "app/QmlPaths.h"
#include "app/localization/Loc.h"
#include "app/mvvm/RelayCommand.h"
#include "app/services/IMarketOpener.h"
#include "app/views/markets/BetfairNode.h"
#include "app/views/markets/betfair/BetfairLabels.h"
#include "app/views/markets/betfair/BetfairMarketsViewModel.h"
#include "base/async/Clock.h"
#include "common/QmlHarness.h"
#include "common/TestSupport.h"
#include "themes/ThemeRegistry.h"

namespace vexlane {
namespace {

using namespace Qt::StringLiterals;
using test::BrowseCall;

// The expected colour is looked up when the test runs, for the variant active at that moment, so
// colour checks compare theme keys and hold no fixed RGB values that a palette change would break.
QColor themeColor(const char* key)
{
    return ThemeRegistry::instance().color(QString::fromLatin1(key),
                                           ThemeRegistry::instance().variant());
}

// Searches all descendants of `root` by object name, not just its direct children. A missing part
// is recorded as a non-fatal failure and null comes back, so a caller that uses the result at once
// relies on the name being present in the QML.
QQuickItem* viewPart(QObject* root, const char* name)
{
    // A null `root`, as after a failed load, ends in the same reported failure instead of a null
    // dereference.
    auto* item = root ? root->findChild<QQuickItem*>(QString::fromLatin1(name)) : nullptr;
    EXPECT_NE(item, nullptr) << name;
    return item;
}

/// The text of the hint `item` shows under the pointer.
QString hint(QQuickItem* item)
{
    // The hint is looked up inside the item itself, so each part with a tooltip needs its own
    // descendant named "Hint". Without one the failure is recorded and the text comes back empty.
    QObject* tip = item ? item->findChild<QObject*>(u"Hint"_s) : nullptr;
    EXPECT_NE(tip, nullptr);
    return tip ? tip->property("text").toString() : QString();
}

// ---- the row of one node ----

class BetfairTreeRowTest : public ::testing::Test {
protected:
    static constexpr QSize kSize{360, 24};

    /// A node of `kind` named `name`, kept by the test.
    BetfairNode& node(BetfairNodeKind kind, const QString& name = u"Arsenal v Chelsea"_s)
    {
        // Parented to `m_nodes`, so a test can make several nodes and never deletes one itself.
        auto* made = new BetfairNode(&m_nodes);
        made->kind = kind;
        made->name = name;
        return *made;
    }

    /// Draws the row of `n`; null when it did not load.
    QObject* show(BetfairNode& n)
    {
        // Each call replaces `m_root`, so at() and shown() look into the row loaded last. The grab
        // that follows lays the row out at its fixed size before a test reads widths or positions.
        m_root = qml.load(qmlUrl(u"views/markets/betfair/BetfairTreeRow"),
                          {{u"node"_s, QVariant::fromValue<QObject*>(&n)}});
        EXPECT_NE(m_root, nullptr) << qml.warningText().toStdString();
        qml.grab(kSize);
        return m_root;
    }
    QQuickItem* at(const char* name) { return viewPart(m_root, name); }
    // isVisible() is the effective state: a part also counts as hidden when one of its ancestors
    // is hidden.
    bool shown(const char* name) { return at(name)->isVisible(); }
    // Called after a node changes and before widths or positions are read. Texts, colours and
    // visibility are read without it, straight after the setter.
    void relayout() { qml.grab(kSize); }

    test::QmlHarness qml;
    QObject m_nodes;
    QObject* m_root = nullptr;
};

TEST_F(BetfairTreeRowTest, PictureIconAndFlagFollowWhatTheNodeCarries)
{
    // A missing picture would turn into an empty path and quietly change what the cases below
    // mean, so the test stops here unless both lookups give something.
    const QString art = BetfairLabels::art(u"1"_s, u"Soccer"_s).value_or(QString());
    const QString flag = BetfairLabels::flag(u"GB"_s).value_or(QString());
    ASSERT_FALSE(art.isEmpty());
    ASSERT_FALSE(flag.isEmpty());
    // The first three flags say what the node carries, the last three what the row shows. Picture
    // and flag show whenever they are set. The icon is a fallback, shown only when neither is
    // there: with icon and flag set, only the flag appears.
    struct Case {
        const char* name;
        bool art, icon, flag;
        bool showArt, showIcon, showFlag;
    };
    const Case cases[] = {
        {"PictureAndIcon", true, true, false, true, false, false},
        {"IconAlone", false, true, false, false, true, false},
        {"FlagAndIcon", false, true, true, false, false, true},
        {"PictureAndFlag", true, false, true, true, false, true},
        {"Neither", false, false, false, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BetfairNode& n = node(BetfairNodeKind::Sport, u"Soccer"_s);
        // These are plain fields without a setter, so they are filled in before show() loads the
        // row. A part that is not set keeps the node's default.
        if (c.art)
            n.artPath = art;
        if (c.icon)
            n.icon = u"Trophy"_s;
        if (c.flag)
            n.flagPath = flag;
        ASSERT_NE(show(n), nullptr);
        EXPECT_EQ(shown("Art"), c.showArt);
        EXPECT_EQ(shown("Icon"), c.showIcon);
        EXPECT_EQ(shown("Flag"), c.showFlag);
        if (c.showArt && c.showFlag) {
            // Only the PictureAndFlag case gets here, the one case where both stand in the row
            // together.
            EXPECT_LT(at("Art")->x(), at("Flag")->x()); // picture first
        }
        EXPECT_FALSE(shown("Dot"));
        EXPECT_TRUE(qml.warnings().isEmpty()) << qml.warningText().toStdString();
    }
}

TEST_F(BetfairTreeRowTest, OnlyMarketRowsCarryADotFilledWhileLive)
{
    // `filled` matters only where `dot` is true. LiveEvent is the telling case: being in play is
    // not enough for a dot, the node must also be a market.
    struct Case {
        const char* name;
        BetfairNodeKind kind;
        bool live;
        bool dot, filled;
    };
    const Case cases[] = {
        {"LiveMarket", BetfairNodeKind::Market, true, true, true},
        {"IdleMarket", BetfairNodeKind::Market, false, true, false},
        {"LiveEvent", BetfairNodeKind::Event, true, false, false},
        {"Sport", BetfairNodeKind::Sport, false, false, false},
        {"Country", BetfairNodeKind::Country, false, false, false},
        {"Race", BetfairNodeKind::Race, false, false, false},
        {"Placeholder", BetfairNodeKind::Placeholder, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BetfairNode& n = node(c.kind);
        n.setIsLive(c.live);
        ASSERT_NE(show(n), nullptr);
        EXPECT_EQ(shown("Dot"), c.dot);
        // Rows without a dot have no live or idle face worth checking.
        if (!c.dot)
            continue;
        EXPECT_EQ(shown("LiveDot"), c.filled);
        EXPECT_EQ(shown("IdleDot"), !c.filled);
        EXPECT_EQ(at("LiveDot")->property("color").value<QColor>(), themeColor("Ladder.GreenPos"));
        // The idle dot is recognised by its outline, the live one by its fill. `border` is a
        // grouped property, so its colour is read through the object it returns.
        EXPECT_EQ(at("IdleDot")->property("border").value<QObject*>()->property("color")
                      .value<QColor>(),
                  themeColor("SemiColorText3"));
        // The dot follows the in-play flag as it changes.
        n.setIsLive(!c.live);
        EXPECT_EQ(shown("LiveDot"), !c.filled);
        EXPECT_EQ(shown("IdleDot"), c.filled);
    }
}

TEST_F(BetfairTreeRowTest, ClockTakesThePlaceOfTheStartTimeUntilItGoes)
{
    BetfairNode& n = node(BetfairNodeKind::Event);
    // The start time is a plain field and has to be there before the row loads; the clock and the
    // in-play flag have setters and are changed under the loaded row.
    n.detail = u"15:30"_s;
    ASSERT_NE(show(n), nullptr);
    EXPECT_TRUE(shown("Detail"));
    EXPECT_FALSE(shown("Clock"));
    EXPECT_EQ(at("Detail")->property("text").toString(), u"15:30"_s);
    EXPECT_EQ(at("Detail")->property("color").value<QColor>(), themeColor("SemiColorText1"));
    EXPECT_EQ(at("Name")->property("color").value<QColor>(), themeColor("SemiColorText0"));

    n.setIsLive(true); // live: name and start time turn green
    EXPECT_EQ(at("Detail")->property("color").value<QColor>(), themeColor("Ladder.GreenPos"));
    EXPECT_EQ(at("Name")->property("color").value<QColor>(), themeColor("Ladder.GreenPos"));

    // A clock that is set hides the start time even though `detail` still holds 15:30. That is why
    // clearing the clock at the end brings the start time back without setting it again.
    n.setClock(u"67'"_s);
    EXPECT_TRUE(shown("Clock"));
    EXPECT_FALSE(shown("Detail"));
    EXPECT_EQ(at("Clock")->property("text").toString(), u"67'"_s);
    EXPECT_EQ(at("Clock")->property("color").value<QColor>(), themeColor("Ladder.GreenPos"));
    EXPECT_EQ(at("Clock")->property("font").value<QFont>().weight(), QFont::Bold);

    // Stopping and restarting changes the colour from green to danger and back, while the clock
    // text stays as it was.
    n.setClockStopped(true);
    EXPECT_EQ(at("Clock")->property("color").value<QColor>(), themeColor("SemiColorDanger"));
    n.setClockStopped(false);
    EXPECT_EQ(at("Clock")->property("color").value<QColor>(), themeColor("Ladder.GreenPos"));

    n.setClock(std::nullopt);
    EXPECT_FALSE(shown("Clock"));
    EXPECT_TRUE(shown("Detail"));
    EXPECT_TRUE(qml.warnings().isEmpty()) << qml.warningText().toStdString();
}

TEST_F(BetfairTreeRowTest, EmptyTextsCountAsPresentAndTheColumnsKeepTheirWidths)
{
    BetfairNode& n = node(BetfairNodeKind::Event);
    // An empty string is a value here, unlike an unset one: the part is shown and simply draws
    // nothing. The clock and the score below follow the same rule, and only std::nullopt hides
    // them.
    n.detail = QString(u""_s);
    ASSERT_NE(show(n), nullptr);
    EXPECT_TRUE(shown("Detail")); // present though empty
    EXPECT_FALSE(shown("Score"));
    EXPECT_TRUE(shown("Volume"));
    EXPECT_EQ(at("Volume")->width(), 44); // no volume text: the column stays
    // Measured while there is no score, as the width the name has to return to at the end.
    const qreal nameWithoutScore = at("Name")->width();

    n.setClock(u""_s);
    n.setScoreText(u""_s);
    relayout();
    EXPECT_TRUE(shown("Clock"));
    EXPECT_FALSE(shown("Detail")); // an empty clock still hides the start time
    EXPECT_TRUE(shown("Score"));
    EXPECT_EQ(at("Score")->width(), 48);
    // The name gives up more than the 48 pixels of the score column, so the gap beside the column
    // counts too. With an empty score text the room is taken all the same, which keeps the columns
    // of different rows in line.
    EXPECT_LT(at("Name")->width(), nameWithoutScore - 48);
    EXPECT_LT(at("Score")->x(), at("Volume")->x()); // the score stands left of the volume

    n.setScoreText(u"2 - 1"_s);
    n.setVolumeText(u"£1.3M"_s);
    relayout();
    EXPECT_EQ(at("Score")->property("text").toString(), u"2 - 1"_s);
    EXPECT_EQ(at("Score")->property("color").value<QColor>(), themeColor("SemiColorDanger"));
    EXPECT_EQ(at("Score")->property("font").value<QFont>().weight(), QFont::Bold);
    // Real texts leave both columns at the widths they had when empty, 48 and 44, so scores and
    // volumes arriving later do not shift the row.
    EXPECT_EQ(at("Score")->width(), 48);
    EXPECT_EQ(at("Volume")->property("text").toString(), u"£1.3M"_s);
    EXPECT_EQ(at("Volume")->width(), 44);
    EXPECT_EQ(at("Volume")->x() + 44, at("Volume")->parentItem()->width()); // at the right edge
    EXPECT_EQ(hint(at("Volume")), u"Matched on this market"_s);

    n.setScoreText(std::nullopt);
    relayout();
    EXPECT_FALSE(shown("Score"));
    // The clock is still an empty string here while the start time is hidden, so the equal width
    // also shows that swapping one for the other costs the name nothing.
    EXPECT_EQ(at("Name")->width(), nameWithoutScore); // no score: the column takes no room
    EXPECT_TRUE(qml.warnings().isEmpty()) << qml.warningText().toStdString();
}

TEST_F(BetfairTreeRowTest, NamesAreCutWithTheWholeNameAsHintAndThePlaceholderIsGreyItalic)
{
    const QString longName =
        u"Manchester United Under 21 v Wolverhampton Wanderers Under 21 (Premier League Cup)"_s;
    BetfairNode& event = node(BetfairNodeKind::Event, longName);
    ASSERT_NE(show(event), nullptr);
    // `truncated` is true only when the text really did not fit, so the sample name must stay too
    // long for a row 360 pixels wide.
    EXPECT_TRUE(at("Name")->property("truncated").toBool());
    EXPECT_EQ(hint(at("Name")), longName);
    // Plain text keeps a name containing markup characters from being drawn as rich text.
    EXPECT_EQ(at("Name")->property("textFormat").toInt(), int(Qt::PlainText));
    EXPECT_FALSE(at("Name")->property("font").value<QFont>().italic());

    BetfairNode& loading = node(BetfairNodeKind::Placeholder, u"Loading…"_s);
    ASSERT_NE(show(loading), nullptr);
    EXPECT_EQ(at("Name")->property("text").toString(), u"Loading…"_s);
    EXPECT_TRUE(at("Name")->property("font").value<QFont>().italic());
    EXPECT_EQ(at("Name")->property("color").value<QColor>(), themeColor("SemiColorText3"));
    // Volume is left out of this list because its column stays visible on every kind of row; for a
    // placeholder it is only checked to be empty.
    for (const char* hidden : {"Art", "Icon", "Flag", "Dot", "Clock", "Detail", "Score"})
        EXPECT_FALSE(shown(hidden)) << hidden;
    EXPECT_EQ(at("Volume")->property("text").toString(), QString());
    EXPECT_TRUE(qml.warnings().isEmpty()) << qml.warningText().toStdString();
}

// ---- the page ----

/// An opener that keeps the ids of the markets it was asked to open.
class CountingOpener final : public IMarketOpener {
public:
    // A null market is recorded as an empty id, so the length of `opened` still counts every
    // request made through this method.
    QCoro::Task<bool> openAsync(StockMarketPtr market, bool, INotificationShow*) override
    {
        opened.append(market ? market->id : QString());
        co_return true;
    }
    // The remaining methods give fixed answers and record nothing, so `opened` speaks for
    // openAsync alone.
    QCoro::Task<bool> openByIdAsync(QString, bool, INotificationShow*) override { co_return false; }
    QCoro::Task<StockMarketPtr> fetchAsync(QString) override { co_return StockMarketPtr(); }
    bool opening() const override { return false; }

    QStringList opened;
};

class BetfairMarketsViewTest : public ::testing::Test {
protected:
    static constexpr QSize kSize{420, 640};

    // Only the data is prepared here. The page starts in open(), which lets a test change
    // settings, hold a call or empty the sports before the first load begins.
    BetfairMarketsViewTest()
    {
        browse.activate(StockType::Betfair);
        fake = browse.betfair;
        // The sample is built around the fake clock's time, so start times and in-play states do
        // not depend on the day the test runs.
        test::fillBrowseSample(*fake, clock.utcNow());
    }
    ~BetfairMarketsViewTest() override
    {
        // With the page gone, the work still pending is settled while the view model, the clock
        // and the fake browser all exist.
        qml.reset(); // the page lets go of the browser first
        FakeClock::settle();
    }

    /// Makes the browser and shows its page, which starts the first load.
    void open()
    {
        vm = std::make_unique<BetfairMarketsViewModel>(browse.session, settings, opener,
                                                       Loc::instance(), clock, Logger(u"Test"_s),
                                                       nullptr);
        page = qml->load(qmlUrl(u"views/markets/betfair/BetfairMarketsView"),
                         {{u"viewModel"_s, QVariant::fromValue<QObject*>(vm.get())}});
        // A fatal assertion inside a helper leaves only the helper, and the calling test carries
        // on. The same holds for settle(), expand(), click() and doubleTap().
        ASSERT_NE(page, nullptr) << qml->warningText().toStdString();
        draw();
    }
    /// Runs the loads started so far to their end and lays the page out again.
    void settle()
    {
        FakeClock::settle();
        // Work is settled before and after the wait, so steps that follow the end of a load are
        // done as well before the page is drawn. A test that holds a call uses draw() until it
        // releases the call.
        ASSERT_TRUE(test::spinUntil([&] { return !vm->isLoading(); }));
        FakeClock::settle();
        draw();
    }
    void draw() { qml->grab(kSize); }

    QQuickItem* at(const char* name) { return viewPart(page, name); }
    QQuickItem* tree() { return at("MarketsTree"); }
    /// The delegate drawing `node`'s row; null when it has none.
    QQuickItem* rowOf(const BetfairNode* node)
    {
        // A negative row means the node is not listed, for instance because it or a parent is
        // hidden or collapsed.
        const int row = vm->rows()->rowOf(node);
        if (row < 0)
            return nullptr;
        QQuickItem* item = nullptr;
        // A list view creates delegates only around its visible part, so a listed node scrolled
        // far away can still give null.
        QMetaObject::invokeMethod(tree(), "itemAtIndex", Q_RETURN_ARG(QQuickItem*, item),
                                  Q_ARG(int, row));
        return item;
    }
    // Looks only at direct children and compares the whole name, so the parent has to be expanded
    // and loaded first.
    BetfairNode* child(const BetfairNode* parent, const QString& name)
    {
        for (BetfairNode* n : parent->nodes()) {
            if (n->name == name)
                return n;
        }
        ADD_FAILURE() << "no node " << name.toStdString();
        return nullptr;
    }
    void expand(BetfairNode* node)
    {
        ASSERT_NE(node, nullptr);
        node->setIsExpanded(true);
        settle();
    }
    // `at` is in the item's own coordinates; a negative x, as in the default, stands for the
    // centre.
    void doubleTap(QQuickItem* item, QPointF at = {-1, -1})
    {
        ASSERT_NE(item, nullptr);
        if (at.x() < 0)
            at = QPointF(item->width() / 2, item->height() / 2);
        // The event goes to the window at a scene position, not to the item, so whatever lies
        // under that point receives it, as with a real pointer.
        QTest::mouseDClick(qml->window(), Qt::LeftButton, {}, item->mapToScene(at).toPoint());
        FakeClock::settle();
    }
    // Draws afterwards but does not wait for loads; a click that starts one needs settle() after
    // it.
    void click(QQuickItem* item)
    {
        ASSERT_NE(item, nullptr);
        QTest::mouseClick(qml->window(), Qt::LeftButton, {},
                          item->mapToScene(QPointF(item->width() / 2, item->height() / 2))
                              .toPoint());
        draw();
    }
    // Finds the entry by its type number, not its position, and chooses it through the entry
    // itself, so no popup has to be opened.
    static void pick(FilterItems* menu, int value)
    {
        for (FilterItem* item : menu->entries()) {
            if (item->type() == value) {
                item->set(QVariant(value));
                return;
            }
        }
        ADD_FAILURE() << "no entry " << value;
    }
    void expectNoWarnings()
    {
        EXPECT_TRUE(qml->warnings().isEmpty()) << qml->warningText().toStdString();
    }

    // Members are destroyed in reverse order: the harness with its page first, then the view
    // model, then the opener, settings, session and clock it was built with. Keep `vm` below those
    // and above `qml`.
    ScopedLogCapture logs;
    FakeClock clock{QDateTime(QDate(2026, 3, 10), QTime(12, 0), Qt::UTC)};
    test::BrowseSession browse;
    std::shared_ptr<test::FakeBetfairBrowse> fake;
    test::MemorySettings settings;
    CountingOpener opener;
    std::unique_ptr<BetfairMarketsViewModel> vm;
    std::unique_ptr<test::QmlHarness> qml = std::make_unique<test::QmlHarness>();
    QObject* page = nullptr;
};

TEST_F(BetfairMarketsViewTest, LoadingDisablesReloadAndTheFiltersButNotSearchOrTree)
{
    // Has to be set before open() so that the page starts with its search row showing; the offsets
    // further down count that row.
    settings.record.betfairSearch = true;
    // Holding the call before the page starts keeps the first load unfinished, so the loading
    // state can be checked at leisure.
    fake->hold(BrowseCall::Sports);
    open();
    ASSERT_TRUE(vm->isLoading());
    struct Case {
        const char* part;
        bool loading, loaded;
    };
    // Loaded with all sports chosen: no groups, so only the group menu stays off.
    const Case cases[] = {
        {"ReloadButton", false, true},      {"SportMenuButton", false, true},
        {"GroupMenuButton", false, false},  {"PeriodMenuButton", false, true},
        {"InPlayMenuButton", false, true},  {"TurnMenuButton", false, true},
        {"VolumeMenuButton", false, true},  {"SearchToggle", true, true},
        {"SearchBox", true, true},          {"MarketsTree", true, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(at(c.part)->isEnabled(), c.loading) << "loading: " << c.part;
    EXPECT_TRUE(at("BusyBar")->isVisible());
    EXPECT_FALSE(at("EmptyText")->isVisible()); // nothing is empty while it loads

    fake->release(BrowseCall::Sports);
    settle();
    ASSERT_FALSE(vm->hasGroups());
    for (const Case& c : cases)
        EXPECT_EQ(at(c.part)->isEnabled(), c.loaded) << "loaded: " << c.part;
    EXPECT_FALSE(at("BusyBar")->isVisible());
    // The hidden strip keeps its 4-pixel row above the tree.
    EXPECT_EQ(at("BusyRow")->height(), 4);
    // With the 30-pixel search row showing, the strip starts at 40 + 34 + 30 = 104 and the tree 4
    // pixels lower, at 108. Keeping that row when the strip is hidden stops the tree from jumping
    // at each load.
    EXPECT_EQ(at("BusyRow")->y(), 40 + 34 + 30);
    EXPECT_EQ(tree()->parentItem()->y(), 40 + 34 + 30 + 4);

    pick(vm->sportFilters(), 1); // soccer has a competition to choose
    settle();
    ASSERT_TRUE(vm->hasGroups());
    EXPECT_TRUE(at("GroupMenuButton")->isEnabled());
    EXPECT_TRUE(at("SportMenuButton")->isEnabled());
    expectNoWarnings();
}

TEST_F(BetfairMarketsViewTest, TheEmptyTextShowsWhileThereIsNothingToList)
{
    // Emptied before open(), so the first load succeeds and simply finds nothing.
    fake->sports.clear();
    open();
    settle();
    ASSERT_TRUE(vm->isEmpty());
    EXPECT_TRUE(at("EmptyText")->isVisible());
    EXPECT_EQ(at("EmptyText")->property("text").toString(), u"No markets for these filters"_s);
    // Both centres are compared in the coordinates of the tree's parent, with one pixel of
    // tolerance for rounding.
    const QRectF area(QPointF(), tree()->parentItem()->size());
    const QPointF centre = at("EmptyText")->mapToItem(
        tree()->parentItem(), QPointF(at("EmptyText")->width() / 2, at("EmptyText")->height() / 2));
    EXPECT_NEAR(centre.x(), area.center().x(), 1);
    EXPECT_NEAR(centre.y(), area.center().y(), 1);

    test::fillBrowseSample(*fake, clock.utcNow());
    vm->refreshCommand()->execute();
    settle();
    EXPECT_FALSE(vm->isEmpty());
    EXPECT_FALSE(at("EmptyText")->isVisible());
    expectNoWarnings();
}

TEST_F(BetfairMarketsViewTest, TheSearchToggleAndTheSearchBoxFollowTheBrowserBothWays)
{
    open();
    settle();
    EXPECT_FALSE(at("SearchCard")->isVisible());
    EXPECT_EQ(at("BusyRow")->y(), 40 + 34); // the hidden search row takes no height
    EXPECT_EQ(hint(at("SearchToggle")), u"Search"_s);
    EXPECT_EQ(hint(at("ReloadButton")), u"Reload"_s);
    EXPECT_EQ(at("SearchBox")->property("placeholderText").toString(), u"Search"_s);

    click(at("SearchToggle"));
    EXPECT_TRUE(vm->showSearch());
    EXPECT_TRUE(at("SearchToggle")->property("checked").toBool());
    EXPECT_TRUE(at("SearchCard")->isVisible());
    EXPECT_EQ(at("BusyRow")->y(), 40 + 34 + 30);

    // Typing filters the tree; the browser's own change comes back into the box.
    QQuickItem* box = at("SearchBox");
    // Key events sent to the window go to the item with focus, so without this the typed letters
    // would not reach the box.
    box->forceActiveFocus();
    for (const char key : {'t', 'e', 'n', 'n'})
        QTest::keyClick(qml->window(), key);
    EXPECT_EQ(vm->searchText(), u"tenn"_s);
    draw();
    // Of the three sports only Tennis matches "tenn".
    EXPECT_EQ(tree()->property("count").toInt(), 1);
    vm->setSearchText(u"soc"_s);
    EXPECT_EQ(box->property("text").toString(), u"soc"_s);
    // Getting "so" from "soc" shows that the key edits the text the browser put in, not the "tenn"
    // typed earlier.
    QTest::keyClick(qml->window(), Qt::Key_Backspace);
    EXPECT_EQ(vm->searchText(), u"so"_s);
    // The box's clear button empties it without an edit signal: the search still follows.
    QMetaObject::invokeMethod(box, "clear");
    EXPECT_EQ(vm->searchText(), QString());
    draw();
    EXPECT_EQ(tree()->property("count").toInt(), 3);
    // Typing once more after the clear shows that the box and the browser are still linked.
    QTest::keyClick(qml->window(), 'h');
    EXPECT_EQ(vm->searchText(), u"h"_s);

    vm->setShowSearch(false); // hiding the box clears the search
    draw();
    EXPECT_FALSE(at("SearchToggle")->property("checked").toBool());
    EXPECT_FALSE(at("SearchCard")->isVisible());
    EXPECT_EQ(box->property("text").toString(), QString());
    EXPECT_EQ(at("BusyRow")->y(), 40 + 34);

    vm->setShowSearch(true);
    EXPECT_TRUE(at("SearchToggle")->property("checked").toBool());
    // The toggle was last switched by the browser, so this click shows that it still acts from the
    // current state and turns the search off.
    click(at("SearchToggle"));
    EXPECT_FALSE(vm->showSearch());
    expectNoWarnings();
}

TEST_F(BetfairMarketsViewTest, EachMenuButtonShowsItsCurrentChoice)
{
    open();
    settle();
    struct Case {
        const char* button;
        FilterItems* menu;
    };
    const Case cases[] = {
        {"SportMenuButton", vm->sportFilters()},   {"GroupMenuButton", vm->groupFilters()},
        {"PeriodMenuButton", vm->periodFilters()}, {"InPlayMenuButton", vm->inPlayFilters()},
        {"TurnMenuButton", vm->turnFilters()},     {"VolumeMenuButton", vm->volumeFilters()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        QQuickItem* button = at(c.button);
        // Guards the comparisons below, which two empty texts would also pass.
        ASSERT_FALSE(c.menu->name().isEmpty());
        EXPECT_EQ(viewPart(button, "CurrentName")->property("text").toString(), c.menu->name());
        EXPECT_EQ(hint(button), c.menu->name());
        // Another choice: face and hint follow it.
        FilterItem* other = c.menu->entries().constLast();
        pick(c.menu, other->type());
        settle();
        EXPECT_EQ(viewPart(button, "CurrentName")->property("text").toString(), other->label());
        EXPECT_EQ(viewPart(button, "CurrentIcon")->property("kind").toString(), other->icon());
        EXPECT_EQ(hint(button), other->label());
    }
    expectNoWarnings();
}

TEST_F(BetfairMarketsViewTest, ADoubleTapOpensMarketRowsOnly)
{
    open();
    settle();
    BetfairNode* root = vm->root();
    BetfairNode* soccer = child(root, u"Soccer"_s);
    expand(soccer);
    BetfairNode* match = child(soccer, u"Arsenal v Chelsea"_s);
    expand(match);
    BetfairNode* racing = child(root, u"Horse Racing"_s);
    expand(racing);
    BetfairNode* britain = child(racing, u"United Kingdom"_s);
    expand(britain);
    BetfairNode* race = britain->nodeAt(0);
    ASSERT_NE(race, nullptr);
    ASSERT_EQ(race->kind, BetfairNodeKind::Race);
    BetfairNode* tennis = child(root, u"Tennis"_s);
    // Held only now, after the other branches have loaded, so tennis alone is left waiting.
    fake->hold(BrowseCall::Events); // tennis stays loading: its placeholder row shows
    tennis->setIsExpanded(true);
    draw();
    BetfairNode* placeholder = tennis->nodeAt(0);
    ASSERT_TRUE(placeholder && placeholder->isLoading());
    BetfairNode* matchOdds = child(match, u"Match Odds"_s);

    struct Case {
        const char* name;
        BetfairNode* node;
        const char* part; // where in the row the tap lands
        int opened;
    };
    // The order matters. The double tap on the event's expander has to leave the event open,
    // because the market rows tapped next lie under it; if it were closed, rowOf() would give null
    // and the test would stop.
    const Case cases[] = {
        {"Sport", soccer, "Name", 0},
        {"Country", britain, "Name", 0},
        {"Race", race, "Name", 0},
        {"Event", match, "Name", 0},
        {"Placeholder", placeholder, "Name", 0},
        {"ExpanderOfAnEvent", match, "Expander", 0},
        {"Market", matchOdds, "Name", 1},
        {"MarketVolume", matchOdds, "Volume", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        opener.opened.clear();
        QQuickItem* row = rowOf(c.node);
        ASSERT_NE(row, nullptr);
        doubleTap(viewPart(row, c.part));
        EXPECT_EQ(opener.opened.size(), c.opened);
        if (c.opened) {
            EXPECT_EQ(opener.opened.constFirst(), u"1.101"_s);
        }
    }

    // Empty space under the last row.
    opener.opened.clear();
    // The tap lands 20 pixels below the content, and the assertion asks for 30 pixels of free
    // height, so the point is inside the tree but on no row.
    const qreal contentBottom = tree()->property("contentHeight").toReal() + 10;
    ASSERT_LT(contentBottom + 20, tree()->height());
    doubleTap(tree(), QPointF(tree()->width() / 2, contentBottom + 10));
    EXPECT_TRUE(opener.opened.isEmpty());
    fake->release(BrowseCall::Events);
    settle();
    expectNoWarnings();
}

TEST_F(BetfairMarketsViewTest, TheScoreRefreshRunsOnlyWhileThePageIsOnScreen)
{
    open();
    settle();
    expand(child(vm->root(), u"Soccer"_s)); // a match in play on the tree
    // Opening the sport may already have read scores, so the test counts from here and expects
    // exactly one more call per interval.
    const int before = fake->calls(BrowseCall::Games);

    clock.advance(BetfairMarketsViewModel::kScoreIntervalMs);
    settle();
    EXPECT_EQ(fake->calls(BrowseCall::Games), before + 1);

    auto* item = qobject_cast<QQuickItem*>(page);
    item->setVisible(false); // off screen, as when another tab is chosen
    clock.advance(3 * BetfairMarketsViewModel::kScoreIntervalMs);
    settle();
    EXPECT_EQ(fake->calls(BrowseCall::Games), before + 1);
    // No timer is left at all, so the refresh really stops off screen and does not just skip its
    // ticks.
    EXPECT_EQ(clock.pendingTimers(), 0);

    item->setVisible(true);
    settle();
    // Coming back may itself trigger a read, so the count is taken again before the next interval.
    const int back = fake->calls(BrowseCall::Games);
    clock.advance(BetfairMarketsViewModel::kScoreIntervalMs);
    settle();
    EXPECT_EQ(fake->calls(BrowseCall::Games), back + 1);
    EXPECT_EQ(fake->calls(BrowseCall::Sports), 1); // back on screen: nothing reloads
    expectNoWarnings();
}

TEST_F(BetfairMarketsViewTest, HiddenNodesLoseTheirRowsAndExpansionGoesBothWays)
{
    open();
    settle();
    BetfairNode* soccer = child(vm->root(), u"Soccer"_s);
    expand(soccer);
    BetfairNode* match = child(soccer, u"Arsenal v Chelsea"_s);
    ASSERT_NE(rowOf(match), nullptr);
    // Three sports and the two soccer matches.
    EXPECT_EQ(tree()->property("count").toInt(), 3 + 2);
    // Rows are indented 12 pixels a level.
    EXPECT_EQ(viewPart(rowOf(match), "Row")->mapToScene({}).x() -
                  viewPart(rowOf(soccer), "Row")->mapToScene({}).x(),
              12);

    soccer->setIsShown(false); // the sport and its matches go
    draw();
    EXPECT_EQ(tree()->property("count").toInt(), 2);
    EXPECT_EQ(rowOf(soccer), nullptr);
    EXPECT_EQ(rowOf(match), nullptr);
    // Five rows return at once, without expanding again: hiding a node leaves its expansion and
    // its loaded children alone.
    soccer->setIsShown(true);
    draw();
    EXPECT_EQ(tree()->property("count").toInt(), 5);

    // The expander opens the node; the node's own change turns the expander.
    BetfairNode* tennis = child(vm->root(), u"Tennis"_s);
    // Rows are looked up again for every step, because a change in the list can replace the
    // delegates.
    click(viewPart(rowOf(tennis), "Expander"));
    EXPECT_TRUE(tennis->isExpanded());
    settle();
    EXPECT_TRUE(viewPart(rowOf(tennis), "Expander")->property("expanded").toBool());
    EXPECT_NE(rowOf(child(tennis, u"Sinner v Alcaraz"_s)), nullptr);

    tennis->setIsExpanded(false);
    draw();
    EXPECT_FALSE(viewPart(rowOf(tennis), "Expander")->property("expanded").toBool());
    // The match is still a child of the collapsed node, so child() finds it; only its row is gone.
    EXPECT_EQ(rowOf(child(tennis, u"Sinner v Alcaraz"_s)), nullptr);
    match->setIsExpanded(true);
    settle();
    EXPECT_TRUE(viewPart(rowOf(match), "Expander")->property("expanded").toBool());
    EXPECT_NE(rowOf(child(match, u"Match Odds"_s)), nullptr);

    click(viewPart(rowOf(match), "Expander"));
    EXPECT_FALSE(match->isExpanded());
    expectNoWarnings();
}

// A match in play shows its clock and score once the refresh has read them.
TEST_F(BetfairMarketsViewTest, LiveMatchesShowTheirClockAndScore)
{
    open();
    settle();
    BetfairNode* soccer = child(vm->root(), u"Soccer"_s);
    // The clock is not advanced in this test: settling after the expansion is enough for the first
    // scores to arrive.
    expand(soccer);
    BetfairNode* live = child(soccer, u"Arsenal v Chelsea"_s);
    BetfairNode* later = child(soccer, u"Leeds v Hull"_s);
    // Parts are searched inside one row, since every row has parts with the same names and a
    // search from the page would not tell them apart.
    QQuickItem* liveRow = viewPart(rowOf(live), "Row");
    QQuickItem* laterRow = viewPart(rowOf(later), "Row");
    EXPECT_EQ(viewPart(liveRow, "Clock")->property("text").toString(), u"67'"_s);
    EXPECT_TRUE(viewPart(liveRow, "Clock")->isVisible());
    EXPECT_EQ(viewPart(liveRow, "Score")->property("text").toString(), u"2 - 1"_s);
    EXPECT_FALSE(viewPart(liveRow, "Detail")->isVisible());
    EXPECT_EQ(viewPart(liveRow, "Name")->property("color").value<QColor>(),
              themeColor("Ladder.GreenPos"));
    EXPECT_EQ(viewPart(laterRow, "Detail")->property("text").toString(), u"14:00"_s);
    EXPECT_FALSE(viewPart(laterRow, "Score")->isVisible());
    EXPECT_EQ(viewPart(laterRow, "Volume")->property("text").toString(), u"£8K"_s);
    expectNoWarnings();
}

} // namespace
} // namespace vexlane
