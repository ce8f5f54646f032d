// The Polymarket venue against the real adapter: the wallet signature it demands for
// credentials, books sent whole then changed, orders whose signatures it checks, echoed,
// filled and cancelled, balances and positions that follow, and the redeem of a settled
// position through the relayer.
#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

#include "base/Logger.h"
#include "common/TestSupport.h"
#include "eth/EthCrypto.h"
#include "eth/EthPrivateKey.h"
#include "polymarket/net/PolyAuth.h"
#include "polymarket/net/PolyNetwork.h"
#include "polymarket/net/PolyOrderBuilder.h"
#include "polymarket/net/PolymarketClobClient.h"
#include "polymarket/net/PolymarketJson.h"
#include "fakes/venues/PolymarketVenue.h"
#include "stock/StockMarket.h"
#include "stock/StockRunner.h"

using namespace Qt::StringLiterals;

namespace vexlane {
namespace {

using fakes::PolymarketVenue;
using test::await;
using test::dec;
using test::spinUntil;

// Runs the real PolymarketStock adapter against a fake venue that recovers the signer from each
// signature it gets. Requests go from a test through the adapter to the order book or the relayer,
// and tests compare the answers and streamed updates with the venue's own orders, funds and
// redeems. The adapter speaks in odds and money while the venue keeps prices and shares, so many
// expected values are conversions between the two. Login must come first, since it builds the
// adapter and obtains the credentials that post() also uses. This second key, foreign to the
// account, signs the forged requests.
const QString kOtherKey = u"0x59c6995e998f97a5a0044966f0945389dc9e86dae88c7a8412f4603b6b78690d"_s;

// The adapter is built by login() and not by the constructor, so stock is null until a test logs
// in.
class PolymarketVenueTest : public ::testing::Test {
protected:
    PolymarketVenueTest() { venue.open(); }
    ~PolymarketVenueTest() override
    {
        // A test may end without a login and so without an adapter. Otherwise the adapter has to
        // go before updates, which its handler writes to.
        if (stock)
            stock->dispose();
        stock.reset();
        clock.settle();
    }

    bool login(const QString& key = QString::fromLatin1(PolymarketVenue::kSignerKey))
    {
        // A second login replaces the adapter, so the old one is shut down first.
        if (stock)
            stock->dispose();
        stock = std::make_shared<StockAdapter<PolymarketStock>>(venue.stockOptions(&clock));
        stock->setSandbox(false);
        stock->setCredentials(QString(), key, QString());
        // Connected before the login starts, so no order event can be missed.
        QObject::connect(stock.get(), &IStock::orderUpdated,
                         [this](const StockOrderUpdate& u) { updates.append(u); });
        return await(stock->loginAsync({}));
    }

    // Refers to the venue's own token, so its levels read through here are the current ones.
    const PolymarketVenue::Token& alpha() { return venue.markets()[0].tokens[0]; }

    // Takes decimal odds and a stake in money. The adapter turns them into price and shares: 2.5
    // and 5 become 0.4 and 12.5.
    StockOrderRequest backAlpha(const char* odds, const char* stake)
    {
        StockOrderRequest r;
        r.marketId = PolymarketVenue::moneylineId();
        r.runnerId = alpha().id;
        r.side = StockSide::Back;
        r.price = dec(odds);
        r.size = dec(stake);
        return r;
    }

    /// Posts `body` to the order book with the account's L2 headers, made for `signedBody` (the
    /// body itself when null); the answer's status.
    int post(const QString& path, const QByteArray& body, const QByteArray& signedBody = {})
    {
        // Dereferenced unchecked, so a login must have succeeded before.
        const PolyApiCreds creds = *stock->clobClient()->credentials();
        // The fallback goes by isNull and not isEmpty, so a body given as empty would still be
        // signed as empty.
        const PolyHeaders headers =
            PolyAuth::l2Headers(venue.signer(), creds, QDateTime::currentSecsSinceEpoch(),
                                u"POST", path, signedBody.isNull() ? body : signedBody);
        QNetworkRequest request(venue.clob().baseUrl().resolved(QUrl(path)));
        request.setHeader(QNetworkRequest::ContentTypeHeader, u"application/json"_s);
        for (const auto& [name, value] : headers)
            request.setRawHeader(name.toLatin1(), value.toLatin1());
        return finished(m_http.post(request, body));
    }

