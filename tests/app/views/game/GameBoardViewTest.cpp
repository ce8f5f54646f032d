// The score board view over its model (offscreen; any QML warning fails) and the match
// timeline's drawing with and without its colours.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QQuickItem>

#include "app/QmlPaths.h"
#include "app/views/game/GameBoardModel.h"
#include "app/views/game/GameTimeline.h"
#include "common/QmlHarness.h"
#include "themes/ThemeRegistry.h"

namespace vexlane {
namespace {

using namespace Qt::StringLiterals;
using test::findItem;

// Looks the colour up anew at each call instead of keeping it, so tests compare the view with what
// the registry holds at that moment.
QColor brush(const char16_t* key)
{
    return ThemeRegistry::instance().color(QStringView(key));
}

// Builds a 2-1 football update where only phase and minute vary. Counts the tests expect to see
// blank, such as the home corners and away cards, are left at their defaults.
StockGameUpdate football(StockGamePhase phase, qint32 minute)
{
    StockGameUpdate update;
    update.homeName = u"Lions"_s;
    update.awayName = u"Harbour"_s;
    // The board is optional and has to be filled before the next line takes a reference into it.
    update.board = StockGameBoard{};
    StockGameBoard& board = *update.board;
    board.kind = StockGameKind::Football;
    board.phase = phase;
    board.minute = minute;
    board.firstHalfMinutes = 47;
    board.home.goals = 2;
    board.away.goals = 1;
    board.home.numberOfYellowCards = 1;
    board.away.numberOfCorners = 4;
    // List order matters: the SecondHalf entry marks where the second half begins, so the card at
    // 67 must come after it.
    board.events = {{30, StockGameEventKind::Goal, StockGameTeam::Away},
                    {45, StockGameEventKind::SecondHalf, StockGameTeam::None},
                    {67, StockGameEventKind::YellowCard, StockGameTeam::Home}};
    return update;
}

class GameBoardViewTest : public ::testing::Test {
protected:
    // Hands the view a pointer to the fixture's model, so a later board.apply() reaches the loaded
    // view without another load. The cast gives null when the root is missing or no item, hence
    // the ASSERT_NE in the tests.
    QQuickItem* load()
    {
        QObject* root = qml.load(qmlUrl(u"views/game/GameBoardView"),
                                 {{u"viewModel"_s, QVariant::fromValue(&board)},
                                  {u"width"_s, 560}});
        EXPECT_NE(root, nullptr) << qml.warningText().toStdString();
        EXPECT_TRUE(qml.warnings().isEmpty()) << qml.warningText().toStdString();
        return qobject_cast<QQuickItem*>(root);
    }

    // load() only sees warnings raised while loading. This catches those that later updates, grabs
    // or theme switches bring up.
    void TearDown() override
    {
        EXPECT_TRUE(qml.warnings().isEmpty()) << qml.warningText().toStdString();
    }

