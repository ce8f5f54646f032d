/*
 * Checks placing, cancelling and reading orders over REST, paging through open orders, and turning
 * stream messages into order updates. The main rule under test is what may be claimed about an
 * order: a refusal with BetDEX's code is a refusal, while a broken or unclear answer leaves the
 * outcome unconfirmed. A cancel may need a second request for the order's record to learn how the
 * order ended, and amounts the record cannot prove stay unset. Updates caused by a cancel are
 * posted to the adapter, so tests deliver its posted events before they count what listeners
 * heard.
 */
#include <QCoreApplication>
#include <QUrlQuery>

#include "betdex/stock/BetDexStockTestSupport.h"
#include "stock/StockCancelReading.h"

using namespace vexlane;
using namespace vexlane::betdex;
using namespace vexlane::betdex::test;
namespace vt = vexlane::test;

namespace {

// With a stake of 10 and 4 unmatched, 6 counts as matched. There is no voided stake and no
// keepWhenInPlay, so the fields made from those must stay unset.
constexpr char kOrderJson[] =
    R"({"id":"ord-1","market":{"_ref":"markets","_ids":["mkt-1"]},"walletId":"wal-1",)"
    R"("side":"Against","outcomeId":"out-1","outcomeTitle":"Arsenal","price":2.5,"stake":10,)"
    R"("stakeUnmatched":4,"createdAt":"2024-03-02T19:45:00Z","status":"PartiallyMatched"})";

// Single orders also come wrapped in an "orders" array, so placing, cancelling and reading one can
// all share this answer.
FakeHttpResponse orderAnswer(const QByteArray& order = kOrderJson)
{
    return FakeHttpResponse::json(R"({"orders":[)" + order + "]}");
}

StockOrderRequest request(StockSide side = StockSide::Back)
{
    StockOrderRequest r;
    r.marketId = u"mkt-1"_qs;
    r.runnerId = u"out-1"_qs;
    r.side = side;
    r.price = dec("2.5");
    r.size = dec("10");
    return r;
}

class BetDexStockOrdersTest : public BetDexStockFixture {
protected:
    StockOrderPtr place(const StockOrderRequest& r)
    {
        return vt::await(stock->placeOrderAsync(r, {}));
    }
};

TEST_F(BetDexStockOrdersTest, PlacingPostsTheRequestUnchanged)
{
    struct Case {
        const char* name;
        StockOrderRequest request;
        const char* body;
    };
    // Sets each optional field away from its default. The size 2.50 has a trailing zero, which
    // shows that the decimal is sent with its digits as given.
    StockOrderRequest layAll = request(StockSide::Lay);
    layAll.keepInPlay = true;
    layAll.cancelUnmatched = true;
    layAll.reference = u"ref-7"_qs;
    layAll.price = dec("1.01");
    layAll.size = dec("2.50");
    // Bodies are compared byte for byte, so the order of the fields counts as well. Back is sent
    // as "For" and Lay as "Against", cancelUnmatched picks the matchBehavior, and an unset
    // reference is left out rather than sent empty.
    const Case cases[] = {
        {"BackBothFlagsOff", request(),
         R"({"walletId":"wal-1","marketId":"mkt-1","side":"For","outcomeId":"out-1",)"
         R"("price":2.5,"stake":10,"keepWhenInPlay":false,"matchBehavior":"RetainUnmatched"})"},
        {"LayWithFlagsAndReference", layAll,
         R"({"walletId":"wal-1","marketId":"mkt-1","side":"Against","outcomeId":"out-1",)"
         R"("price":1.01,"stake":2.50,"keepWhenInPlay":true,"matchBehavior":"CancelUnmatched",)"
         R"("reference":"ref-7"})"},
    };
    login("T1");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        http.enqueue(kPost, u"/orders"_qs, orderAnswer());
        const StockOrderPtr order = place(c.request);
        ASSERT_TRUE(order);
        EXPECT_EQ(order->id, u"ord-1"_qs);
        // The answer does not repeat the flag: the order holds the one it was sent with.
        EXPECT_EQ(order->keepInPlay, std::optional<bool>(c.request.keepInPlay));
        const FakeHttpRequest& sent = http.requests().constLast();
        EXPECT_EQ(sent.body, QByteArray(c.body));
        // The token that login() was given has to travel with the order.
        EXPECT_EQ(sent.header("Authorization"), "Bearer T1");
    }
    // One that does repeat it is believed over the request.
    http.enqueue(kPost, u"/orders"_qs,
                 orderAnswer(R"({"id":"ord-1","status":"Unmatched","stake":10,"stakeUnmatched":10,)"
                             R"("keepWhenInPlay":false,"market":{"_ids":["mkt-1"]}})"));
    EXPECT_EQ(place(layAll)->keepInPlay, std::optional<bool>(false));
}

