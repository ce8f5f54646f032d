/*
 * Runs the common part of a market browser as coroutines on the UI thread, with load(), reload()
 * and refresh() left to the derived class. Attaching syncs the stars and starts the first load; a
 * search change waits out a cancellable delay and then reloads. Loads count themselves in and out
 * through LoadScope, hand finished nodes to setRoots() and send failures to the report functions,
 * which log and toast a masked text.
 */
#include "app/views/markets/MarketBrowserBase.h"

#include <utility>

#include <QPointer>

#include "app/mvvm/AsyncCommand.h"
#include "app/services/IFavouriteStore.h"
#include "app/services/IMarketCatalog.h"
#include "app/services/IMarketOpener.h"
#include "app/views/markets/MarketNode.h"
#include "app/views/markets/TreeListModel.h"
#include "base/Error.h"
#include "base/SetIfChanged.h"
#include "base/async/Async.h"
#include "base/async/Clock.h"
#include "net/MaskedError.h"
#include "themes/toast/INotificationShow.h"

using namespace Qt::StringLiterals;

namespace vexlane {

// The cast finds out whether the toast host is a QObject. If so, a guarded pointer follows its
// lifetime; otherwise the plain pointer is used as given.
MarketBrowserBase::MarketBrowserBase(CurrentStock current, IFavouriteStore& favourites,
                                     IMarketOpener& opener, IMarketCatalog& catalog, Logger logger,
                                     INotificationShow* toasts, Clock* clock, QObject* parent)
    : QObject(parent), m_current(std::move(current)), m_favourites(favourites), m_opener(opener),
      m_catalog(catalog), m_logger(std::move(logger)), m_toasts(toasts),
      m_toastsObject(dynamic_cast<QObject*>(toasts)), m_toastsGuarded(!m_toastsObject.isNull()),
      m_clock(clock ? *clock : Clock::system()), m_model(new TreeListModel(this))
{
    // isBusy() also depends on the opener, so its changes must be passed on as this browser's own.
    connect(&m_opener, &IMarketOpener::openingChanged, this, &MarketBrowserBase::isBusyChanged);
}

MarketBrowserBase::~MarketBrowserBase()
{
    if (m_searchDelay)
        m_searchDelay->cancel();
}

void MarketBrowserBase::setSearchText(const QString& text)
{
    if (!setIfChanged(m_searchText, text))
        return;
    Q_EMIT searchTextChanged();
    // Only the last of a quick run of changes reloads; a reload already started goes on.
    if (m_searchDelay)
        m_searchDelay->cancel();
    // Each change gets its own source, as a cancelled one stays cancelled. Changes at 0, 100 and
    // 150 ms lead to one reload, at about 350 ms.
    m_searchDelay.emplace();
    // The namespace is needed here: a bare detach would find the member function of that name.
    vexlane::detach(filterWhenIdle(m_searchDelay->token()), u"Search"_s, m_logger);
}

QCoro::Task<void> MarketBrowserBase::filterWhenIdle(CancellationToken cancel)
{
    const QPointer<MarketBrowserBase> self(this);
    try {
        QCoro::Task<void> wait = delay(kSearchDelayMs, cancel, m_clock);
        co_await std::move(wait);
    } catch (const OperationCanceledException&) {
        co_return; // a newer change took over
    }
    // Checked again after the wait, since the browser may have gone or a newer change arrived
    // before this coroutine resumed.
    if (!self || cancel.isCancellationRequested())
        co_return;
    QCoro::Task<void> reloaded = reload();
    co_await std::move(reloaded);
}

void MarketBrowserBase::setShowSearch(bool shown)
{
    if (!setIfChanged(m_showSearch, shown))
        return;
    rememberShowSearch(shown);
    Q_EMIT showSearchChanged();
    // Takes the normal search path, so a non-empty text leads to a delayed reload and an empty one
    // to nothing.
    if (!shown)
        setSearchText(QString());
}

INotificationShow* MarketBrowserBase::toasts() const
{
    return m_toastsGuarded && m_toastsObject.isNull() ? nullptr : m_toasts;
}

bool MarketBrowserBase::isBusy() const
{
    return m_isLoading || m_opener.opening();
}

AsyncCommand* MarketBrowserBase::refreshCommand()
{
    if (!m_refresh)
        m_refresh = new AsyncCommand([this]() { return refresh(); }, {}, this);
    return m_refresh;
}

QCoro::Task<void> MarketBrowserBase::onAttached()
{
    // Dropping the old connection first keeps a second attach without a detach from hooking the
    // store twice.
    disconnect(m_favouritesHook);
    m_favouritesHook = connect(&m_favourites, &IFavouriteStore::changed, this,
                               &MarketBrowserBase::onFavouritesChanged);
    // Catches up with favourites changed while nothing was connected.
    onFavouritesChanged();
    if (m_loaded)
        co_return;
    // Set before the wait, so another attach during the load does not start a second one. It stays
    // set if the load fails, so later attaches do not retry.
    m_loaded = true;
    QCoro::Task<void> loading = load();
    co_await std::move(loading);
}

void MarketBrowserBase::attach()
{
    vexlane::detach(onAttached(), u"Loading the markets"_s, m_logger);
}

void MarketBrowserBase::detach()
{
    disconnect(m_favouritesHook);
    m_favouritesHook = {};
}

void MarketBrowserBase::openMarket(MarketNode* node, bool ladder)
{
    if (!node || !node->market())
        return;
    vexlane::detach(openAsync(m_opener, node->market(), ladder, toasts()), u"Opening a market"_s,
                    m_logger);
}

// Static, with the market held by value, so an opening under way needs nothing from the browser
// and can outlast it.
QCoro::Task<void> MarketBrowserBase::openAsync(IMarketOpener& opener, StockMarketPtr market,
                                               bool ladder, INotificationShow* host)
{
    // The opener reports its own failures, on `host`.
    QCoro::Task<bool> opening = opener.openAsync(std::move(market), ladder, host);
    co_await std::move(opening);
}

MarketBrowserBase::LoadScope::LoadScope(MarketBrowserBase& browser) : m_browser(&browser)
{
    browser.beginLoad();
}

// The guarded pointer matters when a load is suspended while its browser is destroyed: the scope
// then ends without touching it.
MarketBrowserBase::LoadScope::~LoadScope()
{
    if (m_browser)
        m_browser->endLoad();
}

void MarketBrowserBase::beginLoad()
{
    ++m_loadCount;
    setIsLoading(true);
}

void MarketBrowserBase::endLoad()
{
    // With two overlapping loads the count goes 2, 1, 0, and the flag clears only at the last
    // step.
    if (--m_loadCount <= 0) {
        m_loadCount = 0;
        setIsLoading(false);
    }
}

void MarketBrowserBase::setIsLoading(bool loading)
{
    if (!setIfChanged(m_isLoading, loading))
        return;
    // Emptiness and busyness are both derived from this flag, so their signals go out with it.
    Q_EMIT isEmptyChanged();
    Q_EMIT isBusyChanged();
    Q_EMIT isLoadingChanged();
}

QList<MarketNode*> MarketBrowserBase::roots() const
{
    QList<MarketNode*> out;
    if (!m_root)
        return out;
    for (TreeNode* child : m_root->childNodes()) {
        if (auto* node = qobject_cast<MarketNode*>(child))
            out.append(node);
    }
    return out;
}

bool MarketBrowserBase::isEmpty() const
{
    return !m_isLoading && (!m_root || m_root->childCount() == 0);
}

void MarketBrowserBase::setRoots(const QList<MarketNode*>& roots)
{
    // The market roots hang under a plain node that serves only as their common parent; roots()
    // returns its children.
    auto* root = new TreeNode(this);
    QList<TreeNode*> children(roots.begin(), roots.end());
    root->replaceChildren(children);
    // Swapped before the model is told, so anything reacting to the model already gets the new
    // nodes from roots().
    TreeNode* old = std::exchange(m_root, root);
    m_model->setRoot(root);
    // A row of the old tree may be running a handler right now (a load that just ended).
    if (old)
        old->deleteLater();
    Q_EMIT isEmptyChanged();
}

void MarketBrowserBase::reportLoadError(const std::exception& error) const
{
    report(error, u"Failed to load tree branch"_s, u"Failed to load"_s);
}

// Rethrows to recover the type; anything not derived from std::exception is reported as "Unknown
// error". The pointer must not be null.
void MarketBrowserBase::reportLoadError(const std::exception_ptr& error) const
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        reportLoadError(e);
    } catch (...) {
        const SystemException unknown(u"Unknown error"_s);
        reportLoadError(unknown);
    }
}

