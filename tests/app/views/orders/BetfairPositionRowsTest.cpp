// The Betfair rows of the Positions section: the runner lines' texts, best and worst of the
// market (a runner whose profit is not known counts for neither), lines that stay the same
// objects until a figure or the order changes, and the rows the real positions list makes
// for Betfair records beside plain ones.
#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QSignalSpy>

#include "ExchangeRecords.h"
#include "OrdersRecords.h"
#include "OrdersFakes.h"
#include "app/views/orders/PositionsViewModel.h"
#include "app/views/orders/betfair/BetfairPositionRowViewModel.h"
#include "app/views/orders/betfair/BetfairPositionRows.h"

namespace vexlane {
namespace {

using namespace Qt::StringLiterals;
using test::exposure;

using test::kSport;

// The row is a QObject, which can be neither copied nor moved, so it has to be built in the return
// statement itself; a named local returned from here would not compile.
BetfairPositionRowViewModel makeRow()
{
    return BetfairPositionRowViewModel(u"1.1"_s, QString(), test::kOrdersZone);
}

TEST(BetfairPositionRowsTest, RunnerLineTexts)
{
    struct Case {
        const char* name;
        BetfairExposure exposure;
        QString amountText;
        bool up;
        QString betsText;
    };
    // Stakes keep the digits they came with while prices are padded to two decimals, so a stake of
    // 4.5 reads "$4.5" and a price of 2.5 reads "2.50". A zero stake drops its leg even when it
    // has a price, like the 1.9 in LayOnly, and with both legs gone a dash stands in. In TinyLoss
    // -0.004 rounds to 0.00 but keeps its minus sign and counts as down, so the direction follows
    // the unrounded amount. 12.345 must give 12.35; rounding half to even would give 12.34.
    const Case cases[] = {
        {"EvenNoStakes", exposure(u"A"_s, "0"), u"+0.00"_s, true, u"\u2014"_s},
        {"TinyLoss", exposure(u"A"_s, "-0.004"), u"-0.00"_s, false, u"\u2014"_s},
        {"RoundsHalfUp", exposure(u"A"_s, "12.345", "10", "2.5", "4.5", "2.62"), u"+12.35"_s,
         true, u"BACK $10 @ 2.50 \u00B7 LAY $4.5 @ 2.62"_s},
        {"LayOnly", exposure(u"A"_s, "-3", "0", "1.9", "12.5", "3.1"), u"-3.00"_s, false,
         u"LAY $12.5 @ 3.10"_s},
        {"PriceZero", exposure(u"A"_s, "1", "5", "0"), u"+1.00"_s, true, u"BACK $5 @ 0.00"_s},
        // A profit Betfair did not give shows no figure at all.
        {"AmountUnknown", exposure(u"A"_s, nullptr, "2", "3"), QString(), true,
         u"BACK $2 @ 3.00"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const BetfairExposureRow line(c.exposure);
        EXPECT_EQ(line.amountText(), c.amountText);
        EXPECT_EQ(line.isUp(), c.up);
        EXPECT_EQ(line.betsText(), c.betsText);
        EXPECT_EQ(line.title(), u"A"_s);
    }
}

TEST(BetfairPositionRowsTest, BestAndWorstOfTheMarket)
{
    struct Case {
        const char* name;
        QList<const char*> amounts; // nullptr: not known
        QString best;
        bool bestUp;
        QString worst;
        bool worstUp;
        // True when best and worst are less than half a cent apart, and also when there is nothing
        // to compare.
        bool flat;
    };
    // Flatness is judged on the amounts, not on the texts: 3.00 - 2.996 = 0.004 is flat, 3.00 -
    // 2.995 = 0.005 is not, though both cases read +3.00 twice. A market without runners shows
    // +0.00, whereas runners whose profits are all unknown give an empty text, so the two must
    // stay apart.
    const Case cases[] = {
        {"ThreeRunners", {"12", "-5", "0"}, u"+12.00"_s, true, u"-5.00"_s, false, false},
        {"AlmostEven", {"3.00", "2.996"}, u"+3.00"_s, true, u"+3.00"_s, true, true},
        {"HalfACentApart", {"3.00", "2.995"}, u"+3.00"_s, true, u"+3.00"_s, true, false},
        {"NoRunners", {}, u"+0.00"_s, true, u"+0.00"_s, true, true},
        {"AllLosing", {"-1", "-7.5"}, u"-1.00"_s, false, u"-7.50"_s, false, false},
        // Unknown profits take no part; with none known the row shows no figure.
        {"OneUnknown", {"4", nullptr, "-2"}, u"+4.00"_s, true, u"-2.00"_s, false, false},
        {"NoneKnown", {nullptr, nullptr}, QString(), true, QString(), true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QList<BetfairExposure> exposures;
        for (const char* amount : c.amounts)
            exposures.append(exposure(u"R%1"_s.arg(exposures.size()), amount));
        BetfairPositionRowViewModel row = makeRow();
        row.setExposures(exposures);
        EXPECT_EQ(row.bestText(), c.best);
        EXPECT_EQ(row.bestIsUp(), c.bestUp);
        EXPECT_EQ(row.worstText(), c.worst);
        EXPECT_EQ(row.worstIsUp(), c.worstUp);
        EXPECT_EQ(row.isFlat(), c.flat);
        // Runners with an unknown profit are left out of best and worst but still get a line, so
        // the count is that of all amounts.
        EXPECT_EQ(row.exposures().size(), c.amounts.size());
        EXPECT_EQ(row.hasChildren(), !c.amounts.isEmpty());
    }
}

TEST(BetfairPositionRowsTest, LinesAreReplacedOnlyWhenAFigureOrTheOrderChanges)
{
    const QList<BetfairExposure> base = {exposure(u"Home"_s, "12", "10", "2.50"),
                                         exposure(u"Draw"_s, "-5", "0", "0", "4", "3.2"),
                                         exposure(u"Away"_s, "0")};
    struct Case {
        const char* name;
        std::function<void(QList<BetfairExposure>&)> change;
        bool replaced;
    };
    // The lines are replaced all together or not at all: Name touches just the third runner and
    // OrderOnly leaves Draw in the middle, yet each line is expected to be a new object.
    // AmountNoLongerKnown clears the flag and leaves the amount at 0, so the flag has to take part
    // in the comparison.
    const Case cases[] = {
        {"Identical", [](QList<BetfairExposure>&) {}, false},
        // Figures compare by value; the runner id and the handicap are not shown.
        {"SameValueOtherScale", [](QList<BetfairExposure>& e) { e[0].backPrice = test::dec("2.5"); },
         false},
        {"OtherRunnerId", [](QList<BetfairExposure>& e) { e[1].runnerId = u"x"_s; }, false},
        {"Name", [](QList<BetfairExposure>& e) { e[2].title = u"Away team"_s; }, true},
        {"BackPrice", [](QList<BetfairExposure>& e) { e[0].backPrice = test::dec("2.52"); }, true},
        {"LayStake", [](QList<BetfairExposure>& e) { e[1].layStake = test::dec("4.01"); }, true},
        {"Amount", [](QList<BetfairExposure>& e) { e[2].amount = test::dec("0.01"); }, true},
        {"AmountNoLongerKnown", [](QList<BetfairExposure>& e) { e[2].amountKnown = false; }, true},
        {"OrderOnly", [](QList<BetfairExposure>& e) { e.swapItemsAt(0, 2); }, true},
        {"OneLess", [](QList<BetfairExposure>& e) { e.removeLast(); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BetfairPositionRowViewModel row = makeRow();
        row.setExposures(base);
        // Kept for their addresses alone, since replaced lines may no longer be alive. The
        // comparison also relies on the old lines not being freed before the new ones are
        // allocated, or a new line could land on an old address.
        const QList<BetfairExposureRow*> before = row.exposures();
        QSignalSpy best(&row, &BetfairPositionRowViewModel::bestChanged);
        QList<BetfairExposure> next = base;
        c.change(next);
        row.setExposures(next);
        const QList<BetfairExposureRow*> after = row.exposures();
        ASSERT_EQ(after.size(), next.size());
        for (qsizetype i = 0; i < after.size(); ++i) {
            EXPECT_EQ(after[i] == before.value(i), !c.replaced) << i;
            EXPECT_EQ(after[i]->title(), next[i].title);
        }
        // Nothing is expected of the signal when lines are replaced, because some of those
        // changes, such as a new name, leave the best figure as it was.
        if (!c.replaced) {
            EXPECT_EQ(best.count(), 0);
        }
    }
}

class BetfairPositionsTest : public ::testing::Test, protected test::OrdersServices {};

// The positions list makes Betfair rows for Betfair records only, refills them on every
// read, and keeps their runner lines while nothing of them changed.
TEST_F(BetfairPositionsTest, TheListMakesAndRefillsBetfairRows)
{
    std::shared_ptr<BetfairPosition> match = test::betfairPosition(
        u"1.10"_s, u"Match Odds"_s, u"Arsenal v Chelsea"_s,
        {exposure(u"Arsenal"_s, "12", "10", "2.2"), exposure(u"Chelsea"_s, "-5", "0", "0", "5", "3"),
         exposure(u"The Draw"_s, "0")});
    match->sportId = u"1"_s;
    match->sportName = u"Soccer"_s;
    exchange().positions = {match, test::position(u"m2"_s, u"Plain"_s, "3", "1")};
    PositionsViewModel vm(session, portfolio, opener, catalog, icons, balance, Logger(u"T"_s),
                          &toasts, test::kOrdersZone);
    // Attached before the first read so that it sees the rows go in and out; in Fatal mode an
    // inconsistent model aborts the run at the change that caused it.
    QAbstractItemModelTester tester(vm.items(),
                                    QAbstractItemModelTester::FailureReportingMode::Fatal);
    test::await(vm.onAttachedAsync());

    ASSERT_EQ(vm.allRows().size(), 2);
    auto* row = qobject_cast<BetfairPositionRowViewModel*>(vm.allRows().at(0));
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(qobject_cast<BetfairPositionRowViewModel*>(vm.allRows().at(1)), nullptr);
    EXPECT_EQ(row->kind(), OrdersRowKind::BetfairPosition);
    EXPECT_EQ(row->title(), u"Match Odds"_s);
    EXPECT_EQ(row->subtitle(), u"Arsenal v Chelsea"_s);
    EXPECT_EQ(row->sportPicture(), kSport + u"1.svg"_s);
    EXPECT_EQ(row->bestText(), u"+12.00"_s);
    EXPECT_EQ(row->worstText(), u"-5.00"_s);

    // Unfolded, the runners are rows of the tree under their position.
    row->setIsExpanded(true);
    // Two positions plus the three runners of the unfolded one.
    EXPECT_EQ(vm.items()->rowCount(), 5);
    const QList<BetfairExposureRow*> lines = row->exposures();

    // A read that brings the same market keeps the lines; a new price replaces them.
    poll(PortfolioPart::Positions);
    EXPECT_EQ(vm.allRows().at(0), row);
    EXPECT_EQ(row->exposures(), lines);
    // A copy, since match is shared with whoever still holds the earlier record; changing it in
    // place would alter the old data along with the new and could hide the difference.
    auto moved = std::make_shared<BetfairPosition>(*match);
    moved->exposures[0].backPrice = test::dec("2.24");
    // Without an id the sport has to be found by its name, so Tennis must lead to picture 2.
    moved->sportId = std::nullopt;
    moved->sportName = u"Tennis"_s;
    exchange().positions = {moved};
    poll(PortfolioPart::Positions);
    ASSERT_EQ(vm.allRows().size(), 1);
    EXPECT_EQ(vm.allRows().at(0), row);
    ASSERT_EQ(row->exposures().size(), 3);
    EXPECT_NE(row->exposures().at(0), lines.at(0));
    EXPECT_EQ(row->exposures().at(0)->betsText(), u"BACK $10 @ 2.24"_s);
    EXPECT_EQ(row->sportPicture(), kSport + u"2.svg"_s);
    EXPECT_EQ(vm.items()->rowCount(), 4); // still unfolded
    // No event loop is running here, so objects handed to deleteLater() would stay alive; this
    // delivers their pending deletions while the view model and the model tester still exist.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST(BetfairPositionRowsTest, OtherRecordsAndRowsAreLeftAlone)
{
    const StockPosition plain;
    // A null result is how create() declines a record that is not Betfair's, so callers have to
    // check it before use.
    EXPECT_EQ(BetfairPositionRows::create(plain, test::kOrdersZone, nullptr), nullptr);
    betdex::BetDexPosition other;
    EXPECT_EQ(BetfairPositionRows::create(other, test::kOrdersZone, nullptr), nullptr);
    // fill() accepts a plain position row as well, so it has to find out the row's type itself
    // before it sets runner lines.
    PositionRowViewModel row(u"m"_s, QString(), test::kOrdersZone);
    BetfairPosition betfair;
    betfair.exposures = {exposure(u"A"_s, "1")};
    BetfairPositionRows::fill(row, betfair); // a plain row gets no lines
    EXPECT_FALSE(row.hasChildren());
}

} // namespace
} // namespace vexlane
