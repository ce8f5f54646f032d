#pragma once

#include <memory>
#include <optional>
#include <span>
#include <type_traits>
#include <vector>

#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include "app/mvvm/ObjectListModel.h"
#include "app/mvvm/RelayCommand.h"
#include "app/windows/ladder/OutcomeLadderColumn.h"
#include "app/windows/market/MarketWindowViewModel.h"
#include "base/Decimal.h"
#include "base/OrderedMap.h"
#include "base/async/Clock.h"
#include "stock/StockBook.h"
#include "stock/StockLadder.h"

namespace vexlane {

class AppServices;

/// A row of a ladder's column lists: the column (owned by the ladder).
struct LadderColumnRow {
    OutcomeLadderColumn* column = nullptr;
    static QList<ListRole<LadderColumnRow>> listRoles();
};

/// One market shown as a price ladder (one tab of a ladder window): a column per outcome,
/// each with a rung per tick, filled from the outcome's book, the window's own orders and
/// fills, the traded volume and the last trade. At most four columns are on screen; every
/// column is kept up to date, shown or not. Each column is centred on the middle of its
/// spread the first time its book has a price, and again after book changes (at most once
/// per 0.4 s) while the window's pinSpread option is on. UI thread only.
class LadderViewModel : public MarketWindowViewModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the ladder window")
    /// The columns on screen, left to right (role `column`); at most four.
    Q_PROPERTY(QAbstractItemModel* columns READ columnsModel CONSTANT)
    /// Every outcome's column in runner order, shown or not (role `column`).
    Q_PROPERTY(QAbstractItemModel* allColumns READ allColumnsModel CONSTANT)
    /// Fewer than four columns are shown and some column is hidden.
    Q_PROPERTY(bool canAddColumn READ canAddColumn NOTIFY canAddColumnChanged)
    /// More than one column is shown.
    Q_PROPERTY(bool canCloseColumn READ canCloseColumn NOTIFY canCloseColumnChanged)
    /// Runs addColumn; always executable.
    Q_PROPERTY(vexlane::RelayCommand* addColumnCommand READ addColumnCommand CONSTANT)
    /// Runs closeColumn with the column given as parameter; always executable.
    Q_PROPERTY(vexlane::RelayCommand* closeColumnCommand READ closeColumnCommand CONSTANT)

public:
    /// The most columns on screen at once.
    static constexpr int kMaxShown = 4;
    /// How long centring targets are collected before the columns move.
    static constexpr qint64 kAnchorMs = 400;

    /// A ladder of `market` on `context`'s services; `toasts` (may be null) shows its
    /// notices and must outlive the model. No column exists until the tick ladder is loaded.
    LadderViewModel(MarketWindowContext context, StockMarketPtr market, INotificationShow* toasts,
                    QObject* parent = nullptr);
    ~LadderViewModel() override;

    // --- columns --------------------------------------------------------------------------
    QAbstractItemModel* columnsModel() { return &m_columns; }
    QAbstractItemModel* allColumnsModel() { return &m_allColumns; }
    /// The shown columns, left to right.
    QList<OutcomeLadderColumn*> columns() const;
    QList<OutcomeLadderColumn*> allColumns() const override;
    /// The column of `outcomeId`; null when it has none.
    OutcomeLadderColumn* column(const QString& outcomeId) const;
    bool canAddColumn() const;
    bool canCloseColumn() const;
    RelayCommand* addColumnCommand();
    RelayCommand* closeColumnCommand();

    /// Shows the first hidden column (in runner order) at the right; nothing unless
    /// canAddColumn.
    Q_INVOKABLE void addColumn();
    /// Hides a shown column; nothing for null, a column not shown, or the last shown one.
    Q_INVOKABLE void closeColumn(vexlane::OutcomeLadderColumn* column);
    /// Shows `other` in the place of the shown column `current`: a hidden `other` takes its
    /// place (and `current` is hidden), a shown one swaps places with it. Nothing when
    /// `other` is null or `current`, or `current` is not shown.
    void pickRunner(OutcomeLadderColumn* current, OutcomeLadderColumn* other) override;

