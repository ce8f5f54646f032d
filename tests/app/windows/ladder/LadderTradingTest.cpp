// The trading of one ladder column, driven through its hooks alone: what the stake box and
// the position say decides whether a click sends, stages or does nothing, and a window-less
// trading only drafts.
#include <gtest/gtest.h>

#include <QSignalSpy>

#include "LadderColumnFixture.h"
#include "app/windows/ladder/LadderPriceRow.h"
#include "app/windows/ladder/LadderTrading.h"

using namespace Qt::StringLiterals;

namespace vexlane {
namespace {

using test::dec;
using test::leg;

class LadderTradingTest : public ::testing::Test, public test::LadderColumnFixture {
protected:
    LadderTradingTest()
        : rungs{LadderPriceRow(dec("3"), u"3"_s), LadderPriceRow(dec("2"), u"2"_s),
                LadderPriceRow(dec("1"), u"1"_s)}
    {
    }

    /// The trading of "r0" in `owner` (may be null) over `options`, reading the fixture's
    /// rungs, amount, stake box and position.
    std::unique_ptr<LadderTrading> make(MarketWindowViewModel* owner, MarketWindowOptions& options)
    {
        return std::make_unique<LadderTrading>(
            owner, u"r0"_s, u"Alpha"_s, options,
            LadderTrading::Hooks{.rung =
                                     [this](int row) {
                                         return row >= 0 && row < rungs.size() ? &rungs.at(row)
                                                                               : nullptr;
                                     },
                                 .clickAmount = [this] { return amount; },
                                 .stakeShown = [this] { return shown; },
                                 .hasPosition = [this] { return held; },
                                 .profitIfWin = [this] { return ifWin; },
                                 .profitIfLose = [this] { return ifLose; }});
    }

    QStringList drafts(const LadderTrading& trading) const
    {
        QStringList out;
        for (const OrderModel* d : trading.drafts())
            out.append(leg(d->side(), d->price(), d->size()));
        return out;
    }
    QStringList sent() const
    {
        QStringList out;
        for (const StockOrderRequest& r : stock->placedRequests)
            out.append(leg(r.side, r.price, r.size));
        return out;
    }
    static void settle()
    {
        for (int i = 0; i < 5; ++i)
            FakeClock::settle();
    }

    QList<LadderPriceRow> rungs;
    Decimal amount = dec("4");
    bool shown = true;
    bool held = false;
    Decimal ifWin;
    Decimal ifLose;
};

TEST_F(LadderTradingTest, TheStakeBoxAndTheOptionsDecideASendOrADraft)
{
    struct Case {
        const char* name;
        bool oneClick;
        bool shown;
        bool liability;
        StockSide side;
        int row;
        const char* sent;  // empty: nothing sent
        const char* draft; // empty: no draft
    };
    const Case cases[] = {
        {"one click sends the amount", true, true, false, StockSide::Back, 1, "B 2 4", ""},
        {"a lay in liability mode risks the amount", true, true, true, StockSide::Lay, 0, "L 3 2",
         ""},
        {"a box that does not show the amount stages", true, false, false, StockSide::Back, 1, "",
         "B 2 4"},
        {"without one click a draft", false, true, true, StockSide::Lay, 0, "", "L 3 2"},
        {"a click off the rungs does nothing", true, true, false, StockSide::Back, 3, "", ""},
    };
    attached();
    for (const Case& t : cases) {
        SCOPED_TRACE(t.name);
        stock->placedRequests.clear();
        window->setOneClick(t.oneClick);
        window->setStakeIsLiability(t.liability);
        shown = t.shown;
        const std::unique_ptr<LadderTrading> trading = make(window.get(), window->options());
        trading->clickAt(t.side, t.row);
        settle();
        EXPECT_EQ(sent().join(u'|'), QString::fromLatin1(t.sent));
        EXPECT_EQ(drafts(*trading).join(u'|'), QString::fromLatin1(t.draft));
    }
}

TEST_F(LadderTradingTest, AGreenUpReadsThePositionAtEachClickAndEachPriceChange)
{
    attached();
    window->setOneClick(false);
    const std::unique_ptr<LadderTrading> trading = make(window.get(), window->options());

    // No position, or a level one, or a price of 1: nothing.
    ifWin = dec("12");
    ifLose = dec("-4");
    trading->greenAt(1);
    held = true;
    trading->greenAt(2);
    EXPECT_TRUE(trading->drafts().isEmpty());

    trading->greenAt(1);
    EXPECT_EQ(drafts(*trading), QStringList{u"L 2 8"_s});
    ASSERT_TRUE(trading->greenDraft());

    // The position grew meanwhile: the second click retargets the one draft from it, and the
    // draft's price changes size it from the position as it stands.
    ifWin = dec("20");
    trading->greenAt(0);
    EXPECT_EQ(drafts(*trading), QStringList{u"L 3 8"_s});
    ifLose = dec("0");
    trading->greenDraft()->setPrice(dec("2"));
    EXPECT_EQ(drafts(*trading), QStringList{u"L 2 10"_s});
    EXPECT_TRUE(sent().isEmpty());

    // The other way round the green-up backs.
    trading->drop(trading->greenDraft());
    ifWin = dec("-6");
    trading->greenAt(0);
    EXPECT_EQ(drafts(*trading), QStringList{u"B 3 2"_s});
}

TEST_F(LadderTradingTest, WithoutAWindowClicksOnlyDraftAndNothingIsPreviewed)
{
    MarketWindowOptions options(nullptr, MarketWindowOptions::Hooks{});
    options.setOneClick(true);
    options.setStakeIsLiability(false);
    options.setShowOrderPanel(false);
    const std::unique_ptr<LadderTrading> trading = make(nullptr, options);
    QSignalSpy staged(trading.get(), &LadderTrading::stagedChanged);

    trading->clickAt(StockSide::Back, 1);
    amount = dec("0");
    trading->clickAt(StockSide::Lay, 0);
    EXPECT_EQ(drafts(*trading), (QStringList{u"L 3 0"_s, u"B 2 4"_s}));
    EXPECT_EQ(staged.count(), 2);

    // Only legs with a size and a price above 1 count; no preview and no green-up here.
    held = true;
    ifWin = dec("10");
    trading->greenAt(1);
    amount = dec("4");
    trading->showPreview(0, 1);
    ASSERT_EQ(trading->staged().size(), 1);
    EXPECT_EQ(leg(trading->staged().front().side, trading->staged().front().price,
                  trading->staged().front().size),
              u"B 2 4"_s);
    EXPECT_EQ(trading->drafts().size(), 2);
    EXPECT_EQ(staged.count(), 2);
    EXPECT_FALSE(options.showOrderPanel()); // the panel opens only in a window
    EXPECT_TRUE(sent().isEmpty());
}

} // namespace
} // namespace vexlane
