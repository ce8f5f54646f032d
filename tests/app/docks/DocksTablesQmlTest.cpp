// The workspace table views offscreen: both load without a warning, cells show their texts
// as plain text, a tap selects its row and the tasks toolbar runs its command.
#include <vector>

#include <gtest/gtest.h>

#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include "app/QmlPaths.h"
#include "app/docks/tables/TableModel.h"
#include "app/mvvm/AsyncCommand.h"
#include "common/QmlHarness.h"

namespace vexlane {
namespace {

using namespace Qt::StringLiterals;

QList<TableColumn> columns()
{
    // Name is the widest column and Status the next one. The tests compare the measured cell
    // widths with these two numbers, so a change here changes their expected values too.
    return {{u"Name"_s, 120}, {u"Status"_s, 80}};
}

std::vector<TableEntry> tableEntries()
{
    // The keys run from 1 while the rows run from 0, so mixing up a key and a row index fails a
    // test. The first name carries tags to tell plain text from rich text, and the third status
    // has to be cut at 80 pixels.
    return {{1, {u"<b>x</b>"_s, u"Active"_s}},
            {2, {u"Second"_s, u"Failed"_s}},
            {3, {u"Third"_s, u"A status far too long for its eighty pixels"_s}}};
}

/// The text items under `root` that show `text`.
QList<QQuickItem*> textItems(QQuickItem* root, const QString& text)
{
    QList<QQuickItem*> out;
    const QList<QQuickItem*> children = root->childItems();
    for (QQuickItem* child : children) {
        // The text item's class is private to Qt Quick, so it is recognised by its class name. The
        // comparison uses the raw text property, which holds the whole string even when the item
        // draws it cut.
        if (child->inherits("QQuickText") && child->property("text").toString() == text)
            out.append(child);
        // The children of a match are searched as well, and hidden items are not skipped, so a
        // count of 1 means one in the whole tree.
        out.append(textItems(child, text));
    }
    return out;
}

QPoint tableCentreOf(const QQuickItem* item)
{
    // QTest wants window coordinates, and scene coordinates are just that for an item in a window.
    return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
}

/// The table view over `table`, loaded in `qml`; null (and a failure) when it does not load.
QQuickItem* loadTable(test::QmlHarness& qml, TableModel& table)
{
    // The view gets a bare pointer to the table. The callers declare the model before the harness,
    // so the harness is destroyed first and the view never holds a dead table.
    QObject* root = qml.load(qmlUrl(u"views/docks/DocksTableView"),
                             {{u"table"_s, QVariant::fromValue<QObject*>(&table)}});
    auto* item = qobject_cast<QQuickItem*>(root);
    // The cast gives null both when nothing was loaded and when the root is not a visual item.
    // ADD_FAILURE does not end the test, so callers still have to assert on the result.
    if (!item)
        ADD_FAILURE() << qml.warningText().toStdString();
    return item;
}

TEST(DocksTablesQml, TableShowsPlainTextAndSelectsTheTappedRow)
{
    TableModel table(columns());
    table.sync(tableEntries());
    test::QmlHarness qml;
    QQuickItem* item = loadTable(qml, table);
    ASSERT_NE(item, nullptr);
    qml.grab(QSize(400, 200));

    ASSERT_EQ(textItems(item, u"Status"_s).size(), 1); // the header
    const QList<QQuickItem*> markup = textItems(item, u"<b>x</b>"_s);
    ASSERT_EQ(markup.size(), 1);
    // Finding the item does not prove this: the text property keeps its tags even when they are
    // rendered as markup.
    EXPECT_EQ(markup[0]->property("textFormat").toInt(), int(Qt::PlainText));
    EXPECT_EQ(markup[0]->width(), 120);
    const QList<QQuickItem*> longText =
        textItems(item, u"A status far too long for its eighty pixels"_s);
    ASSERT_EQ(longText.size(), 1);
    // The cell has the width of its column, not of its text, and the cut shows in the truncated
    // flag.
    EXPECT_EQ(longText[0]->width(), 80);
    EXPECT_TRUE(longText[0]->property("truncated").toBool());
    // Header and cells start at the same x.
    EXPECT_EQ(textItems(item, u"Name"_s)[0]->mapToScene({}).x(), markup[0]->mapToScene({}).x());

    const QList<QQuickItem*> second = textItems(item, u"Second"_s);
    ASSERT_EQ(second.size(), 1);
    // The click lands on the text inside the row, so a cell that swallowed the tap would leave the
    // row unselected.
    QTest::mouseClick(qml.window(), Qt::LeftButton, {}, tableCentreOf(second[0]));
    EXPECT_EQ(table.selectedRow(), 1);
    ASSERT_TRUE(table.selectedKey().has_value());
    EXPECT_EQ(*table.selectedKey(), TableKey(qint64(2)));

    // The selection follows its row when a sync moves it.
    std::vector<TableEntry> moved = tableEntries();
    // The order becomes 2, 1, 3, so key 2 goes from row 1 to row 0. A selection kept as a row
    // number would stay at 1 and now mean another entry.
    std::swap(moved[0], moved[1]);
    table.sync(moved);
    EXPECT_EQ(table.selectedRow(), 0);
    qml.grab(QSize(400, 200));
    EXPECT_TRUE(qml.warnings().isEmpty()) << qml.warningText().toStdString();
}

TEST(DocksTablesQml, ColumnsWiderThanTheTableTakeWhatIsMissingFromTheWidest)
{
    TableModel table(columns()); // 120 + 80, 8 from each side
    table.sync(tableEntries());
    test::QmlHarness qml;
    QQuickItem* item = loadTable(qml, table);
    ASSERT_NE(item, nullptr);
    // At 216 the columns fit exactly: 8 + 120 + 80 + 8. Extra room at 400 stretches nothing. At
    // 196 there are 20 pixels missing, so Name drops to 100. At 116 there are 100 missing, but
    // Name stops at 80, and Status then runs from 88 to 168, past the limit of 108.
    const struct {
        int width;
        double name;
        bool statusShown; // the status column ends inside the table
    } cases[] = {
        {216, 120, true},
        {400, 120, true},
        {196, 100, true},
        {116, 80, false}, // the widest keeps the width of the next widest
    };
    // One view is resized through all the cases, so the columns have to follow a change of width,
    // not just the first layout.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width);
        qml.grab(QSize(c.width, 200));
        // A header and a cell of the same column are both measured, since they must shrink
        // together.
        for (const QString& text : {u"Name"_s, u"Second"_s}) {
            ASSERT_EQ(textItems(item, text).size(), 1);
            EXPECT_EQ(textItems(item, text)[0]->width(), c.name);
        }
        for (const QString& text :
             {u"Status"_s, u"A status far too long for its eighty pixels"_s}) {
            // value(0) gives null for an empty list, so a missing cell fails the assertion below
            // instead of reading out of range.
            const QQuickItem* cell = textItems(item, text).value(0);
            ASSERT_NE(cell, nullptr);
            EXPECT_EQ(cell->width(), 80);
            EXPECT_EQ(cell->mapToItem(item, QPointF(cell->width(), 0)).x() <= c.width - 8,
                      c.statusShown);
        }
    }
    EXPECT_TRUE(qml.warnings().isEmpty()) << qml.warningText().toStdString();
}

TEST(DocksTablesQml, FiguresStandRightAndCutTextsKeepAGapBeforeTheNextColumn)
{
    TableModel table({{u"Name"_s, 120}, {u"Size"_s, 60}, {u"P&L"_s, 60}, {u"Status"_s, 80}});
    // "2024" is a figure in a column of names and must stay left, so the alignment cannot be
    // chosen cell by cell. The empty text and the dash among the P&L figures must not turn that
    // column into a text column.
    const std::vector<TableEntry> rows = {{1, {u"2024"_s, u"10"_s, u"+1.50"_s, u"Active"_s}},
                                          {2,
                                           {u"Leeds to win, a name longer than its column"_s,
                                            u"25.5"_s, QString(), u"Failed (no balance)"_s}},
                                          {3, {u"Draw"_s, u"1 / 2"_s, u"-0.40"_s, u"Done"_s}},
                                          {4, {u"Later"_s, u"5"_s, u"\u2014"_s, u"Waiting"_s}}};
    table.sync(rows);
    test::QmlHarness qml;
    QQuickItem* item = loadTable(qml, table);
    ASSERT_NE(item, nullptr);
    qml.grab(QSize(400, 200));

    const auto alignmentOf = [&](const QString& text) {
        const QList<QQuickItem*> found = textItems(item, text);
        // Text that is missing or found twice gives -1, which matches neither expected alignment.
        return found.size() == 1 ? found[0]->property("horizontalAlignment").toInt() : -1;
    };
    const struct {
        const char16_t* text;
        int alignment;
    } cases[] = {
        {u"Size", Qt::AlignRight},  {u"10", Qt::AlignRight},     {u"25.5", Qt::AlignRight},
        {u"1 / 2", Qt::AlignRight}, {u"P&L", Qt::AlignRight},    {u"+1.50", Qt::AlignRight},
        {u"-0.40", Qt::AlignRight}, {u"\u2014", Qt::AlignRight}, {u"Name", Qt::AlignLeft},
        {u"2024", Qt::AlignLeft},   {u"Draw", Qt::AlignLeft},    {u"Status", Qt::AlignLeft},
        {u"Done", Qt::AlignLeft},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.text).toStdString());
        EXPECT_EQ(alignmentOf(QString::fromUtf16(c.text)), c.alignment);
    }
    // The figures of a column end at one x, a gap before the column's end.
    QList<double> ends;
    // These texts have different lengths, so their ends agree only if they are aligned right. The
    // end is the cell's right edge less its right padding.
    for (const QString& text : {u"10"_s, u"25.5"_s, u"1 / 2"_s}) {
        const QQuickItem* cell = textItems(item, text).value(0);
        ASSERT_NE(cell, nullptr);
        const double textRight = cell->mapToItem(item, QPointF(cell->width(), 0)).x() -
                                 cell->property("rightPadding").toDouble();
        EXPECT_GE(cell->property("rightPadding").toDouble(), 6);
        ends.append(textRight);
    }
    EXPECT_EQ(ends[0], ends[1]);
    EXPECT_EQ(ends[1], ends[2]);
    // A cut text ends in its ellipsis before that gap.
    for (const QString& text :
         {u"Leeds to win, a name longer than its column"_s, u"Failed (no balance)"_s}) {
        SCOPED_TRACE(text.toStdString());
        const QQuickItem* cell = textItems(item, text).value(0);
        ASSERT_NE(cell, nullptr);
        EXPECT_TRUE(cell->property("truncated").toBool());
        // For a cut text contentWidth measures what is drawn, ellipsis included, so it has to fit
        // into the cell without the padding.
        EXPECT_LE(cell->property("contentWidth").toDouble(),
                  cell->width() - cell->property("rightPadding").toDouble());
    }
    EXPECT_TRUE(qml.warnings().isEmpty()) << qml.warningText().toStdString();
}

