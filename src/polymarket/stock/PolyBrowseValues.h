#pragma once

// Browse helpers of the Polymarket adapter: the catalogue's sort keys and date windows, the
// order of handicap and total lines, and the titles of the venue's sports market types.

#include <optional>
#include <utility>

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringView>

#include "base/Decimal.h"
#include "polymarket/stock/PolyStockRecords.h"
#include "stock/StockMarketSection.h"

namespace vexlane {

/// The catalogue's order key of a sort and whether it is ascending.
struct PolySorts {
    static std::pair<QString, bool> wire(PolySort sort);
};

/// Where the scope filter (matches or futures) applies: only the "sports" category.
struct PolyScopes {
    static bool appliesTo(const std::optional<PolyCategory>& category);
};

/// The catalogue's query pairs of a date window.
struct PolyDateWindows {
    using Pair = std::pair<QString, QString>;
    /// For After: local midnight two days after `nowLocal`'s date, with its offset; none for
    /// the other windows.
    static std::optional<QDateTime> localFrom(PolyDates dates, const QDateTime& nowLocal);
    /// ("event_date", "yyyy-MM-dd").
    static Pair day(const QDate& date);
    /// The instant in UTC as "yyyy-MM-ddTHH:mm:ssZ".
    static QString wire(const QDateTime& value);
    /// Live: ("start_date_max", now); Today and Tomorrow: the local day; nothing otherwise.
    static QList<Pair> wire(PolyDates dates, const QDateTime& nowLocal);
};

/// Handicap and total lines in numeric order.
struct PolyLines {
    /// The text before its last number (trailing blanks removed) and that number; the whole
    /// text and none when it has no number that reads.
    static std::pair<QString, std::optional<Decimal>> split(QStringView text);
    /// Rows by title prefix (ignoring case), numbered before unnumbered, then by number;
    /// unchanged when no title has a number.
    static QList<StockMarketRow> sort(const QList<StockMarketRow>& rows);
};

/// Titles and ranks of the venue's sports market types.
struct PolyMarketTypes {
    /// The table's title; "Markets" for an empty type; otherwise a title made from the
    /// type's words without sport names.
    static QString title(const std::optional<QString>& type);
    /// The table's rank; the largest 32-bit integer for any other type.
    static qint32 rank(const std::optional<QString>& type);
};

} // namespace vexlane
