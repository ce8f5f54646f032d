// Recorded exchange streams replayed through the loopback stream, the stream client's
// decoder and the adapter, compared with the books another client derived from the same
// recordings (tests/data/betfair/recordings).

#include "BetfairStockFixture.h"

#include "base/json/JsonCodec.h"
#include "stock/StockMarket.h"

using namespace vexlane;
using namespace vexlane::test;

namespace {

/// One order as the recorded books list it.
struct RecordedPriceSize {
    Decimal price;
    Decimal size;
};
struct RecordedOrder {
    QString betId;
    QString marketId;
    qint64 selectionId = 0;
    QString side;
    QString status;
    RecordedPriceSize priceSize;
    Decimal sizeMatched;
    Decimal sizeRemaining;
    Decimal sizeCancelled;
    Decimal sizeLapsed;
    Decimal sizeVoided;
};
struct RecordedOrderBook {
    QList<RecordedOrder> currentOrders;
};
/// A race or cricket book: only which market it is about.
struct RecordedOtherBook {
    std::optional<QString> mid;
    std::optional<QString> marketId;
};

void readJson(const JsonIn& in, RecordedPriceSize& r)
{
    in.read("price", r.price);
    in.read("size", r.size);
}
void readJson(const JsonIn& in, RecordedOrder& r)
{
    in.read("betId", r.betId);
    in.read("marketId", r.marketId);
    in.read("selectionId", r.selectionId);
    in.read("side", r.side);
    in.read("status", r.status);
    in.read("priceSize", r.priceSize);
    in.read("sizeMatched", r.sizeMatched);
    in.read("sizeRemaining", r.sizeRemaining);
    in.read("sizeCancelled", r.sizeCancelled);
    in.read("sizeLapsed", r.sizeLapsed);
    in.read("sizeVoided", r.sizeVoided);
}
void readJson(const JsonIn& in, RecordedOrderBook& r)
{
    in.read("currentOrders", r.currentOrders);
}
void readJson(const JsonIn& in, RecordedOtherBook& r)
{
    in.read("mid", r.mid);
    in.read("marketId", r.marketId);
}

template <typename T> QList<T> books(const QString& name)
{
    const JsonOptions options{.component = "recorded books"};
    return *parseJson<QList<T>>(
        QByteArrayView(readFile(testData(u"betfair/recordings/"_qs + name))), options);
}

QList<QByteArray> recording(const QString& name)
{
    QList<QByteArray> lines = readFile(testData(u"betfair/recordings/"_qs + name)).split('\n');
    lines.removeIf([](const QByteArray& line) { return line.trimmed().isEmpty(); });
    return lines;
}

/// The status the books' fields give by the order status rule: working until execution is
/// complete; then matched, voided or cancelled.
StockOrderStatus expectedStatus(const RecordedOrder& o)
{
    if (o.status != u"EXECUTION_COMPLETE")
        return o.sizeMatched > Decimal() ? StockOrderStatus::PartiallyMatched
                                         : StockOrderStatus::Unmatched;
    if (o.sizeMatched > Decimal())
        return StockOrderStatus::Matched;
    if (o.sizeVoided <= Decimal() || o.sizeVoided < o.priceSize.size)
        return StockOrderStatus::Cancelled;
    return StockOrderStatus::Voided;
}

const QByteArray kSentinel = R"({"op":"mcm","pt":1,"mc":[{"id":"9.9","rc":[{"id":1,"ltp":2}]}]})";

class BetfairReplayTest : public BetfairStockFixture {
protected:
    void SetUp() override
    {
        make();
        login();
        QObject::connect(stock.get(), &IStock::priceUpdated,
                         [this](const StockPriceUpdate& u) { prices.append(u); });
        QObject::connect(stock.get(), &IStock::orderUpdated,
                         [this](const StockOrderUpdate& u) { orders.append(u); });
        await(stock->subscribeMarketsAsync({u"1.177596575"_qs}, {}));
    }

    void TearDown() override { stock->dispose(); }

    /// Sends the line, then a marker, and waits for the marker: the line has been handled.
    void replay(const QByteArray& line)
    {
        const qsizetype seen = prices.size();
        stream.sendLine(0, line);
        stream.sendLine(0, kSentinel);
        ASSERT_TRUE(spinUntil([&] { return prices.size() > seen; }));
        ASSERT_EQ(prices.constLast().marketId, u"9.9"_qs);
        prices.removeLast();
    }

