/*
 * Builds one ladder column for each runner and keeps its rungs in step with the book, the own
 * orders, the fills and the traded volume. Once the tick ladder is loaded, rebuildOutcome writes
 * the book sizes and centres the column, recomputeOutcome writes own orders and position figures,
 * and refreshExpected passes staged legs to the market and reads the expected results back. They
 * share m_ownLadder, which has to be set first, and find columns by outcome id. Columns not shown
 * put off their book rungs until they are shown; their position figures are still computed.
 */
#include "app/windows/ladder/LadderViewModel.h"

#include <algorithm>
#include <utility>

#include <QHash>

#include "app/services/AppServices.h"
#include "app/settings/AppSettings.h"
#include "app/settings/ISettingManager.h"
#include "app/views/cards/OwnOrderViewModel.h"
#include "app/views/cards/TradeViewModel.h"

using namespace Qt::StringLiterals;

namespace vexlane {

namespace {

// The side numbers handed to StockBook::levels.
constexpr int kBackSide = 0;
constexpr int kLaySide = 1;

/// Own working orders at one rung: the first order's id and the sum of what is left.
struct OwnAmount {
    QString orderId;
    Decimal amount;
};

/// The larger of `best` and every size in `sizes`.
Decimal largest(const std::vector<Decimal>& sizes, Decimal best)
{
    for (const Decimal& size : sizes) {
        if (size > best)
            best = size;
    }
    return best;
}

/// The columns of a column list, in its order.
QList<OutcomeLadderColumn*> columnsOf(const ObjectListModel<LadderColumnRow>& list)
{
    QList<OutcomeLadderColumn*> out;
    out.reserve(list.count());
    for (const LadderColumnRow& row : list.rows())
        out.append(row.column);
    return out;
}

} // namespace

QList<ListRole<LadderColumnRow>> LadderColumnRow::listRoles()
{
    return {{"column",
             [](const LadderColumnRow& r) { return QVariant::fromValue<QObject*>(r.column); }}};
}

LadderViewModel::LadderViewModel(MarketWindowContext context, StockMarketPtr market,
                                 INotificationShow* toasts, QObject* parent)
    : MarketWindowViewModel(std::move(context), std::move(market), toasts, parent),
      m_anchorTimer(this->context().clock)
{
}

LadderViewModel::~LadderViewModel() = default;

// --- columns --------------------------------------------------------------------------------

QList<OutcomeLadderColumn*> LadderViewModel::columns() const
{
    return columnsOf(m_columns);
}

QList<OutcomeLadderColumn*> LadderViewModel::allColumns() const
{
    return columnsOf(m_allColumns);
}

OutcomeLadderColumn* LadderViewModel::column(const QString& outcomeId) const
{
    // The lookup yields a pointer to the stored value, null for an unknown id, so callers have to
    // expect a null column.
    OutcomeLadderColumn* const* found = m_columnsByOutcome.find(outcomeId);
    return found ? *found : nullptr;
}

bool LadderViewModel::canAddColumn() const
{
    return m_columns.count() < kMaxShown && m_columns.count() < m_allColumns.count();
}

bool LadderViewModel::canCloseColumn() const
{
    return m_columns.count() > 1;
}

RelayCommand* LadderViewModel::addColumnCommand()
{
    // Made on first use and parented to this object, which then deletes it.
    if (!m_addColumnCommand)
        m_addColumnCommand = new RelayCommand([this] { addColumn(); }, {}, this);
    return m_addColumnCommand;
}

RelayCommand* LadderViewModel::closeColumnCommand()
{
    if (!m_closeColumnCommand) {
        m_closeColumnCommand = new RelayCommand(
            [this](const QVariant& parameter) {
                // A parameter that holds no column becomes null in the cast, and closeColumn
                // ignores null.
                closeColumn(qobject_cast<OutcomeLadderColumn*>(parameter.value<QObject*>()));
            },
            {}, this);
    }
    return m_closeColumnCommand;
}

int LadderViewModel::shownIndex(const OutcomeLadderColumn* column) const
{
    for (int i = 0; i < m_columns.count(); ++i) {
        if (m_columns.at(i).column == column)
            return i;
    }
    return -1;
}

void LadderViewModel::addColumn()
{
    if (!canAddColumn())
        return;
    // Takes the first hidden column in the market's runner order but appends it at the end, so a
    // column closed and added again comes back as the last one.
    for (const LadderColumnRow& row : m_allColumns.rows()) {
        if (row.column->isShown())
            continue;
        // Set before the column joins the shown list: the isShownChanged handler then fills the
        // rungs skipped while it was hidden, and the view receives a column that is up to date.
        row.column->setIsShown(true);
        m_columns.append(row);
        columnsChanged();
        return;
    }
}

void LadderViewModel::closeColumn(OutcomeLadderColumn* column)
{
    // The last shown column cannot be closed, so the window is not left without one.
    if (!column || m_columns.count() <= 1)
        return;
    const int at = shownIndex(column);
    if (at < 0)
        return;
    m_columns.remove(at);
    column->setIsShown(false);
    columnsChanged();
}

void LadderViewModel::pickRunner(OutcomeLadderColumn* current, OutcomeLadderColumn* other)
{
    if (!other || other == current)
        return;
    const int at = shownIndex(current);
    if (at < 0)
        return;
    const int otherAt = shownIndex(other);
    // A hidden runner simply takes over the place. The number of shown columns stays the same, so
    // canAddColumn and canCloseColumn need no signal.
    if (otherAt < 0) {
        current->setIsShown(false);
        other->setIsShown(true);
        m_columns.replace(at, LadderColumnRow{other});
        return;
    }
    // Both are on show already, so they trade places: with A, B, C shown, picking C in A's column
    // gives C, B, A. Replacing only one place would show the same column twice.
    m_columns.replace(at, LadderColumnRow{other});
    m_columns.replace(otherAt, LadderColumnRow{current});
}

void LadderViewModel::columnsChanged()
{
    Q_EMIT canAddColumnChanged();
    Q_EMIT canCloseColumnChanged();
}

// --- loading --------------------------------------------------------------------------------

void LadderViewModel::onLadderLoaded(const std::shared_ptr<const StockLadder>&)
{
    // Until this is set, rebuildOutcome, recomputeOutcome and setTraded return without doing
    // anything.
    m_ownLadder = ladder();
    if (!m_ownLadder)
        return;
    const QList<StockRunnerPtr>& runners = market()->runners();
    logger().debug(u"ACT Ladder columns market={0} runners={1}", marketId(), runners.size());
    const Decimal stake = defaultStake();
    for (const StockRunnerPtr& runner : runners) {
        const QString runnerId = runner->id;
        auto* made = new OutcomeLadderColumn(
            this, runnerId, runner->title.isEmpty() ? runnerId : runner->title, m_ownLadder, stake,
            runner->iconUrl.value_or(QString()),
            OutcomeLadderColumn::Services{.clock = context().clock,
                                          .icons = &context().icons,
                                          .logger = logger(),
                                          .options = nullptr},
            this);
        // The id is captured by value because the loop variable is gone when the signal arrives.
        connect(made, &OutcomeLadderColumn::stagedChanged, this,
                [this, runnerId] { refreshExpected(runnerId); });
        // Catches up on the book updates a hidden column missed. The set is tested so that a
        // column whose rungs are current is not built again.
        connect(made, &OutcomeLadderColumn::isShownChanged, this, [this, made, runnerId] {
            if (made->isShown() && m_unbuiltOutcomes.contains(runnerId))
                rebuildOutcome(runnerId);
        });
        // Has to come before the rebuild and recompute calls below, since both look the column up
        // by its id.
        m_columnsByOutcome.insert(runnerId, made);
        m_allColumns.append(LadderColumnRow{made});
        // The first kMaxShown runners start on show. The mark is set before rebuildOutcome runs,
        // which would otherwise only note the column as unbuilt.
        if (m_columns.count() < kMaxShown) {
            made->setIsShown(true);
            m_columns.append(LadderColumnRow{made});
        }
        rebuildOutcome(runnerId);
        recomputeOutcome(runnerId);
    }
    columnsChanged();
}

void LadderViewModel::onLadderChanged(const std::shared_ptr<const StockLadder>&)
{
    // Without a ladder the old one and its rungs stay in place.
    if (!ladder())
        return;
    m_ownLadder = ladder();
    for (const auto& [outcomeId, column] : m_columnsByOutcome) {
        // Column and m_ownLadder must hold the same ladder before the rebuild, because row numbers
        // are derived from the tick count of one and applied to the rows of the other. The rungs
        // may be new, so book sizes and own figures are both written again.
        column->setLadder(m_ownLadder);
        rebuildOutcome(outcomeId);
        recomputeOutcome(outcomeId);
    }
}

// --- book -----------------------------------------------------------------------------------

void LadderViewModel::rebuildOutcome(const QString& outcomeId)
{
    OutcomeLadderColumn* col = column(outcomeId);
    if (!col || !m_ownLadder)
        return;
    // Nobody sees the rungs of a column not shown: a busy market would otherwise redraw
    // every runner's rungs on every tick.
    if (!col->isShown()) {
        // Noted here so that the isShownChanged handler knows to build the rungs when the column
        // is shown.
        m_unbuiltOutcomes.insert(outcomeId);
        return;
    }
    m_unbuiltOutcomes.remove(outcomeId);
    const StockRunner* runner = market()->runner(outcomeId);
    if (!runner)
        return;
    const StockLadder& ladder = *m_ownLadder;
    const StockBook& book = runner->book;
    LadderRows& rows = col->rows();
    const int count = rows.count();
    const qsizetype ticks = ladder.count();

    // Sizes by rung, one walk of each side; rung i shows tick (ticks - 1 - i).
    const auto collect = [&](int side, std::vector<Decimal>& sizes, QStringView reason) {
        // The size vectors are members and are refilled on each call, so their storage can be
        // reused from one book update to the next. Each rung starts at zero.
        sizes.assign(size_t(count), Decimal());
        bool any = false;
        for (const StockBook::Level& level : book.levels(side)) {
            const std::optional<qsizetype> tick = ladder.indexOf(level.price);
            // Ticks ascend while rungs descend: with 350 ticks, tick 0 is row 349 and tick 349 is
            // row 0. A price that is no tick becomes -1 and is skipped below.
            const qsizetype row = tick ? ticks - 1 - *tick : -1;
            if (row < 0 || row >= count) {
                logger().debug(u"OFF-LADDER {0} price={1} market={2}", reason, level.price,
                               marketId());
                continue;
            }
            // Added rather than assigned, so levels that fall on the same rung are summed.
            sizes[size_t(row)] += level.size;
            any = true;
        }
        return any;
    };
    const bool anyBack = collect(kBackSide, m_backSizes, u"book back");
    const bool anyLay = collect(kLaySide, m_laySizes, u"book lay");
    // Back and lay bars share one scale, so their lengths can be compared: if the largest size on
    // either side is 200, a size of 50 gives a bar of 0.25.
    const Decimal scale = largest(m_laySizes, largest(m_backSizes, Decimal()));

    const int depth = context().settings.settings().weightDepth;
    const std::span<const StockBook::Level> backLevels = book.levels(kBackSide);
    const std::span<const StockBook::Level> layLevels = book.levels(kLaySide);
    // Lay levels are walked from the end, where the best lay price stands, so that both weights
    // count their depth from the best price outward.
    col->setWeight(contracts(backLevels.begin(), backLevels.end(), depth),
                   contracts(layLevels.rbegin(), layLevels.rend(), depth));

    // The best prices come from the whole side, also off the ladder.
    std::optional<Decimal> bestBack;
    // The flag proves the side has a level, so front is valid. A side whose levels are all off the
    // ladder counts as having no best price.
    if (anyBack)
        bestBack = backLevels.front().price;
    std::optional<Decimal> bestLay;
    if (anyLay)
        bestLay = layLevels.back().price;

    {
        // The block closes the batch before the column rescales and reports its new book.
        const ObjectListModelBase::Batch batch(rows, ObjectListModelBase::Batch::ExactRoles);
        // With no sizes in the book the scale is 0, and the bars are set to 0 instead of dividing
        // by it.
        const bool scaled = scale.sign() > 0;
        for (int i = 0; i < count; ++i) {
            const Decimal& back = m_backSizes[size_t(i)];
            const Decimal& lay = m_laySizes[size_t(i)];
            rows.setBackSize(i, back);
            rows.setLaySize(i, lay);
            rows.setBackBar(i, scaled && back.sign() > 0 ? (back / scale).toDouble() : 0.0);
            rows.setLayBar(i, scaled && lay.sign() > 0 ? (lay / scale).toDouble() : 0.0);
        }
    }
    col->rescaleTraded();
    col->bookChanged();
    centre(outcomeId, *col, bestBack, bestLay);
}

void LadderViewModel::centre(const QString& outcomeId, OutcomeLadderColumn& column,
                             const std::optional<Decimal>& bestBack,
                             const std::optional<Decimal>& bestLay)
{
    if (!bestBack && !bestLay) {
        logger().debug(u"ACT Centre skipped outcome={0} rows={1}: book empty", outcomeId,
                       column.rows().count());
        return;
    }
    // An outcome is centred once when its book first has a price, whether or not the spread is
    // pinned. After that only pinning moves it.
    const bool first = !m_centredOutcomes.contains(outcomeId);
    if (first)
        m_centredOutcomes.insert(outcomeId);
    logger().debug(u"ACT Centre outcome={0} bestBack={1} bestLay={2} first={3} pin={4}", outcomeId,
                   bestBack, bestLay, first, pinSpread());
    if (!pinSpread() && !first)
        return;

    // With one side empty both values are the price of the other, so the middle is that price.
    // With 2.00 and 2.04 it is 2.02.
    const Decimal& a = bestBack ? *bestBack : *bestLay;
    const Decimal& b = bestLay ? *bestLay : *bestBack;
    const Decimal mid = (a + b) / Decimal(2);
    const std::optional<qsizetype> tick = nearestTick(*m_ownLadder, mid);
    const int row = tick ? column.rowOf(m_ownLadder->prices()[size_t(*tick)]) : -1;
    if (row < 0) {
        logger().debug(u"ACT Centre outcome={0} mid={1}: no rung", outcomeId, mid);
        return;
    }
    const Decimal& anchor = column.rows().at(row).price();
    logger().debug(u"ACT Centre outcome={0} mid={1} anchor={2}", outcomeId, mid, anchor);
    // The first centring is applied at once, and a move still waiting for this outcome is dropped
    // so that it cannot override it.
    if (first) {
        m_pendingAnchors.remove(outcomeId);
        column.setAnchorRow(row);
        return;
    }
    m_pendingAnchors.insert(outcomeId, anchor);
    // A running timer is not started again, so a steady stream of updates cannot keep putting the
    // move off. The columns waiting by then move together.
    if (!m_anchorTimer.isActive())
        m_anchorTimer.start(kAnchorMs, [this] { flushAnchors(); });
}

void LadderViewModel::flushAnchors()
{
    // Also called directly by onPinSpreadToggled, when the timer may still be running for the same
    // moves.
    m_anchorTimer.stop();
    for (const auto& [outcomeId, price] : m_pendingAnchors) {
        OutcomeLadderColumn* col = column(outcomeId);
        if (!col)
            continue;
        // Kept by price: a tick ladder replaced meanwhile has new rungs.
        const int row = col->rowOf(price);
        if (row >= 0)
            col->setAnchorRow(row);
    }
    m_pendingAnchors.clear();
}

void LadderViewModel::onPinSpreadToggled()
{
    if (pinSpread()) {
        // Rebuilding runs centre for the shown columns, which queues their moves; the flush then
        // applies them without waiting for the timer.
        for (const auto& [outcomeId, col] : m_columnsByOutcome)
            rebuildOutcome(outcomeId);
        flushAnchors();
        return;
    }
    // Moves queued while pinned are dropped, otherwise the ladder would still jump once after the
    // user let go of the spread.
    m_anchorTimer.stop();
    m_pendingAnchors.clear();
}

void LadderViewModel::onClosing()
{
    // Keeps a queued move from reaching the columns while the window closes.
    m_anchorTimer.stop();
    m_pendingAnchors.clear();
}

std::optional<qsizetype> LadderViewModel::nearestTick(const StockLadder& ladder,
                                                      const Decimal& price)
{
    if (const std::optional<qsizetype> exact = ladder.indexOf(price))
        return exact;
    // The search below needs the ticks in ascending order.
    const std::vector<Decimal>& ticks = ladder.prices();
    if (ticks.empty())
        return std::nullopt;
    // The first tick not below the price, then the nearer of it and the one below.
    const auto upper = std::lower_bound(ticks.begin(), ticks.end(), price);
    // A price above the last tick takes that tick, and one below the first takes index 0 further
    // down.
    if (upper == ticks.end())
        return qsizetype(ticks.size()) - 1;
    const qsizetype hi = upper - ticks.begin();
    if (hi == 0)
        return 0;
    const Decimal& lower = ticks[size_t(hi - 1)];
    // A tie goes to the higher tick: between 2.00 and 2.02 a price of 2.01 gives 2.02, while 2.004
    // gives 2.00.
    return (*upper - price).abs() <= (price - lower).abs() ? hi : hi - 1;
}

std::optional<Decimal> LadderViewModel::rung(const StockLadder& ladder, const Decimal& price,
                                             QStringView reason) const
{
    if (ladder.contains(price))
        return price;
    // An own order or fill off the ladder is moved to the nearest tick so that it still appears,
    // whereas rebuildOutcome leaves out book sizes off the ladder. Only an empty ladder gives no
    // rung.
    const std::optional<qsizetype> tick = nearestTick(ladder, price);
    if (!tick)
        return std::nullopt;
    const Decimal& chosen = ladder.prices()[size_t(*tick)];
    logger().debug(u"OFF-LADDER {0} price={1} rung={2} market={3}", reason, price, chosen,
                   marketId());
    return chosen;
}

// --- own orders, fills and figures ----------------------------------------------------------

void LadderViewModel::recomputeOutcome(const QString& outcomeId)
{
    // Runs for hidden columns too, unlike rebuildOutcome, so their position and expected figures
    // stay current.
    OutcomeLadderColumn* col = column(outcomeId);
    if (!col || !m_ownLadder)
        return;
    StockRunner* runner = market()->runner(outcomeId);
    if (!runner)
        return;
    const StockLadder& ladder = *m_ownLadder;

    QHash<int, OwnAmount> ownBack;
    QHash<int, OwnAmount> ownLay;
    for (const OwnOrderViewModel* card : workingCards()) {
        // The status test relies on the order of StockOrderStatus: values after PartiallyMatched
        // are left out, as are orders with nothing remaining.
        if (card->outcomeId() != outcomeId || card->sizeRemaining().sign() <= 0 ||
            card->status() > StockOrderStatus::PartiallyMatched)
            continue;
        const std::optional<Decimal> at = rung(ladder, card->price(), u"own order");
        const int row = at ? col->rowOf(*at) : -1;
        if (row < 0)
            continue;
        // Two backs of 5 and 3 on one rung show as 8 under the id of the one met first.
        QHash<int, OwnAmount>& side = card->side() == StockSide::Back ? ownBack : ownLay;
        const auto found = side.find(row);
        if (found != side.end())
            found->amount += card->sizeRemaining();
        else
            side.insert(row, OwnAmount{card->orderId(), card->sizeRemaining()});
    }

    QHash<int, Decimal> matchedBack;
    QHash<int, Decimal> matchedLay;
    // Fills are summed by rung and side; a rung met for the first time starts from a default
    // Decimal.
    for (const StockTradePtr& trade : runner->trades()) {
        const std::optional<Decimal> at = rung(ladder, trade->price, u"fill");
        const int row = at ? col->rowOf(*at) : -1;
        if (row < 0)
            continue;
        (trade->side == StockSide::Back ? matchedBack : matchedLay)[row] += trade->size;
    }

    const StockPnl position = runner->position();
    const bool hasFills = !runner->trades().isEmpty();
    const StockPositionBook& positions = market()->positions();
    LadderRows& rows = col->rows();
    {
        const ObjectListModelBase::Batch batch(rows, ObjectListModelBase::Batch::ExactRoles);
        // Goes over each rung, not only those with entries, so amounts and ids of orders that have
        // gone or moved are cleared.
        for (int i = 0; i < rows.count(); ++i) {
            const auto back = ownBack.constFind(i);
            const bool hasBack = back != ownBack.cend();
            rows.setOwnBack(i, hasBack ? back->amount : Decimal());
            rows.setOwnBackOrderId(i, hasBack ? std::optional<QString>(back->orderId)
                                              : std::optional<QString>());
            const auto lay = ownLay.constFind(i);
            const bool hasLay = lay != ownLay.cend();
            rows.setOwnLay(i, hasLay ? lay->amount : Decimal());
            rows.setOwnLayOrderId(i, hasLay ? std::optional<QString>(lay->orderId)
                                            : std::optional<QString>());
            rows.setBackMatched(i, matchedBack.value(i));
            rows.setLayMatched(i, matchedLay.value(i));
            // Without fills the cell gets no value instead of a 0, which could be read as a
            // computed result.
            rows.setGreen(
                i, hasFills ? std::optional<Decimal>(positions.level(position, rows.at(i).price()))
                            : std::nullopt);
        }
    }
    col->setHasPosition(hasFills);
    col->setProfitIfWin(position.ifWin);
    col->setProfitIfLose(position.ifLose);
    // Comes last: the orders and fills that led here may also have changed the expected figures.
    refreshExpected(outcomeId);
}

bool LadderViewModel::hasResting(const QString& outcomeId) const
{
    // The working cards only: the ended ones of a long day are never walked here.
    const QList<OwnOrderViewModel*>& working = workingCards();
    return std::any_of(working.cbegin(), working.cend(), [&](const OwnOrderViewModel* card) {
        return card->outcomeId() == outcomeId && card->sizeRemaining().sign() > 0;
    });
}

void LadderViewModel::refreshExpected(const QString& outcomeId)
{
    // The staged legs have to reach the market before the loop reads the expected figures, or
    // those would lag one change behind.
    if (OutcomeLadderColumn* own = column(outcomeId))
        market()->stage(outcomeId, own->staged());
    // Goes over all columns, not just the changed one, because a leg staged on one outcome can
    // alter the expected results of the others.
    for (const auto& [id, col] : m_columnsByOutcome) {
        const StockRunner* runner = market()->runner(id);
        if (!runner)
            continue;
        const StockPnl expected = runner->expected();
        col->setExpectedIfWin(expected.ifWin);
        col->setExpectedIfLose(expected.ifLose);
        // Expected figures are flagged only when something could still change the position: a
        // resting order, a draft or a preview.
        col->setHasExpected(hasResting(id) || !runner->staged.isEmpty());
    }
}

// --- traded volume and cards ----------------------------------------------------------------

void LadderViewModel::setTraded(const QList<StockTradedLevel>& traded)
{
    if (!m_ownLadder)
        return;
    // Runners in the order they first appear, each with its levels.
    QStringList order;
    // Levels for A, B, A give the order A, B. Grouping them this way gives each column one batch
    // and one rescale instead of one for each level.
    for (const StockTradedLevel& level : traded) {
        if (!order.contains(level.runnerId))
            order.append(level.runnerId);
    }
    for (const QString& runnerId : std::as_const(order)) {
        OutcomeLadderColumn* col = column(runnerId);
        if (!col)
            continue;
        {
            const ObjectListModelBase::Batch batch(col->rows(),
                                                   ObjectListModelBase::Batch::ExactRoles);
            for (const StockTradedLevel& level : traded) {
                if (level.runnerId != runnerId)
                    continue;
                const int row = col->rowOf(level.price);
                if (row >= 0) {
                    // Replaces the rung's volume. Rungs the list does not name keep what they had.
                    col->rows().setTraded(row, level.size);
                } else if (!m_ownLadder->contains(level.price)) {
                    logger().debug(u"OFF-LADDER {0} price={1} market={2}",
                                   QStringView(u"traded volume"), level.price, marketId());
                }
            }
        }
        col->rescaleTraded();
    }
}

void LadderViewModel::onLastTrade(const StockLastTrade& lastTrade)
{
    OutcomeLadderColumn* col = column(lastTrade.runnerId);
    if (!col)
        return;
    const int row = col->rowOf(lastTrade.price);
    if (lastTrade.size.sign() > 0 && row >= 0) {
        // Here the size is added to the rung: 100 traded and a last trade of 20 give 120.
        col->rows().setTraded(row, col->rows().at(row).traded() + lastTrade.size);
        col->rescaleTraded();
    }
    // Flashes even when the trade has no size or its price has no rung; only the volume update
    // above depends on those.
    col->flashTraded(lastTrade.price);
}

void LadderViewModel::onTradeAdded(TradeViewModel* card)
{
    // The conditional keeps a null card from being asked for its outcome, and a card whose outcome
    // has no column is ignored. The next two handlers work the same way.
    if (OutcomeLadderColumn* col = card ? column(card->outcomeId()) : nullptr)
        col->addTrade(card);
}

void LadderViewModel::onTradeRemoved(TradeViewModel* card)
{
    if (OutcomeLadderColumn* col = card ? column(card->outcomeId()) : nullptr)
        col->removeTrade(card);
}

void LadderViewModel::syncOrderCard(OwnOrderViewModel* card, bool show)
{
    if (OutcomeLadderColumn* col = card ? column(card->outcomeId()) : nullptr)
        col->syncOrder(card, show);
}

// The std::type_identity argument carries no data. It lets generic code pick this overload by the
// view model type it wants, and the caller owns the result.
std::unique_ptr<LadderViewModel> makeViewModel(AppServices& services,
                                               std::type_identity<LadderViewModel>,
                                               StockMarketPtr market, INotificationShow* toasts)
{
    return std::make_unique<LadderViewModel>(
        MarketWindowContext::from(services, Logger(u"Vexlane.App.Windows.LadderWindows"_s)),
        std::move(market), toasts);
}

} // namespace vexlane
