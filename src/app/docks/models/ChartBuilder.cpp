/*
 * Builds one worker's chart in a single pass over its books, then adds the live extension, the
 * order markers and the kick-off. The pass carries the last known prices and the suspension under
 * way from book to book, so the books must come in time order. Chart times are whole Unix seconds,
 * while books bring milliseconds.
 */
#include "app/docks/models/ChartBuilder.h"

#include <memory>

#include "app/docks/tables/DocksRows.h"
#include "engine/journal/EngineJournalEntry.h"
#include "engine/orders/EngineOrderStatus.h"
#include "engine/storage/StoredRecords.h"
#include "stock/StockEnums.h"
#include "themes/chart/ChartData.h"

namespace vexlane {

namespace {

/// Longest step between two ticks drawn as a slope; a longer one is held flat until one
/// second before the next tick.
constexpr qint64 kGapSeconds = 20;

// Tries the exact name first, then a plain number from 0 to 255. A number that no status has still
// comes back as a value; kind() then gives no marker for it.
std::optional<EngineOrderStatus> orderStatusOf(QStringView text)
{
    if (const std::optional<EngineOrderStatus> named =
            enumNames(EngineOrderStatus::Pending).tryParseExact(text))
        return named;
    if (text.isEmpty())
        return std::nullopt;
    // Digits only: toULongLong() alone would also take a sign or surrounding spaces.
    for (const QChar c : text)
        if (c < u'0' || c > u'9')
            return std::nullopt;
    bool ok = false;
    const qulonglong number = text.toULongLong(&ok);
    if (!ok || number > 0xFF)
        return std::nullopt;
    return static_cast<EngineOrderStatus>(number);
}

// Compares the date and time fields alone, so the time's kind cannot make a zero value look like a
// real start.
bool isZero(const EngineDateTime& time)
{
    const QDateTime zero = EngineDateTime::zero().value;
    return time.value.date() == zero.date() && time.value.time() == zero.time();
}

} // namespace

std::optional<ChartEventKind> ChartBuilder::kind(QStringView status)
{
    const std::optional<EngineOrderStatus> parsed = orderStatusOf(status);
    if (!parsed)
        return std::nullopt;
    switch (*parsed) {
    case EngineOrderStatus::Placing:
        return ChartEventKind::Placed;
    case EngineOrderStatus::Traded:
    case EngineOrderStatus::Completed:
        return ChartEventKind::Filled;
    case EngineOrderStatus::Cancelled:
    case EngineOrderStatus::Lapsed:
    case EngineOrderStatus::Voided:
        return ChartEventKind::Cancelled;
    case EngineOrderStatus::Rejected:
    case EngineOrderStatus::CancelRejected:
        return ChartEventKind::Rejected;
    default:
        return std::nullopt;
    }
}

ChartData ChartBuilder::build(const QList<StoredBook>& books,
                              const std::vector<EngineJournalEntry>& journal,
                              const ChartTarget& target, qint64 nowSeconds, const DocksRows& rows)
{
    auto ticks = std::make_shared<std::vector<ChartTick>>();
    auto bands = std::make_shared<std::vector<ChartBand>>();
    ticks->reserve(size_t(books.size()));
    Decimal lastBack;
    Decimal lastLay;
    // Where the suspension under way began; only while inBand.
    qint64 bandFrom = 0;
    bool inBand = false;

    for (const StoredBook& book : books) {
        // An empty side keeps the price it had before.
        if (book.backPrice.sign() > 0)
            lastBack = book.backPrice;
        if (book.layPrice.sign() > 0)
            lastLay = book.layPrice;
        const qint64 t = book.timePublish / 1000;
        // Prices carry over, so from the first tick on each book adds one, even when it has an
        // empty side.
        if (lastBack.sign() > 0 && lastLay.sign() > 0) {
            // With ticks at 100 and 130, one is added at 129 with the price of 100, so the line
            // jumps within the last second. A gap of exactly 20 is still a slope.
            if (!ticks->empty() && t - ticks->back().time > kGapSeconds) {
                const ChartTick held = ticks->back();
                ticks->push_back({t - 1, held.back, held.lay});
            }
            ticks->push_back({t, lastBack.toDouble(), lastLay.toDouble()});
        }
        // A band runs from the first suspended book to the next book in another state; further
        // suspended books between them change nothing.
        if (book.state == qint32(StockMarketState::Suspended)) {
            if (!inBand) {
                bandFrom = t;
                inBand = true;
            }
        } else if (inBand) {
            bands->push_back({bandFrom, t});
            inBand = false;
        }
    }

    // With the last tick at 100 and now at 130, ticks are added at 129 and 130; with now at 110,
    // just the one at 110. A clock at or behind the last tick adds nothing.
    if (target.isLive && !ticks->empty()) {
        if (nowSeconds - ticks->back().time > kGapSeconds) {
            const ChartTick held = ticks->back();
            ticks->push_back({nowSeconds - 1, held.back, held.lay});
        }
        if (ticks->back().time < nowSeconds) {
            const ChartTick held = ticks->back();
            ticks->push_back({nowSeconds, held.back, held.lay});
        }
    }
    // A suspension that has not ended is closed at the last tick. This must follow the live
    // extension, so that a live band reaches the present too.
    if (inBand && !ticks->empty())
        bands->push_back({bandFrom, ticks->back().time});

    auto events = std::make_shared<std::vector<ChartEvent>>();
    for (const EngineJournalEntry& entry : journal) {
        // An entry without a positive price has no height at which a marker could be drawn.
        if (entry.workerId != target.workerId || entry.kind != EngineJournalKind::Order ||
            entry.price.sign() <= 0)
            continue;
        const std::optional<ChartEventKind> marker = kind(entry.status);
        if (!marker)
            continue;
        events->push_back({entry.time.toSecsSinceEpoch(), entry.price.toDouble(), *marker,
                           rows.eventText(entry)});
    }

    std::optional<qint64> kickoff;
    if (!isZero(target.startTime)) {
        // The clock fields count as UTC whatever kind the time has.
        const QDateTime& start = target.startTime.value;
        kickoff = QDateTime(start.date(), start.time(), Qt::UTC).toSecsSinceEpoch();
    }
    return ChartData(std::move(ticks), std::move(events), std::move(bands), kickoff);
}

} // namespace vexlane
