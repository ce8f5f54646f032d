/*
 * Logs the adapter in to Polymarket and settles which wallet it trades for. The key is
 * authenticated first, since the steps after it use the signer address that the client then
 * reports. A session key takes its configured wallet and stops there; otherwise the deposit wallet
 * is derived, the public profile is asked for the account's wallet, and the two are compared to
 * find the account kind. Wallet, kind and session signer are left in m_venue, where order
 * placement reads them. Only kind 3 completes a login.
 */
#include "polymarket/stock/PolymarketStock.h"

#include <algorithm>
#include <array>
#include <exception>
#include <limits>
#include <string_view>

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
#include "polymarket/stock/PolyCatalogue.h"

namespace vexlane {

namespace {

/// The authentication's failure as what it is: the REST road's own texts for a call that got
/// no answer (a time-out, a network error) or a server error are no verdict on the key;
/// anything else is Polymarket's refusal.
[[noreturn]] void throwPolymarketLoginFailure(const QString& reason)
{
    // The type thrown tells the caller what happened: "Request timed out" must match exactly,
    // while the next test goes by prefix, so "HTTP 503" counts as a failed call and "HTTP 401"
    // falls through to the refusal at the end.
    if (reason == u"Request timed out")
        throw TimeoutException(u"Polymarket login got no answer: "_qs + reason);
    if (reason.startsWith(u"Network error:") || reason.startsWith(u"HTTP 5"))
        throw HttpRequestException(u"Polymarket login failed: "_qs + reason);
    throw InvalidOperationException(u"Polymarket login failed: "_qs + reason);
}

} // namespace

// ---- login ----

QCoro::Task<bool> PolymarketStock::loginAsync(CancellationToken cancel)
{
    // A missing key is answered with false and not an exception: nothing was tried, so nothing
    // failed.
    if (!m_venue.signerKey || !m_venue.clob) {
        logger().warn(u"Polymarket login: no private key");
        co_return false;
    }
    // The session branch below looks no wallet up and dereferences this one, so it has to be
    // present before anything is sent.
    if (m_venue.sessionMode && !m_venue.wallet)
        throw InvalidOperationException(
            u"A Polymarket session key needs the deposit wallet it was authorized for."_qs);
    logger().info(u"Polymarket login: funder={Funder} session={Session}", orDash(m_venue.wallet),
                  m_venue.sessionMode);
    // The adapter can be destroyed while a request is under way. The guard is tested before
    // members are used again, and the caller then gets an exception instead of a result.
    QPointer<PolymarketStock> self(this);
    const QString signerKey = *m_venue.signerKey;
    const quint64 chainId = quint64(m_venue.network->chainId);
    // An empty optional means success; a value is the reason for the failure.
    const std::optional<QString> failure =
        co_await m_venue.clob->authenticateAsync(signerKey, chainId, cancel);
    if (!self)
        throw ObjectDisposedException(u"PolymarketStock"_qs);
    if (failure)
        throwPolymarketLoginFailure(*failure);
    const QString signer = m_venue.clob->signerAddress().value_or(QString());
    // The session key's own address is not the account's, so deriving or looking up a wallet from
    // it would lead elsewhere. The kind is fixed at 3, and the signer is kept apart because
    // placement passes it along with each session order.
    if (m_venue.sessionMode) {
        m_venue.sessionSigner = signer;
        m_venue.accountKind = 3;
        setAccount(StockAccount{*m_venue.wallet, kindOf(3)});
        logger().info(u"Polymarket logged in with a session key: signer={Signer} wallet={Wallet}",
                      signer, *m_venue.wallet);
        co_return true;
    }
    const QString deposit = co_await resolveDepositWalletAsync(signer, cancel);
    const std::optional<QString> profileWallet = co_await fetchAccountWalletAsync(signer, cancel);
    if (!self)
        throw ObjectDisposedException(u"PolymarketStock"_qs);
    // A configured wallet wins, then the one in the public profile, then the derived deposit
    // wallet. The result is stored, so a later login on this object starts with it as configured.
    if (!m_venue.wallet)
        m_venue.wallet = profileWallet ? *profileWallet : deposit;
    const QString wallet = *m_venue.wallet;
    const qint32 kind = co_await resolveAccountTypeAsync(wallet, deposit, cancel);
    if (!self)
        throw ObjectDisposedException(u"PolymarketStock"_qs);
    // Placement uses this number as the signature type of its orders whenever a wallet is set.
    m_venue.accountKind = kind;
    setAccount(StockAccount{*m_venue.wallet, kindOf(kind)});
    logger().info(u"Polymarket logged in: signer={Signer} wallet={Wallet} kind={Kind}", signer,
                  *m_venue.wallet, kindOf(kind));
    // Kind and account are already set at this point and remain so when this throws; the caller
    // learns of the refusal from the exception alone.
    if (kind != 3)
        throw InvalidOperationException(
            u"This is an older Polymarket account ("_qs + kindOf(kind) +
            u"). Polymarket only accepts orders from deposit wallets, which accounts created "
            u"on or after 4 May 2026 use. Log in with such an account to trade here."_qs);
    co_return true;
}

// Picks between the two deposit wallet addresses that can be derived from one signer: the UUPS one
// if the relayer confirms it is deployed, else the beacon one.
QCoro::Task<QString> PolymarketStock::resolveDepositWalletAsync(QString signer,
                                                                CancellationToken cancel)
{
    const QString uups = PolyWallet::deriveUupsDepositWallet(signer, *m_venue.network);
    const QString walletType = u"WALLET"_qs;
    const std::optional<bool> deployed =
        co_await m_venue.relayer->isWalletDeployedAsync(uups, walletType, cancel);
    // Comparing the optional with true lets only a definite yes through; both a no and a missing
    // answer lead to the beacon address.
    if (deployed == true) {
        logger().info(u"Polymarket deposit wallet {Wallet} (UUPS, deployed)", uups);
        co_return uups;
    }
    const QString beacon = PolyWallet::deriveBeaconDepositWallet(signer, *m_venue.network);
    logger().info(u"Polymarket deposit wallet {Wallet} (beacon; UUPS {Uups} not deployed)", beacon,
                  uups);
    co_return beacon;
}

// Asks the public profile which wallet belongs to the signer. A failed call and a profile without
// a wallet both give nullopt, so the login goes on with the derived wallet instead of stopping.
QCoro::Task<std::optional<QString>>
PolymarketStock::fetchAccountWalletAsync(QString signer, CancellationToken cancel)
{
    const ApiResponse<PolyPublicProfile> r =
        co_await m_venue.gamma->fetchPublicProfileAsync(signer, cancel);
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

// Finds the account kind by elimination, cheapest test first: the two address comparisons need no
// request, and the balance queries run only when neither matches.
QCoro::Task<qint32> PolymarketStock::resolveAccountTypeAsync(QString wallet, QString depositWallet,
                                                             CancellationToken cancel)
{
    if (equalsIgnoreCase(wallet, depositWallet))
        co_return 3;
    // The wallet is the signer itself, so no contract wallet stands between them.
    if (equalsIgnoreCase(wallet, m_venue.clob->signerAddress().value_or(QString())))
        co_return 0;
    const std::array<qint32, 2> legacyTypes{1, 2};
    // The first type reporting a positive balance wins: if type 1 reports 0 and type 2 reports 25,
    // the kind is 2. No answer counts like a zero balance.
    for (const qint32 type : legacyTypes) {
        const std::optional<Decimal> balance =
            co_await m_venue.clob->fetchCollateralBalanceAsync(type, cancel);
        logger().info(u"Polymarket legacy wallet {Wallet}: sigType {Type} reports {Balance}",
                      wallet, type, balance ? balance->toString() : u"no answer"_qs);
        if (balance && *balance > Decimal(0))
            co_return type;
    }
    // With no balance to tell the two legacy types apart, 1 is assumed; the login refuses either
    // one.
    co_return 1;
}

} // namespace vexlane
