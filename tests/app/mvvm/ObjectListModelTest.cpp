// ObjectListModel: structural changes under the model tester, and batched row changes.
#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QSignalSpy>

#include "app/mvvm/ObjectListModel.h"

using namespace Qt::StringLiterals;

namespace vexlane {
namespace {

struct QuoteRow {
    QString name;
    int price = 0;

    // The order here fixes the role bits used further down: roleBit(0) is name and roleBit(1) is
    // price.
    static QList<ListRole<QuoteRow>> listRoles()
    {
        return {{"name", [](const QuoteRow& r) { return QVariant(r.name); }},
                {"price", [](const QuoteRow& r) { return QVariant(r.price); }}};
    }
};

using QuoteModel = ObjectListModel<QuoteRow>;

// Reads through roleId, index and data as a view would, so it checks what the model exposes and
// not its stored rows.
QString quoteNames(const QuoteModel& model)
{
    const int role = model.roleId("name");
    QStringList out;
    for (int i = 0; i < model.rowCount(); ++i)
        out.append(model.data(model.index(i), role).toString());
    return out.join(u',');
}

// Prices count up from 1, so "p,q,r" gets 1, 2 and 3. Empty parts are skipped, so an empty text
// gives no rows instead of one nameless row.
QList<QuoteRow> quoteRows(const QString& namesText)
{
    QList<QuoteRow> out;
    int price = 0;
    for (const QString& n : namesText.split(u',', Qt::SkipEmptyParts))
        out.append({n, ++price});
    return out;
}

TEST(ObjectListModel, RolesAreDeclaredOnceByTheRowType)
{
    QuoteModel model;
    const QHash<int, QByteArray> roles = model.roleNames();
    EXPECT_EQ(roles.size(), 2);
    EXPECT_EQ(roles.value(model.roleId("name")), "name");
    EXPECT_EQ(roles.value(model.roleId("price")), "price");
    // An undeclared name gives -1 rather than a role number that data could answer to.
    EXPECT_EQ(model.roleId("missing"), -1);

    model.append({u"Ann"_s, 25});
    EXPECT_EQ(model.data(model.index(0), model.roleId("price")).toInt(), 25);
    // Only declared roles have data; the standard display role is not among them, so it yields an
    // invalid QVariant.
    EXPECT_FALSE(model.data(model.index(0), Qt::DisplayRole).isValid());
}

TEST(ObjectListModel, StructuralChangesPassTheModelTester)
{
    QuoteModel model;
    // The tester listens to the model's signals and checks its structure around each change. In
    // this mode it logs what it finds as warnings.
    QAbstractItemModelTester tester(&model,
                                    QAbstractItemModelTester::FailureReportingMode::Warning);
    struct Step {
        const char* name;
        std::function<void(QuoteModel&)> apply;
        const char* expected;
    };
    // The steps build on one another: each starts from the rows the previous one left, so
    // inserting or reordering a step changes every expected text after it. The second argument of
    // move is the row's final position. From "c,d,b,e", move(0, 2) leaves c at row 2 and gives
    // "d,b,c,e", whereas Qt's own beginMoveRows would call that destination 3.
    const Step steps[] = {
        {"Append",
         [](QuoteModel& m) {
             m.append({u"a"_s, 1});
             m.append({u"b"_s, 2});
         },
         "a,b"},
        {"InsertFront",
         [](QuoteModel& m) {
             m.insert(0, {u"c"_s, 3});
         },
         "c,a,b"},
        {"InsertMiddle",
         [](QuoteModel& m) {
             m.insert(2, {u"d"_s, 4});
         },
         "c,a,d,b"},
        {"InsertEnd",
         [](QuoteModel& m) {
             // With four rows present, row 4 is one past the last, so inserting there appends.
             m.insert(4, {u"e"_s, 5});
         },
         "c,a,d,b,e"},
        {"RemoveMiddle", [](QuoteModel& m) { m.remove(1); }, "c,d,b,e"},
        {"MoveDown", [](QuoteModel& m) { m.move(0, 2); }, "d,b,c,e"},
        {"MoveUp", [](QuoteModel& m) { m.move(3, 0); }, "e,d,b,c"},
        {"MoveToEnd", [](QuoteModel& m) { m.move(1, 3); }, "e,b,c,d"},
        {"MoveInPlace", [](QuoteModel& m) { m.move(2, 2); }, "e,b,c,d"},
        {"Replace",
         [](QuoteModel& m) {
             m.replace(1, {u"x"_s, 9});
         },
         "e,x,c,d"},
        {"Reset", [](QuoteModel& m) { m.reset(quoteRows(u"p,q,r"_s)); }, "p,q,r"},
        {"RemoveLast", [](QuoteModel& m) { m.remove(2); }, "p,q"},
        {"Batch",
         [](QuoteModel& m) {
             // Named so that it lives to the end of the lambda; the batch signals when it is
             // destroyed.
             const QuoteModel::Batch batch(m);
             // Writing through rowAt changes the stored row without any signal, so each write is
             // followed by a rowChanged.
             m.rowAt(0).name = u"P"_s;
             m.rowChanged(0);
             m.rowAt(1).name = u"Q"_s;
             m.rowChanged(1, {m.roleId("name")});
         },
         "P,Q"},
        {"ResetEmpty", [](QuoteModel& m) { m.reset({}); }, ""},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.apply(model);
        EXPECT_EQ(quoteNames(model), QString::fromLatin1(step.expected));
    }
}

// One dataChanged signal in comparable form, with both row numbers inclusive. An empty role list
// means every role, as in Qt.
struct Range {
    int first;
    int last;
    QList<int> roles;
    bool operator==(const Range&) const = default;
};

// The signal's arguments are the top left index, the bottom right index and the roles, in that
// order.
std::vector<Range> ranges(const QSignalSpy& spy)
{
    std::vector<Range> out;
    for (const QList<QVariant>& args : spy)
        out.push_back({args[0].toModelIndex().row(), args[1].toModelIndex().row(),
                       args[2].value<QList<int>>()});
    return out;
}

// Covers the default batch mode, which joins the roles of all touched rows into one list and sends
// it with each range. When more than half of the rows changed, a single signal spans the whole
// model, untouched rows included.
TEST(ObjectListModel, BatchSignalsOnceOverAllRowsWhenMostChanged)
{
    QuoteModel model;
    model.reset(quoteRows(u"a,b,c,d,e,f,g,h,i,j"_s));
    QAbstractItemModelTester tester(&model,
                                    QAbstractItemModelTester::FailureReportingMode::Warning);
    const int price = model.roleId("price");
    const int name = model.roleId("name");
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);