TEST_F(BetDexStockOrdersTest, RefusalsAndUncertainAnswersBecomeFailedOrders)
{
    struct Case {
        const char* name;
        FakeHttpResponse answer;
        const char* code;
        const char* error; // nullptr: only checked to be non-empty
    };
    // The 400 with a title keeps its code. For the 500 and 502 answers the code moves into the
    // error text and errorCode becomes UNKNOWN, since the order may have been placed all the same.
    // Answers with status 200 fail too when they hold no order, cannot be decoded or give no
    // status that is known.
    const Case cases[] = {
        {"RefusedWithCode",
         FakeHttpResponse::json(
             R"({"title":"InsufficientFunds","details":["stake above balance"]})", 400),
         "InsufficientFunds", "InsufficientFunds: stake above balance"},
        {"RefusedWithoutCode", FakeHttpResponse::text("gateway trouble", 502), "UNKNOWN", nullptr},
        {"SuccessWithoutOrder", FakeHttpResponse::json(R"({"orders":[]})"), "UNKNOWN",
         "No order in response"},
        // The order may exist although a gateway answered for BetDEX: never a refusal.
        {"BadGatewayWithACode",
         FakeHttpResponse::json(R"({"title":"BadGateway","details":["upstream reset"]})", 502),
         "UNKNOWN", "BadGateway: upstream reset"},
        {"ServerErrorWithACode",
         FakeHttpResponse::json(R"({"errorCode":"INTERNAL","errorMessage":"try later"})", 500),
         "UNKNOWN", "INTERNAL: try later"},
        {"ConnectionBrokenAfterTheRequest", FakeHttpResponse::drop(), "UNKNOWN", nullptr},
        // An order whose status is missing or unknown may rest, be matched or be gone.
        {"StatusUnknown",
         orderAnswer(R"({"id":"ord-1","market":{"_ids":["mkt-1"]},"outcomeId":"out-1",)"
                     R"("price":2.5,"stake":10,"stakeUnmatched":10,"status":"Settling"})"),
         "UNKNOWN", nullptr},
        {"NoStatus",
         orderAnswer(R"({"id":"ord-1","market":{"_ids":["mkt-1"]},"outcomeId":"out-1",)"
                     R"("price":2.5,"stake":10,"stakeUnmatched":10})"),
         "UNKNOWN", "BetDEX answered order ord-1 without a status."},
        {"BodyThatDoesNotDecode", FakeHttpResponse::json(R"({"orders":[{"id":)"), "UNKNOWN",
         nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        http.enqueue(kPost, u"/orders"_qs, c.answer);
        const StockOrderPtr order = place(request());
        ASSERT_TRUE(order);
        // A failed placement comes back as a plain order and not as a BetDexOrder, so a cast tells
        // the two apart.
        EXPECT_FALSE(std::dynamic_pointer_cast<BetDexOrder>(order));
        EXPECT_EQ(order->status, StockOrderStatus::Failed);
        // The id stays empty even where the answer named ord-1, as in the two status cases; there
        // the order is not presented as one known to exist.
        EXPECT_EQ(order->id, QString());
        EXPECT_EQ(order->errorCode, QString::fromUtf8(c.code));
        if (c.error)
            EXPECT_EQ(order->error, QString::fromUtf8(c.error));
        else
            EXPECT_FALSE(order->error.isEmpty());
    }
}

TEST_F(BetDexStockOrdersTest, CancelAndReadOneMapTheOrderWithoutTitles)
{
    // The cancel took the whole stake: 10 voided gives closed 10, and 10 - 0 - 10 leaves matched
    // 0.
    http.enqueue(kPost, u"/orders/ord-1/cancel"_qs,
                 orderAnswer(R"({"id":"ord-1","status":"Cancelled","stake":10,"stakeUnmatched":0,)"
                             R"("stakeVoided":10,"market":{"_ids":["mkt-1"]}})"));
    const StockOrderPtr cancelled = vt::await(stock->cancelOrderAsync(u"ord-1"_qs, {}));
    ASSERT_TRUE(cancelled);
    // The order is named in the path, and the POST is sent with an empty body.
    EXPECT_EQ(http.requests().constLast().body, QByteArray());
    EXPECT_EQ(cancelled->status, StockOrderStatus::Cancelled);
    EXPECT_EQ(cancelled->marketId, u"mkt-1"_qs);
    EXPECT_EQ(cancelled->matched, dec("0"));
    EXPECT_EQ(cancelled->closed, dec("10"));
    // The answer carries no market list, so there is no title to fill in.
    EXPECT_EQ(cancelled->marketTitle, QString());

    // Every window hears of a cancel's answer, as the stream tells it, once the caller has
    // the answer: one without its outcome (above) names no card and is not told.
    QList<StockOrderUpdate> told;
    // This listener stays connected to the end of the test, and the refusal cases below rely on
    // the count staying at 1.
    QObject::connect(stock.get(), &IStock::orderUpdated,
                     [&](const StockOrderUpdate& u) { told.append(u); });
    http.enqueue(kPost, u"/orders/ord-2/cancel"_qs,
                 orderAnswer(R"({"id":"ord-2","status":"Cancelled","stake":10,"stakeUnmatched":0,)"
                             R"("stakeVoided":10,"outcomeId":"out-1","side":"Against","price":2.5,)"
                             R"("keepWhenInPlay":true,"market":{"_ids":["mkt-1"]}})"));
    // The caller has the answer before anyone hears of it: it reads the order as the
    // stream left it, whatever the answer counts that the stream has not told yet.
    qsizetype toldOnAnswer = -1;
    // The coroutine uses the captures of this lambda object after it is suspended, so the lambda
    // needs a name and must outlive the awaited task; a temporary would leave dangling references.
    const auto cancelling = [&]() -> QCoro::Task<StockOrderPtr> {
        StockOrderPtr answered = co_await stock->cancelOrderAsync(u"ord-2"_qs, {});
        // Taken as soon as the caller resumes, before control goes back to the event loop, so it
        // shows whether listeners were told too early.
        toldOnAnswer = told.size();
        co_return answered;
    };
    EXPECT_EQ(vt::await(cancelling())->keepInPlay, std::optional<bool>(true));
    EXPECT_EQ(toldOnAnswer, 0);
    // Delivers the call queued on the adapter now. Without it the update would still be waiting
    // and the count below would be 0.
    QCoreApplication::sendPostedEvents(stock.get(), QEvent::MetaCall);
    ASSERT_EQ(told.size(), 1);
    EXPECT_EQ(told[0].id, u"ord-2"_qs);
    EXPECT_EQ(told[0].marketId, u"mkt-1"_qs);
    EXPECT_EQ(told[0].runnerId, u"out-1"_qs);
    EXPECT_EQ(told[0].side, StockSide::Lay);
    EXPECT_EQ(told[0].status, StockOrderStatus::Cancelled);
    EXPECT_EQ(told[0].remaining, dec("0"));
    EXPECT_EQ(told[0].keepInPlay, std::optional<bool>(true));
    // An order with nothing left to cancel, or none at all, had left the book before the
    // cancel came: it took nothing, the order's record tells how it ended, and nothing is
    // told. Said gone yet reading as working, and any other refusal, is a refusal.
    const QByteArray notCancellable = R"({"title":"OrderNotCancellable"})";
    // Each row gives the cancel's answer, the record read afterwards and what may be said of the
    // order. Matched is the stake less the open and voided parts: 10 - 0 - 6 gives 4 for the part
    // match, and 10 - 0 - 4 gives 6 for the won bet. A lost bet with all 10 voided would come to
    // 0, which contradicts its status, so the amount stays unset. Closed is 0 for orders already
    // gone, since this cancel took nothing.
    const struct {
        const char* name;
        QByteArray body;
        int status;
        std::optional<FakeHttpResponse> read; // none: not read
        StockOrderStatus expected;
        std::optional<const char*> matched;
        std::optional<const char*> closed;
    } refusals[] = {
        {"matched in full", notCancellable, 400,
         orderAnswer(R"({"id":"ord-3","status":"Matched","stake":10,"stakeUnmatched":0,)"
                     R"("market":{"_ids":["mkt-1"]}})"),
         StockOrderStatus::Matched, "10", "0"},
        {"matched in part, then voided", notCancellable, 400,
         orderAnswer(R"({"id":"ord-3","status":"Matched","stake":10,"stakeUnmatched":0,)"
                     R"("stakeVoided":6,"market":{"_ids":["mkt-1"]}})"),
         StockOrderStatus::Matched, "4", "0"},
        // Settled before the cancel came: a won or lost bet had matched; a voided one had
        // where its stakes show a match. Stakes that show none leave the match unsaid.
        {"settled as won after a part matched", notCancellable, 400,
         orderAnswer(R"({"id":"ord-3","status":"Won","stake":10,"stakeUnmatched":0,)"
                     R"("stakeVoided":4,"market":{"_ids":["mkt-1"]}})"),
         StockOrderStatus::Matched, "6", "0"},
        {"settled as lost, its stakes all voided", notCancellable, 400,
         orderAnswer(R"({"id":"ord-3","status":"Lost","stake":10,"stakeUnmatched":0,)"
                     R"("stakeVoided":10,"market":{"_ids":["mkt-1"]}})"),
         StockOrderStatus::Matched, std::nullopt, "0"},
        {"settled as won, without its open stake", notCancellable, 400,
         orderAnswer(R"({"id":"ord-3","status":"Won","stake":10,"market":{"_ids":["mkt-1"]}})"),
         StockOrderStatus::Matched, std::nullopt, "0"},
        {"voided at settlement after a part matched", notCancellable, 400,
         orderAnswer(R"({"id":"ord-3","status":"Voided","stake":10,"stakeUnmatched":0,)"
                     R"("stakeVoided":4,"market":{"_ids":["mkt-1"]}})"),
         StockOrderStatus::Matched, "6", "0"},
        {"voided in full", notCancellable, 400,
         orderAnswer(R"({"id":"ord-3","status":"Voided","stake":10,"stakeUnmatched":0,)"
                     R"("stakeVoided":10,"market":{"_ids":["mkt-1"]}})"),
         StockOrderStatus::Cancelled, std::nullopt, "0"},
        {"cancelled elsewhere, not read", notCancellable, 400,
         FakeHttpResponse::text(QByteArray(), 503), StockOrderStatus::Cancelled, std::nullopt, "0"},
        {"no such order", R"({"title":"Gone"})", 404,
         FakeHttpResponse::text(R"({"title":"Gone"})", 404), StockOrderStatus::Cancelled,
         std::nullopt, "0"},
        {"said gone, yet working", notCancellable, 400,
         orderAnswer(R"({"id":"ord-3","status":"Unmatched","stake":10,"stakeUnmatched":10,)"
                     R"("market":{"_ids":["mkt-1"]}})"),
         StockOrderStatus::Failed, std::nullopt, std::nullopt},
        {"refused", R"({"title":"MarketSuspended"})", 400, std::nullopt, StockOrderStatus::Failed,
         std::nullopt, std::nullopt},
        {"answer lost", "", 502, std::nullopt, StockOrderStatus::Failed, std::nullopt,
         std::nullopt},
    };
    for (const auto& r : refusals) {
        SCOPED_TRACE(r.name);
        http.enqueue(kPost, u"/orders/ord-3/cancel"_qs, FakeHttpResponse::text(r.body, r.status));
        // Rows without a record queue no answer for it, and the request count below proves that
        // none was asked for.
        if (r.read)
            http.enqueue(kGet, u"/orders/ord-3"_qs, *r.read);
        const qsizetype before = http.requests().size();
        const StockOrderPtr answer = vt::await(stock->cancelOrderAsync(u"ord-3"_qs, {}));
        // One request for the cancel and one for the record. The record is asked for after
        // OrderNotCancellable or a 404, and not after another refusal or a lost answer.
        EXPECT_EQ(http.requests().size() - before, r.read ? 2 : 1);
        EXPECT_EQ(answer->status, r.expected);
        // Whether a value is set is checked apart from the value, since an unknown amount must
        // stay unset and not turn into 0.
        EXPECT_EQ(answer->matched.has_value(), r.matched.has_value());
        if (r.matched) {
            EXPECT_EQ(answer->matched, dec(*r.matched));
        }
        EXPECT_EQ(answer->closed.has_value(), r.closed.has_value());
        if (r.closed) {
            EXPECT_EQ(answer->closed, dec(*r.closed));
        }
        if (r.expected == StockOrderStatus::Failed) {
            EXPECT_FALSE(answer->errorCode.isEmpty());
        } else {
            // The id has to be there even when the record could not be read, so it cannot depend
            // on that answer.
            EXPECT_EQ(answer->id, u"ord-3"_qs);
            EXPECT_EQ(answer->errorCode, QString());
            EXPECT_EQ(answer->remaining, dec("0"));
        }
        QCoreApplication::sendPostedEvents(stock.get(), QEvent::MetaCall);
        // Still just the update for ord-2: an order that was gone before the cancel causes no
        // news, and neither does a refusal.
        EXPECT_EQ(told.size(), 1);
    }

    http.enqueue(kGet, u"/orders/ord-1"_qs, orderAnswer());
    // The cast must succeed here, since an order that was really read is a BetDexOrder, unlike the
    // failed ones above.
    const auto read =
        std::dynamic_pointer_cast<BetDexOrder>(vt::await(stock->getOrderAsync(u"ord-1"_qs, {})));
    ASSERT_TRUE(read);
    EXPECT_EQ(read->id, u"ord-1"_qs);
    EXPECT_EQ(read->marketId, u"mkt-1"_qs);
    EXPECT_EQ(read->runnerId, u"out-1"_qs);
    EXPECT_EQ(read->runnerTitle, u"Arsenal"_qs);
    EXPECT_EQ(read->status, StockOrderStatus::PartiallyMatched);
    EXPECT_EQ(read->side, StockSide::Lay);
    EXPECT_EQ(read->placedAt, QDateTime(QDate(2024, 3, 2), QTime(19, 45), Qt::UTC));
    EXPECT_EQ(read->price, dec("2.5"));
    EXPECT_EQ(read->size, dec("10"));
    // Worked out from the stakes: 10 less the 4 still unmatched.
    EXPECT_EQ(read->matched, dec("6"));
    EXPECT_EQ(read->remaining, dec("4"));
    // The record has no voided stake, and that is kept as unknown instead of 0.
    EXPECT_FALSE(read->closed);
    EXPECT_FALSE(read->keepInPlay); // the record does not say
    EXPECT_FALSE(read->sportId);
    EXPECT_EQ(read->marketTitle, QString());

    // A 404 is an answer about the order and comes back as an order with an empty id and BetDEX's
    // code, so no exception is thrown for it.
    http.enqueue(kGet, u"/orders/lost"_qs, FakeHttpResponse::json(R"({"title":"NotFound"})", 404));
    const StockOrderPtr missing = vt::await(stock->getOrderAsync(u"lost"_qs, {}));
    EXPECT_EQ(missing->id, QString());
    EXPECT_EQ(missing->errorCode, u"NotFound"_qs);
    // A failed read is no answer about the order.
    http.enqueue(kGet, u"/orders/ord-1"_qs, FakeHttpResponse::json(R"({"title":"Busy"})", 503));
    EXPECT_THROW(vt::await(stock->getOrderAsync(u"ord-1"_qs, {})), InvalidOperationException);
}

TEST_F(BetDexStockOrdersTest, OrderOperationsNeverThrowForAnAnswer)
{
    // Only a refusal that names BetDEX's code is one; any other failure, and an answer that
    // names no order, may follow a cancel or placement the venue carried out.
    using Outcome = StockCancelReading::Outcome;
    // Each answer is used twice, for a cancel and for a placement, and both must give the same
    // code. Only the 400 with a title reads as refused. The 409 with an empty object has a client
    // error status but names no code, so it stays unconfirmed like the 200 answers without an
    // order.
    const struct {
        const char* name;
        FakeHttpResponse answer;
        const char* code;
        Outcome reading;
    } cases[] = {
        {"refused without a code", FakeHttpResponse::text("bad request", 400), "UNKNOWN",
         Outcome::Unconfirmed},
        {"refused with an error body that names no code", FakeHttpResponse::json("{}", 409),
         "UNKNOWN", Outcome::Unconfirmed},
        {"refused with a code", FakeHttpResponse::json(R"({"title":"MarketSuspended"})", 400),
         "MarketSuspended", Outcome::Refused},
        {"answered 200 naming no order", FakeHttpResponse::json(R"({"orders":[]})"), "UNKNOWN",
         Outcome::Unconfirmed},
        {"answered 200 with a null order", FakeHttpResponse::json(R"({"orders":[null]})"),
         "UNKNOWN", Outcome::Unconfirmed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        http.enqueue(kPost, u"/orders/ord-5/cancel"_qs, c.answer);
        const qsizetype before = http.requests().size();
        StockOrderPtr cancelled;
        // The await runs inside the macro, so the variable is declared outside it to be usable
        // afterwards.
        EXPECT_NO_THROW(cancelled = vt::await(stock->cancelOrderAsync(u"ord-5"_qs, {})));
        ASSERT_TRUE(cancelled);
        // None of these answers says that the order is gone, so the record is not read and the
        // cancel remains the only request.
        EXPECT_EQ(http.requests().size(), before + 1);
        EXPECT_EQ(http.requests().constLast().path, u"/orders/ord-5/cancel"_qs);
        EXPECT_EQ(cancelled->status, StockOrderStatus::Failed);
        EXPECT_EQ(cancelled->errorCode, QString::fromUtf8(c.code));
        EXPECT_FALSE(cancelled->error.isEmpty());
        // The reading is made from the returned order alone, so its status, code and error have to
        // carry enough to tell a refusal from an unknown outcome.
        EXPECT_EQ(StockCancelReading::of(cancelled).outcome, c.reading);

        http.enqueue(kPost, u"/orders"_qs, c.answer);
        StockOrderPtr placed;
        EXPECT_NO_THROW(placed = place(request()));
        ASSERT_TRUE(placed);
        EXPECT_EQ(placed->status, StockOrderStatus::Failed);
        EXPECT_EQ(placed->errorCode, QString::fromUtf8(c.code));
    }
}

TEST_F(BetDexStockOrdersTest, ACancelAnsweredBeforeTheStakeIsVoidedIsReadForWhatItTook)
{
    // BetDEX took the cancel but answered with the order still working: it no longer works
    // all the same, and what the cancel took is the record's voided stake once the record
    // has caught up; until then it is not known. Only a record read is told to listeners.
    const QByteArray working =
        R"({"id":"ord-4","status":"Unmatched","stake":10,"stakeUnmatched":10,)"
        R"("outcomeId":"out-1","price":2.5,"market":{"_ids":["mkt-1"]}})";
    // Here 6 of the 10 are still open, so 4 had matched when the cancel was answered. That much is
    // known even if the record cannot be read.
    const QByteArray partly =
        R"({"id":"ord-4","status":"PartiallyMatched","stake":10,"stakeUnmatched":6,)"
        R"("outcomeId":"out-1","price":2.5,"market":{"_ids":["mkt-1"]}})";
    const FakeHttpResponse voided =
        orderAnswer(R"({"id":"ord-4","status":"Cancelled","stake":10,"stakeUnmatched":0,)"
                    R"("stakeVoided":10,"outcomeId":"out-1","price":2.5,)"
                    R"("market":{"_ids":["mkt-1"]}})");
    // Closed is what this cancel took, which may be less than the record's voided stake. In the
    // last row the record voids all 10, but 4 had matched in the cancel's answer, so the cancel
    // took 6. Without a record that has caught up, closed stays unset, and the told count stays 0.
    const struct {
        const char* name;
        QByteArray answered;
        FakeHttpResponse read;
        StockOrderStatus status;
        std::optional<const char*> matched;
        std::optional<const char*> closed;
        qsizetype told;
    } cases[] = {
        {"the record caught up", working, voided, StockOrderStatus::Cancelled, "0", "10", 1},
        {"the record cannot be read", working, FakeHttpResponse::text(QByteArray(), 503),
         StockOrderStatus::Cancelled, std::nullopt, std::nullopt, 0},
        {"the record still works", working, orderAnswer(working), StockOrderStatus::Cancelled,
         std::nullopt, std::nullopt, 0},
        {"matched in part, the record cannot be read", partly,
         FakeHttpResponse::text(QByteArray(), 503), StockOrderStatus::Matched, "4", std::nullopt,
         0},
        // The market was voided before the read: the record voids the matched 4 as well, of
        // which the cancel took nothing.
        {"matched in part, the market voided since", partly,
         orderAnswer(R"({"id":"ord-4","status":"Voided","stake":10,"stakeUnmatched":0,)"
                     R"("stakeVoided":10,"outcomeId":"out-1","price":2.5,)"
                     R"("market":{"_ids":["mkt-1"]}})"),
         StockOrderStatus::Cancelled, std::nullopt, "6", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QList<StockOrderUpdate> told;
        // Connected anew for each case, because the list it fills lives for one pass of the loop.
        const QMetaObject::Connection listening = QObject::connect(
            stock.get(), &IStock::orderUpdated, [&](const StockOrderUpdate& u) { told.append(u); });
        http.enqueue(kPost, u"/orders/ord-4/cancel"_qs, orderAnswer(c.answered));
        // The cancel's answer still shows a working order, and that is what leads to this second
        // request.
        http.enqueue(kGet, u"/orders/ord-4"_qs, c.read);
        const StockOrderPtr answer = vt::await(stock->cancelOrderAsync(u"ord-4"_qs, {}));
        // Has to come before the disconnect; an update delivered after it would reach no listener
        // and the count would be wrong.
        QCoreApplication::sendPostedEvents(stock.get(), QEvent::MetaCall);
        QObject::disconnect(listening);
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->id, u"ord-4"_qs);
        EXPECT_EQ(answer->status, c.status);
        EXPECT_EQ(answer->errorCode, QString());
        // Zero even where the record still shows 10 open, because the cancel was accepted.
        EXPECT_EQ(answer->remaining, dec("0"));
        EXPECT_EQ(answer->matched.has_value(), c.matched.has_value());
        if (c.matched) {
            EXPECT_EQ(answer->matched, dec(*c.matched));
        }
        EXPECT_EQ(answer->closed.has_value(), c.closed.has_value());
        if (c.closed) {
            EXPECT_EQ(answer->closed, dec(*c.closed));
        }
        EXPECT_EQ(told.size(), c.told);
        // An update with a resting status would bring the cancelled order back to life for its
        // listeners.
        for (const StockOrderUpdate& update : told)
            EXPECT_FALSE(isResting(update.status));
    }
}

// ---- open orders ----

class BetDexOpenOrdersTest : public BetDexStockFixture {
protected:
    /// Answers each page with two orders (one without id) and the given page count.
    void servePages(std::optional<int> totalPages, int failOnPage = -1)
    {
        // Captures by value, since the handler runs long after this call and its parameters are
        // gone.
        http.on(kGet, u"/orders"_qs, [=](const FakeHttpRequest& r) {
            const int page = r.query.queryItemValue(u"page"_qs).toInt();
            if (page == failOnPage)
                return FakeHttpResponse::json(R"({"title":"Throttled"})", 429);
            const QByteArray p = QByteArray::number(page);
            // Without a page count the whole _meta object is left out, not just the number.
            QByteArray meta;
            if (totalPages)
                meta = R"("_meta":{"_page":{"_pageNumber":)" + p + R"(,"_totalPages":)" +
                       QByteArray::number(*totalPages) + "}},";
            // Of the three entries in the list, one without an id and one null, a single order is
            // usable, so the number of orders returned equals the number of pages read. The titles
            // have to be joined through the lists beside it: order to market, event, event group
            // and subcategory.
            return FakeHttpResponse::json(
                "{" + meta + R"("orders":[{"id":"o)" + p + R"(","market":{"_ids":["mkt-)" + p +
                R"("]},"status":"Unmatched"},)"
                R"({"market":{"_ids":["mkt-1"]}},null],)"
                R"("markets":[{"id":"mkt-)" +
                p + R"(","name":"Match Odds )" + p +
                R"(","event":{"_ids":["evt-1"]}}],)"
                R"("events":[{"id":"evt-1","name":"Arsenal v Chelsea",)"
                R"("eventGroup":{"_ids":["grp-1"]}}],)"
                R"("eventGroups":[{"id":"grp-1","subcategory":{"_ids":["FOOTBALL"]}}],)"
                R"("subcategories":[{"id":"FOOTBALL","name":"Football"}]})");
        });
    }

    QList<QByteArray> queries() const
    {
        QList<QByteArray> out;
        // Other requests the adapter may have sent are passed over, so the lists compared below
        // hold order pages and nothing else.
        for (const FakeHttpRequest& r : http.requests())
            if (r.path == u"/orders"_qs)
                out << r.rawQuery;
        return out;
    }

    static QByteArray query(int page)
    {
        // The raw text is compared, so the order of the parameters matters, and so does repeating
        // "statuses" once for each open status.
        return "walletIds=wal-1&statuses=Pending&statuses=Unmatched&statuses=PartiallyMatched"
               "&size=200&page=" +
               QByteArray::number(page);
    }
};

