#pragma once

// Fakes shared by the market browsers' tests and screens.

#include <QStringList>

#include "app/services/IFavouriteStore.h"
#include "app/services/IMarketCatalog.h"
#include "base/Error.h"

namespace vexlane::test {

/// A favourite store over a list in memory; every change emits changed().
class MemoryFavourites final : public IFavouriteStore {
public:
    const QStringList& bucket() override { return ids; }
    bool contains(const QString& marketId) override { return ids.contains(marketId); }
    void add(const QString& marketId) override
    {
        if (marketId.trimmed().isEmpty() || ids.contains(marketId))
            return;
        ids.append(marketId);
        Q_EMIT changed();
    }
    void remove(const QString& marketId) override
    {
        if (ids.removeAll(marketId) > 0)
            Q_EMIT changed();
    }
    bool toggle(const QString& marketId) override
    {
        if (ids.contains(marketId)) {
            remove(marketId);
            return false;
        }
        add(marketId);
        return true;
    }

    /// How many handlers follow changed().
    int listeners() const { return receivers(SIGNAL(changed())); }

    QStringList ids;
};

/// A catalogue that records what it learns; `failLearning` makes learn() throw.
class LearningCatalog final : public IMarketCatalog {
public:
    StockMarketPtr peek(const QString&) const override { return nullptr; }
    QCoro::Task<StockMarketPtr> getAsync(QString) override { co_return StockMarketPtr(); }
    void learn(const StockMarketPtr& market) override
    {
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
