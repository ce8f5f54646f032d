#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringView>

#include <QCoro/QCoroTask>

#include "base/Decimal.h"
#include "base/Logger.h"
#include "base/async/Cancellation.h"
#include "base/async/Clock.h"
#include "net/ApiMeter.h"
#include "net/ApiResponse.h"
#include "net/RestClientBase.h"
#include "polymarket/net/PolyAccountRecords.h"
#include "polymarket/net/PolyApiCreds.h"
#include "polymarket/net/PolyAuth.h"
#include "polymarket/net/PolyBookRecords.h"
#include "polymarket/net/PolyNetwork.h"
#include "polymarket/net/PolyOrderRecords.h"

namespace vexlane {

class EthPrivateKey;

/// Client of the venue's order-book service: the public market of a condition, the login
/// that obtains API credentials, balances and allowances, and the order road (place,
/// cancel, read one order, open orders, the account's trades).
///
/// Every private call carries the five L2 headers computed over the method, the bare path
/// (never the query string) and exactly the body bytes sent; before a login succeeds such
/// calls answer "Not authenticated" without a request. Expected failures come back in the
/// ApiResponse (the venue's "error" text and "code", or "REFUSED" without one).
class PolymarketClobClient : public RestClientBase {
public:
    /// Most pages of open orders or trades read by one call.
    static constexpr int kMaxPages = 50;

    /// `baseUri` is the order-book service's address (PolymarketHosts::clob()). `clock`
    /// gives the request timestamps.
    PolymarketClobClient(QNetworkAccessManager* http, QString baseUri, Logger logger,
                         std::chrono::milliseconds timeout = {}, Clock& clock = Clock::system(),
                         ApiMeter& meter = ApiMeter::instance());
    ~PolymarketClobClient() override;

    QString meterSource() const override { return QStringLiteral("Polymarket CLOB"); }
    /// Closes the order posts' road with the client's.
    void close() override;

    /// The checksummed address of the signer key; set by authenticateAsync.
    const std::optional<QString>& signerAddress() const { return m_signerAddress; }
    /// Present once authenticateAsync succeeded; never logged.
    const std::optional<PolyApiCreds>& credentials() const { return m_credentials; }

    /// The order-book market of a condition (public).
    QCoro::Task<ApiResponse<ClobMarket>> fetchMarketAsync(QString conditionId,
                                                          CancellationToken cancel = {});

    /// Derives the API credentials of the key (creating them when the venue has none).
    /// nullopt on success, else the reason. Throws for a key that is not a valid key.
    QCoro::Task<std::optional<QString>> authenticateAsync(QString privateKeyHex, quint64 chainId,
                                                          CancellationToken cancel = {});
    /// One request with the four L1 headers, no body, read as credentials.
    QCoro::Task<ApiResponse<PolyApiKeyResponse>> l1RequestAsync(HttpMethod method, QString path,
                                                                QString privateKeyHex,
                                                                quint64 chainId,
                                                                CancellationToken cancel = {});
    /// The five L2 headers of one request. Only valid after a successful login. Throws
    /// FormatException for a secret that is not base64url.
    PolyHeaders l2Headers(QStringView method, QStringView path, QByteArrayView body = {}) const;

    /// Collateral balance in collateral units; nullopt (logged) on any failure.
    QCoro::Task<std::optional<Decimal>> fetchCollateralBalanceAsync(qint32 signatureType,
                                                                    CancellationToken cancel = {});
    /// Collateral balance in collateral units: a success with it, a success without data when
    /// the venue answered without a balance (or the client is not logged in), or the failure
    /// of a read that got no answer or failed, with its REST text.
    QCoro::Task<ApiResponse<Decimal>> readCollateralBalanceAsync(qint32 signatureType,
                                                                 CancellationToken cancel = {});
    /// Shares of one outcome token; nullopt (logged) on any failure or without a token id.
    QCoro::Task<std::optional<Decimal>> fetchConditionalBalanceAsync(QString tokenId,
                                                                     qint32 signatureType,
                                                                     CancellationToken cancel = {});
    /// Asks the venue to refresh its view of the token allowance; true on success.
    QCoro::Task<bool> refreshConditionalAllowanceAsync(QString tokenId, qint32 signatureType,
                                                       CancellationToken cancel = {});