TEST_F(BetDexOpenOrdersTest, PagesFollowTheAnswersPageCount)
{
    servePages(3);
    const QList<StockOrderPtr> orders = vt::await(stock->getOpenOrdersAsync({}));
    // Pages are numbered from 0, so a count of 3 ends with page 2 and page 3 is not asked for.
    EXPECT_EQ(queries(), QList<QByteArray>({query(0), query(1), query(2)}));
    ASSERT_EQ(orders.size(), 3);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const auto order = std::dynamic_pointer_cast<BetDexOrder>(orders[i]);
        ASSERT_TRUE(order);
        // The id carries the page number, which shows that the pages are joined in the order they
        // were read.
        EXPECT_EQ(order->id, u"o%1"_qs.arg(i));
        EXPECT_EQ(order->marketTitle, u"Match Odds %1"_qs.arg(i));
        EXPECT_EQ(order->eventTitle, u"Arsenal v Chelsea"_qs);
        EXPECT_EQ(order->sportId, u"FOOTBALL"_qs);
        EXPECT_EQ(order->sportName, u"Football"_qs);
        EXPECT_EQ(order->status, StockOrderStatus::Unmatched);
    }
}

TEST_F(BetDexOpenOrdersTest, WithoutPageCountOnePage)
{
    servePages(std::nullopt);
    // With no count to go by, the first page is taken as the whole answer.
    EXPECT_EQ(vt::await(stock->getOpenOrdersAsync({})).size(), 1);
    EXPECT_EQ(queries(), QList<QByteArray>({query(0)}));
}

