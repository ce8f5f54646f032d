/*
 * Folds price updates into per-runner books, works out which best prices really changed, and hands
 * market, price and order updates to the listeners. The runner list only grows, in the order
 * runners are first named, so an index into it stays valid while a reference may not.
 */
#include "engine/markets/EngineMarket.h"

namespace vexlane {

EngineMarket::EngineMarket(StockMarketPtr market) : m_market(std::move(market)) {}

EngineMarket::Runner& EngineMarket::runner(const QString& id)
{
    for (Runner& r : m_runners)
        if (r.id == id)
            return r;
    // Adding a runner can move the whole vector, so a reference returned earlier must not be used
    // after a call that may add one.
    m_runners.push_back(Runner{id, {}, std::nullopt, false});
    return m_runners.back();
}

const StockBook* EngineMarket::book(const QString& runnerId) const
{
    for (const Runner& r : m_runners)
        if (r.id == runnerId)
            return &r.book;
    return nullptr;
}

const std::vector<EngineMarket::TopChange>& EngineMarket::applyBook(const StockPriceUpdate& update)
{
    m_changes.clear();
    m_touched.clear();
    // Every known runner is marked, also those the snapshot leaves out: such a runner ends with an
    // empty top, which counts as a change if it had prices before.
    if (update.isSnapshot) {
        for (size_t i = 0; i < m_runners.size(); ++i) {
            m_runners[i].book.clear();
            m_runners[i].touched = true;
            m_touched.push_back(i);
        }
    }
    for (const StockPriceLevel& level : update.levels) {
        Runner& r = runner(level.runnerId);
        r.book.set(level.side, level.price, level.size);
        if (!r.touched) {
            r.touched = true;
            // Keeps the index, not a pointer, because a later level may add a runner. The flag
            // gives one entry per runner: three levels of one runner still compute its top once.
            m_touched.push_back(size_t(&r - m_runners.data()));
        }
    }
    // A value missing from the update falls back to the latest market object, so the top carries a
    // full state.
    const bool inPlay = update.inPlay.value_or(m_market->inPlay);
    const StockMarketState state = update.state.value_or(m_market->state);
    for (const size_t i : m_touched) {
        Runner& r = m_runners[i];
        r.touched = false;
        EngineBookTop top;
        if (const std::optional<Decimal> back = r.book.bestBack()) {
            top.backPrice = *back;
            top.backSize = r.book.size(0, *back);
        }
        if (const std::optional<Decimal> lay = r.book.bestLay()) {
            top.layPrice = *lay;
            top.laySize = r.book.size(1, *lay);
        }
        top.inPlay = inPlay;
        top.state = state;
        // A level set behind the best price leaves the top equal and is not reported. A runner's
        // first top is reported even when empty, as there is none to compare with.
        if (r.top && *r.top == top)
            continue;
        r.top = top;
        m_changes.emplace_back(r.id, top);
    }
    return m_changes;
}

void EngineMarket::onMarketUpdated(StockMarketPtr market)
{
    m_market = std::move(market);
    // A listener only queues, so the map cannot change under this loop; a copy of the
    // pointers still keeps it safe if one ever does more.
    const std::vector<qint64> ids = m_listeners.keys();
    // Looking each id up again skips a listener that an earlier one removed.
    for (const qint64 id : ids)
        if (std::shared_ptr<IMarketListener>* l = m_listeners.find(id))
            (*l)->onMarket(m_market);
}

void EngineMarket::onPriceUpdated(const StockPriceUpdate& update)
{
    for (const auto& [id, listener] : m_listeners)
        listener->onPrice(update);
}

void EngineMarket::onOrderUpdated(const StockOrderUpdate& update)
{
    for (const auto& [id, listener] : m_listeners)
        listener->onOrder(update);
}

} // namespace vexlane
