#pragma once

#include <memory>
#include <type_traits>
#include <utility>

#include <QDate>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>
#include <QTimeZone>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include "app/views/markets/FilterItems.h"
#include "app/views/orders/HistoryNodeViewModel.h"
#include "app/views/orders/OrdersSection.h"
#include "stock/StockAccountRecords.h"

namespace vexlane {

class AppServices;
class Clock;
class IIconCache;
class IMarketCatalog;

/// The History section of the Orders tab: the account's recent fills as a tree of markets
/// (worst result over the market's outcomes) and their fills (newest first), restricted to
/// the markets that traded on one local day (today when made) and to titles holding the
/// search; the total of the groups shown; the fill-count menu; names and icons filled in
/// from the catalogue after each rebuild. A rebuild replaces every node; a read that brings
/// the same trade ids in the same order rebuilds nothing. UI thread only.
class HistoryViewModel : public OrdersSection {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the Orders tab")
    /// The fill-count menu: 100 to 500; picking one sets the portfolio's trade depth.
    Q_PROPERTY(vexlane::FilterItems* depthFilters READ depthFilters CONSTANT)
    /// The day whose markets show; an invalid date shows every day.
    Q_PROPERTY(QDate day READ day WRITE setDay NOTIFY dayChanged)
    /// The day as "yyyy-MM-dd" for the calendar; empty for every day. (A date handed to QML
    /// becomes a moment at midnight UTC, which is the day before west of Greenwich.)
    Q_PROPERTY(QString dayIso READ dayIso WRITE setDayIso NOTIFY dayChanged)
    /// "All days" (in every language), else the day as "5 Mar 2025".
    Q_PROPERTY(QString dayText READ dayText NOTIFY dayTextChanged)
    /// "+$12.50" over the figures the groups shown show (an open BetDex group shows none);
    /// empty while no group shows one.
    Q_PROPERTY(QString totalPnl READ totalPnl NOTIFY totalPnlChanged)
    /// The total is 0 or more (also when none shows).
    Q_PROPERTY(bool totalIsUp READ totalIsUp NOTIFY totalIsUpChanged)

public:
    /// The market titles and event names the catalogue gave, by market id.
    using KnownNames = QHash<QString, std::pair<QString, QString>>;

    /// Every service and `clock` must outlive the view model. `toasts` (may be null)
    /// receives the notices; the day filter and the times use `zone`, and the day starts
    /// as the date of `clock`'s now there. Nothing is read until attach().
    HistoryViewModel(IPortfolioService& portfolio, IMarketOpener& opener, IMarketCatalog& catalog,
                     IIconCache& icons, Logger logger, INotificationShow* toasts, Clock& clock,
                     QTimeZone zone = QTimeZone::systemTimeZone(), QObject* parent = nullptr);
    ~HistoryViewModel() override;

    /// The groups shown, in tree order.
    const QList<TreeNode*>& groups() const { return shown(); }
    FilterItems* depthFilters() const { return m_depthFilters; }

    const QDate& day() const { return m_day; }
    /// Stores another day (an invalid date: every day) and rebuilds.
    void setDay(const QDate& day);
    QString dayIso() const;
    /// setDay() of a "yyyy-MM-dd" text; an empty or unreadable text means every day.
    void setDayIso(const QString& iso);
    QString dayText() const;

    const QString& totalPnl() const { return m_totalPnl; }
    bool totalIsUp() const { return m_totalIsUp; }
    /// The trade-id signature of the last rebuild.
    const QString& lastReading() const { return m_lastReading; }
    const KnownNames& knownNames() const { return m_knownNames; }

    /// The trade-id signature of the portfolio's trades now: their ids in order, joined by
    /// "|", each followed by what the fill settled for once its exchange reports it.
    QString reading() const;
    /// The range of `marketId`'s result over its outcomes, (worst, best), from `trades`;
    /// (`fallback`, `fallback`) when a fill names no runner or there is no fill.
    std::pair<Decimal, Decimal> settle(const QString& marketId, const QList<StockTradePtr>& trades,
                                       const Decimal& fallback) const;
    /// The five choices of the fill-count menu, each running `pick` with its number.
    static QList<FilterItem*> depthItems(const FilterItem::PickAction& pick);

Q_SIGNALS:
    void dayChanged();
    void dayTextChanged();
    void totalPnlChanged();
    void totalIsUpChanged();

protected:
    void build() override;
    void apply() override;
    void readEnded() override;
    bool holdsNothing() const override;

private:
    /// Replaces every group by the ones the trades, the day and the search give now;
    /// `signature` is their reading() when the caller has it already.
    void rebuild(QString signature = {});
    HistoryNodeViewModel* buildGroup(const QString& marketId, QList<StockTradePtr> trades);
    HistoryNodeViewModel* newGroup(const QString& marketId, const QList<StockTradePtr>& trades);
    HistoryNodeViewModel* newTrade(const QString& marketId, const StockTrade& trade);
    /// Sums the figures of the groups shown into the header.
    void updateTotal();
    void setTotal(const QString& text, bool isUp);
    QCoro::Task<void> hydrateAsync(QPointer<HistoryNodeViewModel> group, quint64 generation);
    QCoro::Task<void> loadIconsAsync(QList<QPointer<HistoryNodeViewModel>> groups,
                                     quint64 generation);

    IMarketCatalog& m_catalog;
    IIconCache& m_icons;
    FilterItems* m_depthFilters = nullptr;
    QDate m_day;
    QString m_totalPnl;
    bool m_totalIsUp = true;
    QString m_lastReading;
    KnownNames m_knownNames;
    /// Counts the rebuilds; a pass of an older one stops at its next step.
    quint64 m_generation = 0;
};

/// The section's view model, made with the container's services; `toasts` is the page's
/// relay.
std::unique_ptr<HistoryViewModel> makeViewModel(AppServices& services,
                                                std::type_identity<HistoryViewModel>,
                                                INotificationShow* toasts);

} // namespace vexlane
