// links: vexlane_betfair_stock vexlane_betfair_net vexlane_stock
// The live price path from stream line to model: each line read into its message, every
// market change turned into one price update and applied to the open market's books.
//
// The sample recordings hold order, race and cricket streams but no market stream (the race
// recording is four lines of race positions, the cricket one two lines of match data), so
// the market session is generated here in the exchange's own message form: one image of a
// ten-runner market, ten levels a side, then deltas that move a few levels, trade and
// carry a last traded price, as a busy match-odds market does. A race session is generated
// too, in the shape of a recorded horse race: 480 lines, 13 of them carrying the market's
// full definition of 14 runners (most repeating the one before, others turning the market
// in play, suspending and closing it), the rest one or two runners' last traded price and
// traded volume each, no ladder levels. The race is timed on the client's own path: the
// stream client's read and publish time, the adapter's handling of each change. The
// recorded order stream is replayed as it is.
#include <benchmark/benchmark.h>

#include <chrono>
#include <map>
#include <span>
#include <string>
#include <vector>

#include <QFile>

#include <rapidjson/document.h>
#include <rapidjson/reader.h>

#include "betfair/net/BetfairStreamClient.h"
#include "betfair/net/BetfairStreamJson.h"
#include "betfair/stock/BetfairLive.h"
#include "betfair/stock/BetfairStock.h"
#include "stock/StockMarket.h"
#include "stock/StockBook.h"
#include "stock/StockRunner.h"

using namespace vexlane;

