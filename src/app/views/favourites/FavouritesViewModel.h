#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <type_traits>

#include <QAbstractItemModel>
#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimeZone>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include "api/StockType.h"
#include "app/mvvm/AsyncCommand.h"
#include "app/mvvm/ObjectListModel.h"
#include "app/mvvm/RelayCommand.h"
#include "app/views/favourites/FavouriteItemViewModel.h"
#include "base/Logger.h"

namespace vexlane {

class AppServices;
class IFavouriteStore;
class IIconCache;
class IMarketCatalog;
class IMarketOpener;
class INotificationShow;

/// A row of the Favourites list: its view model (owned by the FavouritesViewModel) and
/// whether it is a BetDex row, which the view draws with the sport artwork.
struct FavouriteRow {
    FavouriteItemViewModel* item = nullptr;
    static QList<ListRole<FavouriteRow>> listRoles();
};

/// The Favourites tab: one row per favourite market id of the session's exchange, filled
/// from the exchange one market after the other; a market the exchange reports closed is
/// dropped from the list and from the favourites. Rows are filtered by a search text,
/// removed on request and opened in a ladder or depth-grid window. While attached, every
/// change of the favourites made outside a reload reloads the list. UI thread only.
class FavouritesViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made with its page through the service container")
    /// The rows shown (the role `item` gives the FavouriteItemViewModel, `betDex` whether
    /// it is a BetDex row).
    Q_PROPERTY(QAbstractItemModel* items READ items CONSTANT)
    /// Filters the rows by title at once; never saved.
    Q_PROPERTY(QString search READ search WRITE setSearch NOTIFY searchChanged)
    /// The search box is shown; hiding it clears the search.
    Q_PROPERTY(bool showSearch READ showSearch WRITE setShowSearch NOTIFY showSearchChanged)
    /// A reload is running.
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY isLoadingChanged)
    /// Loading, or a market is being opened.
    Q_PROPERTY(bool isBusy READ isBusy NOTIFY isBusyChanged)
    /// Nothing is loading and no row is shown: the view shows the empty text.
    Q_PROPERTY(bool isEmpty READ isEmpty NOTIFY isEmptyChanged)
    /// Reloads the list; cannot start again while its run goes on.
    Q_PROPERTY(vexlane::AsyncCommand* reloadCommand READ reloadCommand CONSTANT)
    /// Removes the favourite of the row given as parameter.
    Q_PROPERTY(vexlane::RelayCommand* removeFavouriteCommand READ removeFavouriteCommand CONSTANT)

public:
    /// The current exchange kind of the session; none without one.
    using KindSource = std::function<std::optional<StockType>()>;

    /// Every service must outlive the view model. `toasts` (may be null) receives the
    /// opener's notices; dates and times are shown in `zone`. Nothing is read until
    /// attach().
    FavouritesViewModel(IFavouriteStore& store, IMarketOpener& opener, IMarketCatalog& catalog,
                        IIconCache& icons, KindSource kind, Logger logger,
                        INotificationShow* toasts, QTimeZone zone = QTimeZone::systemTimeZone(),
                        QObject* parent = nullptr);
    ~FavouritesViewModel() override;

    QAbstractItemModel* items() const { return m_items.get(); }
    /// The shown rows, in order.
    QList<FavouriteItemViewModel*> rows() const;
    const QString& search() const { return m_search; }
    void setSearch(const QString& search);
    bool showSearch() const { return m_showSearch; }
    void setShowSearch(bool showSearch);
    bool isLoading() const { return m_isLoading; }
    bool isBusy() const;
    bool isEmpty() const;
    AsyncCommand* reloadCommand() const { return m_reloadCommand; }
    RelayCommand* removeFavouriteCommand() const { return m_removeCommand; }

    /// The view was shown: listens to the favourites (once, however often it is called)
    /// and reloads. Never throws.
    Q_INVOKABLE void attach();
    /// The view was hidden: stops listening to the favourites; the rows stay.
    Q_INVOKABLE void detach();
    /// Opens `row`'s market in its ladder window (`ladder`) or its depth-grid window; a
    /// row not yet filled is opened by its id. Nothing for a null row.
    Q_INVOKABLE void open(vexlane::FavouriteItemViewModel* row, bool ladder);

    /// attach() as a task that ends with its reload.
    QCoro::Task<void> onAttachedAsync();
    /// Rebuilds the rows from the favourites: one row per id at once, each filled from the
    /// exchange in turn; closed markets are dropped and removed from the favourites at the
    /// end. A reload started meanwhile takes over the list and this one stops.
    QCoro::Task<void> reloadAsync();
    /// open() as a task.
    QCoro::Task<void> openAsync(QPointer<FavouriteItemViewModel> row, bool ladder);
    /// Removes `row`'s favourite; the list follows through the store's change.
    void removeFavourite(FavouriteItemViewModel* row);

Q_SIGNALS:
    void searchChanged();
    void showSearchChanged();
    void isLoadingChanged();
    void isBusyChanged();
    void isEmptyChanged();

private:
    /// What filling a row from the exchange concluded.
    enum class Hydration { Keep, Drop };

    FavouriteItemViewModel* createRow(const QString& marketId);
    QCoro::Task<Hydration> hydrateAsync(QPointer<FavouriteItemViewModel> row);
    void onStoreChanged();
    void setIsLoading(bool isLoading);
    /// Forgets every row (they are deleted once the event loop has them no longer in use).
    void clearRows();
    /// Brings the shown rows in line with the search: the matching rows of the reload in
    /// their order, with as few inserts and removals as it takes.
    void applyFilter();
    bool matches(const FavouriteItemViewModel& row, const QString& text) const;
    void takeOut(FavouriteItemViewModel* row);
    /// The toast host; null once a host that is a QObject has gone.
    INotificationShow* toasts() const;

    IFavouriteStore& m_store;
    IMarketOpener& m_opener;
    IMarketCatalog& m_catalog;
    IIconCache& m_icons;
    KindSource m_kind;
    Logger m_logger;
    INotificationShow* m_toasts;
    QPointer<QObject> m_toastsObject; // set when the toast host is a QObject that may go
    bool m_toastsGuarded = false;
    QTimeZone m_zone;

    std::unique_ptr<ObjectListModel<FavouriteRow>> m_items;
    /// Every row of the current reload, shown or filtered out, in the favourites' order.
    QList<FavouriteItemViewModel*> m_allRows;
    AsyncCommand* m_reloadCommand = nullptr;
    RelayCommand* m_removeCommand = nullptr;
    QMetaObject::Connection m_storeHook;
    QString m_search;
    bool m_showSearch = false;
    bool m_isLoading = false;
    /// Set while a reload removes its settled favourites, so the store's changes it makes
    /// itself are ignored. Any other change while a reload runs starts a new one, which
    /// takes over: a star set meanwhile is not lost.
    bool m_removingSettled = false;
    /// Counts the reloads; only the newest may touch the rows.
    quint64 m_generation = 0;
};

/// The page's view model, made with the container's services; `toasts` is the page's relay.
std::unique_ptr<FavouritesViewModel> makeViewModel(AppServices& services,
                                                   std::type_identity<FavouritesViewModel>,
                                                   INotificationShow* toasts);

} // namespace vexlane
