#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <type_traits>

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include "app/views/markets/BetfairNode.h"
#include "app/views/markets/FilterItems.h"
#include "app/views/markets/TreeListModel.h"
#include "base/Decimal.h"
#include "base/Logger.h"
#include "base/async/Clock.h"
#include "betfair/stock/BetfairBrowseRecords.h"
#include "app/mvvm/RelayCommand.h"

namespace vexlane {

class AppServices;
class IBetfairBrowse;
class IMarketOpener;
class INotificationShow;
class ISettingManager;
class IStock;
class Loc;
class StockSession;

/// The Markets tab of a Betfair session: six filter menus (sport, group, in play, turn in
/// play, period, volume) whose choices are remembered in the settings, and a lazily loaded
/// tree of sports, competitions or racing countries, events or races and markets, with
/// matched volumes, in-play marks, live scores every 10 s while the page is shown, a search
/// over the loaded tree, and opening a market in its ladder window. Every list comes from the
/// session's current adapter when it is Betfair; with any other adapter, or none, nothing
/// loads. A failed load is logged and shown as an error toast titled with what failed to
/// load. UI thread only.
class BetfairMarketsViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made with its page through the service container")
    /// The sport menu: "All sports", then one entry per sport of the last sports load.
    Q_PROPERTY(vexlane::FilterItems* sportFilters READ sportFilters CONSTANT)
    /// The group menu: "All competitions" or "All countries", then the chosen sport's groups.
    Q_PROPERTY(vexlane::FilterItems* groupFilters READ groupFilters CONSTANT)
    /// In play now, not in play, or either.
    Q_PROPERTY(vexlane::FilterItems* inPlayFilters READ inPlayFilters CONSTANT)
    /// Markets that turn in play, that do not, or any.
    Q_PROPERTY(vexlane::FilterItems* turnFilters READ turnFilters CONSTANT)
    /// The start-time window.
    Q_PROPERTY(vexlane::FilterItems* periodFilters READ periodFilters CONSTANT)
    /// The least matched volume of a listed event.
    Q_PROPERTY(vexlane::FilterItems* volumeFilters READ volumeFilters CONSTANT)
    /// The tree; the page shows its children. Replaced by every new tree load.
    Q_PROPERTY(vexlane::BetfairNode* root READ root NOTIFY rootChanged)
    /// The rows of `root`'s children as the page's list shows them: shown nodes, children
    /// of expanded nodes under their parent.
    Q_PROPERTY(vexlane::TreeListModel* rows READ rows CONSTANT)
    /// At least one load is running.
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY isLoadingChanged)
    /// Nothing is loading and the tree has no rows: the page shows the empty text.
    Q_PROPERTY(bool isEmpty READ isEmpty NOTIFY isEmptyChanged)
    /// Loading, or a market is being opened.
    Q_PROPERTY(bool isBusy READ isBusy NOTIFY isBusyChanged)
    /// The group menu has entries besides its first.
    Q_PROPERTY(bool hasGroups READ hasGroups NOTIFY hasGroupsChanged)
    /// The search box is shown; remembered in the settings. Hiding it clears the search.
    Q_PROPERTY(bool showSearch READ showSearch WRITE setShowSearch NOTIFY showSearchChanged)
    /// Filters the loaded tree as it changes; never saved.
    Q_PROPERTY(QString searchText READ searchText WRITE setSearchText NOTIFY searchTextChanged)
    /// Reloads the sports and then the tree.
    Q_PROPERTY(vexlane::RelayCommand* refreshCommand READ refreshCommand CONSTANT)

