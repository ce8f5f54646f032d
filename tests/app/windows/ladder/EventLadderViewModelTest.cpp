// The tabs of one ladder window: a tab per market of the event, selection, closing, and a
// tab whose attach fails.
#include <gtest/gtest.h>

#include <QSignalSpy>

#include "LadderFixture.h"
#include "app/windows/ladder/EventLadderViewModel.h"
#include "base/Error.h"

using namespace Qt::StringLiterals;

namespace vexlane {
namespace {

using test::await;

// Each call makes a new object, so two markets with the same id share nothing but that id. The
// single runner gives an attached tab exactly one column.
StockMarketPtr marketNamed(const QString& id, const QString& name = u"Winner"_s,
                           const QString& eventName = u"Alpha v Beta"_s)
{
    auto market = std::make_shared<StockMarket>();
    market->id = id;
    market->name = name;
    market->eventName = eventName;
    market->state = StockMarketState::Open;
    market->setRunners({std::make_shared<StockRunner>(u"r0"_s, u"Alpha"_s)});
    return market;
}

// The fixture supplies the stock, context and toasts that the tabs are built on. Models are locals
// of each test, so they are gone before the fixture that their factory points to.
class EventLadderViewModelTest : public ::testing::Test, public test::LadderFixture {
protected:
    EventLadderViewModelTest()
    {
        // Two rungs for every market, so that a preloaded ladder of three can be told from the
        // venue's by its row count.
        for (const char* id : {"m1", "m2", "m3"})
            stock->ladders.insert(QString::fromLatin1(id), test::ladderOf({"2", "3"}));
    }

    /// Tabs made with the fixture's services, counted; their lists under the tester.
    EventLadderViewModel::Factory factory()
    {
        return [this](StockMarketPtr market) {
            ++made;
            auto tab = std::make_unique<LadderViewModel>(context(), std::move(market), &toasts);
            watch(tab->columnsModel());
            return tab;
        };
    }

    // The m1 market given here only sets up the window and its title. No tab exists until
    // openAsync is called, for m1 as for the others.
    std::unique_ptr<EventLadderViewModel> eventModel(EventLadderViewModel::Factory f)
    {
        auto out = std::make_unique<EventLadderViewModel>(marketNamed(u"m1"_s), std::move(f));
        watch(out->tabsModel());
        return out;
    }

    // The tabs in order as one string, with "*" after the selected one and "(closed)" after a
    // closed one, as in "m1 m2*".
    static QString idsOf(const EventLadderViewModel& model)
    {
        QStringList ids;
        for (const LadderViewModel* tab : model.tabs())
            ids.append(tab->marketId() + (tab == model.selected() ? u"*"_s : QString()) +
                       (tab->isClosed() ? u"(closed)"_s : QString()));
        return ids.join(u' ');
    }

