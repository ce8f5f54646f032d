/*
 * Hosts the market tabs of one ladder window and keeps the window's width in step with the columns
 * of the selected tab. A change of selection moves the column hooks to the new tab, and each
 * change in its column count is passed with the current geometry to the sizing object, whose
 * answer is applied as a new width, a settings save, or both. Opening a market runs as a detached
 * task, so callers don't wait for it. On close the size is remembered first, then the hooks are
 * dropped, and the tabs are closed last.
 */
#include "app/windows/ladder/LadderWindow.h"

#include <QAbstractItemModel>
#include <QGuiApplication>
#include <QQuickWindow>
#include <QScreen>

#include "app/QmlPaths.h"
#include "app/services/AppServices.h"
#include "app/settings/ISettingManager.h"
#include "app/windows/WindowManager.h"
#include "app/windows/WindowPlacement.h"
#include "app/windows/ladder/EventLadderViewModel.h"
#include "app/windows/ladder/LadderViewModel.h"
#include "base/async/Async.h"
#include "themes/toast/ToastQueue.h"

using namespace Qt::StringLiterals;

namespace vexlane {

namespace {

/// The tabs of a new window; each tab is made through the container with the window's
/// toasts, which exist by the time the first tab is made.
std::unique_ptr<EventLadderViewModel> eventsOf(const StockMarketPtr& market,
                                               AppServices& services, LadderWindow* window)
{
    // The window pointer arrives here before its base class is constructed, so it may only be
    // stored now; toasts() is called later, when a tab is made.
    return std::make_unique<EventLadderViewModel>(
        market, [&services, window](StockMarketPtr tabMarket) {
            INotificationShow* toasts = window->toasts();
            return services.create<LadderViewModel>(std::move(tabMarket), toasts);
        });
}

} // namespace

// The market is passed by const reference to eventsOf and read for its runner count before the
// body moves it away. Moving it any earlier would leave the sizing with a count of 0.
LadderWindow::LadderWindow(QQmlEngine& engine, AppServices& services, StockMarketPtr market,
                           std::shared_ptr<const StockLadder> ladder)
    : LadderWindowBase(engine, qmlFile(),
                       eventsOf(market, services, this), Toasts::Shown,
                       {{u"settings"_s, QVariant::fromValue<QObject*>(&services.settings())}})
    , m_services(services)
    , m_settings(services.settings())
    , m_sizing(market ? int(market->runners().size()) : 0)
{
    const QSizeF size = m_sizing.openSize(m_settings.settings(), maxOpenWidth());
    window()->resize(qRound(size.width()), qRound(size.height()));
    // Connected before the first market starts opening, so that the first selection is not missed.
    m_selectedHook = connect(events(), &EventLadderViewModel::selectedChanged, this,
                             [this] { trackColumns(events()->selected()); });
    connect(this, &AppWindow::closed, this, &LadderWindow::onClosed);
    detach(events()->openAsync(std::move(market), std::move(ladder)), u"LadderWindow::open"_s,
           services.logger());
}

LadderWindow::~LadderWindow() = default;

QUrl LadderWindow::qmlFile()
{
    return qmlUrl(u"windows/ladder/LadderWindow");
}

void LadderWindow::registerIn(WindowManager& windows, QQmlEngine& engine, AppServices& services)
{
    // The factory keeps references to the engine and the services, so both must outlive its last
    // use.
    windows.factories().ladder = [&engine, &services](StockMarketPtr market,
                                                      std::shared_ptr<const StockLadder> ladder)
        -> std::unique_ptr<LadderWindowBase> {
        return std::make_unique<LadderWindow>(engine, services, std::move(market),
                                              std::move(ladder));
    };
}

EventLadderViewModel* LadderWindow::events() const
{
    // The unchecked cast holds because the constructor hands the base class the model made by
    // eventsOf.
    return static_cast<EventLadderViewModel*>(viewModel());
}

void LadderWindow::openMarket(StockMarketPtr market, std::shared_ptr<const StockLadder> ladder)
{
    if (isClosed())
        return;
    detach(events()->openAsync(std::move(market), std::move(ladder)), u"LadderWindow::open"_s,
           m_services.logger());
}

std::optional<LadderPick> LadderWindow::pick() const
{
    const LadderViewModel* tab = events()->selected();
    if (!tab || !tab->market())
        return std::nullopt;
    const StockMarketPtr& market = tab->market();
    const QList<StockRunnerPtr>& runners = market->runners();
    // Columns are tried left to right: with runners A, B, C and columns C, A on screen, the pick
    // is C. The first runner is the fallback when no column matches.
    for (const OutcomeLadderColumn* column : tab->columns()) {
        for (const StockRunnerPtr& runner : runners) {
            if (runner && runner->id == column->runnerId())
                return LadderPick{market, runner};
        }
    }
    if (runners.isEmpty())
        return std::nullopt;
    return LadderPick{market, runners.first()};
}

double LadderWindow::maxOpenWidth() const
{
    QScreen* screen = window()->screen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return LadderSizing::maxOpenWidth(std::nullopt);
    return LadderSizing::maxOpenWidth(WindowPlacement::workAreaOf(*screen));
}

void LadderWindow::trackColumns(LadderViewModel* tab)
{
    // Selecting the tracked tab again keeps its hooks and does not run the sizing a second time.
    if (tab == m_tracked)
        return;
    for (const QMetaObject::Connection& hook : std::as_const(m_columnHooks))
        disconnect(hook);
    m_columnHooks.clear();
    m_tracked = tab;
    if (!tab)
        return;
    QAbstractItemModel* columns = tab->columnsModel();
    const auto changed = [this] { onColumnsChanged(); };
    // These three signals cover changes in the number of rows, which is all the sizing takes from
    // the model.
    m_columnHooks = {connect(columns, &QAbstractItemModel::rowsInserted, this, changed),
                     connect(columns, &QAbstractItemModel::rowsRemoved, this, changed),
                     connect(columns, &QAbstractItemModel::modelReset, this, changed)};
    const int runners = tab->market() ? int(tab->market()->runners().size()) : 0;
    apply(m_sizing.track(runners, columns->rowCount(), windowNow(), m_settings.settings()));
}

void LadderWindow::onColumnsChanged()
{
    // Without a tracked tab the sizing's own count is passed back, so the count stays as it was.
    const int count = m_tracked ? m_tracked->columnsModel()->rowCount() : m_sizing.currentCount();
    apply(m_sizing.columnsChanged(count, windowNow(), m_settings.settings()));
}

void LadderWindow::apply(const LadderSizing::Step& step)
{
    if (step.remembered)
        m_settings.save();
    if (step.width)
        window()->setWidth(qRound(*step.width));
}

LadderSizing::Window LadderWindow::windowNow() const
{
    // Any one of these states clears the normal flag, so a maximized window's dimensions are not
    // presented to the sizing as its normal size.
    const Qt::WindowStates notNormal =
        Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen;
    return {double(window()->width()), double(window()->height()), !(state() & notNormal),
            maxOpenWidth()};
}

void LadderWindow::onClosed()
{
    if (m_sizing.remember(windowNow(), m_settings.settings()))
        m_settings.save();
    // Both this hook and the column hooks go before closeAll, because tabs closing could otherwise
    // change the selection or the columns and resize a window that is already closed.
    disconnect(m_selectedHook);
    trackColumns(nullptr);
    events()->closeAll();
}

} // namespace vexlane
