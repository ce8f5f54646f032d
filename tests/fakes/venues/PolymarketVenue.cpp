/*
 * Plays the Polymarket venue in-process: four HTTP servers and two WebSocket servers answer from
 * one in-memory state of markets, orders, holdings, trades and cash. open() registers the routes
 * and frame handlers. A client then asks for credentials with a wallet-signed request, which fixes
 * the signer, its deposit wallet and the API key that orders, redeems and the user channel are
 * checked against. place() turns a signed order into a stored one, fill() moves shares and cash,
 * and both report on the user channel. Callers can also settle markets, move book levels, end
 * orders or fail trades directly.
 */
#include "fakes/venues/PolymarketVenue.h"

#include <utility>

#include <QJsonDocument>
#include <QMessageAuthenticationCode>
#include <QRandomGenerator>
#include <QUuid>

#include "base/async/Clock.h"
#include "eth/EthAbi.h"
#include "eth/EthCrypto.h"
#include "polymarket/net/PolyNetwork.h"
#include "polymarket/net/PolyWallet.h"
#include "polymarket/net/PolyWalletBatch.h"

using namespace Qt::StringLiterals;

namespace vexlane::fakes {

namespace {

// Order amounts and balances travel as whole millionths, for shares and cash alike: 20 is sent as
// 20000000.
const Decimal kBaseUnits(1000000);
// Both private list routes put their whole list in one page and name this as the next cursor.
const QString kEndCursor = u"LTE="_s;

// The venue's own statement of what its signatures cover.
constexpr char16_t kClobAuthType[] =
    u"ClobAuth(address address,string timestamp,uint256 nonce,string message)";
// Hashed into the L1 digest as it stands, so changing a single character makes l1Verified()
// recover a different address and refuse the client.
constexpr char16_t kClobAuthMessage[] = u"This message attests that I control the given wallet";
// Used in two ways: its hash opens the order's struct hash, and its plain text is expected inside
// a deposit wallet's signature. The fields must stay in the order in which structHashOf() writes
// its words.
constexpr char kOrderType[] =
    "Order(uint256 salt,address maker,address signer,uint256 tokenId,uint256 makerAmount,"
    "uint256 takerAmount,uint8 side,uint8 signatureType,uint256 timestamp,bytes32 metadata,"
    "bytes32 builder)";
// Refers to the Order type without defining it. orderSigner() appends kOrderType before hashing,
// because EIP-712 hashes a type together with the types it refers to.
constexpr char kTypedDataSign[] =
    "TypedDataSign(Order contents,string name,string version,uint256 chainId,"
    "address verifyingContract,bytes32 salt)";
// The signatureType for which orderSigner() expects the long, nested signature. Balance requests
// naming another type are answered with zero.
constexpr int kWalletSignature = 3;

QString text(const Decimal& d)
{
    return d.toString();
}

// Rounding to no decimals keeps fractions of a base unit out of the answer, where clients expect
// an integer: 12.5 becomes 12500000.
QString units(const Decimal& d)
{
    return (d * kBaseUnits).round(0).toString();
}

// A value that is neither an array nor an object turns into an empty object, so the body is JSON
// in each case.
FakeHttpResponse polymarketAnswer(const QJsonValue& v, int status = 200)
{
    const QByteArray body = v.isArray() ? QJsonDocument(v.toArray()).toJson(QJsonDocument::Compact)
                                        : QJsonDocument(v.toObject()).toJson(QJsonDocument::Compact);
    return FakeHttpResponse::json(body, status);
}

FakeHttpResponse refusal(const QString& error, int status = 400)
{
    return polymarketAnswer(QJsonObject{{u"error"_s, error}}, status);
}

QString compactText(const QJsonObject& o)
{
    return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

// The padding is kept: 32 bytes give 44 characters, 24 bytes give 32. l2Verified() decodes the
// secret with the same URL alphabet, so the two have to change together.
QString randomText(int bytes)
{
    QByteArray raw(bytes, Qt::Uninitialized);
    for (char& c : raw)
        c = char(QRandomGenerator::global()->bounded(256));
    return QString::fromLatin1(raw.toBase64(QByteArray::Base64UrlEncoding));
}

// Addresses come in checksum case or lower case, so case is ignored. Two empty strings do not
// match, which keeps an absent header or parameter from equalling a signer or wallet that has not
// been set yet.
bool sameAddress(const QString& a, const QString& b)
{
    return !a.isEmpty() && a.compare(b, Qt::CaseInsensitive) == 0;
}

// Five words of 32 bytes make the 160: the type's hash, name, version, chain id and contract. Both
// callers pass false, in agreement with the neg_risk false that the market answers carry.
QByteArray domainOfExchange(bool negRisk)
{
    const PolyNetwork& network = PolyNetwork::mainnet();
    return EthAbiWriter(160)
        .raw(EthAbi::keccak(
            u"EIP712Domain(string name,string version,uint256 chainId,address verifyingContract)"))
        .raw(EthAbi::keccak(u"Polymarket CTF Exchange"))
        .raw(EthAbi::keccak(u"2"))
        .word(quint64(network.chainId))
        .address(negRisk ? network.negRiskExchange : network.exchange)
        .keccak();
}

} // namespace

PolymarketVenue::Token* PolymarketVenue::Market::token(const QString& tokenId)
{
    return venue::findBy(tokens, tokenId, &Token::id);
}

// Cancellation is tested first, so an order of 100 that matched 40 before it was cancelled reads
// CANCELED, not LIVE. Without a cancellation, 40 of 100 is LIVE and 100 of 100 is MATCHED.
QString PolymarketVenue::Order::status() const
{
    if (cancelled)
        return u"CANCELED"_s;
    return matched >= size ? u"MATCHED"_s : u"LIVE"_s;
}

QString PolymarketVenue::moneylineId()
{
    // Two characters repeated 32 times give the 64 hex digits of a 32-byte id. submit() searches
    // for exactly these digits in a redeem call, so the ids of the two markets must differ.
    return u"0x"_s + QString(u"a1"_s).repeated(32);
}

QString PolymarketVenue::totalsId()
{
    return u"0x"_s + QString(u"b2"_s).repeated(32);
}

PolymarketVenue::PolymarketVenue(QObject* parent) : QObject(parent), m_cash(kFunds)
{
    // The start lies a day ahead and the other dates are derived from it: markets end a day after
    // it, and the event's start date is three days before it.
    m_start = QDateTime::currentDateTimeUtc().addDays(1);
    const auto levels = venue::levels;
    // The two markets differ in tick: the first takes steps of 0.01, the second steps of 0.001,
    // which its prices 0.375 and 0.625 need. The absent winner means a market is open until
    // settle() names one.
    m_markets = {
        Market{moneylineId(),
               u"Who wins, Alpha or Beta?"_s,
               {Token{u"1111111111111111111111111111111111111111111111111111111111111111111111111"_s,
                      u"Alpha"_s, levels({{"0.39", "100"}, {"0.38", "50"}}),
                      levels({{"0.4", "50"}, {"0.41", "100"}})},
                Token{u"2222222222222222222222222222222222222222222222222222222222222222222222222"_s,
                      u"Beta"_s, levels({{"0.48", "50"}}), levels({{"0.5", "20"}})}},
               Decimal::parse(std::string_view("0.01")),
               std::nullopt},
        Market{totalsId(),
               u"Over 2.5 goals?"_s,
               {Token{u"3333333333333333333333333333333333333333333333333333333333333333333333333"_s,
                      u"Yes"_s, levels({{"0.5", "60"}}), levels({{"0.625", "40"}})},
                Token{u"4444444444444444444444444444444444444444444444444444444444444444444444444"_s,
                      u"No"_s, levels({{"0.375", "40"}}), levels({{"0.5", "60"}})}},
               Decimal::parse(std::string_view("0.001")),
               std::nullopt},
    };
}

PolymarketVenue::~PolymarketVenue() = default;

std::shared_ptr<PolymarketStock> PolymarketVenue::adapter(Clock* clock) const
{
    // Signatures are checked here against the chain id and contracts of PolyNetwork::mainnet(), so
    // the adapter has to sign for the same network. The API key, secret and passphrase are issued
    // later by the /auth routes.
    auto stock = std::make_shared<StockAdapter<PolymarketStock>>(stockOptions(clock));
    stock->setSandbox(false);
    stock->setCredentials(QString(), QString::fromLatin1(kSignerKey), QString());
    return stock;
}

PolymarketStockOptions PolymarketVenue::stockOptions(Clock* clock) const
{
    PolymarketStockOptions o;
    o.clobBase = m_clob.baseUrl().toString();
    o.gammaBase = m_gamma.baseUrl().toString();
    o.dataBase = m_data.baseUrl().toString();
    o.relayerBase = m_relayer.baseUrl().toString();
    o.marketStreamUri = m_market.url().toString();
    o.userStreamUri = m_user.url().toString();
    // Nothing listens there: no game of this venue is live.
    o.sportsStreamUri = m_nobody.url(u"ws"_s);
    o.webSite = u"https://web.example.test"_s;
    o.clock = clock;
    return o;
}

void PolymarketVenue::open()
{
    // Meant to run once: a second call would connect the frame handlers again, and a single client
    // frame would then be handled twice.
    serveClob();
    serveGamma();
    serveData();
    serveRelayer();
    connect(&m_market, &FakeWebSocketServer::textReceived, this,
            [this](int c, const QString& frame) { onMarketFrame(c, frame); });
    connect(&m_user, &FakeWebSocketServer::textReceived, this,
            [this](int c, const QString& frame) { onUserFrame(c, frame); });
}

// ---- authentication ----

bool PolymarketVenue::l1Verified(const FakeHttpRequest& r)
{
    const QString address = QString::fromLatin1(r.header("POLY_ADDRESS"));
    const QString timestamp = QString::fromLatin1(r.header("POLY_TIMESTAMP"));
    const QString signature = QString::fromLatin1(r.header("POLY_SIGNATURE"));
    // A missing or malformed nonce parses to 0, which is also a valid nonce. Only this flag tells
    // the two apart.
    bool nonceOk = false;
    const quint64 nonce = r.header("POLY_NONCE").toULongLong(&nonceOk);
    if (address.isEmpty() || timestamp.isEmpty() || signature.isEmpty() || !nonceOk)
        return false;
    // An exception from the hashing or hex decoding counts as a failed check, so the client gets a
    // 401 and nothing escapes the request handler.
    try {
        // This domain names no contract, so it has four words where domainOfExchange() has five.
        const QByteArray domain =
            EthAbiWriter(128)
                .raw(EthAbi::keccak(u"EIP712Domain(string name,string version,uint256 chainId)"))
                .raw(EthAbi::keccak(u"ClobAuthDomain"))
                .raw(EthAbi::keccak(u"1"))
                .word(quint64(PolyNetwork::mainnet().chainId))
                .keccak();
        // The words follow the field order of kClobAuthType. The two strings enter as their
        // hashes, while the address and the nonce enter as plain words, as EIP-712 encodes them.
        const QByteArray message = EthAbiWriter(192)
                                       .raw(EthAbi::keccak(kClobAuthType))
                                       .address(address)
                                       .textHash(timestamp)
                                       .word(nonce)
                                       .raw(EthAbi::keccak(kClobAuthMessage))
                                       .keccak();
        // No key has to be known beforehand: the signature itself yields an address, and that must
        // be the one the header claims.
        const std::optional<QString> recovered = EthCrypto::recoverAddress(
            EthCrypto::eip712Digest(domain, message), EthCrypto::fromHex(signature));
        return recovered && sameAddress(*recovered, address);
    } catch (const std::exception&) {
        return false;
    }
}

bool PolymarketVenue::l2Verified(const FakeHttpRequest& r) const
{
    // The test for an empty key comes first, because before any credentials are issued an absent
    // header would equal the empty m_apiKey.
    if (m_apiKey.isEmpty() || QString::fromLatin1(r.header("POLY_API_KEY")) != m_apiKey ||
        QString::fromLatin1(r.header("POLY_PASSPHRASE")) != m_passphrase ||
        !sameAddress(QString::fromLatin1(r.header("POLY_ADDRESS")), m_signer))
        return false;
    // The MAC is keyed with the decoded bytes, not with the base64 text the client was given.
    const QByteArray secret =
        QByteArray::fromBase64(m_secret.toLatin1(), QByteArray::Base64UrlEncoding);
    // The signed text is the bare path, as requested, without its query.
    const QByteArray path = r.target.left(r.target.indexOf('?') < 0 ? r.target.size()
                                                                      : r.target.indexOf('?'));
    // The parts are joined without separators. With timestamp 1000, a GET of
    // /balance-allowance?asset_type=COLLATERAL signs the text 1000GET/balance-allowance.
    const QByteArray message = r.header("POLY_TIMESTAMP") + r.method.toLatin1() + path + r.body;
    // Compared as text with the padding kept, so a client has to send all 44 characters of the
    // encoded 32-byte MAC, including the closing equals sign.
    const QByteArray mac =
        QMessageAuthenticationCode::hash(message, secret, QCryptographicHash::Sha256)
            .toBase64(QByteArray::Base64UrlEncoding);
    return mac == r.header("POLY_SIGNATURE");
}

FakeHttpResponse PolymarketVenue::issueCredentials(const FakeHttpRequest& r, bool create)
{
    // Only a failed signature is counted in m_refused. Asking to derive a key that does not exist
    // is an ordinary 400, after which a client can go on to create one.
    if (!l1Verified(r)) {
        ++m_refused;
        return refusal(u"Invalid L1 Request headers"_s, 401);
    }
    const QString address = QString::fromLatin1(r.header("POLY_ADDRESS"));
    // Deriving hands back the credentials already issued and changes nothing, but only to the
    // address they were issued to.
    if (!create && (m_apiKey.isEmpty() || !sameAddress(address, m_signer)))
        return refusal(u"Could not derive api key!"_s);
    if (create || m_apiKey.isEmpty()) {
        // Signer, wallet and the three secrets are replaced together, since later checks test them
        // against one another. The wallet is derived from the signer, so the signer comes first.
        // Creating again makes the earlier key invalid for new requests, while orders, holdings
        // and cash stay.
        m_signer = EthCrypto::toChecksumAddress(address);
        m_wallet = PolyWallet::deriveUupsDepositWallet(m_signer, PolyNetwork::mainnet());
        m_apiKey = QUuid::createUuid().toString(QUuid::WithoutBraces);
        m_secret = randomText(32);
        m_passphrase = randomText(24);
    }
    return polymarketAnswer(QJsonObject{
        {u"apiKey"_s, m_apiKey}, {u"secret"_s, m_secret}, {u"passphrase"_s, m_passphrase}});
}

void PolymarketVenue::privateRoute(const QString& method, const QString& path, const QString& op,
                                   Handler handler)
{
    // The route outlives this call, so op and handler are captured by value.
    m_clob.on(method, path, [this, op, handler](const FakeHttpRequest& r) {
        // Authentication comes before the fault layer, so a request with bad credentials reaches
        // neither m_faults nor the handler. op is the name under which faults for this route are
        // arranged, such as "cancel".
        if (!l2Verified(r)) {
            ++m_refused;
            return refusal(u"Unauthorized/Invalid api key"_s, 401);
        }
        return m_faults.apply(op, [&] { return handler(r); });
    });
}

// ---- the order book ----

void PolymarketVenue::serveClob()
{
    // The two /auth routes bypass privateRoute() because they are how a client gets the key that
    // privateRoute() demands. They rest on the wallet's signature instead.
    m_clob.on(u"GET"_s, u"/auth/derive-api-key"_s,
              [this](const FakeHttpRequest& r) { return issueCredentials(r, false); });
    m_clob.on(u"POST"_s, u"/auth/api-key"_s,
              [this](const FakeHttpRequest& r) { return issueCredentials(r, true); });
    for (const Market& m : m_markets) {
        // The route keeps the id and looks the market up on each request, so a winner set by
        // settle() shows in the next answer.
        const QString id = m.conditionId;
        m_clob.on(u"GET"_s, u"/markets/"_s + id, [this, id](const FakeHttpRequest&) {
            return polymarketAnswer(clobMarketJson(*market(id)));
        });
    }
    privateRoute(u"GET"_s, u"/balance-allowance"_s, u"balance"_s, [this](const FakeHttpRequest& r) {
        const QString type = r.query.queryItemValue(u"asset_type"_s);
        // The money sits in the deposit wallet, so a query for another signature type finds a
        // balance of 0 and no error.
        if (r.query.queryItemValue(u"signature_type"_s) != QString::number(kWalletSignature))
            return polymarketAnswer(QJsonObject{{u"balance"_s, u"0"_s}});
        // Collateral is reported net of what open buys tie up, the same figure place() tests a new
        // buy against.
        if (type == u"COLLATERAL"_s)
            return polymarketAnswer(QJsonObject{{u"balance"_s, units(available())}});
        // A token that was never held gives a balance of 0, not an error.
        const Holding* held = holding(r.query.queryItemValue(u"token_id"_s));
        return polymarketAnswer(
            QJsonObject{{u"balance"_s, units(held ? held->shares : Decimal())}});
    });
    // Changes no state. The route answers with an empty object so that a client's refresh of its
    // allowance succeeds.
    privateRoute(u"GET"_s, u"/balance-allowance/update"_s, u"allowance"_s,
                 [](const FakeHttpRequest&) { return polymarketAnswer(QJsonObject()); });
    privateRoute(u"POST"_s, u"/order"_s, u"order"_s,
                 [this](const FakeHttpRequest& r) { return place(r); });
    privateRoute(u"DELETE"_s, u"/order"_s, u"cancel"_s,
                 [this](const FakeHttpRequest& r) { return cancel(r); });
    privateRoute(u"GET"_s, u"/data/orders"_s, u"openOrders"_s, [this](const FakeHttpRequest&) {
        QJsonArray list;
        for (const Order& o : m_orders) {
            // Orders with nothing left open are skipped here but can still be read one by one
            // under /data/order/ and their id.
            if (o.open().sign() > 0)
                list.append(orderJson(o));
        }
        return polymarketAnswer(QJsonObject{{u"data"_s, list}, {u"next_cursor"_s, kEndCursor}});
    });
    privateRoute(u"GET"_s, u"/data/trades"_s, u"trades"_s, [this](const FakeHttpRequest&) {
        QJsonArray list;
        // Trades are stored as they happen and listed newest first, hence the reverse walk.
        for (auto it = m_trades.crbegin(); it != m_trades.crend(); ++it)
            list.append(*it);
        return polymarketAnswer(QJsonObject{{u"data"_s, list}, {u"next_cursor"_s, kEndCursor}});
    });
}

namespace {

/// The struct hash of a posted order as the venue's signature statement defines it.
QByteArray structHashOf(const QJsonObject& o)
{
    // The posted side is text but is signed as a number: BUY is 0 and anything else is 1.
    // orderSigner() therefore turns away other texts before it hashes.
    const QString side = o.value(u"side"_s).toString();
    // Twelve words: the type's hash and the eleven fields of kOrderType in their order. Token ids
    // and amounts come as decimal text and go through parseUint256, since a token id is far too
    // long for 64 bits.
    return EthAbiWriter(12 * 32)
        .raw(EthCrypto::keccak256(QByteArray(kOrderType)))
        .word(quint64(o.value(u"salt"_s).toInteger()))
        .address(o.value(u"maker"_s).toString())
        .address(o.value(u"signer"_s).toString())
        .word(EthAbi::parseUint256(o.value(u"tokenId"_s).toString()))
        .word(EthAbi::parseUint256(o.value(u"makerAmount"_s).toString()))
        .word(EthAbi::parseUint256(o.value(u"takerAmount"_s).toString()))
        .word(quint64(side == u"BUY"_s ? 0 : 1))
        .word(quint64(o.value(u"signatureType"_s).toInt(-1)))
        .word(EthAbi::parseUint256(o.value(u"timestamp"_s).toString()))
        .bytes32(o.value(u"metadata"_s).toString())
        .bytes32(o.value(u"builder"_s).toString())
        .keccak();
}

} // namespace

// Returns the address whose key signed the order, or an empty string for an unknown token, a
// malformed field or a signature that does not fit. place() relies on a non-empty answer to mean
// that the token belongs to a market.
QString PolymarketVenue::orderSigner(const QJsonObject& o) const
{
    try {
        const QString maker = o.value(u"maker"_s).toString();
        const QString signer = o.value(u"signer"_s).toString();
        const int type = o.value(u"signatureType"_s).toInt(-1);
        const QString side = o.value(u"side"_s).toString();
        // The cast only lets a const method use the shared lookup; nothing is written through the
        // pointer.
        const Market* m = const_cast<PolymarketVenue*>(this)->marketOfToken(
            o.value(u"tokenId"_s).toString());
        // The salt must be a JSON number because structHashOf() reads it as an integer. A salt
        // sent as text would be hashed as 0 and give a misleading signature failure.
        if (!m || (side != u"BUY"_s && side != u"SELL"_s) || !o.value(u"salt"_s).isDouble())
            return {};
        const QByteArray domain = domainOfExchange(false);
        const QByteArray orderType(kOrderType);
        const QByteArray structHash = structHashOf(o);
        const QByteArray signature = EthCrypto::fromHex(o.value(u"signature"_s).toString());
        // With a plain signature the key's own address must be the order's signer field. The
        // nested form below differs: there the signer field is the wallet, and the recovered
        // address is its owner.
        if (type != kWalletSignature) {
            const std::optional<QString> by = EthCrypto::recoverAddress(
                EthCrypto::eip712Digest(domain, structHash), signature);
            return by && sameAddress(*by, signer) ? *by : QString();
        }
        // A deposit wallet's signature: the owner's signature of the order nested in the
        // wallet's own typed data, followed by the domain, the order's hash and its type.
        const qsizetype tail = 32 + 32 + orderType.size() + 2;
        // Offsets in the signature: bytes 0 to 64 are the owner's signature, the domain starts at
        // 65, the order's hash at 97 and the type text at 129, with two more bytes at the end. The
        // copies must equal the values computed here, so that the owner signed for this very
        // order.
        if (signature.size() != 65 + tail || !sameAddress(maker, signer) ||
            signature.mid(65, 32) != domain || signature.mid(97, 32) != structHash ||
            signature.mid(129, orderType.size()) != orderType)
            return {};
        // Seven words in the order of kTypedDataSign. The wallet takes the place of the verifying
        // contract, which ties the signature to one wallet even if its owner has several.
        const QByteArray nested = EthAbiWriter(7 * 32)
                                      .raw(EthCrypto::keccak256(QByteArray(QByteArray(kTypedDataSign) + orderType)))
                                      .raw(structHash)
                                      .raw(EthAbi::keccak(u"DepositWallet"))
                                      .raw(EthAbi::keccak(u"1"))
                                      .word(quint64(PolyNetwork::mainnet().chainId))
                                      .address(maker)
                                      .zeroWord()
                                      .keccak();
        // The outer digest uses the exchange's domain, while the wallet's name, version and
        // address are inside the nested struct. Swapping the two would recover an unrelated
        // address. Only the first 65 bytes are the signature proper.
        return EthCrypto::recoverAddress(EthCrypto::eip712Digest(domain, nested),
                                         signature.first(65))
            .value_or(QString());
    } catch (const std::exception&) {
        return {};
    }
}

FakeHttpResponse PolymarketVenue::place(const FakeHttpRequest& r)
{
    const QJsonObject body = QJsonDocument::fromJson(r.body).object();
    // Recorded before any check, so refused posts are in the list too.
    m_placements.append(body);
    const QJsonObject o = body.value(u"order"_s).toObject();
    if (body.value(u"owner"_s).toString() != m_apiKey)
        return refusal(u"the order's owner is not the caller's API key"_s);
    const QString recovered = orderSigner(o);
    // The recovered key must be the one the credentials were issued to. Comparing with the order's
    // signer field would not do, as for a wallet signature that field holds the wallet's address.
    if (recovered.isEmpty() || !sameAddress(recovered, m_signer))
        return refusal(u"invalid signature"_s);
    if (!sameAddress(o.value(u"maker"_s).toString(), m_wallet))
        return refusal(u"the maker is not the signer's deposit wallet"_s);
    // Not null at this point: orderSigner() gives an empty result for a token without a market,
    // and that was refused above.
    Market* m = marketOfToken(o.value(u"tokenId"_s).toString());
    if (m->winner)
        return refusal(u"market is closed"_s);
    const bool buy = o.value(u"side"_s).toString() == u"BUY"_s;
    const Decimal makerAmount = Decimal::parse(o.value(u"makerAmount"_s).toString()) / kBaseUnits;
    const Decimal takerAmount = Decimal::parse(o.value(u"takerAmount"_s).toString()) / kBaseUnits;
    // A buyer gives cash and takes shares, a seller the reverse. A buy of 50 at 0.4 arrives as
    // makerAmount 20000000 and takerAmount 50000000, which gives 50 shares and 20 of cash.
    const Decimal shares = buy ? takerAmount : makerAmount;
    const Decimal cash = buy ? makerAmount : takerAmount;
    // Must come before the price is computed, which divides by the shares.
    if (shares.sign() <= 0)
        return refusal(u"invalid order size"_s);
    const Decimal price = cash / shares;
    // The order carries no price, so it is worked out and must be a whole number of ticks. 20 for
    // 50 shares is 0.4, or 40 steps of 0.01. A price of 0.405 is 40.5 steps and is refused at that
    // tick, but is 405 whole steps at 0.001.
    const Decimal steps = price / m->tick;
    if (price.sign() <= 0 || price >= Decimal(1) || steps.round(0) != steps)
        return refusal(u"order price is not on the market's tick"_s);
    // available() already leaves out what earlier open buys tie up, so several buys cannot count
    // the same cash twice. A buy that uses the balance exactly is accepted.
    if (buy && cash > available())
        return refusal(u"not enough balance / allowance"_s);
    // The venue's id of an order is its hash: the same signed order posted twice is one.
    const QString hash =
        EthCrypto::toHex(EthCrypto::eip712Digest(domainOfExchange(false), structHashOf(o)))
            .toLower();
    if (order(hash))
        return refusal(u"order "_s + hash + u" already exists"_s);
    // This local name hides the member function order() for the rest of the method, which is why
    // the route below calls this->order(id).
    Order order;
    order.id = hash;
    order.conditionId = m->conditionId;
    order.tokenId = o.value(u"tokenId"_s).toString();
    order.side = buy ? u"BUY"_s : u"SELL"_s;
    order.price = price;
    order.size = shares;
    order.maker = o.value(u"maker"_s).toString();
    order.recoveredSigner = recovered;
    // An assigned m_clock decides the creation time; without one the system time is used.
    order.createdAt = m_clock ? m_clock->utcNow() : QDateTime::currentDateTimeUtc();
    m_orders.append(order);
    const QString id = order.id;
    // Each order gets its own read route. It looks the order up by id on each request rather than
    // keeping a copy, so later fills and cancellations show.
    privateRoute(u"GET"_s, u"/data/order/"_s + id, u"readOrder"_s,
                 [this, id](const FakeHttpRequest&) {
                     return polymarketAnswer(orderJson(*this->order(id)));
                 });
    // Sent before any match is applied, so the placement shows nothing matched and comes ahead of
    // the update that fill() sends.
    sendOrder(order, u"PLACEMENT"_s);
    // Both requests are good for one placement and are cleared together, even if only one was set.
    // An order refused above returns earlier and leaves them for the next one.
    const bool whole = std::exchange(m_matchNextPlacement, false);
    const std::optional<Decimal> part = std::exchange(m_matchNextPart, std::nullopt);
    if (!whole && !part)
        return polymarketAnswer(QJsonObject{{u"success"_s, true},
                                            {u"errorMsg"_s, QString()},
                                            {u"orderID"_s, id},
                                            {u"status"_s, u"live"_s},
                                            {u"makingAmount"_s, u"0"_s},
                                            {u"takingAmount"_s, u"0"_s}});
    // Matched as it arrived, in full or in part: the answer carries the match, the user
    // channel the order's update and its trade.
    const Decimal taken = whole ? shares : std::min(*part, shares);
    // A whole match wins if both were asked for, and a part is capped at the order's size: 80
    // asked of an order of 50 matches 50. A part of 20 at 0.4 pays 8, so a buy answers 8000000 as
    // making and 20000000 as taking; a sell has them the other way round.
    const Decimal paid = whole ? cash : taken * price;
    // Runs before the answer is returned, so a client may see the trade on the user channel before
    // it has learned the order's id.
    fill(id, taken);
    return polymarketAnswer(QJsonObject{{u"success"_s, true},
                                        {u"errorMsg"_s, QString()},
                                        {u"orderID"_s, id},
                                        {u"status"_s, u"matched"_s},
                                        {u"makingAmount"_s, units(buy ? paid : taken)},
                                        {u"takingAmount"_s, units(buy ? taken : paid)}});
}

FakeHttpResponse PolymarketVenue::cancel(const FakeHttpRequest& r)
{
    const QString id = QJsonDocument::fromJson(r.body).object().value(u"orderID"_s).toString();
    // Every id asked for is noted, including those that turn out to be unknown or finished.
    m_cancels.append(id);
    Order* o = order(id);
    // Failure to cancel is not an HTTP error here: the status is 200 and the reason stands under
    // not_canceled, keyed by the order's id.
    if (!o)
        return polymarketAnswer(
            QJsonObject{{u"canceled"_s, QJsonArray()},
                        {u"not_canceled"_s, QJsonObject{{id, u"order not found"_s}}}});
    // A finished order is left as it is and no event is sent. A cancel that arrives after end()
    // has closed the order gets this answer.
    if (o->open().sign() <= 0)
        return polymarketAnswer(QJsonObject{
            {u"canceled"_s, QJsonArray()},
            {u"not_canceled"_s,
             QJsonObject{{id, u"order can't be found - already canceled or matched"_s}}}});
    // Set before the event is built, so that the event's status reads CANCELED. What had matched
    // until then stays matched.
    o->cancelled = true;
    sendOrder(*o, u"CANCELLATION"_s);
    return polymarketAnswer(
        QJsonObject{{u"canceled"_s, QJsonArray{id}}, {u"not_canceled"_s, QJsonObject()}});
}

QJsonObject PolymarketVenue::orderJson(const Order& o) const
{
    const Market* m = const_cast<PolymarketVenue*>(this)->market(o.conditionId);
    const Token* t = m ? const_cast<Market*>(m)->token(o.tokenId) : nullptr;
    // The HTTP routes and the user channel share this object, so both tell the same state. Sizes
    // and prices are plain decimals here, not base units: an order of 50 with 20 matched has
    // original_size 50 and size_matched 20.
    return QJsonObject{{u"id"_s, o.id},
                       {u"status"_s, o.status()},
                       {u"owner"_s, m_apiKey},
                       {u"maker_address"_s, o.maker},
                       {u"market"_s, o.conditionId},
                       {u"asset_id"_s, o.tokenId},
                       {u"side"_s, o.side},
                       {u"original_size"_s, text(o.size)},
                       {u"size_matched"_s, text(o.matched)},
                       {u"price"_s, text(o.price)},
                       {u"outcome"_s, t ? t->outcome : QString()},
                       {u"order_type"_s, u"GTC"_s},
                       {u"created_at"_s, o.createdAt.toSecsSinceEpoch()}};
}

QJsonObject PolymarketVenue::clobMarketJson(const Market& m) const
{
    QJsonArray tokens;
    for (const Token& t : m.tokens) {
        // The price does not follow the book. It is 0.5 for each token until the market has a
        // winner, then 1 for the winner and 0 for the other.
        tokens.append(QJsonObject{{u"token_id"_s, t.id},
                                  {u"outcome"_s, t.outcome},
                                  {u"price"_s, m.winner ? (*m.winner == t.id ? 1 : 0) : 0.5}});
    }
    // A winner is what closes a market: closed and accepting_orders both follow from it, in line
    // with place(), which refuses orders once it is set.
    return QJsonObject{{u"condition_id"_s, m.conditionId},
                       {u"question"_s, m.question},
                       {u"market_slug"_s, m.question.toLower().replace(u' ', u'-')},
                       {u"active"_s, true},
                       {u"closed"_s, m.winner.has_value()},
                       {u"archived"_s, false},
                       {u"accepting_orders"_s, !m.winner},
                       {u"enable_order_book"_s, true},
                       {u"neg_risk"_s, false},
                       {u"minimum_tick_size"_s, m.tick.toDouble()},
                       {u"minimum_order_size"_s, 5},
                       {u"seconds_delay"_s, 0},
                       {u"game_start_time"_s, m_start.toString(Qt::ISODate)},
                       {u"end_date_iso"_s, m_start.addDays(1).toString(Qt::ISODate)},
                       {u"tokens"_s, tokens}};
}

// ---- the catalogue ----

QJsonObject PolymarketVenue::gammaMarketJson(const Market& m, bool withEvent) const
{
    // Outcomes, token ids and prices are gathered in parallel and sent as strings that hold JSON
    // arrays, so a client has to parse them a second time. Equal positions belong together, so the
    // three lists must keep one order.
    QStringList outcomes;
    QStringList ids;
    QStringList prices;
    for (const Token& t : m.tokens) {
        outcomes.append(u'"' + t.outcome + u'"');
        ids.append(u'"' + t.id + u'"');
        prices.append(u"\"0.5\""_s);
    }
    QJsonObject out{{u"id"_s, m.conditionId == moneylineId() ? u"501"_s : u"502"_s},
                    {u"question"_s, m.question},
                    {u"conditionId"_s, m.conditionId},
                    {u"version"_s, u"v1"_s},
                    {u"slug"_s, m.question.toLower().replace(u' ', u'-')},
                    {u"gameStartTime"_s, m_start.toString(u"yyyy-MM-dd HH:mm:ss+00"_s)},
                    {u"endDate"_s, venue::isoTime(m_start.addDays(1))},
                    {u"active"_s, true},
                    {u"closed"_s, m.winner.has_value()},
                    {u"archived"_s, false},
                    {u"acceptingOrders"_s, !m.winner},
                    {u"feesEnabled"_s, false},
                    {u"negRisk"_s, false},
                    {u"orderPriceMinTickSize"_s, m.tick.toDouble()},
                    {u"orderMinSize"_s, 5},
                    {u"clobTokenIds"_s, QString(u'[' + ids.join(u',') + u']')},
                    {u"outcomes"_s, QString(u'[' + outcomes.join(u',') + u']')},
                    {u"outcomePrices"_s, QString(u'[' + prices.join(u',') + u']')},
                    {u"liquidityNum"_s, 1000},
                    {u"volumeNum"_s, m.conditionId == moneylineId() ? 5000 : 3000}};
    // The event is embedded without its markets. With them, market and event would build each
    // other without end.
    if (withEvent)
        out.insert(u"events"_s, QJsonArray{eventJson(false)});
    return out;
}

QJsonObject PolymarketVenue::eventJson(bool withMarkets) const
{
    QJsonObject out{{u"id"_s, QLatin1String(kEventId)},
                    {u"title"_s, QLatin1String(kEventName)},
                    {u"slug"_s, u"alpha-v-beta"_s},
                    {u"startDate"_s, venue::isoTime(m_start.addDays(-3))},
                    {u"endDate"_s, venue::isoTime(m_start.addDays(1))},
                    {u"tags"_s, QJsonArray{QJsonObject{{u"id"_s, u"2"_s},
                                                       {u"label"_s, u"Politics"_s},
                                                       {u"slug"_s, QLatin1String(kCategory)}}}},
                    {u"live"_s, false},
                    {u"ended"_s, false}};
    // The markets are built without their event for the same reason, which is why exactly one side
    // of the nesting is switched on in each call.
    if (withMarkets) {
        QJsonArray markets;
        for (const Market& m : m_markets)
            markets.append(gammaMarketJson(m, false));
        out.insert(u"markets"_s, markets);
    }
    return out;
}

void PolymarketVenue::serveGamma()
{
    const QStringList categories{u"politics"_s, u"sports"_s,      u"crypto"_s,
                                 u"finance"_s,  u"geopolitics"_s, u"earnings"_s,
                                 u"tech"_s,     u"pop-culture"_s, u"world"_s,
                                 u"economy"_s,  u"science"_s,     u"elections"_s};
    for (qsizetype i = 0; i < categories.size(); ++i) {
        const QString slug = categories[i];
        // The first category has the id 2, which the event carries in its tag and which /events
        // accepts as tag_id. The others count from 101, so sports is 101 and crypto 102.
        const QString id = i == 0 ? u"2"_s : QString::number(100 + i);
        m_gamma.on(u"GET"_s, u"/tags/slug/"_s + slug, [slug, id](const FakeHttpRequest&) {
            QString label = slug;
            // Only the first letter is raised: pop-culture becomes Pop-culture.
            label[0] = label[0].toUpper();
            return polymarketAnswer(
                QJsonObject{{u"id"_s, id}, {u"label"_s, label}, {u"slug"_s, slug}});
        });
        m_gamma.on(u"GET"_s, u"/tags/slug/"_s + slug + u"/related-tags/tags"_s,
                   [](const FakeHttpRequest&) { return polymarketAnswer(QJsonArray()); });
    }
    m_gamma.on(u"GET"_s, u"/sports"_s,
               [](const FakeHttpRequest&) { return polymarketAnswer(QJsonArray()); });
    m_gamma.on(u"GET"_s, u"/events"_s, [this](const FakeHttpRequest& r) {
        // The event can be found by its tag's slug or by its id; other tags get an empty list.
        const bool listed = r.query.queryItemValue(u"tag_slug"_s) == QLatin1String(kCategory) ||
                            r.query.queryItemValue(u"tag_id"_s) == u"2"_s;
        const bool children = r.query.hasQueryItem(u"parent_event_id"_s);
        // There is a single event, so any offset above 0 is past the end and the empty page stops
        // a paging client. A request without an offset reads as 0 and gets the event. Requests for
        // child events find none.
        if (!listed || children || r.query.queryItemValue(u"offset"_s).toInt() > 0)
            return polymarketAnswer(QJsonArray());
        return polymarketAnswer(QJsonArray{eventJson(true)});
    });
    m_gamma.on(u"GET"_s, u"/events/"_s + QLatin1String(kEventId),
               [this](const FakeHttpRequest&) { return polymarketAnswer(eventJson(true)); });
    m_gamma.on(u"GET"_s, u"/markets"_s, [this](const FakeHttpRequest& r) {
        // The parameter may be repeated to ask for several markets; without it both are returned.
        const QStringList wanted = r.query.allQueryItemValues(u"condition_ids"_s);
        QJsonArray list;
        for (const Market& m : m_markets) {
            if (wanted.isEmpty() || wanted.contains(m.conditionId))
                list.append(gammaMarketJson(m, true));
        }
        return polymarketAnswer(list);
    });
    m_gamma.on(u"GET"_s, u"/public-profile"_s, [](const FakeHttpRequest&) {
        return refusal(u"profile not found"_s, 404);
    });
}

// ---- positions and the public tape ----

PolymarketVenue::Holding* PolymarketVenue::holding(const QString& tokenId)
{
    return venue::findBy(m_holdings, tokenId, &Holding::tokenId);
}

QJsonArray PolymarketVenue::positionsJson() const
{
    QJsonArray out;
    for (const Holding& h : m_holdings) {
        // A redeemed or sold-out holding stays in the list with zero shares. Skipping it hides it
        // from the client and also keeps the average price below from dividing by zero.
        if (h.shares.sign() <= 0)
            continue;
        auto* self = const_cast<PolymarketVenue*>(this);
        const Market* m = self->marketOfToken(h.tokenId);
        const Token* t = const_cast<Market*>(m)->token(h.tokenId);
        // Until the market is settled the current price is the average cost, so profit is 0. After
        // that it is 1 or 0: 50 shares that cost 20 are worth 50 with a profit of 30 if they won,
        // or 0 with a loss of 20.
        Decimal current = h.cost / h.shares;
        if (m->winner)
            current = *m->winner == h.tokenId ? Decimal(1) : Decimal(0);
        const Decimal value = h.shares * current;
        out.append(QJsonObject{{u"proxyWallet"_s, m_wallet},
                               {u"conditionId"_s, m->conditionId},
                               {u"asset"_s, h.tokenId},
                               {u"outcome"_s, t->outcome},
                               {u"title"_s, m->question},
                               {u"eventSlug"_s, u"alpha-v-beta"_s},
                               {u"size"_s, h.shares.toDouble()},
                               {u"avgPrice"_s, (h.cost / h.shares).toDouble()},
                               {u"curPrice"_s, current.toDouble()},
                               {u"initialValue"_s, h.cost.toDouble()},
                               {u"currentValue"_s, value.toDouble()},
                               {u"cashPnl"_s, (value - h.cost).toDouble()},
                               {u"realizedPnl"_s, 0},
                               {u"redeemable"_s, m->winner.has_value()},
                               {u"endDate"_s, m_start.addDays(1).toString(Qt::ISODate)}});
    }
    return out;
}

void PolymarketVenue::serveData()
{
    m_data.on(u"GET"_s, u"/positions"_s, [this](const FakeHttpRequest& r) {
        // Positions belong to the deposit wallet, not to the signer. Asking for another address
        // gives an empty list and does not touch the faults arranged for "positions".
        if (!sameAddress(r.query.queryItemValue(u"user"_s), m_wallet))
            return polymarketAnswer(QJsonArray());
        return m_faults.apply(u"positions"_s, [&] { return polymarketAnswer(positionsJson()); });
    });
    m_data.on(u"GET"_s, u"/closed-positions"_s, [this](const FakeHttpRequest&) {
        return m_faults.apply(u"closedPositions"_s,
                              [] { return polymarketAnswer(QJsonArray()); });
    });
    m_data.on(u"GET"_s, u"/trades"_s,
              [](const FakeHttpRequest&) { return polymarketAnswer(QJsonArray()); });
}

// ---- the relayer ----

void PolymarketVenue::serveRelayer()
{
    m_relayer.on(u"GET"_s, u"/deployed"_s, [this](const FakeHttpRequest& r) {
        // True for the derived wallet alone, so the answer is false for any address until
        // credentials have been issued.
        return polymarketAnswer(QJsonObject{
            {u"deployed"_s, sameAddress(r.query.queryItemValue(u"address"_s), m_wallet)}});
    });
    m_relayer.on(u"GET"_s, u"/v1/account/transactions/params"_s, [this](const FakeHttpRequest& r) {
        // The nonce is the number of redeems accepted so far: 0 at first, then 1 after one
        // success. A refused submission does not move it.
        return polymarketAnswer(QJsonObject{{u"address"_s, r.query.queryItemValue(u"address"_s)},
                                            {u"nonce"_s, QString::number(m_redeems.size())}});
    });
    m_relayer.on(u"POST"_s, u"/submit"_s,
                 [this](const FakeHttpRequest& r) { return m_faults.apply(u"submit"_s, [&] { return submit(r); }); });
}

FakeHttpResponse PolymarketVenue::submit(const FakeHttpRequest& r)
{
    // The relayer has its own key, separate from the order book's, but its address header must
    // name the same signer.
    if (QString::fromLatin1(r.header("RELAYER_API_KEY")) != QLatin1String(kRelayerKey) ||
        !sameAddress(QString::fromLatin1(r.header("RELAYER_API_KEY_ADDRESS")), m_signer)) {
        ++m_refused;
        return refusal(u"invalid relayer api key"_s, 401);
    }
    const QJsonObject body = QJsonDocument::fromJson(r.body).object();
    const QJsonObject params = body.value(u"depositWalletParams"_s).toObject();
    const QJsonArray calls = params.value(u"calls"_s).toArray();
    // A batch holds exactly one call, which lets the code below tie the whole submission to a
    // single condition.
    if (calls.size() != 1 || !sameAddress(params.value(u"depositWallet"_s).toString(), m_wallet))
        return refusal(u"one call of the signer's deposit wallet expected"_s);
    const QJsonObject call = calls.first().toObject();
    Redeem redeem;
    redeem.wallet = m_wallet;
    try {
        // The digest is rebuilt from the values as posted, so a nonce, deadline, target or data
        // other than the signed one makes a different address come out.
        const QByteArray digest = PolyWalletBatch::digest(
            m_wallet, EthAbi::parseUint256(body.value(u"nonce"_s).toString()),
            params.value(u"deadline"_s).toString().toULongLong(),
            call.value(u"target"_s).toString(), EthCrypto::fromHex(call.value(u"data"_s).toString()),
            quint64(PolyNetwork::mainnet().chainId));
        redeem.recoveredSigner = EthCrypto::recoverAddress(
                                     digest, EthCrypto::fromHex(body.value(u"signature"_s).toString()))
                                     .value_or(QString());
    } catch (const std::exception&) {
    }
    // An exception above leaves the recovered signer empty, which matches no address, so malformed
    // hex ends here as well.
    if (!sameAddress(redeem.recoveredSigner, m_signer))
        return refusal(u"invalid signature"_s);
    // The call redeems the condition its data names.
    const QString data = call.value(u"data"_s).toString().toLower();
    // The id is searched for without its 0x, since inside the call data it is a run of 64 digits
    // without a prefix. Both sides are lowered so that letter case does not matter.
    for (const Market& m : m_markets) {
        if (data.contains(m.conditionId.mid(2).toLower()))
            redeem.conditionId = m.conditionId;
    }
    // If the data names no known condition the id stays empty, no market is found and the refusal
    // is the same as for a market without a winner.
    const Market* m = market(redeem.conditionId);
    if (!m || !m->winner)
        return refusal(u"condition not resolved"_s);
    // Each winning share pays 1 and losing shares pay nothing, and both are cleared: 30 winning
    // and 10 losing shares pay 30. With nothing held the redeem still succeeds and pays 0.
    for (Holding& h : m_holdings) {
        if (marketOfToken(h.tokenId) != m)
            continue;
        if (h.tokenId == *m->winner)
            redeem.paid += h.shares;
        h.shares = Decimal();
        h.cost = Decimal();
    }
    m_cash += redeem.paid;
    m_redeems.append(redeem);
    const QString id = u"tx-"_s + QString::number(m_nextTransaction++);
    // The submission is answered as new, but its state is confirmed from the first query on, and
    // the cash has been credited already. The route is added here because the id is not known
    // before.
    m_relayer.on(u"GET"_s, u"/v1/account/transactions/"_s + id, [id](const FakeHttpRequest&) {
        return polymarketAnswer(
            QJsonObject{{u"transaction_id"_s, id},
                        {u"transaction_hash"_s, QString(u"0x"_s + QString(64, u'e'))},
                        {u"state"_s, u"STATE_CONFIRMED"_s}});
    });
    return polymarketAnswer(QJsonObject{{u"transactionID"_s, id}, {u"state"_s, u"STATE_NEW"_s}});
}

// ---- state ----

PolymarketVenue::Market* PolymarketVenue::market(const QString& conditionId)
{
    return venue::findBy(m_markets, conditionId, &Market::conditionId);
}

PolymarketVenue::Market* PolymarketVenue::marketOfToken(const QString& tokenId)
{
    for (Market& m : m_markets) {
        if (m.token(tokenId))
            return &m;
    }
    return nullptr;
}

// The pointer refers into m_orders and is good only until the next order is appended, which may
// move the elements. Code that outlives a call should keep the id and look it up again.
PolymarketVenue::Order* PolymarketVenue::order(const QString& orderId)
{
    return venue::findBy(m_orders, orderId, &Order::id);
}

Decimal PolymarketVenue::available() const
{
    Decimal held;
    for (const Order& o : m_orders) {
        // Open buys tie up cash at their limit price; sells tie up none. With 100 in cash, a buy
        // of 50 at 0.4 leaves 80. When 20 of it match, cash falls to 92 and the amount tied up to
        // 12, so the figure is still 80.
        if (o.side == u"BUY"_s)
            held += o.open() * o.price;
    }
    return m_cash - held;
}

void PolymarketVenue::hold(const QString& tokenId, const Decimal& shares, const Decimal& price)
{
    // tokenId has to belong to one of the markets, because positionsJson() looks its market up
    // without a check. Cash is not touched here; fill() and failTrade() book that themselves.
    Holding* h = holding(tokenId);
    if (!h) {
        m_holdings.append(Holding{tokenId, Decimal(), Decimal()});
        h = &m_holdings.last();
    }
    h->shares += shares;
    // Cost is summed, not averaged: 50 shares at 0.4 and 50 more at 0.5 make a cost of 45, from
    // which positionsJson() derives 0.45.
    h->cost += shares * price;
}

void PolymarketVenue::settle(const QString& conditionId, const QString& winner)
{
    // winner is a token id, not an outcome's name. Settling pays nothing by itself: the cash comes
    // when the winning shares are redeemed through submit(). An unknown condition is ignored.
    if (Market* m = market(conditionId))
        m->winner = winner;
}

void PolymarketVenue::setLevelQuietly(const QString& tokenId, bool bid, const Decimal& price,
                                      const Decimal& shares)
{
    Market* m = marketOfToken(tokenId);
    // No frame is sent, so a connected client knows nothing of the change until it subscribes
    // again and gets a full book.
    if (Token* t = m ? m->token(tokenId) : nullptr)
        venue::setLevel(bid ? t->bids : t->asks, price, shares);
}

void PolymarketVenue::setLevel(const QString& tokenId, bool bid, Decimal price, Decimal shares)
{
    // The book changes before the frame goes out, so a client that answers the frame with a new
    // subscription gets a book that already agrees with it.
    setLevelQuietly(tokenId, bid, price, shares);
    const Market* m = marketOfToken(tokenId);
    if (!m)
        return;
    const QString frame = compactText(QJsonObject{
        {u"event_type"_s, u"price_change"_s},
        {u"market"_s, m->conditionId},
        {u"price_changes"_s, QJsonArray{QJsonObject{{u"asset_id"_s, tokenId},
                                                    {u"price"_s, text(price)},
                                                    {u"size"_s, text(shares)},
                                                    {u"side"_s, bid ? u"BUY"_s : u"SELL"_s}}}},
        {u"timestamp"_s, QString::number(QDateTime::currentMSecsSinceEpoch())}});
    // Only connections that subscribed to this token hear of it, not those that follow the
    // market's other token.
    for (auto it = m_marketSubs.cbegin(); it != m_marketSubs.cend(); ++it) {
        if (it.value().contains(tokenId))
            m_market.sendText(it.key(), frame);
    }
}

void PolymarketVenue::dropMarketChannel()
{
    // The subscriptions go with the connections, so a client that reconnects has to subscribe
    // again and is then sent fresh books.
    m_marketSubs.clear();
    m_market.dropAll();
}

void PolymarketVenue::dropUserChannel()
{
    // As with the market channel, reconnecting is not enough: the client must send its credentials
    // again before it gets any events.
    m_userSubs.clear();
    m_user.dropAll();
}

void PolymarketVenue::fill(const QString& orderId, const Decimal& shares)
{
    Order* o = order(orderId);
    if (!o)
        return;
    // Limits a fill to what is still open: asking for 80 when 30 are left fills 30. A finished
    // order or an amount of zero or less changes nothing and sends nothing.
    const Decimal taken = std::min(shares, o->open());
    if (taken.sign() <= 0)
        return;
    o->matched += taken;
    if (o->side == u"BUY"_s) {
        // The cash was only tied up until now. It is spent at the order's own price, as the order
        // is always the maker here.
        hold(o->tokenId, taken, o->price);
        m_cash -= taken * o->price;
    } else if (Holding* h = holding(o->tokenId)) {
        // A sale removes the same share of the cost, so the average stays: selling 10 of 50 shares
        // that cost 20 takes off 4 and leaves 40 at 16, still 0.4 each. It must run before the
        // shares are reduced, as it divides by the old count.
        h->cost -= h->shares.isZero() ? Decimal() : h->cost * taken / h->shares;
        h->shares -= taken;
        m_cash += taken * o->price;
    }
    const Market* m = market(o->conditionId);
    const QString outcome = const_cast<Market*>(m)->token(o->tokenId)->outcome;
    // The order's update goes out first and already includes this match; the trade follows.
    sendOrder(*o, u"UPDATE"_s);
    const QString tradeId = u"trade-"_s + QString::number(m_nextTrade++);
    // The client's order is the maker, so the top-level side is the taker's and therefore the
    // opposite one: for a client's buy it says SELL. The client's own side, order id and matched
    // amount are under maker_orders, which failTrade() reads back.
    const QJsonObject trade{
        {u"event_type"_s, u"trade"_s},
        {u"id"_s, tradeId},
        {u"taker_order_id"_s, QString(u"0x"_s + QString(64, u'f'))},
        {u"market"_s, o->conditionId},
        {u"asset_id"_s, o->tokenId},
        {u"side"_s, o->side == u"BUY"_s ? u"SELL"_s : u"BUY"_s},
        {u"size"_s, text(taken)},
        {u"price"_s, text(o->price)},
        {u"status"_s, m_faults.takeRetryTrade() ? u"RETRYING"_s : u"MATCHED"_s},
        {u"outcome"_s, outcome},
        {u"match_time"_s, QString::number(QDateTime::currentSecsSinceEpoch())},
        {u"trader_side"_s, u"MAKER"_s},
        {u"maker_orders"_s, QJsonArray{QJsonObject{{u"order_id"_s, o->id},
                                                   {u"maker_address"_s, o->maker},
                                                   {u"matched_amount"_s, text(taken)},
                                                   {u"price"_s, text(o->price)},
                                                   {u"asset_id"_s, o->tokenId},
                                                   {u"outcome"_s, outcome},
                                                   {u"side"_s, o->side}}}}};
    // event_type belongs to the channel's frames alone, so it is dropped from the copy that
    // /data/trades lists.
    QJsonObject stored = trade;
    stored.remove(u"event_type"_s);
    m_trades.append(stored);
    // The trade is stored before this choice, so a client that is denied the report can still find
    // it in the list of trades.
    if (!m_faults.takeLostTradeReport())
        sendToUser(trade);
}

QStringList PolymarketVenue::tradeIds() const
{
    QStringList ids;
    for (const QJsonObject& t : m_trades)
        ids.append(t.value(u"id"_s).toString());
    return ids;
}

void PolymarketVenue::advanceTrade(const QString& tradeId, const QString& status)
{
    for (QJsonObject& t : m_trades) {
        if (t.value(u"id"_s).toString() != tradeId)
            continue;
        t.insert(u"status"_s, status);
        // event_type is added to a copy, which keeps it out of the stored trade. The new status is
        // already stored, so the frame and the list agree.
        QJsonObject message = t;
        message.insert(u"event_type"_s, u"trade"_s);
        sendToUser(message);
        return;
    }
}

void PolymarketVenue::failTrade(const QString& tradeId)
{
    const auto stored = std::find_if(m_trades.begin(), m_trades.end(), [&](const QJsonObject& t) {
        return t.value(u"id"_s).toString() == tradeId;
    });
    // A trade that has already failed is left alone, since undoing it twice would return the
    // shares and the cash twice.
    if (stored == m_trades.end() || stored->value(u"status"_s).toString() == u"FAILED"_s)
        return;
    const QJsonObject maker = stored->value(u"maker_orders"_s).toArray().first().toObject();
    if (Order* o = order(maker.value(u"order_id"_s).toString())) {
        // The match is undone: the order has its shares again, the wallet its cash.
        const Decimal taken = Decimal::parse(maker.value(u"matched_amount"_s).toString());
        // Lowering the matched amount reopens the order: one that was fully matched reads LIVE
        // again, unless it has been cancelled.
        o->matched -= taken;
        if (o->side == u"BUY"_s) {
            // Reverses a buy exactly: undoing 20 at 0.4 takes off 20 shares and 8 of cost, and the
            // 8 goes back to cash.
            if (Holding* h = holding(o->tokenId)) {
                h->shares -= taken;
                h->cost -= taken * o->price;
            }
            m_cash += taken * o->price;
        } else {
            hold(o->tokenId, taken, o->price);
            m_cash -= taken * o->price;
        }
    }
    // Comes last so that a client reacting to the FAILED event by asking for balances finds them
    // restored.
    advanceTrade(tradeId, u"FAILED"_s);
}

// ---- the channels ----

void PolymarketVenue::onMarketFrame(int c, const QString& frame)
{
    // The keep-alive is plain text, not JSON, so it is answered before parsing.
    if (frame == u"PING"_s) {
        m_market.sendText(c, u"PONG"_s);
        return;
    }
    const QJsonObject o = QJsonDocument::fromJson(frame.toUtf8()).object();
    // A client may subscribe in two ways, with an opening frame of type market or later with a
    // subscribe operation. Both are treated alike and add to what the connection has; other frames
    // are ignored without an answer.
    const bool init = o.value(u"type"_s).toString() == u"market"_s;
    const bool more = o.value(u"operation"_s).toString() == u"subscribe"_s;
    if (!init && !more)
        return;
    for (const QJsonValue& v : o.value(u"assets_ids"_s).toArray()) {
        const QString tokenId = v.toString();
        Market* m = marketOfToken(tokenId);
        if (!m)
            continue;
        // Subscribing twice to a token changes nothing in the set but sends its full book again.
        // Unknown tokens are passed over and the rest of the list still counts.
        m_marketSubs[c].insert(tokenId);
        sendBook(c, *m, *m->token(tokenId));
    }
}

void PolymarketVenue::sendBook(int c, const Market& m, const Token& t)
{
    // Prices and sizes go out as text, which keeps their decimals exact, and in the order the book
    // stores them.
    const auto side = [](const venue::Levels& levels) {
        QJsonArray out;
        for (const auto& [price, shares] : levels)
            out.append(QJsonObject{{u"price"_s, text(price)}, {u"size"_s, text(shares)}});
        return out;
    };
    m_market.sendText(c, compactText(QJsonObject{
                             {u"event_type"_s, u"book"_s},
                             {u"asset_id"_s, t.id},
                             {u"market"_s, m.conditionId},
                             {u"bids"_s, side(t.bids)},
                             {u"asks"_s, side(t.asks)},
                             {u"timestamp"_s, QString::number(QDateTime::currentMSecsSinceEpoch())},
                             {u"hash"_s, QString(u"0x"_s + QString(40, u'0'))}}));
}

void PolymarketVenue::onUserFrame(int c, const QString& frame)
{
    if (frame == u"PING"_s) {
        m_user.sendText(c, u"PONG"_s);
        return;
    }
    const QJsonObject o = QJsonDocument::fromJson(frame.toUtf8()).object();
    if (o.value(u"type"_s).toString() != u"user"_s)
        return;
    const QJsonObject auth = o.value(u"auth"_s).toObject();
    // Here the client sends the secret itself, whereas HTTP requests only prove that they know it
    // by a MAC. The empty-key test keeps blank credentials from matching before any were issued.
    if (m_apiKey.isEmpty() || auth.value(u"apiKey"_s).toString() != m_apiKey ||
        auth.value(u"secret"_s).toString() != m_secret ||
        auth.value(u"passphrase"_s).toString() != m_passphrase) {
        // The client is told nothing and the connection stays open, so a refusal shows only in the
        // count and in the absence of events.
        ++m_refused;
        return;
    }
    // A subscription is for the whole account: orders and trades of both markets are sent to it.
    m_userSubs.insert(c);
}

void PolymarketVenue::sendToUser(const QJsonObject& message)
{
    // The frame passes through the fault layer, which hands it to this callback. The subscribers
    // are read when the callback runs, so a client that has joined or left by then is counted as
    // it stands at that moment.
    m_faults.stream(this, compactText(message), [this](const QString& frame) {
        for (int c : std::as_const(m_userSubs))
            m_user.sendText(c, frame);
    });
}

void PolymarketVenue::end(const QString& orderId, VenueEnd how)
{
    Q_UNUSED(how); // the venue tells its own cancel and another client's alike
    Order* o = order(orderId);
    // An unknown or finished order is left alone, so ending one twice sends a single cancellation.
    // Unlike cancel(), this adds nothing to m_cancels.
    if (!o || o->open().sign() <= 0)
        return;
    o->cancelled = true;
    sendOrder(*o, u"CANCELLATION"_s);
}

void PolymarketVenue::endAsNextCancelArrives(const QString& orderId, VenueEnd how)
{
    // Sets up the race in which an order ends just before the client's cancel is handled. The
    // values are captured by copy because the work runs after this call has returned, and the
    // order is looked up only then.
    m_faults.beforeWork(u"cancel"_s, [this, orderId, how] { end(orderId, how); });
}

void PolymarketVenue::sendOrder(const Order& o, const QString& type)
{
    QJsonObject message = orderJson(o);
    // event_type marks the frame as an order and not a trade; type says what happened to it:
    // PLACEMENT, UPDATE or CANCELLATION. The state is that of the call, so callers change the
    // order first.
    message.insert(u"event_type"_s, u"order"_s);
    message.insert(u"type"_s, type);
    sendToUser(message);
}

} // namespace vexlane::fakes
