// The orders strip of a ladder column over a column of an attached market window: the "K"
// and "C" buttons follow the venue's capabilities, presets show at most two decimals and are
// a choice of their own column only, the toolbar writes exactly the column's one-click,
// stake and presets options, a stake that is no number is marked, and a language switch
// rewrites the tooltips and menu entries.
#include <gtest/gtest.h>

#include <algorithm>

#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include "LadderColumnFixture.h"
#include "app/QmlPaths.h"
#include "app/views/cards/TradeViewModel.h"
#include "common/QmlHarness.h"

using namespace Qt::StringLiterals;

namespace vexlane {
namespace {

using test::dec;

/// The texts of the visible items named `name` under `root`, in tree order.
QStringList cardTextsOf(QObject* root, const QString& name)
{
    QStringList out;
    for (QQuickItem* item : test::visibleItemsNamed(root, name))
        out.append(item->property("text").toString());
    return out;
}

/// The presets under `root`: the visible preset buttons in order.
QList<QQuickItem*> presets(QQuickItem* root)
{
    QList<QQuickItem*> out;
    for (QQuickItem* row : test::visibleItemsNamed(root, u"Presets"_s)) {
        for (QQuickItem* child : row->childItems()) {
            if (child->isVisible() && child->inherits("QQuickAbstractButton"))
                out.append(child);
        }
    }
    return out;
}

class OrdersTradesViewTest : public ::testing::Test, public test::LadderColumnFixture {
protected:
    ~OrdersTradesViewTest() override { Loc::instance().setLanguage(AppLanguage::English); }

    QQuickItem* show(OutcomeLadderColumn& column, int width = 300)
    {
        QObject* root = qml.load(qmlUrl(u"views/ladder/OrdersTradesView"_s),
                                 {{u"column"_s, QVariant::fromValue(&column)},
                                  {u"width"_s, width},
                                  {u"height"_s, 216}});
        EXPECT_NE(root, nullptr) << qml.warningText().toStdString();
        qml.grab(QSize(width, 216));
        EXPECT_TRUE(qml.warnings().isEmpty()) << qml.warningText().toStdString();
        return qobject_cast<QQuickItem*>(root);
    }

    /// Types `text` into the focused item, one key at a time.
    void type(const char* text)
    {
        for (const char* c = text; *c; ++c)
            QTest::keyClick(qml.window(), *c);
    }

    void click(QQuickItem* item)
    {
        const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        QTest::mouseClick(qml.window(), Qt::LeftButton, {}, centre.toPoint());
    }

