// The property sheet over the workspace model: which rows may be edited for a draft and a
// task, what a committed edit writes and saves, numbers that are not numbers, rebuilds
// only for another setting, and relabelling on a language switch.
#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTimeZone>

#include "ScriptedAutomation.h"
#include "app/docks/models/DocksViewModel.h"
#include "app/docks/views/PropertySheetModel.h"
#include "app/diagnostics/LogFeed.h"
#include "app/localization/Loc.h"
#include "app/settings/AppEnums.h"
#include "base/async/Clock.h"
#include "engine/EngineSnapshot.h"

namespace vexlane {
namespace {

using namespace Qt::StringLiterals;
using Field = PropertySheetModel::Field;
using Role = PropertySheetModel::Role;

// Drives the property sheet through the real workspace model, on top of a scripted automation
// service that records its calls. A test selects a row in the tasks table, the sheet takes up that
// row's setting, and edits go in through setText, setChoice and setChecked. The results are read
// in three places: the sheet's roles, the draft's setting held by the automation, and the recorded
// "saveDraft" calls. Time moves by a fake clock, and signal spies tell a rebuild of the sheet from
// a mere change of data.
std::shared_ptr<LimitTaskSetting> limitSetting(const QString& name)
{
    auto s = std::make_shared<LimitTaskSetting>();
    s->name = name;
    s->marketId = u"m1"_s;
    s->runnerId = u"r1"_s;
    s->price = Decimal::parse(std::string_view("2.5"));
    s->size = Decimal::parse(std::string_view("10"));
    return s;
}

// Finds the row by its key, so the tests need not know where the table puts drafts and tasks.
// Returns false and leaves the selection alone when the key is absent.
bool selectRow(TableModel& table, const TableKey& key)
{
    const QList<TableRow>& rows = table.rows().rows();
    for (qsizetype i = 0; i < rows.size(); ++i)
        if (rows[i].key == key) {
            table.setSelectedRow(int(i));
            return true;
        }
    return false;
}

// Gives each test one task (id 12) and one draft (id 3), both with a limit setting of the same
// price and size, so that the same sheet can be tried over a read-only and an editable row.
class PropertySheetModelTest : public ::testing::Test {
public: // the case table names the selection steps
    void SetUp() override
    {
        // The scripted service reports a running engine for any generation but 0.
        automation.engine.generation = 1;
        TaskSnapshot task;
        task.id = 12;
        task.name = u"Leeds"_s;
        task.type = EngineTaskType::Limit;
        task.setting = limitSetting(u"Leeds"_s);
        automation.engine.tasks = {task};
        // The id 3 comes back in the recorded calls as "saveDraft 3".
        automation.draftList = {TaskDraft{3, limitSetting(u"Draft"_s), {}}};
        model = std::make_unique<DocksViewModel>(
            automation, [] { return std::optional<LadderPick>(); }, clock,
            DocksViewModel::Sources{&loc, &feed, QTimeZone::utc()});
        clock.advance(250);
        // Attached while nothing is selected, so a test starts with an empty sheet and picks its
        // row itself.
        sheet.setViewModel(model.get());
    }
    void TearDown() override
    {
        // Disposed here, while the automation, the clock and the feed it was built with are still
        // alive.
        model->dispose();
        FakeClock::settle();
    }

    // Drafts and tasks have different kinds of key: a draft's id is wrapped as a draft key, a
    // task's id is used as it is. A draft and a task with the same number would therefore still be
    // two rows.
    void selectDraft() { ASSERT_TRUE(selectRow(*model->tasks(), TableKey::draft(3))); }
    void selectTask() { ASSERT_TRUE(selectRow(*model->tasks(), TableKey(qint64(12)))); }

    // A field's number is also its row. With nothing selected there are no such rows, so this is
    // meant for use after a selection.
    QVariant value(Field field, int role) const
    {
        return sheet.data(sheet.index(int(field)), role);
    }
    // Refers to the setting object the automation itself holds, not to a copy, so an edit the
    // sheet writes shows up here at once. The cast holds because SetUp puts a LimitTaskSetting
    // into the first draft, which must stay in the list.
    LimitTaskSetting& draftSetting() const
    {
        return static_cast<LimitTaskSetting&>(*automation.draftList[0].setting);
    }

