#include "polymarket/stock/PolymarketStock.h"

#include <algorithm>
#include <array>
#include <exception>
#include <limits>

#include <QMetaMethod>
#include <QNetworkAccessManager>
#include <QPointer>

#include "base/Error.h"
#include "base/Text.h"
#include "base/async/Async.h"
#include "base/async/PeriodicTicker.h"
#include "base/format/DateTimeFormat.h"
#include "base/format/Format.h"
#include "eth/EthCrypto.h"
#include "polymarket/net/PolyOrderMath.h"
#include "polymarket/net/PolyWallet.h"
#include "polymarket/net/PolymarketClobClient.h"
#include "polymarket/net/PolymarketDataClient.h"
#include "polymarket/net/PolymarketGammaClient.h"
#include "polymarket/net/PolymarketJson.h"
#include "polymarket/net/PolymarketRelayerClient.h"
#include "polymarket/net/PolymarketSportsStreamClient.h"
#include "polymarket/net/PolymarketStreamClient.h"
#include "polymarket/stock/Complementary.h"
#include "polymarket/stock/PolyTermsWarm.h"
#include "polymarket/stock/PolymarketCatalogue.h"

namespace vexlane {

namespace {

constexpr std::chrono::milliseconds kCatalogueTimeout{30'000};
const QString kNoOrderId =
    QStringLiteral("The venue's answer named no order. Check the open orders before placing "
                   "it again.");

// The four statuses a placement answer carries (live, matched, delayed, unmatched); each
// names an order that the venue took.
bool isPlacementStatus(const std::optional<QString>& status)
{
    if (!status)
        return false;
    const QString s = status->toLower();
    return s == u"live" || s == u"matched" || s == u"delayed" || s == u"unmatched";
}

QString zeroBuilderCode()
{
    return QStringLiteral("0x") + QString(64, u'0');
}

QString orDash(const std::optional<QString>& text)
{
    return text && !text->isEmpty() ? *text : QStringLiteral("-");
}

std::optional<QString> nonEmpty(const QString& text)
{
    if (text.trimmed().isEmpty())
        return std::nullopt;
    return text;
}

} // namespace

// ---- frame ----

PolymarketStock::PolymarketStock(PolymarketStockOptions options, QObject* parent)
    : BetStock(parent), m_options(std::move(options)),
      m_clock(m_options.clock ? m_options.clock : &Clock::system()),
      m_network(&PolyNetwork::mainnet())
{
    m_catalogue = std::make_unique<PolymarketCatalogue>(*this, *m_clock, m_options.timeZone);
}

PolymarketStock::~PolymarketStock()
{
    dispose();
}

void PolymarketStock::applyCredentials(const QString& mode, const QString& key,
                                       const QString& wallet)
{
    m_signerKey = nonEmpty(key);
    m_wallet = nonEmpty(wallet);
    m_sessionMode = equalsIgnoreCase(mode, u"session");
    m_network = sandbox() ? &PolyNetwork::testnet() : &PolyNetwork::mainnet();
    m_http = std::make_unique<QNetworkAccessManager>();
    m_gamma = std::make_unique<PolymarketGammaClient>(m_http.get(), m_options.gammaBase, logger(),
                                                      kCatalogueTimeout, *m_clock);
    m_clob = std::make_unique<PolymarketClobClient>(m_http.get(), m_options.clobBase, logger(),
                                                    std::chrono::milliseconds{}, *m_clock);
    m_data = std::make_unique<PolymarketDataClient>(m_http.get(), m_options.dataBase, logger(),
                                                    std::chrono::milliseconds{}, *m_clock);
    m_relayer = std::make_unique<PolymarketRelayerClient>(
        m_http.get(), m_options.relayerBase, logger(), std::chrono::milliseconds{}, *m_clock);
    m_gamma->setLogRaw(logRaw());
    m_clob->setLogRaw(logRaw());
    m_data->setLogRaw(logRaw());
    m_relayer->setLogRaw(logRaw());
}

bool PolymarketStock::supports(StockCapability capability) const
{
    return capability == StockCapability::TradedVolume ||
           capability == StockCapability::LiveScores || capability == StockCapability::Redeem;
}

void PolymarketStock::setRelayerKey(const std::optional<QString>& key)
{
    m_relayerKey = key ? nonEmpty(key->trimmed()) : std::nullopt;
}

void PolymarketStock::dispose()
{
    if (m_balanceWatch)
        m_balanceWatch->cancel();
    disposeStreams();
}

QDateTime PolymarketStock::now() const
{
    return m_clock->utcNow();
}

bool PolymarketStock::hasSession() const
{
    return m_signerKey && m_clob && m_clob->credentials().has_value();
}

void PolymarketStock::onSocketStatus(FastWebStatus status, const QString& channel)
{
    StockLink mapped = StockLink::Down;
    if (status == FastWebStatus::Connecting)
        mapped = StockLink::Connecting;
    else if (status == FastWebStatus::Connected)
        mapped = StockLink::Up;
    logger().info(u"LINK {Stock} {Channel} socket {Status}: {From} -> {To}", u"Polymarket"_qs,
                  channel, toString(status), enumName(m_link), enumName(mapped));
    if (mapped == m_link)
        return;
    m_link = mapped;
    Q_EMIT linkChanged(mapped);
}

// ---- pure helpers ----

QString PolymarketStock::kindOf(qint32 accountKind)
{
    switch (accountKind) {
    case 0:
        return QStringLiteral("EOA");
    case 1:
        return QStringLiteral("Polymarket Proxy");
    case 2:
        return QStringLiteral("Safe Wallet");
    default:
        return QStringLiteral("Deposit Wallet");
    }
}

StockOrderPtr PolymarketStock::reject(const QString& code, const QString& text)
{
    auto order = std::make_shared<StockOrder>();
    order->status = StockOrderStatus::Failed;
    order->errorCode = code;
    order->error = text;
    return order;
}

StockOrderPtr PolymarketStock::explain(const std::optional<QString>& code,
                                       const std::optional<QString>& text, const QString& webSite)
{
    const QString message = text && !text->isEmpty() ? *text : QStringLiteral("Order rejected.");
    const QString lower = message.toLower();
    const auto has = [&lower](QStringView part) { return lower.contains(part); };
    if (has(u"maker address not allowed") || has(u"poly_1271 is not supported") ||
        has(u"not deployed") || has(u"not registered") || has(u"signer address has to be"))
        return reject(QStringLiteral("WALLET_NOT_SETUP"),
                      u"This wallet cannot trade yet. Open "_qs + webSite +
                          u" with the same account, finish the setup it asks for, then log in "
                          u"again."_qs);
    if (has(u"does not match") || has(u"does not own") || has(u"does not control"))
        return reject(QStringLiteral("WRONG_KEY"),
                      QStringLiteral("This key does not control that wallet. Use the key of the "
                                     "account that holds the funds."));
    return reject(code && !code->isEmpty() ? *code : StockOrder::kUnknownError, message);
}

StockOrderStatus PolymarketStock::mapOrderStatus(const std::optional<QString>& status,
                                                 const Decimal& matched, const Decimal& size)
{
    const QString s = status.value_or(QString()).toLower();
    if (s == u"matched")
        return StockOrderStatus::Matched;
    if (s == u"delayed")
        return StockOrderStatus::Pending;
    if (s == u"cancelled" || s == u"canceled")
        return StockOrderStatus::Cancelled;
    if (matched <= Decimal(0))
        return StockOrderStatus::Unmatched;
    if (matched < size)
        return StockOrderStatus::PartiallyMatched;
    // Filled to its size: the order is done even when the venue's status text lags.
    return StockOrderStatus::Matched;
}

bool PolymarketStock::isAlreadyGone(const QString& reason)
{
    return containsIgnoreCase(reason, u"be found") || containsIgnoreCase(reason, u"not found") ||
           containsIgnoreCase(reason, u"already canceled") ||
           containsIgnoreCase(reason, u"already cancelled");
}

std::optional<Decimal> PolymarketStock::toDecimalOdds(const Decimal& probability)
{
    if (probability <= Decimal(0) || probability >= Decimal(1))
        return std::nullopt;
    return (Decimal(1) / probability).round(6);
}

Decimal PolymarketStock::onTick(const Decimal& value, const Decimal& tick)
{
    if (tick <= Decimal(0))
        return value;
    return (value / tick).round(0, MidpointRounding::AwayFromZero) * tick;
}

Decimal PolymarketStock::baseUnitsToShares(const std::optional<QString>& amount)
{
    if (!amount)
        return {};
    const std::optional<Decimal> units = Decimal::tryParse(*amount, NumberStyles::Number);
    if (!units)
        return {};
    return *units / Decimal(1'000'000);
}

std::optional<QString> PolymarketStock::titleOf(const QList<ClobToken>& tokens,
                                                const QString& tokenId)
{
    for (const ClobToken& token : tokens) {
        if (token.tokenId == tokenId)
            return token.outcome.value_or(QString());
    }
    return std::nullopt;
}

std::optional<QString> PolymarketStock::complement(const QList<ClobToken>& tokens,
                                                   const QString& tokenId)
{
    if (tokens.size() != 2)
        return std::nullopt;
    for (const ClobToken& token : tokens) {
        if (token.tokenId && !token.tokenId->isEmpty() && *token.tokenId != tokenId)
            return token.tokenId;
    }
    return std::nullopt;
}

std::shared_ptr<const StockLadder> PolymarketStock::tickLadder(const QString& marketId,
                                                               const Decimal& tick)
{
    if (tick <= Decimal(0) || tick >= Decimal(1))
        return nullptr;
    QList<Decimal> prices;
    for (Decimal p = tick; p < Decimal(1); p += tick)
        prices.append((Decimal(1) / p).round(6));
    return std::make_shared<const StockLadder>(marketId, std::move(prices));
}

QList<StockRunnerPtr> PolymarketStock::runners(const QList<std::shared_ptr<PolymarketRunner>>& list)
{
    QList<StockRunnerPtr> out;
    if (list.size() == 2) {
        out.append(std::make_shared<PolymarketRunner>(list[0]->id, list[0]->title, list[1]->id,
                                                      list[0]->iconUrl));
        out.append(std::make_shared<PolymarketRunner>(list[1]->id, list[1]->title, list[0]->id,
                                                      list[1]->iconUrl));
        if (PolymarketLegs::isYesNo({out[0]->title, out[1]->title}))
            out.removeLast();
        return out;
    }
    for (const auto& runner : list)
        out.append(runner);
    return out;
}

QList<StockRunnerPtr> PolymarketStock::buildOutcomes(const std::optional<QString>& outcomes,
                                                     const std::optional<QString>& tokenIds)
{
    const QList<QString> names = PolymarketJson::readStringList(outcomes);
    const QList<QString> ids = PolymarketJson::readStringList(tokenIds);
    if (ids.isEmpty() || ids.size() != names.size())
        return {};
    QList<std::shared_ptr<PolymarketRunner>> list;
    for (qsizetype i = 0; i < ids.size(); ++i)
        list.append(std::make_shared<PolymarketRunner>(ids[i], names[i]));
    return runners(list);
}

QList<ClobToken> PolymarketStock::runnerTokens(const QList<ClobToken>& tokens)
{
    if (tokens.size() == 2 && PolymarketLegs::isYesNo({tokens[0].outcome.value_or(QString()),
                                                       tokens[1].outcome.value_or(QString())}))
        return {tokens[0]};
    return tokens;
}

std::optional<QDateTime> PolymarketStock::parseGameTime(const std::optional<QString>& text)
{
    if (!text || isBlank(*text))
        return std::nullopt;
    return parseDateTimeEnUs(*text);
}

bool PolymarketStock::isConditionId(const QString& id)
{
    return id.size() >= 2 && id[0] == u'0' && (id[1] == u'x' || id[1] == u'X');
}

std::shared_ptr<PolymarketMarket> PolymarketStock::toStockMarket(
    const ClobMarket& market, const Decimal& feeRate, const std::optional<QString>& eventId,
    const std::optional<QString>& eventTitle, const std::optional<QString>& gameId,
    const std::optional<QString>& icon, const QDateTime& now)
{
    auto out = std::make_shared<PolymarketMarket>();
    out->id = market.conditionId.value_or(QString());
    out->name = market.question.value_or(QString());
    out->eventId = eventId.value_or(QString());
    out->eventName = eventTitle.value_or(QString());
    out->gameId = gameId.value_or(QString());
    out->iconUrl = icon.value_or(QString());
    out->feeRate = feeRate;
    const bool closed = market.active == false || market.closed == true ||
                        market.acceptingOrders == false || market.enableOrderBook == false;
    out->state = closed ? StockMarketState::Closed : StockMarketState::Open;
    out->delay = market.secondsDelay;
    out->startTime = parseGameTime(market.gameStartTime);
    out->inPlay = out->startTime && *out->startTime <= now && market.closed != true;
    out->endTime = market.endDateIso;
    QList<std::shared_ptr<PolymarketRunner>> list;
    for (const ClobToken& token : market.tokens.value_or(QList<ClobToken>())) {
        if (token.tokenId)
            list.append(std::make_shared<PolymarketRunner>(*token.tokenId,
                                                           token.outcome.value_or(QString())));
    }
    out->setRunners(runners(list));
    return out;
}

Decimal PolymarketStock::yesPrice(const GammaMarket& market)
{
    const QList<QString> prices = PolymarketJson::readStringList(market.outcomePrices);
    if (prices.isEmpty())
        return {};
    return Decimal::tryParse(prices[0].trimmed(), NumberStyles::Any).value_or(Decimal());
}

bool PolymarketStock::areRunners(const QList<GammaMarket>& markets)
{
    if (markets.size() < 2)
        return false;
    const QString type = markets[0].sportsMarketType.value_or(QString());
    for (const GammaMarket& m : markets) {
        if (m.negRisk != true || m.sportsMarketType.value_or(QString()) != type)
            return false;
    }
    return true;
}

qint32 PolymarketStock::titlePosition(const QString& eventTitle, const QString& name)
{
    const qsizetype at = indexOfIgnoreCase(eventTitle, name);
    return at < 0 ? std::numeric_limits<qint32>::max() : qint32(at);
}

QList<PolymarketStock::EventRunner> PolymarketStock::orderRunners(QList<EventRunner> runners,
                                                                  const QString& eventTitle)
{
    if (runners.size() > 3) {
        std::stable_sort(
            runners.begin(), runners.end(),
            [](const EventRunner& a, const EventRunner& b) { return a.yesPrice > b.yesPrice; });
        return runners;
    }
    if (runners.size() != 3)
        return runners;
    qsizetype draw = -1;
    for (qsizetype i = 0; i < runners.size(); ++i) {
        if (runners[i].title.size() > 3 && startsWithIgnoreCase(runners[i].title, u"draw")) {
            draw = i;
            break;
        }
    }
    if (draw < 0)
        return runners;
    QList<EventRunner> others;
    for (qsizetype i = 0; i < runners.size(); ++i) {
        if (i != draw)
            others.append(runners[i]);
    }
    if (!eventTitle.isEmpty()) {
        std::stable_sort(others.begin(), others.end(),
                         [&eventTitle](const EventRunner& a, const EventRunner& b) {
                             return titlePosition(eventTitle, a.title) <
                                    titlePosition(eventTitle, b.title);
                         });
    }
    return {others[0], runners[draw], others[1]};
}

// ---- caches ----

void PolymarketStock::remember(const QString& conditionId, const QList<ClobToken>& tokens)
{
    if (conditionId.isEmpty() || tokens.isEmpty())
        return;
    QList<PolymarketLeg> legs;
    for (const ClobToken& token : tokens) {
        if (token.tokenId && !token.tokenId->isEmpty())
            legs.append({*token.tokenId, token.outcome.value_or(QString())});
    }
    m_legs.insert(conditionId, PolymarketLegs::of(legs));
}

std::optional<PolymarketLegs> PolymarketStock::knownLegs(const QString& conditionId) const
{
    if (conditionId.isEmpty())
        return std::nullopt;
    const auto it = m_legs.constFind(conditionId);
    if (it == m_legs.constEnd())
        return std::nullopt;
    return *it;
}

void PolymarketStock::rememberTerms(const GammaMarket& market)
{
    if (!market.conditionId || market.conditionId->isEmpty())
        return;
    m_terms.insert(*market.conditionId, MarketTerms::from(market));
}

MarketTerms PolymarketStock::terms(const QString& conditionId)
{
    const auto it = m_terms.constFind(conditionId);
    if (!conditionId.isEmpty() && it != m_terms.constEnd())
        return *it;
    if (!conditionId.isEmpty() && m_gamma)
        detach(warmTermsAsync({conditionId}, {}), u"Polymarket terms of "_qs + conditionId,
               logger());
    return MarketTerms{};
}

QCoro::Task<void> PolymarketStock::warmTermsAsync(QStringList conditionIds,
                                                  CancellationToken cancel)
{
    QStringList chosen;
    const QDateTime at = now();
    for (const QString& id : conditionIds) {
        if (id.isEmpty() || m_terms.contains(id) || chosen.contains(id))
            continue;
        const auto miss = m_termsMisses.constFind(id);
        if (miss != m_termsMisses.constEnd() && miss->msecsTo(at) < kTermsRetryMs)
            continue;
        chosen.append(id);
    }
    QPointer<PolymarketStock> self(this);
    for (const QString& id : chosen) {
        std::exception_ptr failure;
        ApiResponse<QList<GammaMarket>> read;
        try {
            read = co_await m_gamma->fetchMarketByConditionAsync(id, cancel);
        } catch (const OperationCanceledException&) {
            throw;
        } catch (const std::exception&) {
            failure = std::current_exception();
        }
        if (!self)
            co_return;
        if (read.isSuccess && read.data && !read.data->isEmpty()) {
            GammaMarket market = read.data->first();
            if (!market.conditionId)
                market.conditionId = id;
            const MarketTerms stored = MarketTerms::from(market);
            m_terms.insert(id, stored);
            m_termsMisses.remove(id);
            logger().debug(u"ACT Terms {Market} rate={Rate} takerOnly={Taker} rebate={Rebate}", id,
                           stored.feeRate, stored.takerOnly, stored.rebateRate);
            continue;
        }
        const bool missedBefore = m_termsMisses.contains(id);
        m_termsMisses.insert(id, now());
        if (missedBefore)
            continue;
        if (failure) {
            try {
                std::rethrow_exception(failure);
            } catch (const std::exception& e) {
                logger().warn(e, u"Failed to read the terms of {Market}", id);
            }
        }
        logger().warn(u"Terms of {Market} unknown: fills there are priced with no fee", id);
    }
}

// ---- login ----

QCoro::Task<bool> PolymarketStock::loginAsync(CancellationToken cancel)
{
    if (!m_signerKey || !m_clob) {
        logger().warn(u"Polymarket login: no private key");
        co_return false;
    }
    if (m_sessionMode && !m_wallet)
        throw InvalidOperationException(
            u"A Polymarket session key needs the deposit wallet it was authorized for."_qs);
    logger().info(u"Polymarket login: funder={Funder} session={Session}", orDash(m_wallet),
                  m_sessionMode);
    QPointer<PolymarketStock> self(this);
    const QString signerKey = *m_signerKey;
    const quint64 chainId = quint64(m_network->chainId);
    const std::optional<QString> failure =
        co_await m_clob->authenticateAsync(signerKey, chainId, cancel);
    if (!self)
        throw ObjectDisposedException(u"PolymarketStock"_qs);
    if (failure)
        throw InvalidOperationException(u"Polymarket login failed: "_qs + *failure);
    const QString signer = m_clob->signerAddress().value_or(QString());
    if (m_sessionMode) {
        m_sessionSigner = signer;
        m_accountKind = 3;
        m_account = StockAccount{*m_wallet, kindOf(3)};
        logger().info(u"Polymarket logged in with a session key: signer={Signer} wallet={Wallet}",
                      signer, *m_wallet);
        co_return true;
    }
    const QString deposit = co_await resolveDepositWalletAsync(signer, cancel);
    const std::optional<QString> profileWallet = co_await fetchAccountWalletAsync(signer, cancel);
    if (!self)
        throw ObjectDisposedException(u"PolymarketStock"_qs);
    if (!m_wallet)
        m_wallet = profileWallet ? *profileWallet : deposit;
    const QString wallet = *m_wallet;
    const qint32 kind = co_await resolveAccountTypeAsync(wallet, deposit, cancel);
    if (!self)
        throw ObjectDisposedException(u"PolymarketStock"_qs);
    m_accountKind = kind;
    m_account = StockAccount{*m_wallet, kindOf(kind)};
    logger().info(u"Polymarket logged in: signer={Signer} wallet={Wallet} kind={Kind}", signer,
                  *m_wallet, kindOf(kind));
    if (kind != 3)
        throw InvalidOperationException(
            u"This is an older Polymarket account ("_qs + kindOf(kind) +
            u"). Polymarket only accepts orders from deposit wallets, which accounts created "
            u"on or after 4 May 2026 use. Log in with such an account to trade here."_qs);
    co_return true;
}

QCoro::Task<QString> PolymarketStock::resolveDepositWalletAsync(QString signer,
                                                                CancellationToken cancel)
{
    const QString uups = PolyWallet::deriveUupsDepositWallet(signer, *m_network);
    const QString walletType = u"WALLET"_qs;
    const std::optional<bool> deployed =
        co_await m_relayer->isWalletDeployedAsync(uups, walletType, cancel);
    if (deployed == true) {
        logger().info(u"Polymarket deposit wallet {Wallet} (UUPS, deployed)", uups);
        co_return uups;
    }
    const QString beacon = PolyWallet::deriveBeaconDepositWallet(signer, *m_network);
    logger().info(u"Polymarket deposit wallet {Wallet} (beacon; UUPS {Uups} not deployed)", beacon,
                  uups);
    co_return beacon;
}

QCoro::Task<std::optional<QString>>
PolymarketStock::fetchAccountWalletAsync(QString signer, CancellationToken cancel)
{
    const ApiResponse<PolyPublicProfile> r =
        co_await m_gamma->fetchPublicProfileAsync(signer, cancel);
    if (r.data && r.data->proxyWallet && !r.data->proxyWallet->isEmpty()) {
        const QString wallet = EthCrypto::toChecksumAddress(*r.data->proxyWallet);
        logger().info(u"Polymarket account wallet for {Signer} is {Wallet} ({Name})", signer,
                      wallet, orDash(r.data->name));
        co_return wallet;
    }
    logger().info(u"Polymarket has no account for {Signer}: {Error}", signer,
                  r.error.value_or(u"no wallet in the profile"_qs));
    co_return std::nullopt;
}

QCoro::Task<qint32> PolymarketStock::resolveAccountTypeAsync(QString wallet, QString depositWallet,
                                                             CancellationToken cancel)
{
    if (equalsIgnoreCase(wallet, depositWallet))
        co_return 3;
    if (equalsIgnoreCase(wallet, m_clob->signerAddress().value_or(QString())))
        co_return 0;
    const std::array<qint32, 2> legacyTypes{1, 2};
    for (const qint32 type : legacyTypes) {
        const std::optional<Decimal> balance =
            co_await m_clob->fetchCollateralBalanceAsync(type, cancel);
        logger().info(u"Polymarket legacy wallet {Wallet}: sigType {Type} reports {Balance}",
                      wallet, type, balance ? balance->toString() : u"no answer"_qs);
        if (balance && *balance > Decimal(0))
            co_return type;
    }
    co_return 1;
}

// ---- market opening ----

QCoro::Task<std::optional<QList<PolymarketStock::EventRunner>>>
PolymarketStock::loadEventRunnersAsync(QString eventId, CancellationToken cancel)
{
    const auto cached = m_eventRunners.constFind(eventId);
    if (cached != m_eventRunners.constEnd())
        co_return *cached;
    QPointer<PolymarketStock> self(this);
    const ApiResponse<GammaEvent> read = co_await m_gamma->fetchEventByIdAsync(eventId, cancel);
    if (!self || !read.isSuccess || !read.data || !read.data->markets)
        co_return std::nullopt;
    const GammaEvent& event = *read.data;
    const QList<GammaMarket>& markets = *event.markets;
    if (!areRunners(markets))
        co_return std::nullopt;
    QList<EventRunner> list;
    for (const GammaMarket& market : markets) {
        rememberTerms(market);
        if (!market.conditionId || market.conditionId->isEmpty())
            continue;
        const QList<StockRunnerPtr> outcomes = buildOutcomes(market.outcomes, market.clobTokenIds);
        if (outcomes.isEmpty())
            continue;
        const auto* first = static_cast<const PolymarketRunner*>(outcomes[0].get());
        EventRunner runner;
        runner.conditionId = *market.conditionId;
        runner.yesTokenId = first->id;
        if (!first->oppositeId.isEmpty())
            runner.noTokenId = first->oppositeId;
        if (market.groupItemTitle && !market.groupItemTitle->isEmpty())
            runner.title = *market.groupItemTitle;
        else
            runner.title = market.question.value_or(*market.conditionId);
        if (market.icon && !market.icon->isEmpty())
            runner.icon = market.icon;
        else
            runner.icon = market.image;
        runner.yesPrice = yesPrice(market);
        list.append(std::move(runner));
    }
    if (list.isEmpty())
        co_return std::nullopt;
    const QString title = event.title.value_or(QString());
    list = orderRunners(std::move(list), title);
    m_eventRunners.insert(eventId, list);
    if (!title.isEmpty())
        m_eventTitles.insert(eventId, title);
    if (event.gameId && !event.gameId->isEmpty())
        m_eventGames.insert(eventId, *event.gameId);
    m_eventLive.insert(eventId, {event.live == true && event.ended != true, now()});
    QStringList titles;
    for (const EventRunner& r : list) {
        m_runnerConditions.insert(r.yesTokenId, r.conditionId);
        titles.append(r.title);
    }
    logger().debug(u"ACT Event {Event} -> {Count} runners: {Runners}", eventId, list.size(),
                   titles.join(u", "_qs));
    co_return list;
}

QCoro::Task<bool> PolymarketStock::eventLiveAsync(QString eventId, CancellationToken cancel)
{
    const auto stored = m_eventLive.constFind(eventId);
    if (stored != m_eventLive.constEnd() && stored->second.msecsTo(now()) < kLivenessMs)
        co_return stored->first;
    QPointer<PolymarketStock> self(this);
    std::optional<bool> live;
    try {
        const ApiResponse<GammaEvent> read = co_await m_gamma->fetchEventByIdAsync(eventId, cancel);
        if (read.isSuccess && read.data)
            live = read.data->live == true && read.data->ended != true;
        else if (!read.isSuccess && self)
            logger().warn(HttpRequestException(read.error.value_or(QString())),
                          u"Failed to refresh the liveness of event {Event}", eventId);
    } catch (const OperationCanceledException&) {
        throw;
    } catch (const std::exception& e) {
        if (self)
            logger().warn(e, u"Failed to refresh the liveness of event {Event}", eventId);
    }
    if (!self)
        co_return live.value_or(false);
    if (live) {
        m_eventLive.insert(eventId, {*live, now()});
        co_return *live;
    }
    const auto old = m_eventLive.constFind(eventId);
    co_return old != m_eventLive.constEnd() && old->first;
}

QCoro::Task<StockMarketPtr> PolymarketStock::getMarketAsync(QString marketId,
                                                            CancellationToken cancel)
{
    if (!isConditionId(marketId)) {
        StockMarketPtr event = co_await getEventMarketAsync(marketId, cancel);
        co_return event;
    }
    QPointer<PolymarketStock> self(this);
    const ApiResponse<ClobMarket> book = co_await m_clob->fetchMarketAsync(marketId, cancel);
    if (!self || !book.isSuccess || !book.data || !book.data->conditionId)
        co_return {};
    const ApiResponse<QList<GammaMarket>> catalogue =
        co_await m_gamma->fetchMarketByConditionAsync(marketId, cancel);
    if (!self)
        co_return {};
    std::optional<QString> eventId;
    std::optional<QString> eventTitle;
    std::optional<QString> gameId;
    std::optional<QString> icon;
    if (catalogue.isSuccess && catalogue.data && !catalogue.data->isEmpty()) {
        const GammaMarket& first = catalogue.data->first();
        rememberTerms(first);
        if (first.events && !first.events->empty()) {
            const GammaEvent& event = first.events->front();
            eventId = event.id;
            eventTitle = event.title;
            gameId = event.gameId;
        }
        icon = first.icon && !first.icon->isEmpty() ? first.icon : first.image;
    }
    const MarketTerms t = terms(marketId);
    std::shared_ptr<PolymarketMarket> market =
        toStockMarket(*book.data, t.feeRate, eventId, eventTitle, gameId, icon, now());
    logger().debug(u"ACT GetMarket {Market} -> '{Name}' event={Event} outcomes={Outcomes}",
                   marketId, market->name, orDash(eventId), market->runners().size());
    co_return market;
}

QCoro::Task<StockMarketPtr> PolymarketStock::getEventMarketAsync(QString eventId,
                                                                 CancellationToken cancel)
{
    QPointer<PolymarketStock> self(this);
    const std::optional<QList<EventRunner>> list = co_await loadEventRunnersAsync(eventId, cancel);
    if (!self || !list)
        co_return {};
    const QString firstCondition = list->first().conditionId;
    const ApiResponse<ClobMarket> book = co_await m_clob->fetchMarketAsync(firstCondition, cancel);
    const bool live = co_await eventLiveAsync(eventId, cancel);
    if (!self)
        co_return {};
    const std::optional<ClobMarket> clob = book.isSuccess ? book.data : std::nullopt;
    auto market = std::make_shared<PolymarketMarket>();
    market->id = eventId;
    market->name = m_eventTitles.value(eventId, eventId);
    market->eventId = eventId;
    market->eventName = m_eventTitles.value(eventId);
    market->gameId = m_eventGames.value(eventId);
    const bool closed = clob && (clob->closed == true || clob->active == false);
    market->state = closed ? StockMarketState::Closed : StockMarketState::Open;
    market->delay = clob ? clob->secondsDelay : std::nullopt;
    market->feeRate = terms(firstCondition).feeRate;
    for (const EventRunner& r : *list) {
        if (r.icon && !r.icon->isEmpty()) {
            market->iconUrl = *r.icon;
            break;
        }
    }
    market->inPlay = live && !(clob && clob->closed == true);
    market->startTime = clob ? parseGameTime(clob->gameStartTime) : std::nullopt;
    market->endTime = clob ? clob->endDateIso : std::nullopt;
    QList<StockRunnerPtr> runnerList;
    for (const EventRunner& r : *list)
        runnerList.append(std::make_shared<PolymarketRunner>(
            r.yesTokenId, r.title, r.noTokenId.value_or(QString()), r.icon));
    market->setRunners(std::move(runnerList));
    co_return market;
}

QCoro::Task<std::optional<PolymarketLegs>> PolymarketStock::legsAsync(QString conditionId,
                                                                      CancellationToken cancel)
{
    if (conditionId.isEmpty())
        co_return std::nullopt;
    if (std::optional<PolymarketLegs> known = knownLegs(conditionId))
        co_return known;
    QPointer<PolymarketStock> self(this);
    const ApiResponse<ClobMarket> book = co_await m_clob->fetchMarketAsync(conditionId, cancel);
    if (!self)
        co_return std::nullopt;
    if (book.isSuccess && book.data && book.data->tokens)
        remember(conditionId, *book.data->tokens);
    co_return knownLegs(conditionId);
}

QCoro::Task<std::shared_ptr<const StockLadder>>
PolymarketStock::getLadderAsync(QString marketId, CancellationToken cancel)
{
    QString conditionId = marketId;
    QPointer<PolymarketStock> self(this);
    if (!isConditionId(marketId)) {
        const std::optional<QList<EventRunner>> list =
            co_await loadEventRunnersAsync(marketId, cancel);
        if (!self || !list)
            co_return {};
        conditionId = list->first().conditionId;
    }
    const ApiResponse<ClobMarket> book = co_await m_clob->fetchMarketAsync(conditionId, cancel);
    if (!book.isSuccess || !book.data || !book.data->minimumTickSize)
        co_return {};
    co_return tickLadder(marketId, *book.data->minimumTickSize);
}

QCoro::Task<QStringList> PolymarketStock::resolvePairAsync(QString conditionId,
                                                           CancellationToken cancel)
{
    const ApiResponse<ClobMarket> book = co_await m_clob->fetchMarketAsync(conditionId, cancel);
    QStringList ids;
    if (!book.isSuccess || !book.data || !book.data->tokens)
        co_return ids;
    for (const ClobToken& token : *book.data->tokens) {
        if (token.tokenId)
            ids.append(*token.tokenId);
    }
    co_return ids;
}

QCoro::Task<QList<StockTradedLevel>> PolymarketStock::getTradedAsync(QString marketId,
                                                                     CancellationToken cancel)
{
    if (isConditionId(marketId)) {
        QList<StockTradedLevel> levels = co_await tradedOfConditionAsync(marketId, cancel);
        co_return levels;
    }
    QPointer<PolymarketStock> self(this);
    const std::optional<QList<EventRunner>> list = co_await loadEventRunnersAsync(marketId, cancel);
    QList<StockTradedLevel> out;
    if (!self || !list)
        co_return out;
    for (const EventRunner& r : *list) {
        const QList<StockTradedLevel> levels =
            co_await tradedOfConditionAsync(r.conditionId, cancel);
        for (const StockTradedLevel& level : levels) {
            if (level.runnerId == r.yesTokenId)
                out.append(level);
        }
    }
    co_return out;
}

QCoro::Task<QList<StockTradedLevel>>
PolymarketStock::tradedOfConditionAsync(QString conditionId, CancellationToken cancel)
{
    constexpr qint32 kPage = 500;
    constexpr qint32 kPages = 10;
    QPointer<PolymarketStock> self(this);
    const QStringList tokens = co_await resolvePairAsync(conditionId, cancel);
    QList<StockTradedLevel> out;
    if (!self || tokens.isEmpty())
        co_return out;
    struct Volume {
        QString token;
        Decimal price;
        Decimal shares;
    };
    OrderedMap<QString, Volume> volume;
    const auto add = [&volume](const QString& token, const Decimal& price, const Decimal& shares) {
        Volume& v = volume[token + u'|' + price.normalized().toString()];
        v.token = token;
        v.price = price;
        v.shares += shares;
    };
    for (qint32 page = 0; page < kPages; ++page) {
        const ApiResponse<QList<PolyTrade>> read =
            co_await m_data->fetchTradesAsync(conditionId, kPage, page * kPage, cancel);
        if (!self || !read.isSuccess || !read.data || read.data->isEmpty())
            break;
        for (const PolyTrade& trade : *read.data) {
            if (trade.price <= Decimal(0) || trade.price >= Decimal(1) || trade.size <= Decimal(0))
                continue;
            const QString token = trade.asset.value_or(tokens.first());
            if (!tokens.contains(token))
                continue;
            add(token, trade.price.round(6), trade.size);
        }
        if (read.data->size() < kPage)
            break;
    }
    if (tokens.size() == 2) {
        std::vector<Volume> seen;
        seen.reserve(size_t(volume.size()));
        for (const auto& entry : volume)
            seen.push_back(entry.second);
        for (const Volume& v : seen)
            add(v.token == tokens[0] ? tokens[1] : tokens[0], (Decimal(1) - v.price).round(6),
                v.shares);
    }
    for (const auto& entry : volume) {
        const Volume& v = entry.second;
        out.append({v.token, PolyFills::odds(v.price), (v.shares * v.price).round(2)});
    }
    co_return out;
}

QCoro::Task<std::optional<QString>>
PolymarketStock::resolveRunnerMarketAsync(QString eventId, QString runnerId,
                                          CancellationToken cancel)
{
    const auto hit = m_runnerConditions.constFind(runnerId);
    if (hit != m_runnerConditions.constEnd())
        co_return *hit;
    QPointer<PolymarketStock> self(this);
    co_await loadEventRunnersAsync(eventId, cancel);
    if (!self)
        co_return std::nullopt;
    const auto after = m_runnerConditions.constFind(runnerId);
    if (after == m_runnerConditions.constEnd())
        co_return std::nullopt;
    co_return *after;
}

QCoro::Task<void> PolymarketStock::subscribeMarketsAsync(QStringList marketIds,
                                                         CancellationToken cancel)
{
    QPointer<PolymarketStock> self(this);
    QStringList resolved;
    for (const QString& id : marketIds) {
        if (isConditionId(id)) {
            if (!resolved.contains(id))
                resolved.append(id);
            continue;
        }
        const std::optional<QList<EventRunner>> list = co_await loadEventRunnersAsync(id, cancel);
        if (!self)
            co_return;
        const QList<EventRunner> runners = list.value_or(QList<EventRunner>());
        for (const EventRunner& r : runners) {
            if (!resolved.contains(r.conditionId))
                resolved.append(r.conditionId);
        }
    }
    co_await warmTermsAsync(resolved, cancel);
    if (!self)
        co_return;
    qsizetype newConditions = 0;
    QStringList newTokens;
    QStringList alreadyOn;
    for (const QString& conditionId : resolved) {
        if (m_subscribed.contains(conditionId)) {
            alreadyOn.append(conditionId);
            continue;
        }
        const ApiResponse<ClobMarket> book = co_await m_clob->fetchMarketAsync(conditionId, cancel);
        if (!self)
            co_return;
        if (!book.isSuccess || !book.data || !book.data->tokens)
            continue;
        remember(conditionId, *book.data->tokens);
        QStringList ids;
        const QList<ClobToken> tokens = runnerTokens(*book.data->tokens);
        for (const ClobToken& token : tokens) {
            if (token.tokenId && !token.tokenId->isEmpty())
                ids.append(*token.tokenId);
        }
        if (ids.isEmpty() || m_subscribed.contains(conditionId))
            continue;
        m_subscribed.insert(conditionId, ids);
        ++newConditions;
        for (const QString& token : ids) {
            m_tokenConditions.insert(token, conditionId);
            m_books.insert(token, TokenBook{});
            newTokens.append(token);
        }
    }
    logger().debug(u"ACT Subscribe markets={Markets} resolved={Resolved} newConditions={New} "
                   u"newTokens={Tokens} alreadyOn={Already}",
                   marketIds.join(u','), resolved.size(), newConditions, newTokens.size(),
                   alreadyOn.size());
    if (!newTokens.isEmpty())
        ensureStream().marketSocket().addAssets(newTokens);
    // The user channel's subscription runs reconcileOwnStateAsync.
    if (m_clob && m_clob->credentials())
        ensureUserStream();
    for (const QString& conditionId : alreadyOn) {
        emitMarketSnapshot(conditionId);
        // A handler may have ended the adapter: the other books are gone with it.
        if (!self)
            co_return;
    }
}

QCoro::Task<void> PolymarketStock::subscribeGamesAsync(QStringList gameIds, CancellationToken)
{
    ensureSportsStream().watch(gameIds);
    co_return;
}

// ---- placing and cancelling ----

QCoro::Task<StockOrderPtr> PolymarketStock::placeOrderAsync(StockOrderRequest request,
                                                            CancellationToken cancel)
{
    if (!hasSession())
        throw InvalidOperationException(u"Polymarket order needs a signer key (apiKey slot) and "
                                        u"an authenticated session."_qs);
    if (request.price <= Decimal(1) || request.size <= Decimal(0))
        co_return reject(u"BAD_ORDER"_qs, u"Price (decimal odds) must be > 1 and size > 0."_qs);
    QPointer<PolymarketStock> self(this);
    QString conditionId = request.marketId;
    if (!isConditionId(conditionId)) {
        const std::optional<QString> found =
            co_await resolveRunnerMarketAsync(request.marketId, request.runnerId, cancel);
        if (!found)
            co_return reject(u"MARKET"_qs, u"That runner does not belong to this event."_qs);
        conditionId = *found;
    }
    const ApiResponse<ClobMarket> read = co_await m_clob->fetchMarketAsync(conditionId, cancel);
    if (!self)
        throw ObjectDisposedException(u"PolymarketStock"_qs);
    if (!read.isSuccess || !read.data || !read.data->minimumTickSize ||
        *read.data->minimumTickSize <= Decimal(0) || *read.data->minimumTickSize >= Decimal(1))
        co_return reject(u"MARKET"_qs, u"Market not found or has no tick size."_qs);
    const ClobMarket& market = *read.data;
    const QList<ClobToken> tokens = market.tokens.value_or(QList<ClobToken>());
    const Decimal tick = *market.minimumTickSize;

    PolyTickConfig config;
    try {
        config = PolyOrderMath::configForTick(tick);
    } catch (const Error& e) {
        co_return reject(u"BAD_ORDER"_qs, e.message());
    }
    bool buy = request.side == StockSide::Back;
    // The probability the order is signed at. The stake buys stake / p shares at it (a lay
    // sells, or buys the other outcome with, as many), cut to the venue's share decimals so
    // that what is paid never exceeds the stake; stake x odds would be off by the rounding of
    // the odds, most of all on large stakes.
    Decimal p = PolyOrderMath::tickPrice(inverseOf(request.price, "The order price"), config);
    if (p <= Decimal(0) || p >= Decimal(1))
        co_return reject(u"BAD_ORDER"_qs, u"Odds of "_qs + request.price.toString() +
                                              u" fall outside this market's prices (tick "_qs +
                                              tick.normalized().toString() + u")."_qs);
    Decimal shares;
    try {
        shares = PolyOrderMath::sharesFor(request.size, p, config);
    } catch (const ArithmeticException&) {
        co_return reject(u"BAD_ORDER"_qs, u"The stake is too large."_qs);
    }
    if (market.minimumOrderSize && shares < *market.minimumOrderSize)
        co_return reject(u"MIN_ORDER"_qs, u"Stake buys "_qs + formatDecimal(shares, u"0.##") +
                                              u" shares, below the market minimum of "_qs +
                                              formatDecimal(*market.minimumOrderSize, u"0.######") +
                                              u'.');
    remember(conditionId, tokens);
    const QString maker = m_wallet ? *m_wallet : m_clob->signerAddress().value_or(QString());
    const qint32 signatureType = m_wallet ? m_accountKind : 0;
    QString tokenId = request.runnerId;
    StockSide side = request.side;
    if (!buy) {
        const std::optional<Decimal> balance =
            co_await m_clob->fetchConditionalBalanceAsync(tokenId, signatureType, cancel);
        if (!self)
            throw ObjectDisposedException(u"PolymarketStock"_qs);
        const Decimal held = balance.value_or(Decimal());
        if (held >= shares) {
            co_await m_clob->refreshConditionalAllowanceAsync(tokenId, signatureType, cancel);
            if (!self)
                throw ObjectDisposedException(u"PolymarketStock"_qs);
        } else {
            const std::optional<QString> other = complement(tokens, tokenId);
            if (!other)
                co_return reject(u"NO_SHARES"_qs,
                                 u"A lay sells shares of this outcome and only "_qs +
                                     formatDecimal(held, u"0.##") +
                                     u" are free. This market has no opposite outcome to buy "
                                     u"instead."_qs);
            p = onTick(Decimal(1) - p, tick);
            logger().info(u"Polymarket lay {Shares} of {Token}: {Held} shares held, buying "
                          u"{Other} at {Prob} instead",
                          shares, tokenId, held, *other, p);
            tokenId = *other;
            buy = true;
            side = StockSide::Back;
        }
    }
    const QString builder =
        m_options.builderCode.isEmpty() ? zeroBuilderCode() : m_options.builderCode;
    QString sessionSigner;
    if (m_sessionMode)
        sessionSigner = m_sessionSigner.value_or(QString());
    const bool negRisk = market.negRisk == true;
    const QString signerKey = *m_signerKey;
    const PolyNetwork network = *m_network;
    const QString orderType = u"GTC"_qs;
    const ApiResponse<PolyPlaceOrderResponse> placed = co_await m_clob->placeOrderAsync(
        signerKey, maker, tokenId, buy, shares, p, tick, negRisk, signatureType, network, builder,
        orderType, sessionSigner, cancel);
    if (!self)
        throw ObjectDisposedException(u"PolymarketStock"_qs);
    // A lost answer is no refusal: the order may stand, and placing it again could double it.
    if (!placed.isSuccess && placed.errorCode == PolymarketClobClient::kAnswerLost)
        co_return reject(StockOrder::kUnknownError, placed.error.value_or(kNoOrderId));
    if (!placed.isSuccess)
        co_return explain(placed.errorCode, placed.error, m_options.webSite);
    if (!placed.data)
        co_return reject(StockOrder::kUnknownError, kNoOrderId);
    const PolyPlaceOrderResponse& answer = *placed.data;
    if (answer.success == false)
        co_return explain(placed.errorCode ? placed.errorCode : u"REFUSED"_qs, answer.errorMsg,
                          m_options.webSite);
    if (!answer.orderId || answer.orderId->isEmpty())
        co_return reject(StockOrder::kUnknownError, kNoOrderId);
    // A status outside the venue's four says nothing sure about the order: it may rest, be
    // filled or be gone. The caller reads the open orders back instead of showing a guess.
    if (!isPlacementStatus(answer.status))
        co_return reject(StockOrder::kUnknownError,
                         u"The venue answered order "_qs + *answer.orderId +
                             (answer.status ? u" with the status \""_qs + *answer.status +
                                                  u"\", which this program does not know."_qs
                                            : u" without a status."_qs));

    const QString title = titleOf(tokens, tokenId).value_or(QString());
    PolymarketOnRunner shown{tokenId, title, side, p};
    if (const std::optional<PolymarketLegs> legs = knownLegs(conditionId))
        shown = legs->onRunner(tokenId, title, side, p);
    const Decimal filled = baseUnitsToShares(buy ? answer.takingAmount : answer.makingAmount);
    const Decimal matched = (filled * shown.probability).round(2);
    const Decimal size = (shares * shown.probability).round(2);
    auto order = std::make_shared<StockOrder>();
    order->id = answer.orderId.value_or(QString());
    order->marketId = conditionId;
    order->runnerId = shown.runnerId;
    order->runnerTitle = shown.title;
    order->side = shown.side;
    order->price = toDecimalOdds(shown.probability).value_or(request.price);
    order->size = size;
    order->status = mapOrderStatus(answer.status, matched, size);
    order->matched = matched;
    order->remaining = size - matched;
    co_return order;
}

QCoro::Task<StockOrderPtr> PolymarketStock::cancelOrderAsync(QString orderId,
                                                             CancellationToken cancel)
{
    if (!hasSession())
        throw InvalidOperationException(u"Polymarket cancel needs a signer key (apiKey slot) and "
                                        u"an authenticated session."_qs);
    const ApiResponse<PolyCancelResponse> r = co_await m_clob->cancelOrderAsync(orderId, cancel);
    auto order = std::make_shared<StockOrder>();
    order->id = orderId;
    order->status = StockOrderStatus::Cancelled;
    if (r.isSuccess && r.data && r.data->canceled && r.data->canceled->contains(orderId))
        co_return order;
    QString reason = u"Cancel refused."_qs;
    const QString* listed =
        r.data && r.data->notCanceled ? r.data->notCanceled->find(orderId) : nullptr;
    if (listed)
        reason = *listed;
    else if (r.error)
        reason = *r.error;
    if (isAlreadyGone(reason))
        co_return order;
    order->status = StockOrderStatus::Failed;
    order->errorCode = r.errorCode.value_or(u"CANCEL"_qs);
    order->error = reason;
    co_return order;
}

QCoro::Task<StockOrderPtr> PolymarketStock::getOrderAsync(QString orderId, CancellationToken cancel)
{
    if (!hasSession())
        throw InvalidOperationException(u"Polymarket order fetch needs a signer key (apiKey "
                                        u"slot) and an authenticated session."_qs);
    const ApiResponse<PolyOpenOrder> r = co_await m_clob->getOrderAsync(orderId, cancel);
    if (!r.isSuccess || !r.data)
        co_return reject(r.errorCode.value_or(u"NOT_FOUND"_qs),
                         r.error.value_or(u"Order not found."_qs));
    const PolyOpenOrder& o = *r.data;
    const Decimal size = o.originalSize.value_or(Decimal());
    const Decimal matched = o.sizeMatched.value_or(Decimal());
    auto order = std::make_shared<StockOrder>();
    order->id = o.id.value_or(orderId);
    order->side = PolyFills::sideOf(o.side.value_or(QString()));
    order->price = toDecimalOdds(o.price.value_or(Decimal())).value_or(Decimal());
    order->size = size;
    order->status = mapOrderStatus(o.status, matched, size);
    order->matched = matched;
    order->remaining = size - matched;
    co_return order;
}

QCoro::Task<QList<StockOrderPtr>> PolymarketStock::getOpenOrdersAsync(CancellationToken cancel)
{
    QList<StockOrderPtr> out;
    if (!m_clob || !m_clob->credentials())
        co_return out;
    QPointer<PolymarketStock> self(this);
    const ApiResponse<QList<PolyOpenOrder>> r = co_await m_clob->fetchOpenOrdersAsync(cancel);
    if (!self || !r.isSuccess || !r.data)
        co_return out;
    for (const PolyOpenOrder& o : *r.data) {
        const QString conditionId = o.market.value_or(QString());
        const std::optional<PolymarketLegs> legs = co_await legsAsync(conditionId, cancel);
        if (!self)
            co_return out;
        out.append(onRunnerOrder(o, legs));
    }
    co_return out;
}

StockOrderUpdate PolymarketStock::updateOf(const StockOrder& order)
{
    StockOrderUpdate update;
    update.id = order.id;
    update.marketId = order.marketId;
    update.runnerId = order.runnerId;
    update.side = order.side;
    update.status = order.status;
    update.price = order.price;
    update.size = order.size;
    update.remaining = order.remaining.value_or(order.size);
    return update;
}

StockOrderPtr PolymarketStock::onRunnerOrder(const PolyOpenOrder& o,
                                             const std::optional<PolymarketLegs>& legs)
{
    const PolymarketOnRunner shown = PolymarketLegs::shown(
        legs, o.assetId.value_or(QString()), o.outcome.value_or(QString()),
        PolyFills::sideOf(o.side.value_or(QString())), o.price.value_or(Decimal()));
    const Decimal original = o.originalSize.value_or(Decimal());
    const Decimal matched = o.sizeMatched.value_or(Decimal());
    const Decimal& q = shown.probability;
    auto order = std::make_shared<StockOrder>();
    order->id = o.id.value_or(QString());
    order->marketId = o.market.value_or(QString());
    order->runnerId = shown.runnerId;
    order->runnerTitle = shown.title;
    order->side = shown.side;
    order->price = toDecimalOdds(q).value_or(Decimal());
    order->size = (original * q).round(2);
    order->status = mapOrderStatus(o.status, matched, original);
    order->matched = (matched * q).round(2);
    order->remaining = ((original - matched) * q).round(2);
    if (o.createdAt && *o.createdAt > 0)
        order->placedAt = fromUnixSeconds(*o.createdAt);
    return order;
}

// ---- own trades and reconcile ----

QCoro::Task<QList<StockTradePtr>> PolymarketStock::readTradesAsync(qint32 limit,
                                                                   std::optional<QString> market,
                                                                   std::optional<QString> assetId,
                                                                   CancellationToken cancel)
{
    QPointer<PolymarketStock> self(this);
    const QList<OwnFill> fills =
        co_await ownFillsAsync(limit, std::move(market), std::move(assetId), false, cancel);
    QList<StockTradePtr> out;
    if (!self)
        co_return out;
    out.reserve(fills.size());
    for (const OwnFill& own : fills)
        out.append(std::make_shared<StockTrade>(own.fill.toTrade()));
    logger().debug(u"ACT History {Count} trades", out.size());
    co_return out;
}

QCoro::Task<QList<PolymarketStock::OwnFill>>
PolymarketStock::ownFillsAsync(qint32 limit, std::optional<QString> market,
                               std::optional<QString> assetId, bool onRunners,
                               CancellationToken cancel)
{
    QList<OwnFill> out;
    if (!m_clob || !m_clob->credentials())
        co_return out;
    QPointer<PolymarketStock> self(this);
    const qint32 clamped = std::clamp(limit, 1, 500);
    const ApiResponse<QList<PolyUserTrade>> r =
        co_await m_clob->fetchUserTradesAsync(clamped, market, assetId, cancel);
    if (!self || !r.isSuccess || !r.data)
        co_return out;
    const QString own = m_wallet ? *m_wallet : m_clob->signerAddress().value_or(QString());
    QStringList markets;
    for (const PolyUserTrade& t : *r.data) {
        if (t.market && !markets.contains(*t.market))
            markets.append(*t.market);
    }
    co_await warmTermsBounded(*this, markets, cancel);
    if (!self)
        co_return out;
    QHash<QString, std::optional<PolymarketLegs>> legsOf;
    if (onRunners) {
        for (const QString& id : markets) {
            const std::optional<PolymarketLegs> legs = co_await legsAsync(id, cancel);
            if (!self)
                co_return out;
            legsOf.insert(id, legs);
        }
    }
    for (const PolyUserTrade& t : *r.data) {
        if (!t.market)
            continue;
        const bool taker = equalsIgnoreCase(t.traderSide.value_or(QString()), u"TAKER");
        QString outcome;
        QString side;
        QString asset;
        Decimal price;
        Decimal size;
        if (taker) {
            outcome = t.outcome.value_or(QString());
            side = t.side.value_or(QString());
            asset = t.assetId.value_or(QString());
            price = t.price.value_or(Decimal());
            size = t.size.value_or(Decimal());
        } else {
            QList<PolyMakerOrder> mine;
            const QList<PolyMakerOrder> makers = t.makerOrders.value_or(QList<PolyMakerOrder>());
            for (const PolyMakerOrder& m : makers) {
                if (equalsIgnoreCase(m.makerAddress.value_or(QString()), own))
                    mine.append(m);
            }
            if (mine.isEmpty())
                continue;
            Decimal weighted;
            for (const PolyMakerOrder& m : mine) {
                size += m.matchedAmount.value_or(Decimal());
                weighted += m.matchedAmount.value_or(Decimal()) * m.price.value_or(Decimal());
            }
            price = size > Decimal(0) ? weighted / size : mine[0].price.value_or(Decimal());
            outcome = mine[0].outcome.value_or(QString());
            side = mine[0].side.value_or(QString());
            asset = mine[0].assetId.value_or(QString());
        }
        const QString tradeId = t.id ? *t.id : *t.market + u':' + t.matchTime.value_or(QString());
        std::optional<QDateTime> matchedAt;
        if (t.matchTime) {
            const std::optional<qint64> seconds = tryParseInt64(*t.matchTime);
            if (seconds && *seconds > 0)
                matchedAt = fromUnixSeconds(*seconds);
            else
                matchedAt = parseGameTime(t.matchTime);
        }
        if (onRunners) {
            const PolymarketOnRunner shown = PolymarketLegs::shown(
                legsOf.value(*t.market), asset, outcome, PolyFills::sideOf(side), price);
            asset = shown.runnerId;
            outcome = shown.title;
            side = shown.side == StockSide::Lay ? u"SELL"_qs : u"BUY"_qs;
            price = shown.probability;
        }
        OwnFill fill;
        fill.fill = PolyFills::make(tradeId, t.takerOrderId.value_or(QString()), *t.market, asset,
                                    outcome, side, price, size, taker, terms(*t.market), matchedAt);
        fill.failed = equalsIgnoreCase(t.status.value_or(QString()), u"FAILED");
        out.append(std::move(fill));
    }
    co_return out;
}

QCoro::Task<QList<StockTradePtr>> PolymarketStock::getTradeHistoryAsync(qint32 limit,
                                                                        CancellationToken cancel)
{
    const std::optional<QString> none;
    QList<StockTradePtr> trades = co_await readTradesAsync(limit, none, none, cancel);
    co_return trades;
}

bool PolymarketStock::raiseOwnFill(const PolyFill& fill)
{
    // One venue trade reports several times (matched, mined, confirmed, and again in the
    // catch-up after a resubscription); its fill is raised once.
    if (!fill.tradeId.isEmpty()) {
        if (m_trades.find(fill.tradeId))
            return false;
        m_trades.remember(fill.tradeId,
                          {PolyTradeMemory::Fate::Raised, fill.orderId, fill.marketId});
    }
    StockOrderTrade leg = fill.toLeg();
    leg.feeKnown = true;
    Q_EMIT orderUpdated(ownFillUpdate(fill.orderId, fill.marketId, fill.runnerId, std::move(leg)));
    return true;
}

StockOrderUpdate PolymarketStock::ownFillUpdate(const QString& orderId, const QString& marketId,
                                                const QString& runnerId, StockOrderTrade leg) const
{
    // A fill does not say whether its order is done: the order keeps its last known status
    // and remaining size. Only an order not known to rest is reported matched in full.
    const StockOrderUpdate* known = m_knownOrders.find(orderId);
    StockOrderUpdate update;
    update.id = orderId;
    update.marketId = marketId;
    update.runnerId = runnerId;
    update.side = leg.side;
    update.status = known ? known->status : StockOrderStatus::Matched;
    update.price = known ? known->price : leg.price;
    update.size = known ? known->size : leg.size;
    update.remaining = known ? known->remaining : Decimal(0);
    update.fills.append(std::move(leg));
    return update;
}

void PolymarketStock::onFailedTrade(const QString& tradeId, const QString& orderId,
                                    const QString& marketId)
{
    PolyTradeMemory::Entry* known = m_trades.find(tradeId);
    if (!known) {
        logger().info(u"ACT UserTrade id={Id} order={Order} failed: no fill", tradeId, orderId);
        m_trades.remember(tradeId, {PolyTradeMemory::Fate::Failed, orderId, marketId});
        return;
    }
    if (known->fate == PolyTradeMemory::Fate::Failed)
        return;
    known->fate = PolyTradeMemory::Fate::Failed;
    const QString raisedOn = known->orderId;
    logger().warn(u"ACT UserTrade id={Id} order={Order} failed after its fill was raised: "
                  u"reading the order again",
                  tradeId, raisedOn);
    if (!raisedOn.isEmpty() && hasSession())
        detach(reReadOrderAsync(raisedOn), u"Polymarket order read after a failed trade"_qs,
               logger());
}

QCoro::Task<void> PolymarketStock::reconcileOwnStateAsync()
{
    QPointer<PolymarketStock> self(this);
    try {
        const std::optional<QString> none;
        const CancellationToken noCancel;
        const QList<OwnFill> fills = co_await ownFillsAsync(100, none, none, true, noCancel);
        if (!self)
            co_return;
        // The open orders are known before the fills go out, so that each fill carries its
        // order's status and remaining size instead of calling a resting order done.
        const QList<StockOrderPtr> orders = co_await getOpenOrdersAsync({});
        if (!self)
            co_return;
        QList<StockOrderUpdate> open;
        for (const StockOrderPtr& order : orders) {
            if (order->id.isEmpty())
                continue;
            open.append(updateOf(*order));
            m_knownOrders.insert(order->id, open.constLast());
        }
        for (const OwnFill& own : fills) {
            if (own.failed)
                onFailedTrade(own.fill.tradeId, own.fill.orderId, own.fill.marketId);
            else
                raiseOwnFill(own.fill);
            // A handler may have ended the adapter.
            if (!self)
                co_return;
        }
        for (const StockOrderUpdate& update : std::as_const(open)) {
            Q_EMIT orderUpdated(update);
            if (!self)
                co_return;
        }
    } catch (const OperationCanceledException&) {
        throw;
    } catch (const std::exception& e) {
        if (self)
            logger().warn(e, u"Failed to reconcile own orders after user stream subscribe");
    }
}

// ---- balances ----

QCoro::Task<QList<StockBalance>> PolymarketStock::getBalancesAsync(CancellationToken cancel)
{
    QList<StockBalance> out;
    if (!m_clob || !m_clob->credentials()) {
        logger().info(u"Polymarket balances skipped: read-only session");
        co_return out;
    }
    QPointer<PolymarketStock> self(this);
    const std::optional<Decimal> amount =
        co_await m_clob->fetchCollateralBalanceAsync(m_accountKind, cancel);
    if (!self)
        co_return out;
    const QString wallet = orDash(m_wallet);
    if (!amount) {
        logger().warn(u"Polymarket balances: no answer for {Wallet}", wallet);
        co_return out;
    }
    logger().info(u"Polymarket balance {Amount} pUSD for {Wallet}", *amount, wallet);
    out.append(StockBalance{u"pUSD"_qs, *amount, *amount});
    co_return out;
}

QCoro::Task<void> PolymarketStock::pushBalancesAsync(QString reason, bool forced)
{
    QPointer<PolymarketStock> self(this);
    AsyncMutex::Guard guard = co_await m_balanceGate.scopedLock();
    if (!self)
        co_return;
    try {
        const QList<StockBalance> balances = co_await getBalancesAsync({});
        if (!self)
            co_return;
        const bool changed = forced || balances != m_lastBalances;
        QStringList parts;
        for (const StockBalance& b : balances)
            parts.append(b.currency + u' ' + b.available.toString() + u'/' + b.total.toString());
        logger().info(u"BALANCE Polymarket read after {Reason}: {Balances} changed={Changed}",
                      reason, parts.join(u", "_qs), changed);
        if (changed) {
            m_lastBalances = balances;
            Q_EMIT balancesUpdated(balances);
        }
    } catch (const OperationCanceledException&) {
        throw;
    } catch (const std::exception& e) {
        if (self)
            logger().error(e, u"BALANCE Polymarket read after {Reason} failed", reason);
    }
}

void PolymarketStock::requestBalancePush(const QString& reason)
{
    if (m_balanceReadRunning) {
        m_balancePending = reason;
        return;
    }
    m_balanceReadRunning = true;
    detach(runBalancePushesAsync(reason), u"Polymarket balance push"_qs, logger());
}

QCoro::Task<void> PolymarketStock::runBalancePushesAsync(QString reason)
{
    QPointer<PolymarketStock> self(this);
    std::optional<QString> next = std::move(reason);
    try {
        while (next) {
            const QString current = *next;
            co_await pushBalancesAsync(current, false);
            if (!self)
                co_return;
            next = std::exchange(m_balancePending, std::nullopt);
        }
    } catch (...) {
        // A push that ends early must not leave later order updates without a read.
        if (self) {
            m_balanceReadRunning = false;
            m_balancePending.reset();
        }
        throw;
    }
    m_balanceReadRunning = false;
}

void PolymarketStock::onOwnOrderForBalance(const StockOrderUpdate& update)
{
    requestBalancePush(u"order "_qs + update.id + u' ' + enumName(update.status));
}

QCoro::Task<void> PolymarketStock::subscribeBalancesAsync(CancellationToken cancel)
{
    if (m_balancesSubscribed)
        co_return;
    m_balancesSubscribed = true;
    // Made before the first push: a dispose while it runs must stop the check too.
    m_balanceWatch = std::make_unique<CancellationSource>();
    const CancellationToken watch = m_balanceWatch->token();
    connect(this, &PolymarketStock::orderUpdated, this, &PolymarketStock::onOwnOrderForBalance);
    logger().info(u"BALANCE Polymarket subscribed: own order updates and a check every "
                  u"{Seconds}s",
                  kBalanceCheckMs / 1000);
    QPointer<PolymarketStock> self(this);
    const QString reason = u"subscribe"_qs;
    co_await pushBalancesAsync(reason, true);
    if (!self || watch.isCancellationRequested())
        co_return;
    (void)cancel;
    detach(watchBalancesAsync(watch), u"Polymarket balance check"_qs, logger());
}

QCoro::Task<void> PolymarketStock::watchBalancesAsync(CancellationToken cancel)
{
    QPointer<PolymarketStock> self(this);
    PeriodicTicker ticker(kBalanceCheckMs, *m_clock);
    while (true) {
        const bool ticked = co_await ticker.waitForNextTick(cancel);
        if (!ticked || !self || cancel.isCancellationRequested())
            co_return;
        const QString reason = u"timer"_qs;
        co_await pushBalancesAsync(reason, false);
        if (!self)
            co_return;
    }
}

} // namespace vexlane
