/*
 * Stands in for the services behind the market browsers, with state in public members that a test
 * can preset or read back. The favourites behave like a working store and announce real changes,
 * while the catalogue, opener and toast host mainly record calls and answer lookups with null,
 * empty or false. The coroutines await nothing, so their results are ready when the call returns.
 */
#pragma once

// Fakes shared by the market browsers' tests and screens.

#include <QList>
#include <QStringList>

#include "app/services/IFavouriteStore.h"
#include "app/services/IMarketCatalog.h"
#include "app/services/IMarketOpener.h"
#include "base/Error.h"
#include "themes/toast/INotificationShow.h"

namespace vexlane::test {

/// A favourite store over a list in memory; every change emits changed().
class MemoryFavourites final : public IFavouriteStore {
public:
    // Returns the live list, so a caller holding the reference sees later changes.
    const QStringList& bucket() override { return ids; }
    bool contains(const QString& marketId) override { return ids.contains(marketId); }
    void add(const QString& marketId) override
    {
        // Trimming only serves the blank check; the id is stored as given.
        if (marketId.trimmed().isEmpty() || ids.contains(marketId))
            return;
        ids.append(marketId);
        Q_EMIT changed();
    }
    void remove(const QString& marketId) override
    {
        // Removing an unknown id emits nothing.
        if (ids.removeAll(marketId) > 0)
            Q_EMIT changed();
    }
    // Leaves the signal to add() and remove(), so a toggle emits it once at most.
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
        // Throws before recording, so learned stays as it was, and does so even for a null market.
        if (failLearning)
            throw InvalidOperationException(QStringLiteral("catalogue full"));
        if (market)
            learned.append(market->id);
    }
    void learn(const QList<StockMarketPtr>& markets) override
    {
        // Goes through the single overload, so failLearning stops at the first market and an empty
        // list never throws.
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

/// An opener that keeps what it was asked to open.
class RecordingOpener final : public IMarketOpener {
public:
    QCoro::Task<bool> openAsync(StockMarketPtr market, bool ladder, INotificationShow*) override
    {
        // A null market is recorded as an empty id, which keeps opened and ladders matched by
        // index.
        opened.append(market ? market->id : QString());
        ladders.append(ladder);
        co_return true;
    }
    QCoro::Task<bool> openByIdAsync(QString, bool, INotificationShow*) override { co_return false; }
    QCoro::Task<StockMarketPtr> fetchAsync(QString) override { co_return StockMarketPtr(); }
    bool opening() const override { return busy; }
    void setBusy(bool value)
    {
        // Emits even when the value is unchanged; writing busy directly stays silent.
        busy = value;
        Q_EMIT openingChanged();
    }

    QStringList opened;
    QList<bool> ladders;
    bool busy = false;
};

/// A toast host that keeps every toast as "title | body".
class RecordingToasts final : public INotificationShow {
public:
    void show(NotificationType type, const QString& title, const QString& message) override
    {
        // Both lists grow together, so an index names the same toast in each.
        types.append(type);
        toasts.append(title + QStringLiteral(" | ") + message);
    }
    QList<NotificationType> types;
    QStringList toasts;
};

} // namespace vexlane::test
