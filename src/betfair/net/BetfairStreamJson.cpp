#include "BetfairStreamJson.h"

#include "base/json/JsonCodec.h"

namespace vexlane {

// A price array keeps its numbers as they came, of any length; null reads as no numbers.
template <>
struct JsonCodec<StreamPriceArray> : jsondetail::ListCodec<StreamPriceArray> {};
template <>
struct JsonCodec<StreamPriceArrays> : jsondetail::ListCodec<StreamPriceArrays> {};

namespace {

// A null item of a list of changes carries nothing: it is left out rather than handed on
// as an empty change.
template <typename T>
struct SkipNullListCodec {
    static void read(const JsonIn& in, QList<T>& list)
    {
        list.clear();
        if (in.isNull())
            return;
        in.expectArray();
        const qsizetype n = in.size();
        list.reserve(n);
        for (qsizetype i = 0; i < n; ++i) {
            const JsonIn item = in.at(i);
            if (!item.isNull())
                JsonCodec<T>::read(item, list.emplace_back());
        }
    }
};

} // namespace

template <>
struct JsonCodec<QList<RunnerDefinition>> : SkipNullListCodec<RunnerDefinition> {};
template <>
struct JsonCodec<QList<RunnerChange>> : SkipNullListCodec<RunnerChange> {};
template <>
struct JsonCodec<QList<MarketChange>> : SkipNullListCodec<MarketChange> {};
template <>
struct JsonCodec<QList<UnmatchedOrder>> : SkipNullListCodec<UnmatchedOrder> {};
template <>
struct JsonCodec<QList<OrderRunnerChange>> : SkipNullListCodec<OrderRunnerChange> {};
template <>
struct JsonCodec<QList<OrderMarketChange>> : SkipNullListCodec<OrderMarketChange> {};

// --- requests, members in wire order --------------------------------------------------

void writeJson(JsonOut& out, const StreamMarketFilter& r)
{
    out.write("marketIds", r.marketIds);
}

void writeJson(JsonOut& out, const MarketDataFilter& r)
{
    out.write("fields", r.fields);
    out.write("ladderLevels", r.ladderLevels);
}

void writeJson(JsonOut& out, const OrderFilter& r)
{
    out.write("includeOverallPosition", r.includeOverallPosition);
}

void writeJson(JsonOut& out, const AuthenticationRequest& r)
{
    out.write("op", r.op);
    out.write("id", r.id);
    out.write("appKey", r.appKey);
    out.write("session", r.session);
}

void writeJson(JsonOut& out, const HeartbeatRequest& r)
{
    out.write("op", r.op);
    out.write("id", r.id);
}

void writeJson(JsonOut& out, const MarketSubscriptionRequest& r)
{
    out.write("op", r.op);
    out.write("id", r.id);
    out.write("marketFilter", r.marketFilter);
    out.write("marketDataFilter", r.marketDataFilter);
    out.write("segmentationEnabled", r.segmentationEnabled);
}

void writeJson(JsonOut& out, const OrderSubscriptionRequest& r)
{
    out.write("op", r.op);
    out.write("id", r.id);
    out.write("orderFilter", r.orderFilter);
    out.write("segmentationEnabled", r.segmentationEnabled);
}

// --- received messages ------------------------------------------------------------------

void readJson(const JsonIn& in, RunnerDefinition& r)
{
    in.read("id", r.id);
    in.read("status", r.status);
    in.read("sortPriority", r.sortPriority);
    in.read("hc", r.hc);
}

void readJson(const JsonIn& in, MarketDefinition& r)
{
    in.read("status", r.status);
    in.read("inPlay", r.inPlay);
    in.read("betDelay", r.betDelay);
    in.read("marketType", r.marketType);
    in.read("eventId", r.eventId);
    in.read("eventTypeId", r.eventTypeId);
    in.read("runners", r.runners);
}

void readJson(const JsonIn& in, RunnerChange& r)
{
    in.read("id", r.id);
    in.read("hc", r.hc);
    in.read("atb", r.atb);
    in.read("atl", r.atl);
    in.read("trd", r.trd);
    in.read("ltp", r.ltp);
    in.read("tv", r.tv);
}

void readJson(const JsonIn& in, MarketChange& r)
{
    in.read("id", r.id);
    in.read("img", r.img);
    in.read("tv", r.tv);
    in.read("con", r.con);
    in.read("marketDefinition", r.marketDefinition);
    in.read("rc", r.rc);
}

void readJson(const JsonIn& in, UnmatchedOrder& r)
{
    in.read("id", r.id);
    in.read("p", r.p);
    in.read("s", r.s);
    in.read("side", r.side);
    in.read("status", r.status);
    in.read("pt", r.pt);
    in.read("pd", r.pd);
    in.read("md", r.md);
    in.read("cd", r.cd);
    in.read("ld", r.ld);
    in.read("avp", r.avp);
    in.read("sm", r.sm);
    in.read("sr", r.sr);
    in.read("sl", r.sl);
    in.read("sc", r.sc);
    in.read("sv", r.sv);
}

void readJson(const JsonIn& in, OrderRunnerChange& r)
{
    in.read("id", r.id);
    in.read("hc", r.hc);
    in.read("fullImage", r.fullImage);
    in.read("uo", r.uo);
}

void readJson(const JsonIn& in, OrderMarketChange& r)
{
    in.read("id", r.id);
    in.read("closed", r.closed);
    in.read("fullImage", r.fullImage);
    in.read("orc", r.orc);
}

void readJson(const JsonIn& in, StreamMessage& r)
{
    in.read("op", r.op);
    in.read("id", r.id);
    in.read("statusCode", r.statusCode);
    in.read("errorCode", r.errorCode);
    in.read("errorMessage", r.errorMessage);
    in.read("connectionClosed", r.connectionClosed);
    in.read("connectionId", r.connectionId);
    in.read("connectionsAvailable", r.connectionsAvailable);
    in.read("ct", r.ct);
    in.read("clk", r.clk);
    in.read("initialClk", r.initialClk);
    in.read("pt", r.pt);
    in.read("mc", r.mc);
    in.read("oc", r.oc);
}

namespace {

JsonReader& threadReader()
{
    // Lines arrive one after another on one thread; its parser memory is kept between them.
    thread_local JsonReader reader(BetfairStreamJsonContext::options());
    return reader;
}

template <typename T>
std::optional<T> readDocument(QByteArrayView json)
{
    std::optional<T> out(std::in_place);
    if (!threadReader().read(json, *out))
        return std::nullopt;
    return out;
}

} // namespace

const JsonOptions& BetfairStreamJsonContext::options()
{
    static const JsonOptions kOptions = [] {
        JsonOptions o;
        o.component = "Betfair stream";
        o.caseInsensitiveNames = true;
        o.numbersFromStrings = true;
        o.writeNulls = false;
        return o;
    }();
    return kOptions;
}

QByteArray BetfairStreamJsonContext::write(const AuthenticationRequest& request)
{
    return toJson(request, options());
}

QByteArray BetfairStreamJsonContext::write(const HeartbeatRequest& request)
{
    return toJson(request, options());
}

QByteArray BetfairStreamJsonContext::write(const MarketSubscriptionRequest& request)
{
    return toJson(request, options());
}

QByteArray BetfairStreamJsonContext::write(const OrderSubscriptionRequest& request)
{
    return toJson(request, options());
}

std::optional<StreamMessage> BetfairStreamJsonContext::readMessage(QByteArrayView line)
{
    return readDocument<StreamMessage>(line);
}

std::optional<MarketDefinition> BetfairStreamJsonContext::readMarketDefinition(
    QByteArrayView json)
{
    return readDocument<MarketDefinition>(json);
}

} // namespace vexlane