    int made = 0;
};

TEST_F(EventLadderViewModelTest, AnOpenMarketIsSelectedNotOpenedAgain)
{
    auto model = eventModel(factory());
    QSignalSpy selected(model.get(), &EventLadderViewModel::selectedChanged);
    QSignalSpy canClose(model.get(), &EventLadderViewModel::canCloseTabChanged);

    await(model->openAsync(marketNamed(u"m1"_s), nullptr));
    EXPECT_EQ(idsOf(*model), u"m1*"_s);
    EXPECT_FALSE(model->canCloseTab());
    ASSERT_EQ(model->selected()->allColumns().size(), 1); // attached: the ladder was read
    await(model->openAsync(marketNamed(u"m2"_s), test::ladderOf({"1.5", "2", "2.5"})));
    EXPECT_EQ(idsOf(*model), u"m1 m2*"_s);
    EXPECT_TRUE(model->canCloseTab());
    // The preloaded ladder is used instead of the venue's.
    EXPECT_EQ(model->selected()->allColumns().first()->rows().count(), 3);

    // Another market object with the id of an open tab: the match is by id. The tab is selected,
    // with no call to the factory and no second subscription, as the next checks show.
    await(model->openAsync(marketNamed(u"m1"_s), test::ladderOf({"5", "6"})));
    EXPECT_EQ(idsOf(*model), u"m1* m2"_s);
    EXPECT_EQ(made, 2);
    EXPECT_EQ(stock->subscribedMarkets, (QStringList{u"m1"_s, u"m2"_s}));
    EXPECT_EQ(model->tabs().first()->allColumns().first()->rows().count(), 2);
    // Selected in turn: m1, m2 and m1 again.
    EXPECT_EQ(selected.count(), 3);
    // One signal per added tab, although the value itself turns only once, from false to true.
    // Opening m1 again adds no tab and sends none.
    EXPECT_EQ(canClose.count(), 2);
}

TEST_F(EventLadderViewModelTest, ClosingTabs)
{
    auto model = eventModel(factory());
    for (const char* id : {"m1", "m2", "m3"})
        await(model->openAsync(marketNamed(QString::fromLatin1(id)), nullptr));
    // The pointers are kept because the positions shift as tabs close. They are read and passed
    // again after closing, so the test relies on closeTab not destroying the tab at once.
    LadderViewModel* first = model->tabs()[0];
    LadderViewModel* second = model->tabs()[1];
    LadderViewModel* third = model->tabs()[2];
    QSignalSpy canClose(model.get(), &EventLadderViewModel::canCloseTabChanged);

    // Not the selected one: the selection stays.
    model->closeTab(second);
    EXPECT_EQ(idsOf(*model), u"m1 m3*"_s);
    EXPECT_TRUE(second->isClosed());
    // A tab that is not in the list, or none: nothing.
    model->closeTab(second);
    model->closeTab(nullptr);
    EXPECT_EQ(idsOf(*model), u"m1 m3*"_s);
    // Going from three tabs to two sends one signal even though the value stays true. The two
    // calls that close nothing send none.
    EXPECT_EQ(canClose.count(), 1);

    // The selected one: the first tab is selected, not the neighbour.
    await(model->openAsync(marketNamed(u"m2"_s), nullptr));
    // The reopened m2 went to the end, giving m1 m3 m2, so index 1 is m3, the tab that `third`
    // points to.
    model->setSelected(model->tabs()[1]);
    // The command takes its tab as a QObject pointer in a QVariant. The type is spelled out
    // because a variant made from the derived pointer would hold that type instead.
    model->closeTabCommand()->execute(QVariant::fromValue<QObject*>(third));
    EXPECT_EQ(idsOf(*model), u"m1* m2"_s);
    EXPECT_TRUE(model->canCloseTab());

    // The last tab stays.
    model->closeTab(model->tabs()[1]);
    EXPECT_FALSE(model->canCloseTab());
    // With one tab left the command has to refuse: the tab stays listed, selected and unclosed.
    model->closeTabCommand()->execute(QVariant::fromValue<QObject*>(first));
    EXPECT_EQ(idsOf(*model), u"m1*"_s);
    EXPECT_FALSE(first->isClosed());
}

TEST_F(EventLadderViewModelTest, CloseAllClosesEveryTabAndKeepsTheList)
{
    auto model = eventModel(factory());
    await(model->openAsync(marketNamed(u"m1"_s), nullptr));
    await(model->openAsync(marketNamed(u"m2"_s), nullptr));
    QSignalSpy selected(model.get(), &EventLadderViewModel::selectedChanged);
    model->closeAll();
    // Unlike closeTab, closeAll leaves the closed tabs listed and the selection on m2, without a
    // selection signal.
    EXPECT_EQ(idsOf(*model), u"m1(closed) m2*(closed)"_s);
    EXPECT_EQ(selected.count(), 0);
}

TEST_F(EventLadderViewModelTest, WithoutAFactoryNothingOpens)
{
    auto model = eventModel({});
    // await rethrows what a task throws, so getting past this line shows that a missing factory is
    // no error.
    await(model->openAsync(marketNamed(u"m1"_s), nullptr));
    EXPECT_TRUE(model->tabs().isEmpty());
    EXPECT_EQ(model->selected(), nullptr);
    EXPECT_TRUE(stock->subscribedMarkets.isEmpty());
}

TEST_F(EventLadderViewModelTest, TheTitleIsTheFirstMarketsForGood)
{
    const struct {
        const char* name;
        StockMarketPtr market;
        const char* title;
    } cases[] = {
        {"event name", marketNamed(u"m1"_s, u"Winner"_s, u"Alpha v Beta"_s), "Alpha v Beta"},
        {"else the market's name", marketNamed(u"m1"_s, u"Winner"_s, QString()), "Winner"},
        {"else its id", marketNamed(u"m1"_s, QString(), QString()), "m1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Built without a factory and with nothing opened, so the title comes from the
        // constructor's market alone: event name, then market name, then id.
        EXPECT_EQ(EventLadderViewModel(c.market).title(), QString::fromLatin1(c.title));
    }
    auto model = eventModel(factory());
    await(model->openAsync(marketNamed(u"m1"_s), nullptr));
    // A market of a different event, to show that later tabs leave the title alone.
    await(model->openAsync(marketNamed(u"m2"_s, u"Totals"_s, u"Gamma v Delta"_s), nullptr));
    EXPECT_EQ(model->title(), u"Alpha v Beta"_s);
}

TEST_F(EventLadderViewModelTest, AFailedAttachIsToldAndTheTabStays)
{
    current.reset(); // no venue connected: the attach throws
    auto model = eventModel(factory());
    // The failed attach does not reach the caller: the task completes, and the error goes to a
    // toast and the log.
    await(model->openAsync(marketNamed(u"m1"_s), nullptr));
    EXPECT_EQ(idsOf(*model), u"m1*"_s);
    EXPECT_EQ(toasts.toasts, QStringList{u"Failed to attach market | No venue is connected."_s});
    EXPECT_EQ(toasts.types, QList<NotificationType>{NotificationType::Error});
    EXPECT_TRUE(lines().contains(u"ERROR Failed to attach market m1"_s));

    // A factory that throws adds no tab and fails the task.
    auto failing = eventModel([](StockMarketPtr) -> std::unique_ptr<LadderViewModel> {
        // The lambda names its return type because a body that only throws would be deduced as
        // void, which does not fit a factory that returns a tab.
        throw InvalidOperationException(u"No container."_s);
    });
    // In contrast to a failed attach, this error passes through the task to whoever awaits it.
    EXPECT_THROW(await(failing->openAsync(marketNamed(u"m1"_s), nullptr)),
                 InvalidOperationException);
    EXPECT_TRUE(failing->tabs().isEmpty());
}

} // namespace
} // namespace vexlane
