/*
 * Builds the fake data and view models behind the Orders tab's Positions, Open and History
 * screens, and the interactions that run on the drawn window. A set-up fills an OrdersScreen's
 * FakeStock and icon table first, then calls makeHost(), which reads the portfolio and makes the
 * view model from what it finds. setupOf() then gives the page a plain pointer to that model and
 * moves the whole screen into the setup's owned list, so the fakes live as long as the setup.
 * Interactions receive just the window: they find items by name, except the failing read, which
 * reaches its screen through a file-level pointer left by its set-up.
 */
#include "OrdersScreens.h"

#include <memory>
#include <utility>

#include <QCoreApplication>
#include <QPainter>
#include <QQuickItem>
#include <QTest>

#include "app/services/AccountServiceFakes.h"
#include "app/services/AppServices.h"
#include "app/services/MarketCatalog.h"
#include "app/services/PortfolioService.h"
#include "app/services/StockSession.h"
#include "app/views/favourites/FavouriteFakes.h"
#include "app/views/orders/HistoryViewModel.h"
#include "app/views/orders/OrdersRecords.h"
#include "app/views/orders/OpenOrdersViewModel.h"
#include "app/views/orders/OrdersViewModel.h"
#include "app/views/orders/PositionsViewModel.h"
#include "base/async/Clock.h"
#include "common/QmlHarness.h"
#include "common/TestSupport.h"
#include "fakes/FakeStock.h"

namespace vexlane::screens {

namespace {

using namespace Qt::StringLiterals;
using test::at;
using test::dec;

/// The screen's own session (a FakeStock of its own, logged in and current) and services,
/// and the host's model, the model going first.
class OrdersScreen final : public QObject {
public:
    // The catalogue gets a function instead of an adapter, so it asks the fake session for the
    // current one at the time of each call. The clock and services are the caller's and must
    // outlive the screen.
    OrdersScreen(ScreenContext& context, AppServices& services)
        : stock(fake.activate(StockType::Polymarket)),
          portfolio(fake.session, settings, Logger(u"Screens.Portfolio"_s), context.clock,
                    QTimeZone::utc()),
          catalog([this] { return fake.session.current(); }, Logger(u"Screens.Catalog"_s)),
          m_clock(context.clock), m_services(services)
    {
    }
    // Declaration order alone would already destroy the model before the fakes above it; the
    // explicit reset keeps that true if the members are ever reordered.
    ~OrdersScreen() override { viewModel.reset(); }

    /// Reads the portfolio, then makes the host with its sections on this screen's
    /// portfolio, catalogue and icons.
    void makeHost()
    {
        // The reads come before the model is made, so its sections start from a filled portfolio.
        // Data put into the stock after this point would need another read to show.
        test::await(portfolio.readAsync(PortfolioPart::Positions));
        test::await(portfolio.readAsync(PortfolioPart::OpenOrders));
        test::await(portfolio.readAsync(PortfolioPart::Trades));
        // The makers capture `this` and run when OrdersViewModel calls them, so the screen must
        // stay at one address for as long as the model exists. Holding it in a unique_ptr ensures
        // that even when ownership moves.
        OrdersViewModel::SectionMakers makers = {
            [this]() -> std::unique_ptr<QObject> {
                // The balance is the one dependency taken from the shared services; session,
                // portfolio, opener, catalogue and icons are this screen's own.
                return std::make_unique<PositionsViewModel>(
                    fake.session, portfolio, opener, catalog, icons, m_services.balance(),
                    Logger(u"Screens.Positions"_s), nullptr, QTimeZone::utc());
            },
            [this]() -> std::unique_ptr<QObject> {
                return std::make_unique<OpenOrdersViewModel>(
                    fake.session, portfolio, opener, catalog, icons,
                    Logger(u"Screens.OpenOrders"_s), nullptr, QTimeZone::utc());
            },
            [this]() -> std::unique_ptr<QObject> {
                // Of the three sections only the history is given the clock, as its rows depend on
                // which day is today.
                return std::make_unique<HistoryViewModel>(portfolio, opener, catalog, icons,
                                                          Logger(u"Screens.History"_s), nullptr,
                                                          m_clock, QTimeZone::utc());
            },
        };
        viewModel = std::make_unique<OrdersViewModel>(portfolio, std::move(makers));
    }

