/*
 * Checks how JSON text is turned into C++ records, which values are accepted, and the exact
 * wording of the errors. A record either lists its keys in a fields() function, from which a macro
 * makes the reader, or has a hand-written readJson that pulls members out of a JsonIn. The large
 * case table and several later tests run each text twice, once over a parsed document and once
 * streamed, and expect the same values and messages from both. The remaining tests go through
 * parseJson or a parsed document alone, and cover routing of frame elements, embedded JSON, maps,
 * raw values, required members, nesting depth and dates.
 */
#include <gtest/gtest.h>

#include <functional>

#include <QString>

#include "base/Error.h"
#include "base/json/JsonCodec.h"
#include "base/json/JsonFields.h"

using namespace Qt::StringLiterals;

namespace vexlane {
namespace {

// The numbers are fixed because JSON may give a side as a number as well as by name: 1 has to mean
// Lay.
enum class Side { Back = 0, Lay = 1 };

// The unnamed argument carries no value; its type alone selects the overload for this enum. The
// table is static, so it is built once and the returned reference stays valid.
const EnumNames<Side>& enumNames(Side)
{
    static const EnumNames<Side> names{{Side::Back, u"Back"}, {Side::Lay, u"Lay"}};
    return names;
}

// One member of each kind the codecs know.
struct Probe {
    // The defaults are part of what is tested: a member missing from the text keeps its default,
    // so a count of 0 after a read shows that no key matched.
    qint32 count = 0;
    qint64 id = 0;
    bool flag = false;
    // Optional members accept null and become empty, while the plain flag and numbers refuse it.
    std::optional<bool> maybe;
    Decimal price;
    std::optional<Decimal> size;
    QString text;
    std::optional<QString> name;
    Side side = Side::Back;
    // Null empties this list, so null and [] look the same afterwards; the optional tags below
    // keeps them apart.
    QList<Decimal> levels;
    std::optional<QStringList> tags;
    std::optional<QDateTime> at;
};

// Calls f once for each member with its key. This list is the only place that ties a key to a
// member, so a key that is not here counts as unknown and is skipped.
template <typename F> void fields(const F& f, const Probe& p)
{
    f("count", p.count);
    f("id", p.id);
    f("flag", p.flag);
    f("maybe", p.maybe);
    f("price", p.price);
    f("size", p.size);
    f("text", p.text);
    f("name", p.name);
    f("side", p.side);
    f("levels", p.levels);
    f("tags", p.tags);
    f("at", p.at);
}
VEXLANE_JSON_FIELDS_READER(Probe)

// Every read runs both ways: from a parsed document, and streamed from the text.
enum class Mode { Document, Streamed };
// The tests loop over this array, so a further way of reading added here is run by all of them,
// provided readIn and modeName know it.
constexpr Mode kModes[] = {Mode::Document, Mode::Streamed};

const char* modeName(Mode mode)
{
    return mode == Mode::Document ? "document" : "streamed";
}

// Both calls have the same contract: true when a record was read, false when the document is the
// literal null, and a JsonException on bad input.
template <typename T>
bool readIn(Mode mode, JsonReader& reader, QByteArrayView json, T& out)
{
    return mode == Mode::Document ? reader.read(json, out) : reader.readStreamed(json, out);
}

// Wire records of answers: case-insensitive names, numbers also inside strings.
constexpr JsonOptions kLenient{.caseInsensitiveNames = true, .numbersFromStrings = true};
// Files of the program itself: exact names, numbers only as JSON numbers.
constexpr JsonOptions kStrict{};

struct ReadCase {
    const char* name;
    // Points at one of the constants above, which live as long as the program, so copying a case
    // is harmless.
    const JsonOptions* options;
    // A std::string rather than a C string, because the NulByte case has a zero byte in the
    // middle: its explicit length of 14 is 11 bytes of object, the zero and two more.
    std::string json;
    QString error;                                // empty: the read succeeds
    // May stay empty; then a case only asks for the outcome given by error.
    std::function<void(const Probe&)> check = {};
};

// Two kinds of error text appear. A value of the wrong kind is reported by its path, such as
// Probe.levels[1]. Broken syntax is reported by a byte position counted from zero: in {"count":1,}
// the closing brace is byte 11. Depth counts the outer object too, so 63 arrays inside it reach
// the limit of 64, and the 64th array, at byte 68, is refused.
const ReadCase kReadCases[] = {
    {"NamesIgnoringCase",
     &kLenient,
     R"({"COUNT":5,"Price":"12.50"})",
     {},
     [](const Probe& p) {
         EXPECT_EQ(p.count, 5);
         // The text is compared, not the number, since 12.50 and 12.5 are equal as values and only
         // the text shows that the trailing zero was kept.
         EXPECT_EQ(p.price.toString(), u"12.50"_s);
     }},
    {"ExactNamesSkipOtherCase",
     &kStrict,
     R"({"COUNT":5,"count":6})",
     {},
     [](const Probe& p) { EXPECT_EQ(p.count, 6); }},
    {"NumbersInStrings",
     &kLenient,
     R"({"count":"7","id":"12","size":"0.52"})",
     {},
     [](const Probe& p) {
         EXPECT_EQ(p.count, 7);
         EXPECT_EQ(p.id, 12);
         // A decimal inside a string must arrive with its digits unchanged, just like one written
         // as a JSON number.
         EXPECT_EQ(p.size->toString(), u"0.52"_s);
     }},
    {"NumberInStringRefused", &kStrict, R"({"count":"7"})",
     u"JSON: Probe.count: expected number"_s},
    {"FractionStringIntoInt", &kLenient, R"({"count":"3.0"})",
     u"JSON: Probe.count: expected integer"_s},
    {"FractionIntoInt", &kStrict, R"({"count":3.0})", u"JSON: Probe.count: expected integer"_s},
    {"ExponentIntoInt", &kStrict, R"({"id":1e2})", u"JSON: Probe.id: expected integer"_s},
    {"EmptyStringIntoInt", &kLenient, R"({"count":""})", u"JSON: Probe.count: expected number"_s},
    {"Int32Overflow", &kStrict, R"({"count":2147483648})",
     u"JSON: Probe.count: number out of range"_s},
    {"Int64Extremes",
     &kStrict,
     R"({"id":9223372036854775807,"count":-2147483648})",
     {},
     [](const Probe& p) {
         // A double has 53 bits of precision and would round this value up to 9223372036854775808,
         // so a correct result shows that the digits were not read through one.
         EXPECT_EQ(p.id, std::numeric_limits<qint64>::max());
         EXPECT_EQ(p.count, std::numeric_limits<qint32>::min());
     }},
    {"Int64Past2To53",
     &kLenient,
     R"({"id":"9007199254740993"})",
     {},
     [](const Probe& p) { EXPECT_EQ(p.id, 9007199254740993LL); }},
    {"Int64Overflow", &kStrict, R"({"id":9223372036854775808})",
     u"JSON: Probe.id: number out of range"_s},
    {"NullIntoFlag", &kLenient, R"({"flag":null})", u"JSON: Probe.flag: expected true or false"_s},
    {"NullIntoNumber", &kLenient, R"({"price":null})", u"JSON: Probe.price: expected number"_s},
    {"NullIntoOptionals",
     &kLenient,
     R"({"maybe":null,"size":null,"name":null,"tags":null,"text":null,"levels":null,"at":null})",
     {},
     [](const Probe& p) {
         // Seven members get null here: the optionals become empty, the plain string becomes a
         // null string and the plain list becomes empty.
         EXPECT_FALSE(p.maybe || p.size || p.name || p.tags || p.at);
         EXPECT_TRUE(p.text.isNull());
         EXPECT_TRUE(p.levels.isEmpty());
     }},
    {"FlagFromStringRefused", &kLenient, R"({"flag":"true"})",
     u"JSON: Probe.flag: expected true or false"_s},
    {"TextFromNumberRefused", &kLenient, R"({"text":5})", u"JSON: Probe.text: expected string"_s},
    {"ExponentDecimals",
     &kLenient,
     R"({"price":1e-3,"size":"2.5E+2","levels":[0.1,1.50,-0]})",
     {},
     [](const Probe& p) {
         EXPECT_EQ(p.price, Decimal::parse(u"0.001"));
         EXPECT_EQ(*p.size, Decimal(250));
         // Fatal, because the lines below index into the list.
         ASSERT_EQ(p.levels.size(), 3);
         EXPECT_EQ(p.levels[0].toString(), u"0.1"_s);
         EXPECT_EQ(p.levels[1].toString(), u"1.50"_s);
         // The element was written as -0, which is a valid JSON number and has to count as zero.
         EXPECT_TRUE(p.levels[2].isZero());
     }},
    {"UnknownMembersAtAnyDepth",
     &kStrict,
     R"({"extra":{"deep":[1,{"x":[[],{}]}],"count":9},"count":1,"more":"s","z":null})",
     {},
     [](const Probe& p) { EXPECT_EQ(p.count, 1); }},
    {"EnumByNameIgnoringCase",
     &kStrict,
     R"({"side":"lAY"})",
     {},
     [](const Probe& p) { EXPECT_EQ(p.side, Side::Lay); }},
    {"EnumByNumber",
     &kStrict,
     R"({"side":1})",
     {},
     [](const Probe& p) { EXPECT_EQ(p.side, Side::Lay); }},
    {"EnumUndefinedNumberKept",
     &kStrict,
     R"({"side":7})",
     {},
     [](const Probe& p) { EXPECT_EQ(static_cast<int>(p.side), 7); }},
    {"EnumUnknownName", &kStrict, R"({"side":"Sideways"})",
     u"JSON: Probe.side: unknown name \"Sideways\""_s},
    {"EnumFraction", &kStrict, R"({"side":1.5})", u"JSON: Probe.side: expected integer"_s},
    {"LastDuplicateWins",
     &kLenient,
     R"({"count":1,"Count":2})",
     {},
     [](const Probe& p) { EXPECT_EQ(p.count, 2); }},
    {"LastDuplicateWinsAfterOtherMembers",
     &kStrict,
     R"({"count":1,"id":7,"text":"a","count":3})",
     {},
     [](const Probe& p) {
         // The second count arrives after id and text, so a reader that only moved forward through
         // the key list would miss it and leave 1.
         EXPECT_EQ(p.count, 3);
         EXPECT_EQ(p.id, 7);
     }},
    {"DuplicateInOtherCaseIgnoredWhenExact",
     &kStrict,
     R"({"count":1,"COUNT":2,"price":4})",
     {},
     [](const Probe& p) {
         // With exact names COUNT is not a duplicate but an unknown member, so its 2 is dropped.
         EXPECT_EQ(p.count, 1);
         EXPECT_EQ(p.price, Decimal(4));
     }},
    {"MembersInAnyOrder",
     &kLenient,
     R"({"at":"2024-05-01T13:00:00Z","TAGS":["x"],"levels":[1],"text":"t","SIZE":2,"price":3,)"
     R"("maybe":true,"flag":true,"id":5,"Count":6,"name":"n","side":"Lay"})",
     {},
     [](const Probe& p) {
         // The text gives the members out of the order of fields() and some in another case; each
         // must still land in its own member.
         EXPECT_EQ(p.count, 6);
         EXPECT_EQ(p.id, 5);
         EXPECT_TRUE(p.flag && p.maybe.value_or(false));
         EXPECT_EQ(p.price, Decimal(3));
         EXPECT_EQ(p.size, Decimal(2));
         EXPECT_EQ(p.text, u"t"_s);
         EXPECT_EQ(p.name, u"n"_s);
         EXPECT_EQ(p.side, Side::Lay);
         EXPECT_EQ(p.levels.size(), 1);
         EXPECT_EQ(p.tags, QStringList{u"x"_s});
         EXPECT_TRUE(p.at.has_value());
     }},
    // Names that share a length and first and last letters with a key but are not it.
    {"LookAlikeNamesSkipped",
     &kLenient,
     R"({"cxxxt":1,"iD":2,"ix":3,"nome":"x","tags2":[]})",
     {},
     [](const Probe& p) {
         // Here "cxxxt" has the length and the outer letters of count, so a match on those alone
         // would store 1. Only "iD" is a real match, as it differs from id by case alone.
         EXPECT_EQ(p.count, 0);
         EXPECT_EQ(p.id, 2);
         EXPECT_FALSE(p.name || p.tags);
     }},
    // Ignoring case is ordinal over upper-cased units: U+017F (long s) reads as S.
    {"NameOutsideAsciiIgnoringCase",
     &kLenient,
     "{\"\u017Fize\":\"1.5\",\"count\":2}",
     {},
     [](const Probe& p) {
         // The long s takes two bytes in UTF-8, so this name is a byte longer than "size" and a
         // comparison by byte length would reject it too early.
         EXPECT_EQ(p.size, Decimal::parse(u"1.5"));
         EXPECT_EQ(p.count, 2);
     }},
    {"NameOutsideAsciiExact",
     &kStrict,
     "{\"\u017Fize\":1.5,\"size\":2}",
     {},
     [](const Probe& p) { EXPECT_EQ(p.size, Decimal(2)); }},
    {"EscapedNames",
     &kStrict,
     R"({"c\u006Funt":4,"te\u0078t":"\u00e9\uD83D\uDE00"})",
     {},
     [](const Probe& p) {
         EXPECT_EQ(p.count, 4);
         EXPECT_EQ(p.text, u"\u00e9\U0001F600"_s);
     }},
    {"EmptyListIsPresent",
     &kStrict,
     R"({"tags":[]})",
     {},
     [](const Probe& p) { EXPECT_TRUE(p.tags && p.tags->isEmpty()); }},
    {"ListElementPath", &kStrict, R"({"levels":[1,"2"]})",
     u"JSON: Probe.levels[1]: expected number"_s},
    {"DateForms",
     &kStrict,
     R"({"at":"2024-05-01T15:00:00+02:00"})",
     {},
     [](const Probe& p) {
         // QDateTime equality compares instants, so 15:00+02:00 equals 13:00 UTC; the check below
         // is needed to see that the offset was kept as well.
         EXPECT_EQ(*p.at, QDateTime(QDate(2024, 5, 1), QTime(13, 0), Qt::UTC));
         EXPECT_EQ(p.at->offsetFromUtc(), 7200);
     }},
    {"DateWithBlank", &kStrict, R"({"at":"2024-05-01 13:00:00"})",
     u"JSON: Probe.at: expected ISO 8601 date-time"_s},
    {"RootNotObject", &kStrict, "[1]", u"JSON: Probe: expected object"_s},
    {"TrailingComma", &kStrict, R"({"count":1,})",
     u"JSON: Missing a name for object member (byte 11)"_s},
    {"Comment", &kStrict, "{/*x*/}", u"JSON: Missing a name for object member (byte 1)"_s},
    {"Empty", &kStrict, "", u"JSON: The document is empty (byte 0)"_s},
    {"NulByte", &kStrict, std::string("{\"count\":1}\0{}", 14), u"JSON: Invalid character NUL (byte 11)"_s},
    // Text the streamed read leaves to the document read, and text around its edges.
    {"BlanksEverywhere",
     &kStrict,
     "\xEF\xBB\xBF \r\n{ \"count\" :\t1 , \"levels\" : [ 1 , 2 ] ,\"tags\":[ ] } \n",
     {},
     [](const Probe& p) {
         // The text starts with a byte-order mark and has blanks, tabs or line breaks around its
         // tokens; none of them may change the result.
         EXPECT_EQ(p.count, 1);
         EXPECT_EQ(p.levels, (QList<Decimal>{Decimal(1), Decimal(2)}));
         EXPECT_TRUE(p.tags && p.tags->isEmpty());
     }},
    {"EscapeInUnknownMember",
     &kStrict,
     R"({"note":"a\"b","count":2})",
     {},
     [](const Probe& p) { EXPECT_EQ(p.count, 2); }},
    {"TextOutsideAscii",
     &kStrict,
     "{\"text\":\"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\"}",
     {},
     [](const Probe& p) { EXPECT_EQ(p.text, u"\u00e9\u20ac\U0001F600"_s); }},
    {"OverlongUtf8", &kStrict, "{\"text\":\"\xC0\x80\"}",
     u"JSON: Invalid encoding in string (byte 9)"_s},
    {"SurrogateInUtf8", &kStrict, "{\"x\":\"\xED\xA0\x80\"}",
     u"JSON: Invalid encoding in string (byte 6)"_s},
    {"BeyondUnicodeInUtf8", &kStrict, "{\"x\":\"\xF4\x90\x80\x80\"}",
     u"JSON: Invalid encoding in string (byte 6)"_s},
    {"ControlCharacterInString", &kStrict, "{\"text\":\"a\tb\"}",
     u"JSON: Invalid escape character in string (byte 10)"_s},
    {"LeadingZero", &kStrict, R"({"count":01})",
     u"JSON: Missing a comma or '}' after an object member (byte 10)"_s},
    {"LoneMinus", &kStrict, R"({"price":-})", u"JSON: Invalid value (byte 10)"_s},
    {"FractionWithoutDigits", &kStrict, R"({"price":1.})",
     u"JSON: Miss fraction part in number (byte 11)"_s},
    {"HugeWholeNumberSkipped", &kStrict, "{\"x\":1" + std::string(400, '0') + "}",
     u"JSON: Number too big to be stored in double (byte 5)"_s},
    {"Depth64InUnknownMember",
     &kStrict,
     "{\"x\":" + std::string(63, '[') + std::string(63, ']') + ",\"count\":3}",
     {},
     [](const Probe& p) { EXPECT_EQ(p.count, 3); }},
    {"Depth65InUnknownMember", &kStrict,
     "{\"x\":" + std::string(64, '[') + std::string(64, ']') + "}",
     u"JSON: The maximum depth of 64 was exceeded (byte 68)"_s},
    {"LongFractionKept",
     &kStrict,
     R"({"price":0.1000000000000000000000000001})",
     {},
     [](const Probe& p) { EXPECT_EQ(p.price.toString(), u"0.1000000000000000000000000001"_s); }},
    {"BrokenLiteral", &kStrict, R"({"flag":tru})", u"JSON: Invalid value (byte 11)"_s},
    {"MissingColon", &kStrict, R"({"count" 1})",
     u"JSON: Missing a colon after a name of object member (byte 9)"_s},
    {"TextAfterDocument", &kStrict, R"({"count":1} x)",
     u"JSON: The document root must not be followed by other values (byte 12)"_s},
    {"UnclosedObject", &kStrict, R"({"count":1)",
     u"JSON: Missing a comma or '}' after an object member (byte 10)"_s},
};

