// The event's other markets of a market window, on their own: read from the venue, taught to
// the catalogue, titled and grouped, and opened through the program's windows.
#include <gtest/gtest.h>

#include <QSignalSpy>

#include "app/mvvm/RelayCommand.h"
#include "app/services/RecordingWindows.h"
#include "app/views/markets/BrowserFakes.h"
#include "app/windows/market/EventMarkets.h"
#include "common/TestSupport.h"
#include "fakes/FakeStock.h"
#include "polymarket/stock/PolymarketMarket.h"

using namespace Qt::StringLiterals;

namespace vexlane {
namespace {

using test::await;

// Puts the market into event e1, the event the sections and market requests of these tests are
// keyed by. Without a name, a grouped entry falls back to the id as its title.
StockMarketPtr eventMarket(const QString& id, const QString& name = {})
{
    auto market = std::make_shared<StockMarket>();
    market->id = id;
    market->name = name;
    market->eventId = u"e1"_s;
    return market;
}

class EventMarketsTest : public ::testing::Test {
protected:
    // The hook captures the fixture and hands out its recording windows by reference, so the
    // returned object must not be used after the fixture is gone.
    std::unique_ptr<EventMarkets> make(StockMarketPtr market)
    {
        return std::make_unique<EventMarkets>(
            std::move(market), catalog,
            EventMarkets::Hooks{.windows = [this]() -> IMarketWindows& { return windows; }});
    }

    // Flattens the options to strings so that a whole list compares in one line: a group becomes
    // "B [b1, Own*]", and a star marks an entry that can't be picked. A group gets no star of its
    // own.
    static QStringList titles(const QList<MarketOption>& options)
    {
        QStringList out;
        for (const MarketOption& option : options) {
            QStringList items;
            for (const MarketOption& item : option.items)
                items.append(item.title + (item.isPickable() ? u""_s : u"*"_s));
            out.append(option.title + (option.isGroup() ? u" ["_s + items.join(u", "_s) + u']'
                                                        : (option.isPickable() ? u""_s : u"*"_s)));
        }
        return out;
    }