public:
    /// How often the live scores of the shown in-play events are refreshed.
    static constexpr qint64 kScoreIntervalMs = 10'000;

    /// Reads the filter choices and whether the search box is shown from the settings (the
    /// stored choices clamped, nothing written) and builds the menus. No request is made
    /// until attach(). `toasts` may be null.
    BetfairMarketsViewModel(StockSession& session, ISettingManager& settings, IMarketOpener& opener,
                            Loc& loc, Clock& clock, Logger logger, INotificationShow* toasts,
                            QObject* parent = nullptr);
    ~BetfairMarketsViewModel() override;

    FilterItems* sportFilters() const { return m_sportFilters; }
    FilterItems* groupFilters() const { return m_groupFilters; }
    FilterItems* inPlayFilters() const { return m_inPlayFilters; }
    FilterItems* turnFilters() const { return m_turnFilters; }
    FilterItems* periodFilters() const { return m_periodFilters; }
    FilterItems* volumeFilters() const { return m_volumeFilters; }
    BetfairNode* root() const { return m_root; }
    TreeListModel* rows() const { return m_rows; }
    bool isLoading() const { return m_isLoading; }
    bool isEmpty() const;
    bool isBusy() const;
    bool hasGroups() const { return m_hasGroups; }
    bool showSearch() const { return m_showSearch; }
    /// Remembers the choice; hiding the box clears the search text.
    void setShowSearch(bool showSearch);
    const QString& searchText() const { return m_searchText; }
    /// Filters the loaded tree at once.
    void setSearchText(const QString& searchText);
    RelayCommand* refreshCommand() const { return m_refreshCommand; }

    /// The page was attached: starts the score refresh (every 10 s) and, when the tree is
    /// empty, loads the sports and the tree. Never throws.
    Q_INVOKABLE void attach();
    /// The page was detached: stops the score refresh; the tree and the choices stay.
    Q_INVOKABLE void detach();
    /// Opens a market node's market in its ladder window; nothing for other nodes.
    Q_INVOKABLE void openMarket(vexlane::BetfairNode* node);

    // ---- the loads, awaited by attach() and the menus; public for the tests ----

    /// attach() as a task that ends when the first load has.
    QCoro::Task<void> onAttachedAsync();
    /// Loads the sports, rebuilds the sport menu (selecting the remembered sport when it is
    /// listed, else all sports), then the tree. A load superseded by a newer one is dropped.
    QCoro::Task<void> loadSportsAsync();
    /// Builds the tree of the sport menu's choice: one lazily loaded node per sport for all
    /// sports, else the chosen sport's groups and its events at once.
    QCoro::Task<void> loadRootAsync();
    /// Loads the chosen sport's events (of the chosen group, if any) under a new root.
    QCoro::Task<void> loadSportRootAsync();
    /// Live scores of the in-play events on the top level or under an expanded sport; one
    /// refresh at a time. Failures are logged as warnings.
    QCoro::Task<void> refreshScoresAsync();
    /// openMarket() as a task.
    QCoro::Task<void> openMarketAsync(BetfairNode* node);

    /// The browse filter of the current choices at the clock's now.
    BetfairBrowse browse() const;
    /// Shows the nodes whose name, or a loaded descendant's, contains the trimmed search text.
    void applySearch();
    /// Number of loads running.
    int loadCount() const { return m_loadCount; }
    /// A score refresh is running.
    bool refreshing() const { return m_refreshing; }
    /// The chosen sport; none for all sports.
    const std::optional<BetfairSport>& currentSport() const { return m_currentSport; }
    /// The chosen group; none for all.
    const std::optional<BetfairGroup>& selectedGroup() const { return m_selectedGroup; }
    /// The sports of the last sports load and the chosen sport's groups, sorted by name.
    const QList<BetfairSport>& sports() const { return m_sports; }
    const QList<BetfairGroup>& groups() const { return m_groups; }

Q_SIGNALS:
    void rootChanged();
    void isLoadingChanged();
    void isEmptyChanged();
    void isBusyChanged();
    void hasGroupsChanged();
    void showSearchChanged();
    void searchTextChanged();