namespace {

constexpr int kRunners = 10;
constexpr int kDepth = 10;
constexpr int kDeltas = 2000;
const QString kMarket = QStringLiteral("1.234567890");

QByteArray priceText(int tick)
{
    // 1.50, 1.52, ... : two-place prices on the 0.02 steps below 3.
    return QByteArray::number(1.5 + tick * 0.02, 'f', 2);
}

QByteArray sizeText(quint32 seed)
{
    return QByteArray::number(seed % 500) + '.' + QByteArray::number(10 + seed % 90);
}

/// What the session must leave behind: each runner's ladder as price tick → size text per
/// side, and the last traded price tick each line carries.
struct SessionOutcome {
    std::map<int, QByteArray> back[kRunners]; // "atb": side 1 of the book
    std::map<int, QByteArray> lay[kRunners];  // "atl": side 0
    std::vector<int> lastTradeTick;           // per delta line
};

SessionOutcome& sessionOutcome()
{
    static SessionOutcome outcome;
    return outcome;
}

/// A deterministic market session, one message a line.
const QList<QByteArray>& marketSession()
{
    static const QList<QByteArray> lines = [] {
        SessionOutcome& outcome = sessionOutcome();
        quint32 seed = 12345;
        const auto next = [&seed] {
            seed = seed * 1664525u + 1013904223u;
            return seed >> 8;
        };
        QList<QByteArray> out;
        QByteArray image = R"({"op":"mcm","id":2,"clk":"AAA","pt":1700000000000,"ct":"SUB_IMAGE",)"
                           R"("mc":[{"id":"1.234567890","img":true,"marketDefinition":{"status":)"
                           R"("OPEN","inPlay":true,"betDelay":5,"runners":[)";
        for (int r = 0; r < kRunners; ++r)
            image += (r ? "," : "") + QByteArray(R"({"id":)") + QByteArray::number(1000 + r) + '}';
        image += R"(]},"rc":[)";
        for (int r = 0; r < kRunners; ++r) {
            image += (r ? ",{" : "{") + QByteArray(R"("id":)") + QByteArray::number(1000 + r) +
                     R"(,"atb":[)";
            for (int l = 0; l < kDepth; ++l) {
                const QByteArray size = sizeText(next());
                outcome.back[r][20 - l] = size;
                image += (l ? ",[" : "[") + priceText(20 - l) + ',' + size + ']';
            }
            image += R"(],"atl":[)";
            for (int l = 0; l < kDepth; ++l) {
                const QByteArray size = sizeText(next());
                outcome.lay[r][21 + l] = size;
                image += (l ? ",[" : "[") + priceText(21 + l) + ',' + size + ']';
            }
            image += R"(],"trd":[[)" + priceText(20) + ',' + sizeText(next()) + R"(]],"ltp":)" +
                     priceText(20) + '}';
        }
        out.append(image + "]}]}");
        for (int d = 0; d < kDeltas; ++d) {
            const int runner = int(next() % kRunners);
            const int back = 20 - int(next() % kDepth);
            const int lay = 21 + int(next() % kDepth);
            const bool removes = next() % 4 == 0;
            const QByteArray backSize = removes ? QByteArray("0") : sizeText(next());
            const QByteArray laySize = sizeText(next());
            if (removes)
                outcome.back[runner].erase(back);
            else
                outcome.back[runner][back] = backSize;
            outcome.lay[runner][lay] = laySize;
            outcome.lastTradeTick.push_back(back);
            out.append(R"({"op":"mcm","id":2,"clk":"AAB","pt":)" +
                       QByteArray::number(1700000000000 + d * 50) +
                       R"(,"mc":[{"id":"1.234567890","rc":[{"id":)" +
                       QByteArray::number(1000 + runner) + R"(,"atb":[[)" + priceText(back) + ',' +
                       backSize + R"(]],"atl":[[)" + priceText(lay) + ',' + laySize +
                       R"(]],"trd":[[)" + priceText(back) + ',' + sizeText(next()) +
                       R"(]],"ltp":)" + priceText(back) + "}]}]}");
        }
        return out;
    }();
    return lines;
}

std::shared_ptr<StockMarket> openMarket()
{
    auto market = std::make_shared<StockMarket>();
    market->id = kMarket;
    QList<StockRunnerPtr> runners;
    for (int r = 0; r < kRunners; ++r) {
        const QString id = kMarket + u'/' + QString::number(1000 + r);
        runners.append(std::make_shared<StockRunner>(id, id));
    }
    market->setRunners(std::move(runners));
    return market;
}

void setCounters(benchmark::State& state, qsizetype lines)
{
    state.counters["msgs/s"] =
        benchmark::Counter(double(lines), benchmark::Counter::kIsIterationInvariantRate);
    // Seconds per message, printed with its SI prefix (30u is 30 microseconds).
    state.counters["per msg"] = benchmark::Counter(
        double(lines), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

Decimal decimalOf(const QByteArray& text)
{
    return Decimal::parse(std::string_view(text.constData(), size_t(text.size())));
}

/// Replays the session once at rate 1 and compares every ladder level of every runner and
/// the last traded price of every change with what the session was made to leave: empty
/// when exact, else what differs.
std::string replayMismatch()
{
    const QList<QByteArray>& lines = marketSession();
    const SessionOutcome& outcome = sessionOutcome();
    const auto market = openMarket();
    StreamMessage message;
    StockPriceUpdate update;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        BetfairStreamJsonContext::readMessage(lines[i], message);
        for (const MarketChange& change : *message.mc) {
            BetfairLive::toUpdate(change, std::nullopt, Decimal(1), update);
            if (i > 0 && (!update.lastTrade ||
                          update.lastTrade->price !=
                              decimalOf(priceText(outcome.lastTradeTick[size_t(i - 1)]))))
                return "last traded price of line " + std::to_string(i);
            market->apply(update);
        }
    }
    for (int r = 0; r < kRunners; ++r) {
        const StockBook& book = market->runners()[r]->book;
        for (const int side : {0, 1}) {
            const std::map<int, QByteArray>& expected = side == 1 ? outcome.back[r] : outcome.lay[r];
            const std::span<const StockBook::Level> levels = book.levels(side);
            bool same = levels.size() == expected.size();
            auto want = expected.begin();
            for (size_t l = 0; same && l < levels.size(); ++l, ++want)
                same = levels[l].price == decimalOf(priceText(want->first)) &&
                       levels[l].size == decimalOf(want->second);
            if (!same)
                return "ladder of runner " + std::to_string(r) + " side " + std::to_string(side);
        }
    }
    return {};
}

/// The stream client's and the adapter's path: each line read into the message kept from
/// the line before, each change made into the update kept from the change before, and
/// applied to the market.
class Replay {
public:
    explicit Replay(const Decimal& rate) : m_rate(rate), m_market(openMarket()) {}

    void lines(const QList<QByteArray>& lines)
    {
        for (const QByteArray& line : lines) {
            BetfairStreamJsonContext::readMessage(line, m_message);
            const std::optional<QDateTime> at =
                QDateTime::fromMSecsSinceEpoch(*m_message.pt, Qt::UTC);
            for (const MarketChange& change : *m_message.mc) {
                BetfairLive::toUpdate(change, at, m_rate, m_update);
                m_market->apply(m_update);
            }
        }
        benchmark::DoNotOptimize(m_market->runners().constFirst()->book.bestLay());
    }

private:
    Decimal m_rate;
    std::shared_ptr<StockMarket> m_market;
    StreamMessage m_message;
    StockPriceUpdate m_update;
};

/// The same lines parsed in place by RapidJSON alone, into one document whose memory is
/// reused, and nothing read from it.
class DomParse {
public:
    void lines(const QList<QByteArray>& lines)
    {
        for (const QByteArray& line : lines) {
            m_buffer.assign(line.constData(), size_t(line.size()));
            m_document.SetNull();
            m_allocator.Clear();
            m_document.ParseInsitu(m_buffer.data());
            benchmark::DoNotOptimize(m_document.IsObject());
        }
    }

private:
    rapidjson::MemoryPoolAllocator<> m_allocator;
    rapidjson::Document m_document{&m_allocator};
    std::string m_buffer;
};

/// Times the 86,000 messages a second of the stream's public Python reference client in
/// its fastest mode, from messages a second.
double timesReference(double messagesPerSecond)
{
    return messagesPerSecond / 86'000;
}

/// Decode plus apply at a given stream rate (1: GBP account; other: converted sizes).
void replayMarket(benchmark::State& state, const char* rateText)
{
    const QList<QByteArray>& lines = marketSession();
    if (const std::string mismatch = replayMismatch(); !mismatch.empty()) {
        state.SkipWithError(("replay not exact: " + mismatch).c_str());
        return;
    }
    Replay replay(Decimal::parse(std::string_view(rateText)));
    for (auto _ : state)
        replay.lines(lines);
    setCounters(state, lines.size());
    // "x ref" is printed as a rate ("/s"): it is msgs/s over the reference client's.
    state.counters["x ref"] = benchmark::Counter(timesReference(double(lines.size())),
                                                 benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK_CAPTURE(replayMarket, gbp, "1")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(replayMarket, converted, "1.15")->Unit(benchmark::kMillisecond);

/// The decoder's share alone: each line read into the kept message, nothing mapped.
void decodeOnly(benchmark::State& state)
{
    const QList<QByteArray>& lines = marketSession();
    StreamMessage message;
    for (auto _ : state) {
        for (const QByteArray& line : lines) {
            BetfairStreamJsonContext::readMessage(line, message);
            benchmark::DoNotOptimize(message.mc->constFirst().rc);
        }
    }
    setCounters(state, lines.size());
}
BENCHMARK(decodeOnly)->Unit(benchmark::kMillisecond);

/// The same, each line read into a message of its own.
void decodeFresh(benchmark::State& state)
{
    const QList<QByteArray>& lines = marketSession();
    for (auto _ : state) {
        for (const QByteArray& line : lines) {
            const std::optional<StreamMessage> message =
                BetfairStreamJsonContext::readMessage(line);
            benchmark::DoNotOptimize(message->mc->constFirst().rc);
        }
    }
    setCounters(state, lines.size());
}
BENCHMARK(decodeFresh)->Unit(benchmark::kMillisecond);

/// The floor to compare with: the DOM parse alone.
void bareParse(benchmark::State& state)
{
    const QList<QByteArray>& lines = marketSession();
    DomParse parse;
    for (auto _ : state)
        parse.lines(lines);
    setCounters(state, lines.size());
}
BENCHMARK(bareParse)->Unit(benchmark::kMillisecond);

/// Decode plus apply and the DOM parse of the same lines in turns, each iteration timing
/// both, so that they meet the same machine even when it is busy: "vs DOM" is decode plus
/// apply's time over the parse's (the goal is 3 at most), "x ref" decode plus apply's
/// messages a second over the reference client's (the goal is 10 at least).
void replayAgainstParse(benchmark::State& state)
{
    const QList<QByteArray>& lines = marketSession();
    if (const std::string mismatch = replayMismatch(); !mismatch.empty()) {
        state.SkipWithError(("replay not exact: " + mismatch).c_str());
        return;
    }
    Replay replay{Decimal(1)};
    DomParse parse;
    using Clock = std::chrono::steady_clock;
    Clock::duration replaying{};
    Clock::duration parsing{};
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        replay.lines(lines);
        const Clock::time_point replayed = Clock::now();
        parse.lines(lines);
        replaying += replayed - start;
        parsing += Clock::now() - replayed;
    }
    const double messages = double(lines.size()) * double(state.iterations());
    const double replaySeconds = std::chrono::duration<double>(replaying).count();
    const double parseSeconds = std::chrono::duration<double>(parsing).count();
    if (replaySeconds <= 0 || parseSeconds <= 0)
        return;
    state.counters["replay msgs/s"] = messages / replaySeconds;
    state.counters["DOM msgs/s"] = messages / parseSeconds;
    state.counters["vs DOM"] = replaySeconds / parseSeconds;
    state.counters["x ref"] = timesReference(messages / replaySeconds);
}
BENCHMARK(replayAgainstParse)->Unit(benchmark::kMillisecond);

/// The lower floor: the same lines only scanned by RapidJSON's event parser, in place, with
/// no document built.
void bareSaxParse(benchmark::State& state)
{
    const QList<QByteArray>& lines = marketSession();
    rapidjson::Reader reader;
    rapidjson::BaseReaderHandler<> handler;
    std::string buffer;
    for (auto _ : state) {
        for (const QByteArray& line : lines) {
            buffer.assign(line.constData(), size_t(line.size()));
            rapidjson::InsituStringStream stream(buffer.data());
            benchmark::DoNotOptimize(reader.Parse<rapidjson::kParseInsituFlag>(stream, handler));
        }
    }
    setCounters(state, lines.size());
}
BENCHMARK(bareSaxParse)->Unit(benchmark::kMillisecond);

/// The model's share alone: the updates made once, applied again and again.
void applyOnly(benchmark::State& state)
{
    const QList<QByteArray>& lines = marketSession();
    QList<StockPriceUpdate> updates;
    for (const QByteArray& line : lines) {
        const std::optional<StreamMessage> message = BetfairStreamJsonContext::readMessage(line);
        for (const MarketChange& change : *message->mc)
            updates.append(*BetfairLive::toUpdate(change, std::nullopt, Decimal(1)));
    }
    const auto market = openMarket();
    for (auto _ : state) {
        for (const StockPriceUpdate& update : updates)
            market->apply(update);
    }
    setCounters(state, updates.size());
}
BENCHMARK(applyOnly)->Unit(benchmark::kMillisecond);

// ---- a recorded race's shape ------------------------------------------------------------

constexpr int kRaceRunners = 14;
constexpr int kRaceLines = 480;
const QString kRace = QStringLiteral("1.219876543");

qint64 raceRunnerId(int r)
{
    return 30'000'000 + 7919 * r;
}

/// Prices on the 0.1 steps from 2: "2.0", "2.1", ...
QByteArray racePriceText(int tick)
{
    return QByteArray::number(2.0 + tick * 0.1, 'f', 1);
}

/// The market's definition at one moment of the race; `results` gives each runner's result
/// (the first won).
struct RaceDefinition {
    const char* status;
    bool inPlay;
    int betDelay;
    bool results;
    qint64 version;
};

QByteArray raceDefinitionText(const RaceDefinition& d)
{
    QByteArray out =
        R"({"bspMarket":false,"turnInPlayEnabled":true,"persistenceEnabled":true,)"
        R"("marketBaseRate":5,"eventId":"32878123","eventTypeId":"7","numberOfWinners":1,)"
        R"("bettingType":"ODDS","marketType":"WIN","marketTime":"2023-11-14T14:30:00.000Z",)"
        R"("suspendTime":"2023-11-14T14:30:00.000Z","bspReconciled":true,"complete":true,)"
        R"("inPlay":)";
    out += d.inPlay ? "true" : "false";
    out += R"(,"crossMatching":)";
    out += d.inPlay ? "false" : "true";
    out += R"(,"runnersVoidable":false,"numberOfActiveRunners":14,"betDelay":)" +
           QByteArray::number(d.betDelay) + R"(,"status":")" + d.status + R"(","runners":[)";
    for (int r = 0; r < kRaceRunners; ++r) {
        const char* status = !d.results ? "ACTIVE" : r == 0 ? "WINNER" : "LOSER";
        out += (r ? "," : "") + QByteArray(R"({"adjustmentFactor":)") +
               QByteArray::number(3.5 + r * 0.75, 'f', 3) + R"(,"status":")" + status +
               R"(","sortPriority":)" + QByteArray::number(r + 1) + R"(,"id":)" +
               QByteArray::number(raceRunnerId(r)) + '}';
    }
    out += R"(],"regulators":["MR_INT"],"venue":"Ascot","countryCode":"GB",)"
           R"("discountAllowed":true,"timezone":"Europe/London",)"
           R"("openDate":"2023-11-14T14:30:00.000Z","version":)" +
           QByteArray::number(d.version) + R"(,"priceLadderDefinition":{"type":"CLASSIC"}})";
    return out;
}

/// What a line of the race must give: the market's state when it carries a definition, and
/// the last traded prices of the runners it names, in the order the adapter hands them on.
struct RaceLine {
    std::optional<StockMarketState> state;
    std::optional<bool> inPlay;
    std::optional<qint32> delay;
    std::vector<std::pair<int, int>> lastTrades; // runner, price tick
};

std::vector<RaceLine>& raceOutcome()
{
    static std::vector<RaceLine> outcome;
    return outcome;
}

/// A deterministic race session, one message a line.
const QList<QByteArray>& raceSession()
{
    static const QList<QByteArray> lines = [] {
        // The lines that carry the definition, and what it says there: before the off (four
        // times the same), in play (four times), suspended (twice), open again, and the
        // result (twice).
        static const std::pair<int, RaceDefinition> kDefinitions[] = {
            {0, {"OPEN", false, 0, false, 5'100'000'001}},
            {37, {"OPEN", false, 0, false, 5'100'000'001}},
            {74, {"OPEN", false, 0, false, 5'100'000'001}},
            {111, {"OPEN", false, 0, false, 5'100'000'001}},
            {148, {"OPEN", true, 1, false, 5'100'000'002}},
            {185, {"OPEN", true, 1, false, 5'100'000'002}},
            {222, {"OPEN", true, 1, false, 5'100'000'002}},
            {259, {"OPEN", true, 1, false, 5'100'000'002}},
            {296, {"SUSPENDED", true, 1, false, 5'100'000'003}},
            {333, {"SUSPENDED", true, 1, false, 5'100'000'003}},
            {370, {"OPEN", true, 1, false, 5'100'000'004}},
            {420, {"CLOSED", true, 1, true, 5'100'000'005}},
            {479, {"CLOSED", true, 1, true, 5'100'000'005}},
        };
        std::vector<RaceLine>& outcome = raceOutcome();
        quint32 seed = 777;
        const auto next = [&seed] {
            seed = seed * 1664525u + 1013904223u;
            return seed >> 8;
        };
        const auto money = [&next]() -> QByteArray {
            return QByteArray::number(next() % 5000) + '.' + QByteArray::number(10 + next() % 90);
        };
        QList<QByteArray> out;
        size_t definition = 0;
        for (int i = 0; i < kRaceLines; ++i) {
            RaceLine expected;
            QByteArray line = R"({"op":"mcm","id":1,"clk":"AK)" +
                              QByteArray::number(qint64(i) * 104'729 + 91'373, 36).toUpper() +
                              R"(","pt":)" +
                              QByteArray::number(1'699'972'200'000 + qint64(i) * 380) +
                              R"(,"mc":[{"id":")" + kRace.toLatin1() + '"';
            if (definition < std::size(kDefinitions) && kDefinitions[definition].first == i) {
                const RaceDefinition& d = kDefinitions[definition++].second;
                if (i == 0)
                    line += R"(,"img":true)";
                line += R"(,"marketDefinition":)" + raceDefinitionText(d);
                expected.state = QByteArray(d.status) == "OPEN"        ? StockMarketState::Open
                                 : QByteArray(d.status) == "SUSPENDED" ? StockMarketState::Suspended
                                                                       : StockMarketState::Closed;
                expected.inPlay = d.inPlay;
                expected.delay = d.betDelay;
                if (i == 0) {
                    // The image: every runner's last traded price and volume.
                    line += R"(,"rc":[)";
                    for (int r = 0; r < kRaceRunners; ++r) {
                        const int tick = 10 + 6 * r;
                        line += (r ? "," : "") + QByteArray(R"({"ltp":)") + racePriceText(tick) +
                                R"(,"tv":)" + money() + R"(,"id":)" +
                                QByteArray::number(raceRunnerId(r)) + '}';
                        expected.lastTrades.emplace_back(r, tick);
                    }
                    line += ']';
                }
            } else {
                // One runner's trade, every eighth line two runners'.
                line += R"(,"tv":)" + money() + R"(,"rc":[)";
                const int count = i % 8 == 0 ? 2 : 1;
                for (int k = 0; k < count; ++k) {
                    const int r = int(next() % kRaceRunners);
                    const int tick = int(next() % 120);
                    line += (k ? "," : "") + QByteArray(R"({"trd":[[)") + racePriceText(tick) +
                            ',' + money() + R"(]],"ltp":)" + racePriceText(tick) + R"(,"tv":)" +
                            money() + R"(,"id":)" + QByteArray::number(raceRunnerId(r)) + '}';
                    expected.lastTrades.emplace_back(r, tick);
                }
                line += ']';
            }
            out.append(line + "}]}");
            outcome.push_back(std::move(expected));
        }
        return out;
    }();
    return lines;
}

std::shared_ptr<StockMarket> openRace()
{
    auto market = std::make_shared<StockMarket>();
    market->id = kRace;
    QList<StockRunnerPtr> runners;
    for (int r = 0; r < kRaceRunners; ++r) {
        const QString id = kRace + u'/' + QString::number(raceRunnerId(r));
        runners.append(std::make_shared<StockRunner>(id, id));
    }
    market->setRunners(std::move(runners));
    return market;
}

/// The adapter's handling of the stream client's market changes.
class RaceStock : public BetfairStock {
public:
    using BetfairStock::onMarketChange;
};

/// The client's own path for one line: the stream client's read into the message it keeps
/// and the message's publish time, then the adapter's update of each market change.
void clientLine(QByteArrayView line, StreamMessage& message, std::optional<QDateTime>& publishTime,
                RaceStock& stock)
{
    if (!BetfairStreamJsonContext::readMessage(line, message) || message.op != u"mcm" ||
        message.ct == QStringLiteral("HEARTBEAT"))
        return;
    BetfairStreamClient::readPublishTime(message, publishTime);
    if (message.mc) {
        for (const MarketChange& change : std::as_const(*message.mc))
            stock.onMarketChange(change, publishTime);
    }
}

/// Replays the race once on the client's path and compares what the adapter hands on for
/// every line with what the session was made to give: empty when exact, else what differs.
std::string raceMismatch()
{
    const QList<QByteArray>& lines = raceSession();
    const std::vector<RaceLine>& outcome = raceOutcome();
    StockAdapter<RaceStock> stock;
    std::vector<StockPriceUpdate> updates;
    QObject::connect(&stock, &IStock::priceUpdated,
                     [&updates](const StockPriceUpdate& u) { updates.push_back(u); });
    StreamMessage message;
    std::optional<QDateTime> publishTime;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        updates.clear();
        clientLine(lines[i], message, publishTime, stock);
        const RaceLine& want = outcome[size_t(i)];
        const std::string at = " of line " + std::to_string(i);
        if (updates.size() != std::max<size_t>(want.lastTrades.size(), 1))
            return "update count" + at;
        const StockPriceUpdate& first = updates.front();
        if (first.state != want.state || first.inPlay != want.inPlay || first.delay != want.delay)
            return "market state" + at;
        if (!first.publishedAt ||
            first.publishedAt->toMSecsSinceEpoch() != 1'699'972'200'000 + qint64(i) * 380)
            return "publish time" + at;
        for (size_t k = 0; k < want.lastTrades.size(); ++k) {
            const auto& [runner, tick] = want.lastTrades[k];
            const std::optional<StockLastTrade>& trade = updates[k].lastTrade;
            if (!trade || trade->runnerId != kRace + u'/' + QString::number(raceRunnerId(runner)) ||
                trade->price != decimalOf(racePriceText(tick)))
                return "last traded price " + std::to_string(k) + at;
        }
    }
    return {};
}

/// The race on the client's path, applied to the open market as the program's market
/// holder applies what the adapter hands on.
class RaceReplay {
public:
    RaceReplay() : m_market(openRace())
    {
        QObject::connect(&m_stock, &IStock::priceUpdated, &m_stock,
                         [this](const StockPriceUpdate& u) { m_market->apply(u); });
    }

    void lines(const QList<QByteArray>& lines)
    {
        for (const QByteArray& line : lines)
            clientLine(line, m_message, m_publishTime, m_stock);
        benchmark::DoNotOptimize(m_market->state);
    }

private:
    StockAdapter<RaceStock> m_stock;
    std::shared_ptr<StockMarket> m_market;
    StreamMessage m_message;
    std::optional<QDateTime> m_publishTime;
};

/// The race on the client's path alone.
void replayRace(benchmark::State& state)
{
    const QList<QByteArray>& lines = raceSession();
    if (const std::string mismatch = raceMismatch(); !mismatch.empty()) {
        state.SkipWithError(("race not exact: " + mismatch).c_str());
        return;
    }
    RaceReplay replay;
    for (auto _ : state)
        replay.lines(lines);
    setCounters(state, lines.size());
    qsizetype bytes = 0;
    for (const QByteArray& line : lines)
        bytes += line.size();
    state.counters["bytes/line"] = double(bytes) / double(lines.size());
}
BENCHMARK(replayRace)->Unit(benchmark::kMillisecond);

/// The race's lines parsed by RapidJSON alone.
void raceBareParse(benchmark::State& state)
{
    const QList<QByteArray>& lines = raceSession();
    DomParse parse;
    for (auto _ : state)
        parse.lines(lines);
    setCounters(state, lines.size());
}
BENCHMARK(raceBareParse)->Unit(benchmark::kMillisecond);

/// The race on the client's path and the DOM parse of the same lines in turns, as
/// replayAgainstParse: "vs DOM" is the client's time over the parse's (the goal is 2 at
/// most), "x ref" the client's messages a second over the reference client's (the goal is
/// 10 at least).
void raceAgainstParse(benchmark::State& state)
{
    const QList<QByteArray>& lines = raceSession();
    if (const std::string mismatch = raceMismatch(); !mismatch.empty()) {
        state.SkipWithError(("race not exact: " + mismatch).c_str());
        return;
    }
    RaceReplay replay;
    DomParse parse;
    using Clock = std::chrono::steady_clock;
    Clock::duration replaying{};
    Clock::duration parsing{};
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        replay.lines(lines);
        const Clock::time_point replayed = Clock::now();
        parse.lines(lines);
        replaying += replayed - start;
        parsing += Clock::now() - replayed;
    }
    const double messages = double(lines.size()) * double(state.iterations());
    const double replaySeconds = std::chrono::duration<double>(replaying).count();
    const double parseSeconds = std::chrono::duration<double>(parsing).count();
    if (replaySeconds <= 0 || parseSeconds <= 0)
        return;
    state.counters["replay msgs/s"] = messages / replaySeconds;
    state.counters["DOM msgs/s"] = messages / parseSeconds;
    state.counters["vs DOM"] = replaySeconds / parseSeconds;
    state.counters["x ref"] = timesReference(messages / replaySeconds);
}
BENCHMARK(raceAgainstParse)->Unit(benchmark::kMillisecond);

/// The recorded order stream, decoded and turned into order updates with their fills.
class OrderStock : public BetfairStock {
public:
    using BetfairStock::onOrderChange;
};

void replayOrders(benchmark::State& state)
{
    QFile file(QStringLiteral(VEXLANE_TEST_DATA "/betfair/recordings/ORDER-1.177596575.jsonl"));
    if (!file.open(QIODevice::ReadOnly)) {
        state.SkipWithError("recording missing");
        return;
    }
    QList<QByteArray> lines = file.readAll().split('\n');
    lines.removeIf([](const QByteArray& l) { return l.trimmed().isEmpty(); });
    StockAdapter<OrderStock> stock;
    qint64 updates = 0;
    QObject::connect(&stock, &IStock::orderUpdated,
                     [&updates](const StockOrderUpdate&) { ++updates; });
    for (auto _ : state) {
        for (const QByteArray& line : lines) {
            const std::optional<StreamMessage> message =
                BetfairStreamJsonContext::readMessage(line);
            for (const OrderMarketChange& change : *message->oc)
                stock.onOrderChange(change, std::nullopt);
        }
    }
    benchmark::DoNotOptimize(updates);
    setCounters(state, lines.size());
}
BENCHMARK(replayOrders);

} // namespace

BENCHMARK_MAIN();
