/*
 * Keeps the favourites list in step with the store. A reload reads the stored ids, appends a row
 * for an id, waits for its market, and then moves on to the next id. m_allRows holds the rows of
 * the current reload, and m_items holds the subset matching the search, which applyFilter()
 * derives from it. Coroutines may resume after the view model or a row has gone, so they check
 * weak pointers after waiting, and m_generation tells an older reload to stop once a newer one has
 * begun.
 */
#include "app/views/favourites/FavouritesViewModel.h"

#include <exception>

#include "app/services/AppServices.h"
#include "app/services/IFavouriteStore.h"
#include "app/services/IIconCache.h"
#include "app/services/IMarketCatalog.h"
#include "app/services/IMarketOpener.h"
#include "app/services/StockSession.h"
#include "app/views/favourites/BetDexFavouriteItemViewModel.h"
#include "app/views/favourites/BetDexFavouriteRows.h"
#include "base/SetIfChanged.h"
#include "base/Text.h"
#include "base/async/Async.h"
#include "net/MaskedError.h"
#include "themes/toast/INotificationShow.h"

namespace vexlane {

using namespace Qt::StringLiterals;

QList<ListRole<FavouriteRow>> FavouriteRow::listRoles()
{
    return {
        {"item", [](const FavouriteRow& r) { return QVariant::fromValue<QObject*>(r.item); }},
        {"betDex",
         [](const FavouriteRow& r) {
             // The flag comes from the row object's type, which is fixed at creation, so it needs
             // no change notice.
             return QVariant(qobject_cast<BetDexFavouriteItemViewModel*>(r.item) != nullptr);
         }},
    };
}

FavouritesViewModel::FavouritesViewModel(IFavouriteStore& store, IMarketOpener& opener,
                                         IMarketCatalog& catalog, IIconCache& icons,
                                         KindSource kind, Logger logger, INotificationShow* toasts,
                                         QTimeZone zone, QObject* parent)
    : QObject(parent), m_store(store), m_opener(opener), m_catalog(catalog), m_icons(icons),
      m_kind(std::move(kind)), m_logger(std::move(logger)), m_toasts(toasts),
      m_toastsObject(dynamic_cast<QObject*>(toasts)), m_toastsGuarded(!m_toastsObject.isNull()),
      m_zone(std::move(zone)), m_items(std::make_unique<ObjectListModel<FavouriteRow>>())
{
    m_reloadCommand = new AsyncCommand([this]() { return reloadAsync(); }, {}, this);
    m_removeCommand = new RelayCommand(
        [this](const QVariant& row) {
            // A parameter that is not a favourites row becomes null here, which removeFavourite()
            // ignores.
            removeFavourite(qobject_cast<FavouriteItemViewModel*>(row.value<QObject*>()));
        },
        {}, this);
    // isBusy also depends on the opener, so its signal is forwarded; setIsLoading() covers the
    // other half.
    connect(&m_opener, &IMarketOpener::openingChanged, this, &FavouritesViewModel::isBusyChanged);
}

FavouritesViewModel::~FavouritesViewModel()
{
    QObject::disconnect(m_storeHook);
    // The list goes before the rows it points at.
    m_items.reset();
}

// ---- properties ----

QList<FavouriteItemViewModel*> FavouritesViewModel::rows() const
{
    QList<FavouriteItemViewModel*> out;
    out.reserve(m_items->count());
    for (const FavouriteRow& row : m_items->rows())
        out.append(row.item);
    return out;
}

void FavouritesViewModel::setSearch(const QString& search)
{
    if (!setIfChanged(m_search, search))
        return;
    applyFilter();
    Q_EMIT searchChanged();
}

void FavouritesViewModel::setShowSearch(bool showSearch)
{
    if (!setIfChanged(m_showSearch, showSearch))
        return;
    // Goes through the setter so the filter is lifted and searchChanged is sent too.
    if (!showSearch)
        setSearch(QString());
    Q_EMIT showSearchChanged();
}

bool FavouritesViewModel::isBusy() const
{
    return m_isLoading || m_opener.opening();
}

bool FavouritesViewModel::isEmpty() const
{
    return !m_isLoading && m_items->isEmpty();
}

void FavouritesViewModel::setIsLoading(bool isLoading)
{
    if (!setIfChanged(m_isLoading, isLoading))
        return;
    Q_EMIT isEmptyChanged();
    Q_EMIT isBusyChanged();
    Q_EMIT isLoadingChanged();
}

INotificationShow* FavouritesViewModel::toasts() const
{
    // The weak pointer is consulted only if the host was a QObject at construction. Otherwise a
    // null m_toastsObject says nothing about the host's life, and the plain pointer is returned.
    return m_toastsGuarded && m_toastsObject.isNull() ? nullptr : m_toasts;
}

// ---- attach, detach, store changes ----

void FavouritesViewModel::attach()
{
    // The qualified name selects the free function that runs a task unattended; a bare detach
    // would find the member that unhooks the store.
    vexlane::detach(onAttachedAsync(), u"Favourites reload"_s, m_logger);
}

QCoro::Task<void> FavouritesViewModel::onAttachedAsync()
{
    detach(); // never hooked twice
    // Hooked before the ids are read, so a change arriving while the reload waits starts a fresh
    // one.
    m_storeHook =
        connect(&m_store, &IFavouriteStore::changed, this, &FavouritesViewModel::onStoreChanged);
    QCoro::Task<void> reload = reloadAsync();
    co_await std::move(reload);
}

void FavouritesViewModel::detach()
{
    // A running reload is not stopped by this; it goes on filling its rows.
    QObject::disconnect(m_storeHook);
    m_storeHook = {};
}

void FavouritesViewModel::onStoreChanged()
{
    if (m_removingSettled)
        return; // the reload's own removal of settled favourites
    vexlane::detach(reloadAsync(), u"Favourites reload"_s, m_logger);
}

// ---- reload ----

QCoro::Task<void> FavouritesViewModel::reloadAsync()
{
    const QPointer<FavouritesViewModel> alive(this);
    // Taking a new number makes any reload still waiting leave at its next check.
    const quint64 generation = ++m_generation;
    const QStringList ids = m_store.bucket();
    // Loading is set before the rows are cleared, so isEmpty stays false and the empty text does
    // not flash up.
    setIsLoading(true);
    clearRows();

    QStringList settled;
    for (const QString& id : ids) {
        FavouriteItemViewModel* row = createRow(id);
        m_allRows.append(row);
        applyFilter();
        const QPointer<FavouriteItemViewModel> guard(row);
        QCoro::Task<Hydration> hydration = hydrateAsync(guard);
        const Hydration answer = co_await std::move(hydration);
        // The order matters: m_generation may be read only while the object lives. An unchanged
        // generation also means clearRows() has not run since, so the raw row pointer is still
        // valid below.
        if (!alive || generation != m_generation)
            co_return; // closed, or a newer reload owns the rows and the flags now
        if (answer == Hydration::Drop) {
            takeOut(row);
            // The id is only collected here. If a newer reload takes over before the loop ends,
            // the favourite is still stored and that reload judges it afresh.
            settled.append(id);
        } else {
            applyFilter(); // the title may have changed from the id to the event's name
        }
    }

    // There is no suspension between setting and clearing the flag, so it hides just the changes
    // raised directly by these removals, not a user's change made while waiting.
    m_removingSettled = true;
    try {
        for (const QString& id : settled) {
            m_logger.info(u"Dropping settled favourite {0}", id);
            m_store.remove(id);
        }
    } catch (const std::exception& e) {
        // A failure ends the loop: the remaining settled ids stay stored until a later reload,
        // while the flags below are still reset.
        m_logger.error(e, u"Failed to remove settled favourites");
    }
    m_removingSettled = false;
    setIsLoading(false);
    applyFilter();
}

FavouriteItemViewModel* FavouritesViewModel::createRow(const QString& marketId)
{
    // The kind is asked for per row. Without a source or a current kind, or with a kind other than
    // BetDex, the plain row below is made.
    if (const std::optional<StockType> kind = m_kind ? m_kind() : std::nullopt) {
        if (FavouriteItemViewModel* row =
                BetDexFavouriteRows::create(*kind, marketId, m_zone, this))
            return row;
    }
    return new FavouriteItemViewModel(marketId, m_zone, this);
}

QCoro::Task<FavouritesViewModel::Hydration>
FavouritesViewModel::hydrateAsync(QPointer<FavouriteItemViewModel> row)
{
    const QPointer<FavouritesViewModel> alive(this);
    if (!row)
        co_return Hydration::Keep;
    // Copied out because the row may be gone by the time a failure is logged.
    const QString marketId = row->marketId();
    try {
        QCoro::Task<StockMarketPtr> fetch = m_opener.fetchAsync(marketId);
        const StockMarketPtr market = co_await std::move(fetch);
        // A missing market keeps the row under its id; only a market reported closed leads to
        // Drop, so a failed read does not cost the user a favourite.
        if (!alive || !row || !market)
            co_return Hydration::Keep;
        if (market->state == StockMarketState::Closed)
            co_return Hydration::Drop;

        row->setMarket(market);
        row->setTitle(market->eventName.isEmpty() ? market->shortName() : market->eventName);
        row->setMarketName(market->name);
        row->setAt(market->startTime);
        row->setState(market->state);
        BetDexFavouriteRows::fill(*row, *market);

        // The texts are already set at this point, so a slow or failing icon lookup leaves a
        // readable row without its icon.
        QString address = market->iconUrl;
        if (address.isEmpty()) {
            QCoro::Task<QString> lookUp = m_catalog.iconAsync(marketId);
            address = co_await std::move(lookUp);
            if (!alive || !row)
                co_return Hydration::Keep;
        }
        if (!address.isEmpty()) {
            QCoro::Task<QImage> load = m_icons.getAsync(address);
            const QImage icon = co_await std::move(load);
            if (!alive || !row)
                co_return Hydration::Keep;
            row->setIcon(icon);
        }
    } catch (const std::exception& e) {
        // The logger is a member, so it may be used only while the view model lives.
        if (alive)
            m_logger.warn(MaskedError(e), u"Failed to hydrate favourite {0}", marketId);
    }
    co_return Hydration::Keep;
}

// ---- rows and the search ----

void FavouritesViewModel::clearRows()
{
    // The model lets go of its row pointers before the rows are scheduled for deletion.
    // deleteLater() leaves them valid for code still running in the current event.
    m_items->reset({});
    for (FavouriteItemViewModel* row : std::as_const(m_allRows))
        row->deleteLater();
    m_allRows.clear();
    Q_EMIT isEmptyChanged();
}

void FavouritesViewModel::takeOut(FavouriteItemViewModel* row)
{
    m_allRows.removeOne(row);
    // With the row gone from m_allRows, this takes it out of the shown list before its deletion is
    // scheduled.
    applyFilter();
    row->deleteLater();
}

bool FavouritesViewModel::matches(const FavouriteItemViewModel& row, const QString& text) const
{
    return text.isEmpty() || containsIgnoreCase(row.title(), text);
}

void FavouritesViewModel::applyFilter()
{
    // Surrounding spaces are ignored, so a search of blanks shows every row.
    const QString text = m_search.trimmed();
    const bool wasEmpty = m_items->isEmpty();
    // The shown rows are always the matching rows of m_allRows in its order, so one walk
    // over both lists finds every row to insert or take out.
    int at = 0;
    // `at` is the next position in the shown list. With A, B, C shown and a search matching A and
    // C, A moves it to 1, B is removed there, C has slid into 1 and moves it to 2.
    for (FavouriteItemViewModel* row : std::as_const(m_allRows)) {
        const bool shown = at < m_items->count() && m_items->at(at).item == row;
        const bool wanted = matches(*row, text);
        if (wanted && !shown)
            m_items->insert(at++, FavouriteRow{row});
        else if (!wanted && shown)
            m_items->remove(at);
        else if (wanted)
            ++at;
    }
    // Whatever lies past the last match no longer belongs, such as a row just taken out of
    // m_allRows.
    while (m_items->count() > at)
        m_items->remove(at);
    if (wasEmpty != m_items->isEmpty())
        Q_EMIT isEmptyChanged();
}

// ---- commands ----

void FavouritesViewModel::removeFavourite(FavouriteItemViewModel* row)
{
    if (!row)
        return;
    // The list is not touched here; while detached, the row therefore stays until the next reload.
    m_store.remove(row->marketId());
}

void FavouritesViewModel::open(FavouriteItemViewModel* row, bool ladder)
{
    if (!row)
        return;
    vexlane::detach(openAsync(row, ladder), u"Favourites open"_s, m_logger);
}

QCoro::Task<void> FavouritesViewModel::openAsync(QPointer<FavouriteItemViewModel> row, bool ladder)
{
    if (!row)
        co_return;
    INotificationShow* host = toasts();
    // A market already read is passed on directly; a row still waiting, or whose read failed, is
    // opened by id.
    if (StockMarketPtr market = row->market()) {
        QCoro::Task<bool> opening = m_opener.openAsync(std::move(market), ladder, host);
        co_await std::move(opening);
    } else {
        QCoro::Task<bool> opening = m_opener.openByIdAsync(row->marketId(), ladder, host);
        co_await std::move(opening);
    }
}

std::unique_ptr<FavouritesViewModel> makeViewModel(AppServices& services,
                                                   std::type_identity<FavouritesViewModel>,
                                                   INotificationShow* toasts)
{
    StockSession& session = services.session();
    // The lambda holds a reference to the session, which must outlive the view model. It is asked
    // anew for rows created later, so a changed exchange takes effect with the next reload.
    return std::make_unique<FavouritesViewModel>(
        services.favourites(), services.marketOpener(), services.marketCatalog(),
        services.iconCache(), [&session] { return session.currentType(); },
        Logger(u"Vexlane.App.FavouritesViewModel"_s), toasts);
}

} // namespace vexlane
