/*
 * Answers market and icon lookups from memory and reads from the adapter what is not known yet.
 * getAsync() shares one running read per id through m_pending; readAsync() passes the result to
 * learn(), which fills m_markets and m_icons, and then drops the pending entry. iconAsync() uses
 * the same path, reading the market and then its event until an icon turns up. clear() raises the
 * generation, which cuts running reads off from the maps.
 */
#include "app/services/MarketCatalog.h"

#include <exception>
#include <utility>

#include "base/Error.h"

using namespace Qt::StringLiterals;

namespace vexlane {

MarketCatalog::MarketCatalog(CurrentStock current, Logger logger)
    : m_current(std::move(current)), m_logger(std::move(logger))
{
}

MarketCatalog::~MarketCatalog() = default;

StockMarketPtr MarketCatalog::peek(const QString& marketId) const
{
    if (marketId.isEmpty())
        return nullptr;
    const StockMarketPtr* known = m_markets.find(marketId);
    return known ? *known : nullptr;
}

QCoro::Task<StockMarketPtr> MarketCatalog::getAsync(QString marketId)
{
    if (marketId.isEmpty())
        co_return StockMarketPtr();
    StockMarketPtr known = peek(marketId);
    if (known)
        co_return known;
    // A caller that comes while a read of the same id runs joins it: two overlapping calls for
    // "M1" lead to one getMarketAsync().
    std::shared_ptr<SharedTask<StockMarketPtr>> pending = m_pending.value(marketId);
    if (!pending) {
        // The one run starts in get() below, while this catalogue is certainly alive.
        const quint64 generation = m_generation;
        pending = std::make_shared<SharedTask<StockMarketPtr>>(
            [this, marketId, generation]() { return readAsync(marketId, generation); });
        // Entered before the read starts: a read that ends at once must find its entry.
        m_pending.insert(marketId, pending);
    }
    // The local pointer keeps the shared task alive during this wait, since readAsync() or clear()
    // may drop the map's entry meanwhile.
    QCoro::Task<StockMarketPtr> wait = pending->get();
    StockMarketPtr market = co_await std::move(wait);
    co_return market;
}

QCoro::Task<StockMarketPtr> MarketCatalog::readAsync(QString marketId, quint64 generation)
{
    // Expires with the catalogue, the only owner of m_alive, and is therefore tested after the
    // wait before any member is used.
    const std::weak_ptr<int> alive = m_alive;
    StockMarketPtr market;
    const std::shared_ptr<IStock> stock = m_current ? m_current() : nullptr;
    if (stock) {
        try {
            QCoro::Task<StockMarketPtr> read = stock->getMarketAsync(marketId, {});
            market = co_await std::move(read);
        } catch (const std::exception& e) {
            if (!alive.expired())
                m_logger.warn(e, u"Failed to read market {0}", marketId);
            // A failed read ends as null for those waiting. learn() ignores null and the pending
            // entry is removed, so the next getAsync() tries again.
            market = nullptr;
        }
    }
    if (alive.expired())
        co_return StockMarketPtr();
    // A read that outlived clear() belongs to a closed session: its callers get the answer,
    // but the catalogue learns nothing, and the pending entry under this id, if any, is a
    // newer read's.
    if (generation != m_generation)
        co_return market;
    learn(market);
    m_pending.remove(marketId);
    co_return market;
}

void MarketCatalog::learn(const StockMarketPtr& market)
{
    if (!market || market->id.isEmpty())
        return;
    // A known market stays when it has state, or when it has runners and the new one has none.
    // Without state, a known market with 3 runners survives a copy with 0 but gives way to one
    // with 2.
    const StockMarketPtr known = peek(market->id);
    if (known &&
        (known->hasState() || (!known->runners().isEmpty() && market->runners().isEmpty()))) {
        learnIcon(known->id, iconFrom(*known));
        return;
    }
    m_markets.insert(market->id, market);
    learnIcon(market->id, iconFrom(*market));
}

void MarketCatalog::learn(const QList<StockMarketPtr>& markets)
{
    for (const StockMarketPtr& market : markets)
        learn(market);
}

void MarketCatalog::learnIcon(const QString& id, const QString& iconUrl)
{
    if (id.isEmpty() || iconUrl.isEmpty())
        return;
    m_icons.insert(id, iconUrl);
}

// Looks in three places in turn: the market's own icon, its event's, then that of the first known
// market of the same event that has one. With "M1" and "M2" under event "E" and an icon only for
// "M2", the answer for "M1" is M2's.
QString MarketCatalog::iconOf(const QString& marketId) const
{
    if (marketId.isEmpty())
        return {};
    const auto own = m_icons.constFind(marketId);
    if (own != m_icons.cend())
        return *own;
    const StockMarketPtr market = peek(marketId);
    if (!market || market->eventId.isEmpty())
        return {};
    const QString& eventId = market->eventId;
    const auto event = m_icons.constFind(eventId);
    if (event != m_icons.cend())
        return *event;
    // learn() admits no null market, so the entries are used unchecked.
    for (const auto& [id, sibling] : m_markets) {
        if (sibling->eventId != eventId)
            continue;
        const auto icon = m_icons.constFind(id);
        if (icon != m_icons.cend())
            return *icon;
    }
    return {};
}

QCoro::Task<QString> MarketCatalog::iconAsync(QString marketId)
{
    QString icon = iconOf(marketId);
    if (!icon.isEmpty())
        co_return icon;
    const std::weak_ptr<int> alive = m_alive;
    QCoro::Task<StockMarketPtr> read = getAsync(marketId);
    const StockMarketPtr market = co_await std::move(read);
    if (alive.expired() || !market || market->eventId.isEmpty())
        co_return QString();
    icon = iconOf(marketId);
    if (!icon.isEmpty())
        co_return icon;
    const QString eventId = market->eventId;
    QCoro::Task<StockMarketPtr> readEvent = getAsync(eventId);
    // The returned market is not needed: a successful read has already entered its icon through
    // learn(), where the lookups below find it.
    co_await std::move(readEvent);
    if (alive.expired())
        co_return QString();
    icon = iconOf(eventId);
    if (icon.isEmpty())
        icon = iconOf(marketId);
    co_return icon;
}

void MarketCatalog::clear()
{
    ++m_generation;
    m_markets.clear();
    m_icons.clear();
    // Callers still waiting on a dropped task get their answer, while a later getAsync() for the
    // same id starts a read of its own.
    m_pending.clear();
}

QString MarketCatalog::iconFrom(const StockMarket& market)
{
    // The model keeps a market's icon as plain text: empty means the market carries none,
    // and its outcomes' pictures stand in.
    if (!market.iconUrl.isEmpty())
        return market.iconUrl;
    for (const StockRunnerPtr& runner : market.runners()) {
        if (runner && runner->iconUrl && !runner->iconUrl->isEmpty())
            return *runner->iconUrl;
    }
    return {};
}

} // namespace vexlane