private:
    std::shared_ptr<IStock> betfair(IBetfairBrowse*& browse) const;
    std::optional<QString> currency() const;
    /// The toast host; null once a host that is a QObject has gone.
    INotificationShow* toasts() const;
    QString loadingText() const;
    void setRoot(BetfairNode* root);
    void setIsLoading(bool isLoading);
    void setHasGroups(bool hasGroups);

    QCoro::Task<bool> guardAsync(QString label, std::function<QCoro::Task<void>()> action);
    QCoro::Task<void> sportsStepAsync(std::shared_ptr<IStock> stock, BetfairBrowse filter,
                                      quint64 generation);
    QCoro::Task<void> loadGroupsAsync(BetfairSport sport, quint64 generation);
    QCoro::Task<void> groupsStepAsync(std::shared_ptr<IStock> stock, BetfairSport sport,
                                      BetfairBrowse filter, quint64 generation, bool& current);
    QCoro::Task<void> loadEventsAsync(QPointer<BetfairNode> node,
                                      std::optional<BetfairGroup> group);
    QCoro::Task<void> eventsStepAsync(std::shared_ptr<IStock> stock, QPointer<BetfairNode> node,
                                      std::optional<BetfairGroup> group, BetfairBrowse filter);
    using Step = QCoro::Task<void> (BetfairMarketsViewModel::*)(std::shared_ptr<IStock>,
                                                                QPointer<BetfairNode>,
                                                                BetfairBrowse);
    /// Loads a country's races or an event's markets through `step`, guarded; a failure
    /// collapses the node so that its next expansion asks again.
    QCoro::Task<void> loadChildrenAsync(QPointer<BetfairNode> node, Step step);
    QCoro::Task<void> loadRacesAsync(QPointer<BetfairNode> node);
    QCoro::Task<void> countryRacesStepAsync(std::shared_ptr<IStock> stock,
                                            QPointer<BetfairNode> node, BetfairBrowse filter);
    /// Puts the races of `events` under `node`.
    QCoro::Task<void> racesStepAsync(std::shared_ptr<IStock> stock, QPointer<BetfairNode> node,
                                     QList<BetfairEvent> events, BetfairBrowse filter);
    QCoro::Task<void> loadMarketsAsync(QPointer<BetfairNode> node);
    QCoro::Task<void> marketsStepAsync(std::shared_ptr<IStock> stock, QPointer<BetfairNode> node,
                                       BetfairBrowse filter);
    QCoro::Task<void> countVolumeAsync(std::shared_ptr<IStock> stock, QPointer<BetfairNode> parent,
                                       QList<QPointer<BetfairNode>> events, BetfairBrowse filter);
    void onOpened(BetfairNode& node);
    void buildSportMenu();
    void fillGroupMenu(const std::optional<BetfairSport>& sport);
    void pickGroup(int value);
    BetfairNode* sportNode(const BetfairSport& sport);
    BetfairNode* marketNode(const BetfairMarket& market, bool live);
    void setVolume(BetfairNode& node, const Decimal& amount);
    QList<BetfairNode*> eventNodes() const;
    bool show(BetfairNode& node, const QString& text);
    void startScoreTimer();
    void start(QCoro::Task<void> task, const QString& origin) const;

    StockSession& m_session;
    ISettingManager& m_settings;
    IMarketOpener& m_opener;
    Loc& m_loc;
    Clock& m_clock;
    Logger m_logger;
    INotificationShow* m_toasts;
    QPointer<QObject> m_toastsObject; // set when the toast host is a QObject that may go
    bool m_toastsGuarded = false;

    QList<BetfairSport> m_sports;
    QList<BetfairGroup> m_groups;
    std::optional<BetfairSport> m_currentSport;
    std::optional<BetfairGroup> m_selectedGroup;
    BetfairNode* m_root = nullptr;
    TreeListModel* m_rows = nullptr;
    FilterItems* m_sportFilters = nullptr;
    FilterItems* m_groupFilters = nullptr;
    FilterItems* m_inPlayFilters = nullptr;
    FilterItems* m_turnFilters = nullptr;
    FilterItems* m_periodFilters = nullptr;
    FilterItems* m_volumeFilters = nullptr;
    RelayCommand* m_refreshCommand = nullptr;
    QString m_searchText;
    bool m_showSearch = false;
    bool m_hasGroups = false;
    bool m_isLoading = false;
    int m_loadCount = 0;
    bool m_refreshing = false;
    bool m_attached = false;
    ClockTimer m_scoreTimer;
    quint64 m_sportsGeneration = 0;
    quint64 m_rootGeneration = 0;
};

/// The page's view model, made with the container's services; `toasts` is the page's relay.
std::unique_ptr<BetfairMarketsViewModel> makeViewModel(AppServices& services,
                                                       std::type_identity<BetfairMarketsViewModel>,
                                                       INotificationShow* toasts);

} // namespace vexlane
