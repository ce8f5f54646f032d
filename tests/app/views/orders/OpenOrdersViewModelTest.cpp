// The Open section over the real portfolio service and market catalogue on a FakeStock
// session: the row texts, titles and icons from the order and then the catalogue, the
// search, rebuilding only when the orders change, opening, cancelling with its failures,
// and folding rows that hold rows.
#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QCoreApplication>
#include <QPointer>
#include <QSignalSpy>

#include "OrdersFakes.h"
#include "app/views/orders/OpenOrdersViewModel.h"
#include "common/TestSupport.h"

namespace vexlane {
namespace {

using namespace Qt::StringLiterals;
using fakes::FakeCall;
using test::dec;
using test::order;
using test::ordersUtc;

// Passed to the view model as its logger's name and then to lines() as the filter, so the log
// checks compare only what this section wrote.
const QString kOpenOrdersLogger = u"Test.OpenOrders"_s;

// Each test keeps its view model in a local, while the model tester is a fixture member; the view
// model therefore goes first when a test body ends. The exchange, toasts, opener and read records
// come from the base and last the whole test, so a test that acts more than once has to clear them
// between steps.
class OpenOrdersViewModelTest : public ::testing::Test, protected test::OrdersServices {
protected:
    // Puts a tester on the new model before any row arrives, so the first load is watched too. In
    // Fatal mode a broken model rule aborts the run at the change that caused it. A second call
    // replaces the tester of the earlier model.
    std::unique_ptr<OpenOrdersViewModel> make()
    {
        auto vm =
            std::make_unique<OpenOrdersViewModel>(session, portfolio, opener, catalog, icons,
                                                  Logger(kOpenOrdersLogger), &toasts, test::kOrdersZone);
        tester = std::make_unique<QAbstractItemModelTester>(
            vm->items(), QAbstractItemModelTester::FailureReportingMode::Fatal);
        return vm;
    }
    // The exchange gets its orders before the section attaches, because the attach does the first
    // read. Awaiting it and then settling lets follow-up work, such as catalogue answers, reach
    // the rows before a test looks at them.
    std::unique_ptr<OpenOrdersViewModel> shown(QList<StockOrderPtr> orders)
    {
        exchange().openOrders = std::move(orders);
        auto vm = make();
        test::await(vm->onAttachedAsync());
        FakeClock::settle();
        return vm;
    }
    // An index past the end gives null, not a crash here. The cast is unchecked and holds only
    // while the section's top nodes are order rows.
    static OpenOrderRowViewModel* rowAt(const OpenOrdersViewModel& vm, int i)
    {
        return static_cast<OpenOrderRowViewModel*>(vm.shown().value(i));
    }
    static QStringList titles(const OpenOrdersViewModel& vm) { return test::shownTitles(vm); }