void MarketBrowserBase::reportRootError(const std::exception& error) const
{
    report(error, u"Failed to load markets"_s, u"Failed to load markets"_s);
}

void MarketBrowserBase::report(const std::exception& error, const QString& line,
                               const QString& title) const
{
    // Adapter texts may quote a raw answer; what reaches the log and the screen is masked.
    const MaskedError masked(error);
    m_logger.error(masked, line);
    // Without a toast host the failure is still in the log.
    if (INotificationShow* host = toasts())
        host->show(NotificationType::Error, title, masked.message());
}

void MarketBrowserBase::bindFavourite(MarketNode& node)
{
    const StockMarketPtr& market = node.market();
    if (!market)
        return;
    node.setIsFavourite(m_favourites.contains(market->id));
    IFavouriteStore* store = &m_favourites;
    const QString id = market->id;
    // Captures the store and a copy of the id, not the node or browser. The star itself changes
    // when the store signals back through onFavouritesChanged().
    node.setToggleFavourite([store, id]() { store->toggle(id); });
}

void MarketBrowserBase::onFavouritesChanged()
{
    const QStringList& bucket = m_favourites.bucket();
    for (MarketNode* node : walk(roots())) {
        if (const StockMarketPtr market = node->market())
            node->setIsFavourite(bucket.contains(market->id));
    }
}

QList<MarketNode*> MarketBrowserBase::walk(const QList<MarketNode*>& nodes)
{
    QList<MarketNode*> out;
    // A std::function because the lambda has to call itself by name. For A with children A1 and
    // A2, followed by B, the result is A, A1, A2, B.
    const std::function<void(const QList<MarketNode*>&)> visit =
        [&](const QList<MarketNode*>& level) {
            for (MarketNode* node : level) {
                out.append(node);
                visit(node->items());
            }
        };
    visit(nodes);
    return out;
}

} // namespace vexlane
