/*
 * Gives the chart's value types their equality, hash and text forms, which have to agree with one
 * another. Doubles go through `sameDouble` and `hashDouble`, so NaN equals itself and a value
 * holding one still equals its own copy. `ChartData` shares its lists and treats them by identity:
 * comparing or hashing it looks at the list pointers and never at the points inside. A shared
 * empty list per element type keeps that workable for data without events or bands.
 */
#include "ChartData.h"

#include <bit>
#include <cmath>

#include <QHashFunctions>
#include <QStringBuilder>

#include "base/format/Format.h"

namespace vexlane {

namespace {

using namespace Qt::StringLiterals;

bool sameDouble(double a, double b) noexcept
{
    // The first test also makes 0 and -0 equal; the second is needed because NaN never equals
    // anything by `==`.
    return a == b || (std::isnan(a) && std::isnan(b));
}

bool sameDouble(const std::optional<double>& a, const std::optional<double>& b) noexcept
{
    // Two absent values are equal, an absent and a present one are not. Once presence agrees, `!a`
    // guards both dereferences.
    return a.has_value() == b.has_value() && (!a || sameDouble(*a, *b));
}

/// Consistent with sameDouble: every NaN hashes alike, and so do 0 and -0.
size_t hashDouble(double v, size_t seed) noexcept
{
    if (std::isnan(v))
        return qHash(quint64(0x7FF8000000000000ull), seed);
    // -0 equals 0 but differs in its sign bit, so hashing the bits would separate two equal
    // values.
    if (v == 0)
        return qHash(quint64(0), seed);
    return qHash(std::bit_cast<quint64>(v), seed);
}

QString number(double v)
{
    return formatDouble(v);
}

QString number(qint64 v)
{
    return QString::number(v);
}

// The `number` overloads choose the format by type. Text has its own overload below, which wins
// over this template.
template <typename T> QString optionalText(const std::optional<T>& v)
{
    return v ? number(*v) : QString();
}

QString optionalText(const std::optional<QString>& v)
{
    // Absent and empty text print alike here, though `operator==` and `qHash` keep them apart.
    return v.value_or(QString());
}

// Prints the type and count, never the items: three ticks give "ChartTick[3]", an empty list
// "ChartTick[0]" and a null one nothing.
template <typename T> QString listText(const ChartList<T>& list, QStringView type)
{
    if (!list)
        return {};
    return type % u'[' % QString::number(list->size()) % u']';
}

template <typename T> const ChartList<T>& emptyList()
{
    // One instance per element type for the whole process. A new empty list on each call would
    // have its own address and make two otherwise equal `ChartData` differ.
    static const ChartList<T> empty = std::make_shared<const std::vector<T>>();
    return empty;
}

} // namespace

bool operator==(const ChartTick& a, const ChartTick& b) noexcept
{
    return a.time == b.time && sameDouble(a.back, b.back) && sameDouble(a.lay, b.lay);
}

QString ChartTick::toString() const
{
    return u"ChartTick { Time = "_s % number(time) % u", Back = "_s % number(back) % u", Lay = "_s %
           number(lay) % u" }"_s;
}

bool operator==(const ChartPoint& a, const ChartPoint& b) noexcept
{
    return a.time == b.time && sameDouble(a.value, b.value);
}

QString ChartPoint::toString() const
{
    return u"ChartPoint { Time = "_s % number(time) % u", Value = "_s % number(value) % u" }"_s;
}

QString ChartBand::toString() const
{
    return u"ChartBand { From = "_s % number(from) % u", To = "_s % number(to) % u" }"_s;
}

// The argument only selects this overload by its type; its value is not read.
const EnumNames<ChartEventKind>& enumNames(ChartEventKind)
{
    static const EnumNames<ChartEventKind> names{
        {ChartEventKind::Placed, u"Placed"},
        {ChartEventKind::Filled, u"Filled"},
        {ChartEventKind::Cancelled, u"Cancelled"},
        {ChartEventKind::Rejected, u"Rejected"},
    };
    return names;
}

bool operator==(const ChartEvent& a, const ChartEvent& b) noexcept
{
    return a.time == b.time && sameDouble(a.price, b.price) && a.kind == b.kind && a.text == b.text;
}

QString ChartEvent::toString() const
{
    return u"ChartEvent { Time = "_s % number(time) % u", Price = "_s % number(price) %
           u", Kind = "_s % enumNames(kind).toString(kind) % u", Text = "_s % text % u" }"_s;
}

// Events and suspended bands start as the shared empty lists, so they can be read without a null
// check; the other lists start null, meaning absent.
ChartData::ChartData() : m_events(emptyList<ChartEvent>()), m_suspended(emptyList<ChartBand>()) {}

// Null events or bands become the shared empty list, while null ticks, line and secondary stay
// null. An empty list the caller made itself is kept, and so does not compare equal to the shared
// one.
ChartData::ChartData(ChartList<ChartTick> ticks, ChartList<ChartEvent> events,
                     ChartList<ChartBand> suspended, std::optional<qint64> kickoff,
                     ChartList<ChartPoint> line, std::optional<QString> lineLabel,
                     ChartList<ChartPoint> secondary, std::optional<QString> secondaryLabel,
                     std::optional<double> secondaryReference)
    : m_ticks(std::move(ticks)), m_events(events ? std::move(events) : emptyList<ChartEvent>()),
      m_suspended(suspended ? std::move(suspended) : emptyList<ChartBand>()), m_kickoff(kickoff),
      m_line(std::move(line)), m_lineLabel(std::move(lineLabel)), m_secondary(std::move(secondary)),
      m_secondaryLabel(std::move(secondaryLabel)), m_secondaryReference(secondaryReference)
{
}

// Lists are equal only when they are the same object, so the cost does not grow with the number of
// points. Equal points in two separate lists make the data unequal.
bool operator==(const ChartData& a, const ChartData& b) noexcept
{
    return a.m_ticks == b.m_ticks && a.m_events == b.m_events && a.m_suspended == b.m_suspended &&
           a.m_kickoff == b.m_kickoff && a.m_line == b.m_line && a.m_lineLabel == b.m_lineLabel &&
           a.m_secondary == b.m_secondary && a.m_secondaryLabel == b.m_secondaryLabel &&
           sameDouble(a.m_secondaryReference, b.m_secondaryReference);
}

QString ChartData::toString() const
{
    // An absent part leaves its place blank, as in "Line = , LineLabel = ".
    return u"ChartData { Ticks = "_s % listText(m_ticks, u"ChartTick") % u", Events = "_s %
           listText(m_events, u"ChartEvent") % u", Suspended = "_s %
           listText(m_suspended, u"ChartBand") % u", Kickoff = "_s % optionalText(m_kickoff) %
           u", Line = "_s % listText(m_line, u"ChartPoint") % u", LineLabel = "_s %
           optionalText(m_lineLabel) % u", Secondary = "_s % listText(m_secondary, u"ChartPoint") %
           u", SecondaryLabel = "_s % optionalText(m_secondaryLabel) %
           u", SecondaryReference = "_s % optionalText(m_secondaryReference) % u" }"_s;
}

size_t qHash(const ChartTick& tick, size_t seed) noexcept
{
    // Each result seeds the next call, so swapping back and lay changes the hash.
    seed = qHash(tick.time, seed);
    seed = hashDouble(tick.back, seed);
    return hashDouble(tick.lay, seed);
}

size_t qHash(const ChartPoint& point, size_t seed) noexcept
{
    return hashDouble(point.value, qHash(point.time, seed));
}

size_t qHash(const ChartBand& band, size_t seed) noexcept
{
    return qHashMulti(seed, band.from, band.to);
}

size_t qHash(const ChartEvent& event, size_t seed) noexcept
{
    seed = qHash(event.time, seed);
    // The price goes through `hashDouble` rather than `qHashMulti`, to stay in step with
    // `sameDouble` in the comparison.
    seed = hashDouble(event.price, seed);
    return qHashMulti(seed, qint32(event.kind), event.text);
}

size_t qHash(const ChartData& data, size_t seed) noexcept
{
    // Hashes list addresses, matching the comparison, so the result holds only within one run.
    // Presence is hashed beside each optional's value because a missing kickoff and a kickoff of 0
    // both give 0 from `value_or` yet are not equal.
    seed = qHashMulti(seed, data.ticks().get(), data.events().get(), data.suspended().get(),
                      data.kickoff().has_value(), data.kickoff().value_or(0), data.line().get(),
                      data.lineLabel().has_value(), data.lineLabel().value_or(QString()),
                      data.secondary().get(), data.secondaryLabel().has_value(),
                      data.secondaryLabel().value_or(QString()));
    const std::optional<double>& reference = data.secondaryReference();
    // A missing reference mixes in a fixed marker. A clash with a real value would be harmless,
    // since equality still decides.
    return reference ? hashDouble(*reference, seed) : qHash(-1, seed);
}

} // namespace vexlane
