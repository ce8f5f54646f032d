/*
 * Fixes the JSON text form of the engine's settings and runner scopes: the exact text written,
 * what a reader accepts and the message it gives when it refuses. The tests share no state, and
 * most go from text to object, from object to text, or both ways. The strict readers in EngineJson
 * throw JsonException, while EngineWorkerScopes turns such failures into an empty result and
 * EngineTaskSettings first picks the reader by task type. Member order, number scale and escaping
 * are all part of the compared texts.
 */
#include <gtest/gtest.h>

#include "base/Error.h"
#include "base/format/DateTimeFormat.h"
#include "common/TestSupport.h"
#include "engine/EngineJson.h"
#include "engine/tasks/EngineTaskSettings.h"
#include "engine/workers/EngineWorkerScopes.h"

using namespace vexlane;
using namespace Qt::StringLiterals;
using test::dec;

namespace {

// Turns a refusal into its message so that it can be compared in one line. The fallback text
// matches no expected message, so a read that wrongly succeeds shows up as a clear difference.
// Other exception types are not caught and fail the test.
QString errorOf(const std::function<void()>& read)
{
    try {
        read();
    } catch (const JsonException& e) {
        return e.message();
    }
    return u"(no error)"_s;
}

// ---- golden texts ----

TEST(EngineJson, NewObjectsWriteTheirGoldenTexts)
{
    EXPECT_EQ(
        EngineJson::write(LimitTaskSetting{}),
        uR"({"MarketId":"","RunnerId":"","Side":0,"Price":0,"Size":0,"KeepInPlay":false,"Name":""})"_s);
    LimitWorkerSetting entered;
    entered.phase = EngineWorkerPhase::Entered;
    EXPECT_EQ(EngineJson::write(entered), uR"({"Phase":3})"_s);
    EXPECT_EQ(EngineJson::write(LimitWorkerSetting{}), uR"({"Phase":0})"_s);
    EXPECT_EQ(EngineJson::write(EngineExecutorSetting{}), u"{}"_s);
    // The zero start time is written without a zone suffix, because a new scope's time has no
    // known kind.
    EXPECT_EQ(
        EngineJson::write(EngineRunnerScope{}),
        uR"({"RunnerId":"","MarketId":"","EventId":"","EventName":"","StartTime":"0001-01-01T00:00:00","RunnerName":""})"_s);
}

TEST(EngineJson, LimitTaskSettingRoundTrip)
{
    LimitTaskSetting s;
    s.marketId = u"0xabc"_s;
    s.runnerId = u"71321"_s;
    s.side = StockSide::Lay;
    s.price = dec("0.55");
    // The trailing zero is deliberate: the scale has to survive, so the text must say 12.50 and
    // not 12.5.
    s.size = dec("12.50");
    s.keepInPlay = true;
    s.name = u"Zoë <&> – Ω"_s;
    const QString text = EngineJson::write(s);
    EXPECT_EQ(text, uR"({"MarketId":"0xabc","RunnerId":"71321","Side":1,"Price":0.55,"Size":12.50,)"
                    uR"("KeepInPlay":true,"Name":"Zo\u00EB \u003C\u0026\u003E \u2013 \u03A9"})"_s);
    const std::optional<LimitTaskSetting> back = EngineJson::readLimitTaskSetting(text);
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, s);
    // Compared as text because the comparison of whole settings need not tell 12.50 from 12.5.
    EXPECT_EQ(back->size.toString(), u"12.50"_s);
    EXPECT_EQ(back->name, std::optional<QString>(u"Zoë <&> – Ω"_s));

    // The golden text of a new setting reads back as a new setting.
    const auto fresh = EngineJson::readLimitTaskSetting(EngineJson::write(LimitTaskSetting{}));
    ASSERT_TRUE(fresh);
    EXPECT_EQ(*fresh, LimitTaskSetting{});
}