TEST_F(BetDexOpenOrdersTest, AtMostTwentyPages)
{
    servePages(50);
    // The answers announce 50 pages, but reading stops after 20, the last being page 19. The
    // orders read so far are returned and the cut is not an error.
    EXPECT_EQ(vt::await(stock->getOpenOrdersAsync({})).size(), 20);
    EXPECT_EQ(queries().size(), 20);
    EXPECT_EQ(queries().constLast(), query(19));
}

TEST_F(BetDexOpenOrdersTest, AFailedPageThrowsAndReturnsNothing)
{
    servePages(3, /*failOnPage=*/1);
    try {
        vt::await(stock->getOpenOrdersAsync({}));
        FAIL() << "a failed page did not throw";
    } catch (const InvalidOperationException& e) {
        EXPECT_EQ(e.message(), u"Throttled"_qs);
    }
    // Page 0 was read and page 1 failed, so page 2 is not requested and the order from page 0 is
    // given up with the exception.
    EXPECT_EQ(queries().size(), 2);

    // These queued answers are used ahead of the standing handler. An object without "orders"
    // counts as an empty list, whereas the JSON null decodes to no data at all and has to throw.
    http.enqueue(kGet, u"/orders"_qs, FakeHttpResponse::json("{}"));
    http.enqueue(kGet, u"/orders"_qs, FakeHttpResponse::json("null"));
    auto fresh = makeStock(ws.url().toString());
    fresh->setCredentials(u"app-1"_qs, u"k"_qs, u"wal-1"_qs);
    EXPECT_EQ(vt::await(fresh->getOpenOrdersAsync({})).size(), 0);
    try {
        vt::await(fresh->getOpenOrdersAsync({}));
        FAIL() << "an answer without data did not throw";
    } catch (const InvalidOperationException& e) {
        EXPECT_FALSE(e.message().isEmpty());
    }
    // This adapter is local to the test, which therefore disposes it itself.
    fresh->dispose();
}

