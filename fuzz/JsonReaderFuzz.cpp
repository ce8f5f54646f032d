// Arbitrary bytes into the JSON reader: parse, then walk every value and convert each
// scalar the ways a record reader would. The compact text of what was parsed must parse
// again to the same text.

#include <string_view>

#include "FuzzSupport.h"
#include "base/Decimal.h"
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
    return 0;
}
