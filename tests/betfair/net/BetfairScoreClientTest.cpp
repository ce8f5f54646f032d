/*
 * Checks how score JSON is read into ScoreState, ScoreSide and ScoreUpdate, and how
 * BetfairScoreClient fetches it. The first half parses literal text and recorded files directly,
 * without a network. The second half sends requests to a loopback server whose standing handler
 * echoes the first requested id, so the merged answer reveals how the ids were split and in which
 * order the parts were joined. Answers a test enqueues are used up before that handler takes over.
 */
#include <gtest/gtest.h>

#include <limits>

#include <QNetworkAccessManager>
#include <QUrlQuery>

#include "fakes/FakeHttpServer.h"
#include "common/TestSupport.h"
#include "base/Error.h"
#include "base/Logger.h"
#include "base/async/Clock.h"
#include "base/json/JsonCodec.h"
#include "betfair/net/BetfairScoreClient.h"
#include "betfair/net/BetfairScoreJson.h"

using namespace vexlane;
using fakes::FakeHttpRequest;
using fakes::FakeHttpResponse;
using fakes::FakeHttpServer;

namespace {

constexpr qint32 kMax = std::numeric_limits<qint32>::max();
constexpr qint32 kMin = std::numeric_limits<qint32>::min();

// Reads with the same options object throughout, so name matching and number rules are those of
// the score service. The result is dereferenced unchecked, so the text must hold a value; a member
// that cannot be read throws JsonException.
template <typename T> T readScores(const QByteArray& json)
{
    return *parseJson<T>(QByteArrayView(json), BetfairScoreJsonContext::options());
}

// The JSON is raw text pasted in as the value, so a string case must bring its own quotes.
struct LooseCase {
    const char* name;
    const char* json; // the value of "games"
    std::optional<qint32> games;
};

// Strings and numbers follow different rules. A string may have blanks around it and a sign, but
// must otherwise be a whole number in range, or the result is empty. A number is truncated towards
// zero and held to the range. So 2147483648 gives nothing as a string but kMax as a number, and
// 7.0 gives nothing as a string but 7 as a number. Values of other kinds give an empty result
// instead of an error.
const LooseCase kLooseCases[] = {
    {"StringWithBlanks", R"(" 7 ")", 7},
    {"StringWithTabsAndLineBreak", "\"\\t5\\n\"", 5},
    {"StringWithPlus", R"("+12")", 12},
    {"StringWithMinus", R"("-12")", -12},
    {"StringWithFraction", R"("7.0")", std::nullopt},
    {"EmptyString", R"("")", std::nullopt},
    {"StringWithInnerBlank", R"("1 2")", std::nullopt},
    {"StringOfLetters", R"("abc")", std::nullopt},
    {"StringBeyondRange", R"("2147483648")", std::nullopt},
    {"StringAtMinimum", R"("-2147483648")", kMin},
    {"Whole", "42", 42},
    {"FractionTruncated", "7.9", 7},
    {"NegativeFractionTruncated", "-7.9", -7},
    {"WholeWithPoint", "7.0", 7},
    {"ExponentHeldToMaximum", "1e10", kMax},
    {"NegativeExponentHeldToMinimum", "-1e10", kMin},
    {"JustBeyondRange", "2147483648", kMax},
    {"True", "true", std::nullopt},
    {"False", "false", std::nullopt},
    {"Null", "null", std::nullopt},
    {"Array", "[1,2]", std::nullopt},
    {"Object", R"({"a":[1,{"b":2}]})", std::nullopt},
};

class LooseIntTest : public ::testing::TestWithParam<LooseCase> {};

TEST_P(LooseIntTest, ReadsLeniently)
{
    const LooseCase& c = GetParam();
    // The member after the value is read too: an object or array is skipped whole.
    const QByteArray json = QByteArray(R"({"games":)") + c.json + R"(,"sets":3,"isServing":true})";
    const ScoreSide side = readScores<ScoreSide>(json);
    EXPECT_EQ(side.games, c.games);
    // These follow the loose value in the text. They come out right only if the reader stopped
    // exactly at its end, which matters most for the nested object and array.
    EXPECT_EQ(side.sets, 3);
    EXPECT_TRUE(side.isServing);
}

// The case names become part of the test names, so they must be unique and made of letters and
// digits.
INSTANTIATE_TEST_SUITE_P(Values, LooseIntTest, ::testing::ValuesIn(kLooseCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(LooseIntConverterTest, WritesNumbersAndNull)
{
    // Calls the converter directly, without a ScoreSide around it, so the output is the bare
    // value.
    const auto write = [](std::optional<qint32> value) {
        JsonWriter writer(BetfairScoreJsonContext::options());
        JsonOut out(writer);
        LooseIntConverter::write(out, value);
        return writer.take();
    };
    EXPECT_EQ(write(-17), "-17");
    EXPECT_EQ(write(std::nullopt), "null");
}

TEST(BetfairScoreJsonTest, RecordedScoreAndTimeline)
{
    const ScoreState score =
        readScores<ScoreState>(test::readFile(test::testData(u"betfair/scores/scores.json"_qs)));
    EXPECT_EQ(score.eventId, 28210051);
    EXPECT_EQ(score.eventTypeId, 1);
    // Both sides are optional, so they are checked before being dereferenced below.
    ASSERT_TRUE(score.score && score.score->home && score.score->away);
    const ScoreSide& home = *score.score->home;
    EXPECT_EQ(home.name, u"Boluspor"_qs);
    // The score stays text while the half-time score beside it becomes a number: score is a string
    // member, halfTimeScore a loose integer.
    EXPECT_EQ(home.score, u"0"_qs);
    EXPECT_EQ(home.halfTimeScore, 0);    // "0"
    EXPECT_EQ(home.games, std::nullopt); // ""
    EXPECT_EQ(home.sets, std::nullopt);
    EXPECT_EQ(home.numberOfYellowCards, 1);
    EXPECT_EQ(home.numberOfCorners, 1);
    EXPECT_FALSE(home.isServing);
    EXPECT_EQ(score.score->away->score, u"2"_qs);
    EXPECT_EQ(score.score->away->halfTimeScore, 1);
    EXPECT_EQ(score.timeElapsed, 78);
    EXPECT_EQ(score.elapsedRegularTime, 77);
    EXPECT_EQ(score.status, u"SecondHalfKickOff"_qs);
    EXPECT_EQ(score.matchStatus, u"SecondHalfKickOff"_qs);
    // The two recorded answers share one type. What only the timeline carries stays empty here
    // instead of failing the read.
    EXPECT_EQ(score.inPlayMatchStatus, std::nullopt);
    EXPECT_EQ(score.updateDetails, std::nullopt);

    // In this answer status holds the broad state, IN_PLAY, and the detailed one is in
    // inPlayMatchStatus; in the scores answer above, status itself holds the detailed one.
    const ScoreState timeline = readScores<ScoreState>(
        test::readFile(test::testData(u"betfair/scores/eventtimeline.json"_qs)));
    EXPECT_EQ(timeline.inPlayMatchStatus, u"SecondHalfKickOff"_qs);
    EXPECT_EQ(timeline.status, u"IN_PLAY"_qs);
    ASSERT_TRUE(timeline.updateDetails);
    ASSERT_EQ(timeline.updateDetails->size(), 6);
    const ScoreUpdate& firstHalfEnd = timeline.updateDetails->at(2);
    EXPECT_EQ(firstHalfEnd.updateId, 76);
    EXPECT_EQ(firstHalfEnd.type, u"FirstHalfEnd"_qs);
    // Added time is counted separately: minute 47 is 45 regular minutes plus 2 added.
    EXPECT_EQ(firstHalfEnd.matchTime, 47);
    EXPECT_EQ(firstHalfEnd.elapsedRegularTime, 45);
    EXPECT_EQ(firstHalfEnd.elapsedAddedTime, 2);
    // The end of a half belongs to neither side, so team is empty, unlike the update before it,
    // which names the away side.
    EXPECT_EQ(firstHalfEnd.team, std::nullopt);
    // The time is read as UTC and keeps its milliseconds.
    EXPECT_EQ(firstHalfEnd.updateTime,
              QDateTime(QDate(2017, 5, 7), QTime(16, 17, 26, 779), Qt::UTC));
    EXPECT_EQ(timeline.updateDetails->at(1).team, u"away"_qs);
}

TEST(BetfairScoreJsonTest, NamesIgnoreCaseAndPlainIntegersAcceptStrings)
{
    const ScoreState upper =
        readScores<ScoreState>(R"({"EVENTID":5,"EVENTTYPEID":2,"MATCHSTATUS":"x"})");
    EXPECT_EQ(upper.eventId, 5);
    EXPECT_EQ(upper.eventTypeId, 2);
    EXPECT_EQ(upper.matchStatus, u"x"_qs);
    // Ids are plain integers, not loose ones, yet they too accept digits in quotes. Unlike loose
    // members they do not accept null, as the next test shows.
    const ScoreState lower = readScores<ScoreState>(R"({"eventid":"123","eventtypeid":"1"})");
    EXPECT_EQ(lower.eventId, 123);
    EXPECT_EQ(lower.eventTypeId, 1);
    // Another service's answer shape: the ids read, nothing else is there.
    const auto other = readScores<QList<ScoreState>>(
        test::readFile(test::testData(u"betfair/scores/score.json"_qs)));
    ASSERT_EQ(other.size(), 1);
    EXPECT_EQ(other[0].eventId, 28237283);
    EXPECT_EQ(other[0].eventTypeId, 2);
    // A missing score leaves the member empty, so callers must check it before use.
    EXPECT_FALSE(other[0].score);
}

TEST(BetfairScoreJsonTest, NullInPlainMembersFails)
{
    // Loose integers turn null into an empty value, but a plain integer or bool has no way to say
    // "nothing", so null fails the whole read. A date that cannot be parsed does the same.
    EXPECT_THROW(readScores<ScoreState>(R"({"eventId":null})"), JsonException);
    EXPECT_THROW(readScores<ScoreSide>(R"({"isServing":null})"), JsonException);
    EXPECT_THROW(readScores<ScoreUpdate>(R"({"updateTime":"not a date"})"), JsonException);
}

// --- the client against a loopback server ------------------------------------------------

class BetfairScoreClientTest : public ::testing::Test {
protected:
    BetfairScoreClientTest()
    {
        // Each state names the first id its request asked for, so the order shows.
        server.on(u"GET"_qs, u"/inplayservice/v1/scores"_qs, [](const FakeHttpRequest& r) {
            // The ids arrive joined by an escaped comma; full decoding restores it so that the
            // list can be split. A request for 1 to 40 is answered with id 1.
            const QString ids = r.query.queryItemValue(u"eventIds"_qs, QUrl::FullyDecoded);
            return FakeHttpResponse::json(R"([{"eventId":)" + ids.section(u',', 0, 0).toUtf8() +
                                          R"(,"eventTypeId":1}])");
        });
    }

    // Consecutive ids as text: ids(1, 41) gives "1" to "41".
    static QStringList ids(int from, int count)
    {
        QStringList out;
        for (int i = 0; i < count; ++i)
            out.append(QString::number(from + i));
        return out;
    }

    QList<qint64> eventIds(const QList<ScoreState>& states) const
    {
        QList<qint64> out;
        for (const ScoreState& s : states)
            out.append(s.eventId);
        return out;
    }

    // The client is built from the server's address, the network manager, the clock and the meter,
    // so it has to be declared after them.
    ScopedLogCapture logs{LogLevel::Trace};
    FakeHttpServer server;
    QNetworkAccessManager http;
    FakeClock clock;
    ApiMeter meter{clock};
    BetfairScoreClient client{&http, server.baseUrl().toString() + u"inplayservice/v1/"_qs,
                              Logger(u"Betfair"_qs), clock, meter};
};

TEST_F(BetfairScoreClientTest, NoIdsNoRequest)
{
    // An empty list of ids is a success with an empty list, not a failure, and it is settled
    // without a request.
    const auto answer = test::await(client.getScoresAsync({}));
    EXPECT_TRUE(answer.isSuccess);
    ASSERT_TRUE(answer.data);
    EXPECT_TRUE(answer.data->isEmpty());
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(BetfairScoreClientTest, FixedPairsFirstThenTheIdsWithAnEscapedComma)
{
    const auto answer = test::await(client.getScoresAsync({u"101"_qs, u"102"_qs}));
    ASSERT_TRUE(answer.isSuccess);
    ASSERT_EQ(server.requests().size(), 1);
    const FakeHttpRequest& r = server.requests()[0];
    EXPECT_EQ(r.method, u"GET"_qs);
    EXPECT_EQ(r.path, u"/inplayservice/v1/scores"_qs);
    // The raw query is compared because decoding would hide both the order of the pairs and the
    // %2C between the ids.
    EXPECT_EQ(r.rawQuery,
              "alt=json&locale=en&productType=EXCHANGE&regionCode=UK&eventIds=101%2C102");
    // Scores are requested without the application and session headers.
    EXPECT_FALSE(r.hasHeader("X-Application"));
    EXPECT_FALSE(r.hasHeader("X-Authentication"));
    EXPECT_EQ(eventIds(*answer.data), QList<qint64>{101});
}

TEST_F(BetfairScoreClientTest, FortyIdsARequestAnswersInOrder)
{
    // One id more than fits in a request: the first carries 40 ids and the second only id 41. Each
    // is answered with one state, so the joined list must be 1, 41.
    const auto answer = test::await(client.getScoresAsync(ids(1, 41)));
    ASSERT_TRUE(answer.isSuccess);
    ASSERT_EQ(server.requests().size(), 2);
    const auto sent = [&](int i) {
        return server.requests()[i].query.queryItemValue(u"eventIds"_qs, QUrl::FullyDecoded);
    };
    EXPECT_EQ(sent(0), ids(1, 40).join(u','));
    EXPECT_EQ(sent(1), u"41"_qs);
    EXPECT_EQ(eventIds(*answer.data), (QList<qint64>{1, 41}));
}

TEST_F(BetfairScoreClientTest, AFailedChunkFailsTheWholeCall)
{
    // 120 ids make three chunks of 40. The first succeeds and the second gets a 503, which ends
    // the call.
    server.enqueue(u"GET"_qs, u"/inplayservice/v1/scores"_qs,
                   FakeHttpResponse::json(R"([{"eventId":1}])"));
    server.enqueue(u"GET"_qs, u"/inplayservice/v1/scores"_qs, FakeHttpResponse::text("", 503));
    const auto answer = test::await(client.getScoresAsync(ids(1, 120)));
    EXPECT_FALSE(answer.isSuccess);
    // The state from the first chunk is not handed out: a caller gets all the chunks or none.
    EXPECT_FALSE(answer.data);
    EXPECT_EQ(answer.error, u"HTTP 503 ServiceUnavailable. No body"_qs);
    EXPECT_EQ(server.requests().size(), 2); // the third chunk is not asked for
}

TEST_F(BetfairScoreClientTest, ANullChunkAddsNothing)
{
    // Only the first chunk is answered with null. The second falls through to the standing handler
    // and supplies id 41, so a null answer counts as an empty list and not as a failure.
    server.enqueue(u"GET"_qs, u"/inplayservice/v1/scores"_qs, FakeHttpResponse::json("null"));
    const auto answer = test::await(client.getScoresAsync(ids(1, 41)));
    ASSERT_TRUE(answer.isSuccess);
    EXPECT_EQ(eventIds(*answer.data), QList<qint64>{41});
}

TEST_F(BetfairScoreClientTest, ANullIdFailsTheAnswer)
{
    server.enqueue(u"GET"_qs, u"/inplayservice/v1/scores"_qs,
                   FakeHttpResponse::json(R"([{"eventId":null}])"));
    // The same null that throws when parsed directly is reported here as an unsuccessful answer,
    // so the caller checks isSuccess and needs no catch.
    const auto answer = test::await(client.getScoresAsync({u"1"_qs}));
    EXPECT_FALSE(answer.isSuccess);
}

TEST_F(BetfairScoreClientTest, TimelineOfOneEvent)
{
    server.enqueue(u"GET"_qs, u"/inplayservice/v1/eventTimeline"_qs,
                   FakeHttpResponse::json(
                       test::readFile(test::testData(u"betfair/scores/eventtimeline.json"_qs))));
    // The timeline takes a single id and answers with one ScoreState instead of a list. Its query
    // has the same fixed pairs, but the last one is named eventId, not eventIds.
    const auto answer = test::await(client.getTimelineAsync(u"28210051"_qs));
    ASSERT_TRUE(answer.isSuccess);
    ASSERT_TRUE(answer.data && answer.data->updateDetails);
    EXPECT_EQ(answer.data->updateDetails->size(), 6);
    EXPECT_EQ(server.requests()[0].rawQuery,
              "alt=json&locale=en&productType=EXCHANGE&regionCode=UK&eventId=28210051");
}

} // namespace
