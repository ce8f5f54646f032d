#include "stock/IStock.h"

namespace vexlane {

void registerStockMetaTypes()
{
    static const bool done = [] {
        qRegisterMetaType<StockPriceUpdate>();
        qRegisterMetaType<StockOrderUpdate>();
        qRegisterMetaType<StockGameUpdate>();
        qRegisterMetaType<StockLink>();
        qRegisterMetaType<StockBalance>();
        qRegisterMetaType<QList<StockBalance>>();
        qRegisterMetaType<StockRunner*>();
        qRegisterMetaType<StockMarketPtr>();
        qRegisterMetaType<StockOrderPtr>();
        qRegisterMetaType<StockTradePtr>();
        qRegisterMetaType<StockPositionPtr>();
        qRegisterMetaType<StockPnl>();
        return true;
    }();
    Q_UNUSED(done);
}

IStock::IStock(QObject* parent) : QObject(parent)
{
    registerStockMetaTypes();
}

IStock::~IStock() = default;

QCoro::Task<StockRedeem> IStock::redeemAsync(QString marketId, CancellationToken cancel)
{
    Q_UNUSED(marketId);
    Q_UNUSED(cancel);
    co_return StockRedeem::of(StockRedeemStatus::NotSupported);
}

bool IStock::sameTerms(const StockOrderRequest& sent, const Decimal& price,
                       const Decimal& size) const
{
    return sent.price == price && sent.size == size;
}

} // namespace vexlane