    QList<StockPriceUpdate> prices;
    QList<StockOrderUpdate> orders;
};

TEST_F(BetfairReplayTest, OrderRecordingMatchesItsBooks)
{
    const QList<QByteArray> lines = recording(u"ORDER-1.177596575.jsonl"_qs);
    const QList<RecordedOrderBook> expected =
        books<RecordedOrderBook>(u"ORDER-1.177596575-books.json"_qs);
    ASSERT_EQ(lines.size(), expected.size());
    // The latest state of every order the stream reported, as a window holds them.
    QHash<QString, StockOrderUpdate> held;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        SCOPED_TRACE("line " + std::to_string(i + 1));
        replay(lines[i]);
        for (const StockOrderUpdate& u : std::as_const(orders))
            held.insert(u.id, u);
        orders.clear();
        // The last line only says the market closed: the books keep both orders as they
        // were, and so does the model.
        ASSERT_EQ(held.size(), expected[i].currentOrders.size());
        for (const RecordedOrder& o : expected[i].currentOrders) {
            SCOPED_TRACE(o.betId.toStdString());
            ASSERT_TRUE(held.contains(o.betId));
            const StockOrderUpdate& u = held[o.betId];
            EXPECT_EQ(u.marketId, o.marketId);
            EXPECT_EQ(u.runnerId, o.marketId + u'/' + QString::number(o.selectionId));
            EXPECT_EQ(u.side, o.side == u"LAY" ? StockSide::Lay : StockSide::Back);
            EXPECT_EQ(u.price, o.priceSize.price);
            EXPECT_EQ(u.size, o.priceSize.size);
            EXPECT_EQ(u.remaining, o.sizeRemaining);
            EXPECT_EQ(u.status, expectedStatus(o));
            // Nothing was matched, so there is no fill to report.
            EXPECT_EQ(o.sizeMatched, Decimal());
            EXPECT_TRUE(u.fills.isEmpty());
        }
    }
    EXPECT_TRUE(prices.isEmpty());
}

// The race and cricket recordings are other streams ("rcm" race positions, "ccm" cricket
// scores) that come only with subscriptions this system never makes; their books hold race
// positions and scores, no prices. Replayed here they must leave the models alone: the
// adapter raises nothing for them and a market window of their market stays empty. Two race
// lines carry "clk" as a number where the exchange sends text; the decoder drops those lines
// with a warning, which changes nothing for the same reason.
TEST_F(BetfairReplayTest, RaceAndCricketRecordingsLeaveTheModelsAlone)
{
    struct Recording {
        QString lines;
        QString books;
        int dropped; // lines the decoder refuses
    };
    const Recording recordings[] = {
        {u"RACE-1.140075353.jsonl"_qs, u"RACE-1.140075353-books.json"_qs, 2},
        {u"CRICKET-1.179676557.jsonl"_qs, u"CRICKET-1.179676557-books.json"_qs, 0},
    };
    for (const Recording& r : recordings) {
        SCOPED_TRACE(r.lines.toStdString());
        logs.sink().clear();
        const QList<QByteArray> lines = recording(r.lines);
        const QList<RecordedOtherBook> expected = books<RecordedOtherBook>(r.books);
        ASSERT_EQ(lines.size(), expected.size());
        for (qsizetype i = 0; i < lines.size(); ++i) {
            const RecordedOtherBook& book = expected[i];
            StockMarket market;
            market.id = book.mid.value_or(book.marketId.value_or(QString()));
            ASSERT_FALSE(market.id.isEmpty());
            replay(lines[i]);
            for (const StockPriceUpdate& u : std::as_const(prices))
                market.apply(u);
            EXPECT_TRUE(prices.isEmpty());
            EXPECT_TRUE(orders.isEmpty());
            EXPECT_FALSE(market.hasState());
        }
        const QStringList warnings = logs->messages(LogLevel::Warn);
        EXPECT_EQ(warnings.count(), r.dropped) << warnings.join(u'\n').toStdString();
        for (const QString& w : warnings)
            EXPECT_TRUE(w.startsWith(u"Betfair stream sent a line that is not JSON"_qs));
    }
}

} // namespace
