#pragma once

#include <map>
#include <memory>
#include <optional>

#include <QHash>
#include <QImage>
#include <QSet>
#include <QStringList>

#include "app/services/IIconCache.h"
#include "app/services/IMarketCatalog.h"
#include "app/services/IMarketOpener.h"
#include "base/Error.h"
#include "base/async/OneShot.h"
#include "stock/StockMarket.h"

namespace vexlane::test {

/// An opener over a table of markets: fetchAsync answers from `markets` (null for ids it
/// does not hold), throws for ids in `failing`, and waits while the id has a closed gate.
/// Every call is written to `calls` ("fetch A", "open A ladder", "openById A grid").
class TableOpener final : public IMarketOpener {
public:
    QCoro::Task<bool> openAsync(StockMarketPtr market, bool ladder, INotificationShow*) override
    {
        calls.append(QStringLiteral("open ") + market->id + mode(ladder));
        co_return true;
    }
    QCoro::Task<bool> openByIdAsync(QString marketId, bool ladder, INotificationShow*) override
    {
        calls.append(QStringLiteral("openById ") + marketId + mode(ladder));
        co_return true;
    }
    QCoro::Task<StockMarketPtr> fetchAsync(QString marketId) override
    {
        calls.append(QStringLiteral("fetch ") + marketId);
        if (const auto gate = gates.find(marketId); gate != gates.end()) {
            const std::shared_ptr<OneShot<>> shot = gate->second;
            QCoro::Task<void> wait = shot->wait();
            co_await std::move(wait);
        }
        if (failing.contains(marketId))
            throw InvalidOperationException(QStringLiteral("venue down"));
        co_return markets.value(marketId);
    }
    bool opening() const override { return busy; }

    /// Holds every fetch of `marketId` until open() is called.
    void close(const QString& marketId) { gates[marketId] = std::make_shared<OneShot<>>(); }
    void open(const QString& marketId)
    {
        if (const auto gate = gates.find(marketId); gate != gates.end()) {
            const std::shared_ptr<OneShot<>> shot = gate->second;
            gates.erase(gate);
            shot->trySetResult();
        }
    }
    /// The fetches so far, ids only.
    QStringList fetched() const
    {
        QStringList ids;
        for (const QString& call : calls) {
            if (call.startsWith(QStringLiteral("fetch ")))
                ids.append(call.mid(6));
        }
        return ids;
    }

    QHash<QString, StockMarketPtr> markets;
    QSet<QString> failing;
    std::map<QString, std::shared_ptr<OneShot<>>> gates;
    QStringList calls;
    bool busy = false;

private:
    static QString mode(bool ladder)
    {
        return ladder ? QStringLiteral(" ladder") : QStringLiteral(" grid");
    }
};

/// A catalogue that knows only icon addresses (`icons` by market id); iconAsync throws for
/// ids in `failing`.
class IconOnlyCatalog final : public IMarketCatalog {
public:
    StockMarketPtr peek(const QString&) const override { return nullptr; }
    QCoro::Task<StockMarketPtr> getAsync(QString) override { co_return StockMarketPtr(); }
    void learn(const StockMarketPtr&) override {}
    void learn(const QList<StockMarketPtr>&) override {}
    void learnIcon(const QString& id, const QString& iconUrl) override { icons[id] = iconUrl; }
    QString iconOf(const QString& marketId) const override { return icons.value(marketId); }
    QCoro::Task<QString> iconAsync(QString marketId) override
    {
        if (failing.contains(marketId))
            throw InvalidOperationException(QStringLiteral("catalogue down"));
        co_return icons.value(marketId);
    }
    void clear() override { icons.clear(); }

    QHash<QString, QString> icons;
    QSet<QString> failing;
};

/// An icon cache over a table of pictures by address; it keeps the addresses asked for.
class TableIcons final : public IIconCache {
public:
    QCoro::Task<QImage> getAsync(QString address) override
    {
        asked.append(address);
        co_return pictures.value(address);
    }

    QHash<QString, QImage> pictures;
    QStringList asked;
};

/// A market as the favourites read it.
inline StockMarketPtr favouriteMarket(const QString& id, const QString& eventName,
                                      const QString& name,
                                      StockMarketState state = StockMarketState::Open,
                                      std::optional<QDateTime> start = {})
{
    auto market = std::make_shared<StockMarket>();
    market->id = id;
    market->eventName = eventName;
    market->name = name;
    market->state = state;
    market->startTime = std::move(start);
    return market;
}

} // namespace vexlane::test