// ---- stream order updates ----

TEST_F(BetDexStockOrdersTest, StreamOrderMessagesForTheWalletBecomeOrderUpdates)
{
    QList<StockOrderUpdate> updates;
    QObject::connect(stock.get(), &IStock::orderUpdated,
                     [&](const StockOrderUpdate& u) { updates << u; });
    stock->streamClient()->route(vt::readFile(vt::testData(u"betdex/stream/order.json"_qs)));
    ASSERT_EQ(updates.size(), 1);
    // Refers into the list that the loop below clears, so it must not be used once the loop has
    // begun.
    const StockOrderUpdate& u = updates[0];
    EXPECT_EQ(u.id, u"ord-5501"_qs);
    EXPECT_EQ(u.marketId, u"mkt-301"_qs);
    // The stream's outcome is passed on as it came when no market read names it otherwise.
    EXPECT_EQ(u.runnerId, u"out-1"_qs);
    EXPECT_EQ(u.side, StockSide::Back);
    EXPECT_EQ(u.status, StockOrderStatus::PartiallyMatched);
    EXPECT_EQ(u.price, dec("2.5"));
    EXPECT_EQ(u.size, dec("10"));
    EXPECT_EQ(u.remaining, dec("4"));
    ASSERT_EQ(u.fills.size(), 1);
    EXPECT_EQ(u.fills[0].id, u"trd-1"_qs);
    EXPECT_EQ(u.fills[0].price, dec("2.5"));
    // Agrees with the amounts above: of a size of 10, 4 remain and 6 are filled.
    EXPECT_EQ(u.fills[0].size, dec("6"));
    EXPECT_EQ(u.fills[0].time, QDateTime(QDate(2024, 3, 2), QTime(19, 45, 3), Qt::UTC));
    EXPECT_TRUE(u.fills[0].feeKnown);
    EXPECT_FALSE(u.fills[0].isMaker);
    EXPECT_FALSE(u.fills[0].side);

    struct Case {
        const char* name;
        const char* frame;
        std::optional<StockOrderStatus> status; // nullopt: dropped
        qsizetype fills;
    };
    // The wallet is compared without regard to letter case, and a frame without a wallet or an
    // order id is dropped. A status may come in any case or as number text. An unknown or missing
    // status reads as Unmatched here, while the answer to a placement treats the same thing as
    // failed. A trade without an id is left out of the fills, but the update still goes out.
    const Case cases[] = {
        {"WalletInOtherCase", R"({"orderId":"o","walletId":"WAL-1","status":"Matched"})",
         StockOrderStatus::Matched, 0},
        {"OtherWallet", R"({"orderId":"o","walletId":"wal-2","status":"Matched"})", std::nullopt,
         0},
        {"NoWallet", R"({"orderId":"o","status":"Matched"})", std::nullopt, 0},
        {"NoOrderId", R"({"orderId":null,"walletId":"wal-1"})", std::nullopt, 0},
        {"StatusInLowerCase", R"({"orderId":"o","walletId":"wal-1","status":"partiallymatched"})",
         StockOrderStatus::PartiallyMatched, 0},
        {"StatusNumber", R"({"orderId":"o","walletId":"wal-1","status":"4"})",
         StockOrderStatus::Cancelled, 0},
        {"UnknownStatus", R"({"orderId":"o","walletId":"wal-1","status":"Settling"})",
         StockOrderStatus::Unmatched, 0},
        {"NoStatus", R"({"orderId":"o","walletId":"wal-1"})", StockOrderStatus::Unmatched, 0},
        {"LegWithoutTradeId",
         R"({"orderId":"o","walletId":"wal-1","trades":[{"price":2,"stake":1},)"
         R"({"tradeId":"t2"}]})",
         StockOrderStatus::Unmatched, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        updates.clear();
        stock->streamClient()->route(c.frame);
        // A dropped frame raises no update, so there is no first element to look at.
        if (!c.status) {
            EXPECT_TRUE(updates.isEmpty());
            continue;
        }
        ASSERT_EQ(updates.size(), 1);
        EXPECT_EQ(updates[0].status, *c.status);
        EXPECT_EQ(updates[0].fills.size(), c.fills);
    }
    // Still holds the update of the last case, so the case with trade t2 has to stay at the end of
    // the table. Its trade has no price and neither does the order, and both read as 0.
    EXPECT_EQ(updates[0].fills[0].id, u"t2"_qs);
    EXPECT_EQ(updates[0].fills[0].price, dec("0"));
    EXPECT_EQ(updates[0].price, dec("0"));
}

} // namespace
