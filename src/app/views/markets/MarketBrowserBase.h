#pragma once

#include <exception>
#include <functional>
#include <memory>
#include <optional>

#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include "base/Logger.h"
#include "base/async/Cancellation.h"
#include "stock/IStock.h"
#include "app/mvvm/AsyncCommand.h"

namespace vexlane {

class Clock;
class IFavouriteStore;
class IMarketCatalog;
class IMarketOpener;
class INotificationShow;
class MarketNode;
class TreeListModel;
class TreeNode;

/// What the Polymarket and BetDex browsers share: the root nodes of the tree and the
/// flattened model the view shows, the load counter behind `isLoading`, the two failure
/// reports, the search text sent to the exchange 200 ms after its last change, the
/// favourite stars kept in step with the favourite store while the view is attached, the
/// first load on the first attach, and opening a market from a row. A browser derives from
/// it and supplies the loads. UI thread only.
class MarketBrowserBase : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("a base of the market browsers")
    Q_MOC_INCLUDE("app/mvvm/AsyncCommand.h")
    Q_MOC_INCLUDE("app/views/markets/MarketNode.h")
    Q_MOC_INCLUDE("app/views/markets/TreeListModel.h")
    /// The flattened tree the view shows; the same object for the browser's life, its roots
    /// replaced as a whole by each root load.
    Q_PROPERTY(vexlane::TreeListModel* markets READ markets CONSTANT)
    /// The search words; a change reloads the root 200 ms after the last change.
    Q_PROPERTY(QString searchText READ searchText WRITE setSearchText NOTIFY searchTextChanged)
    /// The search box is shown; turning it off empties the search text.
    Q_PROPERTY(bool showSearch READ showSearch WRITE setShowSearch NOTIFY showSearchChanged)
    /// A load is running.
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY isLoadingChanged)
    /// A load is running or a market is being opened.
    Q_PROPERTY(bool isBusy READ isBusy NOTIFY isBusyChanged)
    /// Nothing loads and the tree has no root.
    Q_PROPERTY(bool isEmpty READ isEmpty NOTIFY isEmptyChanged)
    /// Refresh; cannot start again while it runs.
    Q_PROPERTY(vexlane::AsyncCommand* refreshCommand READ refreshCommand CONSTANT)

public:
    /// The exchange adapter the browser reads; null while no session is active.
    using CurrentStock = std::function<std::shared_ptr<IStock>()>;
    /// How long the search text must rest before it is sent.
    static constexpr qint64 kSearchDelayMs = 200;

    /// The services must outlive the browser. `toasts` receives the failure toasts (may be
    /// null) and the opener's; `clock` times the search delay (the system clock when null).
    /// Hooks the opener's busy flag for the browser's life.
    MarketBrowserBase(CurrentStock current, IFavouriteStore& favourites, IMarketOpener& opener,
                      IMarketCatalog& catalog, Logger logger, INotificationShow* toasts,
                      Clock* clock = nullptr, QObject* parent = nullptr);
    ~MarketBrowserBase() override;

    TreeListModel* markets() const { return m_model; }
    /// The roots of the tree, in order.
    QList<MarketNode*> roots() const;
    const QString& searchText() const { return m_searchText; }
    /// Stores the text and restarts the search delay when it changed.
    void setSearchText(const QString& text);
    bool showSearch() const { return m_showSearch; }
    /// Stores the flag, remembers it (rememberShowSearch) and, when turned off, empties the
    /// search text.
    void setShowSearch(bool shown);
    bool isLoading() const { return m_isLoading; }
    bool isBusy() const;
    bool isEmpty() const;
    /// Running loads; 0 when none.
    int loadCount() const { return m_loadCount; }
    AsyncCommand* refreshCommand();
    IMarketOpener& opener() const { return m_opener; }
    /// The toast host given at construction; null when none was given or, when it is a
    /// QObject, once it has been destroyed.
    INotificationShow* toasts() const;
    /// Whether the first load has been started.
    bool loaded() const { return m_loaded; }

    /// The view was attached: follows the favourite store again (never twice), brings the
    /// stars of the existing tree up to date and, on the first attach only, runs load().
    /// Never throws.
    QCoro::Task<void> onAttached();
    /// onAttached() without waiting for it, for the view.
    Q_INVOKABLE void attach();
    /// The view was detached: stops following the favourite store; loads go on.
    Q_INVOKABLE void detach();
    /// Opens the market of `node` in its ladder window (`ladder` true) or its depth grid,
    /// through the opener with this browser's toasts, without waiting. A node without a
    /// market, or none, opens nothing.
    Q_INVOKABLE void openMarket(vexlane::MarketNode* node, bool ladder);

    /// The first load: what the first attach runs. Never throws.
    virtual QCoro::Task<void> load() = 0;
    /// Rebuilds the root of the tree for the current filters. Never throws.
    virtual QCoro::Task<void> reload() = 0;
    /// What the refresh button runs. Never throws.
    virtual QCoro::Task<void> refresh() = 0;

