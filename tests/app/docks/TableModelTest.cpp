// The workspace table model: syncs under the model tester, with every signal recorded, and
// the selection that follows its key.
#include <algorithm>
#include <functional>
#include <vector>

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>

#include "app/docks/tables/TableModel.h"

namespace vexlane {
namespace {

using namespace Qt::StringLiterals;

// Runs the table model through syncs, column changes and selections, and compares the exact order
// of its signals along with the final rows. Keys, rows and signals are turned into short texts, so
// an expected result can be written as a plain string. For each case a fresh model is brought to
// its starting state, a recorder is attached, one action runs, and then the log, the rows and the
// selection are checked. Separate tests cover rows that move and change in one sync, and the roles
// that views read.
QString keyText(const TableKey& key)
{
    if (key.isId())
        return QString::number(key.id());
    // The quotes keep text keys apart from numbers: the id 5 shows as 5, the text 5 as '5'.
    if (key.isText())
        return u'\'' + key.text() + u'\'';
    // Reached only when the key is neither an id nor a text, so it must be an object key. The word
    // in front keeps draft5 and order5 apart.
    const TableObjectKey object = key.object();
    return (object.kind == TableObjectKind::Draft ? u"draft"_s : u"order"_s) +
           QString::number(object.serial);
}

/// Rows as "key=text|text|text", one after the other, separated by blanks.
QString shown(const TableModel& model)
{
    QStringList out;
    for (const TableRow& row : model.rows().rows()) {
        QStringList texts;
        // Empty cells are kept, so the bars show how many cells a row has: "7=x||" is one text and
        // two empty cells.
        for (const TableCell& cell : row.cells)
            texts.append(cell.text);
        out.append(keyText(row.key) + u'=' + texts.join(u'|'));
    }
    return out.join(u' ');
}

/// Every signal of the row model and of the selection, in order, as short texts.
class Recorder {
public:
    // Records from here on, so whatever the model did earlier is left out. The model is held by
    // reference in one of the handlers and has to outlive the recorder.
    explicit Recorder(TableModel& model)
    {
        QAbstractItemModel* rows = model.rowsModel();
        // Captured by value below, as it is a local of this constructor while the handlers run
        // later.
        const auto range = [](const char* what, int first, int last) -> QString {
            return QString::fromLatin1(what) + u' ' + QString::number(first) + u'-' +
                   QString::number(last);
        };
        QObject::connect(rows, &QAbstractItemModel::rowsInserted, &m_context,
                         [this, range](const QModelIndex&, int first, int last) {
                             log.append(range("insert", first, last));
                         });
        QObject::connect(rows, &QAbstractItemModel::rowsRemoved, &m_context,
                         [this, range](const QModelIndex&, int first, int last) {
                             log.append(range("remove", first, last));
                         });
        // Logs the first row moved and Qt's destination, which is the row it is put in front of,
        // counted before the move. So "move 2->0" brings the third row to the top.
        QObject::connect(rows, &QAbstractItemModel::rowsMoved, &m_context,
                         [this](const QModelIndex&, int first, int, const QModelIndex&, int to) {
                             log.append(u"move "_s + QString::number(first) + u"->"_s +
                                        QString::number(to));
                         });
        QObject::connect(rows, &QAbstractItemModel::dataChanged, &m_context,
                         [this, range, &model](const QModelIndex& a, const QModelIndex& b,
                                               const QList<int>& roles) {
                             // One word is added for each role named, which shows whether the
                             // change was limited to the cells. An empty role list, Qt's sign for
                             // all roles, would add nothing.
                             QString text = range("data", a.row(), b.row());
                             for (int role : roles)
                                 text += role == model.cellsRole() ? u" cells"_s : u" other"_s;
                             log.append(text);
                         });
        QObject::connect(rows, &QAbstractItemModel::modelReset, &m_context,
                         [this] { log.append(u"reset"_s); });
        QObject::connect(rows, &QAbstractItemModel::layoutChanged, &m_context,
                         [this] { log.append(u"layout"_s); });
        QObject::connect(&model, &TableModel::selectedKeyChanged, &m_context,
                         [this] { log.append(u"selectedKey"_s); });
        QObject::connect(&model, &TableModel::selectedRowChanged, &m_context,
                         [this] { log.append(u"selectedRow"_s); });
        QObject::connect(&model, &TableModel::columnsChanged, &m_context,
                         [this] { log.append(u"columns"_s); });
    }

