// Drop-down filter menus: which entry is marked, what the button shows, and the order in
// which a pick reaches the view model.
#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QCoreApplication>
#include <QPointer>
#include <QSignalSpy>

#include "app/mvvm/RelayCommand.h"
#include "app/views/markets/FilterItems.h"

namespace vexlane {
namespace {

using namespace Qt::StringLiterals;

// Entries made here write to one shared log, so a test can check the order of the callbacks
// against each other and against lines that a test's own slot adds. The menus are locals of the
// test bodies and go before the fixture does, so the captured `this` stays valid for as long as
// they can call back.
class FilterItemsTest : public ::testing::Test {
protected:
    // The first callback gets the picked number and logs it; the second takes no argument and logs
    // that it ran afterwards. The entry has no owner yet: a FilterItems takes it over, or the test
    // deletes it. An empty label makes the button fall back to the name.
    FilterItem* entry(int type, const QString& name, const QString& icon, const QString& label = {})
    {
        return new FilterItem([this, name](int v) { log.append(u"pick "_s + QString::number(v)); },
                              [this] { log.append(u"after"_s); }, type, name, icon, label);
    }
    QList<FilterItem*> threeSports()
    {
        return {entry(0, u"All sports"_s, u"Trophy"_s, u"All"_s),
                entry(1, u"Soccer"_s, u"Volleyball"_s), entry(2, u"Tennis"_s, u"Dribbble"_s)};
    }
    // Reads the marks in entry order, so one comparison covers the entries that must be off as
    // well as the one that must be on.
    static QList<bool> marks(const FilterItems& menu)
    {
        QList<bool> out;
        for (const FilterItem* e : menu.entries())
            out.append(e->isSelected());
        return out;
    }

    QStringList log;
};

TEST_F(FilterItemsTest, BuildingMarksTheValuesEntryAndShowsIt)
{
    FilterItems menu(threeSports(), 1);
    EXPECT_EQ(marks(menu), (QList<bool>{false, true, false}));
    EXPECT_EQ(menu.icon(), u"Volleyball"_s);
    EXPECT_EQ(menu.name(), u"Soccer"_s); // no label given: the name
    EXPECT_EQ(menu.value(), 1);
    for (const FilterItem* e : menu.entries())
        EXPECT_EQ(e->owner(), &menu);
    EXPECT_TRUE(log.isEmpty()); // building picks nothing
}

// The slot reads the name while the signal is being delivered. A log that starts with "button
// Tennis" therefore shows that the menu already held its new state when it announced it, and that
// both callbacks came later.
TEST_F(FilterItemsTest, PickUpdatesTheMenuThenTellsTheViewModel)
{
    FilterItems menu(threeSports(), 1);
    QStringList seen;
    QObject::connect(&menu, &FilterItems::nameChanged, &menu,
                     [&] { log.append(u"button "_s + menu.name()); });
    FilterItem* tennis = menu.entries()[2];
    tennis->setCommand()->execute(QVariant(tennis->type()));
    EXPECT_EQ(log, (QStringList{u"button Tennis"_s, u"pick 2"_s, u"after"_s}));
    EXPECT_EQ(marks(menu), (QList<bool>{false, false, true}));
    EXPECT_EQ(menu.icon(), u"Dribbble"_s);
    EXPECT_EQ(menu.value(), 2);

    menu.entries()[0]->setCommand()->execute(QVariant(0));
    EXPECT_EQ(menu.name(), u"All"_s); // the entry's own label
}

// The number passed to the command decides the pick, not the entry the command belongs to: running
// the command of entry 5 with -1 selects the entry of type -1. Text is trimmed and may carry a
// sign, while "1.5" is refused rather than rounded. A refused parameter leaves the value alone and
// runs neither callback.
TEST_F(FilterItemsTest, CommandParameterIsReadAsAWholeNumber)
{
    FilterItems menu({entry(-1, u"All"_s, u"List"_s), entry(5, u"Five"_s, u"Hash"_s)}, 5);
    FilterItem* any = menu.entries()[1];
    const std::pair<QVariant, std::optional<int>> cases[] = {
        {QVariant(-1), -1},
        {QVariant(u" -1 "_s), -1},
        {QVariant(u"+5"_s), 5},
        {QVariant(u"1.5"_s), std::nullopt},
        {QVariant(u"five"_s), std::nullopt},
        {QVariant(u""_s), std::nullopt},
        {QVariant(), std::nullopt},
    };
    for (const auto& [parameter, value] : cases) {
        SCOPED_TRACE(parameter.toString().toStdString());
        log.clear();
        // Brings the menu back to 5 after the previous case. The log was emptied just before, so
        // the refused cases also show that set() itself runs no callback.
        menu.set(5);
        any->setCommand()->execute(parameter);
        if (value) {
            EXPECT_EQ(menu.value(), *value);
            // With "+5" the value is 5 already, yet "pick 5" is still expected: picking the
            // current entry again reaches the view model too.
            EXPECT_EQ(log, (QStringList{u"pick "_s + QString::number(*value), u"after"_s}));
        } else {
            EXPECT_EQ(menu.value(), 5);
            EXPECT_TRUE(log.isEmpty());
        }
    }
    any->setCommand()->execute(QVariant(-1));
    EXPECT_TRUE(menu.entries()[0]->isSelected()); // the "All" entry
    EXPECT_EQ(menu.name(), u"All"_s);
}

// The number is stored even though no entry has it. With 7 the button goes blank, while the mark
// stays on Soccer, the entry of the last value that matched.
TEST_F(FilterItemsTest, UnknownValueBlanksTheButtonAndKeepsTheMarks)
{
    FilterItems menu(threeSports(), 1);
    QSignalSpy name(&menu, &FilterItems::nameChanged);
    menu.set(7);
    EXPECT_EQ(menu.icon(), u""_s);
    EXPECT_EQ(menu.name(), u""_s);
    EXPECT_EQ(marks(menu), (QList<bool>{false, true, false}));
    EXPECT_EQ(menu.value(), 7);
    EXPECT_EQ(name.count(), 1);
}

TEST_F(FilterItemsTest, FillKeepsOneItemsListAndReplacesItsEntries)
{
    FilterItems menu(threeSports(), 1);
    FilterItemList* items = menu.items();
    // Must be attached before the fills, since it checks the row signals as they come and aborts
    // on an inconsistent one.
    QAbstractItemModelTester tester(items, QAbstractItemModelTester::FailureReportingMode::Fatal);
    QSignalSpy removed(items, &QAbstractItemModel::rowsRemoved);
    QSignalSpy reset(items, &QAbstractItemModel::modelReset);

    const QList<FilterItem*> same = menu.entries();
    // Clearing first would throw away the very entries being passed in, so this fill may change
    // just the value, here from 1 to 2.
    menu.fill(same, 2); // the collection it already holds: nothing cleared
    EXPECT_EQ(removed.count(), 0);
    EXPECT_EQ(menu.entries(), same);
    EXPECT_EQ(menu.name(), u"Tennis"_s);

    const QList<FilterItem*> leagues = {entry(10, u"Premier League"_s, u"Shield"_s),
                                        entry(11, u"La Liga"_s, u"Shield"_s)};
    menu.fill(leagues, 11);
    EXPECT_EQ(menu.items(), items);
    EXPECT_EQ(items->count(), 2);
    EXPECT_EQ(items->get(1), leagues[1]);
    // One past the end gives null, not an error.
    EXPECT_EQ(items->get(2), nullptr);
    // The role is looked up by its name, because that is what QML delegates use.
    EXPECT_EQ(items->data(items->index(0), items->roleNames().key("item")).value<QObject*>(),
              leagues[0]);
    EXPECT_EQ(menu.name(), u"La Liga"_s);
    EXPECT_EQ(leagues[0]->owner(), &menu);
    // A model reset would make views rebuild every delegate, so the replacement has to go through
    // row signals.
    EXPECT_EQ(reset.count(), 0);
}

TEST_F(FilterItemsTest, ReplacedEntriesAreFreedAndKeptOnesStay)
{
    // Replaced entries go by deferred deletion, which needs an event loop that no test here runs.
    // The helper delivers those deletions by hand and then counts the entries the menu still has
    // as direct children.
    const auto held = [](const FilterItems& menu) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return menu.findChildren<FilterItem*>(Qt::FindDirectChildrenOnly).size();
    };
    FilterItems menu(threeSports(), 0);
    FilterItem* kept = menu.entries()[0];
    QPointer<FilterItem> dropped = menu.entries()[1];
    // Each round keeps the first entry and brings a new second one. With the 3 starting entries
    // 103 are made in all, and 2 must be left.
    for (int n = 1; n <= 100; ++n)
        menu.fill({kept, entry(n, u"League %1"_s.arg(n), u"Shield"_s)}, n);
    EXPECT_EQ(held(menu), 2);
    EXPECT_TRUE(dropped.isNull());
    EXPECT_EQ(menu.entries()[0], kept); // an entry the new list keeps lives on
    EXPECT_EQ(menu.name(), u"League 100"_s);