TEST(DocksTablesQml, TasksViewRunsNewTaskFromItsToolbar)
{
    TableModel tasks(columns());
    tasks.sync(tableEntries());
    int runs = 0;
    // The body awaits nothing, so it is finished when the call returns, and the counter can be
    // checked right after the click without running the event loop.
    AsyncCommand newTask([&runs]() -> QCoro::Task<void> {
        ++runs;
        co_return;
    });
    test::QmlHarness qml;
    QObject* root = qml.load(qmlUrl(u"views/docks/TasksView"),
                             {{u"tasks"_s, QVariant::fromValue<QObject*>(&tasks)},
                              {u"newTaskCommand"_s, QVariant::fromValue<QObject*>(&newTask)}});
    ASSERT_NE(root, nullptr) << qml.warningText().toStdString();
    qml.grab(QSize(400, 200));
    // findChild goes by object name through the QObject tree, whereas textItems walks the visual
    // tree.
    auto* button = root->findChild<QQuickItem*>(u"NewTaskButton"_s);
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->property("text").toString(), u"New task"_s);
    EXPECT_EQ(button->height(), 24);
    QTest::mouseClick(qml.window(), Qt::LeftButton, {}, tableCentreOf(button));
    EXPECT_EQ(runs, 1);
    // The toolbar does not replace the table: the view still lists the entries of the model it was
    // given.
    EXPECT_EQ(textItems(qobject_cast<QQuickItem*>(root), u"Third"_s).size(), 1);
    EXPECT_TRUE(qml.warnings().isEmpty()) << qml.warningText().toStdString();
}

} // namespace
} // namespace vexlane
