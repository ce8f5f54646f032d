#pragma once

#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

#include <QList>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include "app/views/markets/FilterItems.h"
#include "app/views/markets/MarketBrowserBase.h"
#include "polymarket/stock/PolyStockRecords.h"
#include "stock/StockDiscoveryRecords.h"

namespace vexlane {

class AppServices;
class IIconCache;
class IPolymarketBrowse;
class ISettingManager;
struct AppSettings;

/// The Markets tab of a Polymarket session: category, sub-category, sort, pages, scope and
/// dates menus whose choices are remembered in the settings (saved at every pick), a search
/// sent to the adapter 200 ms after the last change, and a lazily loaded tree of the
/// category's groups and events, the market sections of an event and their markets, with
/// logos and favourite stars. Every list comes from the session's current adapter when it
/// is a Polymarket one; with any other adapter, or none, nothing loads. A root load that a
/// newer one superseded is dropped when it returns, so the tree always matches the menus.
/// UI thread only.
class PolymarketMarketsViewModel : public MarketBrowserBase {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made with its page through the service container")
    /// The category menu; null until the categories have loaded.
    Q_PROPERTY(
        vexlane::FilterItems* categoryFilters READ categoryFilters NOTIFY categoryFiltersChanged)
    /// The sub-category menu: "All", then the category's groups.
    Q_PROPERTY(vexlane::FilterItems* subFilters READ subFilters CONSTANT)
    Q_PROPERTY(vexlane::FilterItems* sortFilters READ sortFilters CONSTANT)
    /// "100" to "500" events.
    Q_PROPERTY(vexlane::FilterItems* pageFilters READ pageFilters CONSTANT)
    /// Matches or futures; no entry for all.
    Q_PROPERTY(vexlane::FilterItems* scopeFilters READ scopeFilters CONSTANT)
    Q_PROPERTY(vexlane::FilterItems* dateFilters READ dateFilters CONSTANT)
    /// The sub-category menu is shown; set whenever it is rebuilt, never cleared.
    Q_PROPERTY(bool hasSubs READ hasSubs NOTIFY hasSubsChanged)
    /// The chosen category is the sports one, where the scope menu applies.
    Q_PROPERTY(bool hasScopes READ hasScopes NOTIFY hasScopesChanged)
    /// The scope choice is Matches.
    Q_PROPERTY(bool hasDates READ hasDates NOTIFY hasDatesChanged)
    /// The dates menu applies: hasScopes and hasDates.
    Q_PROPERTY(bool showDates READ showDates NOTIFY showDatesChanged)
    /// The dates choice is Live.
    Q_PROPERTY(bool liveOn READ liveOn NOTIFY liveOnChanged)

public:
    /// The size of every node page asked for.
    static constexpr qint32 kPageSize = 100;

    /// Reads the filter choices and the search box's visibility from the settings (out of
    /// range values replaced, nothing written) and builds the fixed menus. Nothing loads
    /// before the first attach. The services must outlive the model; `toasts` may be null.
    PolymarketMarketsViewModel(CurrentStock current, ISettingManager& settings,
                               IFavouriteStore& favourites, IMarketOpener& opener,
                               IMarketCatalog& catalog, IIconCache& icons, Logger logger,
                               INotificationShow* toasts, Clock* clock = nullptr,
                               QObject* parent = nullptr);
    ~PolymarketMarketsViewModel() override;

    FilterItems* categoryFilters() const { return m_categoryFilters; }
    FilterItems* subFilters() const { return m_subFilters; }
    FilterItems* sortFilters() const { return m_sortFilters; }
    FilterItems* pageFilters() const { return m_pageFilters; }
    FilterItems* scopeFilters() const { return m_scopeFilters; }
    FilterItems* dateFilters() const { return m_dateFilters; }
    bool hasSubs() const { return m_hasSubs; }
    bool hasScopes() const { return m_hasScopes; }
    bool hasDates() const { return m_hasDates; }
    bool showDates() const { return m_hasScopes && m_hasDates; }
    bool liveOn() const { return m_dates == qint32(PolyDates::Live); }

    /// The categories, then the root, then the saved sub-category (a second root load when
    /// it is still offered). Never throws.
    QCoro::Task<void> load() override;
    /// Rebuilds the root for the current menus and search: empties it at once and fills it
    /// with the answer; without a category and a search, only empties it. Never throws.
    QCoro::Task<void> reload() override;
    /// Makes the adapter read the catalogue again, then reloads the root, or runs load()
    /// when no category is chosen (the way back after the categories failed). Never throws.
    QCoro::Task<void> refresh() override;

