/*
 * Builds the main window around its view model, fits it to a screen, and handles its closing.
 * registerIn() leaves a factory with the WindowManager; that factory calls create(), which wires
 * the manager into the view model's actions and the window's hooks. The constructor gives a first
 * size and position, and the first expose event corrects the height once the frame can be
 * measured. On closing, askToClose() records a yes in m_exitConfirmed, and onClosed() reads it
 * after saving the width and closing the view model.
 */
#include "app/windows/main/MainWindow.h"

#include <algorithm>
#include <cmath>

#include <QGuiApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QQuickWindow>
#include <QScreen>

#include "app/AppInfo.h"
#include "app/AppLifecycle.h"
#include "app/MakerAddresses.h"
#include "app/QmlPaths.h"
#include "app/localization/Loc.h"
#include "app/services/AppServices.h"
#include "app/settings/WindowStateManager.h"
#include "app/windows/CommunityLink.h"
#include "app/windows/ConfirmDialog.h"
#include "app/windows/WindowManager.h"
#include "app/windows/main/MainViewModel.h"
#include "app/windows/main/StockBrand.h"

namespace vexlane {

using namespace Qt::StringLiterals;

MainWindow::MainWindow(QQmlEngine& engine, std::unique_ptr<MainViewModel> viewModel,
                       std::optional<StockType> kind, qint32 screenIndex, Hooks hooks,
                       QObject* parent)
    : AppWindow(engine, qmlUrl(u"windows/main/MainWindow"), std::move(viewModel), Toasts::Shown, {},
                parent),
      m_hooks(std::move(hooks))
{
    // The base class has taken over the view model by now, so the typed pointer is fetched back
    // from it and does not own anything.
    m_viewModel = qobject_cast<MainViewModel*>(AppWindow::viewModel());
    window()->setTitle(titleFor(AppInfo::version(), kind));
    place(screenIndex);
    setCloseQuestion([this] { return askToClose(); });
    connect(this, &AppWindow::closed, this, &MainWindow::onClosed);
}

MainWindow::~MainWindow() = default;

// The lambdas keep a reference to `windows`, so the manager must outlive the window and its view
// model. An address that is absent here makes hasChatLink or hasCommunityLink false.
std::unique_ptr<MainWindow> MainWindow::create(QQmlEngine& engine, AppServices& services,
                                               WindowManager& windows, qint32 screenIndex)
{
    MainViewModel::Actions actions;
    actions.backToConnection = [&windows] { windows.backToConnection(); };
    actions.openDocks = [&windows] { windows.openDocksWindow(); };
    actions.openSettings = [&windows] { return windows.openSettingsAsync(); };
    actions.setTheme = &WindowManager::setTheme;
    actions.openLink = [](const QString& address) { CommunityLink::open(address); };
    actions.chatUrl = MakerAddresses::chatUrl();
    actions.communityUrl = MakerAddresses::communityUrl();

    Hooks hooks;
    hooks.ask = [](AppWindow& owner, QString title, QString body) {
        return ConfirmDialog::askAsync(owner, std::move(title), std::move(body));
    };
    hooks.exit = [] { AppLifecycle::instance().exit(); };
    hooks.openApiStats = [&windows] { windows.openApiStatsWindow(); };
    return std::make_unique<MainWindow>(engine, services.create<MainViewModel>(std::move(actions)),
                                        services.session().currentType(), screenIndex,
                                        std::move(hooks));
}

void MainWindow::registerIn(WindowManager& windows, QQmlEngine& engine, AppServices& services)
{
    // The factory runs later, whenever a main window is wanted, so all three captured objects must
    // still exist then.
    windows.factories().main = [&windows, &engine, &services](qint32 screenIndex) {
        return std::unique_ptr<AppWindow>(create(engine, services, windows, screenIndex));
    };
}

// Version "1.4" gives "Vexlane v.1.4", a spaced dash and the exchange's brand name.
QString MainWindow::titleFor(const QString& version, std::optional<StockType> kind)
{
    return u"Vexlane v."_s + version + u" \u2014 "_s + StockBrand::name(kind);
}

// An index that does not fit falls back to the first screen: with two screens 1 stays 1, while 2
// and -1 become 0. The caller must make sure there is at least one screen.
qint32 MainWindow::screenFor(qint32 index, qsizetype count)
{
    return index > 0 && index < count ? index : 0;
}

// Dividing by the scaling gives the units that resize() takes: a height of 1560 at scaling 1.5 is
// 1040.
double MainWindow::workHeight(const WindowPlacement::WorkArea& area)
{
    return area.height / area.scaling;
}

// resize() sets the client area without the frame, so the frame's share is taken off first. With a
// work height of 1040, a frame of 1031 and a client of 1000, the result is 1009.
double MainWindow::fittedHeight(const WindowPlacement::WorkArea& area, double frameHeight,
                                double clientHeight)
{
    return workHeight(area) - (frameHeight - clientHeight);
}

int MainWindow::widthFor(const std::optional<WindowSettings>& saved, double availableWidth)
{
    // A missing, zero or negative saved width counts as none.
    int width = saved && saved->width && *saved->width > 0 ? *saved->width : kMinWidth;
    // A width saved on a wider screen would push the window past this one's edge.
    if (availableWidth > 0 && width > availableWidth)
        width = static_cast<int>(availableWidth);
    // The minimum is applied last, so it wins even on a screen narrower than kMinWidth.
    return std::max(width, kMinWidth);
}

// Only the four chord modifiers are compared, so Ctrl+Shift+F5 does not match, while a flag such
// as the keypad one is ignored.
bool MainWindow::isStatsGesture(int key, Qt::KeyboardModifiers modifiers)
{
    constexpr Qt::KeyboardModifiers kChord =
        Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;
    return key == Qt::Key_F5 && (modifiers & kChord) == Qt::ControlModifier;
}

// Uses the whole work height with nothing taken off for the frame; fitToWorkArea() does that
// later. With no screens the window keeps its size and position.
void MainWindow::place(qint32 screenIndex)
{
    const QList<QScreen*> screens = QGuiApplication::screens();
    if (screens.isEmpty())
        return;
    QScreen* screen = screens.at(screenFor(screenIndex, screens.size()));
    QQuickWindow* shown = window();
    shown->setScreen(screen);
    const WindowPlacement::WorkArea area = WindowPlacement::workAreaOf(*screen);
    const int width =
        widthFor(WindowStateManager::restore(kStateName.toString()), area.width / area.scaling);
    shown->resize(width, static_cast<int>(std::lround(workHeight(area))));
    shown->setFramePosition(screen->availableGeometry().topLeft());
}

void MainWindow::fitToWorkArea()
{
    QQuickWindow* shown = window();
    QScreen* screen = shown->screen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const WindowPlacement::WorkArea area = WindowPlacement::workAreaOf(*screen);
    const QRect frame = shown->frameGeometry();
    const double client = shown->height();
    // Without a valid frame the outer height equals the client height, so nothing is subtracted.
    const double outer = frame.isValid() ? frame.height() : client;
    shown->resize(shown->width(), static_cast<int>(std::lround(fittedHeight(area, outer, client))));
    shown->setFramePosition(screen->availableGeometry().topLeft());
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == window()) {
        if (event->type() == QEvent::KeyPress) {
            auto* key = static_cast<QKeyEvent*>(event);
            if (isStatsGesture(key->key(), key->modifiers())) {
                // The chord is consumed here, even when no hook is set, and does not reach the
                // window.
                key->accept();
                if (m_hooks.openApiStats)
                    m_hooks.openApiStats();
                return true;
            }
        } else if (event->type() == QEvent::Expose && !m_fitted && window()->isExposed()) {
            // Set before fitting, because the resize can bring further expose events. Fitting just
            // once also leaves later resizing by the user alone.
            m_fitted = true;
            fitToWorkArea();
        }
    }
    return AppWindow::eventFilter(watched, event);
}

// Without an ask hook the answer is no. The window may be gone by the time the user answers, so
// the member is written only if it still exists; the answer itself is returned either way.
QCoro::Task<bool> MainWindow::askToClose()
{
    if (!m_hooks.ask)
        co_return false;
    const QPointer<MainWindow> alive(this);
    QCoro::Task<bool> asking = m_hooks.ask(*this, Loc::instance().t(u"Main_Close_Title"_s),
                                           Loc::instance().t(u"Main_Close_Body"_s));
    const bool yes = co_await std::move(asking);
    if (yes && alive)
        m_exitConfirmed = true;
    co_return yes;
}

void MainWindow::onClosed()
{
    WindowSettings state;
    // Only the width is stored, since the height is worked out from the work area each time.
    state.width = window()->width();
    WindowStateManager::save(this->state(), kStateName.toString(), state);
    // The view model goes before the program ends: its close saves the settings.
    if (m_viewModel)
        m_viewModel->close();
    // A close that never got a yes from askToClose() leaves the program running.
    if (m_exitConfirmed && m_hooks.exit)
        m_hooks.exit();
}

} // namespace vexlane