    // The order of the members matters, as they are destroyed in reverse: the tester before the
    // sheet it watches, the sheet before the model it follows, and the model before the
    // automation, feed, texts and clock it was given.
    FakeClock clock;
    Loc loc{&Loc::readResourceFile};
    LogFeed feed;
    test::ScriptedAutomation automation;
    std::unique_ptr<DocksViewModel> model;
    PropertySheetModel sheet{loc};
    // Checks the sheet against Qt's rules for item models whenever it changes. In this mode a
    // breach is reported as a Qt warning and does not by itself fail the test.
    QAbstractItemModelTester tester{&sheet,
                                    QAbstractItemModelTester::FailureReportingMode::Warning};
};

TEST_F(PropertySheetModelTest, RowsInTheirCategoriesWithTheirLabels)
{
    EXPECT_EQ(sheet.rowCount(), 0);
    EXPECT_FALSE(sheet.shows());
    selectDraft();
    // Asserted rather than expected, because the checks below read the rows by number.
    ASSERT_EQ(sheet.rowCount(), PropertySheetModel::kFieldCount);
    EXPECT_TRUE(sheet.shows());

    struct Row {
        Field field;
        const char16_t* category;
        const char16_t* label;
        PropertySheetModel::Editor editor;
        // What TextRole gives. It is empty for the check row, whose state is not shown as text.
        const char16_t* text;
    };
    const Row rows[] = {
        {Field::MarketId, u"Market", u"Market ID", PropertySheetModel::Editor::Text, u"m1"},
        {Field::RunnerId, u"Market", u"Runner ID", PropertySheetModel::Editor::Text, u"r1"},
        {Field::Side, u"Order", u"Side", PropertySheetModel::Editor::Choice, u"Back"},
        {Field::Price, u"Order", u"Price", PropertySheetModel::Editor::Number, u"2.5"},
        {Field::Size, u"Order", u"Size", PropertySheetModel::Editor::Number, u"10"},
        {Field::KeepInPlay, u"Order", u"Keep in play", PropertySheetModel::Editor::Check, u""},
        {Field::Name, u"Task", u"Name", PropertySheetModel::Editor::Text, u"Draft"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(QString::fromUtf16(r.label).toStdString());
        EXPECT_EQ(value(r.field, Role::FieldRole).value<Field>(), r.field);
        EXPECT_EQ(value(r.field, Role::CategoryRole).toString(), QString::fromUtf16(r.category));
        EXPECT_EQ(value(r.field, Role::LabelRole).toString(), QString::fromUtf16(r.label));
        EXPECT_EQ(value(r.field, Role::EditorRole).value<PropertySheetModel::Editor>(), r.editor);
        EXPECT_EQ(value(r.field, Role::TextRole).toString(), QString::fromUtf16(r.text));
    }
    // The order counts: setChoice takes an index into this list, so 0 is Back and 1 is Lay.
    EXPECT_EQ(value(Field::Side, Role::ChoicesRole).toStringList(),
              (QStringList{u"Back"_s, u"Lay"_s}));
}

TEST_F(PropertySheetModelTest, OnlyADraftIsEditableAndNeverItsIds)
{
    struct Case {
        const char* name;
        void (PropertySheetModelTest::*select)();
        bool readOnly;
    };
    const Case cases[] = {
        {"Draft", &PropertySheetModelTest::selectDraft, false},
        {"Task", &PropertySheetModelTest::selectTask, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        (this->*c.select)();
        EXPECT_TRUE(sheet.shows());
        EXPECT_EQ(sheet.readOnly(), c.readOnly);
        for (int row = 0; row < sheet.rowCount(); ++row) {
            // Two conditions must both hold for an editable row. For the draft, Price expects true
            // and MarketId false; for the task, both expect false.
            const bool idRow = row == int(Field::MarketId) || row == int(Field::RunnerId);
            EXPECT_EQ(sheet.data(sheet.index(row), Role::EditableRole).toBool(),
                      !c.readOnly && !idRow)
                << row;
        }
        // Nothing the sheet refuses is written or saved.
        const qsizetype saves = automation.count(u"saveDraft"_s);
        EXPECT_FALSE(sheet.setText(int(Field::MarketId), u"m2"_s));
        EXPECT_FALSE(sheet.setText(int(Field::RunnerId), u"r2"_s));
        EXPECT_EQ(automation.count(u"saveDraft"_s), saves);
    }
    EXPECT_EQ(draftSetting().marketId, u"m1"_s);
    EXPECT_EQ(draftSetting().runnerId, u"r1"_s);
}

TEST_F(PropertySheetModelTest, EachCommittedEditWritesTheDraftAndSavesItOnce)
{
    selectDraft();
    // Created after the selection, so it records what the edits cause and not the filling of the
    // sheet.
    QSignalSpy changed(&sheet, &QAbstractItemModel::dataChanged);

    // Blanks around the number are dropped: the draft gets 3.25, and the sheet then shows "3.25"
    // instead of the text typed.
    EXPECT_TRUE(sheet.setText(int(Field::Price), u" 3.25 "_s));
    EXPECT_EQ(draftSetting().price, Decimal::parse(std::string_view("3.25")));
    // The filter leaves out the other recorded calls. Comparing the whole list also shows that
    // there was exactly one save, and that it was for draft 3.
    EXPECT_EQ(automation.calls.filter(u"saveDraft"_s), QStringList{u"saveDraft 3"_s});
    EXPECT_EQ(value(Field::Price, Role::TextRole).toString(), u"3.25"_s);
    EXPECT_FALSE(changed.isEmpty());

    // A comma that separates thousands is accepted, so this reads as 1250.5. The text "2,5" is
    // refused in a later test.
    EXPECT_TRUE(sheet.setText(int(Field::Size), u"1,250.5"_s));
    EXPECT_EQ(draftSetting().size, Decimal::parse(std::string_view("1250.5")));
    EXPECT_TRUE(sheet.setChoice(int(Field::Side), 1));
    EXPECT_EQ(draftSetting().side, StockSide::Lay);
    EXPECT_TRUE(sheet.setChecked(int(Field::KeepInPlay), true));
    EXPECT_TRUE(draftSetting().keepInPlay);
    EXPECT_TRUE(sheet.setText(int(Field::Name), u"Renamed"_s));
    EXPECT_EQ(draftSetting().name, u"Renamed"_s);
    // One save for each edit so far: price, size, side, keep in play and name.
    EXPECT_EQ(automation.count(u"saveDraft 3"_s), 5);

    // Committing what is already there is no edit.
    EXPECT_TRUE(sheet.setText(int(Field::Price), u"3.250"_s));
    EXPECT_TRUE(sheet.setText(int(Field::Name), u"Renamed"_s));
    EXPECT_TRUE(sheet.setChecked(int(Field::KeepInPlay), true));
    EXPECT_TRUE(sheet.setChoice(int(Field::Side), 1));
    EXPECT_EQ(automation.count(u"saveDraft 3"_s), 5);

    // Out of range or on the wrong row: refused.
    EXPECT_FALSE(sheet.setChoice(int(Field::Side), 2));
    EXPECT_FALSE(sheet.setChecked(int(Field::Name), true));
    EXPECT_FALSE(sheet.setText(PropertySheetModel::kFieldCount, u"x"_s));
    EXPECT_EQ(automation.count(u"saveDraft 3"_s), 5);
}

TEST_F(PropertySheetModelTest, ATaskIsNeverSaved)
{
    selectTask();
    EXPECT_FALSE(sheet.setText(int(Field::Price), u"3"_s));
    EXPECT_FALSE(sheet.setText(int(Field::Name), u"x"_s));
    EXPECT_FALSE(sheet.setChoice(int(Field::Side), 1));
    EXPECT_FALSE(sheet.setChecked(int(Field::KeepInPlay), true));
    // Counted without an id, so a save of any draft at all would be noticed.
    EXPECT_EQ(automation.count(u"saveDraft"_s), 0);
    EXPECT_EQ(value(Field::Price, Role::TextRole).toString(), u"2.5"_s);
}

TEST_F(PropertySheetModelTest, ANumberThatIsNoNumberIsMarkedAndNotTaken)
{
    selectDraft();
    for (const Field field : {Field::Price, Field::Size}) {
        // Empty text is refused too and does not count as zero, and neither the exponent form nor
        // a misplaced comma is taken.
        for (const QString& text : {u"abc"_s, u"2,5"_s, u""_s, u"1e3"_s}) {
            SCOPED_TRACE(text.toStdString());
            // Copied before the edit, since draftSetting() refers to the live object and would
            // show a changed value on both sides of the comparison.
            const Decimal before = field == Field::Price ? draftSetting().price
                                                         : draftSetting().size;
            EXPECT_FALSE(sheet.setText(int(field), text));
            EXPECT_TRUE(value(field, Role::InvalidRole).toBool());
            EXPECT_EQ(field == Field::Price ? draftSetting().price : draftSetting().size, before);
        }
    }
    EXPECT_EQ(automation.count(u"saveDraft"_s), 0);

    // A number clears the mark and is taken.
    EXPECT_TRUE(sheet.setText(int(Field::Price), u"4"_s));
    EXPECT_FALSE(value(Field::Price, Role::InvalidRole).toBool());
    // The mark belongs to one field: correcting the price leaves the size marked from the loop
    // above.
    EXPECT_TRUE(value(Field::Size, Role::InvalidRole).toBool());
    EXPECT_EQ(automation.count(u"saveDraft 3"_s), 1);
}

TEST_F(PropertySheetModelTest, RebuiltOnlyForAnotherSetting)
{
    selectDraft();
    // Created after the draft is selected, so the reset from that selection is not counted.
    QSignalSpy resets(&sheet, &QAbstractItemModel::modelReset);
    EXPECT_FALSE(sheet.setText(int(Field::Size), u"abc"_s));

    // Refreshes that keep the draft selected keep the sheet and its marks.
    model->refresh();
    clock.advance(2000);
    EXPECT_EQ(resets.count(), 0);
    EXPECT_TRUE(value(Field::Size, Role::InvalidRole).toBool());

    // The task's setting comes as a new copy with every snapshot: same values, same sheet.
    selectTask();
    // Going from the draft to the task is a change of setting, hence one rebuild. The mark on the
    // size goes with it, as checked below.
    EXPECT_EQ(resets.count(), 1);
    model->refresh();
    clock.advance(2000);
    EXPECT_EQ(resets.count(), 1);
    EXPECT_FALSE(value(Field::Size, Role::InvalidRole).toBool());

    // Nothing selected: no rows, the table is shown.
    model->tasks()->setSelectedRow(-1);
    EXPECT_EQ(resets.count(), 2);
    EXPECT_EQ(sheet.rowCount(), 0);
    EXPECT_FALSE(sheet.shows());
    EXPECT_TRUE(sheet.readOnly());
}

TEST_F(PropertySheetModelTest, LetGoOfTheModelItFollowedNoLonger)
{
    selectDraft();
    sheet.setViewModel(nullptr);
    EXPECT_EQ(sheet.rowCount(), 0);
    EXPECT_FALSE(sheet.shows());
    EXPECT_TRUE(sheet.readOnly());
    // Set up after letting go, so the sheet's own emptying is not counted and 0 means that it
    // ignores the selections that follow.
    QSignalSpy resets(&sheet, &QAbstractItemModel::modelReset);
    selectTask();
    model->tasks()->setSelectedRow(-1);
    EXPECT_EQ(resets.count(), 0);
    // Without a model there is no setting to write to, so the edit is refused.
    EXPECT_FALSE(sheet.setText(int(Field::Name), u"x"_s));
}

TEST_F(PropertySheetModelTest, ALanguageSwitchRelabels)
{
    selectDraft();
    QSignalSpy changed(&sheet, &QAbstractItemModel::dataChanged);
    loc.setLanguage(AppLanguage::Spanish);
    ASSERT_FALSE(changed.isEmpty());
    // The third argument of dataChanged is the list of changed roles. Labels and categories must
    // both be named, or a view that relies on the list would keep the old texts.
    const auto roles = changed.last().at(2).value<QList<int>>();
    EXPECT_TRUE(roles.contains(Role::LabelRole));
    EXPECT_TRUE(roles.contains(Role::CategoryRole));
    EXPECT_EQ(value(Field::Price, Role::LabelRole).toString(), loc.t(u"Setting_Price"_s));
    // Comparing with loc.t alone would also pass if the language had not changed, so the label
    // must differ from the English one as well.
    EXPECT_NE(value(Field::Price, Role::LabelRole).toString(), u"Price"_s);
    EXPECT_EQ(value(Field::Price, Role::CategoryRole).toString(),
              loc.t(u"Setting_Category_Order"_s));
    loc.setLanguage(AppLanguage::English);
}

} // namespace
} // namespace vexlane