// Adds nothing of its own; it only ties the parameter type to the tests defined with TEST_P.
class JsonReadTable : public testing::TestWithParam<ReadCase> {};

TEST_P(JsonReadTable, Reads)
{
    const ReadCase& c = GetParam();
    const QByteArrayView json(c.json.data(), qsizetype(c.json.size()));
    for (const Mode mode : kModes) {
        // Both modes run inside one test, so the trace is what tells which of them a failure
        // belongs to.
        SCOPED_TRACE(modeName(mode));
        // A new record for each mode, so that values left by the first read cannot make the second
        // one pass.
        Probe p;
        try {
            JsonReader reader(*c.options);
            ASSERT_TRUE(readIn(mode, reader, json, p));
            // Reached only when nothing was thrown, so a case that expects an error fails here
            // instead of going on to its check.
            ASSERT_TRUE(c.error.isEmpty()) << "read succeeded, expected: " << c.error.toStdString();
            if (c.check)
                c.check(p);
        } catch (const JsonException& e) {
            // Covers both kinds of case: where no error is expected, c.error is empty and any
            // exception fails here with its message shown.
            EXPECT_EQ(e.message().toStdString(), c.error.toStdString());
        }
    }
}

// The case name becomes part of the test name, so it must be unique in the table and made of
// letters, digits or underscores, as googletest requires.
INSTANTIATE_TEST_SUITE_P(Cases, JsonReadTable, testing::ValuesIn(kReadCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(JsonRead, FrameElementsRoutedByAnExactKey)
{
    // A frame holds several records; the routing key must be spelled exactly while the
    // records' own members match ignoring case, and one bad element does not stop the rest.
    JsonReader reader(kLenient);
    // Four elements: the first and last give 5 and 8, the second is passed over because Event_Type
    // is not the exact key, and the third has an id that is no number.
    const JsonIn frame = reader.parse(QByteArrayView(
        R"([{"event_type":"x","ID":5},{"Event_Type":"x","id":6},{"event_type":"x","id":"?"},)"
        R"({"event_type":"x","id":"8"}])"));
    QList<qint64> ids;
    QStringList errors;
    for (qsizetype i = 0; i < frame.size(); ++i) {
        const JsonIn item = frame.at(i);
        if (!item.memberExact("event_type"))
            continue;
        // The try block sits inside the loop, so a failure ends only its own element.
        try {
            Probe p;
            item.readValue(p);
            // Comes after readValue, so an element that fails adds no id.
            ids.append(p.id);
        } catch (const JsonException& e) {
            errors.append(e.message());
        }
    }
    EXPECT_EQ(ids, (QList<qint64>{5, 8}));
    // The index in the path is the place in the whole frame, with the skipped element counted, and
    // no record name precedes it because the read began at an element of a parsed document.
    EXPECT_EQ(errors, QStringList{u"JSON: [2].id: expected number"_s});
}

// ---- nested records, paths and the component name ----

struct Runner {
    qint64 selectionId = 0;
    Decimal handicap;
};
// Each entry of runners is read through Runner's own key list, which is how an error path can run
// through both records.
struct Catalogue {
    QString marketId;
    QList<Runner> runners;
};

template <typename F> void fields(const F& f, const Runner& r)
{
    f("selectionId", r.selectionId);
    f("handicap", r.handicap);
}

template <typename F> void fields(const F& f, const Catalogue& c)
{
    f("marketId", c.marketId);
    f("runners", c.runners);
}
VEXLANE_JSON_FIELDS_READER(Runner)
VEXLANE_JSON_FIELDS_READER(Catalogue)

constexpr JsonOptions kBetfair{
    .component = "Betfair", .caseInsensitiveNames = true, .numbersFromStrings = true};

TEST(JsonRead, FailureNamesComponentRecordAndPath)
{
    // The second runner has no handicap, which is allowed, so the first error is in the third one,
    // index 2.
    const char* json = R"({"marketId":"1.2","runners":[{"selectionId":1,"handicap":0},)"
                       R"({"selectionId":2},{"selectionId":3,"handicap":"x"}]})";
    for (const Mode mode : kModes) {
        SCOPED_TRACE(modeName(mode));
        JsonReader reader(kBetfair);
        try {
            Catalogue c;
            readIn(mode, reader, QByteArrayView(json), c);
            // ADD_FAILURE records the failure and carries on; FAIL would return and leave out the
            // list check below and the other mode.
            ADD_FAILURE() << "no error";
        } catch (const JsonException& e) {
            EXPECT_EQ(e.message(),
                      u"Betfair JSON: Catalogue.runners[2].handicap: expected number"_s);
            EXPECT_EQ(e.typeName(), u"JsonException"_s);
        }
        // A list at the top is named after its element.
        try {
            QList<Runner> runners;
            readIn(mode, reader, QByteArrayView(R"([{"selectionId":true}])"), runners);
            ADD_FAILURE() << "no error";
        } catch (const JsonException& e) {
            EXPECT_EQ(e.message(), u"Betfair JSON: Runner[0].selectionId: expected number"_s);
        }
    }
}

TEST(JsonRead, LiteralNullDocumentGivesNothing)
{
    // parseJson returns an optional, and a document that is just null gives an empty one rather
    // than a record full of defaults.
    EXPECT_FALSE(parseJson<Catalogue>(QByteArrayView(" null "), kBetfair).has_value());
    for (const Mode mode : kModes) {
        SCOPED_TRACE(modeName(mode));
        JsonReader reader(kBetfair);
        // Filled beforehand, so the check after the read can show that a null document leaves the
        // target as it was.
        Catalogue kept{u"1.5"_s, {}};
        EXPECT_FALSE(readIn(mode, reader, QByteArrayView(" null\n"), kept));
        EXPECT_EQ(kept.marketId, u"1.5"_s);
        // Only one value may stand in a document, so a second null is an error and not another
        // empty result.
        EXPECT_THROW(readIn(mode, reader, QByteArrayView("null null"), kept), JsonException);
        const char* bom = "\xEF\xBB\xBF{\"marketId\":\"1.6\"}";
        ASSERT_TRUE(readIn(mode, reader, QByteArrayView(bom), kept));
        EXPECT_EQ(kept.marketId, u"1.6"_s);
    }
    // A byte-order mark is skipped; text may come as bytes, std::string_view or QString.
    const auto c = parseJson<Catalogue>(QByteArrayView("\xEF\xBB\xBF{\"marketId\":\"1.7\"}"), kBetfair);
    ASSERT_TRUE(c);
    EXPECT_EQ(c->marketId, u"1.7"_s);
    const std::string_view view = R"({"marketId":"1.8"})";
    EXPECT_EQ(parseJson<Catalogue>(view, kBetfair)->marketId, u"1.8"_s);
    // A QString holds UTF-16, so a character outside ASCII shows that the text is converted
    // properly on its way to the parser.
    EXPECT_EQ(parseJson<Catalogue>(u"{\"marketId\":\"\u00e9\"}"_s, kBetfair)->marketId, u"\u00e9"_s);
}

TEST(JsonRead, ReusedReaderReplacesEachRecordWhole)
{
    for (const Mode mode : kModes) {
        SCOPED_TRACE(modeName(mode));
        // The second argument sets how much memory the reader keeps between reads. The first two
        // texts are far below 1024 bytes, the last one far above.
        JsonReader reader(kBetfair, 1024);
        Catalogue c;
        ASSERT_TRUE(readIn(mode, reader,
                           QByteArrayView(R"({"marketId":"1.1","runners":[{"selectionId":5}]})"),
                           c));
        // c still holds the first record at this point. The new text has no marketId and no
        // selectionId, so a reader that merged would leave "1.1" and 5 behind.
        ASSERT_TRUE(
            readIn(mode, reader, QByteArrayView(R"({"runners":[{"handicap":-0.5},{}]})"), c));
        EXPECT_TRUE(c.marketId.isEmpty()); // a new record, nothing merged from the last one
        ASSERT_EQ(c.runners.size(), 2);
        EXPECT_EQ(c.runners[0].selectionId, 0);
        EXPECT_EQ(c.runners[0].handicap.toString(), u"-0.5"_s);
        // Bigger than the kept memory: still read whole.
        QByteArray big = R"({"runners":[)";
        // Puts a comma before each entry but the first. An entry takes at least 17 bytes, so 2000
        // of them come to more than 34,000 bytes.
        for (int i = 0; i < 2000; ++i)
            big += (i ? "," : "") + QByteArray(R"({"selectionId":)") + QByteArray::number(i) + "}";
        big += "]}";
        ASSERT_TRUE(readIn(mode, reader, big, c));
        ASSERT_EQ(c.runners.size(), 2000);
        // The last entry is checked as well as the count, to show that the tail of the long text
        // was read correctly.
        EXPECT_EQ(c.runners.back().selectionId, 1999);
    }
}

TEST(JsonRead, NestingDeeperThan64Fails)
{
    // The outermost array counts as level 1, so 64 brackets are exactly at the limit.
    const QByteArray ok = QByteArray(64, '[') + QByteArray(64, ']');
    JsonReader reader;
    EXPECT_NO_THROW(reader.parse(ok));
    const QByteArray deep = QByteArray(65, '[') + QByteArray(65, ']');
    try {
        reader.parse(deep);
        FAIL() << "no error";
    } catch (const JsonException& e) {
        // Bytes count from zero, so byte 64 is the 65th opening bracket, the first one too deep.
        EXPECT_EQ(e.message(), u"JSON: The maximum depth of 64 was exceeded (byte 64)"_s);
    }
}

// ---- strings holding JSON, maps, raw values, required members ----

struct Market {
    QStringList outcomes;
    // Keeps its entries in the order of the text, which the test checks by giving "b" before "a".
    OrderedMap<QString, QString> labels;
    OrderedMap<Side, qint32> bySide;
    // Holds the value as JSON text instead of converting it into a type.
    JsonRaw extra;
    qint32 must = 0;
};

// Written by hand because the members are read in different ways: readEmbedded parses the content
// of a string as JSON of its own, read accepts a missing member, and require throws when its
// member is absent.
void readJson(const JsonIn& in, Market& m)
{
    in.readEmbedded("outcomes", m.outcomes);
    in.read("labels", m.labels);
    in.read("bySide", m.bySide);
    in.read("extra", m.extra);
    in.require("must", m.must);
}

// Numbers inside strings are not allowed here, unlike in kBetfair, so the numeric members must be
// real JSON numbers.
constexpr JsonOptions kVenue{.component = "Venue", .caseInsensitiveNames = true};

TEST(JsonRead, ArrayInsideStringMapsAndRawValues)
{
    const auto m = parseJson<Market>(
        QByteArrayView(R"({"outcomes":"[\"Yes\", \"No\"]","labels":{"b":"2","a":"1"},)"
                       R"("bySide":{"lay":3,"Back":4},"extra":{"x":[1.50,"q\"\u00e9",null,true]},)"
                       R"("must":1})"),
        kVenue);
    ASSERT_TRUE(m);
    EXPECT_EQ(m->outcomes, (QStringList{u"Yes"_s, u"No"_s}));
    // Copied into a vector of pairs, so that the comparison covers the order of the entries as
    // well as their content.
    const std::vector<std::pair<QString, QString>> labels(m->labels.begin(), m->labels.end());
    EXPECT_EQ(labels, (std::vector<std::pair<QString, QString>>{{u"b"_s, u"2"_s}, {u"a"_s, u"1"_s}}));
    const std::vector<std::pair<Side, qint32>> bySide(m->bySide.begin(), m->bySide.end());
    // The keys "lay" and "Back" pass through the enum's name table, which ignores case, and Lay
    // stays first because the text has it first.
    EXPECT_EQ(bySide, (std::vector<std::pair<Side, qint32>>{{Side::Lay, 3}, {Side::Back, 4}}));
    EXPECT_EQ(m->extra.json, QByteArray("{\"x\":[1.50,\"q\\\"\xC3\xA9\",null,true]}"));

    struct Bad {
        const char* json;
        QString error;
    };
    // Syntax errors in embedded JSON count bytes within the unescaped string: ["a" is four bytes
    // long, so its end is byte 4. A map key becomes a step of the path, as in bySide.Up. In the
    // last case the null outcomes is accepted, so the missing member is what gets reported.
    const Bad bad[] = {
        {R"({"outcomes":"[1]","must":1})", u"Venue JSON: Market.outcomes[0]: expected string"_s},
        {R"({"outcomes":"[\"a\"","must":1})",
         u"Venue JSON: Market.outcomes: Missing a comma or ']' after an array element (byte 4)"_s},
        {R"({"bySide":{"Up":1},"must":1})", u"Venue JSON: Market.bySide.Up: unknown name \"Up\""_s},
        {R"({"outcomes":null})", u"Venue JSON: Market: missing member \"must\""_s},
    };
    for (const Bad& b : bad) {
        SCOPED_TRACE(b.json);
        try {
            parseJson<Market>(QByteArrayView(b.json), kVenue);
            ADD_FAILURE() << "no error";
        } catch (const JsonException& e) {
            EXPECT_EQ(e.message(), b.error);
        }
    }
}

