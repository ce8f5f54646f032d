// What the three sections of the Orders tab share, over the real portfolio service on a
// FakeStock session: the busy bar follows the reads of the section's part also across the
// times the section is hidden.
#include <gtest/gtest.h>

#include <functional>

#include <QAbstractItemModelTester>

#include "OrdersFakes.h"
#include "app/views/orders/HistoryViewModel.h"
#include "app/views/orders/OpenOrdersViewModel.h"
#include "app/views/orders/PositionsViewModel.h"
#include "common/TestSupport.h"

namespace vexlane {
namespace {

using namespace Qt::StringLiterals;
using fakes::FakeCall;

// Runs the same steps over all three sections by walking a table of their differences. The steps
// rest on two flags that can disagree: the portfolio's own loading state for a part, and the
// section's busy flag, which goes stale while the section is detached.
class OrdersSectionTest : public ::testing::Test, protected test::OrdersServices {
protected:
    // 15:00 UTC on 5 March is 10:00 in kOrdersZone, so the history trade at 14:00 UTC (09:00
    // there) lies in the past and on the same local day.
    OrdersSectionTest() { clock.setUtcNow(test::ordersUtc(5, 15)); }

    // What differs between the sections. `part` and `call` must name the same data: the tests hold
    // `call` on the stock and watch `part` in the portfolio, so a mismatch would leave the read
    // they wait for unheld.
    struct Section {
        const char* name;
        PortfolioPart part;
        FakeCall call;
        /// Makes the section.
        std::function<std::unique_ptr<OrdersSection>(OrdersSectionTest&)> make;
        /// Gives the stock one item of the part to answer with.
        std::function<void(fakes::FakeStock&)> fill;
    };
    // The makers receive the fixture as an argument, which lets this be static and the table be
    // built without capturing a test instance.
    static QList<Section> sections()
    {
        // Captured by value, because the makers run after this function has returned.
        const Logger logger(u"Test.Section"_s);
        return {
            {"positions", PortfolioPart::Positions, FakeCall::Positions,
             [logger](OrdersSectionTest& t) -> std::unique_ptr<OrdersSection> {
                 return std::make_unique<PositionsViewModel>(t.session, t.portfolio, t.opener,
                                                             t.catalog, t.icons, t.balance, logger,
                                                             &t.toasts, test::kOrdersZone);
             },
             [](fakes::FakeStock& s) {
                 s.positions = {test::position(u"m1"_s, u"One"_s, "1", "0")};
             }},
            {"open orders", PortfolioPart::OpenOrders, FakeCall::OpenOrders,
             [logger](OrdersSectionTest& t) -> std::unique_ptr<OrdersSection> {
                 return std::make_unique<OpenOrdersViewModel>(t.session, t.portfolio, t.opener,
                                                              t.catalog, t.icons, logger, &t.toasts,
                                                              test::kOrdersZone);
             },
             [](fakes::FakeStock& s) { s.openOrders = {test::order(u"o1"_s, u"m1"_s, u"One"_s)}; }},
            {"history", PortfolioPart::Trades, FakeCall::TradeHistory,
             [logger](OrdersSectionTest& t) -> std::unique_ptr<OrdersSection> {
                 return std::make_unique<HistoryViewModel>(t.portfolio, t.opener, t.catalog,
                                                           t.icons, logger, &t.toasts, t.clock,
                                                           test::kOrdersZone);
             },
             [](fakes::FakeStock& s) {
                 s.trades = {test::trade(u"t1"_s, u"m1"_s, u"One"_s, test::ordersUtc(5, 14))};
             }},
        };
    }
};

// A detached section misses the end of its read, so attaching again has to take the busy state
// from the portfolio and not from a change it never saw.
TEST_F(OrdersSectionTest, AReadThatEndsWhileHiddenLeavesNoBusyBarWhenShownAgain)
{
    fakes::FakeStock& stock = exchange();
    for (const Section& s : sections()) {
        SCOPED_TRACE(s.name);
        // Held before the attach, so that the read cannot finish before the test has seen it
        // running.
        stock.hold(s.call);
        std::unique_ptr<OrdersSection> section = s.make(*this);
        // Declared after the section and so destroyed before it; until then a row change that
        // breaks the item model's rules aborts the test.
        QAbstractItemModelTester tester(section->items(),
                                        QAbstractItemModelTester::FailureReportingMode::Fatal);
        section->attach(); // holds nothing: a read on the user's behalf
        ASSERT_TRUE(test::spinUntil([&] { return section->isLoading(); }));
        section->detach(); // another section is shown

        // The item is added while the read is already under way, so the single row expected below
        // comes from what the stock holds on release.
        s.fill(stock);
        stock.release(s.call);
        // Waits on the portfolio, since the section's own flag stays set while it is detached.
        ASSERT_TRUE(test::spinUntil([&] { return !portfolio.loading(s.part); }));
        EXPECT_TRUE(section->isLoading()); // hidden: the end went by unseen

        section->attach(); // holds the item now: no new read
        EXPECT_FALSE(portfolio.loading(s.part));
        // Checked without spinning the event loop: the attach itself must have cleared the flag
        // and filled the row.
        EXPECT_FALSE(section->isLoading());
        EXPECT_FALSE(section->isEmpty());
        EXPECT_EQ(section->items()->rowCount(), 1);
        section->detach();
    }
}

// The counterpart of the test above: attaching again must not simply clear the flag, because the
// read may still be running.
TEST_F(OrdersSectionTest, ABusyBarOfAReadStillRunningStaysUntilItEnds)
{
    fakes::FakeStock& stock = exchange();
    // A copy, since the list returned by sections() is gone at the end of this statement.
    const Section s = sections().front();
    stock.hold(s.call);
    std::unique_ptr<OrdersSection> section = s.make(*this);
    section->attach();
    ASSERT_TRUE(test::spinUntil([&] { return section->isLoading(); }));
    section->detach();
    section->attach(); // the read is still held
    EXPECT_TRUE(section->isLoading());
    s.fill(stock);
    stock.release(s.call);
    ASSERT_TRUE(test::spinUntil([&] { return !section->isLoading(); }));
    EXPECT_EQ(section->items()->rowCount(), 1);
}

// Each pass stops the portfolio and the next one reads through it again, so this also needs a
// stopped portfolio to accept new reads.
TEST_F(OrdersSectionTest, TheSessionEndingMidReadClearsTheBusyBar)
{
    fakes::FakeStock& stock = exchange();
    for (const Section& s : sections()) {
        SCOPED_TRACE(s.name);
        stock.hold(s.call);
        std::unique_ptr<OrdersSection> section = s.make(*this);
        section->attach();
        ASSERT_TRUE(test::spinUntil([&] { return section->isLoading(); }));
        // The flag and the rows are checked straight after this call, so the section has to be
        // cleared within stop() and not by a later event.
        portfolio.stop(); // the read that is held now belongs to the past session
        EXPECT_FALSE(section->isLoading());
        EXPECT_TRUE(section->isEmpty());
        // The late answer of the stopped read arrives only now; settling lets it run through, and
        // it must not bring the busy bar back.
        stock.release(s.call);
        FakeClock::settle();
        EXPECT_FALSE(section->isLoading());
        section->detach();
    }
}

} // namespace
} // namespace vexlane
