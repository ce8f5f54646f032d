/*
 * Drives the live poll of game scores through the adapter against a fake HTTP server and a fake
 * clock. A test puts states into `scores`, subscribes to games and moves the clock one interval at
 * a time; the score handler answers from that map, and after `listen` the updates gather in
 * `games`. Because a pass runs asynchronously, `pass` waits for the expected total of updates and
 * lets the clock settle before time moves again. The request log then shows when scores and
 * timelines were read and for which ids.
 */
#include "BetfairStockFixture.h"

#include <algorithm>

#include <QUrlQuery>

using namespace vexlane;
using namespace vexlane::test;
using fakes::FakeHttpRequest;
using fakes::FakeHttpResponse;

namespace {

const QString kScores = u"/inplayservice/v1/scores"_qs;
const QString kTimeline = u"/inplayservice/v1/eventTimeline"_qs;

/// The score service: the current state of each event, answered for the ids asked for.
class BetfairLivePollTest : public BetfairStockFixture {
protected:
    BetfairLivePollTest()
    {
        // Looks `scores` up when the request comes in, so inserting a new state changes what the
        // next poll sees. An id without an entry yields an empty QByteArray, which removeAll
        // drops; otherwise the join would leave a stray comma in the JSON array.
        http.on(u"GET"_qs, kScores, [this](const FakeHttpRequest& r) {
            QByteArrayList states;
            const QString ids = r.query.queryItemValue(u"eventIds"_qs, QUrl::FullyDecoded);
            for (const QString& id : ids.split(u','))
                states.append(scores.value(id));
            states.removeAll(QByteArray());
            return FakeHttpResponse::json('[' + states.join(',') + ']');
        });
        http.on(u"GET"_qs, kTimeline, [](const FakeHttpRequest&) {
            return FakeHttpResponse::json(
                readFile(testData(u"betfair/scores/eventtimeline.json"_qs)));
        });
    }

    // Replaces the state of game 28210051. Calling it with another score between two passes is
    // what makes the poll see a score change.
    void football(const char* home, const char* away, const char* status)
    {
        scores.insert(u"28210051"_qs, QByteArray(R"({"eventId":28210051,"eventTypeId":1,)") +
                                          R"("score":{"home":{"name":"B","score":")" + home +
                                          R"("},"away":{"name":"S","score":")" + away +
                                          R"("}},"matchStatus":")" + status + R"("})");
    }
    void tennis(const char* status)
    {
        scores.insert(u"300"_qs, QByteArray(R"({"eventId":300,"eventTypeId":2,"score":{"home":)") +
                                     R"({"sets":1},"away":{"sets":0}},"status":")" + status +
                                     R"("})");
    }

    qsizetype count(const QString& path) const { return paths().count(path); }
    QString lastIds() const
    {
        // Searches from the end because a timeline read may have followed the latest score read.
        // The result is empty when no scores were asked for yet.
        for (qsizetype i = http.requests().size() - 1; i >= 0; --i) {
            if (http.requests()[i].path == kScores)
                return http.requests()[i].query.queryItemValue(u"eventIds"_qs, QUrl::FullyDecoded);
        }
        return {};
    }

    /// Moves the clock on by one poll interval and waits for the pass's updates.
    void pass(qsizetype updatesAfter)
    {
        // `updatesAfter` is the total held in `games`, not the number this pass adds: with two
        // games watched, callers pass games.size() + 2.
        clock.advance(BetfairStockLivePoll);
        ASSERT_TRUE(spinUntil([&] { return games.size() >= updatesAfter; }))
            << games.size() << " updates";
        // Gives the loop time to reach its next wait, so that the next advance finds it waiting.
        clock.settle();
    }

    void listen()
    {
        QObject::connect(stock.get(), &IStock::gameUpdated,
                         [this](const StockGameUpdate& u) { games.append(u); });
    }

    static constexpr qint64 BetfairStockLivePoll = 5'000;
    QHash<QString, QByteArray> scores;
    QList<StockGameUpdate> games;
};

