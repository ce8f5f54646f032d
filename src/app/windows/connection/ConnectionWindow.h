#pragma once

#include <memory>

#include <QFont>
#include <QList>
#include <QStringView>
#include <QUrl>

#include "app/windows/AppWindow.h"

class QQmlEngine;

namespace vexlane {

class AppServices;
class ConnectionViewModel;
class ISettingManager;
class StockTabsModel;

/// The program's start-up window: the connection view (theme, language, brand, version and
/// the exchange tabs with their login cards) in a 650 by 430 window that cannot be resized,
/// minimised or maximised, titled by `Connect_Title` in the current language, with the
/// themed icon and the toasts of its cards.
///
/// It opens centred on the primary screen, or on the screen it was last closed on when that
/// was another screen that still exists; closing it stores that screen's index (and nothing
/// else) under the name "ConnectionWindow". It lives for the whole run: hidden while the
/// main window is open, shown again on the way back. UI thread only.
class ConnectionWindow : public AppWindow {
    Q_OBJECT

public:
    /// The window under this name in the window-state files.
    static constexpr QStringView kStateName = u"ConnectionWindow";

    /// The window in `engine` over `viewModel` and `tabs` (which the view model then owns),
    /// placed, not yet shown.
    ConnectionWindow(QQmlEngine& engine, std::unique_ptr<ConnectionViewModel> viewModel,
                     std::unique_ptr<StockTabsModel> tabs, QObject* parent = nullptr);
    ~ConnectionWindow() override;

    /// The window over the container's services and the exchanges of this build.
    static std::unique_ptr<ConnectionWindow> create(QQmlEngine& engine, AppServices& services);

    /// The window's QML file.
    static QUrl qmlFile();
    /// The QML file of the login card the window opens with under `settings` (the exchange
    /// last picked, or the first of this build's).
    static QUrl openingCardFile(ISettingManager& settings);
    /// The fonts the window's texts are drawn in (the program's font in the theme's sizes and
    /// the weights the view uses), for each card it can open with. The start loads them while
    /// the window's files are read.
    static QList<QFont> textFonts();

    ConnectionViewModel* connectionViewModel() const;
    StockTabsModel* tabs() const { return m_tabs; }

    /// Centres the window on the working area of the screen of `index`; nothing when there
    /// is no such screen.
    void positionOnScreen(qint32 index);

private:
    struct Parts;
    ConnectionWindow(QQmlEngine& engine, Parts parts, QObject* parent);
    static Parts assemble(std::unique_ptr<ConnectionViewModel> viewModel,
                          std::unique_ptr<StockTabsModel> tabs);
    void onClosed();

    StockTabsModel* m_tabs = nullptr;
};

} // namespace vexlane
