/*
 * Drives the Betfair order adapter through placing, cancelling and reading bets, and checks what
 * it returns, logs, publishes and sends. A test builds the adapter with make(), queues answers for
 * the fake HTTP server or sets those of the fake stream, makes the call and then looks at the
 * recorded requests. The fill tracker behind stock->fills() joins the calls: placements and reads
 * write markets and matches into it, and cancels and later reads lean on it. Answers for one path
 * are used up in the order they were queued. Timeouts run on the fake clock, which a test moves by
 * hand.
 */
#include "BetfairStockFixture.h"

using namespace vexlane;
using namespace vexlane::test;

namespace {

// Not compared with anything: a case that expects an error leaves the order checks out.
constexpr StockOrderStatus kNone = StockOrderStatus::Pending; // an error is expected instead

// Runs a started task to its end in the background, so that a test can move the fake clock
// while it is in flight.
template <typename T> QCoro::Task<void> keep(QCoro::Task<T> task, std::optional<T>* out)
{
    // An exception from the task leaves here before out is set, so an empty out means either
    // unfinished or failed. The pointer is written after the suspension, so what it points to has
    // to live until the coroutine ends.
    T value = co_await std::move(task);
    *out = std::move(value);
}

// Adds the requests and bet JSON that the tests vary; the adapter, the fake servers, the log and
// the clock come from the fixture it derives from.
class BetfairStockOrderTest : public BetfairStockFixture {
protected:
    // The market stays 1.5 whatever runner is passed, which shows whether the market sent comes
    // from the field or from the runner id. Sizes are text so that a value such as 10.005 is not
    // bent by a double first.
    StockOrderRequest request(const char* size = "10", const char* runner = "1.5/47972")
    {
        StockOrderRequest r;
        r.marketId = u"1.5"_qs;
        r.runnerId = QString::fromUtf8(runner);
        r.reference = u"ref-1"_qs;
        r.side = StockSide::Lay;
        r.price = dec("2.02");
        r.size = dec(size);
        return r;
    }

    // One entry of a currentOrders list: a back bet of 10 at 2.5. The matched size is pasted in as
    // a bare JSON number, so the text passed must be one.
    QByteArray orderJson(const char* betId, const char* marketId, const char* matched,
                         const char* status = "EXECUTABLE")
    {
        return QByteArray(R"({"betId":")") + betId + R"(","marketId":")" + marketId +
               R"(","selectionId":47972,"priceSize":{"price":2.5,"size":10},"side":"BACK",)"
               R"("status":")" +
               status + R"(","sizeMatched":)" + matched + "}";
    }
};

