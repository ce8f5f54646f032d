// The event's other markets as a market window lists and opens them: read once by the attach,
// titled and grouped, and opened through the program's windows.
#include <gtest/gtest.h>

#include "MarketWindowFixture.h"
#include "app/services/AppServices.h"
#include "app/services/IMarketWindows.h"
#include "base/Error.h"
#include "polymarket/stock/PolymarketMarket.h"

using namespace Qt::StringLiterals;

namespace vexlane {
namespace {

using test::await;
using test::threeWayMarket;

/// A market window over a FakeStock whose event has other markets.
class MarketWindowEventMarketsTest : public ::testing::Test, public test::MarketWindowFixture {
protected:
    // Flattens the options into one string each, so that a single list comparison checks order,
    // titles and grouping. A single gives its title alone; a group adds its items' titles in
    // brackets, as in "B [b1, Own]".
    static QStringList titles(const QList<MarketOption>& options)
    {
        QStringList out;
        for (const MarketOption& option : options) {
            QString line = option.title;
            if (option.isGroup()) {
                QStringList items;
                for (const MarketOption& item : option.items)
                    items.append(item.title);
                line += u" ["_s + items.join(u", "_s) + u']';
            }
            out.append(line);
        }
        return out;
    }
};

TEST_F(MarketWindowEventMarketsTest, SectionsGiveSinglesThenGroups)
{
    // The listed markets are objects of their own. `own` shares only the id "m1" with the window's
    // market, so the window has to recognise itself by id, not by pointer.
    auto a1 = test::threeWayMarket();
    a1->id = u"a1"_s;
    auto b1 = std::make_shared<StockMarket>();
    b1->id = u"b1"_s;
    auto b2 = std::make_shared<StockMarket>();
    b2->id = u"b2"_s;
    auto own = std::make_shared<StockMarket>();
    own->id = u"m1"_s;
    // Three shapes of section: one untitled market, which is listed as a single under the
    // section's title "A"; no markets, which leaves no entry; and two markets, which become a
    // group.
    stock->sections.insert(u"e1"_s, {{u"A"_s, {{u""_s, a1, {}}}},
                                     {u"Empty"_s, {}},
                                     {u"B"_s, {{u"b1"_s, b1, {}}, {u"Own"_s, own, {}}}}});
    auto window = make();
    await(window->onAttachedAsync());
    EXPECT_EQ(titles(window->events().options()), (QStringList{u"A"_s, u"B [b1, Own]"_s}));
    // The window's own "m1" comes first, then the listed markets in section order. "m1" is there
    // twice because the section lists it too.
    EXPECT_EQ(catalog.learned, (QStringList{u"m1"_s, u"a1"_s, u"b1"_s, u"m1"_s}));
    const MarketOption& group = window->events().options()[1];
    EXPECT_TRUE(group.isSelectable());
    // A group can be selected, to reach its items, but it has no market of its own to open.
    EXPECT_FALSE(group.isPickable());
    EXPECT_TRUE(group.items[0].isPickable());
    EXPECT_TRUE(group.items[1].isThisMarket);
    EXPECT_FALSE(group.items[1].isSelectable());

    // Only a pickable entry opens, through the program's windows.
    window->openMarketCommand()->execute(QVariant::fromValue(group));
    window->openMarketCommand()->execute(QVariant::fromValue(group.items[1]));
    EXPECT_TRUE(windows.opened.empty());
    window->openMarketCommand()->execute(QVariant::fromValue(group.items[0]));
    ASSERT_EQ(windows.opened.size(), 1u);
    EXPECT_TRUE(windows.opened[0].ladder);
    // The window opened gets the very market object the section held: shared pointers compare by
    // address, so a copy would fail here.
    EXPECT_EQ(windows.opened[0].market, b1);
    EXPECT_EQ(windows.opened[0].table, nullptr);
    window->close();
}

// Nothing is set in `sections` for the event here, so the entries come from the stock's page of
// markets and are titled from the market names.
TEST_F(MarketWindowEventMarketsTest, WithoutSectionsMarketsAreGroupedByKind)
{
    const QString event = u"Team X vs Team Y"_s;
    // A name equal to the event's becomes "Match Odds"; otherwise the event's name and the colon
    // are cut off, so "Team X vs Team Y: O/U 2.5" is listed as "O/U 2.5".
    auto poly = [&](const QString& id, const QString& name) {
        auto market = std::make_shared<PolymarketMarket>();
        market->id = id;
        market->name = name;
        market->eventName = event;
        return market;
    };
    stock->marketPage.markets = {poly(u"p1"_s, event), poly(u"p2"_s, event + u": O/U 2.5"_s),
                                 poly(u"p3"_s, event + u": Spread -1.5"_s)};
    auto window = make();
    await(window->onAttachedAsync());
    EXPECT_EQ(titles(window->events().options()),
              (QStringList{u"Match Odds"_s, u"O/U 2.5"_s, u"Spread -1.5"_s}));
    // One query means the attach read the page once. The assertion also guards the indexing below.
    ASSERT_EQ(stock->marketFilters.size(), 1);
    EXPECT_EQ(stock->marketFilters[0].eventId, u"e1"_s);
    EXPECT_EQ(stock->marketFilters[0].limit, 100);
    window->close();

    // With three totals instead of one, they form a group. Groups follow the singles, so the
    // spread now precedes them, and the items keep the page's order (2.5, 3.5, 1.5) rather than
    // being sorted.
    stock->marketPage.markets.append(
        {poly(u"p4"_s, event + u": O/U 3.5"_s), poly(u"p5"_s, event + u": O/U 1.5"_s)});
    // The list is filled by the attach, so the longer page is checked through a new window.
    auto more = make();
    await(more->onAttachedAsync());
    EXPECT_EQ(titles(more->events().options()),
              (QStringList{u"Match Odds"_s, u"Spread -1.5"_s,
                           u"Totals / Over-Under [O/U 2.5, O/U 3.5, O/U 1.5]"_s}));
    more->close();
}

TEST_F(MarketWindowEventMarketsTest, AFailedListingLeavesTheListEmpty)
{
    stock->failWith(fakes::FakeCall::Sections, u"down"_s);
    auto window = make();
    await(window->onAttachedAsync());
    EXPECT_TRUE(window->events().options().isEmpty());
    EXPECT_TRUE(lines().join(u'\n').contains(u"WARN Failed to list markets of event e1"_s));
    // The failure goes to the log only. The filter matches a substring, so toasts that do not
    // mention "list" would pass.
    EXPECT_TRUE(toasts.toasts.filter(u"list"_s).isEmpty());
    window->close();
}

TEST_F(MarketWindowEventMarketsTest, OpeningWithoutMarketWindowsThrows)
{
    // The factories are left at their defaults, so nothing provides market windows. The throw may
    // come from either call in the expression below.
    AppServices services{AppServices::Factories()};
    MarketOption option;
    option.market = threeWayMarket();
    EXPECT_THROW(services.marketWindows().openLadderWindow(option.market, nullptr),
                 InvalidOperationException);
}

} // namespace
} // namespace vexlane