// One accepted text together with a check on the setting read from it. The check runs only after
// the read is known to have given a value.
struct ReadCase {
    const char* name;
    QString json;
    std::function<void(const LimitTaskSetting&)> check;
};

TEST(EngineJson, LimitTaskSettingReadsWhatTheRulesAllow)
{
    const ReadCase cases[] = {
        {"SideOneIsLay", uR"({"Side":1})"_s,
         [](const LimitTaskSetting& s) { EXPECT_EQ(s.side, StockSide::Lay); }},
        {"SideSevenIsKept", uR"({"Side":7})"_s,
         [](const LimitTaskSetting& s) { EXPECT_EQ(static_cast<int>(s.side), 7); }},
        {"PriceKeepsItsScale", uR"({"Price":1.50})"_s,
         [](const LimitTaskSetting& s) {
             EXPECT_EQ(s.price.toString(), u"1.50"_s);
             // Writes the value again to show that the scale survives the full round trip and not
             // just the read.
             EXPECT_TRUE(EngineJson::write(s).contains(u"\"Price\":1.50,"_s));
         }},
        {"MissingSizeStaysZero", uR"({"Price":2})"_s,
         [](const LimitTaskSetting& s) { EXPECT_EQ(s.size.toString(), u"0"_s); }},
        {"UnknownAndOtherCaseMembersAreSkipped",
         uR"({"Extra":[1,{"a":null}],"price":9,"marketId":"x","Price":3})"_s,
         [](const LimitTaskSetting& s) {
             // Member names are case-sensitive: the lower-case price of 9 is skipped like any
             // unknown member, so 3 from Price remains.
             EXPECT_EQ(s.price.toString(), u"3"_s);
             // A member that is absent keeps its default, an empty string that is present. That
             // differs from an explicit null, which the next case reads as no value.
             EXPECT_EQ(s.marketId, std::optional<QString>(QString()));
         }},
        {"NullTextIsNone", uR"({"MarketId":null,"Name":"n"})"_s,
         [](const LimitTaskSetting& s) {
             EXPECT_EQ(s.marketId, std::nullopt);
             EXPECT_EQ(s.name, std::optional<QString>(u"n"_s));
             // The missing value is written as null again, so null and empty text stay distinct in
             // storage.
             EXPECT_TRUE(EngineJson::write(s).startsWith(uR"({"MarketId":null,"RunnerId":"")"_s));
         }},
        {"LastOfDuplicateMembersWins", uR"({"Size":1,"Size":2.5})"_s,
         [](const LimitTaskSetting& s) { EXPECT_EQ(s.size.toString(), u"2.5"_s); }},
        {"ExponentNumber", uR"({"Price":1E-2})"_s,
         [](const LimitTaskSetting& s) { EXPECT_EQ(s.price.toString(), u"0.01"_s); }},
    };
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<LimitTaskSetting> s = EngineJson::readLimitTaskSetting(c.json);
        ASSERT_TRUE(s);
        c.check(*s);
    }
}