// Three ends are kept apart. A refusal gives a Failed order with Betfair's code, an answer that
// decides nothing gives a Failed order with the code UNKNOWN, and a TIMEOUT status or the HTTP 400
// is raised as an exception.
TEST_F(BetfairStockOrderTest, PlacementOutcomes)
{
    struct Case {
        const char* name;
        const char* size;
        QByteArray answer;
        int status;
        // A placed or refused order, or the text of the error raised.
        const char* error;
        // Failed covers both refused and undecided orders, so the code is what tells the two
        // apart.
        StockOrderStatus orderStatus;
        const char* id;
        // Compared as text, trailing zeros included: a placed 10.005 comes back as 10.00, the size
        // really sent, while a refused one keeps the 10.005 asked for.
        const char* orderSize;
        // Empty leaves the matched size unchecked.
        const char* matched;
        // No value demands that the order has none either, which differs from 0: a lapsed bet has
        // 0 left, whereas a refused or undecided one says nothing about it.
        std::optional<const char*> remaining;
        // An average of 0 in the answer, as in PartlyMatched, has to become no average instead of
        // a price of 0.
        std::optional<const char*> average;
        // The instruction's own code goes before the report's: INVALID_ODDS wins over
        // BET_ACTION_ERROR, and MARKET_SUSPENDED is used because its instruction names no code.
        const char* code;
        const char* text = nullptr; // the error text when it is not the code
    };
    // A refusal code of any length, a secret inside, is shown as every venue text is: cut,
    // then masked.
    const QByteArray longCode = "token=S3KR1T " + QByteArray(600, 'E');
    // The cut to 500 characters comes before the masking: the token and its blank take 13 of them,
    // which leaves 487 of the 600 E's. Masking first would leave 490, so the number pins the order
    // of the two steps.
    const QByteArray shownCode = "token=*** " + QByteArray(487, 'E');
    // The sentence is put around the status after the cut, so its own words do not count towards
    // the 500. The cases keep bare pointers into this array and the one above, so both have to
    // live as long as the cases do.
    const QByteArray shownStatus = "Betfair answered with the status token=*** " +
                                   QByteArray(487, 'E') + ".";
    // EXECUTION_COMPLETE alone does not mean a match: with sizeMatched 10 the order is Matched,
    // with 0 it is Cancelled and nothing remains. PartlyMatched leaves 5 - 2 = 3. An undecided
    // instruction may name a bet, as B4 and B5 do, yet the order's id stays empty. Byte 43 in the
    // decoding error is the length of the broken body, where the parser runs out of input.
    const Case cases[] = {
        {"MatchedAtOnce", "10",
         R"({"status":"SUCCESS","marketId":"1.5","instructionReports":[{"status":"SUCCESS",)"
         R"("orderStatus":"EXECUTION_COMPLETE","betId":"B1","placedDate":"2024-05-01T10:00:00.000Z",)"
         R"("averagePriceMatched":2.04,"sizeMatched":10}]})",
         200, "", StockOrderStatus::Matched, "B1", "10", "10", "0", "2.04", ""},
        {"PartlyMatched", "5",
         R"({"status":"SUCCESS","instructionReports":[{"status":"SUCCESS","orderStatus":"EXECUTABLE",)"
         R"("betId":"B2","averagePriceMatched":0,"sizeMatched":2}]})",
         200, "", StockOrderStatus::PartiallyMatched, "B2", "5", "2", "3", std::nullopt, ""},
        {"LapsedUnmatched", "10.005",
         R"({"status":"SUCCESS","instructionReports":[{"status":"SUCCESS",)"
         R"("orderStatus":"EXECUTION_COMPLETE","betId":"B3","sizeMatched":0}]})",
         200, "", StockOrderStatus::Cancelled, "B3", "10.00", "0", "0", std::nullopt, ""},
        {"RefusedByInstruction", "10.005",
         R"({"status":"FAILURE","errorCode":"BET_ACTION_ERROR","instructionReports":[)"
         R"({"status":"FAILURE","errorCode":"INVALID_ODDS"}]})",
         200, "", StockOrderStatus::Failed, "", "10.005", "", std::nullopt, std::nullopt,
         "INVALID_ODDS"},
        {"RefusedByReport", "10",
         R"({"status":"FAILURE","errorCode":"MARKET_SUSPENDED","instructionReports":[)"
         R"({"status":"FAILURE"}]})",
         200, "", StockOrderStatus::Failed, "", "10", "", std::nullopt, std::nullopt,
         "MARKET_SUSPENDED"},
        {"RefusedAtLengthWithASecretInside", "10",
         R"({"status":"FAILURE","instructionReports":[{"status":"FAILURE","errorCode":")" +
             longCode + R"("}]})",
         200, "", StockOrderStatus::Failed, "", "10", "", std::nullopt, std::nullopt,
         shownCode.constData()},
        // Answers that say nothing sure about the bet: its fate is not known, never refused.
        {"SuccessWithoutBetId", "10",
         R"({"status":"SUCCESS","instructionReports":[{"status":"SUCCESS","betId":""}]})", 200, "",
         StockOrderStatus::Failed, "", "10", "", std::nullopt, std::nullopt, "UNKNOWN",
         "Betfair answered SUCCESS without naming the bet."},
        {"InstructionStatusUnknown", "10",
         R"({"status":"SUCCESS","instructionReports":[{"status":"UNDECIDED","betId":"B4"}]})", 200,
         "", StockOrderStatus::Failed, "", "10", "", std::nullopt, std::nullopt, "UNKNOWN",
         "Betfair answered with the status UNDECIDED."},
        {"InstructionStatusAtLengthWithASecretInside", "10",
         R"({"status":"SUCCESS","instructionReports":[{"status":")" + longCode +
             R"(","betId":"B5"}]})",
         200, "", StockOrderStatus::Failed, "", "10", "", std::nullopt, std::nullopt, "UNKNOWN",
         shownStatus.constData()},
        {"ReportStatusUnknown", "10", R"({"status":"UNDECIDED","errorCode":"ERROR_IN_ORDER"})", 200,
         "", StockOrderStatus::Failed, "", "10", "", std::nullopt, std::nullopt, "UNKNOWN",
         "Betfair answered with the status UNDECIDED."},
        {"BodyThatDoesNotDecode", "10", R"({"status":"SUCCESS","instructionReports":[{)", 200, "",
         StockOrderStatus::Failed, "", "10", "", std::nullopt, std::nullopt, "UNKNOWN",
         "JSON parse error: Betfair JSON: Missing a name for object member (byte 43)"},
        {"PartlyProcessedWithoutInstructionStatus", "10",
         R"({"status":"PROCESSED_WITH_ERRORS","instructionReports":[{"errorCode":"X"}]})", 200, "",
         StockOrderStatus::Failed, "", "10", "", std::nullopt, std::nullopt, "UNKNOWN",
         "Betfair answered with the status PROCESSED_WITH_ERRORS."},
        {"EmptyAnswer", "10", "{}", 200, "", StockOrderStatus::Failed, "", "10", "", std::nullopt,
         std::nullopt, "UNKNOWN"},
        {"NoInstructionReport", "10", R"({"marketId":"1.5"})", 200, "", StockOrderStatus::Failed,
         "", "10", "", std::nullopt, std::nullopt, "UNKNOWN"},
        {"EmptyInstructionReports", "10", R"({"instructionReports":[]})", 200, "",
         StockOrderStatus::Failed, "", "10", "", std::nullopt, std::nullopt, "UNKNOWN"},
        {"ReportTimeout", "10", R"({"status":"TIMEOUT"})", 200,
         "InvalidOperationException: Betfair: TIMEOUT", kNone, "", "", "", std::nullopt,
         std::nullopt, ""},
        {"InstructionTimeout", "10",
         R"({"status":"SUCCESS","instructionReports":[{"status":"TIMEOUT"}]})", 200,
         "InvalidOperationException: Betfair: TIMEOUT", kNone, "", "", "", std::nullopt,
         std::nullopt, ""},
        {"CallFailed", "10",
         R"({"detail":{"APINGException":{"errorCode":"INVALID_SESSION_INFORMATION"}}})", 400,
         "InvalidOperationException: Betfair: INVALID_SESSION_INFORMATION", kNone, "", "", "",
         std::nullopt, std::nullopt, ""},
    };
    // One adapter serves all the cases, so their log lines can be looked up together after the
    // loop.
    make();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        http.enqueue(u"POST"_qs, betting(u"placeOrders"_qs),
                     fakes::FakeHttpResponse::json(c.answer, c.status));
        // The exception is compared whole, type name first, and leaves no order to check.
        if (*c.error) {
            EXPECT_EQ(failureOf(stock->placeOrderAsync(request(c.size), {})),
                      QString::fromUtf8(c.error));
            continue;
        }
        const StockOrderPtr order = await(stock->placeOrderAsync(request(c.size), {}));
        EXPECT_EQ(order->status, c.orderStatus);
        EXPECT_EQ(order->id, QString::fromUtf8(c.id));
        EXPECT_EQ(order->marketId, u"1.5"_qs);
        EXPECT_EQ(order->runnerId, u"1.5/47972"_qs);
        EXPECT_EQ(order->side, StockSide::Lay);
        EXPECT_EQ(order->price, dec("2.02"));
        EXPECT_EQ(order->size.toString(), QString::fromUtf8(c.orderSize));
        EXPECT_EQ(order->errorCode, QString::fromUtf8(c.code));
        // Without a text of its own the error repeats the code, so an empty answer or one without
        // instruction reports shows UNKNOWN in both fields.
        EXPECT_EQ(order->error, QString::fromUtf8(c.text ? c.text : c.code));
        if (*c.matched) {
            EXPECT_EQ(order->matched, dec(c.matched));
        }
        // Presence is compared before the value, so a case without a figure fails if the order
        // does carry one.
        EXPECT_EQ(order->remaining.has_value(), c.remaining.has_value());
        if (c.remaining) {
            EXPECT_EQ(order->remaining, dec(*c.remaining));
        }
        EXPECT_EQ(order->averagePrice.has_value(), c.average.has_value());
        if (c.average) {
            EXPECT_EQ(order->averagePrice, dec(*c.average));
        }
        // The market of a placed bet is remembered at once; a later cancel then needs the bet id
        // alone and no look-up.
        if (order->status != StockOrderStatus::Failed) {
            EXPECT_EQ(stock->fills().marketOf(order->id), u"1.5"_qs);
        }
    }
    EXPECT_TRUE(logs->contains(u"ORDER Betfair placed B1 EXECUTION_COMPLETE matched 10"_qs));
    // The order carries just the deciding code, while the log adds the report's code in brackets.
    EXPECT_TRUE(logs->contains(u"ORDER Betfair refused INVALID_ODDS (BET_ACTION_ERROR)"_qs));
    EXPECT_TRUE(logs->contains(u"ORDER Betfair refused "_qs + QString::fromLatin1(shownCode)));
    // Looks through the log of all the cases, so the masked value may not get out by way of any
    // other line either.
    EXPECT_FALSE(logs->contains(u"S3KR1T"_qs));
}