    // ---- steps and picks, public for the tests ----

    /// Reads the categories and rebuilds the category menu, selecting the saved category or
    /// the first. A failure keeps the categories of the last successful read.
    QCoro::Task<void> loadCategories();
    /// Forgets the sub-category, then reload().
    QCoro::Task<void> reloadCategory();
    /// Selects the saved sub-category when the menu offers it, saves it again and reloads.
    QCoro::Task<void> restoreSub();

    void pickCategory(int index);
    void pickSub(int index);
    void pickSort(int value);
    void pickPages(int value);
    void pickScope(int value);
    void pickDates(int value);

    /// The browse settings of a request: scope only for the sports category, dates only
    /// with the scope Matches; the stored choices stay as they are.
    PolyBrowse browse() const;
    /// The node filter of a request for the children of `nodeId` (else the sub-category,
    /// else the category's tag), with the trimmed search text and a page of 100.
    StockMarketFilter buildFilter(const std::optional<QString>& nodeId) const;

    const QList<PolyCategory>& categories() const { return m_categories; }
    const std::optional<PolyCategory>& selectedCategory() const { return m_selectedCategory; }
    /// The (node id, title) pairs of the sub-category menu's entries after "All".
    const QList<std::pair<QString, QString>>& subs() const { return m_subs; }
    const std::optional<QString>& selectedSub() const { return m_selectedSub; }
    qint32 sort() const { return m_sort; }
    qint32 pages() const { return m_pages; }
    qint32 scope() const { return m_scope; }
    qint32 dates() const { return m_dates; }

Q_SIGNALS:
    void categoryFiltersChanged();
    void hasSubsChanged();
    void hasScopesChanged();
    void hasDatesChanged();
    void showDatesChanged();
    void liveOnChanged();

protected:
    void rememberShowSearch(bool shown) override;

private:
    /// The adapter's browse side, with the adapter that keeps it alive; both null without a
    /// Polymarket adapter.
    std::pair<std::shared_ptr<IStock>, IPolymarketBrowse*> adapter() const;
    void remember(const std::function<void(AppSettings&)>& change);
    void setHasSubs(bool value);
    void setHasScopes(bool value);
    void setHasDates(bool value);
    void selectCategory(const PolyCategory& category);
    FilterItem* allSub();
    void buildSubFilters(const QList<StockNode>& nodes);
    /// Starts a root reload without waiting: the after action of the menus.
    void startReload();

    /// The children of `nodeId` (the category's root without one); counted as a load. A
    /// failure is reported and gives none.
    QCoro::Task<QList<StockNode>> loadNodes(std::optional<QString> nodeId);
    /// The markets of an event: single-market sections first, then groups. A failure is
    /// reported and gives none.
    QCoro::Task<QList<MarketNode*>> loadSections(QString eventId);
    /// The child loader of a node, counted as a load; only failures of the building escape.
    QCoro::Task<QList<MarketNode*>> loadChildren(QString nodeId, bool isEvent);
    MarketNode* buildNode(const StockNode& node);
    MarketNode* marketNode(const QString& title, const StockMarketRow& row);
    /// Learns the node's logo address and fetches its picture in the background.
    void bindLogo(MarketNode& node);
    QCoro::Task<void> fetchLogo(QPointer<MarketNode> node, QString address);

    ISettingManager& m_settings;
    IIconCache& m_icons;

    QList<PolyCategory> m_categories;
    std::optional<PolyCategory> m_selectedCategory;
    QList<std::pair<QString, QString>> m_subs;
    std::optional<QString> m_selectedSub;
    qint32 m_sort = 0;
    qint32 m_pages = 3;
    qint32 m_scope = 1;
    qint32 m_dates = 0;

    FilterItems* m_categoryFilters = nullptr;
    FilterItems* m_subFilters = nullptr;
    FilterItems* m_sortFilters = nullptr;
    FilterItems* m_pageFilters = nullptr;
    FilterItems* m_scopeFilters = nullptr;
    FilterItems* m_dateFilters = nullptr;
    bool m_hasSubs = false;
    bool m_hasScopes = false;
    bool m_hasDates = false;
};

/// The page's view model, made with the container's services; `toasts` is the page's relay.
std::unique_ptr<PolymarketMarketsViewModel>
makeViewModel(AppServices& services, std::type_identity<PolymarketMarketsViewModel>,
              INotificationShow* toasts);

} // namespace vexlane