TEST(EngineJson, LimitTaskSettingRefusesWhatTheRulesForbid)
{
    // Each pair is a text and its full message, which names the type and the member. Numbers are
    // never taken from quoted text. An integer must be written as one, so 1.0 is refused although
    // its value is whole, and 4294967296, which is 2 to the 32nd, does not fit. Null is refused
    // for numbers and flags, though text members accept it.
    const std::pair<QString, QString> cases[] = {
        {uR"({"Side":"Lay"})"_s, u"Engine JSON: LimitTaskSetting.Side: expected number"_s},
        {uR"({"Side":1.0})"_s, u"Engine JSON: LimitTaskSetting.Side: expected integer"_s},
        {uR"({"Side":4294967296})"_s, u"Engine JSON: LimitTaskSetting.Side: number out of range"_s},
        {uR"({"Price":"1.50"})"_s, u"Engine JSON: LimitTaskSetting.Price: expected number"_s},
        {uR"({"Size":null})"_s, u"Engine JSON: LimitTaskSetting.Size: expected number"_s},
        {uR"({"KeepInPlay":null})"_s,
         u"Engine JSON: LimitTaskSetting.KeepInPlay: expected true or false"_s},
        {uR"({"KeepInPlay":1})"_s,
         u"Engine JSON: LimitTaskSetting.KeepInPlay: expected true or false"_s},
        {uR"({"Name":5})"_s, u"Engine JSON: LimitTaskSetting.Name: expected string"_s},
        {u"[1]"_s, u"Engine JSON: LimitTaskSetting: expected object"_s},
        {u"\"x\""_s, u"Engine JSON: LimitTaskSetting: expected object"_s},
    };
    for (const auto& [json, error] : cases) {
        SCOPED_TRACE(json.toStdString());
        // The init-capture gives the lambda a real variable to refer to, since a structured
        // binding cannot be captured by its name before C++20.
        EXPECT_EQ(errorOf([&json = json] { EngineJson::readLimitTaskSetting(json); }), error);
    }
    // Malformed texts fail as JSON errors too.
    for (const QString& json : {u"{"_s, u"{} {}"_s, uR"({"Price":1,})"_s, u"/*c*/{}"_s, u""_s}) {
        SCOPED_TRACE(json.toStdString());
        // Only the exception type is compared. The texts are an unclosed object, a second
        // top-level value, a trailing comma, a comment and empty input.
        EXPECT_THROW(EngineJson::readLimitTaskSetting(json), JsonException);
    }
}

// A JSON null is valid input that holds no object, so the readers return an empty optional instead
// of throwing. Blanks around it do not matter.
TEST(EngineJson, NullIsNoObject)
{
    EXPECT_EQ(EngineJson::readLimitTaskSetting(u"null"_s), std::nullopt);
    EXPECT_EQ(EngineJson::readLimitWorkerSetting(u" null "_s), std::nullopt);
    EXPECT_EQ(EngineJson::readExecutorSetting(u"null"_s), std::nullopt);
    EXPECT_EQ(EngineJson::readRunnerScope(u"null"_s), std::nullopt);
}

TEST(EngineJson, WorkerAndExecutorSettings)
{
    const auto phase = EngineJson::readLimitWorkerSetting(uR"({"Phase":2,"Other":true})"_s);
    ASSERT_TRUE(phase);
    EXPECT_EQ(phase->phase, EngineWorkerPhase::Entering);
    // A missing phase falls back to Pending, the same phase a new worker setting has.
    EXPECT_EQ(EngineJson::readLimitWorkerSetting(u"{}"_s)->phase, EngineWorkerPhase::Pending);
    // Every phase, and a number no phase has, survive the worker's setting column.
    std::vector<EngineWorkerPhase> phases;
    // Takes the phases from the enum's own name table, so a phase added there is covered without a
    // change here.
    for (const auto& e : enumNames(EngineWorkerPhase{}).entries())
        phases.push_back(e.value);
    // The reader must not reject or replace a number it does not know, or the stored value would
    // change on the next save.
    phases.push_back(static_cast<EngineWorkerPhase>(42));
    for (EngineWorkerPhase p : phases) {
        LimitWorkerSetting setting;
        setting.phase = p;
        EXPECT_EQ(EngineJson::readLimitWorkerSetting(EngineJson::write(setting)),
                  std::optional<LimitWorkerSetting>(setting));
    }
    EXPECT_EQ(errorOf([] { EngineJson::readLimitWorkerSetting(uR"({"Phase":"Entered"})"_s); }),
              u"Engine JSON: LimitWorkerSetting.Phase: expected number"_s);

    // This setting has no members of its own, so everything inside the object is skipped, nested
    // values included. Writing it again gives an empty object, but an array in its place is still
    // refused.
    const auto executor = EngineJson::readExecutorSetting(uR"({"Price":"x","Nested":{"a":[]}})"_s);
    ASSERT_TRUE(executor);
    EXPECT_EQ(EngineJson::write(*executor), u"{}"_s);
    EXPECT_EQ(errorOf([] { EngineJson::readExecutorSetting(u"[]"_s); }),
              u"Engine JSON: EngineExecutorSetting: expected object"_s);
}

