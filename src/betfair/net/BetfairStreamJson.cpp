#include "BetfairStreamJson.h"

#include <string>

#include "base/json/JsonCodec.h"
#include "base/json/JsonFields.h"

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
    // Items held from an earlier line are read again in place (see InPlaceRecordCodec):
    // a list read anew keeps its storage.
    static bool scan(JsonScan& s, QList<T>& list)
    {
        if (s.readNull()) {
            list.clear();
            return true;
        }
        qsizetype n = 0;
        const bool ok = s.readArray([&] {
            if (s.readNull())
                return true;
            T& item = n < list.size() ? list[n] : list.emplace_back();
            ++n;
            return JsonCodec<T>::scan(s, item);
        });
        list.resize(n);
        return ok;
    }
};

// ---- reading into a message kept from line to line --------------------------------------
//
// The stream client reads every line into the one message it keeps. Read in the streamed
// mode, the message, its market changes and their runner changes are read in place: the
// members a line has are read over the ones held, lists keep their storage and items, a
// text equal to the one held is kept as it is, and the members the line leaves out are
// reset. So the message reads exactly as a fresh one, and a busy market's lines cost no
// allocation. Members of these records default to their type's empty value.

/// Whether `text` holds exactly the ASCII characters `utf8` (false for any byte outside
/// ASCII: such text is read as usual).
bool holdsAscii(const QString& text, std::string_view utf8) noexcept
{
    if (text.size() != qsizetype(utf8.size()))
        return false;
    const QChar* held = text.constData();
    for (size_t i = 0; i < utf8.size(); ++i) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        if (c >= 0x80 || held[i].unicode() != c)
            return false;
    }
    return true;
}

template <typename T>
bool scanInPlace(JsonScan& s, T& value)
{
    return JsonCodec<T>::scan(s, value);
}

bool asciiOnly(std::string_view utf8) noexcept
{
    for (const char c : utf8)
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    return true;
}

bool scanInPlace(JsonScan& s, std::optional<QString>& value)
{
    if (value) {
        JsonScan ahead = s;
        std::string_view utf8;
        if (ahead.readString(utf8) && asciiOnly(utf8)) {
            // Market ids and message kinds come again and again: the same text is kept. A
            // text that changes on every line (the clock) is written over the one held when
            // nothing else holds it, which costs no allocation.
            if (!holdsAscii(*value, utf8)) {
                const auto size = qsizetype(utf8.size());
                if (value->isDetached() && value->capacity() >= size)
                    value->resize(size);
                else
                    *value = QString(size, Qt::Uninitialized);
                QChar* out = value->data();
                for (qsizetype i = 0; i < size; ++i)
                    out[i] = QChar(char16_t(static_cast<unsigned char>(utf8[size_t(i)])));
            }
            s = ahead;
            return true;
        }
    }
    return JsonCodec<std::optional<QString>>::scan(s, value);
}

/// The last market definition this thread read in place, and its text.
struct LastDefinition {
    std::string text;
    std::optional<MarketDefinition> value;
};

bool scanInPlace(JsonScan& s, std::optional<MarketDefinition>& value)
{
    // Most definitions a market's stream sends repeat the one before, byte for byte (a
    // race sends the same one again and again until it goes in play): such a one is taken
    // as the same text and given the value read before, which shares its storage.
    thread_local LastDefinition last;
    if (last.value && s.takeSame(last.text)) {
        value = last.value;
        return true;
    }
    const char* start = s.rest().data();
    if (!JsonCodec<std::optional<MarketDefinition>>::scan(s, value))
        return false;
    if (value) {
        last.text.assign(start, size_t(s.position() - start));
        last.value = value;
    }
    return true;
}

template <typename T>
bool scanInPlace(JsonScan& s, std::optional<QList<T>>& value)
{
    if (s.readNull()) {
        value.reset();
        return true;
    }
    if (!value)
        value.emplace();
    return JsonCodec<QList<T>>::scan(s, *value);
}

/// A member's value read in place; `seen` gets the bit of the member's place in `fields`.
struct InPlaceFieldScan {
    JsonScan& scan;
    std::string_view name;
    quint64 nameBit;
    bool& found;
    bool& ok;
    quint64& seen;
    mutable int place = 0;
    template <typename T>
    [[gnu::always_inline]] void operator()(JsonName key, const T& value) const
    {
        const int at = place++;
        if (found || (nameBit & key.bit()) == 0 || !scan.isMember(name, nameBit, key))
            return;
        found = true;
        seen |= quint64(1) << at;
        ok = scanInPlace(scan, const_cast<T&>(value));
    }
};

/// Resets the members whose place in `fields` has no bit in `seen`.
struct ResetUnseen {
    quint64 seen;
    mutable int place = 0;
    template <typename T>
    void operator()(JsonName, const T& value) const
    {
        if ((seen >> place++ & 1) == 0)
            const_cast<T&>(value) = T{};
    }
};

