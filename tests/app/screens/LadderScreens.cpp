#include "LadderScreens.h"

#include <memory>

#include "app/windows/ladder/OutcomeLadderColumn.h"
#include "base/async/Clock.h"
#include "common/TestSupport.h"
#include "stock/StockLadder.h"

namespace vexlane::screens {

namespace {

using namespace Qt::StringLiterals;
using test::dec;

/// The ticks from 1.50 to 2.00 by 0.01 and on to 2.52 by 0.02.
std::shared_ptr<const StockLadder> ticks()
{
    QList<Decimal> prices;
    for (int cents = 150; cents <= 200; ++cents)
        prices.append(Decimal::fromScaled(cents, 2));
    for (int cents = 202; cents <= 252; cents += 2)
        prices.append(Decimal::fromScaled(cents, 2));
    return std::make_shared<StockLadder>(u"1.2345"_s, prices);
}

std::unique_ptr<OutcomeLadderColumn> column(ScreenContext& context, MarketWindowOptions& options)
{
    auto made = std::make_unique<OutcomeLadderColumn>(
        nullptr, u"47972"_s, u"Arsenal"_s, ticks(), dec("10"), QString(),
        OutcomeLadderColumn::Services{.clock = context.clock,
                                      .icons = nullptr,
                                      .logger = Logger(u"Screens.Ladder"_s),
                                      .options = &options});
    OutcomeLadderColumn& c = *made;
    LadderRows& rows = c.rows();
    const auto at = [&c](const char* price) { return c.rowOf(dec(price)); };
    // The screen shows the top of the ladder, where the book is.
    c.setAnchorRow(-1);

    const ObjectListModelBase::Batch batch(rows, ObjectListModelBase::Batch::ExactRoles);
    // As the exchanges send a book: the resting backs from 2.26 up, the resting lays from
    // 2.24 down; bars against the largest.
    const struct {
        const char* price;
        const char* size;
        bool lay;
    } book[] = {
        {"2.36", "18", false},  {"2.34", "240.5", false}, {"2.32", "96", false},
        {"2.3", "412", false},  {"2.28", "57.2", false},  {"2.26", "128", false},
        {"2.24", "350", true},  {"2.22", "75.4", true},   {"2.2", "0.4", true},
        {"2.18", "515", true},  {"2.16", "160", true},    {"2.14", "33", true},
    };
    const double largest = 515;
    Decimal back;
    Decimal lay;
    for (const auto& level : book) {
        const Decimal size = dec(level.size);
        if (level.lay) {
            rows.setLaySize(at(level.price), size);
            rows.setLayBar(at(level.price), size.toDouble() / largest);
            lay += size;
        } else {
            rows.setBackSize(at(level.price), size);
            rows.setBackBar(at(level.price), size.toDouble() / largest);
            back += size;
        }
    }
    c.setWeight(back, lay);

    // Volume traded around the last price, which is lit.
    const struct {
        const char* price;
        const char* volume;
    } traded[] = {{"2.3", "120"},   {"2.28", "860"}, {"2.26", "2450"}, {"2.24", "3120.5"},
                  {"2.22", "1400"}, {"2.2", "310"},  {"2.18", "42"}};
    for (const auto& level : traded)
        rows.setTraded(at(level.price), dec(level.volume));
    rows.setIsLastTraded(at("2.24"), true);

    // An own back order resting at 2.30, an own lay order at 2.16 and what has matched.
    rows.setOwnBack(at("2.3"), dec("10"));
    rows.setOwnBackOrderId(at("2.3"), u"228301"_s);
    rows.setOwnLay(at("2.16"), dec("25"));
    rows.setOwnLayOrderId(at("2.16"), u"228302"_s);
    rows.setBackMatched(at("2.24"), dec("12.5"));
    rows.setBackMatched(at("2.22"), dec("4"));
    rows.setLayMatched(at("2.22"), dec("250"));

    // The position: 14 if the outcome wins, -12 if it loses; the green-up at each price.
    const Decimal ifWin = dec("14");
    const Decimal ifLose = dec("-12");
    c.setHasPosition(true);
    c.setProfitIfWin(ifWin);
    c.setProfitIfLose(ifLose);
    for (int i = 0; i < rows.count(); ++i) {
        const Decimal& price = rows.at(i).price();
        const Decimal size = ((ifWin - ifLose) / price).round(2, MidpointRounding::ToZero);
        rows.setGreen(i, (ifWin - (price - Decimal(1)) * size).round(2));
    }
    c.rescaleTraded();
    c.bookChanged();
    return made;
}

ScreenSetup setUp(ScreenContext& context, bool showTraded)
{
    // The options of a venue that reports traded volume, or of one that does not.
    auto options = std::make_unique<MarketWindowOptions>(
        nullptr, MarketWindowOptions::Hooks{.currentKind = {},
                                            .tradesVolume = [showTraded] { return showTraded; },
                                            .pinToggled = {},
                                            .settingsSaved = {}});
    options->setStakeIsLiability(false);
    std::unique_ptr<OutcomeLadderColumn> made = column(context, *options);
    ScreenSetup setup;
    setup.properties.insert(u"column"_s, QVariant::fromValue(made.get()));
    setup.owned.push_back(std::move(made));
    setup.owned.push_back(std::move(options));
    return setup;
}

} // namespace

ScreenSetup ladderTable(ScreenContext& context)
{
    return setUp(context, true);
}

ScreenSetup ladderTableUntraded(ScreenContext& context)
{
    return setUp(context, false);
}

} // namespace vexlane::screens
