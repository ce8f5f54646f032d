#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QString>

#include <QCoro/QCoroTask>

#include "api/StockType.h"
#include "app/settings/WindowSettings.h"
#include "app/windows/AppWindow.h"
#include "app/windows/WindowPlacement.h"

class QQmlEngine;

namespace vexlane {

class AppServices;
class MainViewModel;
class WindowManager;

/// The window the user works from while an exchange session is active: the main view in a
/// window titled with the program's version and the exchange, as high as its screen's
/// working area, as wide as it was left last time. Ctrl+F5 opens the API statistics window.
/// Closing it asks first and a yes ends the program; going back to the connection window
/// closes it without asking (closeWithoutAsking()). When it has closed, its width is saved
/// (in the normal state only) and its view model closed. UI thread only.
class MainWindow : public AppWindow {
    Q_OBJECT

public:
    /// What the window asks of the rest of the program.
    struct Hooks {
        /// The yes/no question before closing, modal to the window; true for yes.
        std::function<QCoro::Task<bool>(AppWindow& owner, QString title, QString body)> ask;
        /// Ends the program (after a yes to the close question).
        std::function<void()> exit;
        /// Opens the API statistics window or brings it to the front.
        std::function<void()> openApiStats;
    };

    /// The window under the name "MainWindow" in the window-state files.
    static constexpr QStringView kStateName = u"MainWindow";
    /// The least (and the default) width.
    static constexpr int kMinWidth = 300;

    /// A window in `engine` over `viewModel`, for an exchange of `kind`, placed on the screen
    /// of `screenIndex` (the first screen when there is no such screen), not yet shown.
    MainWindow(QQmlEngine& engine, std::unique_ptr<MainViewModel> viewModel,
               std::optional<StockType> kind, qint32 screenIndex, Hooks hooks,
               QObject* parent = nullptr);
    ~MainWindow() override;

    /// A window over the services of `services`, with `windows` doing what the window and its
    /// view ask for.
    static std::unique_ptr<MainWindow> create(QQmlEngine& engine, AppServices& services,
                                              WindowManager& windows, qint32 screenIndex);
    /// Makes `windows` open this window, in `engine` over `services`, after each login.
    static void registerIn(WindowManager& windows, QQmlEngine& engine, AppServices& services);

    MainViewModel* mainViewModel() const { return m_viewModel; }
    /// Whether the user said yes to the close question.
    bool exitConfirmed() const { return m_exitConfirmed; }

    /// Moves the window to the top of its screen's working area and makes its frame exactly
    /// as high as that area; the width stays. Runs once the window is first shown.
    void fitToWorkArea();

    /// "Vexlane v." + `version` + " — " + the exchange's display name.
    static QString titleFor(const QString& version, std::optional<StockType> kind);
    /// `index` when it names one of `count` screens other than the first; else 0.
    static qint32 screenFor(qint32 index, qsizetype count);
    /// The client height that fills `area` before the frame is known: its height in
    /// device-independent units.
    static double workHeight(const WindowPlacement::WorkArea& area);
    /// The client height that makes a frame `frameHeight` high around a client
    /// `clientHeight` high fill `area`.
    static double fittedHeight(const WindowPlacement::WorkArea& area, double frameHeight,
                               double clientHeight);
    /// The width to open with: the saved width when above 0, else kMinWidth; no wider than
    /// `availableWidth` and never below kMinWidth.
    static int widthFor(const std::optional<WindowSettings>& saved, double availableWidth);
    /// Whether a key press opens the statistics window: F5 with Control and no other
    /// modifier.
    static bool isStatsGesture(int key, Qt::KeyboardModifiers modifiers);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void place(qint32 screenIndex);
    QCoro::Task<bool> askToClose();
    void onClosed();

    Hooks m_hooks;
    MainViewModel* m_viewModel = nullptr;
    bool m_exitConfirmed = false;
    bool m_fitted = false;
};

} // namespace vexlane