// A list kept in a string: absent leaves the record's default, null in either form clears it.
struct EmbeddedList {
    // A default that is not empty is needed to tell a list left alone from one that was cleared.
    QStringList outcomes{u"preset"_s};
};

void readJson(const JsonIn& in, EmbeddedList& e)
{
    in.readEmbedded("outcomes", e.outcomes);
}

TEST(JsonRead, ArrayInsideStringAbsentOrNull)
{
    struct EmbeddedCase {
        const char* json;
        QStringList outcomes;
    };
    // Null clears the list both as a JSON null and as the word null inside the string, with or
    // without blanks around it. Only the empty object, where the member is absent, keeps the
    // preset.
    const EmbeddedCase cases[] = {
        {R"({})", {u"preset"_s}},
        {R"({"outcomes":null})", {}},
        {R"({"outcomes":"null"})", {}},
        {R"({"outcomes":" null "})", {}},
        {R"({"outcomes":"[]"})", {}},
        {R"({"OUTCOMES":"[\"Yes\"]"})", {u"Yes"_s}},
    };
    for (const EmbeddedCase& c : cases) {
        SCOPED_TRACE(c.json);
        const auto e = parseJson<EmbeddedList>(QByteArrayView(c.json), kVenue);
        ASSERT_TRUE(e);
        EXPECT_EQ(e->outcomes, c.outcomes);
    }
}