// ---- scopes ----

TEST(EngineJson, ScopeStartTimeKeepsItsKind)
{
    EngineRunnerScope scope;
    scope.runnerId = u"r1"_s;
    scope.marketId = u"m1"_s;
    scope.eventId = u"e1"_s;
    scope.eventName = u"Arsenal v Chelsea"_s;
    scope.runnerName = u"Arsenal"_s;
    scope.startTime = EngineDateTime::utc(QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5), Qt::UTC));
    const QString text = EngineJson::write(scope);
    EXPECT_EQ(text,
              uR"({"RunnerId":"r1","MarketId":"m1","EventId":"e1","EventName":"Arsenal v Chelsea",)"
              uR"("StartTime":"2026-01-02T03:04:05Z","RunnerName":"Arsenal"})"_s);
    EXPECT_EQ(EngineJson::readRunnerScope(text), std::optional<EngineRunnerScope>(scope));

    struct TimeCase {
        QString json;
        DateTimeKind kind;
        QDateTime instant; // for Unspecified: the clock fields as UTC
        QString written;   // empty: checked below
    };
    // Fractions are cut to milliseconds, so .1234567 comes back as .123, and .5 is not padded. A
    // time of 03:04:05 at +02:00 is the instant 01:04:05 UTC. Its written form depends on the zone
    // of the machine running the test, so no fixed text is given.
    const TimeCase cases[] = {
        {u"2026-01-02T03:04:05.5Z"_s, DateTimeKind::Utc,
         QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5, 500), Qt::UTC), u"2026-01-02T03:04:05.5Z"_s},
        {u"2026-01-02T03:04:05.1234567Z"_s, DateTimeKind::Utc,
         QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5, 123), Qt::UTC), u"2026-01-02T03:04:05.123Z"_s},
        {u"2026-01-02T03:04:05"_s, DateTimeKind::Unspecified,
         QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5), Qt::UTC), u"2026-01-02T03:04:05"_s},
        {u"0001-01-01T00:00:00"_s, DateTimeKind::Unspecified,
         QDateTime(QDate(1, 1, 1), QTime(0, 0), Qt::UTC), u"0001-01-01T00:00:00"_s},
        {u"2026-01-02T03:04:05+02:00"_s, DateTimeKind::Local,
         QDateTime(QDate(2026, 1, 2), QTime(1, 4, 5), Qt::UTC), QString()},
    };
    for (const TimeCase& c : cases) {
        SCOPED_TRACE(c.json.toStdString());
        const auto read =
            EngineJson::readRunnerScope(QString(uR"({"StartTime":")"_s + c.json + uR"("})"_s));
        ASSERT_TRUE(read);
        EXPECT_EQ(read->startTime.kind, c.kind);
        EXPECT_EQ(read->startTime.value, c.instant);
        const QString again = EngineJson::write(*read);
        // 13 is the length of the searched text, from the opening quote of the name to the opening
        // quote of the value, so the position lands on the first character of the time.
        const qsizetype at = again.indexOf(u"\"StartTime\":\""_s) + 13;
        const QString written = again.mid(at, again.indexOf(u'"', at) - at);
        if (!c.written.isEmpty()) {
            EXPECT_EQ(written, c.written);
        } else {
            // A local time carries the local offset of the same instant; the default
            // escaping writes a '+' as \u002B.
            QString plain = written;
            plain.replace(u"\\u002B"_s, u"+"_s);
            // 19 characters of date and time plus 6 for an offset such as +02:00 make 25.
            EXPECT_EQ(plain.size(), 25) << written.toStdString();
            EXPECT_EQ(parseIsoDateTime(plain), std::optional<QDateTime>(c.instant));
            // Read from the escaped text, not the plain one, to show that the reader undoes the
            // escaping itself.
            EXPECT_EQ(EngineJson::readRunnerScope(again)->startTime, read->startTime);
        }
    }
}