// The request has reached the server here and what comes back does not settle whether the bet
// stands. The adapter therefore returns a Failed order with the code UNKNOWN and no id, and does
// not repeat the request, since a repeat could place a second bet.
TEST_F(BetfairStockOrderTest, ALostAnswerIsABetOfUnknownFateNotARefusal)
{
    struct Case {
        const char* name;
        fakes::FakeHttpResponse answer;
        const char* error; // a prefix when it ends in ": "
    };
    fakes::FakeHttpResponse late = fakes::FakeHttpResponse::json(
        R"({"status":"SUCCESS","instructionReports":[{"status":"SUCCESS","betId":"9"}]})");
    // The answer is due after 60 s and the clock is moved by just 30 s, so the client's own
    // timeout has to end the call. The SUCCESS waiting in the answer must not show up in the
    // order.
    late.delayMs = 60'000;
    const Case cases[] = {
        {"ServerErrorWithACode",
         fakes::FakeHttpResponse::json(
             R"({"detail":{"APINGException":{"errorCode":"SERVICE_BUSY"}}})", 503),
         "SERVICE_BUSY"},
        {"ServerFault", fakes::FakeHttpResponse::json(R"({"faultstring":"DSC-0008"})", 500),
         "DSC-0008"},
        {"BadGatewayWithoutBody", fakes::FakeHttpResponse::text("", 502),
         "HTTP 502 BadGateway. No body"},
        {"NullAnswer", fakes::FakeHttpResponse::json("null"), "Empty JSON"},
        {"ConnectionBrokenAfterTheRequest", fakes::FakeHttpResponse::drop(), "Network error: "},
        {"TimedOut", late, "Request timed out"},
    };
    make();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Requests pile up over the cases, so each case counts from here.
        const qsizetype before = http.requests().size();
        http.enqueue(u"POST"_qs, betting(u"placeOrders"_qs), c.answer);
        std::optional<StockOrderPtr> placed;
        // Kept running instead of awaited, because the clock has to be moved while the call is
        // open.
        QCoro::Task<void> placing = keep(stock->placeOrderAsync(request("10.005"), {}), &placed);
        // The clock may move only once the request has arrived; moved earlier, the 30 s could be
        // gone before the timeout started to run.
        ASSERT_TRUE(http.waitForRequests(before + 1));
        if (c.answer.delayMs > 0)
            clock.advance(30'000);
        ASSERT_TRUE(spinUntil([&] { return placed.has_value(); }))
            << logs->messages().join(u'\n').toStdString() << http.requests().size();
        const StockOrderPtr& order = *placed;
        EXPECT_EQ(order->status, StockOrderStatus::Failed);
        EXPECT_EQ(order->errorCode, u"UNKNOWN"_qs);
        EXPECT_EQ(order->id, QString());
        EXPECT_EQ(order->marketId, u"1.5"_qs);
        EXPECT_EQ(order->runnerId, u"1.5/47972"_qs);
        // The size asked for, not the rounded 10.00: nothing has confirmed what was accepted.
        EXPECT_EQ(order->size, dec("10.005"));
        const QString error = QString::fromUtf8(c.error);
        if (error.endsWith(u": "))
            EXPECT_TRUE(order->error.startsWith(error)) << order->error.toStdString();
        else
            EXPECT_EQ(order->error, error);
        EXPECT_TRUE(
            logs->contains(u"ORDER Betfair place on 1.5 not confirmed: "_qs + order->error));
        EXPECT_EQ(http.requests().size(), before + 1) << "never sent twice";
    }
}

// Two placements between them cover both sides, both persistence types and a half rounded up as
// well as down.
TEST_F(BetfairStockOrderTest, PlacementBody)
{
    make();
    const QByteArray answer =
        R"({"status":"SUCCESS","instructionReports":[{"status":"SUCCESS","betId":"9","sizeMatched":0}]})";
    // The runner id names market 1.23 and the request 1.5; the body has to carry 1.5. From the
    // runner id comes the part after the last slash alone, so 1.23/x/47972 gives the selection
    // 47972.
    StockOrderRequest r = request("10.015", "1.23/x/47972");
    // Eight characters more than the 32 that are sent: a long reference is cut and the order still
    // goes out.
    r.reference = QString(40, u'r');
    reply(betting(u"placeOrders"_qs), answer);
    await(stock->placeOrderAsync(r, {}));
    // The raw bytes are needed for the numbers: once parsed they are doubles, and 10.00 could no
    // longer be told from 10.
    const QByteArray raw = http.requests().constLast().body;
    // A half goes to the even last digit: 10.015 becomes 10.02, while 10.005 further down becomes
    // 10.00. Rounding halves up would make the second 10.01.
    EXPECT_TRUE(raw.contains(R"("size":10.02)")) << raw.toStdString();
    EXPECT_TRUE(raw.contains(R"("price":2.02)")) << raw.toStdString();
    const QJsonObject body = lastBody();
    EXPECT_EQ(body.value(u"marketId"_qs).toString(), u"1.5"_qs);
    const QJsonObject instruction = body.value(u"instructions"_qs).toArray().at(0).toObject();
    EXPECT_EQ(instruction.value(u"orderType"_qs).toString(), u"LIMIT"_qs);
    EXPECT_EQ(instruction.value(u"selectionId"_qs).toInteger(), 47972);
    EXPECT_EQ(instruction.value(u"side"_qs).toString(), u"LAY"_qs);
    EXPECT_EQ(instruction.value(u"customerOrderRef"_qs).toString(), QString(32, u'r'));
    EXPECT_EQ(instruction[u"limitOrder"_qs][u"persistenceType"_qs].toString(), u"LAPSE"_qs);
    // The reference travels on the instruction only, as customerOrderRef.
    EXPECT_FALSE(body.contains(u"customerRef"_qs));
    // The line shows the market and the rounded size as sent, beside the runner id as it was
    // given.
    EXPECT_TRUE(logs->contains(u"ORDER Betfair place 1.5 1.23/x/47972 LAY 10.02@2.02 LAPSE"_qs));

    // Blanks and a plus sign around the selection are accepted, so this is read as 47972.
    r = request("10.005", "1.5/ +47972 ");
    r.side = StockSide::Back;
    // Chooses the persistence type: left alone it gives LAPSE, as in the first request, and set it
    // gives PERSIST.
    r.keepInPlay = true;
    reply(betting(u"placeOrders"_qs), answer);
    await(stock->placeOrderAsync(r, {}));
    EXPECT_TRUE(http.requests().constLast().body.contains(R"("size":10.00)"));
    const QJsonObject second = lastBody()[u"instructions"_qs][0].toObject();
    EXPECT_EQ(second.value(u"side"_qs).toString(), u"BACK"_qs);
    EXPECT_EQ(second.value(u"selectionId"_qs).toInteger(), 47972);
    EXPECT_EQ(second[u"limitOrder"_qs][u"persistenceType"_qs].toString(), u"PERSIST"_qs);
}

