#pragma once

#include <memory>
#include <optional>

#include <QDateTime>
#include <QObject>
#include <QString>

#include <QCoro/QCoroTask>

#include "base/Logger.h"
#include "base/async/AsyncMutex.h"
#include "base/async/Cancellation.h"
#include "base/async/Clock.h"
#include "betdex/net/BetDexJson.h"
#include "net/ApiMeter.h"
#include "net/ApiResponse.h"
#include "net/RestClientBase.h"

namespace vexlane::betdex {

/// The BetDEX REST client: one per adapter. It opens a session with the user's app id,
/// wallet id and API key, sends the access token as a bearer header on every authorised
/// call, renews the token before it runs out or after an answer 401 (by refresh token, else
/// by a new login with the kept login request), reads BetDEX's error bodies, and offers
/// every REST operation the adapter uses. Everything is held in memory only.
///
/// Expected failures come back in the ApiResponse, never as a throw; a cancellation by the
/// caller ends the task with OperationCanceledException.
class BetDexRestClient : public QObject, public RestClientBase {
    Q_OBJECT
public:
    /// The code of every answer 404: BetDEX has no such thing (the venue's message is kept).
    static inline const QString kNotFound = QStringLiteral("NotFound");

    /// `baseUri` is BetDexHosts::restBase (or a loopback address in tests). Without `http`
    /// the client makes a network manager of its own, which it owns. Every call has the REST
    /// base's 30 s time-out.
    BetDexRestClient(QNetworkAccessManager* http, QString baseUri, Logger logger,
                     Clock& clock = Clock::system(), ApiMeter& meter = ApiMeter::instance(),
                     QObject* parent = nullptr);
    ~BetDexRestClient() override;

    /// The token sent on authorised calls; empty before the first session.
    const QString& accessToken() const { return m_accessToken; }
    /// When the held access token runs out; none before a session or when the session
    /// named no expiry.
    const std::optional<QDateTime>& accessExpiry() const { return m_accessExpiry; }
    /// When the token should be renewed; none when no expiry is known. Read by the
    /// adapter's session keeper; checked before every authorised call.
    const std::optional<QDateTime>& renewAt() const { return m_renewAt; }

    /// The renew time for an access expiry: with time left, a quarter of it (at most two
    /// minutes) before the expiry; already expired, 30 s from now.
    QDateTime renewTime(const QDateTime& expiry) const;

    /// Logs in. A success whose session carries an access token keeps `request` for later
    /// re-logins and adopts the session (accessTokenChanged). A refusal changes nothing.
    /// The answer comes back unchanged either way.
    QCoro::Task<ApiResponse<Session>> startSessionAsync(CreateSessionRequest request,
                                                        CancellationToken cancel = {});
    /// Renews the session, one renewal at a time: by refresh token while that is valid,
    /// else (or when the refresh fails) by a new login. True when a new token was adopted,
    /// by this call or by another renewal that finished while this one waited. False at
    /// once before any successful login. A failed renewal keeps the old token.
    QCoro::Task<bool> renewSessionAsync(CancellationToken cancel = {});

    /// POST "sessions" without bearer header; the first session of the answer.
    QCoro::Task<ApiResponse<Session>> createSessionAsync(CreateSessionRequest request,
                                                         CancellationToken cancel = {});
    /// POST "sessions/refresh" without bearer header; the first session of the answer.
    QCoro::Task<ApiResponse<Session>> refreshSessionAsync(RefreshSessionRequest request,
                                                          CancellationToken cancel = {});

