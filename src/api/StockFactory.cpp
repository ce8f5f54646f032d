/*
 * Builds exchange adapters through a replaceable creator function. Both public forms go through
 * create(), which turns a missing adapter into an exception, so neither returns null; the longer
 * form then configures the new adapter before handing it out.
 */
#include "api/StockFactory.h"

#include "base/Error.h"
#include "betdex/stock/BetDexStock.h"
#include "betfair/stock/BetfairStock.h"
#include "polymarket/stock/PolymarketStock.h"

using namespace Qt::StringLiterals;

namespace vexlane {

namespace {

std::shared_ptr<BetStock> buildAdapter(StockType kind)
{
    switch (kind) {
    case StockType::BetDex:
        return std::make_shared<StockAdapter<betdex::BetDexStock>>();
    case StockType::Polymarket:
        return std::make_shared<StockAdapter<PolymarketStock>>();
    case StockType::Betfair:
        return std::make_shared<StockAdapter<BetfairStock>>();
    // Listed without a default, so a compiler that checks switches can point out a newly added
    // kind.
    case StockType::BetSx:
    case StockType::Kraken:
        break;
    }
    return nullptr;
}

} // namespace

StockFactory::StockFactory() : m_creator(buildAdapter) {}

StockFactory::StockFactory(Creator creator) : m_creator(std::move(creator)) {}

std::shared_ptr<BetStock> StockFactory::create(StockType kind) const
{
    // An empty creator counts as having no adapter; calling it would throw std::bad_function_call
    // instead.
    std::shared_ptr<BetStock> stock = m_creator ? m_creator(kind) : nullptr;
    if (!stock)
        throw ArgumentException(u"Stock type "_s + enumName(kind) +
                                u" is not part of this build"_s);
    return stock;
}

std::shared_ptr<IStock> StockFactory::getStock(StockType kind) const
{
    return create(kind);
}

std::shared_ptr<IStock> StockFactory::getStock(StockType kind, const QString& first,
                                               const QString& second, const QString& third,
                                               bool sandbox, const std::optional<Logger>& logger,
                                               bool logRaw) const
{
    std::shared_ptr<BetStock> stock = create(kind);
    stock->setSandbox(sandbox);
    stock->setLogRaw(logRaw);
    if (logger)
        stock->setLogger(*logger);
    // Comes last, so the switches and the logger are already set when the adapter gets its
    // credentials.
    stock->setCredentials(first, second, third);
    return stock;
}

} // namespace vexlane