    test::QmlHarness qml;
};

struct CapabilityCase {
    const char* name;
    QList<StockCapability> capabilities;
    bool k;
    bool c;
};

const CapabilityCase kCapabilityCases[] = {
    {"Neither", {StockCapability::TradedVolume, StockCapability::LiveScores}, false, false},
    {"KeepInPlayOnly", {StockCapability::KeepInPlay}, true, false},
    {"CancelUnmatchedOnly", {StockCapability::CancelUnmatched}, false, true},
    {"Both", {StockCapability::KeepInPlay, StockCapability::CancelUnmatched}, true, true},
};

TEST_F(OrdersTradesViewTest, KAndCFollowTheVenuesCapabilities)
{
    for (const CapabilityCase& c : kCapabilityCases) {
        SCOPED_TRACE(c.name);
        stock->capabilities = c.capabilities;
        OutcomeLadderColumn& column = this->column(&attached(), test::ticks(u"m1"_s, 20));
        QQuickItem* view = show(column);
        ASSERT_NE(view, nullptr);
        EXPECT_EQ(!test::visibleItemsNamed(view, u"KeepInPlay"_s).isEmpty(), c.k);
        EXPECT_EQ(!test::visibleItemsNamed(view, u"CancelUnmatched"_s).isEmpty(), c.c);
        // "Stake", "Liability", "K" and "C" are fixed texts; the mode letter is the column's.
        EXPECT_EQ(cardTextsOf(view, u"StakeMode"_s), QStringList{column.stakeModeLetter()});
        if (c.k) {
            EXPECT_EQ(cardTextsOf(view, u"KeepInPlay"_s), QStringList{u"K"_s});
        }
        if (c.c) {
            EXPECT_EQ(cardTextsOf(view, u"CancelUnmatched"_s), QStringList{u"C"_s});
        }
    }
}

TEST_F(OrdersTradesViewTest, PresetsShowAtMostTwoDecimalsAndPickTheirOwnColumnsStake)
{
    // Columns of one window share its stake; columns of two windows do not, so the radio
    // groups are seen apart.
    OutcomeLadderColumn& left = column(nullptr, test::ticks(u"m1"_s, 20), "5");
    OutcomeLadderColumn& right = column(nullptr, test::ticks(u"m1"_s, 20), "2.5", {}, u"r1"_s);
    for (OutcomeLadderColumn* c : {&left, &right})
        c->loadPresets({dec("2.5"), dec("10"), dec("0.125")});

    QObject* root = qml.loadText(
        "import QtQuick\nimport Vexlane.App\n"
        "Row {\n id: page; width: 600; height: 216\n"
        " required property OutcomeLadderColumn first\n"
        " required property OutcomeLadderColumn second\n"
        " OrdersTradesView { objectName: \"Left\"; width: 300; height: 216; column: page.first }\n"
        " OrdersTradesView { objectName: \"Right\"; width: 300; height: 216; column: page.second }\n"
        "}",
        {{u"first"_s, QVariant::fromValue(&left)}, {u"second"_s, QVariant::fromValue(&right)}});
    ASSERT_NE(root, nullptr) << qml.warningText().toStdString();
    qml.grab(QSize(600, 216));
    QQuickItem* leftView = test::visibleItemsNamed(root, u"Left"_s).value(0);
    QQuickItem* rightView = test::visibleItemsNamed(root, u"Right"_s).value(0);
    ASSERT_TRUE(leftView && rightView);

    const QList<QQuickItem*> leftPresets = presets(leftView);
    const QList<QQuickItem*> rightPresets = presets(rightView);
    ASSERT_EQ(leftPresets.size(), 3);
    ASSERT_EQ(rightPresets.size(), 3);
    QStringList shown;
    for (QQuickItem* p : leftPresets)
        shown.append(p->property("text").toString());
    EXPECT_EQ(shown, (QStringList{u"2.5"_s, u"10"_s, u"0.13"_s}));
    EXPECT_FALSE(leftPresets[0]->property("checked").toBool());
    EXPECT_TRUE(rightPresets[0]->property("checked").toBool()); // its stake is 2.5

    // A click on the left 10 picks the left stake only; the right 2.5 stays checked.
    click(leftPresets[1]);
    qml.grab(QSize(600, 216));
    EXPECT_EQ(left.stake(), dec("10"));
    EXPECT_EQ(right.stake(), dec("2.5"));
    EXPECT_TRUE(leftPresets[1]->property("checked").toBool());
    EXPECT_TRUE(rightPresets[0]->property("checked").toBool());
    EXPECT_FALSE(rightPresets[1]->property("checked").toBool());

    // A click on a preset equal to the stake leaves it checked: the view never unchecks it.
    click(leftPresets[1]);
    qml.grab(QSize(600, 216));
    EXPECT_TRUE(leftPresets[1]->property("checked").toBool());
    // The column's model moves the check when the stake changes elsewhere.
    left.setStake(dec("2.5"));
    EXPECT_TRUE(leftPresets[0]->property("checked").toBool());
    EXPECT_FALSE(leftPresets[1]->property("checked").toBool());
    EXPECT_TRUE(qml.warnings().isEmpty()) << qml.warningText().toStdString();
}

TEST_F(OrdersTradesViewTest, TheToolbarWritesTheColumnsOptionsAndMarksABadStake)
{
    test::ProbeWindow& owner = attached();
    OutcomeLadderColumn& column = this->column(&owner, test::ticks(u"m1"_s, 20));
    QQuickItem* view = show(column);
    ASSERT_NE(view, nullptr);
    const bool oneClick = column.oneClick();
    click(test::visibleItemsNamed(view, u"OneClick"_s).value(0));
    EXPECT_EQ(column.oneClick(), !oneClick);
    EXPECT_EQ(owner.oneClick(), !oneClick);

    const bool showPresets = column.showPresets();
    click(test::visibleItemsNamed(view, u"ShowPresets"_s).value(0));
    EXPECT_EQ(column.showPresets(), !showPresets);
    qml.grab(QSize(300, 216));
    EXPECT_EQ(test::visibleItemsNamed(view, u"Presets"_s).isEmpty(), showPresets);

    EXPECT_TRUE(test::visibleItemsNamed(view, u"InvalidMark"_s).isEmpty());
    QQuickItem* figure = test::visibleItemsNamed(view, u"StakeText"_s).value(0);
    ASSERT_NE(figure, nullptr);
    figure->forceActiveFocus();
    QTest::keyClick(qml.window(), Qt::Key_A, Qt::ControlModifier);
    type("abc");
    EXPECT_EQ(column.stakeText(), u"abc"_s);
    EXPECT_FALSE(column.stakeValid());
    EXPECT_EQ(test::visibleItemsNamed(view, u"InvalidMark"_s).size(), 1);
    QTest::keyClick(qml.window(), Qt::Key_A, Qt::ControlModifier);
    type("7.5");
    EXPECT_EQ(column.stake(), dec("7.5"));
    EXPECT_TRUE(test::visibleItemsNamed(view, u"InvalidMark"_s).isEmpty());
    EXPECT_TRUE(qml.warnings().isEmpty()) << qml.warningText().toStdString();
}

// A long session fills a column many times and its fill list is never shortened: the strip
// shows the newest fill on top and makes cards only for the fills in sight.
TEST_F(OrdersTradesViewTest, ManyFillsShowTheNewestOnTopAndMakeCardsOnlyForThoseInSight)
{
    OutcomeLadderColumn& column = this->column(nullptr, test::ticks(u"m1"_s, 20));
    QQuickItem* view = show(column);
    ASSERT_NE(view, nullptr);
    const QDateTime start = QDateTime::fromSecsSinceEpoch(1'800'000'000, Qt::UTC);
    constexpr int kFills = 120;
    for (int n = 1; n <= kFills; ++n) {
        column.addTrade(new TradeViewModel(
            TradeViewModel::Fill{u"t"_s + QString::number(n), u"r0"_s, u"Alpha"_s,
                                 StockSide::Back, false, true, dec("2.5"), Decimal(quint32(n)),
                                 Decimal(), start.addSecs(n)},
            QTimeZone::utc(), &column));
        if (n % 20 == 0)
            qml.grab(QSize(300, 216));
    }
    ASSERT_EQ(column.trades().size(), kFills);

    QQuickItem* list = test::visibleItemsNamed(view, u"TradesList"_s).value(0);
    ASSERT_NE(list, nullptr);
    QList<QQuickItem*> cards = test::visibleItemsNamed(list, u"TradeView"_s);
    ASSERT_FALSE(cards.isEmpty());
    EXPECT_LT(cards.size(), 30) << "a card for every fill";
    std::sort(cards.begin(), cards.end(), [](QQuickItem* a, QQuickItem* b) {
        return a->mapToScene(QPointF()).y() < b->mapToScene(QPointF()).y();
    });
    TradeViewModel* newest = column.trades().first();
    EXPECT_EQ(newest->tradeId(), u"t"_s + QString::number(kFills));
    EXPECT_EQ(cards.first()->property("viewModel").value<QObject*>(), newest);
    EXPECT_TRUE(qml.warnings().isEmpty()) << qml.warningText().toStdString();
}

// A four-column window on a screen 1400 wide gives each strip about 340: the draft cards
// still show their profit or liability whole, a long one in a smaller size rather than cut.
TEST_F(OrdersTradesViewTest, DraftCardsShowTheirProfitWholeInAFourColumnStrip)
{
    const struct {
        const char* price;
        const char* size;
        const char* profit;
    } drafts[] = {
        {"1.55", "25", "$13.75"},
        {"2.2345", "100", "$123.45"},
        {"1.01", "2", "$0.02"},
    };
    OutcomeLadderColumn& column = this->column(nullptr, test::ticks(u"m1"_s, 20));
    for (const auto& d : drafts)
        column.stage(StockSide::Back, dec(d.price), dec(d.size), Decimal());
    QQuickItem* view = show(column, 340);
    ASSERT_NE(view, nullptr);

    const QList<QQuickItem*> marks = test::visibleItemsNamed(view, u"Profit"_s);
    QStringList shown;
    for (QQuickItem* mark : marks) {
        SCOPED_TRACE(mark->property("text").toString().toStdString());
        shown.append(mark->property("text").toString());
        EXPECT_FALSE(mark->property("truncated").toBool());
        EXPECT_GE(mark->property("contentWidth").toReal(), 1.0);
        EXPECT_LE(mark->property("contentWidth").toReal(), mark->width());
    }
    shown.sort();
    QStringList expected;
    for (const auto& d : drafts)
        expected.append(QString::fromLatin1(d.profit));
    expected.sort();
    EXPECT_EQ(shown, expected);
}

TEST_F(OrdersTradesViewTest, ALanguageSwitchRewritesTooltipsAndMenuEntries)
{
    stock->capabilities = {StockCapability::KeepInPlay, StockCapability::CancelUnmatched};
    test::ProbeWindow& owner = attached();
    OutcomeLadderColumn& column = this->column(&owner, test::ticks(u"m1"_s, 20));
    QQuickItem* view = show(column);
    ASSERT_NE(view, nullptr);
    const auto text = [&](const char* name) {
        QObject* found = view->findChild<QObject*>(QString::fromLatin1(name));
        return found ? found->property("text").toString() : u"<missing>"_s;
    };
    const struct {
        const char* name;
        const char16_t* key;
        const char16_t* english;
    } shown[] = {
        {"OneClickTip", u"Ladder_OneClick", u"One-click betting: send on click, no card"},
        {"ShowPresetsTip", u"Ladder_ShowPresets", u"Show stake presets"},
        {"KeepInPlayItem", u"Ladder_KeepInPlay", u"Keep in-play"},
        {"CancelInPlayItem", u"Ladder_CancelInPlay", u"Cancel at in-play"},
        {"CancelUnmatchedItem", u"Ladder_CancelUnmatched", u"Cancel unmatched"},
        {"KeepUnmatchedItem", u"Ladder_KeepUnmatched", u"Keep unmatched"},
    };
    for (const auto& s : shown)
        EXPECT_EQ(text(s.name), QString::fromUtf16(s.english)) << s.name;

    Loc::instance().setLanguage(AppLanguage::Spanish);
    for (const auto& s : shown) {
        SCOPED_TRACE(s.name);
        EXPECT_NE(text(s.name), QString::fromUtf16(s.english));
        EXPECT_EQ(text(s.name), Loc::instance().t(QString::fromUtf16(s.key)));
    }
    EXPECT_EQ(cardTextsOf(view, u"KeepInPlay"_s), QStringList{u"K"_s});
    EXPECT_EQ(cardTextsOf(view, u"CancelUnmatched"_s), QStringList{u"C"_s});
    EXPECT_TRUE(qml.warnings().isEmpty()) << qml.warningText().toStdString();
}

} // namespace
} // namespace vexlane
