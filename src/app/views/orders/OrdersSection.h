#pragma once

#include <memory>

#include <QAbstractItemModel>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimeZone>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include "app/mvvm/AsyncCommand.h"
#include "app/services/IPortfolioService.h"
#include "app/views/markets/TreeListModel.h"
#include "app/views/orders/IOrdersSection.h"
#include "app/views/orders/OrdersRow.h"
#include "base/Logger.h"

namespace vexlane {

class IMarketOpener;
class INotificationShow;

/// What the sections of the Orders tab share: a tree of rows over one part of the portfolio,
/// rebuilt at the end of every read of that part while the section is shown, a search over
/// the rows' titles, the busy flag of the reads asked for on the user's behalf, the report
/// of their failures, and opening a row's market. UI thread only.
class OrdersSection : public QObject, public IOrdersSection {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the Orders tab")
    /// The rows shown, as a flattened tree (roles `node` and `depth`).
    Q_PROPERTY(QAbstractItemModel* items READ items CONSTANT)
    /// Filters the rows by title at once; never saved.
    Q_PROPERTY(QString search READ search WRITE setSearch NOTIFY searchChanged)
    /// The search box is shown; hiding it clears the search.
    Q_PROPERTY(bool showSearch READ showSearch WRITE setShowSearch NOTIFY showSearchChanged)
    /// A read asked for on the user's behalf is running.
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY isLoadingChanged)
    /// Nothing is loading and no row is shown: the view shows the empty text.
    Q_PROPERTY(bool isEmpty READ isEmpty NOTIFY isEmptyChanged)
    /// Says that the last read of the part failed (the rows are those of the read before);
    /// empty once a read ends well.
    Q_PROPERTY(QString readFailure READ readFailure NOTIFY readFailureChanged)
    /// Re-reads the part on the user's behalf; cannot start again while it runs.
    Q_PROPERTY(vexlane::AsyncCommand* reloadCommand READ reloadCommand CONSTANT)

public:
    ~OrdersSection() override;

    TreeListModel* items() const { return m_items.get(); }
    /// The rows shown at the top level, in order.
    const QList<TreeNode*>& shown() const { return m_root->childNodes(); }
    const QString& search() const { return m_search; }
    void setSearch(const QString& search);
    bool showSearch() const { return m_showSearch; }
    void setShowSearch(bool showSearch) override;
    bool isLoading() const { return m_isLoading; }
    bool isEmpty() const { return !m_isLoading && m_root->childCount() == 0; }
    AsyncCommand* reloadCommand() const { return m_reloadCommand; }
    const QString& readFailure() const { return m_readFailure; }
    void reload() override;

    /// The view was shown: listens to the portfolio (once, however often it is called),
    /// rebuilds the rows from what it holds, and reads the part when it holds nothing.
    Q_INVOKABLE void attach();
    /// The view was hidden: stops listening; the rows and the search stay.
    Q_INVOKABLE void detach();
    /// Opens `row`'s market in its ladder window (`ladder`) or its depth-grid window;
    /// nothing for a node that is no row (a line under a row) or a row without a market id.
    Q_INVOKABLE void open(QObject* row, bool ladder);

    /// attach() as a task that ends with the read it starts, if any.
    QCoro::Task<void> onAttachedAsync();
    /// open() as a task.
    QCoro::Task<void> openAsync(QString marketId, bool ladder);

Q_SIGNALS:
    void searchChanged();
    void showSearchChanged();
    void isLoadingChanged();
    void isEmptyChanged();
    void readFailureChanged();

protected:
    /// `failureLog` names a failed read of `part` in the log; the toast's title and the line
    /// come from the string files.
    OrdersSection(PortfolioPart part, QString failureLog, IPortfolioService& portfolio,
                  IMarketOpener& opener, Logger logger, INotificationShow* toasts, QTimeZone zone,
                  QObject* parent);

    /// Rebuilds the rows from what the portfolio holds of the part.
    virtual void build() = 0;
    /// A read of the part ended well while the section listens; rebuilds by default.
    virtual void readEnded() { build(); }
    /// Brings the shown rows in line with the search.
    virtual void apply() = 0;
    /// Whether the portfolio holds nothing of the part (attaching then reads it).
    virtual bool holdsNothing() const = 0;

    /// Logs a failed read with `message` instead of the one given at construction.
    void setFailureLog(QString message) { m_failureLog = std::move(message); }
    /// The trimmed search is empty or found in `title`, ignoring case.
    bool matches(const QString& title) const;
    /// The node the shown rows hang under.
    TreeNode& root() const { return *m_root; }
    /// Raise after the shown rows changed.
    void shownChanged();
    /// Deletes rows that have left the tree once the views have let go of them (a view
    /// keeps a removed row's delegate for a while, which must never see the row go). The
    /// rows left shown keep their delegates, and the view its place.
    void dropRows(const QList<TreeNode*>& rows);
    /// The toast host; null once a host that is a QObject has gone.
    INotificationShow* toasts() const;
    IPortfolioService& portfolio() const { return m_portfolio; }
    const Logger& logger() const { return m_logger; }
    const QTimeZone& zone() const { return m_zone; }

private:
    void onPortfolioChanged(const PortfolioChange& change);
    void setIsLoading(bool isLoading);
    void setReadFailure(const QString& failure);

    PortfolioPart m_part;
    QString m_failureLog;
    QString m_readFailure;
    IPortfolioService& m_portfolio;
    IMarketOpener& m_opener;
    Logger m_logger;
    INotificationShow* m_toasts;
    QPointer<QObject> m_toastsObject; // set when the toast host is a QObject that may go
    bool m_toastsGuarded = false;
    QTimeZone m_zone;

    std::unique_ptr<TreeNode> m_root;
    std::unique_ptr<TreeListModel> m_items;
    AsyncCommand* m_reloadCommand = nullptr;
    QMetaObject::Connection m_portfolioHook;
    QString m_search;
    bool m_showSearch = false;
    bool m_isLoading = false;
    bool m_wasEmpty = true;
};

} // namespace vexlane