    ScopedLogCapture log{LogLevel::Debug};
    std::shared_ptr<fakes::FakeStock> stock =
        std::make_shared<StockAdapter<fakes::FakeStock>>(StockType::Betfair);
    test::LearningCatalog catalog;
    test::RecordingWindows windows;
    // The market whose window is open. Tests put this same pointer into sections and pages to see
    // how the list treats the window's own market.
    StockMarketPtr own = eventMarket(u"m1"_s, u"Match Odds"_s);
};

TEST_F(EventMarketsTest, SectionsComeFirstAndAreTaughtToTheCatalogue)
{
    // Three section shapes at once: one row gives the flat entry "A", no rows gives no entry, and
    // two rows give a heading with both as items.
    stock->sections.insert(u"e1"_s,
                           {{u"A"_s, {{u""_s, eventMarket(u"a1"_s), {}}}},
                            {u"Empty"_s, {}},
                            {u"B"_s, {{u"b1"_s, eventMarket(u"b1"_s), {}}, {u"Own"_s, own, {}}}}});
    // This page is there as bait: were the plain market request made despite the sections, a
    // filter would be recorded and x1 would turn up in the list.
    stock->marketPage.markets = {eventMarket(u"x1"_s, u"Never read"_s)};
    auto events = make(own);
    QSignalSpy changed(events.get(), &EventMarkets::optionsChanged);
    await(events->loadAsync(stock));
    // The row without title takes its section's; the own market is listed, not pickable.
    EXPECT_EQ(titles(events->options()), (QStringList{u"A"_s, u"B [b1, Own*]"_s}));
    // The catalogue learns the rows in section order, the window's own market m1 included,
    // although that one can't be picked.
    EXPECT_EQ(catalog.learned, (QStringList{u"a1"_s, u"b1"_s, u"m1"_s}));
    EXPECT_TRUE(stock->marketFilters.isEmpty());
    // The whole load raises one change signal, not one per section or row.
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(events->optionList().size(), 2);
}

TEST_F(EventMarketsTest, WithoutSectionsTheEventsMarketsAreGroupedByKind)
{
    // The first market shares the name "Match Odds" with the window's own. The star in the
    // expected list falls on the last entry alone, so the own market isn't told by its name.
    stock->marketPage.markets = {eventMarket(u"x1"_s, u"Match Odds"_s), eventMarket(u"x2"_s), own};
    auto events = make(own);
    await(events->loadAsync(stock));
    // Markets of no venue kind are all "Other": one heading, titled by name, else id.
    EXPECT_EQ(titles(events->options()), (QStringList{u"Other [Match Odds, x2, Match Odds*]"_s}));
    ASSERT_EQ(stock->marketFilters.size(), 1);
    EXPECT_EQ(stock->marketFilters[0].eventId, u"e1"_s);
    EXPECT_EQ(stock->marketFilters[0].limit, 100); // the most read of an event without sections
    EXPECT_EQ(catalog.learned, (QStringList{u"x1"_s, u"x2"_s, u"m1"_s}));

    // Polymarket markets by their kind: one market per kind stays single.
    auto poly = [](const QString& id, const QString& name) {
        // The event name matters for the title: p1, named just like its event, is listed as "Match
        // Odds", and p2, "X vs Y: O/U 2.5", loses the event part and becomes "O/U 2.5".
        auto market = std::make_shared<PolymarketMarket>();
        market->id = id;
        market->name = name;
        market->eventName = u"X vs Y"_s;
        return market;
    };
    // The null entry must be skipped without disturbing the two real markets before it.
    stock->marketPage.markets = {poly(u"p1"_s, u"X vs Y"_s), poly(u"p2"_s, u"X vs Y: O/U 2.5"_s),
                                 nullptr};
    auto kinds = make(own);
    await(kinds->loadAsync(stock));
    EXPECT_EQ(titles(kinds->options()), (QStringList{u"Match Odds"_s, u"O/U 2.5"_s}));
}

TEST_F(EventMarketsTest, NothingIsReadWithoutAVenueOrAnEvent)
{
    // Two ways to have nothing to ask for: no venue, and a market without an event id. In both,
    // the load ends before any request, which the call counts show.
    auto events = make(own);
    await(events->loadAsync(nullptr));
    auto lone = std::make_shared<StockMarket>();
    lone->id = u"m3"_s;
    auto withoutEvent = make(lone);
    await(withoutEvent->loadAsync(stock));
    EXPECT_EQ(stock->calls(fakes::FakeCall::Sections), 0);
    EXPECT_EQ(stock->calls(fakes::FakeCall::Markets), 0);
    EXPECT_TRUE(events->options().isEmpty());
    EXPECT_TRUE(withoutEvent->options().isEmpty());
}

TEST_F(EventMarketsTest, AFailedReadIsLoggedAndLeavesTheList)
{
    // One case for each step a load passes through: reading sections, reading markets, teaching
    // the catalogue. The three must end alike, with an empty list and one warning.
    const struct {
        const char* name;
        std::function<void()> arrange;
    } cases[] = {
        {"sections", [&] { stock->failWith(fakes::FakeCall::Sections, u"down"_s); }},
        {"markets", [&] { stock->failWith(fakes::FakeCall::Markets, u"down"_s); }},
        {"catalogue", [&] { catalog.failLearning = true; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The venue and the catalogue are shared by the cases, so the previous failure is undone
        // first; otherwise a later case would stop at an earlier step than it names.
        stock->clearFailure(fakes::FakeCall::Sections);
        stock->clearFailure(fakes::FakeCall::Markets);
        catalog.failLearning = false;
        // No sections are set, so the load goes on to the markets, and this one market gives the
        // catalogue something to learn, which lets the third case reach its failure.
        stock->marketPage.markets = {eventMarket(u"x1"_s)};
        c.arrange();
        // Records of the previous case would break the count of exactly one below.
        log.sink().clear();
        auto events = make(own);
        await(events->loadAsync(stock));
        EXPECT_TRUE(events->options().isEmpty());
        ASSERT_EQ(log->records().size(), 1);
        EXPECT_EQ(log->records()[0].level, LogLevel::Warn);
        EXPECT_EQ(log->records()[0].message, u"Failed to list markets of event e1"_s);
    }
}

TEST_F(EventMarketsTest, AListGoneWhileReadingTakesNothing)
{
    // Holding the sections call stops the load in the middle, so the list can be destroyed while
    // the answer is still due.
    stock->hold(fakes::FakeCall::Sections);
    stock->sections.insert(u"e1"_s, {{u"A"_s, {{u"a1"_s, eventMarket(u"a1"_s), {}}}}});
    auto events = make(own);
    // The task is kept apart from the object: it has to run to its end after the object is gone,
    // and must then neither touch it nor teach a1 to the catalogue.
    QCoro::Task<void> load = events->loadAsync(stock);
    events.reset();
    stock->release(fakes::FakeCall::Sections);
    await(std::move(load));
    EXPECT_TRUE(catalog.learned.isEmpty());
}

TEST_F(EventMarketsTest, OnlyAPickableEntryOpens)
{
    const StockMarketPtr b1 = eventMarket(u"b1"_s);
    // Two rows make a heading, so the one load yields the three things to try: a group, a pickable
    // item and the window's own market.
    stock->sections.insert(u"e1"_s, {{u"B"_s, {{u"Other"_s, b1, {}}, {u"Own"_s, own, {}}}}});
    auto events = make(own);
    await(events->loadAsync(stock));
    ASSERT_EQ(events->options().size(), 1);
    const MarketOption heading = events->options().front();
    ASSERT_EQ(heading.items.size(), 2);
    const MarketOption other = heading.items[0];
    const MarketOption self = heading.items[1];
    EXPECT_TRUE(self.isThisMarket);
    EXPECT_FALSE(other.isThisMarket);

    // A heading, the own market and a value that is no option at all are ignored by the command,
    // so no window may be recorded yet.
    events->openCommand()->execute(QVariant::fromValue(heading));
    events->openCommand()->execute(QVariant::fromValue(self));
    events->openCommand()->execute(QVariant(u"not an option"_s));
    EXPECT_TRUE(windows.opened.empty());
    // The pickable item opens its market as a ladder, without a table.
    events->openCommand()->execute(QVariant::fromValue(other));
    ASSERT_EQ(windows.opened.size(), 1u);
    EXPECT_TRUE(windows.opened[0].ladder);
    EXPECT_EQ(windows.opened[0].market, other.market);
    EXPECT_EQ(windows.opened[0].table, nullptr);
    // Repeated calls hand out the same command object rather than a new one.
    EXPECT_EQ(events->openCommand(), events->openCommand());
}

} // namespace
} // namespace vexlane
