#pragma once

#include <memory>
#include <optional>
#include <type_traits>

#include <QList>
#include <QPointer>
#include <QString>
#include <QTimeZone>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include "app/views/markets/FilterItems.h"
#include "app/views/markets/MarketBrowserBase.h"
#include "betdex/stock/BetDexCatalogue.h"

namespace vexlane {

class AppServices;
class ISettingManager;

namespace betdex {
class IBetDexBrowse;
}

/// The Markets tab of a BetDex session: sport, league and date menus whose choices are
/// remembered in the settings, a search sent to the adapter's cached catalogue, and a tree
/// of the chosen sport's leagues, their events and each event's markets grouped into
/// sections (read when the event first opens). Only a BetDex adapter is read; with any
/// other adapter, or none, nothing is asked and the tree stays empty. The shared browser
/// mechanics (load count, failure toasts, search delay, stars, opening) are those of
/// MarketBrowserBase. UI thread only.
class BetDexMarketsViewModel : public MarketBrowserBase {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made with its page through the service container")
    Q_MOC_INCLUDE("app/views/markets/FilterItems.h")
    /// The sport menu; null until a sports load answered at least one sport, then replaced
    /// by a new menu after each such load.
    Q_PROPERTY(vexlane::FilterItems* sportFilters READ sportFilters NOTIFY sportFiltersChanged)
    /// The league menu: "All", then the leagues of the last root load. The same object for
    /// the browser's life.
    Q_PROPERTY(vexlane::FilterItems* leagueFilters READ leagueFilters CONSTANT)
    /// The fixed date windows.
    Q_PROPERTY(vexlane::FilterItems* dateFilters READ dateFilters CONSTANT)
    /// The league menu has been built at least once (it is shown from then on).
    Q_PROPERTY(bool hasLeagues READ hasLeagues NOTIFY hasLeaguesChanged)
    /// The chosen date window is Live.
    Q_PROPERTY(bool liveOn READ liveOn NOTIFY liveOnChanged)

public:
    /// Value of the league menu's "All" entry.
    static constexpr int kAllLeagues = -1;

    /// Reads the league, the date window (0 unless 0 to 4) and whether the search box is
    /// shown from the settings, nothing written, and builds the date and (empty) league
    /// menus. Nothing is loaded until the first attach. `zone` is the zone of the events'
    /// start times (the system's when absent); `clock` times the search delay.
    BetDexMarketsViewModel(CurrentStock current, ISettingManager& settings,
                           IFavouriteStore& favourites, IMarketOpener& opener,
                           IMarketCatalog& catalog, Logger logger, INotificationShow* toasts,
                           Clock* clock = nullptr, std::optional<QTimeZone> zone = std::nullopt,
                           QObject* parent = nullptr);
    ~BetDexMarketsViewModel() override;

    FilterItems* sportFilters() const { return m_sportFilters; }
    FilterItems* leagueFilters() const { return m_leagueFilters; }
    FilterItems* dateFilters() const { return m_dateFilters; }
    bool hasLeagues() const { return m_hasLeagues; }
    bool liveOn() const { return m_dates == int(betdex::BetDexDates::Live); }

    /// The sports of the last successful sports load, in the adapter's order.
    const QList<betdex::BetDexSport>& sports() const { return m_sports; }
    /// The chosen sport; none until the sports have loaded.
    const std::optional<betdex::BetDexSport>& selectedSport() const { return m_selectedSport; }
    /// The leagues of the last root load.
    const QList<betdex::BetDexLeague>& leagues() const { return m_leagues; }
    /// The chosen league's id; none for all leagues.
    const std::optional<QString>& selectedLeague() const { return m_selectedLeague; }
    /// The date window as its number.
    int dates() const { return m_dates; }

    /// The sports, then the root. Never throws.
    QCoro::Task<void> load() override;
    /// Asks the adapter for the events of the chosen sport, league, date window and trimmed
    /// search text, rebuilds the league menu and replaces the tree. Without a sport, or
    /// without a BetDex adapter, empties the tree and asks nothing. An answer that arrives
    /// after a newer root load started is dropped. Never throws.
    QCoro::Task<void> reload() override;
    /// Drops the adapter's cached catalogue, then reloads the root (or, while no sport is
    /// chosen, the sports and the root). Never throws.
    QCoro::Task<void> refresh() override;

    /// Picks the sport at `index` of sports(): clears the league and remembers both.
    /// Out of range: nothing.
    void pickSport(int index);
    /// Picks the league at `index` of leagues(); any other index picks all leagues.
    void pickLeague(int index);
    /// Picks the date window `value`.
    void pickDates(int value);

Q_SIGNALS:
    void sportFiltersChanged();
    void hasLeaguesChanged();
    void liveOnChanged();

protected:
    void rememberShowSearch(bool shown) override;

private:
    /// The current adapter when it is a BetDex one (and its browse side), else null.
    std::shared_ptr<IStock> betDex(betdex::IBetDexBrowse*& browse) const;
    QCoro::Task<void> loadSports();
    void buildLeagueFilters();
    QList<MarketNode*> buildTree(const betdex::BetDexEventPage& page);
    MarketNode* buildEvent(const betdex::BetDexEvent& event);
    /// The event nodes of a league, from the events of the root load.
    static QCoro::Task<QList<MarketNode*>> leagueEvents(QPointer<BetDexMarketsViewModel> self,
                                                        QList<betdex::BetDexEvent> events);
    /// The event's market nodes: single markets first, then groups; empty on a failure
    /// (reported).
    QCoro::Task<QList<MarketNode*>> loadMarkets(QString eventId);
    /// loadMarkets() counted as a running load.
    static QCoro::Task<QList<MarketNode*>> withProgress(QPointer<BetDexMarketsViewModel> self,
                                                        QString eventId);
    /// reload() without waiting, for the menus' after-pick actions.
    void startReload();
    /// Writes a change to the settings record and saves it.
    template <typename Change> void remember(Change&& change);

    ISettingManager& m_settings;
    QTimeZone m_zone;
    FilterItems* m_sportFilters = nullptr;
    FilterItems* m_leagueFilters;
    FilterItems* m_dateFilters;
    QList<betdex::BetDexSport> m_sports;
    std::optional<betdex::BetDexSport> m_selectedSport;
    QList<betdex::BetDexLeague> m_leagues;
    std::optional<QString> m_selectedLeague;
    int m_dates = 0;
    bool m_hasLeagues = false;
};

/// The page's view model over the program's services; `toasts` is the page's toast relay.
std::unique_ptr<BetDexMarketsViewModel> makeViewModel(AppServices& services,
                                                      std::type_identity<BetDexMarketsViewModel>,
                                                      INotificationShow* toasts);

} // namespace vexlane
