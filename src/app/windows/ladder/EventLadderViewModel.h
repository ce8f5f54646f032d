#pragma once

#include <functional>
#include <memory>

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include "app/mvvm/ObjectListModel.h"
#include "app/mvvm/RelayCommand.h"
#include "app/windows/ladder/LadderViewModel.h"
#include "stock/StockLadder.h"
#include "stock/StockMarket.h"

namespace vexlane {

/// A row of a ladder window's tabs: the tab's model (owned by the event model).
struct LadderTabRow {
    LadderViewModel* tab = nullptr;
    static QList<ListRole<LadderTabRow>> listRoles();
};

/// The tabs of one ladder window: every market of one event that the user opened there,
/// each a ladder model of its own. Opening a market that has a tab selects it; a new one
/// gets a tab that is selected at once and attaches while it shows. The last tab is never
/// closed (the window closes instead). Owns its tabs. UI thread only.
class EventLadderViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the ladder window")
    /// The first market's event name, else its name, else its id; fixed.
    Q_PROPERTY(QString title READ title CONSTANT)
    /// The open tabs in the order they were opened (role `tab`).
    Q_PROPERTY(QAbstractItemModel* tabs READ tabsModel CONSTANT)
    /// The tab shown; null when none.
    Q_PROPERTY(
        vexlane::LadderViewModel* selected READ selected WRITE setSelected NOTIFY selectedChanged)
    /// More than one tab is open.
    Q_PROPERTY(bool canCloseTab READ canCloseTab NOTIFY canCloseTabChanged)
    /// Runs closeTab with the tab given as parameter; always executable.
    Q_PROPERTY(vexlane::RelayCommand* closeTabCommand READ closeTabCommand CONSTANT)

public:
    /// Makes the model of a new tab for a market; the window's factory asks the service
    /// container, with the window as the tab's toast host.
    using Factory = std::function<std::unique_ptr<LadderViewModel>(StockMarketPtr market)>;

    /// The tabs of the window opened for `market` (not opened here); without a factory no
    /// tab is ever made.
    explicit EventLadderViewModel(const StockMarketPtr& market, Factory factory = {},
                                  QObject* parent = nullptr);
    ~EventLadderViewModel() override;

    const QString& title() const { return m_title; }
    QAbstractItemModel* tabsModel() { return &m_tabs; }
    QList<LadderViewModel*> tabs() const;
    LadderViewModel* selected() const { return m_selected; }
    void setSelected(LadderViewModel* tab);
    bool canCloseTab() const { return m_tabs.count() > 1; }
    RelayCommand* closeTabCommand();

    /// Selects the tab of `market` when there is one (`ladder` is then ignored); else makes
    /// a tab through the factory with `ladder` (may be null) as its preloaded tick ladder,
    /// selects it and attaches it. Ends when the attach ends; an attach that fails is logged
    /// and shown as an error toast of the tab, which stays open, and is not rethrown. A
    /// factory that throws adds no tab and fails the task.
    QCoro::Task<void> openAsync(StockMarketPtr market, std::shared_ptr<const StockLadder> ladder);
    /// Closes a tab and removes it; the first tab is selected when it was the selected one.
    /// Nothing for null, a tab not in the list, or the last tab.
    Q_INVOKABLE void closeTab(vexlane::LadderViewModel* tab);
    /// Closes every tab, leaving the list and the selection as they are; when the window
    /// goes.
    void closeAll();

Q_SIGNALS:
    void selectedChanged();
    void canCloseTabChanged();

private:
    QString m_title;
    Factory m_factory;
    ObjectListModel<LadderTabRow> m_tabs;
    QPointer<LadderViewModel> m_selected;
    RelayCommand* m_closeTabCommand = nullptr;
};

} // namespace vexlane