TEST(JsonRead, DateTimeForms)
{
    const QDate day(2024, 5, 1);
    struct DateCase {
        const char* text;
        // Empty means that the text must be refused.
        std::optional<QDateTime> expected;
    };
    // Texts with an offset are compared in UTC: 10:30-02:30 and 14:00+01 are both 13:00. Without
    // an offset the JSON reader takes local time, and a date alone is local midnight. Digits past
    // the milliseconds are cut, so .1239999 is 123 ms. Offsets end at 14 hours, which makes +14:01
    // the first one refused.
    const DateCase cases[] = {
        {"2024-05-01T13:00:00.000Z", QDateTime(day, QTime(13, 0), Qt::UTC)},
        {"2024-05-01T13:00:00.1239999Z", QDateTime(day, QTime(13, 0, 0, 123), Qt::UTC)},
        {"2024-05-01T10:30-02:30", QDateTime(day, QTime(13, 0), Qt::UTC)},
        {"2024-05-01T14:00+01", QDateTime(day, QTime(13, 0), Qt::UTC)},
        {"2024-05-01", QDateTime(day, QTime(0, 0), Qt::LocalTime)},
        {"2024-05-01T13:00:05", QDateTime(day, QTime(13, 0, 5), Qt::LocalTime)},
        {"2024-05-01 13:00:00Z", std::nullopt},
        {"", std::nullopt},
        {"2024-02-30", std::nullopt},
        {"2024-05-01Z", std::nullopt},
        {"2024-05-01T24:00:00Z", std::nullopt},
        {"2024-05-01T13:00:00.Z", std::nullopt},
        {"2024-05-01T13:00:00+14:01", std::nullopt},
        {"2024-05-01t13:00:00Z", std::nullopt},
    };
    for (const DateCase& c : cases) {
        SCOPED_TRACE(c.text);
        // The text is pasted in without escaping, so a new case must not contain quotes or
        // backslashes.
        const QByteArray json = "{\"at\":\"" + QByteArray(c.text) + "\"}";
        if (c.expected) {
            const auto p = parseJson<Probe>(json, kStrict);
            // Two optionals are checked: p is empty for a null document, and p->at when the member
            // was not read.
            ASSERT_TRUE(p && p->at);
            EXPECT_EQ(*p->at, *c.expected);
        } else {
            // A malformed date has to throw; leaving the optional member empty would make it look
            // like null.
            EXPECT_THROW(parseJson<Probe>(json, kStrict), JsonException);
        }
    }
}

} // namespace
} // namespace vexlane
