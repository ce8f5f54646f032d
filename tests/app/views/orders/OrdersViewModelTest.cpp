// The Orders tab's host over the real portfolio service with recording sections: the counts
// of the tabs while attached, one model per section made on first show and kept, the
// search toggle handed to the section shown, and reload.
#include <gtest/gtest.h>

#include <QSignalSpy>

#include "OrdersFakes.h"
#include "app/views/orders/IOrdersSection.h"
#include "app/views/orders/OrdersViewModel.h"
#include "common/TestSupport.h"

namespace vexlane {
namespace {

using namespace Qt::StringLiterals;
using test::ordersUtc;

/// A section that writes what it is told to the shared journal, as "<name> search on",
/// "<name> search off" and "<name> reload".
class RecordingSection final : public QObject, public IOrdersSection {
public:
    RecordingSection(QString name, QStringList& journal)
        : m_name(std::move(name)), m_journal(journal)
    {
    }
    void setShowSearch(bool showSearch) override
    {
        showsSearch = showSearch;
        m_journal.append(m_name + (showSearch ? u" search on"_s : u" search off"_s));
    }
    void reload() override { m_journal.append(m_name + u" reload"_s); }

    bool showsSearch = false;

private:
    QString m_name;
    QStringList& m_journal;
};

class OrdersViewModelTest : public ::testing::Test, protected test::OrdersServices {
protected:
    /// A host whose sections record to `journal`; the history section has no maker unless
    /// `withHistory`.
    std::unique_ptr<OrdersViewModel> make(bool withHistory = false)
    {
        const auto maker = [this](QString name) -> OrdersViewModel::SectionMaker {
            return [this, name]() -> std::unique_ptr<QObject> {
                journal.append(name + u" made"_s);
                return std::make_unique<RecordingSection>(name, journal);
            };
        };
        OrdersViewModel::SectionMakers makers = {maker(u"positions"_s), maker(u"open"_s),
                                                 withHistory ? maker(u"history"_s)
                                                             : OrdersViewModel::SectionMaker()};
        return std::make_unique<OrdersViewModel>(portfolio, std::move(makers));
    }

    QStringList journal;
};

TEST_F(OrdersViewModelTest, CountsFollowThePortfolioWhileAttached)
{
    fakes::FakeStock& stock = exchange();
    auto vm = make();
    QSignalSpy positionsCount(vm.get(), &OrdersViewModel::positionsCountChanged);
    QSignalSpy openCount(vm.get(), &OrdersViewModel::openCountChanged);
    QSignalSpy historyCount(vm.get(), &OrdersViewModel::historyCountChanged);

    for (int i = 0; i < 12; ++i) {
        auto position = std::make_shared<StockPosition>();
        position->marketId = u"m%1"_s.arg(i);
        stock.positions.append(position);
    }
    poll(PortfolioPart::Positions);
    EXPECT_EQ(vm->positionsCount(), QString()); // not attached yet

    vm->attach();
    vm->attach(); // once, however often
    EXPECT_EQ(vm->positionsCount(), u"12"_s);
    EXPECT_EQ(vm->openCount(), QString()); // never a zero
    EXPECT_EQ(vm->historyCount(), QString());
    EXPECT_EQ(positionsCount.count(), 1);

    // A change of the trades touches only the history count; it counts today's trades.
    auto today = std::make_shared<StockTrade>();
    today->time = clock.utcNow();
    auto yesterday = std::make_shared<StockTrade>();
    yesterday->time = clock.utcNow().addDays(-1);
    stock.trades = {today, yesterday};
    poll(PortfolioPart::Trades);
    EXPECT_EQ(vm->historyCount(), u"1"_s);
    EXPECT_EQ(historyCount.count(), 1);
    EXPECT_EQ(positionsCount.count(), 1);
    EXPECT_EQ(openCount.count(), 0);

    // Detached: the texts stay as they were.
    vm->detach();
    stock.positions.clear();
    poll(PortfolioPart::Positions);
    EXPECT_EQ(vm->positionsCount(), u"12"_s);
    vm->attach();
    EXPECT_EQ(vm->positionsCount(), QString());
}

TEST_F(OrdersViewModelTest, SectionsAreMadeOnFirstShowAndKept)
{
    auto vm = make();
    EXPECT_EQ(journal, QStringList{u"positions made"_s}); // shown at start
    EXPECT_EQ(vm->section(), OrdersViewModel::Positions);
    IOrdersSection* positions = vm->active();
    ASSERT_NE(positions, nullptr);
    QSignalSpy sectionsChanged(vm.get(), &OrdersViewModel::sectionsChanged);

    vm->setSection(OrdersViewModel::Open);
    vm->setSection(OrdersViewModel::Positions);
    vm->setSection(OrdersViewModel::Open);
    EXPECT_EQ(sectionsChanged.count(), 1);
    vm->setSection(7); // any other number: the positions
    EXPECT_EQ(vm->section(), OrdersViewModel::Positions);
    EXPECT_EQ(vm->active(), positions);
    EXPECT_EQ(journal.filter(u"made"_s), (QStringList{u"positions made"_s, u"open made"_s}));

    // A section without a model: shown empty, and reload does nothing.
    journal.clear();
    vm->setSection(OrdersViewModel::History);
    EXPECT_EQ(vm->active(), nullptr);
    EXPECT_EQ(vm->history(), nullptr);
    vm->reload();
    vm->setShowSearch(true);
    EXPECT_TRUE(journal.isEmpty());
    vm->setSection(OrdersViewModel::Positions);
    vm->reload();
    EXPECT_EQ(journal, (QStringList{u"positions search on"_s, u"positions reload"_s}));
}

TEST_F(OrdersViewModelTest, TheSearchToggleReachesEachSectionWhenItIsShown)
{
    auto vm = make(true);
    vm->setShowSearch(true);               // told to the positions, shown now
    vm->setSection(OrdersViewModel::Open); // made and told before it shows
    vm->setShowSearch(false);              // only the shown one hides its box
    vm->setSection(OrdersViewModel::History);
    vm->setSection(OrdersViewModel::Positions); // hears the toggle's state now
    EXPECT_EQ(journal, (QStringList{u"positions made"_s, u"positions search on"_s, u"open made"_s,
                                    u"open search on"_s, u"open search off"_s, u"history made"_s,
                                    u"history search off"_s, u"positions search off"_s}));
    EXPECT_FALSE(vm->showSearch());
}

} // namespace
} // namespace vexlane
