#pragma once

#include <functional>
#include <optional>

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <QCoro/QCoroTask>

#include "app/mvvm/ObjectListModel.h"
#include "app/views/cards/OrderModel.h"
#include "app/windows/market/OwnOrderLists.h"
#include "base/Decimal.h"
#include "base/Logger.h"
#include "stock/StockEnums.h"
#include "stock/StockPositionLeg.h"

class QAbstractItemModel;

namespace vexlane {

struct LadderPriceRow;
class MarketWindowOptions;
class MarketWindowViewModel;
class OwnOrderViewModel;
class TradeViewModel;

/// A row of a column's drafts: the draft (owned by the column's trading).
struct OrderModelRow {
    OrderModel* draft = nullptr;
    static QList<ListRole<OrderModelRow>> listRoles();
};

/// The trading of one outcome's ladder column: clicks on its rungs become orders or drafts,
/// green-ups level the outcome's position (one green-up draft at a time, a second click
/// retargets it), the hover preview shows what a click would make, own orders are moved and
/// cancelled by their rung, and the column's lists of drafts, working orders and fills are
/// kept. Its rules: a stake box that does not show the amount a click would use sends and
/// previews nothing, a refused send comes back as a draft, and nothing is sent without a
/// window. Orders go through the window (`owner`, may be null). Drafts are children of the
/// trading and live as long as it. UI thread only.
class LadderTrading : public QObject {
    Q_OBJECT

public:
    /// What the trading asks of its column.
    struct Hooks {
        /// The rung at `row`; null for a row outside the rungs.
        std::function<const LadderPriceRow*(int row)> rung;
        /// The amount a click stakes.
        std::function<Decimal()> clickAmount;
        /// The stake box shows that amount (it holds a number that is not negative).
        std::function<bool()> stakeShown;
        /// The outcome has a matched position to green up.
        std::function<bool()> hasPosition;
        /// The matched position's profit if the outcome wins.
        std::function<Decimal()> profitIfWin;
        /// The matched position's profit if the outcome loses.
        std::function<Decimal()> profitIfLose;
    };

    /// The trading of outcome `runnerId` titled `title` in the window `owner` (may be null:
    /// clicks only make drafts), with `options` the window's order options (must outlive the
    /// trading).
    LadderTrading(MarketWindowViewModel* owner, QString runnerId, QString title,
                  MarketWindowOptions& options, Hooks hooks, QObject* parent = nullptr);
    ~LadderTrading() override;

    /// A click on the back (`side` Back) or lay cell of rung `row`: an order at once in
    /// one-click mode (unless the stake box does not show the amount), else a draft.
    /// WARNING: may place a real order.
    void clickAt(StockSide side, int row);
    /// A click on the green-up cell of rung `row`: the order that levels the outcome's
    /// position at that price, at once in one-click mode, else as the green-up draft (a
    /// second click retargets it). WARNING: may place a real order.
    void greenAt(int row);
    /// A new draft at the top of the drafts; the orders panel opens.
    OrderModel* stage(StockSide side, const Decimal& price, const Decimal& size,
                      const Decimal& liability, OrderModel::Sizer sizer = {});
    /// Removes a draft of this column.
    void drop(OrderModel* draft);
    /// The staged legs that count: each draft with a size above 0 and a price above 1, in
    /// list order, then the hover preview.
    QList<StockPositionLeg> staged() const;
    /// The order a click on `side` (0 back, else lay) at rung `row` would make, shown until
    /// cleared.
    void showPreview(int side, int row);
    void clearPreview();
    /// Moves the own order of rung `from` (its back order when it has both) to the price of
    /// rung `to`. WARNING: replaces a real order.
    void moveBet(int from, int to);
    /// Cancels the own order of rung `row` (its back order when it has both).
    void cancelBetRow(int row);
    /// Cancels the order of a working-order card.
    void cancelOrder(QObject* card);
    /// Shows (`show`) or stops showing a card of this outcome among the orders.
    void syncOrder(OwnOrderViewModel* card, bool show);
    /// A new fill card of this outcome, placed by its time (newest first; without a time
    /// last; after the fills of the same time).
    void addTrade(TradeViewModel* card);
    /// Takes a fill card off the column (its fill was withdrawn).
    void removeTrade(TradeViewModel* card);

    QAbstractItemModel* draftsModel() { return &m_drafts; }
    QAbstractItemModel* ordersModel() { return &m_orders; }
    QAbstractItemModel* tradesModel() { return &m_trades; }
    QList<OrderModel*> drafts() const;
    QList<OwnOrderViewModel*> orders() const;
    QList<TradeViewModel*> trades() const;
    /// The pending green-up draft; null when none.
    OrderModel* greenDraft() const { return m_greenDraft; }

Q_SIGNALS:
    /// The staged legs changed (a draft added, removed or edited; the preview set or
    /// cleared).
    void stagedChanged();

private:
    /// The size of an order of `amount`: in liability mode a lay risks the amount
    /// (amount / (price - 1), cut to cents); otherwise the amount itself.
    Decimal sizeFor(StockSide side, const Decimal& price, const Decimal& amount) const;
    /// The amount as liability: in liability mode for a lay, else 0.
    Decimal liability(StockSide side, const Decimal& amount) const;
    /// The size that levels the position at `price`: |ifWin - ifLose| / price, cut to cents;
    /// 0 at a price of 1 or below.
    Decimal hedgeSize(const Decimal& price) const;
    void startSend(StockSide side, const Decimal& price, const Decimal& size);
    /// Sends one order through the owner; a refused one becomes a draft of the same order.
    /// WARNING: places a real order.
    QCoro::Task<void> sendNow(StockSide side, Decimal price, Decimal size);
    /// Sends a green-up through the owner; one that is not placed becomes the green-up
    /// draft. WARNING: places a real order.
    QCoro::Task<void> sendGreenAsync(StockSide side, Decimal price, Decimal size);
    QCoro::Task<void> sendDraftAsync(QPointer<OrderModel> draft);
    void onDraftChanged();

    QPointer<MarketWindowViewModel> m_owner;
    QString m_runnerId;
    QString m_title;
    MarketWindowOptions& m_options;
    Hooks m_hooks;
    Logger m_logger;

    ObjectListModel<OrderModelRow> m_drafts;
    ObjectListModel<OrderCardRow> m_orders;
    ObjectListModel<TradeCardRow> m_trades;
    std::optional<StockPositionLeg> m_preview;
    QPointer<OrderModel> m_greenDraft;
};

} // namespace vexlane