TEST_F(BetfairStockOrderTest, RunnerIdsThatAreNotBetfairsAreRefusedBeforeSending)
{
    make();
    // In turn: no slash at all, no market before the slash, a selection that is not a number, and
    // no selection.
    for (const char* id : {"47972", "/47972", "1.23/abc", "1.23/"}) {
        EXPECT_EQ(failureOf(stock->placeOrderAsync(request("10", id), {})),
                  u"ArgumentException: Betfair: '"_qs + QString::fromUtf8(id) +
                      u"' is not a Betfair runner."_qs);
    }
    // The exception alone would not prove that nothing went out; a bet must not be sent on a
    // runner id that cannot be read.
    EXPECT_TRUE(http.requests().isEmpty());
}

// A cancel needs the bet's market, which comes from the fill tracker or, failing that, from a
// look-up. After the cancel the bet is read again only if Betfair answers BET_TAKEN_OR_LAPSED. The
// expected list of paths pins these steps and their order.
TEST_F(BetfairStockOrderTest, CancelOutcomes)
{
    const QString cancel = betting(u"cancelOrders"_qs);
    const QString current = betting(u"listCurrentOrders"_qs);
    const QString cleared = betting(u"listClearedOrders"_qs);
    struct Case {
        const char* name;
        bool known;          // the market is known from earlier
        const char* matched; // what the fill tracker saw matched
        QByteArray find;     // answer of the look-up before the cancel; empty: none expected
        QByteArray answer;   // answer of the cancel; empty: no cancel expected
        QByteArray reread;   // answer of the re-read after the cancel; empty: none expected
        const char* error;
        // Any matched part makes the bet Matched, even when the rest was cancelled: 3 matched and
        // 7 cancelled gives Matched. Cancelled is left for a bet with nothing matched, or one
        // whose matched size is not known.
        StockOrderStatus status;
        const char* orderMatched; // "": not said
        // What this cancel took, not what the bet lost in all: it is 0 for a bet that had lapsed
        // or been cancelled before, although the re-read shows 10 or 6 gone.
        std::optional<const char*> closed;
        bool searchesCleared = false; // the look-up goes on among the cleared bets
        // Answers of the cleared-bet searches after an empty re-read, in order.
        QList<QByteArray> rereadCleared = {};
    };
    // An empty list of current bets does not settle how a bet ended; it sends the search on to the
    // cleared ones.
    const QByteArray none = R"({"currentOrders":[],"moreAvailable":false})";
    const QByteArray noneCleared = R"({"clearedOrders":[],"moreAvailable":false})";
    // This refusal is no error for the caller as long as the bet is over, which the re-read
    // decides.
    const QByteArray taken =
        R"({"status":"FAILURE","instructionReports":[{"status":"FAILURE","errorCode":"BET_TAKEN_OR_LAPSED"}]})";
    // A successful re-read outranks the tracker: in TakenUnseenReadsTheBet the tracker has 0, the
    // read says 10, and 10 is returned. When the read fails, a match the tracker has seen still
    // counts, but a tracker at 0 proves nothing and the matched size is left unset. In
    // LapsedAndClearedReadsTheClearedBet the third cleared search lists the bet, so a fourth is
    // not expected.
    const Case cases[] = {
        {"Cancelled",
         true,
         "0",
         {},
         R"({"status":"SUCCESS","instructionReports":[{"status":"SUCCESS","sizeCancelled":5}]})",
         {},
         "",
         StockOrderStatus::Cancelled,
         "0",
         "5"},
        {"PartlyMatchedThenCancelled",
         true,
         "3",
         {},
         R"({"status":"SUCCESS","instructionReports":[{"status":"SUCCESS","sizeCancelled":7}]})",
         {},
         "",
         StockOrderStatus::Matched,
         "3",
         "7"},
        // Taken or lapsed: the cancel took nothing, whatever the bet lost before; a read tells
        // how the bet ended, the stream having possibly missed some of it.
        {"TakenWhileTheStreamSawTheMatch",
         true,
         "10",
         {},
         taken,
         R"({"currentOrders":[)" + orderJson("B", "1.7", "10", "EXECUTION_COMPLETE") +
             R"(],"moreAvailable":false})",
         "",
         StockOrderStatus::Matched,
         "10",
         "0"},
        {"TakenWhileTheStreamSawTheMatchNotRead",
         true,
         "10",
         {},
         taken,
         "not an answer",
         "",
         StockOrderStatus::Matched,
         "10",
         "0"},
        {"TakenUnseenReadsTheBet",
         true,
         "0",
         {},
         taken,
         R"({"currentOrders":[)" + orderJson("B", "1.7", "10", "EXECUTION_COMPLETE") +
             R"(],"moreAvailable":false})",
         "",
         StockOrderStatus::Matched,
         "10",
         "0"},
        {"LapsedUnseenReadsTheBet",
         true,
         "0",
         {},
         taken,
         R"({"currentOrders":[)" +
             orderJson("B", "1.7", "0", "EXECUTION_COMPLETE").replace("}", R"(,"sizeLapsed":10})") +
             R"(],"moreAvailable":false})",
         "",
         StockOrderStatus::Cancelled,
         "0",
         "0"},
        {"PartMatchedThenCancelledElsewhereReadsTheBet",
         true,
         "0",
         {},
         taken,
         R"({"currentOrders":[)" +
             orderJson("B", "1.7", "4", "EXECUTION_COMPLETE")
                 .replace("}", R"(,"sizeCancelled":6,"sizeRemaining":0})") +
             R"(],"moreAvailable":false})",
         "",
         StockOrderStatus::Matched,
         "4",
         "0"},
        {"LapsedAndClearedReadsTheClearedBet",
         true,
         "0",
         {},
         taken,
         none,
         "",
         StockOrderStatus::Cancelled,
         "0",
         "0",
         false,
         {noneCleared, noneCleared,
          R"({"clearedOrders":[{"betId":"B","marketId":"1.7","selectionId":47972,"side":"BACK",)"
          R"("priceRequested":2.5,"sizeSettled":0,"sizeCancelled":10}],"moreAvailable":false})"}},
        // Betfair says it took nothing, yet the bet reads as working: the cancel did not take.
        {"TakenYetTheBetStillWorks",
         true,
         "0",
         {},
         taken,
         R"({"currentOrders":[)" + orderJson("B", "1.7", "0") + R"(],"moreAvailable":false})",
         "InvalidOperationException: Betfair: BET_TAKEN_OR_LAPSED",
         kNone,
         "",
         std::nullopt},
        // The read fails: the bet no longer works, and what matched of it is not known.
        {"TakenUnseenNotRead",
         true,
         "0",
         {},
         taken,
         "not an answer",
         "",
         StockOrderStatus::Cancelled,
         "",
         "0"},
        {"UnknownMarketLookedUp",
         false,
         "0",
         R"({"currentOrders":[)" + orderJson("B", "1.7", "0") + R"(],"moreAvailable":false})",
         R"({"status":"SUCCESS","instructionReports":[{"status":"SUCCESS","sizeCancelled":10}]})",
         {},
         "",
         StockOrderStatus::Cancelled,
         "0",
         "10"},
        {"UnknownMarketNotFound",
         false,
         "0",
         R"({"currentOrders":[],"moreAvailable":false})",
         {},
         {},
         "InvalidOperationException: Betfair: no market known for bet B",
         kNone,
         "",
         std::nullopt,
         true},
        {"Refused",
         true,
         "0",
         {},
         R"({"status":"FAILURE","errorCode":"BET_ACTION_ERROR","instructionReports":[)"
         R"({"status":"FAILURE","errorCode":"INVALID_BET_ID"}]})",
         {},
         "InvalidOperationException: Betfair: INVALID_BET_ID",
         kNone,
         "",
         std::nullopt},
        {"RefusedWithoutInstructionReport",
         true,
         "0",
         {},
         R"({"status":"PROCESSED_WITH_ERRORS"})",
         {},
         "InvalidOperationException: Betfair: PROCESSED_WITH_ERRORS",
         kNone,
         "",
         std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Built anew for each case because all of them use bet B: a market or match left over
        // would spare the look-up that a later case expects.
        make();
        if (c.known)
            stock->fills().setMarket(u"B"_qs, u"1.7"_qs);
        // For 0 the tracker is not touched, so it holds no match for the bet.
        if (dec(c.matched) > Decimal())
            stock->fills().advance(u"B"_qs, StockSide::Back, dec(c.matched), dec("2"), {});
        // Filled in the order in which the requests have to arrive and compared as a whole, so a
        // request too many, too few or out of turn fails the case.
        QStringList expected;
        if (!c.find.isEmpty()) {
            reply(current, c.find);
            expected << current;
        }
        // One search for each cleared status; the bet's market counts as unknown only after all
        // four have come back empty.
        for (int i = 0; c.searchesCleared && i < 4; ++i) {
            reply(cleared, R"({"clearedOrders":[],"moreAvailable":false})");
            expected << cleared;
        }
        if (!c.answer.isEmpty()) {
            reply(cancel, c.answer);
            expected << cancel;
        }
        if (!c.reread.isEmpty()) {
            reply(current, c.reread);
            expected << current;
        }
        for (const QByteArray& answer : c.rereadCleared) {
            reply(cleared, answer);
            expected << cleared;
        }
        const qsizetype before = http.requests().size();
        if (*c.error) {
            EXPECT_EQ(failureOf(stock->cancelOrderAsync(u"B"_qs, {})), QString::fromUtf8(c.error));
        } else {
            const StockOrderPtr order = await(stock->cancelOrderAsync(u"B"_qs, {}));
            EXPECT_EQ(order->id, u"B"_qs);
            EXPECT_EQ(order->marketId, u"1.7"_qs);
            EXPECT_EQ(order->status, c.status);
            if (*c.orderMatched) {
                EXPECT_EQ(order->matched, dec(c.orderMatched));
            } else {
                // Unset instead of 0, since 0 would claim that nothing matched.
                EXPECT_FALSE(order->matched);
            }
            // Holds for all the cases that return an order: however the bet ended, none of it is
            // still working.
            EXPECT_EQ(order->remaining, Decimal());
            EXPECT_EQ(order->closed.has_value(), c.closed.has_value());
            if (c.closed) {
                EXPECT_EQ(order->closed, dec(*c.closed));
            }
        }
        EXPECT_EQ(paths(before), expected);
        if (!c.answer.isEmpty()) {
            // The cancel is the first request, or the second when a look-up among the current bets
            // came before it. The new variable already hides the fixture's body() in its own
            // initialiser, hence this->.
            const QJsonObject body = this->body(before + (c.find.isEmpty() ? 0 : 1));
            EXPECT_EQ(body.value(u"marketId"_qs).toString(), u"1.7"_qs);
            EXPECT_EQ(body[u"instructions"_qs][0][u"betId"_qs].toString(), u"B"_qs);
            // Without a size reduction Betfair cancels all that is left of the bet.
            EXPECT_FALSE(body[u"instructions"_qs][0].toObject().contains(u"sizeReduction"_qs));
        }
    }
}

// One adapter and one list of requests serve the whole sequence, so the fixed indexes 0 to 2 and
// the count of 4 hold only while nothing is asked before them.
TEST_F(BetfairStockOrderTest, CurrentOrdersArePagedAndMapped)
{
    make();
    const QString current = betting(u"listCurrentOrders"_qs);
    // Numbers the bets on from first, so the ids run through all the pages and show a page lost,
    // doubled or out of order.
    const auto page = [&](int first, int count, bool more) -> QByteArray {
        QByteArray json = R"({"currentOrders":[)";
        for (int i = 0; i < count; ++i) {
            json +=
                (i ? "," : "") + orderJson(QByteArray::number(first + i).constData(), "1.5", "0");
        }
        return json + R"(],"moreAvailable":)" + (more ? "true" : "false") + "}";
    };
    // Paging goes by record offset: pages of 1000, 1000 and 500 bets give three requests, from
    // records 0, 1000 and 2000, and 2500 orders.
    reply(current, page(0, 1000, true));
    reply(current, page(1000, 1000, true));
    reply(current, page(2000, 500, false));
    const QList<StockOrderPtr> open = await(stock->getOpenOrdersAsync({}));
    ASSERT_EQ(open.size(), 2500);
    EXPECT_EQ(open[2499]->id, u"2499"_qs);
    EXPECT_EQ(open[0]->runnerId, u"1.5/47972"_qs);
    EXPECT_EQ(open[0]->status, StockOrderStatus::Unmatched);
    // Listing also records the market of a bet, here one from the second page, so that it can be
    // cancelled without a look-up.
    EXPECT_EQ(stock->fills().marketOf(u"1234"_qs), u"1.5"_qs);
    for (int i = 0; i < 3; ++i) {
        const QJsonObject b = body(i);
        EXPECT_EQ(b.value(u"fromRecord"_qs).toInt(), i * 1000);
        EXPECT_EQ(b.value(u"recordCount"_qs).toInt(), 1000);
        // A listing wants working bets and names no ids, whereas the read of a single bet further
        // down asks for ALL.
        EXPECT_EQ(b.value(u"orderProjection"_qs).toString(), u"EXECUTABLE"_qs);
        EXPECT_FALSE(b.contains(u"betIds"_qs));
    }

    // "More available" with an empty page ends the read.
    reply(current, R"({"currentOrders":[],"moreAvailable":true})");
    // An empty page does not move the offset on, so trusting the flag would ask for the same
    // records again and again.
    EXPECT_TRUE(await(stock->getOpenOrdersAsync({})).isEmpty());
    EXPECT_EQ(http.requests().size(), 4);

    reply(current, R"({"detail":{"APINGException":{"errorCode":"TOO_MUCH_DATA"}}})", 400);
    EXPECT_EQ(failureOf(stock->getOpenOrdersAsync({})),
              u"InvalidOperationException: Betfair: TOO_MUCH_DATA"_qs);

    // Neither among the current nor among the cleared bets of any status: no such bet.
    const QString cleared = betting(u"listClearedOrders"_qs);
    reply(current, R"({"currentOrders":[],"moreAvailable":false})");
    for (int i = 0; i < 4; ++i)
        reply(cleared, R"({"clearedOrders":[],"moreAvailable":false})");
    const qsizetype before = http.requests().size();
    const StockOrderPtr none = await(stock->getOrderAsync(u"77"_qs, {}));
    // A bet that is not found is reported as an order with an empty id, not by an exception, so a
    // caller has to look at the id.
    EXPECT_EQ(none->id, QString());
    EXPECT_EQ(none->status, StockOrderStatus::Failed);
    const QJsonObject find = body(before);
    EXPECT_EQ(find.value(u"betIds"_qs).toArray().at(0).toString(), u"77"_qs);
    EXPECT_EQ(find.value(u"orderProjection"_qs).toString(), u"ALL"_qs);
    EXPECT_EQ(find.value(u"recordCount"_qs).toInt(), 1);
    // The cleared bets are searched one status at a time, and this order decides which queued
    // answer belongs to which status.
    QStringList statuses;
    for (qsizetype i = before + 1; i < http.requests().size(); ++i) {
        EXPECT_EQ(http.requests()[i].path, cleared);
        EXPECT_EQ(body(i).value(u"betIds"_qs).toArray(), QJsonArray{u"77"_qs});
        statuses.append(body(i).value(u"betStatus"_qs).toString());
    }
    EXPECT_EQ(statuses, (QStringList{u"SETTLED"_qs, u"VOIDED"_qs, u"LAPSED"_qs, u"CANCELLED"_qs}));

    // A cleared bet is read from the status that lists it; a failed read is no answer.
    reply(current, R"({"currentOrders":[],"moreAvailable":false})");
    reply(cleared, R"({"clearedOrders":[],"moreAvailable":false})");
    reply(cleared, R"({"detail":{"APINGException":{"errorCode":"TOO_MANY_REQUESTS"}}})", 400);
    // SETTLED came back empty and VOIDED failed. To report the bet as missing would be wrong here,
    // because it could be in a status that was not read.
    EXPECT_EQ(failureOf(stock->getOrderAsync(u"77"_qs, {})),
              u"InvalidOperationException: Betfair: TOO_MANY_REQUESTS"_qs);
    reply(current, R"({"currentOrders":[],"moreAvailable":false})");
    reply(cleared, R"({"clearedOrders":[{"betId":"77","marketId":"1.9","selectionId":47972,)"
                   R"("side":"LAY","priceRequested":3.5,"priceMatched":3.5,"sizeSettled":4,)"
                   R"("betOutcome":"WON","sizeCancelled":6}],"moreAvailable":false})");
    // One cleared answer is enough, as the search ends at the status that lists the bet.
    const StockOrderPtr settled = await(stock->getOrderAsync(u"77"_qs, {}));
    EXPECT_EQ(settled->id, u"77"_qs);
    EXPECT_EQ(settled->runnerId, u"1.9/47972"_qs);
    EXPECT_EQ(settled->side, StockSide::Lay);
    EXPECT_EQ(settled->status, StockOrderStatus::Won);
    EXPECT_EQ(settled->price, dec("3.5"));
    // The answer gives no full size, so it is put together from the parts: 4 settled and 6
    // cancelled make 10.
    EXPECT_EQ(settled->size, dec("10"));
    EXPECT_EQ(settled->matched, dec("4"));
    EXPECT_EQ(settled->closed, dec("6"));
    EXPECT_EQ(settled->remaining, dec("0"));

    // This answer has no moreAvailable, and the read of a single bet does without it. With 4 of 10
    // matched and the bet still working, the order is partly matched.
    reply(current, R"({"currentOrders":[)" + orderJson("77", "1.9", "4") + "]}");
    const StockOrderPtr found = await(stock->getOrderAsync(u"77"_qs, {}));
    EXPECT_EQ(found->status, StockOrderStatus::PartiallyMatched);
    EXPECT_EQ(stock->fills().marketOf(u"77"_qs), u"1.9"_qs);
}

// The tracker holds the matched total told so far, and a read publishes only the growth beyond it.
// That keeps the stream and the reads from telling the same match twice.
TEST_F(BetfairStockOrderTest, AMatchOnlyAReadTellsIsPublishedOnce)
{
    // The stream told 2 of bet 77 matched and went down; the rest matched meanwhile, and the
    // stream's image after the rejoin no longer lists the complete bet.
    make();
    QList<StockOrderUpdate> updates;
    // Connected without a context object, the lambda runs directly within the signal, so the
    // updates are in the list by the time the awaited call returns.
    QObject::connect(stock.get(), &IStock::orderUpdated,
                     [&](const StockOrderUpdate& u) { updates.append(u); });
    ASSERT_TRUE(stock->fills().advance(u"77"_qs, StockSide::Back, dec("2"), dec("2.5"), {}));
    const QString current = betting(u"listCurrentOrders"_qs);
    // The matched size has to be a whole number, because the remaining size is worked out with
    // toInt(): 3 matched leaves 7, whereas text such as 2.5 would be taken as 0 and leave 10.
    const auto bet = [](const char* id, const char* matched, const char* status) -> QByteArray {
        return QByteArray(R"({"betId":")") + id +
               R"(","marketId":"1.5","selectionId":47972,"priceSize":{"price":2.5,"size":10},)"
               R"("side":"BACK","status":")" +
               status + R"(","averagePriceMatched":2.5,"sizeMatched":)" + matched +
               R"(,"sizeRemaining":)" + QByteArray::number(10 - QByteArray(matched).toInt()) +
               "}";
    };
    const QByteArray complete = R"({"currentOrders":[)" + bet("77", "10", "EXECUTION_COMPLETE") +
                                R"(],"moreAvailable":false})";

    reply(current, complete);
    EXPECT_EQ(await(stock->getOrderAsync(u"77"_qs, {}))->status, StockOrderStatus::Matched);
    ASSERT_EQ(updates.size(), 1);
    EXPECT_EQ(updates[0].id, u"77"_qs);
    EXPECT_EQ(updates[0].runnerId, u"1.5/47972"_qs);
    EXPECT_EQ(updates[0].status, StockOrderStatus::Matched);
    EXPECT_EQ(updates[0].remaining, dec("0"));
    ASSERT_EQ(updates[0].fills.size(), 1);
    EXPECT_EQ(updates[0].fills[0].id, u"77:10"_qs); // the id the stream gives the same growth
    // 10 matched by now less the 2 told before gives 8. The fill's id is built with the total of
    // 10, not with this growth.
    EXPECT_EQ(updates[0].fills[0].size, dec("8"));
    EXPECT_EQ(updates[0].fills[0].price, dec("2.5"));

    // Read again, or listed among the current orders: nothing new, nothing told twice.
    reply(current, complete);
    await(stock->getOrderAsync(u"77"_qs, {}));
    reply(current, R"({"currentOrders":[)" + bet("77", "10", "EXECUTION_COMPLETE") + "," +
                       bet("78", "0", "EXECUTABLE") + "," + bet("79", "3", "EXECUTABLE") +
                       R"(],"moreAvailable":false})");
    EXPECT_EQ(await(stock->getOpenOrdersAsync({})).size(), 3);
    // Of the three bets listed only 79 is news: 77 stands at its known total of 10 and 78 has
    // nothing matched.
    ASSERT_EQ(updates.size(), 2);
    EXPECT_EQ(updates[1].id, u"79"_qs);
    EXPECT_EQ(updates[1].status, StockOrderStatus::PartiallyMatched);
    EXPECT_EQ(updates[1].remaining, dec("7"));
    ASSERT_EQ(updates[1].fills.size(), 1);
    EXPECT_EQ(updates[1].fills[0].size, dec("3"));
    // The growth is recorded as well as published, so hearing of the same 3 again adds nothing.
    EXPECT_EQ(stock->fills().matchedOf(u"79"_qs), dec("3"));
}

