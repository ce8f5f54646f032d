#pragma once

// Ladder models over the market window fixture (a FakeStock, fake services and a fake
// clock), with every list model they show under the model tester.

#include <memory>
#include <vector>

#include <QAbstractItemModelTester>

#include "LadderColumnFixture.h"
#include "app/windows/ladder/LadderViewModel.h"

namespace vexlane::test {

/// A market "m1" with runners "r0", "r1", ... named "Runner 0", "Runner 1", ...
inline StockMarketPtr marketOf(int runners)
{
    auto market = std::make_shared<StockMarket>();
    market->id = QStringLiteral("m1");
    market->name = QStringLiteral("Winner");
    market->eventId = QStringLiteral("e1");
    market->eventName = QStringLiteral("Alpha v Beta");
    market->state = StockMarketState::Open;
    QList<StockRunnerPtr> list;
    for (int i = 0; i < runners; ++i)
        list.append(std::make_shared<StockRunner>(QStringLiteral("r%1").arg(i),
                                                  QStringLiteral("Runner %1").arg(i)));
    market->setRunners(std::move(list));
    return market;
}

/// The price levels of one side: {"price", "size"} pairs.
using Pairs = std::initializer_list<std::pair<const char*, const char*>>;

/// A snapshot of one runner of "m1": its back side (0) and lay side (1).
inline StockPriceUpdate bookOf(const QString& runner, Pairs back, Pairs lay)
{
    StockPriceUpdate update;
    update.marketId = QStringLiteral("m1");
    update.isSnapshot = true;
    for (const auto& [price, size] : back)
        update.levels.append({runner, 0, dec(price), dec(size)});
    for (const auto& [price, size] : lay)
        update.levels.append({runner, 1, dec(price), dec(size)});
    return update;
}

class LadderFixture : public MarketWindowFixture {
public:
    ~LadderFixture()
    {
        testers.clear();
        for (const auto& model : models)
            model->close();
    }

    /// A ladder model of `market`, not attached, with its column lists under the tester.
    LadderViewModel& model(StockMarketPtr market = threeWayMarket())
    {
        models.push_back(std::make_unique<LadderViewModel>(context(), std::move(market), &toasts));
        LadderViewModel& made = *models.back();
        watch(made.columnsModel());
        watch(made.allColumnsModel());
        return made;
    }

    /// A ladder model of `market` attached with `ticks` as the market's tick ladder; each
    /// column's rungs under the tester.
    LadderViewModel& attached(StockMarketPtr market, std::shared_ptr<const StockLadder> ticks)
    {
        stock->ladders.insert(market->id, std::move(ticks));
        LadderViewModel& made = model(std::move(market));
        await(made.onAttachedAsync());
        for (OutcomeLadderColumn* column : made.allColumns())
            watch(column->rowsModel());
        return made;
    }

    /// Raises `update` at the venue and redraws what it touched.
    void raise(LadderViewModel& ladder, const StockPriceUpdate& update)
    {
        stock->emitPrice(update);
        ladder.redrawStale();
    }

    void watch(QAbstractItemModel* model)
    {
        testers.push_back(std::make_unique<QAbstractItemModelTester>(
            model, QAbstractItemModelTester::FailureReportingMode::Warning));
    }

    /// The debug lines that start with `prefix`, without the level.
    QStringList debugLines(const QString& prefix) const
    {
        QStringList out;
        for (const QString& line : lines()) {
            if (line.startsWith(QStringLiteral("DEBUG ") + prefix))
                out.append(line.mid(6));
        }
        return out;
    }

    std::vector<std::unique_ptr<LadderViewModel>> models;
    std::vector<std::unique_ptr<QAbstractItemModelTester>> testers;
};

} // namespace vexlane::test
