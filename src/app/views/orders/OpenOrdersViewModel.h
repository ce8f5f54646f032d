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
#include "app/views/orders/OpenOrderRowViewModel.h"
#include "app/views/orders/OrdersSection.h"
#include "stock/StockOrderRecords.h"

namespace vexlane {

class AppServices;
class IIconCache;
class IMarketCatalog;
class StockSession;

/// The Open section of the Orders tab: one row per resting order the portfolio holds, in
/// its order, titled from the order and then from the catalogue's market, with the
/// market's icon; a cancel button per row. The rows are made anew only when an order comes,
/// goes or changes price, size, matched size or status. UI thread only.
class OpenOrdersViewModel : public OrdersSection {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the Orders tab")
    /// Cancels the order of the row given as parameter, then re-reads the open orders; no
    /// second cancel starts while one runs.
    Q_PROPERTY(vexlane::AsyncCommand* cancelCommand READ cancelCommand CONSTANT)

public:
    /// Every service must outlive the view model. `toasts` (may be null) receives the
    /// notices; dates and times are shown in `zone`. Nothing is read until attach().
    OpenOrdersViewModel(StockSession& session, IPortfolioService& portfolio, IMarketOpener& opener,
                        IMarketCatalog& catalog, IIconCache& icons, Logger logger,
                        INotificationShow* toasts, QTimeZone zone = QTimeZone::systemTimeZone(),
                        QObject* parent = nullptr);
    ~OpenOrdersViewModel() override;

    /// Every row of the last build, shown or filtered out, in the portfolio's order.
    const QList<OpenOrderRowViewModel*>& allRows() const { return m_allRows; }
    AsyncCommand* cancelCommand() const { return m_cancelCommand; }

    /// Cancels `row`'s order at the exchange and re-reads the open orders; a failure, or a
    /// cancel the exchange refused, is shown as the toast "Cancel failed". Nothing without
    /// a row or a connected exchange.
    /// WARNING: cancels a real order.
    QCoro::Task<void> cancelAsync(QPointer<OpenOrderRowViewModel> row);

    /// The change signature of `orders`: what the rows show of them, order by order.
    static QString reading(const QList<StockOrderPtr>& orders);

protected:
    void build() override;
    void apply() override;
    bool holdsNothing() const override;

private:
    OpenOrderRowViewModel* createRow(const StockOrder& order);
    /// Fills the row's titles and icon from the catalogue; failures are dropped.
    QCoro::Task<void> hydrateAsync(QPointer<OpenOrderRowViewModel> row);
    /// Takes every row out of the tree and hands back the nodes the grouping made, to be
    /// dropped.
    QList<TreeNode*> takeRowsOut();

    StockSession& m_session;
    IMarketCatalog& m_catalog;
    IIconCache& m_icons;
    QList<OpenOrderRowViewModel*> m_allRows;
    AsyncCommand* m_cancelCommand = nullptr;
    QString m_lastReading;
};

/// The section's view model, made with the container's services; `toasts` is the page's
/// relay.
std::unique_ptr<OpenOrdersViewModel> makeViewModel(AppServices& services,
                                                   std::type_identity<OpenOrdersViewModel>,
                                                   INotificationShow* toasts);

} // namespace vexlane