// A placement first sees to the order stream. A refused subscription is logged and the order still
// goes out, a lost connection fails the placement, and a subscription that succeeded is not asked
// for again.
TEST_F(BetfairStockOrderTest, OrderStreamIsAskedForOnceAndAgainAfterAFailure)
{
    make();
    login();
    const QByteArray placed =
        R"({"status":"SUCCESS","instructionReports":[{"status":"SUCCESS","betId":"9","sizeMatched":0}]})";

    await(stock->subscribeMarketsAsync({}, {}));
    EXPECT_EQ(stream.connectionCount(), 0) << "no markets: no stream at all";

    // Refused: the placement goes on, the next one asks again.
    streamAnswer.insert(u"orderSubscription"_qs, "NOT_AUTHORIZED");
    reply(betting(u"placeOrders"_qs), placed);
    EXPECT_EQ(await(stock->placeOrderAsync(request(), {}))->id, u"9"_qs);
    EXPECT_TRUE(logs->contains(
        u"Betfair order stream did not subscribe; order updates come from REST only"_qs));

    // Dropped while asking: the placement fails and the next one asks again.
    streamAnswer.insert(u"orderSubscription"_qs, "drop");
    // No answer is queued for placeOrders, as the call has to fail before it gets that far.
    EXPECT_EQ(failureOf(stock->placeOrderAsync(request(), {})),
              u"IOException: Betfair stream closed"_qs);

    // The first round asks for the third time and succeeds; the second finds the stream subscribed
    // and asks nothing.
    for (int i = 0; i < 2; ++i) {
        reply(betting(u"placeOrders"_qs), placed);
        EXPECT_EQ(await(stock->placeOrderAsync(request(), {}))->id, u"9"_qs);
    }
    EXPECT_EQ(streamOps().count(u"orderSubscription"_qs), 3)
        << streamOps().join(u' ').toStdString();
    // One placement after the refusal and two in the loop; the dropped one sent no order.
    EXPECT_EQ(paths().count(betting(u"placeOrders"_qs)), 3);

    // Markets first, then nothing more for the orders.
    await(stock->subscribeMarketsAsync({u"1.5"_qs}, {}));
    EXPECT_EQ(streamOps().count(u"marketSubscription"_qs), 1);
    EXPECT_EQ(streamOps().count(u"orderSubscription"_qs), 3);

    streamAnswer.insert(u"marketSubscription"_qs, "INVALID_INPUT");
    // A refused market subscription is raised, unlike a refused order subscription, for which the
    // REST answers still give the order updates.
    EXPECT_EQ(failureOf(stock->subscribeMarketsAsync({u"1.6"_qs}, {})),
              u"InvalidOperationException: Betfair stream did not subscribe."_qs);
}

