#pragma once

#include <optional>
#include <vector>

#include <QList>
#include <QStringView>

#include "app/docks/models/ChartTarget.h"

namespace vexlane {

// ChartData is only declared here: its header's qHash overloads would hide the global ones
// from headers included after it.
class ChartData;
enum class ChartEventKind : qint32;
class DocksRows;
struct EngineJournalEntry;
struct StoredBook;

/// Turns the stored books of one outcome and the journal into the chart of one worker.
/// Stateless; every call makes new lists.
class ChartBuilder {
public:
    /// The chart of `target`: one back/lay tick per book once both prices are known (held
    /// flat across gaps of more than 20 s), the suspended periods as bands, the worker's
    /// order events as markers (texts from `rows`) and the kick-off. A live target's line
    /// runs flat up to `nowSeconds` (Unix seconds); a stored one ends at its last book.
    /// `books` oldest first, `journal` in journal order.
    static ChartData build(const QList<StoredBook>& books,
                           const std::vector<EngineJournalEntry>& journal,
                           const ChartTarget& target, qint64 nowSeconds, const DocksRows& rows);

    /// The marker kind of an order status name (exact case) or number; none for a status
    /// that draws no marker or a text that names no status.
    static std::optional<ChartEventKind> kind(QStringView status);
};

} // namespace vexlane
