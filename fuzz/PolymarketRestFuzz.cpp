// Arbitrary bytes as every answer the Polymarket REST clients read, and as the text
// members and error bodies they take apart by hand.

#include "FuzzSupport.h"
#include "polymarket/net/PolymarketJson.h"

using namespace vexlane;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArrayView json = fuzz::bytes(data, size);
    const JsonOptions& o = PolymarketJson::options();
    fuzz::parseAndReadEach<
        ClobMarket, ClobBook, GammaEvent, GammaSearchResult, GammaTag, QList<GammaEvent>,
        QList<GammaMarket>, QList<GammaSportRow>, QList<GammaTag>, PolyApiKeyResponse,
        PolyBalanceResponse, PolyCancelResponse, PolyOpenOrder, QList<PolyOpenOrder>,
        PolyOrdersPage, PolyPlaceOrderResponse, PolyPublicProfile, QList<PolyPosition>,
        QList<PolyClosedPosition>, QList<PolyTrade>, QList<PolyUserTrade>, PolyTradesPage,
        PolyWalletSubmitResponse, PolyWalletNonceResponse, PolyRelayerTransaction,
        PolyDeployedResponse, PolySessionSignersResponse>(json, o);

    const QString text = QString::fromUtf8(json);
    (void)PolymarketJson::readStringList(text);
    (void)PolymarketJson::readErrorBody(text);
    return 0;
}