    // Members are built in this order: `stock` is obtained from `fake`, and `portfolio` takes the
    // session and settings, so those must stay above it.
    test::FakeSession fake;
    fakes::FakeStock& stock;
    test::MemorySettings settings;
    PortfolioService portfolio;
    MarketCatalog catalog;
    test::TableOpener opener;
    test::TableIcons icons;
    std::unique_ptr<OrdersViewModel> viewModel;

private:
    FakeClock& m_clock;
    AppServices& m_services;
};

/// A 64 pixel market picture: a rounded square of `colour` with a lighter band.
QImage tile(QColor colour)
{
    QImage image(64, 64, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined pixels; clearing it keeps the four corners outside the rounded
    // square transparent.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    painter.drawRoundedRect(QRectF(0, 0, 64, 64), 10, 10);
    painter.setBrush(colour.lighter(160));
    // The band runs from y 40 to 50 over the full width. The bottom corners, with radius 10, begin
    // to curve at y 54, so the band does not stick out past the shape.
    painter.drawRect(QRectF(0, 40, 64, 10));
    return image;
}

// Adds the outcome to what test::position makes, since that helper takes no runner title. Value
// and profit are decimal text.
StockPositionPtr position(const QString& marketId, const QString& title, const QString& outcome,
                          const char* value, const char* pnl)
{
    StockPositionPtr p = test::position(marketId, title, value, pnl);
    p->runnerTitle = outcome;
    return p;
}

StockOrderPtr order(const QString& id, const QString& marketId, const QString& title,
                    const QString& outcome, StockSide side, const char* price, const char* size)
{
    StockOrderPtr o = test::order(id, marketId, title, side, price, size);
    o->runnerTitle = outcome;
    return o;
}

// A picture shows for the market when `iconUrl` is also a key of the screen's `icons.pictures`.
StockMarketPtr market(const QString& id, const QString& name, const QString& eventName,
                      const QString& iconUrl)
{
    auto m = std::make_shared<StockMarket>();
    m->id = id;
    m->name = name;
    m->eventName = eventName;
    m->iconUrl = iconUrl;
    return m;
}

// Returns the screen and not a finished setup, so that ordersOpenFiltered() can still change the
// model before it is handed over.
std::unique_ptr<OrdersScreen> openScreen(ScreenContext& context)
{
    auto screen = std::make_unique<OrdersScreen>(context, AppServices::instance());
    fakes::FakeStock& stock = screen->stock;
    // Each key repeats its market's id, because orders find their market through marketId.
    stock.markets = {
        {u"0xfed"_s, market(u"0xfed"_s, u"Fed cuts rates in June?"_s, u"Fed decision"_s,
                            u"https://img/fed.png"_s)},
        {u"0xars"_s,
         market(u"0xars"_s, u"Arsenal to win"_s, u"Arsenal v Chelsea"_s, u"https://img/ars.png"_s)},
        {u"0xche"_s,
         market(u"0xche"_s, u"Chelsea to win"_s, u"Arsenal v Chelsea"_s, u"https://img/che.png"_s)},
    };
    StockOrderPtr fed = order(u"9001"_s, u"0xfed"_s, u"Fed cuts rates in June?"_s, u"Yes"_s,
                              StockSide::Back, "1.62", "250");
    // The arguments are day, hour and minute: 09:14 on the 1st.
    fed->placedAt = at(1, 9, 14);
    StockOrderPtr arsenal =
        order(u"9002"_s, u"0xars"_s, u"Arsenal to win"_s, u"No"_s, StockSide::Lay, "2.5", "12.345");
    arsenal->placedAt = at(1, 11, 2);
    StockOrderPtr chelsea =
        order(u"9003"_s, u"0xche"_s, u"Chelsea to win"_s, u"Yes"_s, StockSide::Back, "3.333", "40");
    chelsea->placedAt = at(2, 0, 0); // placed at midnight: the date alone
    // A price of 0 stands for an order without odds. The placing time is left as test::order makes
    // it, here and on the next order.
    StockOrderPtr unpriced =
        order(u"9004"_s, u"0xche"_s, u"Chelsea to win"_s, u"No"_s, StockSide::Lay, "0", "5.5");
    // A market the catalogue does not know: the title the venue gave with the order.
    StockOrderPtr orphan = order(u"9005"_s, u"0x7c2e"_s, u"Arsenal v Chelsea: total goals"_s,
                                 u"Over 2.5"_s, StockSide::Back, "1.91", "20");
    stock.openOrders = {fed, arsenal, chelsea, unpriced, orphan};
    // The keys match the markets' icon addresses above. The order on 0x7c2e has no market to take
    // an address from, so no picture can belong to it.
    screen->icons.pictures = {{u"https://img/fed.png"_s, tile(QColor(0x2F6FDE))},
                              {u"https://img/ars.png"_s, tile(QColor(0xC8102E))},
                              {u"https://img/che.png"_s, tile(QColor(0x034694))}};
    screen->makeHost();
    screen->viewModel->setSection(OrdersViewModel::Open);
    return screen;
}

// The pointer for the page is taken before the move, which empties `screen` but leaves the object
// where it is. The owned list keeps QObject pointers, which is why OrdersScreen derives from
// QObject.
ScreenSetup setupOf(std::unique_ptr<OrdersScreen> screen)
{
    ScreenSetup setup;
    setup.properties = {{u"viewModel"_s, QVariant::fromValue<QObject*>(screen->viewModel.get())}};
    setup.owned.push_back(std::move(screen));
    return setup;
}

} // namespace

ScreenSetup ordersPositions(ScreenContext& context)
{
    auto screen = std::make_unique<OrdersScreen>(context, AppServices::instance());
    fakes::FakeStock& stock = screen->stock;
    // Redeeming has to be among the venue's capabilities for the settled position below to offer
    // its button.
    stock.capabilities = {StockCapability::Redeem};
    StockPositionPtr fed =
        position(u"0xfed"_s, u"Fed cuts rates in June?"_s, u"Yes"_s, "84.2", "12.35");
    fed->iconUrl = u"https://img/fed.png"_s;
    fed->at = at(12, 18);
    StockPositionPtr arsenal = position(u"0xars"_s, u"Arsenal to win"_s, u"No"_s, "23", "-4.1");
    arsenal->iconUrl = u"https://img/ars.png"_s;
    arsenal->at = at(1, 19, 45);
    StockPositionPtr rain =
        position(u"0xrain"_s, u"Will it rain in London on Saturday?"_s, u"Yes"_s, "12.5", "5.5");
    rain->isSettled = true;
    rain->at = at(8, 0); // midnight: the date alone
    StockPositionPtr nominee = position(
        u"0xdem"_s, u"Democratic nominee for the 2028 presidential election: Gavin Newsom"_s,
        u"Yes"_s, "150", "-32.75");
    nominee->iconUrl = u"https://img/dem.png"_s;
    StockPositionPtr bitcoin =
        position(u"0xbtc"_s, u"Bitcoin above $100k on June 30?"_s, QString(), "0", "0");
    // Marks the zeros above as placeholders: without this flag the row would claim a value of 0
    // instead of an unknown one.
    bitcoin->valueKnown = false;
    stock.positions = {fed, arsenal, rain, nominee, bitcoin};
    // The rain and bitcoin positions carry no icon address, so their rows show the look without a
    // picture.
    screen->icons.pictures = {{u"https://img/fed.png"_s, tile(QColor(0x2F6FDE))},
                              {u"https://img/ars.png"_s, tile(QColor(0xC8102E))},
                              {u"https://img/dem.png"_s, tile(QColor(0x1A4D2E))}};
    screen->makeHost();
    screen->viewModel->setShowSearch(true);
    return setupOf(std::move(screen));
}

namespace {

/// The positions screen whose interaction makes the next read fail: set by its set-up.
OrdersScreen* s_failingPositions = nullptr;

} // namespace

ScreenSetup ordersPositionsReadFailed(ScreenContext& context)
{
    ScreenSetup setup = ordersPositions(context);
    // setupOf() puts the screen last into the owned list, so back() is the OrdersScreen and the
    // unchecked cast holds. Anything pushed after it would break this.
    s_failingPositions = static_cast<OrdersScreen*>(setup.owned.back().get());
    return setup;
}

void failPositionsRead(QQuickWindow& window)
{
    // Lets the rows of the first, successful read appear before the failing one starts.
    letOrdersSettle(window);
    // Takes the pointer and clears it in one step, so a second call finds null and returns without
    // touching a screen that may be gone.
    OrdersScreen* screen = std::exchange(s_failingPositions, nullptr);
    if (!screen)
        return;
    // A background read that fails: the rows of the read before stay, the line says so.
    screen->stock.failWith(fakes::FakeCall::Positions, u"HTTP 503 ServiceUnavailable"_s);
    test::await(screen->portfolio.readAsync(PortfolioPart::Positions));
    letOrdersSettle(window);
}

ScreenSetup ordersOpen(ScreenContext& context)
{
    return setupOf(openScreen(context));
}

ScreenSetup ordersOpenFiltered(ScreenContext& context)
{
    std::unique_ptr<OrdersScreen> screen = openScreen(context);
    screen->viewModel->setShowSearch(true);
    // The text has two leading spaces and capitals that the titles lack, so the result depends on
    // how the section normalises it. Of the five orders, just the Fed one has no "Chelsea" in its
    // title or event name.
    screen->viewModel->openOrders()->setSearch(u"  CHELSEA"_s);
    return setupOf(std::move(screen));
}

// Each processEvents() call handles what is pending and returns without waiting, so work queued in
// one turn runs in the next. Five turns bound the chain: a section that needs more steps to load
// needs a higher count here. The window is unused; the parameter fits the interaction signature of
// the screen table.
void letOrdersSettle(QQuickWindow&)
{
    // The sections attach a turn after they load; their passes answer at once.
    for (int turn = 0; turn < 5; ++turn)
        QCoreApplication::processEvents();
    FakeClock::settle();
}

namespace {

/// A fill of `stake` at `price` on `runner`, at `when`; its titles come later.
StockTradePtr fill(const QString& id, const QString& marketId, const QString& runner,
                   StockSide side, const char* price, const char* stake, const QDateTime& when)
{
    // The runner's name serves as its id as well as its title, the same way marketWith() makes its
    // runners, so a fill and its market's runner match.
    StockTradePtr t = test::trade(id, marketId, QString(), when, runner, side, price, stake);
    t->runnerTitle = runner;
    return t;
}

/// A market with its runners, as the catalogue reads it.
StockMarketPtr marketWith(const QString& id, const QString& name, const QString& eventName,
                          const QString& iconUrl, const QStringList& runners)
{
    StockMarketPtr m = market(id, name, eventName, iconUrl);
    QList<StockRunnerPtr> list;
    for (const QString& runner : runners)
        list.append(std::make_shared<StockRunner>(runner, runner));
    m->setRunners(std::move(list));
    return m;
}

/// The first visible item of `name` in the shown page or its pop-ups; null when none.
QQuickItem* itemNamed(QQuickWindow& window, const QString& name)
{
    const QList<QQuickItem*> found = test::visibleItemsNamed(window.contentItem(), name);
    return found.isEmpty() ? nullptr : found.first();
}

} // namespace

ScreenSetup ordersHistory(ScreenContext& context)
{
    // Today is 1 June 2024 (the screens' clock, in UTC).
    auto screen = std::make_unique<OrdersScreen>(context, AppServices::instance());
    fakes::FakeStock& stock = screen->stock;
    // Market 1.203, traded by the last fill, is left out on purpose of the lookup below: its
    // titles then come from the fallback texts.
    stock.markets = {
        {u"1.201"_s, marketWith(u"1.201"_s, u"Match Odds"_s, u"Arsenal v Chelsea"_s,
                                u"https://img/ars.png"_s, {u"Arsenal"_s, u"Chelsea"_s, u"Draw"_s})},
        {u"1.202"_s, marketWith(u"1.202"_s, u"Over/Under 2.5 Goals"_s, u"Liverpool v Everton"_s,
                                u"https://img/liv.png"_s, {u"Over 2.5"_s, u"Under 2.5"_s})},
        {u"0xfed"_s, marketWith(u"0xfed"_s, u"Fed cuts rates in June?"_s, u"Fed decision"_s,
                                u"https://img/fed.png"_s, {u"Yes"_s, u"No"_s})},
    };
    QList<StockTradePtr> trades = {
        fill(u"f1"_s, u"1.201"_s, u"Arsenal"_s, StockSide::Back, "2.1", "25", at(1, 11, 42)),
        fill(u"f2"_s, u"1.201"_s, u"Chelsea"_s, StockSide::Lay, "3.4", "10", at(1, 10, 5)),
        fill(u"f3"_s, u"1.202"_s, u"Over 2.5"_s, StockSide::Back, "1.91", "15", at(1, 0, 0)),
        fill(u"f4"_s, u"0xfed"_s, u"Yes"_s, StockSide::Back, "1.62", "40.5", at(1, 9, 30)),
        // The draw was backed the evening before; the last market traded on no shown day.
        fill(u"f5"_s, u"1.201"_s, u"Draw"_s, StockSide::Back, "3.5", "5",
             QDateTime(QDate(2024, 5, 31), QTime(20, 15), Qt::UTC)),
        fill(u"f6"_s, u"1.203"_s, u"Home"_s, StockSide::Back, "2", "8",
             QDateTime(QDate(2024, 5, 29), QTime(18, 0), Qt::UTC)),
    };
    // These three lines address fills by position: index 0 is f1 and index 3 is f4, so inserting a
    // fill above them shifts the special cases.
    trades[0]->fee = dec("0.25");
    trades[3]->price = dec("0");     // a venue that reports no odds: the price is a dash
    trades[3]->runnerId = QString(); // nor the runner: the cash flow stands in
    for (const StockTradePtr& t : trades) {
        // value() gives a null pointer for a market that is not in the table, which is what f6
        // meets. The fills are shared pointers, so the titles are set on the same objects that go
        // into the stock.
        const StockMarketPtr m = stock.markets.value(t->marketId);
        t->marketTitle = m ? m->name : u"Correct Score"_s;
        t->eventTitle = m ? m->eventName : u"Leeds v Burnley"_s;
    }
    stock.trades = trades;
    screen->icons.pictures = {{u"https://img/ars.png"_s, tile(QColor(0xC8102E))},
                              {u"https://img/liv.png"_s, tile(QColor(0x00A398))},
                              {u"https://img/fed.png"_s, tile(QColor(0x2F6FDE))}};
    screen->makeHost();
    screen->viewModel->setSection(OrdersViewModel::History);
    return setupOf(std::move(screen));
}

// The expander exists once the rows have loaded, hence the settling first. When none is found the
// function returns quietly and the picture shows the list folded.
void unfoldFirstMarket(QQuickWindow& window)
{
    letOrdersSettle(window);
    QQuickItem* expander = itemNamed(window, u"Expander"_s);
    if (!expander)
        return;
    // The item's centre is turned from its own coordinates into the window's, which mouseClick
    // expects.
    const QPointF centre =
        expander->mapToScene(QPointF(expander->width() / 2, expander->height() / 2));
    QTest::mouseClick(&window, Qt::LeftButton, {}, centre.toPoint());
    FakeClock::settle();
}

// If unfolding finds no expander it just returns, and the day button is still looked for and
// clicked.
void openDayCalendar(QQuickWindow& window)
{
    unfoldFirstMarket(window);
    QQuickItem* button = itemNamed(window, u"DayButton"_s);
    if (!button)
        return;
    const QPointF centre = button->mapToScene(QPointF(button->width() / 2, button->height() / 2));
    QTest::mouseClick(&window, Qt::LeftButton, {}, centre.toPoint());
}

} // namespace vexlane::screens