    // A replaced entry lives until the event loop runs: its pick may be under way.
    FilterItem* last = menu.entries()[1];
    QPointer<FilterItem> picked = last;
    last->setCommand()->execute(QVariant(last->type()));
    menu.fill(threeSports(), 0);
    // Has to come before held(), which delivers the pending deletion and so ends the entry's life.
    EXPECT_FALSE(picked.isNull());
    EXPECT_EQ(held(menu), 3);
    EXPECT_TRUE(picked.isNull());
}

// Marks compare types, so value 3 marks both entries of type 3, while icon and name come from the
// first match in list order.
TEST_F(FilterItemsTest, EqualTypesAreAllMarkedAndTheFirstIsShown)
{
    FilterItems menu({entry(0, u"Today"_s, u"Sun"_s), entry(3, u"Next 3 days"_s, u"Calendar"_s),
                      entry(3, u"Three days"_s, u"CalendarDays"_s)},
                     3);
    EXPECT_EQ(marks(menu), (QList<bool>{false, true, true}));
    EXPECT_EQ(menu.icon(), u"Calendar"_s);
    EXPECT_EQ(menu.name(), u"Next 3 days"_s);
}

TEST_F(FilterItemsTest, NotificationsOnlyOnChange)
{
    // This entry joins no menu, so nothing else frees it and the test deletes it at the end.
    FilterItem* item = entry(1, u"Soccer"_s, u"Volleyball"_s);
    QSignalSpy name(item, &FilterItem::nameChanged);
    QSignalSpy selected(item, &FilterItem::isSelectedChanged);
    item->setName(u"Soccer"_s);
    item->setIsSelected(false);
    item->setName(u"Football"_s);
    item->setIsSelected(true);
    EXPECT_EQ(name.count(), 1);
    EXPECT_EQ(selected.count(), 1);
    EXPECT_EQ(item->label(), u"Soccer"_s); // the label was fixed at construction
    delete item;
}

} // namespace
} // namespace vexlane
