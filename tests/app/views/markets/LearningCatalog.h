/*
 * Stands in for the market catalogue: what it is told ends up as plain strings in two public lists
 * that a test can compare, and its lookups come back empty. A list of markets goes through the
 * single-market overload one by one, so both share the null check and the failure switch.
 */
#pragma once

#include <QStringList>

#include "app/services/IMarketCatalog.h"
#include "base/Error.h"

namespace vexlane::test {

/// A catalogue that records what it learns; `failLearning` makes learn() throw.
class LearningCatalog final : public IMarketCatalog {
public:
    StockMarketPtr peek(const QString&) const override { return nullptr; }
    QCoro::Task<StockMarketPtr> getAsync(QString) override { co_return StockMarketPtr(); }
    void learn(const StockMarketPtr& market) override
    {
        // Tested before the null check, so a null market throws as well.
        if (failLearning)
            throw InvalidOperationException(QStringLiteral("catalogue full"));
        if (market)
            learned.append(market->id);
    }
    void learn(const QList<StockMarketPtr>& markets) override
    {
        for (const StockMarketPtr& market : markets)
            learn(market);
    }
    void learnIcon(const QString& id, const QString& iconUrl) override
    {
        icons.append(id + QStringLiteral(" = ") + iconUrl);
    }
    QString iconOf(const QString&) const override { return {}; }
    QCoro::Task<QString> iconAsync(QString) override { co_return QString(); }
    // Leaves failLearning as it is.
    void clear() override
    {
        learned.clear();
        icons.clear();
    }

    QStringList learned;
    QStringList icons;
    bool failLearning = false;
};

} // namespace vexlane::test
