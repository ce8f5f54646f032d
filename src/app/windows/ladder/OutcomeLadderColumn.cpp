/*
 * Holds one outcome's price rungs, figures and stake, and tells the view of changes through
 * signals. Ticks come lowest first and become rows highest first, so rowOf mirrors the tick index.
 * Options and the last stake sit in a store that columns can share: a stake set here goes to the
 * store, whose signal brings it to the other columns, and an unchanged value ends the round.
 * Clicks go to the trading object, which reads the column back through hooks. The constructor must
 * choose the store before it builds that object and connects the signals.
 */
#include "app/windows/ladder/OutcomeLadderColumn.h"

#include <algorithm>
#include <array>
#include <utility>
#include <vector>

#include <QScopeGuard>

#include "app/format/DisplayText.h"
#include "app/services/IIconCache.h"
#include "base/SetIfChanged.h"
#include "base/async/Async.h"
#include "base/format/Format.h"
#include "stock/StockLadder.h"

namespace vexlane {

using namespace Qt::StringLiterals;

namespace {

constexpr qint64 kFlashMs = 200;

/// The label patterns by number of decimals ("F0" to "F6").
constexpr std::array<QStringView, 7> kLabelFormats = {u"F0", u"F1", u"F2", u"F3",
                                                      u"F4", u"F5", u"F6"};

QString profitText(const Decimal& value)
{
    return formatDecimal(value, u"0.##");
}

QString profitKey(const Decimal& value)
{
    return profitBrushKey(value.sign() < 0).toString();
}

QString optionKey(bool on)
{
    return on ? u"Icon.On"_s : u"SemiColorText2"_s;
}

} // namespace

QList<ListRole<StakePreset>> StakePreset::listRoles()
{
    // The order matters: markPreset names isSelected by its position, role bit 1, so a role put
    // before it would make the wrong one be announced.
    return {{"valueText", [](const StakePreset& p) { return QVariant(p.valueText); }},
            {"isSelected", [](const StakePreset& p) { return QVariant(p.isSelected); }}};
}

// The flash timer is built from m_services, which the header therefore declares before it. A
// column without an owner gets no preset buttons, even when it is given a store.
OutcomeLadderColumn::OutcomeLadderColumn(MarketWindowViewModel* owner, QString runnerId,
                                         QString title, std::shared_ptr<const StockLadder> ladder,
                                         const Decimal& stake, const QString& iconAddress,
                                         Services services, QObject* parent)
    : QObject(parent), m_services(std::move(services)), m_flashTimer(m_services.clock)
{
    loadIcon(iconAddress);
    m_owner = owner;
    m_stake = stake;
    m_startStake = stake;
    m_runnerId = std::move(runnerId);
    m_title = std::move(title);
    if (owner) {
        m_options = &owner->options();
    } else if (m_services.options) {
        m_options = m_services.options;
    } else {
        m_ownOptions = std::make_unique<MarketWindowOptions>(nullptr, MarketWindowOptions::Hooks{});
        m_ownOptions->setStakeIsLiability(false);
        m_options = m_ownOptions.get();
    }
    // The hooks read the fields at the time of the call, so trading sees the current stake and
    // position. m_trading is the last member declared and so the first destroyed, while the fields
    // and options it uses still exist.
    m_trading = std::make_unique<LadderTrading>(
        owner, m_runnerId, m_title, *m_options,
        LadderTrading::Hooks{.rung = [this](int row) { return rung(row); },
                             .clickAmount = [this] { return clickAmount(); },
                             .stakeShown = [this] { return m_stakeValid; },
                             .hasPosition = [this] { return m_hasPosition; },
                             .profitIfWin = [this] { return m_profitIfWin; },
                             .profitIfLose = [this] { return m_profitIfLose; }});
    connect(m_trading.get(), &LadderTrading::stagedChanged, this,
            &OutcomeLadderColumn::stagedChanged);
    follow();
    loadPresets(owner ? m_options->stakePresets() : QList<Decimal>());
    m_ladder = std::move(ladder);
    buildRows();
    if (m_rows.count() > 0)
        m_anchorRow = m_rows.count() - 1;
}

OutcomeLadderColumn::~OutcomeLadderColumn() = default;

// --- owner ----------------------------------------------------------------------------------

void OutcomeLadderColumn::follow()
{
    using Options = MarketWindowOptions;
    using Self = OutcomeLadderColumn;
    // Each pair links a signal of the store to the column's own signal of the same name, so
    // bindings on the column refresh whichever column changed the option.
    const std::pair<void (Options::*)(), void (Self::*)()> forwarded[] = {
        {&Options::oneClickChanged, &Self::oneClickChanged},
        {&Options::stakeIsLiabilityChanged, &Self::stakeIsLiabilityChanged},
        {&Options::keepInPlayChanged, &Self::keepInPlayChanged},
        {&Options::cancelUnmatchedChanged, &Self::cancelUnmatchedChanged},
        {&Options::showPresetsChanged, &Self::showPresetsChanged},
        {&Options::showOrderPanelChanged, &Self::showOrderPanelChanged},
        {&Options::showTradedChanged, &Self::showTradedChanged}};
    for (const auto& [from, to] : forwarded)
        connect(m_options, from, this, to);
    // The stake box takes the stake typed in any column of the window; the same stake
    // handed back to the store changes nothing there.
    connect(m_options, &Options::lastStakeChanged, this,
            [this] { setStake(m_options->lastStake()); });
    if (!m_owner)
        return;
    connect(m_options, &Options::stakePresetsChanged, this,
            [this] { loadPresets(m_options->stakePresets()); });
    connect(m_owner, &MarketWindowViewModel::greeningChanged, this,
            [this](const QString& outcomeId) {
                if (outcomeId == m_runnerId)
                    Q_EMIT isGreeningChanged();
            });
}

// A stake box holding 0 is valid but gives no amount, so the click falls back: with a stake of 0
// and a default stake of 5 the result is 5.
Decimal OutcomeLadderColumn::clickAmount() const
{
    if (m_stake.sign() > 0)
        return m_stake;
    return m_owner ? m_options->defaultStake() : m_startStake;
}

bool OutcomeLadderColumn::isGreening() const
{
    return m_owner && m_owner->isGreening(m_runnerId);
}

void OutcomeLadderColumn::loadIcon(const QString& address)
{
    if (!m_services.icons || address.isEmpty())
        return;
    detach(loadIconAsync(address), u"Outcome icon"_s, m_services.logger);
}

QCoro::Task<void> OutcomeLadderColumn::loadIconAsync(QString address)
{
    // The column may be destroyed while the image loads, so the guard is made before the wait and
    // tested before any member is touched afterwards. A null image leaves the icon as it was.
    const QPointer<OutcomeLadderColumn> alive(this);
    QCoro::Task<QImage> load = m_services.icons->getAsync(std::move(address));
    const QImage image = co_await std::move(load);
    if (!alive || image.isNull())
        co_return;
    m_icon = image;
    Q_EMIT iconChanged();
}

void OutcomeLadderColumn::setIsShown(bool value)
{
    if (setIfChanged(m_isShown, value))
        Q_EMIT isShownChanged();
}

// --- rungs ----------------------------------------------------------------------------------

const QList<QString>&
OutcomeLadderColumn::labelsOf(const std::shared_ptr<const StockLadder>& ladder)
{
    // Every column of a market shares its tick ladder: the texts are made once for the
    // ladder last asked about and shared by the rungs of all its columns. UI thread only.
    static std::weak_ptr<const StockLadder> last;
    static QList<QString> labels;
    // The weak pointer neither keeps an old ladder alive nor mistakes a new ladder at a reused
    // address for the old one. The caller gets a reference to the static list, which the next call
    // with another ladder refills, so it must be used before then. The ladder passed must not be
    // null.
    if (last.lock() != ladder) {
        labels.clear();
        const std::vector<Decimal>& prices = ladder->prices();
        labels.reserve(qsizetype(prices.size()));
        for (size_t i = 0; i < prices.size(); ++i) {
            const int decimals =
                std::clamp(ladder->decimalsAt(qsizetype(i)), 0, int(kLabelFormats.size()) - 1);
            labels.append(formatDecimal(prices[i], kLabelFormats[size_t(decimals)]));
        }
        last = ladder;
    }
    return labels;
}

void OutcomeLadderColumn::buildRows()
{
    QList<LadderPriceRow> rows;
    if (m_ladder) {
        const std::vector<Decimal>& prices = m_ladder->prices();
        const QList<QString>& labels = labelsOf(m_ladder);
        rows.reserve(qsizetype(prices.size()));
        for (qsizetype i = qsizetype(prices.size()) - 1; i >= 0; --i)
            rows.append(LadderPriceRow(prices[size_t(i)], labels[i]));
    }
    m_rows.reset(std::move(rows));
}

int OutcomeLadderColumn::rowOf(const Decimal& price) const
{
    if (!m_ladder)
        return -1;
    // Mirrors the tick index: of 350 ticks, index 0 is row 349 and index 349 is row 0. A price
    // between ticks has no index.
    const std::optional<qsizetype> index = m_ladder->indexOf(price);
    return index ? int(m_ladder->count() - 1 - *index) : -1;
}

const LadderPriceRow* OutcomeLadderColumn::rung(int row) const
{
    return row >= 0 && row < m_rows.count() ? &m_rows.at(row) : nullptr;
}

void OutcomeLadderColumn::setAnchorRow(int row)
{
    // Other rows outside the list become -1 too, which lets setLadder read the anchor's rung after
    // testing only for a negative number.
    if (row < -1 || row >= m_rows.count())
        row = -1;
    if (setIfChanged(m_anchorRow, row))
        Q_EMIT anchorRowChanged();
}

void OutcomeLadderColumn::setLadder(std::shared_ptr<const StockLadder> ladder)
{
    // Volumes and the anchor are saved by price before the rebuild, because the same row number
    // can mean another price on the new ladder.
    std::vector<std::pair<Decimal, Decimal>> traded;
    for (const LadderPriceRow& row : m_rows.rows())
        if (row.traded().sign() > 0)
            traded.emplace_back(row.price(), row.traded());
    const std::optional<Decimal> anchor =
        m_anchorRow >= 0 ? std::optional<Decimal>(m_rows.at(m_anchorRow).price()) : std::nullopt;

    // Stopped before the rows change: a timer still running would later put out a row number that
    // belongs to the old ladder.
    endFlash();
    m_ladder = std::move(ladder);
    buildRows();
    {
        const ObjectListModelBase::Batch batch(m_rows, ObjectListModelBase::Batch::ExactRoles);
        for (const auto& [price, volume] : traded)
            m_rows.setTraded(rowOf(price), volume);
    }
    // Must follow the copy: a volume whose price is gone no longer counts in the total, and it may
    // have been the largest, on which every bar depends.
    rescaleTraded();
    // The rungs are new even where the anchor keeps its row number.
    m_anchorRow = anchor ? nearestRow(*anchor) : -1;
    Q_EMIT anchorRowChanged();
    bookChanged();
}

int OutcomeLadderColumn::nearestRow(const Decimal& price) const
{
    int best = -1;
    Decimal bestDiff;
    for (int i = 0; i < m_rows.count(); ++i) {
        const Decimal diff = (m_rows.at(i).price() - price).abs();
        // The strict comparison keeps the first of equally near rungs, the higher price: for 2.03
        // between 2.04 and 2.02 both differ by 0.01 and 2.04 stays. The price need not be a tick,
        // unlike in rowOf.
        if (best < 0 || diff < bestDiff) {
            best = i;
            bestDiff = diff;
        }
    }
    return best;
}

void OutcomeLadderColumn::flashTraded(const Decimal& price)
{
    const int row = rowOf(price);
    if (row < 0)
        return;
    // One rung is lit at a time. After prints at 0 ms on row 5 and at 100 ms on row 8, row 5 goes
    // out at once and row 8 at 300 ms, as the new start replaces the earlier countdown.
    if (m_flashRow >= 0 && m_flashRow != row)
        m_rows.setIsLastTraded(m_flashRow, false);
    m_rows.setIsLastTraded(row, true);
    m_flashRow = row;
    m_flashTimer.start(kFlashMs, [this] {
        // Copied first because endFlash sets m_flashRow to -1.
        const int lit = m_flashRow;
        endFlash();
        m_rows.setIsLastTraded(lit, false);
    });
}

// Resets only the timer and the row number; the rung's own mark is left to the caller, which
// clears it or has the rows replaced.
void OutcomeLadderColumn::endFlash()
{
    m_flashTimer.stop();
    m_flashRow = -1;
}

void OutcomeLadderColumn::rescaleTraded()
{
    // The largest volume must be known before any bar can be set, hence two passes. Volumes 50,
    // 200 and 0 give a total of 250 and bars of 0.25, 1 and 0. Without volume the bars are 0 and
    // nothing is divided.
    Decimal total;
    Decimal largest;
    for (const LadderPriceRow& row : m_rows.rows()) {
        total += row.traded();
        if (row.traded() > largest)
            largest = row.traded();
    }
    {
        const ObjectListModelBase::Batch batch(m_rows, ObjectListModelBase::Batch::ExactRoles);
        const bool scaled = largest.sign() > 0;
        for (int i = 0; i < m_rows.count(); ++i)
            m_rows.setTradedBar(i, scaled ? (m_rows.at(i).traded() / largest).toDouble() : 0.0);
    }
    setTotalTraded(total);
}

void OutcomeLadderColumn::bookChanged()
{
    ++m_mapRevision;
    Q_EMIT mapRevisionChanged();
}

// Amounts of 300 on the back side and 100 on the lay side give 0.75 and 0.25. With nothing on
// either side both become 0, which avoids a division by zero.
void OutcomeLadderColumn::setWeight(const Decimal& back, const Decimal& lay)
{
    const Decimal total = back + lay;
    if (total.sign() > 0) {
        setBackHeader(back / total);
        setLayHeader(lay / total);
    } else {
        setBackHeader(Decimal());
        setLayHeader(Decimal());
    }
}

// --- header figures -------------------------------------------------------------------------

void OutcomeLadderColumn::setBackHeader(const Decimal& value)
{
    if (setIfChanged(m_backHeader, value))
        Q_EMIT backHeaderChanged();
}

void OutcomeLadderColumn::setLayHeader(const Decimal& value)
{
    if (setIfChanged(m_layHeader, value))
        Q_EMIT layHeaderChanged();
}

QString OutcomeLadderColumn::backHeaderText() const
{
    return formatDecimal(m_backHeader, u"P0");
}

QString OutcomeLadderColumn::layHeaderText() const
{
    return formatDecimal(m_layHeader, u"P0");
}

void OutcomeLadderColumn::setTotalTraded(const Decimal& value)
{
    if (!setIfChanged(m_totalTraded, value))
        return;
    m_totalTradedText = compact(value);
    Q_EMIT totalTradedChanged();
}

void OutcomeLadderColumn::setProfitIfWin(const Decimal& value)
{
    if (setIfChanged(m_profitIfWin, value))
        Q_EMIT profitIfWinChanged();
}

void OutcomeLadderColumn::setProfitIfLose(const Decimal& value)
{
    if (setIfChanged(m_profitIfLose, value))
        Q_EMIT profitIfLoseChanged();
}

void OutcomeLadderColumn::setHasPosition(bool value)
{
    if (setIfChanged(m_hasPosition, value))
        Q_EMIT hasPositionChanged();
}

void OutcomeLadderColumn::setExpectedIfWin(const Decimal& value)
{
    if (setIfChanged(m_expectedIfWin, value))
        Q_EMIT expectedIfWinChanged();
}

void OutcomeLadderColumn::setExpectedIfLose(const Decimal& value)
{
    if (setIfChanged(m_expectedIfLose, value))
        Q_EMIT expectedIfLoseChanged();
}

void OutcomeLadderColumn::setHasExpected(bool value)
{
    if (setIfChanged(m_hasExpected, value))
        Q_EMIT hasExpectedChanged();
}

QString OutcomeLadderColumn::profitIfWinText() const
{
    return profitText(m_profitIfWin);
}

QString OutcomeLadderColumn::profitIfLoseText() const
{
    return profitText(m_profitIfLose);
}

QString OutcomeLadderColumn::expectedIfWinText() const
{
    return profitText(m_expectedIfWin);
}

QString OutcomeLadderColumn::expectedIfLoseText() const
{
    return profitText(m_expectedIfLose);
}

QString OutcomeLadderColumn::winBrushKey() const
{
    return profitKey(m_profitIfWin);
}

QString OutcomeLadderColumn::loseBrushKey() const
{
    return profitKey(m_profitIfLose);
}

QString OutcomeLadderColumn::expectedWinBrushKey() const
{
    return profitKey(m_expectedIfWin);
}

QString OutcomeLadderColumn::expectedLoseBrushKey() const
{
    return profitKey(m_expectedIfLose);
}

// --- stake box ------------------------------------------------------------------------------

void OutcomeLadderColumn::setStake(const Decimal& value)
{
    // This check ends the round through the store: setLastStake can signal back to this column,
    // and by then the value matches. That needs m_stake to be set before the store is told.
    if (!setIfChanged(m_stake, value))
        return;
    markPreset();
    m_options->setLastStake(value); // the store keeps only stakes above 0
    // A stake from a button, a preset or another column replaces the typed text and clears its
    // mark. During typing setStakeText sees to both itself; otherwise a typed 2.50 would turn into
    // 2.5 in the box.
    if (!m_typing) {
        m_stakeText.reset();
        setStakeValid(true);
        Q_EMIT stakeTextChanged();
    }
    Q_EMIT stakeChanged();
}

QString OutcomeLadderColumn::stakeText() const
{
    if (!m_stakeText)
        m_stakeText = formatDecimal(m_stake, u"0.##");
    return *m_stakeText;
}

void OutcomeLadderColumn::setStakeText(const QString& text)
{
    // Typing 2.50 sets the stake to 2.5 and the box keeps 2.50; -3 sets the stake to 0 and is
    // marked; abc leaves the stake alone and is marked. A typed 0 is not marked.
    m_stakeText = text;
    const std::optional<Decimal> typed = parseTypedDecimal(text);
    if (typed) {
        m_typing = true;
        const auto typingEnds = qScopeGuard([this] { m_typing = false; });
        setStake(typed->sign() < 0 ? Decimal() : *typed);
    }
    setStakeValid(typed && typed->sign() >= 0);
    Q_EMIT stakeTextChanged();
}

void OutcomeLadderColumn::setStakeValid(bool value)
{
    if (setIfChanged(m_stakeValid, value))
        Q_EMIT stakeValidChanged();
}

void OutcomeLadderColumn::stakeUp()
{
    // A tie goes to the even cent: 2.345 becomes 3.345 and then 3.34.
    setStake((m_stake + Decimal(1)).round(2, MidpointRounding::ToEven));
}

void OutcomeLadderColumn::stakeDown()
{
    const Decimal next = (m_stake - Decimal(1)).round(2, MidpointRounding::ToEven);
    setStake(next.sign() < 0 ? Decimal() : next);
}

void OutcomeLadderColumn::pickStake(int index)
{
    if (index >= 0 && index < m_presets.count())
        setStake(m_presets.at(index).value);
}

void OutcomeLadderColumn::loadPresets(const QList<Decimal>& values)
{
    // Every saved setting tells the presets again (a ladder window's remembered size, say):
    // the same values keep their buttons. A reset remakes the buttons of every column, and
    // one in the same turn as the window's resize left the row's layout with freed buttons.
    const QList<StakePreset>& shown = m_presets.rows();
    const bool same =
        std::equal(shown.cbegin(), shown.cend(), values.cbegin(), values.cend(),
                   [](const StakePreset& p, const Decimal& v) { return p.value == v; });
    if (same) {
        markPreset();
        return;
    }
    QList<StakePreset> presets;
    presets.reserve(values.size());
    for (const Decimal& value : values)
        presets.append(StakePreset{value, formatDecimal(value, u"0.##"), false});
    m_presets.reset(std::move(presets));
    // The new buttons start unselected, so the marking must follow the reset. Equal values in the
    // list keep a button each and are selected together.
    markPreset();
}

void OutcomeLadderColumn::markPreset()
{
    const ObjectListModelBase::Batch batch(m_presets);
    for (int i = 0; i < m_presets.count(); ++i) {
        StakePreset& preset = m_presets.rowAt(i);
        // rowAt gives direct access to the row, so the model has to be told of the change; only
        // buttons whose state flipped are announced, and only their isSelected role.
        if (setIfChanged(preset.isSelected, preset.value == m_stake))
            m_presets.rowRolesChanged(i, ObjectListModelBase::roleBit(1));
    }
}

// --- options --------------------------------------------------------------------------------

QString OutcomeLadderColumn::stakeModeLetter() const
{
    return stakeIsLiability() ? u"L"_s : u"S"_s;
}

QString OutcomeLadderColumn::stakeModeBrushKey() const
{
    return stakeIsLiability() ? u"Ladder.LayText"_s : u"Ladder.BackText"_s;
}

bool OutcomeLadderColumn::canKeepInPlay() const
{
    return m_owner && m_owner->supports(StockCapability::KeepInPlay);
}

bool OutcomeLadderColumn::canCancelUnmatched() const
{
    return m_owner && m_owner->supports(StockCapability::CancelUnmatched);
}

QString OutcomeLadderColumn::keepInPlayBrushKey() const
{
    return optionKey(keepInPlay());
}

QString OutcomeLadderColumn::cancelUnmatchedBrushKey() const
{
    return optionKey(cancelUnmatched());
}

// --- outcome picker -------------------------------------------------------------------------

QList<OutcomeLadderColumn*> OutcomeLadderColumn::siblings() const
{
    return m_owner ? m_owner->allColumns() : QList<OutcomeLadderColumn*>();
}

QList<QObject*> OutcomeLadderColumn::siblingObjects() const
{
    const QList<OutcomeLadderColumn*> columns = siblings();
    return QList<QObject*>(columns.cbegin(), columns.cend());
}

void OutcomeLadderColumn::pickRunner(QObject* picked)
{
    // The cast gives null for null or for an object of another type, and the call then does
    // nothing.
    auto* column = qobject_cast<OutcomeLadderColumn*>(picked);
    if (column && m_owner)
        m_owner->pickRunner(this, column);
}

} // namespace vexlane
