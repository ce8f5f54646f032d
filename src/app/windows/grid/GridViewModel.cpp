/*
 * Turns the order book of each outcome in a market into a row of price cells, back prices rising
 * to the left of lay prices. A rebuild reads the runner's book, lays the cells out on the price
 * ladder (or straight from the book levels while no filled ladder is held), and passes them to the
 * row, which adds texts and brush keys and updates its list model. Ladder loads and depth changes
 * rebuild every row, while a single outcome can be rebuilt by its id. The depth in force is
 * clamped before it is saved or used for a rebuild. A tap takes the opposite path, from row and
 * cell index back to an outcome, side and price for a draft.
 */
#include "app/windows/grid/GridViewModel.h"

#include <algorithm>
#include <utility>

#include "app/format/DisplayText.h"
#include "app/services/AppServices.h"
#include "app/settings/AppSettings.h"
#include "app/settings/ISettingManager.h"
#include "base/SetIfChanged.h"
#include "themes/trading/BrushKeys.h"

using namespace Qt::StringLiterals;

namespace vexlane {

namespace {

/// The book side a grid row reads as its back run (lying below the lay run in price) and
/// the one it reads as its lay run.
constexpr int kBackRun = 1;
constexpr int kLayRun = 0;

int clampDepth(int depth)
{
    return std::clamp(depth, GridViewModel::kMinDepth, GridViewModel::kMaxDepth);
}

/// The brush key of a cell, shared: the seven keys are made once.
const QString& brushKeyOf(const PriceCell& cell)
{
    static const auto key = [](bool gap, int side, bool best, bool size) {
        return brushkeys::cellSideKey(gap, side, best, size).toString();
    };
    static const QString gap = key(true, 0, false, false);
    // Indexed by side (0 back, 1 lay), then best, then has size: a best lay cell with a size reads
    // keys[1][1][1].
    static const QString keys[2][2][2] = {
        {{key(false, 0, false, false), key(false, 0, false, true)},
         {key(false, 0, true, false), key(false, 0, true, true)}},
        {{key(false, 1, false, false), key(false, 1, false, true)},
         {key(false, 1, true, false), key(false, 1, true, true)}}};
    // Tested first because buildLaddered() gives gap cells the Back side, so the table below would
    // paint them as back cells.
    if (cell.isGap)
        return gap;
    return keys[cell.side == StockSide::Back ? 0 : 1][cell.isBest ? 1 : 0][cell.hasSize() ? 1 : 0];
}

} // namespace

// The text and brush roles return what setCells() stored in the cell; the two build functions
// leave those fields unset.
QList<ListRole<PriceCell>> PriceCell::listRoles()
{
    return {{"side", [](const PriceCell& c) { return QVariant(static_cast<int>(c.side)); }},
            {"isBest", [](const PriceCell& c) { return QVariant(c.isBest); }},
            {"isGap", [](const PriceCell& c) { return QVariant(c.isGap); }},
            {"hasSize", [](const PriceCell& c) { return QVariant(c.hasSize()); }},
            {"priceText", [](const PriceCell& c) { return QVariant(c.priceText); }},
            {"sizeText", [](const PriceCell& c) { return QVariant(c.sizeText); }},
            {"brushKey", [](const PriceCell& c) { return QVariant(c.brushKey); }}};
}

// --- rows -------------------------------------------------------------------------------------

GridRowViewModel::GridRowViewModel(QString outcomeId, QString title, QObject* parent)
    : QObject(parent), m_outcomeId(std::move(outcomeId)), m_title(std::move(title)),
      m_cells(std::make_unique<ObjectListModel<PriceCell>>())
{
}

GridRowViewModel::~GridRowViewModel() = default;

// Takes the cells by value so that it can fill in their texts and brush keys, then move them into
// the model.
void GridRowViewModel::setCells(QList<PriceCell> cells)
{
    const QList<PriceCell>& shown = m_cells->rows();
    for (qsizetype i = 0; i < cells.size(); ++i) {
        PriceCell& cell = cells[i];
        // The cell now shown at the same position. Its texts are reused when the price or size is
        // equal, which saves formatting them again on each book update.
        const PriceCell* before = i < shown.size() ? &shown[i] : nullptr;
        cell.priceText = before && before->price == cell.price ? before->priceText
                                                               : plainPrice(cell.price);
        cell.sizeText = before && before->size == cell.size ? before->sizeText
                                                            : depthText(cell.size);
        cell.brushKey = brushKeyOf(cell);
    }
    // A window cut short by an end of the ladder, or a changed depth, alters the count. Positions
    // then no longer correspond, so the whole list is replaced.
    if (cells.size() != shown.size()) {
        m_cells->reset(std::move(cells));
        return;
    }
    ObjectListModelBase::Batch batch(*m_cells);
    for (int i = 0; i < cells.size(); ++i) {
        // Only cells that differ are replaced. The text is compared besides sameAs(), so a changed
        // price text reaches the view in any case.
        if (!cells[i].sameAs(shown[i]) || cells[i].priceText != shown[i].priceText)
            m_cells->replace(i, std::move(cells[i]));
    }
}

// --- the grid ---------------------------------------------------------------------------------

GridViewModel::GridViewModel(MarketWindowContext context, StockMarketPtr market,
                             INotificationShow* toasts, QObject* parent)
    : MarketWindowViewModel(std::move(context), std::move(market), toasts, parent)
{
    // A depth out of range in the file is kept within range here and written back only when
    // the user changes it.
    m_depth = clampDepth(this->context().settings.settings().gridDepth);
    for (const StockRunnerPtr& runner : this->market()->runners()) {
        auto* row = new GridRowViewModel(runner->id,
                                         runner->title.isEmpty() ? runner->id : runner->title,
                                         this);
        // Both containers point to the same row, owned by the grid as its QObject parent: the map
        // serves lookups by outcome id, the list keeps the runners' order that tapCell() indexes.
        m_rowsById.insert(runner->id, row);
        m_rows.append(row);
    }
}

GridViewModel::~GridViewModel() = default;

QList<QObject*> GridViewModel::rowObjects() const
{
    QList<QObject*> out;
    out.reserve(m_rows.size());
    for (GridRowViewModel* row : m_rows)
        out.append(row);
    return out;
}

// An out-of-range depth is stored first, then corrected by onDepthChanged() through a nested call,
// so depthChanged is emitted twice, both times with the clamped value in place.
void GridViewModel::setDepth(int depth)
{
    if (!setIfChanged(m_depth, depth))
        return;
    onDepthChanged(depth);
    Q_EMIT depthChanged();
}

void GridViewModel::onDepthChanged(int depth)
{
    const int clamped = clampDepth(depth);
    if (clamped != depth) {
        // The nested call saves and rebuilds with the clamped depth, so this outer call must
        // return without doing either.
        setDepth(clamped);
        return;
    }
    ISettingManager& settings = context().settings;
    settings.settings().gridDepth = depth;
    settings.save();
    rebuildAll();
}

void GridViewModel::onLadderLoaded(const std::shared_ptr<const StockLadder>& ladder)
{
    // A null ladder leaves the previous ladder and anchor in use.
    if (!ladder)
        return;
    m_gridLadder = ladder;
    // Stays -1 when the ladder is empty or the snapped price has no index; buildLaddered() then
    // starts an unquoted window at tick 0.
    m_anchor = -1;
    if (!ladder->isEmpty()) {
        // The tick for price 2 centres the window of a book that has no best price on the ladder.
        const std::optional<qsizetype> index = ladder->indexOf(ladder->snap(Decimal(2), false));
        if (index)
            m_anchor = static_cast<int>(*index);
    }
    rebuildAll();
}

void GridViewModel::rebuildAll()
{
    for (GridRowViewModel* row : std::as_const(m_rows))
        rebuildOutcome(row->outcomeId());
}

void GridViewModel::rebuildOutcome(const QString& outcomeId)
{
    GridRowViewModel* row = m_rowsById.value(outcomeId);
    if (!row)
        return;
    const StockRunner* runner = market()->runner(outcomeId);
    if (!runner)
        return;
    if (m_gridLadder && !m_gridLadder->isEmpty())
        row->setCells(buildLaddered(runner->book, *m_gridLadder, m_depth, m_anchor));
    else
        row->setCells(buildFallback(runner->book, m_depth));
}

void GridViewModel::tapCell(int rowIndex, int cellIndex)
{
    if (rowIndex < 0 || rowIndex >= m_rows.size())
        return;
    const GridRowViewModel& row = *m_rows[rowIndex];
    if (cellIndex < 0 || cellIndex >= row.cells().size())
        return;
    const PriceCell& cell = row.cells()[cellIndex];
    // A gap cell carries the Back side, so tapping one passes Back with that tick's price.
    addDraft(row.outcomeId(), cell.side, cell.price);
}

QList<PriceCell> GridViewModel::buildLaddered(const StockBook& book, const StockLadder& ladder,
                                              int depth, int anchor)
{
    const std::span<const StockBook::Level> backRun = book.levels(kBackRun);
    const std::span<const StockBook::Level> layRun = book.levels(kLayRun);
    // The back run ends with its best price and the lay run starts with its own. A best price
    // without a ladder index counts as absent below.
    std::optional<qsizetype> bestBack;
    if (!backRun.empty())
        bestBack = ladder.indexOf(backRun.back().price);
    std::optional<qsizetype> bestLay;
    if (!layRun.empty())
        bestLay = ladder.indexOf(layRun.front().price);

    // False when the window is placed by the anchor alone, so that no cell is marked best.
    const bool any = bestBack || bestLay;
    qsizetype last = 0;
    qsizetype candidate = 0;
    if (bestBack && bestLay) {
        last = *bestBack;
        candidate = *bestLay;
    } else if (bestBack) {
        last = *bestBack;
        candidate = last + 1;
    } else if (bestLay) {
        candidate = *bestLay;
        last = candidate - 1;
    } else {
        last = anchor;
        candidate = last + 1;
    }
    // Keeps first above last even when the best prices meet or cross, so each tick belongs to
    // exactly one of back, gap or lay. With last 45 and candidate 43, first becomes 46.
    const qsizetype first = candidate > last ? candidate : last + 1;
    // With last 40, first 43 and depth 3, the centre is 41 and the window covers ticks 38 to 44:
    // back up to 40, gaps at 41 and 42, lay from 43.
    const qsizetype centre = (last + first) / 2;

    QList<PriceCell> cells;
    cells.reserve(2 * depth + 1);
    const std::vector<Decimal>& ticks = ladder.prices();
    for (qsizetype i = centre - depth; i <= centre + depth; ++i) {
        // Ticks beyond either end are skipped, not padded, so the result may hold fewer than 2 *
        // depth + 1 cells.
        if (i < 0 || i >= static_cast<qsizetype>(ticks.size()))
            continue;
        PriceCell cell;
        cell.price = ticks[static_cast<std::size_t>(i)];
        if (i <= last) {
            cell.side = StockSide::Back;
            cell.size = book.size(kBackRun, cell.price);
            cell.isBest = any && i == last;
        } else if (i < first) {
            cell.side = StockSide::Back;
            cell.isGap = true;
        } else {
            cell.side = StockSide::Lay;
            cell.size = book.size(kLayRun, cell.price);
            cell.isBest = any && i == first;
        }
        cells.append(std::move(cell));
    }
    return cells;
}

QList<PriceCell> GridViewModel::buildFallback(const StockBook& book, int depth)
{
    const std::span<const StockBook::Level> backRun = book.levels(kBackRun);
    const std::span<const StockBook::Level> layRun = book.levels(kLayRun);
    // The depth must not be negative: the unsigned conversion would make it huge and the whole run
    // would be taken.
    const std::size_t backCount = std::min<std::size_t>(backRun.size(), std::size_t(depth));
    const std::size_t layCount = std::min<std::size_t>(layRun.size(), std::size_t(depth));
    QList<PriceCell> cells;
    cells.reserve(static_cast<qsizetype>(backCount + layCount));
    // Starts at the tail of the run, where the best back prices lie: with 5 levels and depth 3 it
    // takes indices 2 to 4, still in rising order.
    for (std::size_t i = backRun.size() - backCount; i < backRun.size(); ++i) {
        PriceCell cell;
        cell.price = backRun[i].price;
        cell.size = backRun[i].size;
        cells.append(std::move(cell));
    }
    for (std::size_t i = 0; i < layCount; ++i) {
        PriceCell cell;
        cell.side = StockSide::Lay;
        cell.price = layRun[i].price;
        cell.size = layRun[i].size;
        cells.append(std::move(cell));
    }
    return cells;
}

// The unnamed std::type_identity parameter carries no data and only serves to select this overload
// by view model type. The caller owns the result.
std::unique_ptr<GridViewModel> makeViewModel(AppServices& services,
                                             std::type_identity<GridViewModel>,
                                             StockMarketPtr market, INotificationShow* toasts)
{
    return std::make_unique<GridViewModel>(
        MarketWindowContext::from(services, Logger(u"Vexlane.App.Windows.GridWindows"_s)),
        std::move(market), toasts);
}

} // namespace vexlane
