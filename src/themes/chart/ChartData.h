#pragma once

#include <memory>
#include <optional>
#include <vector>

#include <QMetaType>
#include <QString>
#include <QtGlobal>

#include "base/EnumNames.h"

namespace vexlane {

// The input of the price chart: the back and lay history of one outcome, its trading events,
// suspended periods, kick-off and two optional extra series. Times are Unix seconds; a price
// or value of zero or less means "no price at that moment" and is never plotted. Prices are
// doubles here because the chart only draws them.

/// One sample of the two best prices.
struct ChartTick {
    qint64 time = 0;
    double back = 0; // zero or less: no back price
    double lay = 0;  // zero or less: no lay price

    /// Equal member by member; two NaN prices count as equal.
    friend bool operator==(const ChartTick& a, const ChartTick& b) noexcept;
    /// "ChartTick { Time = 1, Back = 2, Lay = 3 }".
    QString toString() const;
};

/// One sample of a single-valued series.
struct ChartPoint {
    qint64 time = 0;
    double value = 0; // zero or less: no value

    friend bool operator==(const ChartPoint& a, const ChartPoint& b) noexcept;
    QString toString() const;
};

/// One suspended period; a band that ends before it starts shades nothing.
struct ChartBand {
    qint64 from = 0;
    qint64 to = 0;

    friend bool operator==(const ChartBand& a, const ChartBand& b) noexcept = default;
    QString toString() const;
};

/// What happened to an order at a marker; decides its colour and shape.
enum class ChartEventKind : qint32 { Placed = 0, Filled = 1, Cancelled = 2, Rejected = 3 };
const EnumNames<ChartEventKind>& enumNames(ChartEventKind);

/// One trading event to mark on the chart.
struct ChartEvent {
    qint64 time = 0;
    double price = 0; // where the marker is drawn
    ChartEventKind kind = ChartEventKind::Placed;
    QString text; // first line of the tooltip; may be empty

    /// Equal member by member (NaN prices equal, the text compared ordinally).
    friend bool operator==(const ChartEvent& a, const ChartEvent& b) noexcept;
    QString toString() const;
};

/// A list the chart reads and never changes, shared by every copy of the data that holds it.
template <typename T> using ChartList = std::shared_ptr<const std::vector<T>>;

/// The chart's whole input. Copies share their lists; the lists never change once built.
///
/// Two records are equal when they hold the very same list objects and equal other members:
/// data built from separately built lists are never equal, even with the same content, so a
/// new record handed to the chart always counts as a change.
class ChartData {
public:
    /// No ticks: the chart draws only its background.
    ChartData();
    /// All members in order. `events` and `suspended` are never absent: a null list is
    /// taken as an empty one.
    ChartData(ChartList<ChartTick> ticks, ChartList<ChartEvent> events,
              ChartList<ChartBand> suspended, std::optional<qint64> kickoff = std::nullopt,
              ChartList<ChartPoint> line = nullptr, std::optional<QString> lineLabel = std::nullopt,
              ChartList<ChartPoint> secondary = nullptr,
              std::optional<QString> secondaryLabel = std::nullopt,
              std::optional<double> secondaryReference = std::nullopt);

    /// The back and lay history in ascending time; may be absent.
    const ChartList<ChartTick>& ticks() const { return m_ticks; }
    /// The markers, in any order; never null.
    const ChartList<ChartEvent>& events() const { return m_events; }
    /// The suspended periods, in any order; never null.
    const ChartList<ChartBand>& suspended() const { return m_suspended; }
    /// Kick-off time: the time axis then counts from it.
    const std::optional<qint64>& kickoff() const { return m_kickoff; }
    /// An extra series on the price scale, ascending time; may be absent.
    const ChartList<ChartPoint>& line() const { return m_line; }
    const std::optional<QString>& lineLabel() const { return m_lineLabel; }
    /// A series on its own scale at the left, ascending time; may be absent.
    const ChartList<ChartPoint>& secondary() const { return m_secondary; }
    const std::optional<QString>& secondaryLabel() const { return m_secondaryLabel; }
    /// Opening reference of the secondary series.
    const std::optional<double>& secondaryReference() const { return m_secondaryReference; }

    /// Lists by identity, the other members by value (NaN equal to NaN).
    friend bool operator==(const ChartData& a, const ChartData& b) noexcept;
    /// "ChartData { Ticks = ChartTick[2], Events = ChartEvent[0], ... }": a list as its
    /// element type and length, an absent member as nothing.
    QString toString() const;

private:
    ChartList<ChartTick> m_ticks;
    ChartList<ChartEvent> m_events;
    ChartList<ChartBand> m_suspended;
    std::optional<qint64> m_kickoff;
    ChartList<ChartPoint> m_line;
    std::optional<QString> m_lineLabel;
    ChartList<ChartPoint> m_secondary;
    std::optional<QString> m_secondaryLabel;
    std::optional<double> m_secondaryReference;
};

size_t qHash(const ChartTick& tick, size_t seed = 0) noexcept;
size_t qHash(const ChartPoint& point, size_t seed = 0) noexcept;
size_t qHash(const ChartBand& band, size_t seed = 0) noexcept;
size_t qHash(const ChartEvent& event, size_t seed = 0) noexcept;
size_t qHash(const ChartData& data, size_t seed = 0) noexcept;

} // namespace vexlane

Q_DECLARE_METATYPE(vexlane::ChartData)