template <typename T>
struct InPlaceRecordCodec {
    static void read(const JsonIn& in, T& value)
    {
        value = T{};
        if (in.isNull())
            return;
        in.expectObject();
        readJson(in, value);
    }
    static bool scan(JsonScan& s, T& value)
    {
        if (s.readNull()) {
            value = T{};
            return true;
        }
        quint64 seen = 0;
        const bool ok = s.readObject([&](std::string_view name) {
            bool found = false;
            bool memberOk = true;
            fields(InPlaceFieldScan{s, name, s.memberBit(), found, memberOk, seen}, value);
            return found ? memberOk : s.skipValue();
        });
        if (ok)
            fields(ResetUnseen{seen}, value);
        return ok;
    }
};

} // namespace

template <>
struct JsonCodec<RunnerChange> : InPlaceRecordCodec<RunnerChange> {};
template <>
struct JsonCodec<MarketChange> : InPlaceRecordCodec<MarketChange> {};
template <>
struct JsonCodec<StreamMessage> : InPlaceRecordCodec<StreamMessage> {};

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

// --- received messages, members listed once for both ways of reading ---------------------

template <typename F> void fields(const F& f, const RunnerDefinition& r)
{
    f("id", r.id);
    f("status", r.status);
    f("sortPriority", r.sortPriority);
    f("hc", r.hc);
}

template <typename F> void fields(const F& f, const MarketDefinition& r)
{
    f("status", r.status);
    f("inPlay", r.inPlay);
    f("betDelay", r.betDelay);
    f("marketType", r.marketType);
    f("eventId", r.eventId);
    f("eventTypeId", r.eventTypeId);
    f("runners", r.runners);
}

template <typename F> void fields(const F& f, const RunnerChange& r)
{
    f("id", r.id);
    f("hc", r.hc);
    f("atb", r.atb);
    f("atl", r.atl);
    f("trd", r.trd);
    f("ltp", r.ltp);
    f("tv", r.tv);
}

template <typename F> void fields(const F& f, const MarketChange& r)
{
    f("id", r.id);
    f("img", r.img);
    f("tv", r.tv);
    f("con", r.con);
    f("marketDefinition", r.marketDefinition);
    f("rc", r.rc);
}

template <typename F> void fields(const F& f, const UnmatchedOrder& r)
{
    f("id", r.id);
    f("p", r.p);
    f("s", r.s);
    f("side", r.side);
    f("status", r.status);
    f("pt", r.pt);
    f("pd", r.pd);
    f("md", r.md);
    f("cd", r.cd);
    f("ld", r.ld);
    f("avp", r.avp);
    f("sm", r.sm);
    f("sr", r.sr);
    f("sl", r.sl);
    f("sc", r.sc);
    f("sv", r.sv);
}

template <typename F> void fields(const F& f, const OrderRunnerChange& r)
{
    f("id", r.id);
    f("hc", r.hc);
    f("fullImage", r.fullImage);
    f("uo", r.uo);
}

template <typename F> void fields(const F& f, const OrderMarketChange& r)
{
    f("id", r.id);
    f("closed", r.closed);
    f("fullImage", r.fullImage);
    f("orc", r.orc);
}

template <typename F> void fields(const F& f, const StreamMessage& r)
{
    f("op", r.op);
    f("id", r.id);
    f("statusCode", r.statusCode);
    f("errorCode", r.errorCode);
    f("errorMessage", r.errorMessage);
    f("connectionClosed", r.connectionClosed);
    f("connectionId", r.connectionId);
    f("connectionsAvailable", r.connectionsAvailable);
    f("ct", r.ct);
    f("clk", r.clk);
    f("initialClk", r.initialClk);
    f("pt", r.pt);
    f("mc", r.mc);
    f("oc", r.oc);
}

VEXLANE_JSON_FIELDS_READER(RunnerDefinition)
VEXLANE_JSON_FIELDS_READER(MarketDefinition)
VEXLANE_JSON_FIELDS_READER(RunnerChange)
VEXLANE_JSON_FIELDS_READER(MarketChange)
VEXLANE_JSON_FIELDS_READER(UnmatchedOrder)
VEXLANE_JSON_FIELDS_READER(OrderRunnerChange)
VEXLANE_JSON_FIELDS_READER(OrderMarketChange)
VEXLANE_JSON_FIELDS_READER(StreamMessage)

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
    if (!threadReader().readStreamed(json, *out))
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

bool BetfairStreamJsonContext::readMessage(QByteArrayView line, StreamMessage& message)
{
    return threadReader().readStreamed(line, message);
}

std::optional<MarketDefinition> BetfairStreamJsonContext::readMarketDefinition(
    QByteArrayView json)
{
    return readDocument<MarketDefinition>(json);
}

} // namespace vexlane