    struct Case {
        const char* name;
        std::vector<std::pair<int, QList<int>>> touched;
        std::vector<Range> expected;
    };
    // With ten rows, six touched rows give one signal over 0 to 9, while five give the separate
    // runs 0 to 2, 5 and 9. In RolesAreJoined row 7 changed only its price but is signalled with
    // name as well. One touched row with an empty role list turns the joined list into every role.
    const Case cases[] = {
        {"SixOfTen",
         {{1, {price}}, {3, {price}}, {4, {price}}, {6, {price}}, {8, {price}}, {9, {price}}},
         {{0, 9, {price}}}},
        {"FiveOfTenIsNotMost",
         {{0, {price}}, {1, {price}}, {2, {price}}, {5, {price}}, {9, {price}}},
         {{0, 2, {price}}, {5, 5, {price}}, {9, 9, {price}}}},
        {"RolesAreJoined",
         {{7, {price}}, {2, {name}}, {2, {price}}},
         {{2, 2, {name, price}}, {7, 7, {name, price}}}},
        {"AnyAllRolesMeansAll", {{4, {price}}, {5, {}}}, {{4, 5, {}}}},
        {"SameRowTwice", {{3, {price}}, {3, {price}}}, {{3, 3, {price}}}},
        {"RowsOutsideAreIgnored", {{-1, {}}, {10, {}}}, {}},
        {"Nothing", {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // One model serves all cases, so the signals of the previous case must go first.
        changed.clear();
        {
            // The inner scope ends the batch before the ranges are compared; its destructor sends
            // the signals.
            const QuoteModel::Batch batch(model);
            for (const auto& [row, roles] : c.touched)
                model.rowChanged(row, roles);
            EXPECT_EQ(changed.count(), 0); // nothing before the batch ends
        }
        EXPECT_EQ(ranges(changed), c.expected);
    }
}

// Covers the exact mode, where roles are kept per row and adjacent rows share a signal only if
// their roles are equal. Runs come in row order whatever order the rows were touched in, and there
// is no jump to the whole model.
TEST(ObjectListModel, AnExactBatchSignalsEachRunOfRowsWithItsOwnRoles)
{
    QuoteModel model;
    model.reset(quoteRows(u"a,b,c,d,e,f,g,h,i,j"_s));
    QAbstractItemModelTester tester(&model,
                                    QAbstractItemModelTester::FailureReportingMode::Warning);
    const int name = model.roleId("name");
    const int price = model.roleId("price");
    // The argument is the position in listRoles, not the role id that roleId returns.
    const QuoteModel::RoleMask nameBit = QuoteModel::roleBit(0);
    const QuoteModel::RoleMask priceBit = QuoteModel::roleBit(1);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);

    struct Touch {
        int row;
        QuoteModel::RoleMask roles;
    };
    struct Case {
        const char* name;
        std::vector<Touch> touched;
        std::vector<Range> expected;
    };
    // In RolesOfOneRowAreJoinedBeforeRunsAreCut row 1 gets price, then name, and so equals row 2,
    // which has both; rows 1 and 2 form one signal and row 3, with price alone, another. Seven
    // touched rows out of ten still give the runs 0 to 5 and 6, where the default mode would
    // signal 0 to 9. A mask of 0 means no change at all, unlike an empty role list, which means
    // every role.
    const Case cases[] = {
        {"AdjacentRowsWithEqualRolesMerge",
         {{3, priceBit}, {2, priceBit}, {4, priceBit}},
         {{2, 4, {price}}}},
        {"DifferentRolesSplitTheRun",
         {{2, priceBit}, {3, nameBit}, {4, nameBit}, {5, priceBit}},
         {{2, 2, {price}}, {3, 4, {name}}, {5, 5, {price}}}},
        {"RolesOfOneRowAreJoinedBeforeRunsAreCut",
         {{1, priceBit}, {1, nameBit}, {2, nameBit | priceBit}, {3, priceBit}},
         {{1, 2, {name, price}}, {3, 3, {price}}}},
        {"ARowWrittenAgainLater",
         {{2, nameBit}, {3, nameBit}, {2, priceBit}},
         {{2, 2, {name, price}}, {3, 3, {name}}}},
        {"AGapSplitsTheRun", {{1, priceBit}, {3, priceBit}}, {{1, 1, {price}}, {3, 3, {price}}}},
        {"MostRowsStillKeepTheirRuns",
         {{0, priceBit},
          {1, priceBit},
          {2, priceBit},
          {3, priceBit},
          {4, priceBit},
          {5, priceBit},
          {6, nameBit}},
         {{0, 5, {price}}, {6, 6, {name}}}},
        {"AllRoles", {{8, QuoteModel::kAllRoles}, {9, QuoteModel::kAllRoles}}, {{8, 9, {}}}},
        {"NoRolesIsNoChange", {{5, 0}}, {}},
        {"RowsOutsideAreIgnored", {{-1, priceBit}, {10, priceBit}}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        changed.clear();
        {
            const QuoteModel::Batch batch(model, QuoteModel::Batch::ExactRoles);
            for (const Touch& t : c.touched)
                model.rowRolesChanged(t.row, t.roles);
            EXPECT_EQ(changed.count(), 0);
        }
        EXPECT_EQ(ranges(changed), c.expected);
    }

    // Role lists and role bits mix; an empty list means every role.
    changed.clear();
    {
        // Row 4 is marked through a role list and row 5 through a bit, yet both mean price, so
        // they merge into one run.
        const QuoteModel::Batch batch(model, QuoteModel::Batch::ExactRoles);
        model.rowChanged(4, {price});
        model.rowRolesChanged(5, priceBit);
        // Without roles this marks all of them, so the name bit added to row 6 below changes
        // nothing.
        model.rowChanged(6);
        {
            // Had the inner batch switched to the default mode, the roles would have been joined
            // and rows 4 to 6 signalled together with every role.
            const QuoteModel::Batch inner(model); // an inner batch keeps the outer mode
            model.rowRolesChanged(6, nameBit);
        }
    }
    EXPECT_EQ(ranges(changed), (std::vector<Range>{{4, 5, {price}}, {6, 6, {}}}));

    // Outside a batch role bits signal at once; in a merging batch they join the rest.
    changed.clear();
    // Two bits in one call give one signal carrying both roles, not two signals.
    model.rowRolesChanged(7, nameBit | priceBit);
    EXPECT_EQ(ranges(changed), (std::vector<Range>{{7, 7, {name, price}}}));
    changed.clear();
    {
        // Row 1 changed only its name and row 3 only its price, but the default mode sends both
        // roles for each.
        const QuoteModel::Batch batch(model);
        model.rowRolesChanged(1, nameBit);
        model.rowRolesChanged(3, priceBit);
    }
    EXPECT_EQ(ranges(changed), (std::vector<Range>{{1, 1, {name, price}}, {3, 3, {name, price}}}));
}

TEST(ObjectListModel, AStructuralChangeInsideAnExactBatchSignalsTheRowsItMeant)
{
    QuoteModel model;
    model.reset(quoteRows(u"a,b,c"_s));
    QAbstractItemModelTester tester(&model,
                                    QAbstractItemModelTester::FailureReportingMode::Warning);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    const int price = model.roleId("price");
    {
        const QuoteModel::Batch batch(model, QuoteModel::Batch::ExactRoles);
        // Marked under its row number at this moment; the removal below shifts "c" up to row 1.
        model.rowRolesChanged(2, QuoteModel::roleBit(1)); // "c"
        model.remove(0);
        // The pending change went out as row 2, ahead of the removal. Held until the batch ended,
        // it would name a row that no longer exists.
        EXPECT_EQ(ranges(changed), (std::vector<Range>{{2, 2, {price}}}));
        // The batch is still open after the removal and collects changes under the new row
        // numbers.
        model.rowRolesChanged(1, QuoteModel::roleBit(1)); // "c", now at row 1
    }
    EXPECT_EQ(ranges(changed), (std::vector<Range>{{2, 2, {price}}, {1, 1, {price}}}));
}

TEST(ObjectListModel, NestedBatchesSignalAtTheOutermostEnd)
{
    QuoteModel model;
    model.reset(quoteRows(u"a,b,c,d"_s));
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    {
        const QuoteModel::Batch outer(model);
        model.rowChanged(0);
        {
            const QuoteModel::Batch inner(model);
            model.rowChanged(3);
        }
        // The end of the inner batch sends nothing; its row waits with those of the outer one.
        EXPECT_EQ(changed.count(), 0);
    }
    // Two of four rows is not more than half, so rows 0 and 3 are signalled apart. The empty lists
    // come from calling rowChanged without roles.
    EXPECT_EQ(ranges(changed), (std::vector<Range>{{0, 0, {}}, {3, 3, {}}}));

    changed.clear();
    model.rowChanged(2, {model.roleId("price")}); // outside a batch: at once
    EXPECT_EQ(ranges(changed), (std::vector<Range>{{2, 2, {model.roleId("price")}}}));
}

TEST(ObjectListModel, AStructuralChangeInsideABatchSignalsTheRowsItMeant)
{
    QuoteModel model;
    model.reset(quoteRows(u"a,b,c,d"_s));
    QAbstractItemModelTester tester(&model,
                                    QAbstractItemModelTester::FailureReportingMode::Warning);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    {
        const QuoteModel::Batch batch(model);
        model.rowChanged(1); // "b"
        model.insert(0, {u"z"_s, 0});
        // Row 1 was "b" only until the insert; signalled later, the same number would point at
        // "a".
        EXPECT_EQ(ranges(changed), (std::vector<Range>{{1, 1, {}}})); // signalled before
        EXPECT_EQ(inserted.count(), 1);
        model.rowChanged(2); // "b" again, now at row 2
    }
    // The same item appears twice under two row numbers, each correct when its signal was sent.
    // Nothing is repeated at the end of the batch, because the first change was already cleared
    // from it.
    EXPECT_EQ(ranges(changed), (std::vector<Range>{{1, 1, {}}, {2, 2, {}}}));
    EXPECT_EQ(quoteNames(model), u"z,a,b,c,d"_s);
}

} // namespace
} // namespace vexlane