    std::unique_ptr<QAbstractItemModelTester> tester;
};

TEST_F(OpenOrdersViewModelTest, RowTexts)
{
    struct Case {
        const char* name;
        StockSide side;
        const char* price;
        const char* size;
        QString sideText;
        QString priceText;
        QString valueText;
    };
    // Price and stake drop trailing zeros and keep at most two decimals: 2.50 reads 2.5, 1.333
    // reads 1.33, and 0.5 stays $0.5 without padding. The half in 12.345 goes up to $12.35. A zero
    // price means no price and shows a dash.
    const Case cases[] = {
        {"NoPrice", StockSide::Back, "0", "10", u"BACK"_s, u"\u2014"_s, u"$10"_s},
        {"Half", StockSide::Lay, "2.50", "12.345", u"LAY"_s, u"2.5"_s, u"$12.35"_s},
        {"Third", StockSide::Back, "1.333", "0.5", u"BACK"_s, u"1.33"_s, u"$0.5"_s},
    };
    QList<StockOrderPtr> orders;
    for (const Case& c : cases)
        orders.append(order(QString::fromLatin1(c.name), u"m"_s, u"T"_s, c.side, c.price, c.size));
    auto vm = shown(orders);
    ASSERT_EQ(vm->shown().size(), 3);
    // The same index serves the case and its row, so this also relies on rows keeping the order in
    // which the exchange listed them.
    for (int i = 0; i < 3; ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        const OpenOrderRowViewModel* row = rowAt(*vm, i);
        EXPECT_EQ(row->sideText(), c.sideText);
        EXPECT_EQ(row->isBack(), c.side == StockSide::Back);
        EXPECT_EQ(row->priceText(), c.priceText);
        EXPECT_EQ(row->valueText(), c.valueText);
    }
}

TEST_F(OpenOrdersViewModelTest, TitlesStampsAndIconsFromTheOrderThenTheCatalogue)
{
    fakes::FakeStock& stock = exchange();
    auto market = std::make_shared<StockMarket>();
    market->id = u"known"_s;
    market->name = u"Match Odds"_s;
    market->eventName = u"Arsenal v Chelsea"_s;
    market->iconUrl = u"https://img/known.png"_s;
    // Only this id can be looked up; orders on "gone" must fall back to what they carry
    // themselves.
    stock.markets = {{u"known"_s, market}};
    QImage icon(4, 4, QImage::Format_ARGB32);
    icon.fill(Qt::red);
    // The picture is keyed by the market's address, so the icon can reach the row only after the
    // catalogue has supplied that address.
    icons.pictures = {{u"https://img/known.png"_s, icon}};

    StockOrderPtr known = order(u"o1"_s, u"known"_s, u"Old title"_s);
    known->eventTitle = u"Old event"_s;
    known->runnerTitle = u"Arsenal"_s;
    // The test zone is five hours behind UTC here, so 19:45 shows as 14:45.
    known->placedAt = ordersUtc(10, 19, 45);
    StockOrderPtr unknown = order(u"o2"_s, u"gone"_s, u"Gone market"_s);
    // A local time of 00:00 is taken as a date without a time: the row keeps "5 Mar" but reports
    // no time. Judged in UTC, 05:00 would wrongly count as one.
    unknown->placedAt = ordersUtc(5, 5); // exactly local midnight
    StockOrderPtr bare = order(u"o3"_s, QString());
    StockOrderPtr untitled = order(u"o4"_s, u"gone"_s);
    auto vm = shown({known, unknown, bare, untitled});

    const OpenOrderRowViewModel* a = rowAt(*vm, 0);
    // The catalogue's name and event win over the order's "Old title" and "Old event"; the outcome
    // still comes from the order.
    EXPECT_EQ(a->title(), u"Match Odds"_s);
    EXPECT_EQ(a->subtitle(), u"Arsenal v Chelsea"_s);
    EXPECT_EQ(a->outcomeTitle(), u"Arsenal"_s);
    EXPECT_EQ(a->iconUrl(), u"https://img/known.png"_s);
    EXPECT_EQ(a->icon(), icon);
    EXPECT_EQ(a->dateText(), u"10 Mar"_s);
    EXPECT_EQ(a->timeText(), u"14:45"_s);
    EXPECT_TRUE(a->hasTime());

    const OpenOrderRowViewModel* b = rowAt(*vm, 1); // the catalogue cannot read it
    EXPECT_EQ(b->title(), u"Gone market"_s);
    EXPECT_TRUE(b->icon().isNull());
    EXPECT_EQ(b->dateText(), u"5 Mar"_s);
    EXPECT_FALSE(b->hasTime());

    const OpenOrderRowViewModel* c = rowAt(*vm, 2); // neither market name nor id
    EXPECT_EQ(c->title(), u"o3"_s);
    EXPECT_EQ(c->dateText(), QString());
    EXPECT_EQ(c->timeText(), QString());
    EXPECT_FALSE(c->hasTime());
    // The title falls back in steps: catalogue name, the order's own market title, market id, and
    // last the order id, as o3 above shows.
    EXPECT_EQ(rowAt(*vm, 3)->title(), u"gone"_s);
    // The rows with a market id asked for it (an unknown one each time); o3 asked nothing.
    EXPECT_EQ(stock.calls(FakeCall::Market), 3);

    vm->open(rowAt(*vm, 2), true); // no market id: nothing
    vm->open(rowAt(*vm, 0), false);
    FakeClock::settle();
    // One entry covers both calls: the row without a market id never reached the opener, and false
    // as the second argument asked for the grid.
    EXPECT_EQ(opener.calls, QStringList{u"openById known grid"_s});
}

TEST_F(OpenOrdersViewModelTest, SearchIgnoresCaseAndBlanksAndHidingItClearsIt)
{
    auto vm =
        shown({order(u"o1"_s, u"m1"_s, u"Will It Rain"_s), order(u"o2"_s, u"m2"_s, u"Election"_s)});
    vm->setShowSearch(true);
    // The outer blanks are trimmed but the inner one counts, and the text may match anywhere in
    // the title: "it rain" is found inside "Will It Rain".
    vm->setSearch(u"  it rain  "_s);
    EXPECT_EQ(titles(*vm), QStringList{u"Will It Rain"_s});
    vm->setSearch(u"nothing"_s);
    // Empty here speaks of the filtered list; both orders are still held, as their return below
    // shows.
    EXPECT_TRUE(vm->isEmpty());
    vm->setShowSearch(false);
    EXPECT_EQ(vm->search(), QString());
    EXPECT_EQ(titles(*vm), (QStringList{u"Will It Rain"_s, u"Election"_s}));
}

TEST_F(OpenOrdersViewModelTest, RowsAreRebuiltOnlyWhenTheOrdersChange)
{
    auto vm = shown({order(u"o1"_s, u"m1"_s, u"One"_s), order(u"o2"_s, u"m2"_s, u"Two"_s)});
    fakes::FakeStock& stock = exchange();
    // A list of pointers, so comparing it later tests that the very same row objects are shown,
    // not merely equal texts.
    const QList<TreeNode*> first = vm->shown();
    // Turns null when the row is destroyed, which lets the test ask about a deleted row without
    // touching it.
    const QPointer<TreeNode> firstRow(first.at(0));
    // Delivers pending deleteLater calls at once. Without it a replaced row could still be waiting
    // for deletion, and the null checks would say nothing about whether it was dropped.
    const auto settleDeletes = [] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    };