Q_SIGNALS:
    void searchTextChanged();
    void showSearchChanged();
    void isLoadingChanged();
    void isBusyChanged();
    void isEmptyChanged();

protected:
    /// Counts one running load for its life: `isLoading` stays set until the last ends.
    class LoadScope {
    public:
        explicit LoadScope(MarketBrowserBase& browser);
        ~LoadScope();
        LoadScope(const LoadScope&) = delete;
        LoadScope& operator=(const LoadScope&) = delete;

    private:
        QPointer<MarketBrowserBase> m_browser;
    };

    /// The current adapter; null without one.
    std::shared_ptr<IStock> stock() const { return m_current ? m_current() : nullptr; }
    /// Adds one running load.
    void beginLoad();
    /// Ends one running load; at 0 or below the count rests at 0 and `isLoading` clears.
    void endLoad();

    /// Replaces the roots of the tree by `roots` (taken over; the model shows them at once).
    /// The old nodes are deleted once the event loop runs again.
    void setRoots(const QList<MarketNode*>& roots);
    /// Starts a root load: the number that tells later whether it is still the newest.
    quint64 beginRoot() { return ++m_rootGeneration; }
    /// Whether the root load `generation` is still the newest one started.
    bool isNewestRoot(quint64 generation) const { return generation == m_rootGeneration; }

    /// The failure of a branch load (menus, children, sections): logged at Error level as
    /// "Failed to load tree branch" and shown as the toast "Failed to load" with the
    /// error's text (secrets masked).
    void reportLoadError(const std::exception& error) const;
    /// reportLoadError() of a caught exception (a node's failed child load).
    void reportLoadError(const std::exception_ptr& error) const;
    /// The failure of a root load: "Failed to load markets", logged and toasted the same way.
    void reportRootError(const std::exception& error) const;

    /// Marks a node with a market from the favourite store and gives it the action that
    /// toggles the market there. Nodes without a market are left alone.
    void bindFavourite(MarketNode& node);
    /// Sets the star of every node with a market in the tree from the store's list.
    void onFavouritesChanged();
    /// Every node of `nodes` and below, parents before their children, loaded children only.
    static QList<MarketNode*> walk(const QList<MarketNode*>& nodes);

    /// The search box's visibility as the settings hold it, at construction: nothing saved.
    void initShowSearch(bool shown) { m_showSearch = shown; }
    /// Remembers the search box's visibility in the settings.
    virtual void rememberShowSearch(bool shown) = 0;

    IMarketCatalog& catalog() const { return m_catalog; }
    IFavouriteStore& favourites() const { return m_favourites; }
    const Logger& logger() const { return m_logger; }
    Clock& clock() const { return m_clock; }

private:
    void setIsLoading(bool loading);
    QCoro::Task<void> filterWhenIdle(CancellationToken cancel);
    void report(const std::exception& error, const QString& line, const QString& title) const;
    static QCoro::Task<void> openAsync(IMarketOpener& opener, StockMarketPtr market, bool ladder,
                                       INotificationShow* host);

    CurrentStock m_current;
    IFavouriteStore& m_favourites;
    IMarketOpener& m_opener;
    IMarketCatalog& m_catalog;
    Logger m_logger;
    INotificationShow* m_toasts;
    QPointer<QObject> m_toastsObject; // set when the toast host is a QObject that may go
    bool m_toastsGuarded = false;
    Clock& m_clock;

    TreeListModel* m_model;
    TreeNode* m_root = nullptr;
    AsyncCommand* m_refresh = nullptr;
    QString m_searchText;
    bool m_showSearch = false;
    bool m_isLoading = false;
    int m_loadCount = 0;
    bool m_loaded = false;
    quint64 m_rootGeneration = 0;
    std::optional<CancellationSource> m_searchDelay;
    QMetaObject::Connection m_favouritesHook;
};

} // namespace vexlane
