#pragma once

// Ladder columns over the market window of MarketWindowFixture (a FakeStock, fake services
// and a fake clock), or without an owner.

#include <memory>
#include <vector>

#include <QAbstractItemModelTester>

#include "../market/MarketWindowFixture.h"
#include "app/windows/ladder/OutcomeLadderColumn.h"
#include "stock/StockLadder.h"

namespace vexlane::test {

/// A ladder of the given prices.
inline std::shared_ptr<const StockLadder> ladderOf(std::initializer_list<const char*> prices)
{
    QList<Decimal> list;
    for (const char* p : prices)
        list.append(dec(p));
    return std::make_shared<StockLadder>(QStringLiteral("m1"), list);
}

/// The update of an own order of `runner` in market "m1" resting whole: 10 at `price`.
inline StockOrderUpdate restingOrder(const QString& id, StockSide side, const char* price,
                                     const QString& runner = QStringLiteral("r0"))
{
    StockOrderUpdate update;
    update.id = id;
    update.marketId = QStringLiteral("m1");
    update.runnerId = runner;
    update.side = side;
    update.status = StockOrderStatus::Unmatched;
    update.price = dec(price);
    update.size = dec("10");
    update.remaining = dec("10");
    return update;
}

/// "B 2.55 6.45" for a back or lay leg or draft.
inline QString leg(StockSide side, const Decimal& price, const Decimal& size)
{
    using namespace Qt::StringLiterals;
    return (side == StockSide::Back ? u"B "_s : u"L "_s) + price.toString() + u' ' +
           size.toString();
}

/// The venue's copy of that order.
inline StockOrderPtr openOrder(const QString& id, StockSide side, const char* price)
{
    auto order = std::make_shared<StockOrder>();
    order->id = id;
    order->runnerId = QStringLiteral("r0");
    order->side = side;
    order->status = StockOrderStatus::Unmatched;
    order->price = dec(price);
    order->size = dec("10");
    order->remaining = dec("10");
    return order;
}

class LadderColumnFixture : public MarketWindowFixture {
public:
    ~LadderColumnFixture()
    {
        testers.clear();
        columns.clear();
        if (window)
            window->close();
    }

    OutcomeLadderColumn::Services services()
    {
        return {.clock = clock,
                .icons = &icons,
                .logger = Logger(QStringLiteral("App")),
                .options = nullptr};
    }

    /// A column of runner "r0" ("Alpha") over `ladder`, owned by `owner` (may be null), with
    /// its lists under the model tester.
    OutcomeLadderColumn& column(MarketWindowViewModel* owner,
                                std::shared_ptr<const StockLadder> ladder, const char* stake = "5",
                                const QString& icon = {},
                                const QString& runner = QStringLiteral("r0"))
    {
        columns.push_back(
            std::make_unique<OutcomeLadderColumn>(owner, runner, QStringLiteral("Alpha"),
                                                  std::move(ladder), dec(stake), icon, services()));
        OutcomeLadderColumn& made = *columns.back();
        for (QAbstractItemModel* model :
             {made.rowsModel(), made.stakePresetsModel(), made.draftsModel(), made.ordersModel(),
              made.tradesModel()})
            testers.push_back(std::make_unique<QAbstractItemModelTester>(
                model, QAbstractItemModelTester::FailureReportingMode::Warning));
        return made;
    }

    /// The attached market window of the fixture's market.
    ProbeWindow& attached()
    {
        window = make();
        await(window->onAttachedAsync());
        return *window;
    }

    std::unique_ptr<ProbeWindow> window;
    std::vector<std::unique_ptr<OutcomeLadderColumn>> columns;
    std::vector<std::unique_ptr<QAbstractItemModelTester>> testers;
};

} // namespace vexlane::test
