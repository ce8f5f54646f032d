#pragma once

#include <memory>
#include <type_traits>

#include <QList>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include "app/mvvm/ObjectListModel.h"
#include "app/windows/market/MarketWindowViewModel.h"
#include "base/Decimal.h"
#include "stock/StockBook.h"
#include "stock/StockEnums.h"
#include "stock/StockLadder.h"

namespace vexlane {

/// One price cell of a grid row. A tap on it stages a draft of its side at its price.
struct PriceCell {
    /// Back for back and gap cells, lay for lay cells.
    StockSide side = StockSide::Back;
    bool isBest = false;
    /// A tick strictly between the best back and the best lay price.
    bool isGap = false;
    Decimal price;
    /// What the book offers at exactly this price on the cell's side; 0 for gap cells.
    Decimal size;
    /// The price in its own digits, as the ladder or the book holds it.
    QString priceText;
    /// The size rounded up to a whole number; empty without size.
    QString sizeText;
    /// The cell's background brush key.
    QString brushKey;

    bool hasSize() const { return size.sign() > 0; }
    /// The same cell as shown: side, marks, price and size.
    bool sameAs(const PriceCell& other) const
    {
        return side == other.side && isBest == other.isBest && isGap == other.isGap &&
               price == other.price && size == other.size;
    }
    static QList<ListRole<PriceCell>> listRoles();
};

/// One outcome's row of the depth grid: its title and its cells, left to right.
class GridRowViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the grid")
    Q_PROPERTY(QString outcomeId READ outcomeId CONSTANT)
    Q_PROPERTY(QString title READ title CONSTANT)
    /// The cells (roles side, isBest, isGap, hasSize, priceText, sizeText, brushKey).
    Q_PROPERTY(QAbstractItemModel* cells READ cellsModel CONSTANT)

public:
    GridRowViewModel(QString outcomeId, QString title, QObject* parent = nullptr);
    ~GridRowViewModel() override;

    const QString& outcomeId() const { return m_outcomeId; }
    const QString& title() const { return m_title; }
    QAbstractItemModel* cellsModel() const { return m_cells.get(); }
    const QList<PriceCell>& cells() const { return m_cells->rows(); }

    /// Shows `cells`: texts and brush keys are filled (kept from the cell shown at the same
    /// place when its price or size is the same); a list of the same length changes only
    /// the cells that differ, in one batch; another length resets the list.
    void setCells(QList<PriceCell> cells);

private:
    QString m_outcomeId;
    QString m_title;
    std::unique_ptr<ObjectListModel<PriceCell>> m_cells;
};

/// The depth grid's model: one row per outcome, each a run of price cells around the
/// outcome's spread on the market's tick ladder (straight from the book while no ladder is
/// known), `depth` ticks each side. A tap on a cell stages a draft there.
class GridViewModel : public MarketWindowViewModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the grid window")
    /// The rows in runner order (GridRowViewModel objects).
    Q_PROPERTY(QList<QObject*> rows READ rowObjects CONSTANT)
    /// Ticks shown each side of a row's centre; kept within minDepth..maxDepth and saved.
    Q_PROPERTY(int depth READ depth WRITE setDepth NOTIFY depthChanged)
    Q_PROPERTY(int minDepth READ minDepth CONSTANT)
    Q_PROPERTY(int maxDepth READ maxDepth CONSTANT)

public:
    static constexpr int kMinDepth = 5;
    static constexpr int kMaxDepth = 20;

    GridViewModel(MarketWindowContext context, StockMarketPtr market, INotificationShow* toasts,
                  QObject* parent = nullptr);
    ~GridViewModel() override;

    const QList<GridRowViewModel*>& rows() const { return m_rows; }
    QList<QObject*> rowObjects() const;
    GridRowViewModel* row(const QString& outcomeId) const { return m_rowsById.value(outcomeId); }
    int depth() const { return m_depth; }
    void setDepth(int depth);
    int minDepth() const { return kMinDepth; }
    int maxDepth() const { return kMaxDepth; }
    /// Index of the tick at or above 2.0 in the grid's ladder; -1 without one.
    int anchorIndex() const { return m_anchor; }

    /// Stages a draft at the cell `cell` of row `row` (its side and price); nothing for a
    /// place that holds no cell.
    Q_INVOKABLE void tapCell(int row, int cell);

    /// A row's cells on the ladder: `depth` ticks each side of the centre of its spread
    /// (of `anchor` for an empty book); back cells from book side 1 up to the best back,
    /// then gap cells, then lay cells from book side 0. Texts are left empty.
    static QList<PriceCell> buildLaddered(const StockBook& book, const StockLadder& ladder,
                                          int depth, int anchor);
    /// A row's cells without a ladder: the `depth` best back prices, then the `depth` best
    /// lay prices, each ascending. Texts are left empty.
    static QList<PriceCell> buildFallback(const StockBook& book, int depth);

Q_SIGNALS:
    void depthChanged();

protected:
    void onLadderLoaded(const std::shared_ptr<const StockLadder>& ladder) override;
    void rebuildOutcome(const QString& outcomeId) override;

private:
    void onDepthChanged(int depth);
    void rebuildAll();

    QList<GridRowViewModel*> m_rows;
    QHash<QString, GridRowViewModel*> m_rowsById;
    std::shared_ptr<const StockLadder> m_gridLadder;
    int m_anchor = -1;
    int m_depth = kMinDepth;
};

/// A grid model of `market` on the container's services; `toasts` is its window's relay.
std::unique_ptr<GridViewModel> makeViewModel(AppServices& services,
                                             std::type_identity<GridViewModel>,
                                             StockMarketPtr market, INotificationShow* toasts);

} // namespace vexlane