TEST(EngineJson, ScopeTextsAndFailures)
{
    const auto scope = EngineJson::readRunnerScope(uR"({"RunnerName":null,"MarketId":"m"})"_s);
    ASSERT_TRUE(scope);
    // A scope's text has no empty state, so null becomes an empty string here, unlike in
    // LimitTaskSetting, where it stays null.
    EXPECT_EQ(scope->runnerName, QString());
    EXPECT_EQ(scope->marketId, u"m"_s);
    EXPECT_EQ(scope->startTime, EngineDateTime::zero());

    EXPECT_EQ(errorOf([] { EngineJson::readRunnerScope(uR"({"StartTime":null})"_s); }),
              u"Engine JSON: EngineRunnerScope.StartTime: expected date-time string"_s);
    EXPECT_EQ(errorOf([] { EngineJson::readRunnerScope(uR"({"StartTime":"tomorrow"})"_s); }),
              u"Engine JSON: EngineRunnerScope.StartTime: expected ISO 8601 date-time"_s);

    // The scope reader used by the engine gives no scope instead of an error.
    EXPECT_EQ(EngineWorkerScopes::deserialize(u"not json"_s), std::nullopt);
    EXPECT_EQ(EngineWorkerScopes::deserialize(uR"({"StartTime":7})"_s), std::nullopt);
    EXPECT_EQ(EngineWorkerScopes::deserialize(u"null"_s), std::nullopt);
    EngineRunnerScope s;
    s.runnerId = u"r"_s;
    EXPECT_EQ(EngineWorkerScopes::deserialize(EngineWorkerScopes::serialize(s)),
              std::optional<EngineRunnerScope>(s));
}

// ---- task settings by type ----

class OtherSetting final : public EngineTaskSetting {
public:
    // Stands for a setting kind that has no serializer; this name is what the error message must
    // quote.
    QString kindName() const override { return u"PingPongTaskSetting"_s; }
};

// Writing and reading treat an unsupported kind differently: serialize throws, while deserialize
// returns a null pointer.
TEST(EngineTaskSettings, SerializeAndDeserializeByType)
{
    LimitTaskSetting limit;
    limit.name = u"t"_s;
    EXPECT_EQ(EngineTaskSettings::serialize(limit), EngineJson::write(limit));
    try {
        EngineTaskSettings::serialize(OtherSetting{});
        ADD_FAILURE() << "no error";
    } catch (const NotSupportedException& e) {
        EXPECT_EQ(e.message(), u"No serializer for PingPongTaskSetting"_s);
    }

    const QString text = EngineJson::write(limit);
    const auto read = EngineTaskSettings::deserialize(EngineTaskType::Limit, text);
    ASSERT_TRUE(read);
    // The result comes back as a pointer to the base type, so the cast also proves that the right
    // concrete setting was built.
    const auto* typed = dynamic_cast<const LimitTaskSetting*>(read.get());
    ASSERT_TRUE(typed);
    EXPECT_EQ(*typed, limit);
    EXPECT_EQ(EngineTaskSettings::deserialize(EngineTaskType::Limit, u"null"_s), nullptr);
    // The text is valid here, so the null comes from the type alone. A caller gets the same null
    // for a stored JSON null and has to handle both.
    EXPECT_EQ(EngineTaskSettings::deserialize(EngineTaskType::PingPong, text), nullptr);
    EXPECT_EQ(EngineTaskSettings::deserialize(EngineTaskType::Unknown, text), nullptr);
    // Content that breaks a rule still throws for a supported type. Null therefore never stands
    // for a damaged limit setting.
    EXPECT_THROW(EngineTaskSettings::deserialize(EngineTaskType::Limit, uR"({"Side":"Back"})"_s),
                 JsonException);
}

} // namespace