// Two waits overlap here: the placement gives up waiting after 3 s, while the subscription itself
// stays open until kAnswerTimeoutMs. Only when the second has run out may another order ask again.
TEST_F(BetfairStockOrderTest, AnOrderStreamThatDoesNotAnswerHoldsAnOrderBackThreeSecondsAtMost)
{
    make();
    login();
    const QString place = betting(u"placeOrders"_qs);
    const QByteArray placed =
        R"({"status":"SUCCESS","instructionReports":[{"status":"SUCCESS","betId":"9","sizeMatched":0}]})";
    streamAnswer.insert(u"orderSubscription"_qs, "hold");
    reply(place, placed);
    std::optional<StockOrderPtr> first;
    QCoro::Task<void> placing = keep(stock->placeOrderAsync(request(), {}), &first);
    // The clock must not move before the request has reached the stream, or the 3 s might not have
    // begun.
    ASSERT_TRUE(spinUntil([this] { return streamOps().contains(u"orderSubscription"_qs); }));
    clock.advance(2'999);
    // This wait runs to its end whenever the test passes, so it has a short limit of its own.
    EXPECT_FALSE(spinUntil([&] { return first.has_value(); }, 50));
    EXPECT_EQ(paths().count(place), 0);
    // 2,999 + 1 reaches the limit of 3,000 ms exactly, so the order leaves at the limit and not a
    // step earlier.
    clock.advance(1);
    ASSERT_TRUE(spinUntil([&] { return first.has_value(); }));
    EXPECT_EQ((*first)->id, u"9"_qs);
    EXPECT_TRUE(logs->contains(u"Betfair order stream not subscribed after 3 s; going on without "
                               u"it while the subscription goes on"_qs));

    // The subscription is still under way: the next order neither waits nor asks again.
    reply(place, placed);
    // The clock stands still here, so a second wait of 3 s could not end; that the call returns
    // shows there was none.
    EXPECT_EQ(await(stock->placeOrderAsync(request(), {}))->id, u"9"_qs);
    EXPECT_EQ(streamOps().count(u"orderSubscription"_qs), 1);

    // The stream gives the request up after its own wait; the next order asks again.
    clock.advance(BetfairStreamClient::kAnswerTimeoutMs - 3'000);
    ASSERT_TRUE(spinUntil([this] {
        return logs->contains(
            u"Betfair order stream did not subscribe; order updates come from REST only"_qs);
    }));
    reply(place, placed);
    EXPECT_EQ(await(stock->placeOrderAsync(request(), {}))->id, u"9"_qs);
    // The held request and the one made after it was given up; the order between them added none.
    EXPECT_EQ(streamOps().count(u"orderSubscription"_qs), 2);
    EXPECT_EQ(paths().count(place), 3);
}

TEST_F(BetfairStockOrderTest, AnAdapterGoneWhileItsOrderStreamAnswersPlacesNothing)
{
    make();
    login();
    streamAnswer.insert(u"orderSubscription"_qs, "hold");
    // The task is held beside the adapter, not by it, so it can still be awaited after the adapter
    // is gone.
    QCoro::Task<StockOrderPtr> placing = stock->placeOrderAsync(request(), {});
    ASSERT_TRUE(spinUntil([this] { return streamOps().contains(u"orderSubscription"_qs); }));
    // The answer must carry the id of the request it belongs to, and the subscription is the last
    // line the fake stream has received.
    const QJsonObject asked = QJsonDocument::fromJson(stream.allLines().constLast()).object();
    const QByteArray id = QByteArray::number(asked.value(u"id"_qs).toInt());

    // The answer resumes the placement by a queued call; a market change read with it deletes
    // the adapter first. The placement must then stop instead of going on with the deleted
    // adapter and its REST client.
    QObject::connect(stock->streamClient(), &BetfairStreamClient::marketChanged,
                     [this] { stock.reset(); });
    const QByteArray answer = R"({"op":"status","id":)" + id + R"(,"statusCode":"SUCCESS"})";
    const QByteArray change = R"({"op":"mcm","id":2,"pt":1,"mc":[{"id":"1.9"}]})";
    // Both lines in one write: they are read together, before the queued resume.
    stream.sendRaw(stream.connectionCount() - 1, answer + "\r\n" + change + "\r\n");
    // The caller gets an exception and is not left waiting on a task that nothing would resume.
    EXPECT_EQ(failureOf(std::move(placing)), u"ObjectDisposedException: BetfairStock"_qs);
    EXPECT_EQ(paths().count(betting(u"placeOrders"_qs)), 0);
}

// The listener is connected before the subscription, and yet the first change expected is Down:
// the link's first coming up is not passed on as a change.
TEST_F(BetfairStockOrderTest, StreamLinkChangesAreLoggedAndPassedOn)
{
    make();
    login();
    QList<StockLink> links;
    QObject::connect(stock.get(), &IStock::linkChanged, [&](StockLink l) { links.append(l); });
    await(stock->subscribeMarketsAsync({u"1.5"_qs}, {}));
    EXPECT_EQ(stock->link(), StockLink::Up);
    stream.dropAll();
    // The loss is noticed only as events are handled, so the test has to spin before it looks at
    // the link.
    ASSERT_TRUE(spinUntil([&] { return !links.isEmpty(); }));
    EXPECT_EQ(links.constFirst(), StockLink::Down);
    EXPECT_EQ(stock->link(), StockLink::Down);
    EXPECT_TRUE(logs->contains(u"LINK Betfair stream Down"_qs));
    // The connected lambda refers to the local list, while the adapter belongs to the fixture and
    // outlives this body; it is disposed of while the list still exists.
    stock->dispose();
}

} // namespace
