/*
 * Joins the connection view model and the exchange tabs into one window and decides where it
 * opens. assemble() hands the tabs to the view model as a child object and passes both to the
 * private constructor, which gives them to AppWindow with the QML file and then places the window.
 * Placement centres first and afterwards moves to a stored screen if there is one; onClosed()
 * writes that screen's index back. The static functions name the QML files and fonts the window
 * needs, so they can be used before a window exists.
 */
#include "app/windows/connection/ConnectionWindow.h"

#include <QGuiApplication>
#include <QQuickWindow>

#include "app/QmlPaths.h"
#include "app/services/AppServices.h"
#include "app/settings/ISettingManager.h"
#include "app/settings/WindowStateManager.h"
#include "app/windows/connection/ConnectionPlacement.h"
#include "app/windows/connection/ConnectionViewModel.h"
#include "app/windows/connection/StockTabsModel.h"
#include "themes/ThemeRegistry.h"

namespace vexlane {

using namespace Qt::StringLiterals;

// Carries the prepared arguments to the private constructor: the base class takes the view model
// and the QML properties in its own initialiser, before a member of this class could hold them.
struct ConnectionWindow::Parts {
    std::unique_ptr<QObject> viewModel;
    StockTabsModel* tabs = nullptr;
    QVariantMap properties;
};

ConnectionWindow::Parts ConnectionWindow::assemble(std::unique_ptr<ConnectionViewModel> viewModel,
                                                   std::unique_ptr<StockTabsModel> tabs)
{
    Parts parts;
    // The raw pointer is taken first because the next step releases the unique_ptr; from then on
    // the view model owns the tabs and this pointer only refers to them.
    parts.tabs = tabs.get();
    // The view model goes after the window whose bindings read the tabs and their cards.
    tabs.release()->setParent(viewModel.get());
    parts.properties.insert(u"tabs"_s, QVariant::fromValue<QObject*>(parts.tabs));
    parts.viewModel = std::move(viewModel);
    return parts;
}

ConnectionWindow::ConnectionWindow(QQmlEngine& engine,
                                   std::unique_ptr<ConnectionViewModel> viewModel,
                                   std::unique_ptr<StockTabsModel> tabs, QObject* parent)
    : ConnectionWindow(engine, assemble(std::move(viewModel), std::move(tabs)), parent)
{
}

ConnectionWindow::ConnectionWindow(QQmlEngine& engine, Parts parts, QObject* parent)
    : AppWindow(engine, qmlFile(), std::move(parts.viewModel), Toasts::Shown, parts.properties,
                parent),
      m_tabs(parts.tabs)
{
    ConnectionPlacement::centreOnPrimary(*window());
    // Runs after the centring above, so an empty result simply leaves the window in the middle of
    // the primary screen.
    const std::optional<qint32> screen = ConnectionPlacement::storedScreen(
        WindowStateManager::restore(kStateName.toString()), QGuiApplication::screens().size());
    if (screen)
        positionOnScreen(*screen);
    connect(this, &AppWindow::closed, this, &ConnectionWindow::onClosed);
}

ConnectionWindow::~ConnectionWindow() = default;

std::unique_ptr<ConnectionWindow> ConnectionWindow::create(QQmlEngine& engine,
                                                           AppServices& services)
{
    auto tabs = std::make_unique<StockTabsModel>(services.settings(), StockCatalog::all(),
                                                 StockTabsModel::cardsOf(services));
    return std::make_unique<ConnectionWindow>(engine, services.create<ConnectionViewModel>(),
                                              std::move(tabs));
}

QUrl ConnectionWindow::qmlFile()
{
    return qmlUrl(u"windows/connection/ConnectionWindow");
}

QList<QFont> ConnectionWindow::textFonts()
{
    const ThemeRegistry& theme = ThemeRegistry::instance();
    // Starts from the application's font and changes only size and weight, so the family stays the
    // program's. Sizes are rounded to whole pixels: a theme number of 13.6 gives 14.
    const auto font = [&theme](QStringView size, QFont::Weight weight) {
        QFont made = QGuiApplication::font();
        made.setPixelSize(qRound(theme.number(size)));
        made.setWeight(weight);
        return made;
    };
    return {
        font(u"FontSizeNormal", QFont::Normal),      // text blocks, boxes, buttons
        font(u"FontSizeNormal", QFont::DemiBold),    // Login
        font(u"FontSizeSmall", QFont::Normal),       // links, remember, small notes
        font(u"FontSizeMedium", QFont::Normal),      // the Betfair card's boxes
        font(u"SemiFontSizeHeader5", QFont::Bold),   // exchange tabs
        font(u"SemiFontSizeHeader3", QFont::Normal), // welcome
        font(u"SemiFontSizeHeader2", QFont::Bold),   // the exchange's name
    };
}

// Asks the same openingTab() as the tabs model, so the file named here is the card that will
// really show. A stored exchange that the catalogue lacks falls to the default branch, Polymarket.
QUrl ConnectionWindow::openingCardFile(ISettingManager& settings)
{
    // The files the exchange tabs' loaders read for each card.
    switch (StockTabsModel::openingTab(settings.settings().lastStock, StockCatalog::all())) {
    case StockType::Betfair:
        return qmlUrl(u"windows/connection/BetfairView");
    case StockType::BetDex:
        return qmlUrl(u"windows/connection/BetDexView");
    default:
        return qmlUrl(u"windows/connection/PolymarketView");
    }
}

ConnectionViewModel* ConnectionWindow::connectionViewModel() const
{
    // Gives null if the base holds no view model or one of another type.
    return qobject_cast<ConnectionViewModel*>(viewModel());
}

void ConnectionWindow::positionOnScreen(qint32 index)
{
    ConnectionPlacement::placeOnScreen(*window(), index);
}

void ConnectionWindow::onClosed()
{
    WindowSettings record;
    // Only the screen index is filled in; the record's other fields keep their defaults.
    record.screenIndex = ConnectionPlacement::screenIndexOf(*window());
    WindowStateManager::save(state(), kStateName.toString(), record);
}

} // namespace vexlane
