/*
 * Opens, reuses and closes the program's windows, and starts and stops the account services around
 * them. Market windows share one list, looked up by kind and key, while other lasting windows have
 * a slot each. An open request first raises a matching window; otherwise a factory makes one, and
 * track() or keepSingle() takes ownership, listens for its close and shows it. The closed signal
 * leads back here to empty the entry, with deletion left to the event loop because the window is
 * still in its own close.
 */
#include "app/windows/WindowManager.h"

#include <algorithm>

#include <QGuiApplication>
#include <QQuickWindow>

#include "app/services/AppServices.h"
#include "base/Error.h"
#include "app/services/IBalanceService.h"
#include "app/services/IMarketCatalog.h"
#include "app/services/IOwnStateService.h"
#include "app/services/IPortfolioService.h"
#include "app/services/ISoundService.h"
#include "app/services/StockSession.h"
#include "app/settings/WindowStateManager.h"
#include "app/windows/WindowPlacement.h"
#include "themes/ThemeRegistry.h"

using namespace Qt::StringLiterals;

namespace vexlane {

namespace {

// Returns a reference to the pointer, so install() and the destructor can assign through it.
WindowManager*& installed()
{
    static WindowManager* manager = nullptr;
    return manager;
}

QWindow* windowOf(const AppWindow* window)
{
    return window ? window->window() : nullptr;
}

} // namespace

WindowManager::WindowManager(Services services, QObject* parent)
    : QObject(parent), m_services(std::move(services))
{
}

WindowManager::Services WindowManager::servicesOf(AppServices& container)
{
    // Holds getters instead of services, so each container call happens only when its service is
    // needed. They capture the container by reference, which must therefore outlive this manager.
    Services services;
    services.sounds = [&container]() -> ISoundService& { return container.sounds(); };
    services.balance = [&container]() -> IBalanceService& { return container.balance(); };
    services.portfolio = [&container]() -> IPortfolioService& { return container.portfolio(); };
    services.ownState = [&container]() -> IOwnStateService& { return container.ownState(); };
    services.catalog = [&container]() -> IMarketCatalog& { return container.marketCatalog(); };
    services.session = [&container]() -> StockSession& { return container.session(); };
    return services;
}

WindowManager::~WindowManager()
{
    // Another manager may have been installed since; its registration must stay.
    if (installed() == this)
        installed() = nullptr;
    // Tracked windows first: their closing may read the main window.
    m_tracked.clear();
    // Reset while the other members still exist: the docks factory was given a callback that reads
    // the ladder list.
    m_docks.reset();
    m_apiStats.reset();
    m_main.reset();
    m_connection.reset();
}

WindowManager& WindowManager::instance()
{
    if (WindowManager* manager = installed())
        return *manager;
    // Made on the first call that finds no installed manager and never deleted. A manager
    // installed later still takes precedence, as it is looked up first.
    static WindowManager* const fallback = new WindowManager(servicesOf(AppServices::instance()));
    return *fallback;
}

void WindowManager::install(WindowManager* manager)
{
    // Ownership stays with the caller; null brings the fallback back.
    installed() = manager;
}

void WindowManager::setConnectionWindow(std::unique_ptr<AppWindow> window)
{
    m_connection = std::move(window);
}

void WindowManager::startMainWindow()
{
    // Runs before the factory checks, so the services start even when no main window can be made.
    startAccountServices();
    if (!m_factories.main)
        return;
    const QWindow* connection = windowOf(m_connection.get());
    // The main window opens on the screen where the connection window is, or on screen 0 without
    // one.
    const qint32 screen = connection ? WindowStateManager::screenIndexOf(*connection) : 0;
    std::unique_ptr<AppWindow> main = m_factories.main(screen);
    if (!main)
        return;
    if (m_main)
        m_main.release()->deleteLater(); // may be the sender of what called us
    m_main = std::move(main);
    m_main->show();
    // Hidden only once the main window is showing, and not closed, because backToConnection()
    // shows it again.
    if (m_connection)
        m_connection->hide();
}

void WindowManager::backToConnection()
{
    // The reverse of startMainWindow(): services stop and market windows close before the session
    // does.
    stopAccountServices();
    closeMarketWindows();
    if (m_services.session)
        m_services.session().close();
    if (m_connection)
        m_connection->show();
    // The connection window is already showing by now. This call does not empty m_main, which may
    // go on holding a closed window; dialogOwner() tests for that.
    if (m_main)
        m_main->closeWithoutAsking();
}

void WindowManager::openLadderWindow(StockMarketPtr market,
                                     std::shared_ptr<const StockLadder> ladder)
{
    if (!market)
        return;
    // The key is the event, not the market: markets "1.1" and "1.2" of event "30" both get "30",
    // so the second switches the first one's window instead of opening another.
    const QString key = ladderKey(*market);
    if (Tracked* open = find(MarketKind::Ladder, key)) {
        if (auto* ladderWindow = qobject_cast<LadderWindowBase*>(open->window.get()))
            ladderWindow->openMarket(std::move(market), std::move(ladder));
        open->window->bringToFront();
        return;
    }
    std::unique_ptr<LadderWindowBase> window;
    if (m_factories.ladder)
        window = m_factories.ladder(market, std::move(ladder));
    // Reached both when no factory is set and when the factory returns nothing.
    if (!window)
        throw InvalidOperationException(u"No ladder window can be opened here."_s);
    LadderWindowBase* made = window.get();
    // Set at once, so ladderPick() can use the new window before it is first activated; later
    // activations of any ladder window move the pointer.
    m_lastLadder = made;
    connect(made, &AppWindow::activated, this, [this, made] { m_lastLadder = made; });
    track(MarketKind::Ladder, key, std::move(window));
}

void WindowManager::openGridWindow(StockMarketPtr market)
{
    if (!market)
        return;
    // Grids are keyed by market, so two markets of one event get separate windows, unlike ladders.
    if (Tracked* open = find(MarketKind::Grid, market->id)) {
        open->window->bringToFront();
        return;
    }
    std::unique_ptr<AppWindow> window;
    if (m_factories.grid)
        window = m_factories.grid(market);
    if (!window)
        throw InvalidOperationException(u"No grid window can be opened here."_s);
    track(MarketKind::Grid, market->id, std::move(window));
}

std::optional<LadderPick> WindowManager::ladderPick() const
{
    const LadderWindowBase* ladder = m_lastLadder.data();
    if (!ladder) {
        // With no last active ladder, the loop runs to the end without stopping, so the ladder
        // latest in the list is used.
        for (const Tracked& tracked : m_tracked) {
            if (tracked.kind == MarketKind::Ladder)
                ladder = qobject_cast<const LadderWindowBase*>(tracked.window.get());
        }
    }
    return ladder ? ladder->pick() : std::nullopt;
}

void WindowManager::openApiStatsWindow()
{
    if (m_apiStats) {
        m_apiStats->bringToFront();
        return;
    }
    if (!m_factories.apiStats)
        return;
    std::unique_ptr<AppWindow> window = m_factories.apiStats();
    if (!window)
        return;
    // Placed while still hidden; keepSingle() shows it afterwards.
    WindowPlacement::placeNear(*window->window(), windowOf(m_main.get()), marketWindowCount(),
                               false);
    keepSingle(m_apiStats, std::move(window));
}

void WindowManager::openDocksWindow()
{
    if (m_docks) {
        m_docks->bringToFront();
        return;
    }
    if (!m_factories.docks)
        return;
    // Passes a callback instead of a pick, so each call gives what is picked at that moment.
    std::unique_ptr<AppWindow> window = m_factories.docks([this] { return ladderPick(); });
    if (!window)
        return;
    const QWindow* main = windowOf(m_main.get());
    // When the space beside the main window cannot be filled, the window is placed near it
    // instead.
    if (!WindowPlacement::fillBeside(*window->window(), main))
        WindowPlacement::placeNear(*window->window(), main, marketWindowCount(), false);
    keepSingle(m_docks, std::move(window));
}

QCoro::Task<void> WindowManager::openSettingsAsync()
{
    std::unique_ptr<AppWindow> dialog = m_factories.settings ? m_factories.settings() : nullptr;
    return showDialogAsync(std::move(dialog));
}

QCoro::Task<void> WindowManager::showUpdateDialogAsync(const UpdateInfo& info)
{
    // This function is no coroutine: it uses `info` only before it returns, so the reference is
    // not kept across a suspension here.
    std::unique_ptr<AppWindow> dialog = m_factories.update ? m_factories.update(info) : nullptr;
    return showDialogAsync(std::move(dialog));
}

AppWindow* WindowManager::dialogOwner() const
{
    // A main window that is closed or hidden cannot serve as owner; the connection window takes
    // over, and may itself be null.
    if (m_main && !m_main->isClosed() && m_main->isVisible())
        return m_main.get();
    return m_connection.get();
}

void WindowManager::setTheme(AppTheme theme)
{
    if (!QGuiApplication::instance())
        return;
    // Every theme other than Dark gives the light variant.
    ThemeRegistry::instance().setVariant(theme == AppTheme::Dark ? ThemeVariant::Dark
                                                                 : ThemeVariant::Light);
}

AppWindow* WindowManager::marketWindow(MarketKind kind, const QString& key) const
{
    for (const Tracked& tracked : m_tracked) {
        // The returned pointer is borrowed: the list keeps ownership, and the window is deleted
        // after it closes.
        if (tracked.kind == kind && tracked.key == key)
            return tracked.window.get();
    }
    return nullptr;
}

void WindowManager::closeMarketWindows()
{
    // Each close takes its window out of the list: close over a copy.
    std::vector<QPointer<AppWindow>> open;
    open.reserve(m_tracked.size());
    for (const Tracked& tracked : m_tracked)
        open.emplace_back(tracked.window.get());
    for (const QPointer<AppWindow>& window : open) {
        // The guarded pointer reads null if an earlier close has already destroyed this window.
        if (window)
            window->closeWithoutAsking();
    }
    // The docks window works on ladder picks, so it goes with the ladders; the API statistics
    // window is left open here.
    if (m_docks)
        m_docks->closeWithoutAsking();
}

void WindowManager::startAccountServices()
{
    // Attached before the balance service starts, so the sounds are linked from its first activity
    // on. Each getter may be unset, and its step is then skipped.
    if (m_services.sounds && m_services.balance)
        m_services.sounds().attach(m_services.balance());
    if (m_services.balance)
        m_services.balance().start();
    if (m_services.portfolio)
        m_services.portfolio().start();
}

void WindowManager::stopAccountServices()
{
    // Detached before the stop, mirroring the start order.
    if (m_services.sounds && m_services.balance)
        m_services.sounds().detach(m_services.balance());
    if (m_services.balance)
        m_services.balance().stop();
    if (m_services.portfolio)
        m_services.portfolio().stop();
    if (m_services.ownState)
        m_services.ownState().clear();
    if (m_services.catalog)
        m_services.catalog().clear();
}

QString WindowManager::ladderKey(const StockMarket& market)
{
    // A market without an event falls back to its own id, so such markets do not all share the
    // empty key.
    return market.eventId.isEmpty() ? market.id : market.eventId;
}

void WindowManager::closeAllWindows()
{
    // Each close takes its window out of the list: close over a copy.
    std::vector<QPointer<AppWindow>> open;
    // Four extra places for the single windows added below.
    open.reserve(m_tracked.size() + 4);
    for (const Tracked& tracked : m_tracked)
        open.emplace_back(tracked.window.get());
    // Empty slots add null entries, which the closing loop skips; the main window comes last.
    for (AppWindow* single : {m_apiStats.get(), m_docks.get(), m_connection.get(), m_main.get()})
        open.emplace_back(single);
    for (const QPointer<AppWindow>& window : open) {
        if (window)
            window->closeWithoutAsking();
    }
}

WindowManager::Tracked* WindowManager::find(MarketKind kind, const QString& key)
{
    const auto found = std::find_if(m_tracked.begin(), m_tracked.end(), [&](const Tracked& t) {
        return t.kind == kind && t.key == key;
    });
    // Points into the vector, so it holds only until an entry is added or removed.
    return found == m_tracked.end() ? nullptr : &*found;
}

void WindowManager::track(MarketKind kind, QString key, std::unique_ptr<AppWindow> window)
{
    // Kept because ownership moves into the list below, while the window is still to be shown.
    AppWindow* made = window.get();
    WindowPlacement::placeNear(*made->window(), windowOf(m_main.get()), marketWindowCount(),
                               kind == MarketKind::Ladder);
    connect(made, &AppWindow::closed, this, [this, made] { forget(made); });
    // A window already under this key is replaced in its entry. If the old one signals its close
    // afterwards, forget() finds no entry for it and leaves the new one alone.
    if (Tracked* old = find(kind, key)) {
        old->window.release()->deleteLater();
        old->window = std::move(window);
    } else {
        m_tracked.push_back(Tracked{kind, std::move(key), std::move(window)});
    }
    made->show();
}

void WindowManager::forget(AppWindow* window)
{
    // Called from inside the window's close: the window goes on the next turn of the loop.
    const auto found = std::find_if(m_tracked.begin(), m_tracked.end(),
                                    [&](const Tracked& t) { return t.window.get() == window; });
    if (found != m_tracked.end()) {
        // Released before the erase, which would otherwise destroy the window during its own
        // signal.
        found->window.release()->deleteLater();
        m_tracked.erase(found);
    }
    // The window lives until the loop's next turn, so the pointer would not clear itself yet, and
    // ladderPick() could still read a closed ladder.
    if (m_lastLadder.data() == window)
        m_lastLadder = nullptr;
}

void WindowManager::keepSingle(std::unique_ptr<AppWindow>& slot, std::unique_ptr<AppWindow> window)
{
    AppWindow* made = window.get();
    // The slot is captured by reference, so it must be a member of this manager; the connection
    // ends with the manager.
    connect(made, &AppWindow::closed, this, [&slot, made] {
        // Only the window still in the slot is released; a late close of an earlier one must not
        // take its successor away.
        if (slot.get() == made)
            slot.release()->deleteLater();
    });
    // Assigning destroys whatever the slot held, so callers check first that it is empty.
    slot = std::move(window);
    made->show();
}

QCoro::Task<void> WindowManager::showDialogAsync(std::unique_ptr<AppWindow> dialog)
{
    // No factory or no dialog made: the task ends at once without an error.
    if (!dialog)
        co_return;
    AppWindow* owner = dialogOwner();
    dialog->showModal(owner ? owner->window() : nullptr);
    QCoro::Task<void> closing = dialog->waitClosedAsync();
    co_await std::move(closing);
    // The coroutine may resume from inside the dialog's close, so deletion waits for the event
    // loop.
    dialog.release()->deleteLater();
}

} // namespace vexlane