    // Members are destroyed in reverse order, so the harness below goes first, while the pointer
    // held by the view is still valid.
    GameBoardModel board; // outlives the view
    test::QmlHarness qml;
};

TEST_F(GameBoardViewTest, WithNeitherKindOnlyTheBorderShows)
{
    // The football data is filled in and only the kind is changed, so it must be the kind that
    // hides the rows.
    StockGameUpdate update = football(StockGamePhase::SecondHalf, 67);
    update.board->kind = StockGameKind::Other;
    board.apply(update);
    QQuickItem* view = load();
    ASSERT_NE(view, nullptr);
    EXPECT_FALSE(findItem(view, u"Football"_s)->isVisible());
    EXPECT_FALSE(findItem(view, u"Tennis"_s)->isVisible());
    // The padding (4 above, 4 below) and the bottom line.
    EXPECT_DOUBLE_EQ(view->implicitHeight(), 9);

    // With the height set to the implicit 9, the grab covers the view exactly: padding in rows 0
    // to 7, the line in row 8.
    view->setHeight(view->implicitHeight());
    const QImage image = qml.grab(QSize(560, 9));
    EXPECT_TRUE(test::isOneColour(image.copy(0, 0, 560, 8)));
    // The check above proves the area uniform, so one pixel is enough to tell which colour it has.
    EXPECT_EQ(image.pixelColor(10, 3), brush(u"SemiColorBackground1"));
    EXPECT_TRUE(test::isOneColour(image.copy(0, 8, 560, 1)));
    EXPECT_EQ(image.pixelColor(10, 8), brush(u"SemiColorBackground4"));
}

TEST_F(GameBoardViewTest, FootballRowTimelineAndClock)
{
    board.apply(football(StockGamePhase::SecondHalf, 67));
    QQuickItem* view = load();
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(findItem(view, u"Football"_s)->isVisible());
    EXPECT_FALSE(findItem(view, u"Tennis"_s)->isVisible());
    // In the cards text the yellow count comes first: one home yellow gives 1/0. A side without
    // cards or corners shows an empty text, not zeros.
    const struct {
        const char16_t* name;
        QString text;
    } texts[] = {{u"HomeName", u"Lions"_s},     {u"AwayName", u"Harbour"_s},
                 {u"Score", u"2 \u2013 1"_s},    {u"HomeCards", u"1/0"_s},
                 {u"HomeCorners", QString()},    {u"AwayCorners", u"4"_s},
                 {u"AwayCards", QString()},      {u"Clock", u"67'"_s}};
    for (const auto& t : texts) {
        SCOPED_TRACE(QString::fromUtf16(t.name).toStdString());
        EXPECT_EQ(findItem(view, QString::fromUtf16(t.name))->property("text").toString(), t.text);
    }

    auto* timeline = qobject_cast<GameTimeline*>(findItem(view, u"Timeline"_s));
    ASSERT_NE(timeline, nullptr);
    EXPECT_DOUBLE_EQ(timeline->height(), 44);
    // The model's values must arrive in the timeline through the view's bindings, as nothing here
    // sets them on the item directly.
    EXPECT_EQ(timeline->minute(), 67);
    EXPECT_EQ(timeline->phase(), static_cast<int>(StockGamePhase::SecondHalf));
    EXPECT_EQ(timeline->firstHalfMinutes(), 47);
    EXPECT_EQ(timeline->events().size(), 3);
    EXPECT_EQ(timeline->playedBrush(), brush(u"SemiColorPrimary"));
    EXPECT_EQ(timeline->yellowBrush(), brush(u"SemiColorWarning"));

    // The clock stands still at half time: the danger colour, running again in green.
    QQuickItem* clock = findItem(view, u"Clock"_s);
    EXPECT_EQ(clock->property("color").value<QColor>(), brush(u"Ladder.GreenPos"));
    StockGameUpdate halfTime = football(StockGamePhase::HalfTime, 47);
    // football() always sets a minute, so it is cleared by hand. Without one the clock shows the
    // phase text and the timeline gets -1.
    halfTime.board->minute.reset();
    board.apply(halfTime);
    EXPECT_EQ(clock->property("text").toString(), u"HT"_s);
    EXPECT_EQ(clock->property("color").value<QColor>(), brush(u"SemiColorDanger"));
    EXPECT_EQ(timeline->minute(), -1);
    board.apply(football(StockGamePhase::SecondHalf, 46));
    EXPECT_EQ(clock->property("color").value<QColor>(), brush(u"Ladder.GreenPos"));

    // A theme switch recolours the timeline and the clock.
    ThemeRegistry& themes = ThemeRegistry::instance();
    // The registry is shared by the whole process, so the variant is put back at the end. The
    // checks in between are EXPECTs, which don't leave the test early and skip that.
    const ThemeVariant before = themes.variant();
    // Taking the opposite of the current variant makes sure the switch really changes something,
    // whichever theme the run started with.
    const ThemeVariant other =
        before == ThemeVariant::Dark ? ThemeVariant::Light : ThemeVariant::Dark;
    themes.setVariant(other);
    EXPECT_EQ(timeline->trackBrush(), themes.color(u"SemiColorFill2", other));
    EXPECT_EQ(clock->property("color").value<QColor>(), themes.color(u"Ladder.GreenPos", other));
    themes.setVariant(before);
    EXPECT_EQ(timeline->trackBrush(), themes.color(u"SemiColorFill2", before));
}

// If the hidden dot gave up its space, the rest of that row would move left and the two rows would
// no longer line up. The test compares positions before and after the serve changes.
TEST_F(GameBoardViewTest, AHiddenServeDotKeepsItsColumn)
{
    StockGameUpdate update;
    update.board = StockGameBoard{};
    StockGameBoard& tennis = *update.board;
    tennis.kind = StockGameKind::Tennis;
    tennis.currentSet = 3;
    // Sets and games are the same for both players, so the rows differ only in name, points, set
    // history and serve.
    const auto player = [](const char16_t* name, const char16_t* points, QList<qint32> sets,
                           bool serving) {
        StockGameSide side;
        side.name = QString::fromUtf16(name);
        side.score = QString::fromUtf16(points);
        side.gameSequence = std::move(sets);
        side.isServing = serving;
        side.sets = 1;
        side.games = 2;
        return side;
    };
    tennis.home = player(u"A. Player", u"30", {6, 3}, true);
    tennis.away = player(u"B. Player", u"15", {4, 6}, false);
    board.apply(update);
    QQuickItem* view = load();
    ASSERT_NE(view, nullptr);
    EXPECT_FALSE(findItem(view, u"Football"_s)->isVisible());
    EXPECT_TRUE(findItem(view, u"Tennis"_s)->isVisible());
    qml.grab(QSize(560, 80)); // the layouts settle

    QQuickItem* homeRow = findItem(view, u"HomeRow"_s);
    QQuickItem* awayRow = findItem(view, u"AwayRow"_s);
    EXPECT_TRUE(findItem(homeRow, u"ServeDot"_s)->isVisible());
    EXPECT_FALSE(findItem(awayRow, u"ServeDot"_s)->isVisible());
    for (QQuickItem* row : {homeRow, awayRow})
        EXPECT_DOUBLE_EQ(findItem(row, u"ServeColumn"_s)->width(), 14);
    // Maps each item's top left corner into the view, because x() is relative to the parent and
    // the two rows are different parents.
    const auto xIn = [view](QQuickItem* item) { return item->mapToItem(view, QPointF()).x(); };
    EXPECT_DOUBLE_EQ(xIn(findItem(awayRow, u"Sets"_s)), xIn(findItem(homeRow, u"Sets"_s)));
    EXPECT_DOUBLE_EQ(xIn(findItem(awayRow, u"Points"_s)), xIn(findItem(homeRow, u"Points"_s)));
    EXPECT_EQ(findItem(homeRow, u"Points"_s)->property("text").toString(), u"30"_s);

    // Serve changes sides: the dots swap, the columns stay.
    std::swap(update.board->home.isServing, update.board->away.isServing);
    // Only the serving flags differ from the first update, so a column that moved could only have
    // done so because of the dot.
    board.apply(update);
    EXPECT_FALSE(findItem(homeRow, u"ServeDot"_s)->isVisible());
    EXPECT_TRUE(findItem(awayRow, u"ServeDot"_s)->isVisible());
    EXPECT_DOUBLE_EQ(xIn(findItem(awayRow, u"Sets"_s)), xIn(findItem(homeRow, u"Sets"_s)));
}

// A timeline drawn 300 x 44: a minute is 2.48 pixels, the track runs from y 17 to 23.
class GameTimelinePaintTest : public ::testing::Test {
protected:
    // Calls paint() directly on an image, with no window or scene. The transparent fill makes each
    // pixel the timeline leaves alone read as 0.
    QImage draw()
    {
        QImage image(300, 44, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        timeline.paint(&painter);
        return image;
    }

    void SetUp() override
    {
        timeline.setSize(QSizeF(300, 44));
        // Kinds and teams are plain numbers here. By the marks expected below, 2 is a goal, 5 a
        // yellow and 6 a red card, 8 starts the second half; team 1 is home, 2 away.
        timeline.setEvents({QVariantMap{{u"minute"_s, 30}, {u"kind"_s, 2}, {u"team"_s, 2}},
                            QVariantMap{{u"minute"_s, 45}, {u"kind"_s, 8}, {u"team"_s, 0}},
                            QVariantMap{{u"minute"_s, 67}, {u"kind"_s, 5}, {u"team"_s, 1}},
                            QVariantMap{{u"minute"_s, 70}, {u"kind"_s, 6}, {u"team"_s, 2}}});
        // Minute 47 of the first half gives 45 played and 2 added minutes. The second-half cards
        // are drawn all the same, as marks follow the events and not the phase.
        timeline.setMinute(47);
        timeline.setPhase(static_cast<int>(StockGamePhase::FirstHalf));
    }

    GameTimeline timeline;
};

TEST_F(GameTimelinePaintTest, UnsetColoursFallBackAndLeaveTheBarsOut)
{
    // Row 20 lies inside the track and clear of the marks, which end at y 16 above it and start at
    // 24 below.
    const QImage image = draw();
    // No played or added bar without their colours: the grey track shows where they'd be.
    EXPECT_EQ(image.pixel(50, 20), 0xFF808080u);
    EXPECT_EQ(image.pixel(113, 20), 0u); // added-time room stays empty
    EXPECT_EQ(image.pixel(232, 20), 0xFF808080u);
    // The goal (away, minute 30, centred at 74.4, 28) is white, the yellow card (home,
    // second-half minute 22 at 230.56, 12) gold, the red card (away, 25 at 238, 28) red.
    EXPECT_EQ(image.pixel(74, 28), 0xFFFFFFFFu);
    EXPECT_EQ(image.pixel(230, 12), 0xFFFFD700u);
    EXPECT_EQ(image.pixel(238, 28), 0xFFFF0000u);
}

TEST_F(GameTimelinePaintTest, ColoursOfTheView)
{
    // Six different colours, none equal to its fallback, so a setter that stored into the wrong
    // brush would show.
    timeline.setTrackBrush(QColor(0xFF112233));
    timeline.setPlayedBrush(QColor(0xFF0000FF));
    timeline.setAddedBrush(QColor(0xFFFF00FF));
    timeline.setGoalBrush(QColor(0xFF00FF00));
    timeline.setYellowBrush(QColor(0xFFFFFF00));
    timeline.setRedBrush(QColor(0xFF800000));
    const QImage image = draw();
    EXPECT_EQ(image.pixel(50, 20), 0xFF0000FFu);  // played
    EXPECT_EQ(image.pixel(114, 20), 0xFFFF00FFu); // 2 added minutes: 111.6 to 116.56
    // Past the added bar's end at 116.56 and before the second half at 176, so nothing is drawn.
    EXPECT_EQ(image.pixel(118, 20), 0u);
    EXPECT_EQ(image.pixel(232, 20), 0xFF112233u); // second half: track only
    EXPECT_EQ(image.pixel(74, 28), 0xFF00FF00u);
    EXPECT_EQ(image.pixel(230, 12), 0xFFFFFF00u);
    EXPECT_EQ(image.pixel(238, 28), 0xFF800000u);
}

TEST_F(GameTimelinePaintTest, TooNarrowDrawsNothing)
{
    // Events, minute and phase from SetUp stay in place, so the width alone must stop the drawing.
    timeline.setSize(QSizeF(72, 44));
    QImage image(72, 44, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    timeline.paint(&painter);
    // Unlike in draw(), the painter is still in scope when the pixels are read, so painting is
    // ended explicitly.
    painter.end();
    EXPECT_EQ(test::countPixels(image, QColor(Qt::transparent)), 72 * 44);
}

} // namespace
} // namespace vexlane