    /// The error code of a placement whose answer was lost: a time-out, a connection that
    /// failed, an answer 5xx or one that could not be read. The order may exist; read it
    /// back before placing it again.
    static inline const QString kAnswerLost = QStringLiteral("UNKNOWN");
    /// The error code of an answer 404: the venue has no such thing (an order id it does
    /// not know), as opposed to a call that failed.
    static inline const QString kNotFound = QStringLiteral("NOT_FOUND");
    /// Called with the signed order's hash, the venue's id of the order, once the order is
    /// signed and before it is posted; the post waits for it and a throw sends nothing.
    using BeforeSend = std::function<QCoro::Task<void>(QString orderHash)>;

    /// Computes the amounts, builds and signs the order, signs the request and posts it.
    /// WARNING: places a real order. A bad order (tick size, key, maker, builder code)
    /// fails with code "BAD_ORDER" and sends nothing; a lost answer fails with kAnswerLost.
    /// `beforeSend`, when set, gets the order's hash before the post (a throw of it is
    /// passed on, nothing sent).
    QCoro::Task<ApiResponse<PolyPlaceOrderResponse>>
    placeOrderAsync(QString privateKeyHex, QString maker, QString tokenId, bool buy, Decimal size,
                    Decimal price, Decimal tickSize, bool negRisk, qint32 signatureType,
                    PolyNetwork network, QString builderCode, QString orderType,
                    QString sessionSigner, CancellationToken cancel = {},
                    BeforeSend beforeSend = {});
    /// Cancels one order (DELETE with the id in the body).
    QCoro::Task<ApiResponse<PolyCancelResponse>> cancelOrderAsync(QString orderId,
                                                                  CancellationToken cancel = {});
    /// One order of the account. An id that cannot stand in a path fails without a request.
    QCoro::Task<ApiResponse<PolyOpenOrder>> getOrderAsync(QString orderId,
                                                          CancellationToken cancel = {});
    /// Every open order of the account, following the pages' cursor (at most kMaxPages).
    QCoro::Task<ApiResponse<QList<PolyOpenOrder>>>
    fetchOpenOrdersAsync(CancellationToken cancel = {});
    /// The account's latest trades, optionally of one market and one token: at most `limit`
    /// of them. `limit` is sent with every page; the pages' cursor is followed only until
    /// that many were read (and at most kMaxPages). A limit of 0 or less cuts nothing.
    QCoro::Task<ApiResponse<QList<PolyUserTrade>>>
    fetchUserTradesAsync(qint32 limit, std::optional<QString> market,
                         std::optional<QString> assetId, CancellationToken cancel = {});

protected:
    JsonOptions typeInfo() const override;
    void applyAuth(QNetworkRequest& request) override;
    RestErrorInfo parseError(const QString& body, int status) const override;

private:
    class OrderPost;

    bool isAuthenticated() const { return m_signerAddress && m_credentials; }
    qint64 nowSeconds() const;
    QCoro::Task<ApiResponse<PolyBalanceResponse>> balanceAsync(QString path, QueryParams query,
                                                               bool auth, CancellationToken cancel);
    template <typename Page, typename Item>
    /// Follows the cursor; with a limit, stops once that many items were read and returns no
    /// more than that.
    QCoro::Task<ApiResponse<QList<Item>>> fetchPagesAsync(QString path, QueryParams query,
                                                          std::optional<qint32> limit,
                                                          CancellationToken cancel);

    Clock* m_clock;
    std::unique_ptr<OrderPost> m_post;
    /// The key of the login, kept so that its address is derived once, not for every order.
    std::unique_ptr<const EthPrivateKey> m_signingKey;
    std::optional<QString> m_signerAddress;
    std::optional<PolyApiCreds> m_credentials;
};

} // namespace vexlane