    // --- rungs ----------------------------------------------------------------------------
    /// The tick on which an own order or fill at `price` shows: the price itself when it is
    /// a tick, else the nearest tick (the higher one on a tie; an end tick beyond the ends),
    /// logged as off the ladder with `reason`. None on an empty ladder.
    std::optional<Decimal> rung(const StockLadder& ladder, const Decimal& price,
                                QStringView reason) const;
    /// The sum of price × size over the levels from `from` to `to` in that order, the first
    /// `depth` levels when depth is above 0, all of them otherwise.
    template <typename It> static Decimal contracts(It from, It to, int depth)
    {
        Decimal sum;
        int taken = 0;
        for (; from != to; ++from) {
            if (depth > 0 && taken++ >= depth)
                break;
            sum += from->price * from->size;
        }
        return sum;
    }
    /// A working card of the outcome (its own or a copy) has something open.
    bool hasResting(const QString& outcomeId) const;
    /// Sends the column's staged legs of `outcomeId` to the market and refreshes every
    /// column's expected figures (staged legs of one outcome can change another's).
    void refreshExpected(const QString& outcomeId);
    /// Moves every column with a queued centring target there and empties the queue.
    void flushAnchors();
    /// A centring target is waiting for the anchor timer.
    bool hasPendingAnchors() const { return !m_pendingAnchors.isEmpty(); }
    bool isAnchorTimerActive() const { return m_anchorTimer.isActive(); }

Q_SIGNALS:
    void canAddColumnChanged();
    void canCloseColumnChanged();

protected:
    /// Makes one column per runner from the window's tick ladder; the first four are shown.
    void onLadderLoaded(const std::shared_ptr<const StockLadder>& ladder) override;
    /// Puts every column on the window's new tick ladder and fills it again.
    void onLadderChanged(const std::shared_ptr<const StockLadder>& ladder) override;
    /// Adds the trade to its rung's traded volume and lights the rung.
    void onLastTrade(const StockLastTrade& lastTrade) override;
    /// Book to rungs: sizes and bars on one scale, weight of money, centring. A column not
    /// shown is filled when it is next shown.
    void rebuildOutcome(const QString& outcomeId) override;
    /// Own orders and fills to rungs, green-up values, position and expected figures.
    void recomputeOutcome(const QString& outcomeId) override;
    void onPinSpreadToggled() override;
    /// Replaces the rungs' traded volumes with `traded`.
    void setTraded(const QList<StockTradedLevel>& traded) override;
    void onClosing() override;
    void onTradeAdded(TradeViewModel* card) override;
    void onTradeRemoved(TradeViewModel* card) override;
    void syncOrderCard(OwnOrderViewModel* card, bool show) override;

private:
    /// Raises the changes of canAddColumn and canCloseColumn.
    void columnsChanged();
    /// The position of `column` among the shown columns; -1 when it is not shown.
    int shownIndex(const OutcomeLadderColumn* column) const;
    /// The index of the tick nearest `price` (the higher one on a tie); none without ticks.
    static std::optional<qsizetype> nearestTick(const StockLadder& ladder, const Decimal& price);
    void centre(const QString& outcomeId, OutcomeLadderColumn& column,
                const std::optional<Decimal>& bestBack, const std::optional<Decimal>& bestLay);

    ObjectListModel<LadderColumnRow> m_columns;
    ObjectListModel<LadderColumnRow> m_allColumns;
    OrderedMap<QString, OutcomeLadderColumn*> m_columnsByOutcome;
    QSet<QString> m_centredOutcomes;
    /// Outcomes whose book changed while their column was not shown.
    QSet<QString> m_unbuiltOutcomes;
    /// Centring targets by outcome: the price of the rung to centre.
    OrderedMap<QString, Decimal> m_pendingAnchors;
    ClockTimer m_anchorTimer;
    std::shared_ptr<const StockLadder> m_ownLadder;
    RelayCommand* m_addColumnCommand = nullptr;
    RelayCommand* m_closeColumnCommand = nullptr;
    /// A rebuild's sizes per rung, kept to reuse their storage.
    std::vector<Decimal> m_backSizes;
    std::vector<Decimal> m_laySizes;
};

/// A ladder of `market` on the container's services; `toasts` is its window's toast host.
std::unique_ptr<LadderViewModel> makeViewModel(AppServices& services,
                                               std::type_identity<LadderViewModel>,
                                               StockMarketPtr market, INotificationShow* toasts);

} // namespace vexlane
