/*
 * Turns the engine's settings, runner scopes and their start times into JSON text and reads them
 * back. Each write builds one flat object through a JsonWriter, except the executor setting, whose
 * text is constant. Each read goes through readObject, which parses the text and passes the
 * members one at a time to a lambda that fills a default-built value. Writers and readers share
 * nothing but kOptions and the member names spelled out on both sides, so a name has to change in
 * both places or the member is silently dropped on reading.
 */
#include "engine/EngineJson.h"

#include <limits>
#include <string_view>

#include "base/Error.h"
#include "base/format/DateTimeFormat.h"
#include "base/json/JsonIn.h"
#include "base/json/JsonReader.h"
#include "base/json/JsonWriter.h"

namespace vexlane {

namespace {

// Passed to every writer and reader here, so a change alters both the text produced and what is
// accepted from text stored earlier.
constexpr JsonOptions kOptions{
    .component = "Engine",
    .caseInsensitiveNames = false,
    .numbersFromStrings = false,
    .writeNulls = true,
    .escaping = JsonEscaping::Default,
    .indented = false,
    .dateTimes = JsonDateTimes::UtcZ,
};

QString finish(JsonWriter& w)
{
    const QByteArray bytes = w.take();
    return QString::fromUtf8(bytes);
}

// Writes the member even without a value, as a JSON null, so an absent text stays distinct from an
// empty one when readText takes it back.
void writeText(JsonWriter& w, std::string_view name, const std::optional<QString>& text)
{
    w.writePropertyName(name);
    if (text)
        w.writeStringValue(QStringView(*text));
    else
        w.writeNullValue();
}

/// ISO 8601 with a fraction only as far as it has digits, then "Z", the offset or nothing
/// as the kind says.
QString startTimeText(const EngineDateTime& t)
{
    switch (t.kind) {
    case DateTimeKind::Utc:
        return writeIsoDateTime(t.value, IsoFraction::Trimmed, IsoZone::Utc);
    case DateTimeKind::Local:
        // Converted to local time first, so the offset written is the one this machine has at that
        // instant: 12:00 UTC on a machine two hours ahead is written as 14:00 with +02:00.
        return writeIsoDateTime(t.value.toLocalTime(), IsoFraction::Trimmed, IsoZone::Offset);
    case DateTimeKind::Unspecified:
        break;
    }
    // Written in the UTC form so that no offset shifts the clock time; 2024-05-01T12:30:00Z then
    // loses its last character.
    QString text = writeIsoDateTime(t.value, IsoFraction::Trimmed, IsoZone::Utc);
    text.chop(1); // the "Z": an unspecified time has no zone
    return text;
}

/// The kind follows the text: "Z" is UTC, an offset gives the local time of that instant,
/// neither leaves the clock time unspecified.
EngineDateTime readStartTime(const JsonIn& in)
{
    if (in.kind() != JsonIn::Kind::String)
        in.fail("expected date-time string");
    const QString text = in.toQString();
    // A text without an offset is parsed as UTC, so the date and time taken from it at the end are
    // the digits as written, whatever zone the machine is in.
    const std::optional<QDateTime> parsed = parseIsoDateTime(text, MissingOffset::Utc);
    if (!parsed)
        in.fail("expected ISO 8601 date-time");
    // Only the part from the T on is searched for a zone, because the hyphens of a date such as
    // 2024-05-01 would otherwise pass for a negative offset. Without a T the view is empty, no
    // test matches and the time is unspecified.
    const qsizetype t = text.indexOf(u'T');
    const QStringView time = t < 0 ? QStringView() : QStringView(text).mid(t);
    if (time.endsWith(u'Z') || time.endsWith(u'z'))
        return EngineDateTime::utc(*parsed);
    if (time.contains(u'+') || time.contains(u'-'))
        return EngineDateTime::local(*parsed);
    return EngineDateTime::unspecified(parsed->date(), parsed->time());
}

std::optional<QString> readText(const JsonIn& in)
{
    if (in.isNull())
        return std::nullopt;
    return in.toQString();
}

bool readBool(const JsonIn& in)
{
    return in.toBool();
}

/// Any 32-bit integer, named or not; a string or a fraction fails.
template <typename E> E readEnumNumber(const JsonIn& in)
{
    // The range check comes before the cast, but the number is not compared with the enumerators,
    // so callers must cope with a value that has no name.
    return static_cast<E>(
        in.toInteger(std::numeric_limits<qint32>::min(), std::numeric_limits<qint32>::max()));
}

/// Parses `json` and hands each member of the top object to `member` in document order.
/// False for the literal null.
template <typename Member>
bool readObject(QStringView json, std::string_view (*rootName)(), Member member)
{
    JsonReader reader(kOptions, /*keepBytes=*/0);
    // Kept in a named variable because the view given to the parser does not own the bytes.
    const QByteArray utf8 = json.toUtf8();
    const JsonIn root = reader.parse(QByteArrayView(utf8), rootName);
    // A null is told apart from an empty object: null makes the readers return nullopt, while {}
    // calls member zero times and yields a value with its defaults.
    if (root.isNull())
        return false;
    root.expectObject();
    const qsizetype n = root.memberCount();
    for (qsizetype i = 0; i < n; ++i)
        member(root.memberName(i), root.memberValue(i));
    return true;
}

std::string_view limitTaskSettingName()
{
    return "LimitTaskSetting";
}
std::string_view limitWorkerSettingName()
{
    return "LimitWorkerSetting";
}
std::string_view executorSettingName()
{
    return "EngineExecutorSetting";
}
std::string_view runnerScopeName()
{
    return "EngineRunnerScope";
}

} // namespace

const JsonOptions& EngineJson::options()
{
    return kOptions;
}

QString EngineJson::write(const LimitTaskSetting& s)
{
    JsonWriter w(kOptions);
    w.writeStartObject();
    writeText(w, "MarketId", s.marketId);
    writeText(w, "RunnerId", s.runnerId);
    w.writePropertyName(std::string_view("Side"));
    // Enums are stored as their numbers, so renumbering the enumerators would change the meaning
    // of stored text.
    w.writeNumberValue(static_cast<qint32>(s.side));
    w.writePropertyName(std::string_view("Price"));
    w.writeNumberValue(s.price);
    w.writePropertyName(std::string_view("Size"));
    w.writeNumberValue(s.size);
    w.writePropertyName(std::string_view("KeepInPlay"));
    w.writeBooleanValue(s.keepInPlay);
    writeText(w, "Name", s.name);
    w.writeEndObject();
    return finish(w);
}

QString EngineJson::write(const LimitWorkerSetting& s)
{
    JsonWriter w(kOptions);
    w.writeStartObject();
    w.writePropertyName(std::string_view("Phase"));
    w.writeNumberValue(static_cast<qint32>(s.phase));
    w.writeEndObject();
    return finish(w);
}

// Gives an empty object rather than null, so readExecutorSetting finds a setting present.
QString EngineJson::write(const EngineExecutorSetting&)
{
    return QStringLiteral("{}");
}

QString EngineJson::write(const EngineRunnerScope& s)
{
    JsonWriter w(kOptions);
    w.writeStartObject();
    writeText(w, "RunnerId", s.runnerId);
    writeText(w, "MarketId", s.marketId);
    writeText(w, "EventId", s.eventId);
    writeText(w, "EventName", s.eventName);
    w.writePropertyName(std::string_view("StartTime"));
    // The temporary text lives until the end of this statement, long enough for the view passed to
    // the writer.
    w.writeStringValue(QStringView(startTimeText(s.startTime)));
    writeText(w, "RunnerName", s.runnerName);
    w.writeEndObject();
    return finish(w);
}

std::optional<LimitTaskSetting> EngineJson::readLimitTaskSetting(QStringView json)
{
    LimitTaskSetting s;
    // Names are compared exactly, case included. An unknown name is skipped, and a missing one
    // leaves the member at its default without an error, so text with fewer or more members can
    // still be read.
    const bool present =
        readObject(json, &limitTaskSettingName, [&s](std::string_view name, const JsonIn& v) {
            if (name == "MarketId")
                s.marketId = readText(v);
            else if (name == "RunnerId")
                s.runnerId = readText(v);
            else if (name == "Side")
                s.side = readEnumNumber<StockSide>(v);
            else if (name == "Price")
                s.price = v.toDecimal();
            else if (name == "Size")
                s.size = v.toDecimal();
            else if (name == "KeepInPlay")
                s.keepInPlay = readBool(v);
            else if (name == "Name")
                s.name = readText(v);
        });
    if (!present)
        return std::nullopt;
    return s;
}

std::optional<LimitWorkerSetting> EngineJson::readLimitWorkerSetting(QStringView json)
{
    LimitWorkerSetting s;
    const bool present =
        readObject(json, &limitWorkerSettingName, [&s](std::string_view name, const JsonIn& v) {
            if (name == "Phase")
                s.phase = readEnumNumber<EngineWorkerPhase>(v);
        });
    if (!present)
        return std::nullopt;
    return s;
}

std::optional<EngineExecutorSetting> EngineJson::readExecutorSetting(QStringView json)
{
    // The members are ignored, but the text is still parsed and must hold an object or null.
    const bool present =
        readObject(json, &executorSettingName, [](std::string_view, const JsonIn&) {});
    if (!present)
        return std::nullopt;
    return EngineExecutorSetting{};
}

std::optional<EngineRunnerScope> EngineJson::readRunnerScope(QStringView json)
{
    EngineRunnerScope s;
    // Texts of a scope are plain: a null reads as empty text.
    const auto text = [](const JsonIn& v) { return readText(v).value_or(QString()); };
    const bool present =
        readObject(json, &runnerScopeName, [&](std::string_view name, const JsonIn& v) {
            if (name == "RunnerId")
                s.runnerId = text(v);
            else if (name == "MarketId")
                s.marketId = text(v);
            else if (name == "EventId")
                s.eventId = text(v);
            else if (name == "EventName")
                s.eventName = text(v);
            else if (name == "StartTime")
                s.startTime = readStartTime(v);
            else if (name == "RunnerName")
                s.runnerName = text(v);
        });
    if (!present)
        return std::nullopt;
    return s;
}

} // namespace vexlane
