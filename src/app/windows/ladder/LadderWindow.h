#pragma once

#include <memory>
#include <optional>

#include <QList>
#include <QMetaObject>
#include <QPointer>
#include <QUrl>

#include "app/windows/LadderWindowBase.h"
#include "app/windows/ladder/LadderSizing.h"
#include "stock/StockLadder.h"
#include "stock/StockMarket.h"

class QQmlEngine;

namespace vexlane {

class AppServices;
class EventLadderViewModel;
class ISettingManager;
class LadderViewModel;
class WindowManager;

/// The ladder window of one event: a tab per market of the event opened in it, each tab
/// made through the service container with this window's toasts as its toast host. The
/// window follows the selected tab's columns and fits its width to them (LadderSizing),
/// remembering the width of one column and its height in the settings while it is in its
/// normal state. Its first market starts opening as soon as the window is made; closing
/// it remembers the size and closes every tab's market model. UI thread only.
class LadderWindow : public LadderWindowBase {
    Q_OBJECT

public:
    /// A new window for `market`'s event with its preloaded tick `ladder` (null: none), in
    /// `engine` on `services`; not yet shown.
    LadderWindow(QQmlEngine& engine, AppServices& services, StockMarketPtr market,
                 std::shared_ptr<const StockLadder> ladder);
    ~LadderWindow() override;

    /// The window's QML file.
    static QUrl qmlFile();
    /// Makes `windows` open ladder windows in `engine` with `services`.
    static void registerIn(WindowManager& windows, QQmlEngine& engine, AppServices& services);

    /// Opens `market` as a tab, or selects its tab; returns at once.
    void openMarket(StockMarketPtr market, std::shared_ptr<const StockLadder> ladder) override;
    /// The selected tab's market with the runner of its first column found in the market,
    /// else the market's first runner; none without a tab or without runners.
    std::optional<LadderPick> pick() const override;

    EventLadderViewModel* events() const;
    const LadderSizing& sizing() const { return m_sizing; }
    /// The widest the window may open: its screen's working width in units; no limit
    /// without a screen.
    double maxOpenWidth() const;

private:
    void trackColumns(LadderViewModel* tab);
    void onColumnsChanged();
    /// Applies what a sizing step asks: the width, and a save of remembered sizes.
    void apply(const LadderSizing::Step& step);
    LadderSizing::Window windowNow() const;
    void onClosed();

    AppServices& m_services;
    ISettingManager& m_settings;
    LadderSizing m_sizing;
    QPointer<LadderViewModel> m_tracked;
    QList<QMetaObject::Connection> m_columnHooks;
    QMetaObject::Connection m_selectedHook;
};

} // namespace vexlane