TEST_F(BetfairLivePollTest, ScoresEveryFiveSecondsTimelinesOnChangeOrAfterThirtySeconds)
{
    make();
    listen();
    football("0", "0", "KickOff");
    tennis("IN_PLAY");
    // The empty id in front is dropped: the score request checked below names the other two, in
    // the order given.
    await(stock->subscribeGamesAsync({QString(), u"28210051"_qs, u"300"_qs}, {}));
    // The first pass runs at once: the football game's timeline is read, the tennis one's
    // never.
    ASSERT_TRUE(spinUntil([&] { return games.size() == 2; }));
    EXPECT_EQ(lastIds(), u"28210051,300"_qs);
    EXPECT_EQ(count(kTimeline), 1);
    // The one score read came first, so its count of 1 is also the index of the request after it,
    // the timeline's.
    EXPECT_EQ(http.requests()[count(kScores)].query.queryItemValue(u"eventId"_qs), u"28210051"_qs);
    EXPECT_EQ(games[0].gameId, u"28210051"_qs);
    EXPECT_EQ(games[0].board->events.size(), 6); // from the timeline
    EXPECT_EQ(games[1].kindName, u"Tennis"_qs);

    // Watching a game again adds no loop.
    await(stock->subscribeGamesAsync({u"300"_qs}, {}));
    clock.settle();
    EXPECT_EQ(count(kScores), 1);

    pass(4); // t = 5 s: same score, timeline 5 s old
    EXPECT_EQ(count(kScores), 2);
    EXPECT_EQ(count(kTimeline), 1);
    EXPECT_EQ(games[2].board->events.size(), 6) << "the last timeline is kept";

    football("1", "0", "KickOff");
    pass(6); // t = 10 s: the score changed
    EXPECT_EQ(count(kTimeline), 2);
    EXPECT_EQ(games[4].summary, u"1 \u2013 0"_qs);

    // Six passes, the last at t = 40 s. The timeline was read at 10 s, so it is then exactly 30 s
    // old and still kept; a new read needs more than 30 s, as the pass at 45 s shows.
    for (int t = 15; t <= 40; t += 5)
        pass(games.size() + 2); // timeline at most 30 s old
    EXPECT_EQ(count(kTimeline), 2);
    pass(games.size() + 2); // t = 45 s: 35 s since the last read
    EXPECT_EQ(count(kTimeline), 3);

    // The pass that first sees the end still reports the game, now as finished. The pass after it
    // brings one update instead of two.
    tennis("COMPLETE");
    pass(games.size() + 2);
    EXPECT_TRUE(games.constLast().isFinished);
    pass(games.size() + 1);
    EXPECT_EQ(lastIds(), u"28210051"_qs) << "a finished game is no longer asked for";

    football("1", "0", "FullTime");
    pass(games.size() + 1);
    EXPECT_TRUE(games.constLast().isFinished);
    const qsizetype asked = count(kScores);
    // Four intervals, moved at once because no update is expected to wait for.
    clock.advance(20'000);
    clock.settle();
    EXPECT_EQ(count(kScores), asked) << "nothing watched: the loop ended";

    // A later watch starts a new loop, which asks at once.
    football("1", "0", "SecondHalfKickOff");
    await(stock->subscribeGamesAsync({u"28210051"_qs}, {}));
    ASSERT_TRUE(http.waitForRequests(http.requests().size() + 1));
    EXPECT_EQ(count(kScores), asked + 1);
    stock->dispose();
    clock.advance(20'000);
    clock.settle();
}

// Empty ids leave nothing to watch, so no loop starts. A running loop would have read at once and
// again within the 10 s.
TEST_F(BetfairLivePollTest, OnlyEmptyIdsStartNothing)
{
    make();
    await(stock->subscribeGamesAsync({QString(), QString()}, {}));
    clock.advance(10'000);
    clock.settle();
    EXPECT_TRUE(http.requests().isEmpty());
}

TEST_F(BetfairLivePollTest, AFailedReadGivesNoUpdateAndPollingGoesOn)
{
    make();
    listen();
    tennis("IN_PLAY");
    // The queued answer is used before the registered handler's, and once: the first read gets the
    // 503, the next one the tennis state.
    http.enqueue(u"GET"_qs, kScores, FakeHttpResponse::text("", 503));
    await(stock->subscribeGamesAsync({u"300"_qs}, {}));
    // The pass is over once the failure is logged; only then does the next wait begin.
    ASSERT_TRUE(spinUntil([&] {
        const QStringList lines = logs->messages();
        return std::any_of(lines.begin(), lines.end(),
                           [](const QString& line) { return line.startsWith(u"HTTP 503"); });
    }));
    clock.settle();
    EXPECT_TRUE(games.isEmpty());
    // The failed pass left the game watched, so one interval later its first update arrives.
    pass(1);
    EXPECT_EQ(games[0].gameId, u"300"_qs);
    stock->dispose();
    clock.advance(10'000);
    clock.settle();
    EXPECT_EQ(count(kScores), 2) << "dispose ends the loop";
}

TEST_F(BetfairLivePollTest, TheRawSwitchReachesTheScoreClientAsWellAsTheExchangeClient)
{
    // Takes the log lines added since `from` and keeps the first four words of each RAW line:
    // marker, arrow, client and HTTP method. What follows them varies and is cut off.
    const auto rawLines = [this](qsizetype from) {
        QStringList out;
        const QStringList lines = logs->messages().mid(from);
        for (const QString& line : lines) {
            if (line.startsWith(u"RAW "))
                out.append(line.section(u' ', 0, 3));
        }
        return out;
    };
    for (const bool on : {false, true}) {
        SCOPED_TRACE(on);
        // Taken before the adapter is made, so the second round does not count lines of the first.
        // The switch is set before `make` as well.
        const qsizetype from = logs->messages().size();
        logRaw = on;
        make();
        tennis("IN_PLAY");
        // One call for each client: the game read is a GET by the score client, the traded read a
        // POST by the exchange client.
        await(stock->getGamesAsync({u"300"_qs}, {}));
        reply(betting(u"listMarketBook"_qs), "[]");
        await(stock->getTradedAsync(u"1.5"_qs, {}));
        const QStringList expected{
            u"RAW → BetfairScoreClient GET"_qs, u"RAW ← BetfairScoreClient GET"_qs,
            u"RAW → BetfairRestClient POST"_qs, u"RAW ← BetfairRestClient POST"_qs};
        EXPECT_EQ(rawLines(from), on ? expected : QStringList());
    }
}

TEST_F(BetfairLivePollTest, GamesOnceWithoutTimelines)
{
    make();
    // An empty id list is answered without a request.
    EXPECT_TRUE(await(stock->getGamesAsync({}, {})).isEmpty());
    EXPECT_TRUE(http.requests().isEmpty());

    football("2", "1", "SecondHalfKickOff");
    scores.insert(u"5"_qs, R"({"eventId":5,"eventTypeId":1})"); // no board: left out
    const QList<StockGameUpdate> got = await(stock->getGamesAsync({u"5"_qs, u"28210051"_qs}, {}));
    ASSERT_EQ(got.size(), 1);
    EXPECT_EQ(got[0].summary, u"2 \u2013 1"_qs);
    EXPECT_TRUE(got[0].board->events.isEmpty());
    EXPECT_EQ(count(kTimeline), 0);

    // A failed direct read ends in an empty list, not in an exception.
    http.enqueue(u"GET"_qs, kScores, FakeHttpResponse::text("", 500));
    EXPECT_TRUE(await(stock->getGamesAsync({u"28210051"_qs}, {})).isEmpty());
}

} // namespace
