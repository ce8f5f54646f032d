#pragma once

#include <array>
#include <functional>
#include <memory>
#include <type_traits>

#include <QMetaObject>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include "app/services/IPortfolioService.h"
#include "app/views/orders/HistoryViewModel.h"
#include "app/views/orders/OpenOrdersViewModel.h"
#include "app/views/orders/PositionsViewModel.h"

namespace vexlane {

class AppServices;
class INotificationShow;
class IOrdersSection;

/// The Orders tab: the counts of its three sections (positions, open orders, today's
/// trades), which section is shown, and the header's search toggle and reload button. A
/// section's model is made the first time the section is shown and kept for the tab's
/// life, so it keeps its rows and its search while another section is shown. The counts
/// follow the portfolio only while the tab is attached. UI thread only.
class OrdersViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made with its page through the service container")
    /// The number of positions; empty for none.
    Q_PROPERTY(QString positionsCount READ positionsCount NOTIFY positionsCountChanged)
    /// The number of open orders; empty for none.
    Q_PROPERTY(QString openCount READ openCount NOTIFY openCountChanged)
    /// The number of today's trades; empty for none.
    Q_PROPERTY(QString historyCount READ historyCount NOTIFY historyCountChanged)
    /// The section shown: 0 positions, 1 open orders, 2 history.
    Q_PROPERTY(int section READ section WRITE setSection NOTIFY sectionChanged)
    /// The header's search toggle; the shown section's search box follows it.
    Q_PROPERTY(bool showSearch READ showSearch WRITE setShowSearch NOTIFY showSearchChanged)
    /// The positions section's model (made at once).
    Q_PROPERTY(vexlane::PositionsViewModel* positions READ positions NOTIFY sectionsChanged)
    /// The open orders section's model; null until the section is first shown.
    Q_PROPERTY(vexlane::OpenOrdersViewModel* openOrders READ openOrders NOTIFY sectionsChanged)
    /// The history section's model; null until the section is first shown.
    Q_PROPERTY(vexlane::HistoryViewModel* history READ history NOTIFY sectionsChanged)

public:
    enum Section { Positions = 0, Open = 1, History = 2 };
    Q_ENUM(Section)

    /// Makes a section's model: a QObject that is also an IOrdersSection.
    using SectionMaker = std::function<std::unique_ptr<QObject>()>;
    using SectionMakers = std::array<SectionMaker, 3>;

    /// `portfolio` must outlive the view model; `makers` make the sections' models, in the
    /// order of Section (an empty maker: the section has no model). The positions section
    /// is made now.
    OrdersViewModel(IPortfolioService& portfolio, SectionMakers makers, QObject* parent = nullptr);
    ~OrdersViewModel() override;

    const QString& positionsCount() const { return m_counts[0]; }
    const QString& openCount() const { return m_counts[1]; }
    const QString& historyCount() const { return m_counts[2]; }
    int section() const { return m_section; }
    /// Shows `section` (any other number than 1 and 2 shows the positions), making its
    /// model on first use and handing it the search toggle's state.
    void setSection(int section);
    bool showSearch() const { return m_showSearch; }
    /// Stores the toggle and tells the shown section only; the others hear of it when next
    /// shown.
    void setShowSearch(bool showSearch);

    PositionsViewModel* positions() const;
    OpenOrdersViewModel* openOrders() const;
    HistoryViewModel* history() const;
    /// The shown section's model; null when it has none.
    IOrdersSection* active() const;

    /// The tab was shown: follows the portfolio's counts (once, however often it is
    /// called) and writes all three now.
    Q_INVOKABLE void attach();
    /// The tab was hidden: the counts keep their texts.
    Q_INVOKABLE void detach();
    /// Reloads the shown section; nothing when it has no model.
    Q_INVOKABLE void reload();

Q_SIGNALS:
    void positionsCountChanged();
    void openCountChanged();
    void historyCountChanged();
    void sectionChanged();
    void showSearchChanged();
    void sectionsChanged();

private:
    /// Makes the model of `section` when it has none yet.
    IOrdersSection* sectionAt(int section);
    void showCount(PortfolioPart part);

    IPortfolioService& m_portfolio;
    SectionMakers m_makers;
    std::array<std::unique_ptr<QObject>, 3> m_models;
    std::array<QString, 3> m_counts;
    QMetaObject::Connection m_portfolioHook;
    int m_section = Positions;
    bool m_showSearch = false;
};

/// The page's view model, made with the container's services; `toasts` is the page's relay,
/// which every section reports to.
std::unique_ptr<OrdersViewModel> makeViewModel(AppServices& services,
                                               std::type_identity<OrdersViewModel>,
                                               INotificationShow* toasts);

} // namespace vexlane
