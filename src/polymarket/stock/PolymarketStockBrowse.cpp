/*
 * Hands the browsing calls of the adapter to m_catalogue, which does the work for categories,
 * nodes, market pages and sections. Each coroutine awaits the catalogue's answer and returns it
 * unchanged, so an exception thrown there reaches the caller. Filters, browse settings and event
 * ids are moved on, as the coroutines own them by value.
 */
#include "polymarket/stock/PolyCatalogue.h"
#include "polymarket/stock/PolymarketStock.h"

namespace vexlane {

// The destructor of a derived class calls this one, so it needs a body even in an interface.
IPolymarketBrowse::~IPolymarketBrowse() = default;

QCoro::Task<QList<PolyCategory>> PolymarketStock::getCategoriesAsync(CancellationToken cancel)
{
    QList<PolyCategory> categories = co_await m_catalogue->getCategoriesAsync(cancel);
    co_return categories;
}

QCoro::Task<StockNodePage> PolymarketStock::getNodesAsync(StockMarketFilter filter,
                                                          PolyBrowse browse,
                                                          CancellationToken cancel)
{
    StockNodePage page =
        co_await m_catalogue->getNodesAsync(std::move(filter), std::move(browse), cancel);
    co_return page;
}

void PolymarketStock::resetBrowseWindow()
{
    m_catalogue->resetWindow();
}

QCoro::Task<StockMarketPage> PolymarketStock::getMarketsAsync(StockMarketFilter filter,
                                                              CancellationToken cancel)
{
    StockMarketPage page = co_await m_catalogue->getMarketsAsync(std::move(filter), cancel);
    co_return page;
}

QCoro::Task<QList<StockMarketSection>> PolymarketStock::getSectionsAsync(QString eventId,
                                                                         CancellationToken cancel)
{
    QList<StockMarketSection> sections =
        co_await m_catalogue->getSectionsAsync(std::move(eventId), cancel);
    co_return sections;
}

} // namespace vexlane
