// Arbitrary bytes into the JSON reader: parse, then walk every value and convert each
// scalar the ways a record reader would. The compact text of what was parsed must parse
// again to the same text. Records read streamed must come out as read from the document:
// the same values, or the same error.

#include <string_view>

#include "FuzzSupport.h"
#include "base/Decimal.h"
#include "base/json/JsonFields.h"
#include "base/json/JsonReader.h"

using namespace vexlane;

namespace {

// Members of an object looked up by name. A record looks up a fixed set of names, so the
// look-ups of one object stay few however many members it has.
constexpr qsizetype kLookups = 16;

class Walk {
public:
    void value(const JsonIn& in)
    {
        switch (in.kind()) {
        case JsonIn::Kind::Object:
            for (qsizetype i = 0; i < in.memberCount(); ++i) {
                if (i < kLookups || i == in.memberCount() - 1)
                    (void)in.member(in.memberName(i));
                value(in.memberValue(i));
            }
            break;
        case JsonIn::Kind::Array:
            for (qsizetype i = 0; i < in.size(); ++i)
                value(in.at(i));
            break;
        default:
            scalar(in);
            break;
        }
    }

private:
    // A record reader converts a scalar by its member's type and stops the record at the
    // first misfit. So every conversion, fitting or not, is tried on the first scalars of
    // a document (each misfit builds its error text with the path); a later scalar takes a
    // conversion its kind allows, which fails only on a bad range or form: one of the four
    // number conversions in turn for a number, as a member of one declared type gets.
    void scalar(const JsonIn& in)
    {
        const int index = m_scalars++;
        const bool all = index < 2;
        const int numberStep = 1 + index % 4;
        const JsonIn::Kind kind = in.kind();
        const bool number =
            kind == JsonIn::Kind::Number ||
            (kind == JsonIn::Kind::String && in.options().numbersFromStrings && looksNumeric(in));
        for (int step = 0; step < 8; ++step) {
            const bool fits =
                (step == 0 && kind == JsonIn::Kind::Bool) || (step == numberStep && number) ||
                (step == 5 && kind == JsonIn::Kind::String) ||
                (step == 6 && kind == JsonIn::Kind::String && looksDated(in)) || step == 7;
            if (!all && !fits)
                continue;
            try {
                switch (step) {
                case 0:
                    (void)in.toBool();
                    break;
                case 1:
                    (void)in.toInteger(std::numeric_limits<qint64>::min(),
                                       std::numeric_limits<qint64>::max());
                    break;
                case 2:
                    (void)in.toUnsigned(std::numeric_limits<quint64>::max());
                    break;
                case 3:
                    (void)in.toDouble();
                    break;
                case 4:
                    (void)in.toDecimal();
                    break;
                case 5:
                    (void)in.toQString();
                    break;
                case 6:
                    (void)in.toDateTime();
                    break;
                case 7:
                    (void)in.toRawJson();
                    break;
                }
            } catch (const JsonException&) {
            }
        }
    }

    // Number text only: a date or a word held in a string takes the text conversions.
    static bool looksNumeric(const JsonIn& in)
    {
        const std::string_view text = in.stringUtf8();
        return !text.empty() && text.find_first_not_of("0123456789+-.eE") == text.npos;
    }

    static bool looksDated(const JsonIn& in)
    {
        const std::string_view text = in.stringUtf8();
        return !text.empty() && text.front() >= '0' && text.front() <= '9';
    }

    int m_scalars = 0;
};

// Records shaped like the stream messages of the recordings, whose lines are among the
// seeds, so that mutations reach their members: every kind of value a codec reads.
struct Runner {
    qint64 id = 0;
    std::optional<Decimal> hc;
    std::optional<QList<QList<Decimal>>> atb;
    Decimal ltp;
    std::optional<double> tv;
    std::optional<QString> status;
};

struct Change {
    QString id;
    std::optional<bool> img;
    std::optional<QList<Runner>> rc;
    JsonRaw marketDefinition; // always left to the document read
    OrderedMap<QString, qint32> counts;
};

struct Message {
    std::optional<QString> op;
    qint32 id = 0;
    std::optional<quint64> pt;
    QString clk;
    std::optional<QDateTime> marketTime;
    QList<Change> mc;
    std::optional<Runner> runner;
};

template <typename F> void fields(const F& f, const Runner& r)
{
    f("id", r.id);
    f("hc", r.hc);
    f("atb", r.atb);
    f("ltp", r.ltp);
    f("tv", r.tv);
    f("status", r.status);
}

template <typename F> void fields(const F& f, const Change& r)
{
    f("id", r.id);
    f("img", r.img);
    f("rc", r.rc);
    f("marketDefinition", r.marketDefinition);
    f("counts", r.counts);
}

template <typename F> void fields(const F& f, const Message& r)
{
    f("op", r.op);
    f("id", r.id);
    f("pt", r.pt);
    f("clk", r.clk);
    f("marketTime", r.marketTime);
    f("mc", r.mc);
    f("runner", r.runner);
}

VEXLANE_JSON_FIELDS_CODEC(Runner)
VEXLANE_JSON_FIELDS_CODEC(Change)
VEXLANE_JSON_FIELDS_CODEC(Message)

/// What a read gave, as text: the record written out, the error, or nothing for null.
template <typename Read>
QByteArray outcome(const JsonOptions& options, Read read)
{
    try {
        Message message;
        if (!read(message))
            return "no record";
        return "record " + toJson(message, options);
    } catch (const JsonException& e) {
        return "error " + e.message().toUtf8();
    }
}

void compareModes(JsonReader& reader, QByteArrayView json)
{
    const QByteArray document =
        outcome(reader.options(), [&](Message& m) { return reader.read(json, m); });
    const QByteArray streamed =
        outcome(reader.options(), [&](Message& m) { return reader.readStreamed(json, m); });
    if (document != streamed) {
        const QByteArray both = "document: " + document + "\nstreamed: " + streamed;
        fuzz::finding("a record read streamed differs from the one read from the document",
                      both);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static JsonOptions lenient = [] {
        JsonOptions o{"Fuzz"};
        o.caseInsensitiveNames = true;
        o.numbersFromStrings = true;
        return o;
    }();
    static JsonReader strictReader;
    static JsonReader lenientReader(lenient);
    static JsonReader againReader;
    for (JsonReader* reader : {&strictReader, &lenientReader}) {
        try {
            const JsonIn root = reader->parse(fuzz::bytes(data, size));
            Walk().value(root);
            if (reader != &strictReader)
                continue;
            const QByteArray raw = root.toRawJson();
            QByteArray again;
            try {
                again = againReader.parse(raw).toRawJson();
            } catch (const JsonException&) {
                fuzz::finding("the compact text of a parsed document does not parse", raw);
            }
            if (again != raw)
                fuzz::finding("the compact text of a parsed document reads back otherwise", raw);
        } catch (const JsonException&) {
        }
    }
    for (JsonReader* reader : {&strictReader, &lenientReader})
        compareModes(*reader, fuzz::bytes(data, size));
    return 0;
}
