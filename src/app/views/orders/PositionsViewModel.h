#pragma once

#include <memory>
#include <type_traits>

#include <QList>
#include <QPointer>
#include <QString>
#include <QTimeZone>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include "app/mvvm/AsyncCommand.h"
#include "app/views/orders/OrdersSection.h"
#include "app/views/orders/PositionRowViewModel.h"
#include "stock/StockAccountRecords.h"

namespace vexlane {

class AppServices;
class IBalanceService;
class IIconCache;
class IMarketCatalog;
class StockSession;

/// The Positions section of the Orders tab: one row per position the portfolio holds, in
/// its order, kept by identity (market and runner) from build to build; the totals of value
/// and profit over every position; icons and market start times filled in after each
/// build; and the redeem of settled positions where the exchange supports it. UI thread
/// only.
class PositionsViewModel : public OrdersSection {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the Orders tab")
    /// "$12.50" over every position whose value is known; empty when none is.
    Q_PROPERTY(QString totalValue READ totalValue NOTIFY totalValueChanged)
    /// "+$3.00" or "-$1.23" over every position whose profit is known; empty when none is.
    Q_PROPERTY(QString totalPnl READ totalPnl NOTIFY totalPnlChanged)
    /// The total profit is 0 or more (also when none is known).
    Q_PROPERTY(bool totalIsUp READ totalIsUp NOTIFY totalIsUpChanged)
    /// Redeems the row given as parameter; no second redeem starts while one runs.
    Q_PROPERTY(vexlane::AsyncCommand* redeemCommand READ redeemCommand CONSTANT)

public:
    /// Every service must outlive the view model. `toasts` (may be null) receives the
    /// notices; dates and times are shown in `zone`. Nothing is read until attach().
    PositionsViewModel(StockSession& session, IPortfolioService& portfolio, IMarketOpener& opener,
                       IMarketCatalog& catalog, IIconCache& icons, IBalanceService& balance,
                       Logger logger, INotificationShow* toasts,
                       QTimeZone zone = QTimeZone::systemTimeZone(), QObject* parent = nullptr);
    ~PositionsViewModel() override;

    /// Every row of the last build, shown or filtered out, in the portfolio's order.
    const QList<PositionRowViewModel*>& allRows() const { return m_allRows; }
    const QString& totalValue() const { return m_totalValue; }
    const QString& totalPnl() const { return m_totalPnl; }
    bool totalIsUp() const { return m_totalIsUp; }
    AsyncCommand* redeemCommand() const { return m_redeemCommand; }

    /// Redeems `row`'s market, shows the outcome as a toast and clears the row's redeeming
    /// flag whatever happens; nothing while the row is already redeeming.
    QCoro::Task<void> redeemAsync(QPointer<PositionRowViewModel> row);

Q_SIGNALS:
    void totalValueChanged();
    void totalPnlChanged();
    void totalIsUpChanged();

protected:
    void build() override;
    void apply() override;
    bool holdsNothing() const override;

private:
    PositionRowViewModel* createRow(const StockPosition& position);
    bool canRedeem(const StockPosition& position) const;
    QCoro::Task<void> loadIconsAsync(quint64 generation);
    QCoro::Task<void> loadTimesAsync(quint64 generation);
    /// The rows of the current build as guards, for a pass that outlives it.
    QList<QPointer<PositionRowViewModel>> guardedRows() const;
    void showRedeemNotice(StockRedeemStatus status, const Decimal& amount);

    StockSession& m_session;
    IMarketCatalog& m_catalog;
    IIconCache& m_icons;
    IBalanceService& m_balance;
    QList<PositionRowViewModel*> m_allRows;
    AsyncCommand* m_redeemCommand = nullptr;
    QString m_totalValue;
    QString m_totalPnl;
    bool m_totalIsUp = true;
    /// Counts the builds; a pass of an older build stops at its next step.
    quint64 m_generation = 0;
};

/// The section's view model, made with the container's services; `toasts` is the page's
/// relay.
std::unique_ptr<PositionsViewModel> makeViewModel(AppServices& services,
                                                  std::type_identity<PositionsViewModel>,
                                                  INotificationShow* toasts);

} // namespace vexlane