    poll(PortfolioPart::OpenOrders); // the same orders: the same rows
    poll(PortfolioPart::OpenOrders);
    settleDeletes();
    EXPECT_EQ(vm->shown(), first);
    EXPECT_FALSE(firstRow.isNull());

    stock.openOrders[1]->matched = dec("4"); // a fill: every row anew
    poll(PortfolioPart::OpenOrders);
    settleDeletes();
    EXPECT_EQ(vm->shown().size(), 2);
    EXPECT_TRUE(firstRow.isNull());

    // With no row shown, every ended read rebuilds.
    vm->setSearch(u"zzz"_s);
    // Taken from allRows() because the search leaves shown() empty while the rows behind it still
    // exist.
    const QPointer<OpenOrderRowViewModel> hidden(vm->allRows().at(0));
    poll(PortfolioPart::OpenOrders);
    settleDeletes();
    EXPECT_TRUE(hidden.isNull());
    EXPECT_EQ(vm->allRows().size(), 2);
    // This text stands for the orders when two reads are compared. It carries the id and price but
    // not the market id "m", so what is missing from it cannot trigger a rebuild by itself.
    EXPECT_EQ(OpenOrdersViewModel::reading({order(u"o"_s, u"m"_s, {}, StockSide::Lay, "2.5")}),
              u"o:2.5:10::1"_s);
}

TEST_F(OpenOrdersViewModelTest, ACancelReReadsAndShowsARefusal)
{
    auto vm = shown({order(u"o1"_s, u"m1"_s, u"One"_s), order(u"o2"_s, u"m2"_s, u"Two"_s)});
    fakes::FakeStock& stock = exchange();
    // The first load has already left its entry; the checks below must see only reads caused by
    // the cancel.
    reads.clear();

    // Accepted: the order leaves the list after the re-read, which shows the busy bar.
    QSignalSpy loading(vm.get(), &OrdersSection::isLoadingChanged);
    // The command takes the row as a QObject pointer in a variant, as a view passes it, and
    // returns before the cancel ends, hence the wait.
    vm->cancelCommand()->execute(QVariant::fromValue<QObject*>(rowAt(*vm, 0)));
    ASSERT_TRUE(test::spinUntil([&] { return !vm->cancelCommand()->isRunning(); }));
    EXPECT_EQ(stock.cancelledOrderIds, QStringList{u"o1"_s});
    EXPECT_EQ(reads, QStringList{u"OpenOrders"_s});
    // Once on and once off: the re-read after a cancel counts as a visible load.
    EXPECT_EQ(loading.count(), 2);
    EXPECT_EQ(titles(*vm), QStringList{u"Two"_s});
    EXPECT_TRUE(toasts.toasts.isEmpty());

    // Refused: re-read, the order stays, and the venue's words are shown.
    stock.cancelAnswer = [](const QString&) {
        // A refusal is an ordinary answer and not an exception, so the flow continues to the
        // re-read. With o1 gone, row 0 is now o2.
        return std::make_shared<StockOrder>(
            StockOrder::refused(u"TOO_LATE"_s, u"The order is already matched"_s));
    };
    reads.clear();
    test::await(vm->cancelAsync(rowAt(*vm, 0)));
    EXPECT_EQ(reads, QStringList{u"OpenOrders"_s});
    EXPECT_EQ(titles(*vm), QStringList{u"Two"_s});
    EXPECT_EQ(toasts.toasts, QStringList{u"Cancel failed | The order is already matched"_s});
    EXPECT_EQ(toasts.types, QList<NotificationType>{NotificationType::Error});
    EXPECT_EQ(lines(kOpenOrdersLogger, LogLevel::Warn),
              QStringList{u"Cancel of order o2 refused: The order is already matched"_s});

    // Thrown: no re-read, the error's message.
    stock.failWith(FakeCall::Cancel, u"venue down"_s);
    reads.clear();
    toasts.toasts.clear();
    test::await(vm->cancelAsync(rowAt(*vm, 0)));
    EXPECT_TRUE(reads.isEmpty());
    EXPECT_EQ(toasts.toasts, QStringList{u"Cancel failed | venue down"_s});
    // A thrown failure is logged as an error with its exception type, whereas the refusal above
    // was only a warning.
    EXPECT_EQ(lines(kOpenOrdersLogger, LogLevel::Error),
              QStringList{u"Failed to cancel order o2 | InvalidOperationException: venue down"_s});

    // No exchange: nothing at all.
    disconnect();
    toasts.toasts.clear();
    test::await(vm->cancelAsync(rowAt(*vm, 0)));
    EXPECT_TRUE(toasts.toasts.isEmpty());
}

TEST_F(OpenOrdersViewModelTest, ACancelIsToldAsItsAnswerReads)
{
    // As the market windows tell it: a lost answer is unconfirmed and read back, never a
    // failed cancel, whatever text the transport gave.
    const QString unconfirmed =
        u"Cancel unconfirmed | The exchange did not answer. The order may have been cancelled "
        u"all the same — it is shown as the exchange reports it."_s;
    // The outcome picks the toast: a refusal with a venue code shows the venue's text as an error,
    // kUnknownError gives the fixed warning and hides the transport text, and an exception shows
    // its own message. Only the exception skips the read back.
    const struct {
        const char* name;
        std::function<StockOrderPtr(const QString&)> answer; // null: the venue's own answer
        bool throws;
        QString toast; // empty: none
        NotificationType type;
        bool readBack;
    } cases[] = {
        {"took", nullptr, false, QString(), NotificationType::Information, true},
        {"refused with the venue's code",
         [](const QString&) {
             return std::make_shared<StockOrder>(StockOrder::refused(u"TOO_LATE"_s, u"Taken"_s));
         },
         false, u"Cancel failed | Taken"_s, NotificationType::Error, true},
        {"its answer lost",
         [](const QString&) {
             return std::make_shared<StockOrder>(StockOrder::refused(
                 StockOrder::kUnknownError, u"Betfair: HTTP 502 BadGateway. No body"_s));
         },
         false, unconfirmed, NotificationType::Warning, true},
        {"failed before it went out", nullptr, true, u"Cancel failed | venue down"_s,
         NotificationType::Error, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The order is put back for each case, since an accepted cancel takes it off the exchange.
        auto vm = shown({order(u"o1"_s, u"m1"_s, u"One"_s)});
        fakes::FakeStock& stock = exchange();
        stock.cancelAnswer = c.answer;
        if (c.throws)
            stock.failWith(FakeCall::Cancel, u"venue down"_s);
        // The fake's call count runs on across the cases, so each one is measured from its own
        // start.
        const int cancels = stock.calls(FakeCall::Cancel);
        reads.clear();
        toasts.toasts.clear();
        toasts.types.clear();
        test::await(vm->cancelAsync(rowAt(*vm, 0)));
        // Exactly one more call, so even a lost answer does not make the section send the cancel
        // again.
        EXPECT_EQ(stock.calls(FakeCall::Cancel), cancels + 1);
        EXPECT_EQ(reads, c.readBack ? QStringList{u"OpenOrders"_s} : QStringList());
        EXPECT_EQ(toasts.toasts, c.toast.isEmpty() ? QStringList() : QStringList{c.toast});
        // The first case shows no toast, so the type in its row is only a filler.
        if (!c.toast.isEmpty()) {
            EXPECT_EQ(toasts.types, QList<NotificationType>{c.type});
        }
        // Both settings live on the shared exchange; left in place, a failure would carry over to
        // a case added after the throwing one.
        stock.cancelAnswer = nullptr;
        stock.clearFailure(FakeCall::Cancel);
    }
}

TEST_F(OpenOrdersViewModelTest, OnlyAFailedVisibleReadIsReported)
{
    auto vm = shown({order(u"o1"_s, u"m1"_s, u"Kept"_s)});
    exchange().failWith(FakeCall::OpenOrders, u"venue down"_s);
    // A background poll fails silently; the reload below meets the same failure but was asked for,
    // so it is the one that raises the toast.
    poll(PortfolioPart::OpenOrders);
    EXPECT_TRUE(toasts.toasts.isEmpty());
    vm->reload();
    ASSERT_TRUE(test::spinUntil([&] { return !vm->reloadCommand()->isRunning(); }));
    EXPECT_EQ(toasts.toasts, QStringList{u"Failed to load open orders | venue down"_s});
    EXPECT_EQ(lines(kOpenOrdersLogger, LogLevel::Error),
              QStringList{u"Failed to load open orders | InvalidOperationException: venue down"_s});
    // A failed read leaves the last good rows standing instead of emptying the list.
    EXPECT_EQ(titles(*vm), QStringList{u"Kept"_s});
}

// A row that holds rows (an exchange's market node) folds: its open state and the tree's
// follow each other.
TEST_F(OpenOrdersViewModelTest, ARowThatHoldsRowsFoldsBothWays)
{
    auto vm = shown({order(u"o1"_s, u"m1"_s, u"Group"_s), order(u"o2"_s, u"m2"_s, u"Next"_s)});
    OpenOrderRowViewModel* group = rowAt(*vm, 0);
    // The child is added by hand because the orders here load as flat rows. The group is still
    // folded, so the model keeps two rows.
    group->appendChild(new OpenOrderRowViewModel(*order(u"c1"_s, u"m1"_s), test::kOrdersZone));
    QAbstractItemModel* model = vm->items();
    QSignalSpy expanded(group, &TreeNode::isExpandedChanged);
    EXPECT_EQ(model->rowCount(), 2);

    group->setIsExpanded(true); // the row opens: the tree shows its child under it
    ASSERT_EQ(model->rowCount(), 3);
    // The child takes index 1, one level down, and pushes "Next" to index 2.
    EXPECT_EQ(model->index(1, 0).data(TreeListModel::DepthRole).toInt(), 1);
    // The tree's expander writes the row's state (the view binds it two-way).
    EXPECT_TRUE(model->index(0, 0)
                    .data(TreeListModel::NodeRole)
                    .value<QObject*>()
                    ->setProperty("isExpanded", false));
    // The write above went through the property by name, which succeeds only for a declared,
    // writable one, so a renamed property would fail there.
    EXPECT_FALSE(group->isExpanded());
    EXPECT_EQ(model->rowCount(), 2);
    // One signal per change: row and tree follow each other without echoing the change back.
    EXPECT_EQ(expanded.count(), 2);
}

} // namespace
} // namespace vexlane