    QStringList log;

private:
    // Receiver of all the connections, which end when it is destroyed. It is declared after the
    // log and so goes first: no handler can write to a log that is gone.
    QObject m_context;
};

// The widths add up to 60 by default. Another last width gives columns that differ in that one
// value, and the default gives columns equal to those the model already has.
QList<TableColumn> threeColumns(double lastWidth = 30)
{
    return {{u"A"_s, 10}, {u"B"_s, 20}, {u"C"_s, lastWidth}};
}

// Builds a new list on each call, so a case can change its copy without affecting the others.
std::vector<TableEntry> abc()
{
    return {{1, {u"a1"_s, u"a2"_s, u"a3"_s}},
            {2, {u"b1"_s, u"b2"_s, u"b3"_s}},
            {3, {u"c1"_s, u"c2"_s, u"c3"_s}}};
}

// One recorded step. What happens in "before" is not in the expected signals, and it may be left
// empty for a new model. A case that names no selection expects none: row -1 and an empty key.
struct SyncCase {
    const char* name;
    std::function<void(TableModel&)> before;
    std::function<void(TableModel&)> act;
    QStringList signals;
    QString rows;
    int selectedRow = -1;
    QString selectedKey{}; // as keyText; empty for none
};

TEST(TableModel, SyncsAsTheCasesSay)
{
    // The returned function owns its entries, because it is stored in the table and run long after
    // the arguments are gone.
    const auto sync = [](std::vector<TableEntry> entries) {
        return [entries = std::move(entries)](TableModel& m) { m.sync(entries); };
    };
    // Fills the table, selects a row and syncs again, so the selection has been through a sync
    // before the recorded step starts.
    const auto selectAndSync = [](int row, std::vector<TableEntry> entries) {
        return [row, entries = std::move(entries)](TableModel& m) {
            m.sync(abc());
            m.setSelectedRow(row);
            m.sync(entries);
        };
    };
    std::vector<TableEntry> reordered = abc();
    // The rows with keys 1 and 2 keep their order, so bringing the last row to the front is
    // enough, and a single move is expected.
    std::rotate(reordered.begin(), reordered.begin() + 2, reordered.end()); // 3, 1, 2
    std::vector<TableEntry> oneChanged = abc();
    oneChanged[1].values[2] = u"B3"_s;
    std::vector<TableEntry> withoutSecond = abc();
    withoutSecond.erase(withoutSecond.begin() + 1);

    // The expected signals show how a sync works: rows whose key is gone are removed first, from
    // the end, then the list is walked from the front and each row is moved or inserted into
    // place. Reversing 1 2 3 moves 2->0, giving 3 1 2, then 2->1, giving 3 2 1. With the keys 2,
    // 1, 2, row 3 is removed, key 2 moves up, and the second entry for 2 is ignored.
    const SyncCase cases[] = {
        {"FirstFillInsertsInOrder",
         {},
         sync(abc()),
         {u"insert 0-0"_s, u"insert 1-1"_s, u"insert 2-2"_s},
         u"1=a1|a2|a3 2=b1|b2|b3 3=c1|c2|c3"_s},
        {"EmptyListRemovesFromTheEnd",
         sync(abc()),
         sync({}),
         {u"remove 2-2"_s, u"remove 1-1"_s, u"remove 0-0"_s},
         u""_s},
        {"EmptyTwiceSaysNothingTheSecondTime",
         [](TableModel& m) {
             // Filled and emptied before the recording starts, so the recorded sync meets a table
             // that is already empty and has nothing to report.
             m.sync(abc());
             m.sync({});
         },
         sync({}),
         {},
         u""_s},
        {"SameListTwiceSaysNothing",
         sync(abc()),
         sync(abc()),
         {},
         u"1=a1|a2|a3 2=b1|b2|b3 3=c1|c2|c3"_s},
        {"SameKeysReorderedOnlyMove",
         sync(abc()),
         sync(reordered),
         {u"move 2->0"_s},
         u"3=c1|c2|c3 1=a1|a2|a3 2=b1|b2|b3"_s},
        {"ReversedTakesOneMovePerMovedRow",
         sync(abc()),
         sync({abc()[2], abc()[1], abc()[0]}),
         {u"move 2->0"_s, u"move 2->1"_s},
         u"3=c1|c2|c3 2=b1|b2|b3 1=a1|a2|a3"_s},
        {"FewerValuesLeaveEmptyCells", {}, sync({{7, {u"x"_s}}}), {u"insert 0-0"_s}, u"7=x||"_s},
        {"ExtraValuesAreIgnored",
         {},
         sync({{7, {u"x"_s, u"y"_s, u"z"_s, u"w"_s}}}),
         {u"insert 0-0"_s},
         u"7=x|y|z"_s},
        {"FewerValuesTwiceSaysNothing",
         sync({{7, {u"x"_s}}}),
         sync({{7, {u"x"_s}}}),
         {},
         u"7=x||"_s},
        {"OneChangedTextChangesOneRow",
         sync(abc()),
         sync(oneChanged),
         {u"data 1-1 cells"_s},
         u"1=a1|a2|a3 2=b1|b2|B3 3=c1|c2|c3"_s},
        {"NewKeyInsertedWhereItStands",
         sync(abc()),
         sync({abc()[0], {u"h9"_s, {u"n"_s}}, abc()[1], abc()[2]}),
         {u"insert 1-1"_s},
         u"1=a1|a2|a3 'h9'=n|| 2=b1|b2|b3 3=c1|c2|c3"_s},
        {"NewColumnWidthReLaysOutEveryRowKeepingItsTexts",
         sync(abc()),
         [](TableModel& m) { m.setColumns(threeColumns(99)); },
         {u"data 0-2 cells"_s, u"columns"_s},
         u"1=a1|a2|a3 2=b1|b2|b3 3=c1|c2|c3"_s},
        {"SameColumnsSayNothing",
         sync(abc()),
         [](TableModel& m) { m.setColumns(threeColumns()); },
         {},
         u"1=a1|a2|a3 2=b1|b2|b3 3=c1|c2|c3"_s},
        {"FewerColumnsCutTheCells",
         sync(abc()),
         [](TableModel& m) {
             // Each row keeps its first text and loses the other two cells. The rows report their
             // change before the columns do.
             m.setColumns({{u"A"_s, 10}});
         },
         {u"data 0-2 cells"_s, u"columns"_s},
         u"1=a1 2=b1 3=c1"_s},
        {"SelectingSaysKeyThenRow",
         sync(abc()),
         [](TableModel& m) { m.setSelectedRow(1); },
         {u"selectedKey"_s, u"selectedRow"_s},
         u"1=a1|a2|a3 2=b1|b2|b3 3=c1|c2|c3"_s,
         1,
         u"2"_s},
        {"SelectingOutsideTheRowsSelectsNothing",
         selectAndSync(1, abc()),
         [](TableModel& m) { m.setSelectedRow(7); },
         {u"selectedKey"_s, u"selectedRow"_s},
         u"1=a1|a2|a3 2=b1|b2|b3 3=c1|c2|c3"_s},
        {"SelectedRowRemovedClearsKeyThenRow",
         [](TableModel& m) {
             // Selects key 2, which the recorded sync leaves out. The selection is cleared and
             // does not pass to the row that takes its place.
             m.sync(abc());
             m.setSelectedRow(1);
         },
         sync(withoutSecond),
         {u"remove 1-1"_s, u"selectedKey"_s, u"selectedRow"_s},
         u"1=a1|a2|a3 3=c1|c2|c3"_s},
        {"SelectedRowMovedKeepsItsKey",
         [](TableModel& m) {
             // Selects key 1 at row 0. In the order 3, 1, 2 it stands at row 1, so the row changes
             // while the key does not, and one selection signal is expected.
             m.sync(abc());
             m.setSelectedRow(0);
         },
         sync(reordered),
         {u"move 2->0"_s, u"selectedRow"_s},
         u"3=c1|c2|c3 1=a1|a2|a3 2=b1|b2|b3"_s,
         1,
         u"1"_s},
        {"SelectedRowUnmovedSaysNothing",
         [](TableModel& m) {
             // Selects key 3 at row 2. The text that changes is in row 1, so the selection has
             // nothing to say.
             m.sync(abc());
             m.setSelectedRow(2);
         },
         sync(oneChanged),
         {u"data 1-1 cells"_s},
         u"1=a1|a2|a3 2=b1|b2|B3 3=c1|c2|c3"_s,
         2,
         u"3"_s},
        {"RepeatedKeyKeepsItsFirstEntry",
         sync(abc()),
         sync({abc()[1], abc()[0], {2, {u"again"_s}}}),
         {u"remove 2-2"_s, u"move 1->0"_s},
         u"2=b1|b2|b3 1=a1|a2|a3"_s},
        {"DraftIdAndTextKeysNeverCollide",
         {},
         sync({{TableKey::draft(5), {u"d"_s}},
               {5, {u"t"_s}},
               {u"h5"_s, {u"o"_s}},
               {TableKey::order(5), {u"l"_s}}}),
         {u"insert 0-0"_s, u"insert 1-1"_s, u"insert 2-2"_s, u"insert 3-3"_s},
         u"draft5=d|| 5=t|| 'h5'=o|| order5=l||"_s},
    };
    for (const SyncCase& c : cases) {
        SCOPED_TRACE(c.name);
        TableModel model(threeColumns());
        QAbstractItemModelTester tester(model.rowsModel(),
                                        QAbstractItemModelTester::FailureReportingMode::Warning);
        if (c.before)
            c.before(model);
        // Attached after the preparation and before the action, which keeps the signals of the
        // starting state out of the log.
        Recorder recorder(model);
        c.act(model);
        EXPECT_EQ(recorder.log, c.signals);
        EXPECT_EQ(shown(model), c.rows);
        EXPECT_EQ(model.selectedRow(), c.selectedRow);
        // No selection and an empty string are treated alike, which matches the default in
        // SyncCase.
        EXPECT_EQ(model.selectedKey() ? keyText(*model.selectedKey()) : QString(), c.selectedKey);
        // Must hold after any action: a row has one cell for each column, and each cell carries
        // its column's width. With the last column at 99, the third cells must have followed.
        for (const TableRow& row : model.rows().rows()) {
            ASSERT_EQ(row.cells.size(), model.columns().size());
            for (qsizetype i = 0; i < row.cells.size(); ++i)
                EXPECT_EQ(row.cells[i].width, model.columns()[i].width);
        }
    }
}

TEST(TableModel, KeptRowsCarryTheirCellsThroughAMove)
{
    TableModel model(threeColumns());
    model.sync(abc());
    std::vector<TableEntry> next = abc();
    // The wanted order is now 3, 2, 1. Key 3 moves from row 2 to the top, leaving 3, 1, 2; then
    // key 2 moves from row 2 to row 1, and key 1 ends up last without a move of its own.
    std::swap(next[0], next[2]);
    next[0].values[0] = u"C1"_s; // moved and changed
    Recorder recorder(model);
    model.sync(next);
    // A row change waits for the next structural change, which names rows anew.
    EXPECT_EQ(recorder.log, (QStringList{u"move 2->0"_s, u"data 0-0 cells"_s, u"move 2->1"_s}));
    EXPECT_EQ(shown(model), u"3=C1|c2|c3 2=b1|b2|b3 1=a1|a2|a3"_s);
}

TEST(TableModel, RolesGiveTheKeyAndTheCells)
{
    TableModel model(threeColumns());
    // Two values for three columns, so the third cell has to be filled in.
    model.sync(std::vector<TableEntry>{{u"h5"_s, {u"x"_s, u"y"_s}}});
    const QModelIndex first = model.rowsModel()->index(0, 0);
    EXPECT_EQ(model.rowsModel()->data(first, model.keyRole()).value<TableKey>(), TableKey(u"h5"_s));
    const QVariantList cells = model.rowsModel()->data(first, model.cellsRole()).toList();
    ASSERT_EQ(cells.size(), 3);
    // A cell pairs the value with the width of the column at the same position, here the second
    // column's 20. The missing third value gives an empty text with its column's 30.
    EXPECT_EQ(cells[1].value<TableCell>(), (TableCell{u"y"_s, 20}));
    EXPECT_EQ(cells[2].value<TableCell>(), (TableCell{u""_s, 30}));
    // The sum of the three widths, 10 + 20 + 30.
    EXPECT_EQ(model.columnsWidth(), 60);
}

} // namespace
} // namespace vexlane