    /// WARNING: places a real order. POST "orders"; the first order of the answer.
    QCoro::Task<ApiResponse<Order>> createOrderAsync(CreateOrderRequest request,
                                                     CancellationToken cancel = {});
    /// POST "orders/{id}/cancel" without a body; the first order of the answer.
    QCoro::Task<ApiResponse<Order>> cancelOrderAsync(QString orderId,
                                                     CancellationToken cancel = {});
    /// GET "orders/{id}"; the first order of the answer.
    QCoro::Task<ApiResponse<Order>> fetchOrderAsync(QString orderId, CancellationToken cancel = {});
    /// GET "orders" with the caller's query (one page of orders) as the whole envelope.
    QCoro::Task<ApiResponse<OrderResponse>> fetchOrdersEnvelopeAsync(QueryParams query,
                                                                     CancellationToken cancel = {});
    /// GET "trades" with the caller's query, as the whole envelope.
    QCoro::Task<ApiResponse<PagedTradeResponse>>
    fetchTradesEnvelopeAsync(QueryParams query, CancellationToken cancel = {});
    /// GET "markets" with the caller's query, as the whole envelope.
    QCoro::Task<ApiResponse<PagedMarketResponse>>
    fetchMarketsEnvelopeAsync(QueryParams query, CancellationToken cancel = {});
    /// GET "markets/{id}", as the whole envelope.
    QCoro::Task<ApiResponse<MarketResponse>>
    fetchMarketEnvelopeAsync(QString marketId, CancellationToken cancel = {});
    /// GET "market-prices/ladder?marketId={id}"; the ladders of the answer.
    QCoro::Task<ApiResponse<ItemList<MarketPriceLadder>>>
    fetchLadderAsync(QString marketId, CancellationToken cancel = {});
    /// GET "wallets/{id}"; the first wallet of the answer.
    QCoro::Task<ApiResponse<Wallet>> fetchWalletAsync(QString walletId,
                                                      CancellationToken cancel = {});
    /// GET "wallets/{id}/positions-all"; the positions of the answer.
    QCoro::Task<ApiResponse<ItemList<MarketPosition>>>
    fetchAllPositionsAsync(QString walletId, CancellationToken cancel = {});
    /// GET "events" with the caller's query; the events of the answer.
    QCoro::Task<ApiResponse<ItemList<Event>>> fetchEventsAsync(QueryParams query,
                                                               CancellationToken cancel = {});
    /// GET "events" with the caller's query (one page of events) as the whole envelope.
    QCoro::Task<ApiResponse<PagedEventResponse>>
    fetchEventsEnvelopeAsync(QueryParams query, CancellationToken cancel = {});
    /// GET "categories"; the categories of the answer.
    QCoro::Task<ApiResponse<ItemList<Category>>>
    fetchCategoriesAsync(CancellationToken cancel = {});

    /// The first document of an envelope's primary list. A failed answer keeps its text
    /// ("Request failed" when it has none), code and lost mark; a success without a first
    /// document fails with "No <itemWord> in response", marked lost: the call may have been
    /// carried out all the same.
    template <typename Item, typename Envelope, typename Owner>
    static ApiResponse<Item> first(ApiResponse<Envelope> answer,
                                   std::optional<ItemList<Item>> Owner::*primary,
                                   const QString& itemWord)
    {
        if (!answer.isSuccess) {
            ApiResponse<Item> failed =
                ApiResponse<Item>::fail(answer.error.value_or(QStringLiteral("Request failed")),
                                        std::move(answer.errorCode));
            failed.answerLost = answer.answerLost;
            return failed;
        }
        if (answer.data) {
            std::optional<ItemList<Item>>& list = (*answer.data).*primary;
            if (list && !list->isEmpty() && list->first())
                return ApiResponse<Item>::success(std::move(*list->first()));
        }
        return ApiResponse<Item>::lost(QStringLiteral("No ") + itemWord +
                                       QStringLiteral(" in response"));
    }

    /// An envelope's primary list; empty when the envelope or its list is absent. A failed
    /// answer keeps its text ("Request failed" when it has none), code and lost mark.
    template <typename Item, typename Envelope, typename Owner>
    static ApiResponse<ItemList<Item>> list(ApiResponse<Envelope> answer,
                                            std::optional<ItemList<Item>> Owner::*primary)
    {
        if (!answer.isSuccess) {
            ApiResponse<ItemList<Item>> failed = ApiResponse<ItemList<Item>>::fail(
                answer.error.value_or(QStringLiteral("Request failed")),
                std::move(answer.errorCode));
            failed.answerLost = answer.answerLost;
            return failed;
        }
        if (answer.data) {
            if (std::optional<ItemList<Item>>& items = (*answer.data).*primary)
                return ApiResponse<ItemList<Item>>::success(std::move(*items));
        }
        return ApiResponse<ItemList<Item>>::success({});
    }

    /// Reads a BetDEX error body: "title" (with the non-empty "details" texts joined by "; "
    /// after ": "), else "errorCode" (with ": " and a non-blank "errorMessage"); the code is
    /// the title or the error code. Anything else is not read. An answer 404 has the code
    /// kNotFound, so that it is told apart from a call that failed.
    RestErrorInfo parseError(const QString& body, int status) const override;

Q_SIGNALS:
    /// A new access token was adopted (login, refresh or re-login).
    void accessTokenChanged(const QString& accessToken);

protected:
    void applyAuth(QNetworkRequest& request) override;
    QCoro::Task<void> prepareAuthAsync(CancellationToken cancel) override;
    QCoro::Task<bool> renewAuthAsync(CancellationToken cancel) override;
    JsonOptions typeInfo() const override;

private:
    void adopt(const Session& session);
    void checkAlive(const std::weak_ptr<int>& alive) const;

    Clock* m_clock;
    QString m_accessToken;
    QString m_refreshToken;
    std::optional<CreateSessionRequest> m_loginRequest;
    std::optional<QDateTime> m_accessExpiry;
    std::optional<QDateTime> m_refreshExpiry;
    std::optional<QDateTime> m_renewAt;
    AsyncMutex m_renewLock;
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
};

} // namespace vexlane::betdex
