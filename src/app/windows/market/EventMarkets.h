#pragma once

#include <functional>
#include <memory>

#include <QList>
#include <QObject>
#include <QString>
#include <QVariantList>

#include <QCoro/QCoroTask>

#include "app/windows/market/MarketOption.h"
#include "base/Logger.h"
#include "stock/StockMarket.h"
#include "stock/StockMarketSection.h"

namespace vexlane {

class IMarketCatalog;
class IMarketWindows;
class IStock;
class RelayCommand;

/// The other markets of a market's event, for a market window's picker: read once from the
/// venue (its sections, else up to 100 of the event's markets grouped by kind), titled and
/// grouped, the window's own market listed but not pickable; and the opening of a picked
/// one in the ladder window of its event. UI thread only.
class EventMarkets : public QObject {
    Q_OBJECT

public:
    /// What the list asks of its window.
    struct Hooks {
        /// The program's market windows; throws when the program has none to open.
        std::function<IMarketWindows&()> windows;
    };

    /// The event markets of `market`'s window; the markets read are taught to `catalog`
    /// (which must outlive the list).
    EventMarkets(StockMarketPtr market, IMarketCatalog& catalog, Hooks hooks,
                 QObject* parent = nullptr);
    ~EventMarkets() override;

    /// Fills the list from `stock`: nothing without an adapter or an event id; a failed read
    /// is logged and leaves the list as it was.
    QCoro::Task<void> loadAsync(std::shared_ptr<IStock> stock);

    const QList<MarketOption>& options() const { return m_options; }
    /// The entries as marketOption values.
    QVariantList optionList() const;

    /// Opens the marketOption given as parameter in the ladder window of its event when it
    /// is pickable; headings and the window's own market open nothing.
    RelayCommand* openCommand();

Q_SIGNALS:
    void optionsChanged();

private:
    /// At most this many markets of the event are read when it has no sections.
    static constexpr qint32 kLimit = 100;

    /// Entries of the sections: single rows first, then one heading per larger section.
    QList<MarketOption> fromSections(const QList<StockMarketSection>& sections) const;
    /// Entries of markets by kind: kinds with one market first, then one heading per kind.
    QList<MarketOption> groupMarkets(const QList<StockMarketPtr>& markets) const;
    /// An entry of `market` titled `title`, marked when it is the window's own market.
    MarketOption option(const QString& title, const StockMarketPtr& market) const;
    /// Opens a pickable entry's market in the ladder window of its event.
    void open(const MarketOption& option);

    StockMarketPtr m_market;
    IMarketCatalog& m_catalog;
    Logger m_logger;
    Hooks m_hooks;
    QList<MarketOption> m_options;
    RelayCommand* m_openCommand = nullptr;
};

} // namespace vexlane
