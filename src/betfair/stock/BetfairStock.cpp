// The adapter's set-up, its sign-in chain with the session's keep-alive, and the balances.

#include "betfair/stock/BetfairStock.h"

#include <QMetaMethod>
#include <QNetworkAccessManager>
#include <QPointer>

#include "base/Error.h"
#include "base/Text.h"
#include "base/async/Async.h"
#include "betfair/stock/BetfairStock_p.h"

namespace vexlane {

using namespace betfairstock;

namespace {

/// A login call's failure that carries no Betfair code: the call got no answer (a time-out,
/// a network error) or one that was not Betfair's verdict (a server error, a body that does
/// not read). Betfair said nothing about the credentials, so it is no refusal.
template <typename T> void requireLoginAnswer(const ApiResponse<T>& answer)
{
    if (answer.isSuccess || answer.errorCode)
        return;
    const QString error = answer.error.value_or(QString());
    if (error == u"Request timed out")
        throw TimeoutException(QStringLiteral("Betfair login got no answer: ") + error);
    throw HttpRequestException(QStringLiteral("Betfair login failed: ") + error);
}

} // namespace

BetfairStock::BetfairStock(BetfairStockOptions options, QObject* parent)
    : BetStock(parent), m_options(std::move(options)),
      m_clock(m_options.clock ? m_options.clock : &Clock::system())
{
    if (!m_options.stream.socket.clock)
        m_options.stream.socket.clock = m_clock;
}

BetfairStock::~BetfairStock()
{
    dispose();
}

// ---- set-up ---------------------------------------------------------------------------

void BetfairStock::applyCredentials(const QString& userName, const QString& password,
                                    const QString& jurisdiction)
{
    m_userName = userName.trimmed();
    m_password = password;
    m_jurisdiction =
        parseEnum<BetfairJurisdiction>(jurisdiction).value_or(BetfairJurisdiction::Global);
    m_http = std::make_unique<QNetworkAccessManager>();
    m_rest = std::make_unique<BetfairRestClient>(
        m_http.get(), m_options.exchangeBase, logger(),
        m_options.applicationKey.value_or(BetfairRestClient::configuredApplicationKey()),
        std::chrono::milliseconds{}, m_options.identityHosts, *m_clock);
    m_score =
        std::make_unique<BetfairScoreClient>(m_http.get(), m_options.scoreBase, logger(), *m_clock);
    wire();
}

void BetfairStock::wire()
{
    m_rest->setLogRaw(logRaw());
    if (m_score)
        m_score->setLogRaw(logRaw());
    BetfairRestClient* rest = m_rest.get();
    m_stream = std::make_unique<BetfairStreamClient>(
        rest->applicationKey(), [rest] { return rest->sessionToken(); }, logger(),
        m_options.stream);
    connect(m_stream.get(), &BetfairStreamClient::linkChanged, this, [this](StockLink link) {
        logger().info(u"LINK Betfair stream {Link}", enumName(link));
        Q_EMIT linkChanged(link);
    });
    connect(m_stream.get(), &BetfairStreamClient::marketChanged, this,
            [this](const MarketChange& change, const std::optional<QDateTime>& at) {
                onMarketChange(change, at);
            });
    connect(m_stream.get(), &BetfairStreamClient::orderChanged, this,
            [this](const OrderMarketChange& change, const std::optional<QDateTime>& at) {
                onOrderChange(change, at);
            });
    connect(m_stream.get(), &BetfairStreamClient::faulted, this, [this](std::exception_ptr error) {
        if (m_run)
            m_run->fault(RunFaultKind::Error, error);
    });
}

BetfairRestClient& BetfairStock::rest() const
{
    if (!m_rest)
        throw InvalidOperationException(
            QStringLiteral("Betfair: no credentials have been set for this stock instance."));
    return *m_rest;
}

StockLink BetfairStock::link() const
{
    return m_stream ? m_stream->link() : StockLink::Up;
}

bool BetfairStock::supports(StockCapability capability) const
{
    return capability == StockCapability::TradedVolume ||
           capability == StockCapability::LiveScores || capability == StockCapability::ScoreBoard;
}

void BetfairStock::dispose()
{
    m_disposed = true;
    if (m_life)
        m_life->cancel();
    m_loops.cancel();
    if (m_stream)
        m_stream->dispose();
}

void BetfairStock::endCalls()
{
    if (m_rest)
        m_rest->close();
    if (m_score)
        m_score->close();
}

// ---- login chain ------------------------------------------------------------------------

QString BetfairStock::reason(const std::exception& error)
{
    const auto* invalid = dynamic_cast<const InvalidOperationException*>(&error);
    if (invalid && invalid->message().startsWith(kBetfairPrefix))
        return invalid->message().mid(kBetfairPrefix.size());
    return exceptionTypeName(error);
}

QString BetfairStock::fullName(const AccountDetails& details)
{
    const QString name =
        details.firstName.value_or(QString()) + u' ' + details.lastName.value_or(QString());
    return name.trimmed();
}

void BetfairStock::reportRejected(const QString& why) const
{
    if (m_run)
        m_run->step(RunStage::SignInRejected, why);
}

QCoro::Task<bool> BetfairStock::loginAsync(CancellationToken cancel)
{
    if (rest().applicationKey().isEmpty())
        throw NotSupportedException(
            QStringLiteral("Betfair: this build carries no application key."));
    QPointer<BetfairStock> self(this);
    try {
        const bool signedIn = co_await signInAsync(cancel);
        co_return signedIn;
    } catch (const OperationCanceledException&) {
        throw;
    } catch (const std::exception& error) {
        if (self)
            self->reportRejected(reason(error));
        throw;
    }
}

QCoro::Task<bool> BetfairStock::signInAsync(CancellationToken cancel)
{
    BetfairRestClient& client = rest();
    if (!hasText(client.sessionToken())) {
        if (m_userName.isEmpty() || m_password.isEmpty()) {
            reportRejected(QStringLiteral("no credentials"));
            co_return false;
        }
        const auto answer =
            co_await client.loginAsync(m_userName, m_password, m_jurisdiction, cancel);
        requireLoginAnswer(answer);
        requireSuccess(answer);
    }
    if (m_life)
        m_life->cancel();
    m_life.emplace();
    detach(keepAliveAsync(m_life->token()), QStringLiteral("Betfair keep-alive"), logger());
    co_await completeLoginAsync(cancel);
    co_return true;
}

QCoro::Task<void> BetfairStock::completeLoginAsync(CancellationToken cancel)
{
    const auto details = co_await rest().getAccountDetailsAsync(cancel);
    requireLoginAnswer(details);
    requireSuccess(details);
    const AccountDetails account = details.data.value_or(AccountDetails{});
    m_currency = account.currencyCode;
    const Decimal rate = co_await streamRateAsync(cancel);
    m_streamRate = rate;
    setAccount(StockAccount{m_userName.isEmpty() ? fullName(account) : m_userName,
                            QStringLiteral("Betfair")});
    logger().info(u"Betfair account ready: currency={Currency}", m_currency.value_or(QString()));
    if (m_run)
        m_run->step(RunStage::Ready);
}

QCoro::Task<Decimal> BetfairStock::streamRateAsync(CancellationToken cancel)
{
    if (!m_currency || *m_currency == u"GBP")
        co_return Decimal(1);
    const QString currency = *m_currency;
    const auto rates = co_await rest().listCurrencyRatesAsync(QStringLiteral("GBP"), cancel);
    for (const CurrencyRate& rate : listOf(rates)) {
        if (!rate.currencyCode || !equalsIgnoreCase(*rate.currencyCode, currency))
            continue;
        if (rate.rate > Decimal()) {
            logger().info(u"Betfair stream sizes converted from GBP to {Currency} at {Rate}",
                          currency, rate.rate);
            co_return rate.rate;
        }
        break;
    }
    logger().warn(u"Betfair has no GBP rate for {Currency}; stream sizes stay in GBP", currency);
    co_return Decimal(1);
}

QCoro::Task<void> BetfairStock::keepAliveAsync(CancellationToken life)
{
    QPointer<BetfairStock> self(this);
    Clock& clock = *m_clock;
    try {
        for (;;) {
            co_await delay(kKeepAliveMs, life, clock);
            if (!self)
                co_return;
            const auto answer = co_await self->rest().keepAliveAsync(life);
            if (!self)
                co_return;
            if (!answer.isSuccess)
                self->logger().warn(u"Betfair keepAlive failed: {Error}",
                                    answer.error.value_or(QString()));
        }
    } catch (const OperationCanceledException&) {
        co_return;
    } catch (const ObjectDisposedException&) {
        co_return; // the adapter went away during the call
    }
}

// ---- balances ---------------------------------------------------------------------------

QCoro::Task<QList<StockBalance>> BetfairStock::getBalancesAsync(CancellationToken cancel)
{
    const auto funds = co_await rest().getAccountFundsAsync(cancel);
    if (!funds.isSuccess || !funds.data)
        co_return QList<StockBalance>();
    const Decimal available = funds.data->availableToBetBalance;
    co_return QList<StockBalance>{
        {m_currency.value_or(QString()), available, available + funds.data->exposure.abs()}};
}

QCoro::Task<void> BetfairStock::subscribeBalancesAsync(CancellationToken cancel)
{
    QPointer<BetfairStock> self(this);
    co_await pushBalancesAsync(cancel);
    if (!self || self->m_balanceLoop || self->m_disposed)
        co_return;
    // One loop serves the adapter for its whole life, across later sign-ins.
    self->m_balanceLoop = true;
    detach(self->balanceLoopAsync(self->m_loops.token()), QStringLiteral("Betfair balance loop"),
           self->logger());
}

QCoro::Task<void> BetfairStock::balanceLoopAsync(CancellationToken stop)
{
    QPointer<BetfairStock> self(this);
    Clock& clock = *m_clock;
    try {
        for (;;) {
            co_await delay(kBalanceMs, stop, clock);
            if (!self)
                co_return;
            co_await self->pushBalancesAsync(stop);
            if (!self)
                co_return;
        }
    } catch (const OperationCanceledException&) {
        co_return;
    }
}

QCoro::Task<void> BetfairStock::pushBalancesAsync(CancellationToken cancel)
{
    if (!isSignalConnected(QMetaMethod::fromSignal(&IStock::balancesUpdated)))
        co_return;
    QPointer<BetfairStock> self(this);
    try {
        const QList<StockBalance> balances = co_await getBalancesAsync(cancel);
        if (self)
            Q_EMIT self->balancesUpdated(balances);
    } catch (const OperationCanceledException&) {
        throw;
    } catch (const std::exception& error) {
        if (!self)
            co_return;
        self->logger().error(error, u"BALANCE Betfair read failed");
        if (self->m_run)
            self->m_run->fault(RunFaultKind::Error, error);
    }
}

} // namespace vexlane