    /// Waits for `reply` and gives its status.
    static int finished(QNetworkReply* reply)
    {
        spinUntil([&] { return reply->isFinished(); });
        // A reply without an HTTP answer has no status attribute and gives 0, which matches none
        // of the codes expected here.
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        // The caller of post owns the reply; deleteLater puts the deletion off until control is
        // back in the event loop.
        reply->deleteLater();
        return status;
    }

    QNetworkAccessManager m_http;
    ScopedLogCapture logs{LogLevel::Warn};
    FakeClock clock{QDateTime::currentDateTimeUtc()};
    PolymarketVenue venue;
    std::shared_ptr<PolymarketStock> stock;
    QList<StockOrderUpdate> updates;
};

TEST_F(PolymarketVenueTest, CredentialsGoToTheSignerOfTheWalletSignatureOnly)
{
    const QString signer = EthCrypto::deriveAddress(QString::fromLatin1(PolymarketVenue::kSignerKey));
    ASSERT_TRUE(login());
    // Derive finds no key yet, create makes one; the deposit wallet is the deployed one.
    EXPECT_EQ(venue.signer(), signer);
    EXPECT_EQ(stock->wallet(), venue.wallet());
    EXPECT_EQ(stock->accountKind(), 3);
    EXPECT_EQ(venue.refusedForAuth(), 0);
    const QList<StockBalance> balances = await(stock->getBalancesAsync({}));
    ASSERT_EQ(balances.size(), 1);
    EXPECT_EQ(balances.first().available, dec("1000"));

    // A request whose L1 signature was made by another key than the address it names.
    fakes::FakeHttpServer& clob = venue.clob();
    const qsizetype before = clob.requests().size();
    const EthPrivateKey other(kOtherKey);
    QNetworkRequest forged(clob.baseUrl().resolved(QUrl(u"/auth/api-key"_s)));
    forged.setRawHeader("POLY_ADDRESS", signer.toLatin1());
    // The signature covers the same timestamp and nonce as the headers name, so the signing key is
    // the only thing that does not fit.
    forged.setRawHeader("POLY_SIGNATURE", PolyAuth::signClobAuth(other, 137, 1700000000, 0).toLatin1());
    forged.setRawHeader("POLY_TIMESTAMP", "1700000000");
    forged.setRawHeader("POLY_NONCE", "0");
    EXPECT_EQ(finished(m_http.post(forged, QByteArray())), 401);
    EXPECT_EQ(clob.requests().size(), before + 1);
    EXPECT_EQ(venue.refusedForAuth(), 1);
    // The refused request must not have replaced the signer already on record.
    EXPECT_EQ(venue.signer(), signer);
}

TEST_F(PolymarketVenueTest, TheMarketChannelSendsTheBookThenItsChangesAndTheBookAgainAfterADrop)
{
    ASSERT_TRUE(login());
    const StockMarketPtr market = await(stock->getMarketAsync(PolymarketVenue::moneylineId(), {}));
    ASSERT_NE(market, nullptr);
    ASSERT_EQ(market->runners().size(), 2);
    EXPECT_EQ(market->runners()[0]->title, u"Alpha"_s);
    QObject::connect(stock.get(), &IStock::priceUpdated, market.get(),
                     [&](const StockPriceUpdate& u) { market->apply(u); });
    await(stock->subscribeMarketsAsync({PolymarketVenue::moneylineId()}, {}));
    const StockBook& book = market->runner(alpha().id)->book;
    ASSERT_TRUE(spinUntil([&] { return !book.isEmpty(); }));
    // Bids are the backers' money (one lays there), asks the layers' (one backs there):
    // odds 1/p, money shares × p.
    EXPECT_EQ(book.size(0, dec("2.564103")), dec("39"));
    // 50 shares bid at 0.38: 1 / 0.38 is 2.631579 to six places, and 50 × 0.38 is 19.
    EXPECT_EQ(book.size(0, dec("2.631579")), dec("19"));
    EXPECT_EQ(book.size(1, dec("2.5")), dec("20"));
    EXPECT_EQ(book.size(1, dec("2.439024")), dec("41"));

    // The level removed is named by the book's own price (as the trader days do): the
    // change still says which.
    venue.setLevel(alpha().id, false, alpha().asks.begin()->first, dec("0"));
    // 80 shares at 0.39 take the place of 100, so the money there falls from 39 to 31.2. It is
    // sent after the removal of the lowest ask, so waiting for it covers both.
    venue.setLevel(alpha().id, true, dec("0.39"), dec("80"));
    ASSERT_TRUE(spinUntil([&] { return book.size(0, dec("2.564103")) == dec("31.2"); }));
    EXPECT_EQ(book.size(1, dec("2.5")), Decimal());

    const int connections = venue.marketChannel().connectionCount();
    venue.dropMarketChannel();
    // Not sent on the channel, so the level can only come with the book of a new connection: 1 /
    // 0.45 is 2.222222 and 20 × 0.45 is 9.
    venue.setLevelQuietly(alpha().id, false, dec("0.45"), dec("20"));
    ASSERT_TRUE(spinUntil([&] {
        clock.advance(1000);
        return book.size(1, dec("2.222222")) == dec("9");
    }, 20'000));
    EXPECT_GT(venue.marketChannel().connectionCount(), connections);
}

TEST_F(PolymarketVenueTest, OrdersAreVerifiedEchoedFilledAndCancelled)
{
    ASSERT_TRUE(login());
    await(stock->subscribeMarketsAsync({PolymarketVenue::moneylineId()}, {}));
    // Order events come over the user channel, so an order placed before it is open could lose its
    // echo.
    ASSERT_TRUE(spinUntil([&] { return venue.userChannel().openConnectionCount() == 1; }));

    const StockOrderPtr placed = await(stock->placeOrderAsync(backAlpha("2.5", "5"), {}));
    ASSERT_EQ(venue.orders().size(), 1) << placed->error.toStdString();
    const PolymarketVenue::Order& order = venue.orders().first();
    EXPECT_EQ(placed->id, order.id);
    // The signer is recovered from the order's signature, not taken from what the request claims.
    EXPECT_EQ(order.recoveredSigner, venue.signer());
    EXPECT_EQ(order.tokenId, alpha().id);
    EXPECT_EQ(order.side, u"BUY"_s);
    EXPECT_EQ(order.price, dec("0.4"));
    // The stake of 5 divided by the price of 0.4. The adapter's own order below still shows the
    // stake, 5.
    EXPECT_EQ(order.size, dec("12.5"));
    EXPECT_EQ(placed->size, dec("5"));
    EXPECT_EQ(venue.available(), dec("995"));
    ASSERT_TRUE(spinUntil([&] { return !updates.isEmpty(); }));
    EXPECT_EQ(updates.last().id, placed->id);

    // 5 shares at 0.4: 2 of the 5 staked.
    venue.fill(placed->id, dec("5"));
    ASSERT_TRUE(spinUntil([&] { return !updates.last().fills.isEmpty(); }));
    EXPECT_EQ(updates.last().fills.first().size, dec("2"));
    // Counted in money, 5 - 2. The venue has 7.5 shares left, which at 0.4 are the same 3.
    EXPECT_EQ(updates.last().remaining, dec("3"));
    EXPECT_EQ(updates.last().status, StockOrderStatus::PartiallyMatched);
    const QList<StockPositionPtr> positions = await(stock->getPositionsAsync({}));
    ASSERT_EQ(positions.size(), 1);
    EXPECT_EQ(positions.first()->marketId, PolymarketVenue::moneylineId());
    // Positions count shares, so this 5 is the 5 shares filled and not the stake.
    EXPECT_EQ(positions.first()->size, dec("5"));

    const StockOrderPtr cancelled = await(stock->cancelOrderAsync(placed->id, {}));
    EXPECT_EQ(cancelled->status, StockOrderStatus::Cancelled);
    EXPECT_EQ(venue.cancels(), QStringList{placed->id});
    // The 3 of the unfilled part come back; the 2 paid for the filled shares do not.
    EXPECT_EQ(venue.available(), dec("998"));
    EXPECT_EQ(await(stock->getBalancesAsync({})).value(0).available, dec("998"));

    // The same order signed by another key, sent with the account's own credentials.
    PolyPlaceOrderRequest forged;
    // The amounts are in millionths: 5 in money for 12.5 shares, as in the order placed above.
    // Only the key differs.
    forged.order = PolyOrderBuilder::build(kOtherKey, venue.wallet(), alpha().id, true,
                                           u"5000000"_s, u"12500000"_s, 3, PolyNetwork::mainnet(),
                                           false, QString(u"0x"_s + QString(64, u'0')));
    forged.owner = stock->clobClient()->credentials()->apiKey;
    forged.orderType = u"GTC"_s;
    const QByteArray body = PolymarketJson::write(forged);
    // The HMAC headers fit the body, so the request gets past the account check and is refused for
    // the order's own signature.
    EXPECT_EQ(post(u"/order"_s, body), 400);
    EXPECT_EQ(venue.orders().size(), 1);
    // placements also counts the refused order, while orders holds only those accepted.
    EXPECT_EQ(venue.placements().size(), 2);
    // A body other than the one the request's HMAC signs never reaches the order book.
    EXPECT_EQ(post(u"/order"_s, body, QByteArray("{}")), 401);
    EXPECT_EQ(venue.placements().size(), 2);
    // Only the wrong HMAC counts as an authentication refusal; the order with the foreign
    // signature does not.
    EXPECT_EQ(venue.refusedForAuth(), 1);
}

TEST_F(PolymarketVenueTest, ASettledPositionIsRedeemedThroughTheRelayer)
{
    ASSERT_TRUE(login());
    stock->setRelayerKey(QString::fromLatin1(PolymarketVenue::kRelayerKey));
    PolymarketVenue::Market& totals = venue.markets()[1];
    venue.hold(totals.tokens[0].id, dec("10"), dec("0.6"));
    // Holding shares is not enough: until the market is settled there is nothing to redeem.
    EXPECT_EQ(await(stock->redeemAsync(totals.conditionId, {})).status,
              StockRedeemStatus::NothingToRedeem);
    // Settles on the token held, so each of the 10 shares pays 1.
    venue.settle(totals.conditionId, totals.tokens[0].id);
    const QList<StockPositionPtr> positions = await(stock->getPositionsAsync({}));
    ASSERT_EQ(positions.size(), 1);
    EXPECT_TRUE(positions.first()->isSettled);

    // The adapter follows the transaction every 3 s until the relayer confirms it.
    std::optional<StockRedeem> redeemed;
    std::exception_ptr error;
    bool done = false;
    auto runner =
        test::detail::capture(stock->redeemAsync(totals.conditionId, {}), redeemed, error, done);
    ASSERT_TRUE(spinUntil([&] {
        // One second for each poll, so three polls make up one wait of the adapter.
        clock.advance(1000);
        return done;
    }));
    // Checked before the dereference below, since redeemed holds no value if the task threw.
    ASSERT_FALSE(error);
    const StockRedeem answer = *redeemed;
    EXPECT_EQ(answer.status, StockRedeemStatus::Done) << answer.error.value_or(QString()).toStdString();
    ASSERT_EQ(venue.redeems().size(), 1);
    EXPECT_EQ(venue.redeems().first().conditionId, totals.conditionId);
    EXPECT_EQ(venue.redeems().first().recoveredSigner, venue.signer());
    EXPECT_EQ(venue.redeems().first().paid, dec("10"));
    // 1000 plus the 10 paid out; hold gave the position without charging the wallet.
    EXPECT_EQ(venue.available(), dec("1010"));
}

TEST_F(PolymarketVenueTest, ALostAnswerStillPlacedTheOrder)
{
    ASSERT_TRUE(login());
    venue.faults().loseNext(u"order"_s);
    const StockOrderPtr lost = await(stock->placeOrderAsync(backAlpha("2.5", "5"), {}));
    // The answer was lost after the venue took the order, so the adapter can only say that the
    // outcome is unknown; the open orders then show it under the venue's id.
    EXPECT_EQ(lost->errorCode, StockOrder::kUnknownError);
    ASSERT_EQ(venue.orders().size(), 1);
    const QList<StockOrderPtr> open = await(stock->getOpenOrdersAsync({}));
    ASSERT_EQ(open.size(), 1);
    EXPECT_EQ(open.first()->id, venue.orders().first().id);
}

} // namespace
} // namespace vexlane
