#include "OrdersScreens.h"

#include <memory>

#include <QCoreApplication>
#include <QPainter>

#include "app/services/AccountServiceFakes.h"
#include "app/services/AppServices.h"
#include "app/services/MarketCatalog.h"
#include "app/services/PortfolioService.h"
#include "app/services/StockSession.h"
#include "app/views/favourites/FavouriteFakes.h"
#include "app/views/orders/OrdersRecords.h"
#include "app/views/orders/OpenOrdersViewModel.h"
#include "app/views/orders/OrdersViewModel.h"
#include "app/views/orders/PositionsViewModel.h"
#include "base/async/Clock.h"
#include "common/TestSupport.h"
#include "fakes/FakeStock.h"

namespace vexlane::screens {

namespace {

using namespace Qt::StringLiterals;
using test::dec;

/// The screen's own session (a FakeStock of its own, logged in and current) and services,
/// and the host's model, the model going first.
class OrdersScreen final : public QObject {
public:
    OrdersScreen(ScreenContext& context, AppServices& services)
        : stock(fake.activate(StockType::Polymarket)),
          portfolio(fake.session, settings, Logger(u"Screens.Portfolio"_s), context.clock,
                    QTimeZone::utc()),
          catalog([this] { return fake.session.current(); }, Logger(u"Screens.Catalog"_s)),
          m_services(services)
    {
    }
    ~OrdersScreen() override { viewModel.reset(); }

    /// Reads the portfolio, then makes the host with its sections on this screen's
    /// portfolio, catalogue and icons.
    void makeHost()
    {
        test::await(portfolio.readAsync(PortfolioPart::Positions));
        test::await(portfolio.readAsync(PortfolioPart::OpenOrders));
        OrdersViewModel::SectionMakers makers = {
            [this]() -> std::unique_ptr<QObject> {
                return std::make_unique<PositionsViewModel>(
                    fake.session, portfolio, opener, catalog, icons, m_services.balance(),
                    Logger(u"Screens.Positions"_s), nullptr, QTimeZone::utc());
            },
            [this]() -> std::unique_ptr<QObject> {
                return std::make_unique<OpenOrdersViewModel>(
                    fake.session, portfolio, opener, catalog, icons,
                    Logger(u"Screens.OpenOrders"_s), nullptr, QTimeZone::utc());
            },
            {},
        };
        viewModel = std::make_unique<OrdersViewModel>(portfolio, std::move(makers));
    }

    test::FakeSession fake;
    fakes::FakeStock& stock;
    test::MemorySettings settings;
    PortfolioService portfolio;
    MarketCatalog catalog;
    test::TableOpener opener;
    test::TableIcons icons;
    std::unique_ptr<OrdersViewModel> viewModel;

private:
    AppServices& m_services;
};

/// A 64 pixel market picture: a rounded square of `colour` with a lighter band.
QImage tile(QColor colour)
{
    QImage image(64, 64, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    painter.drawRoundedRect(QRectF(0, 0, 64, 64), 10, 10);
    painter.setBrush(colour.lighter(160));
    painter.drawRect(QRectF(0, 40, 64, 10));
    return image;
}

QDateTime at(int day, int hour, int minute = 0)
{
    return QDateTime(QDate(2024, 6, day), QTime(hour, minute), Qt::UTC);
}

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

std::unique_ptr<OrdersScreen> openScreen(ScreenContext& context)
{
    auto screen = std::make_unique<OrdersScreen>(context, AppServices::instance());
    fakes::FakeStock& stock = screen->stock;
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
    fed->placedAt = at(1, 9, 14);
    StockOrderPtr arsenal =
        order(u"9002"_s, u"0xars"_s, u"Arsenal to win"_s, u"No"_s, StockSide::Lay, "2.5", "12.345");
    arsenal->placedAt = at(1, 11, 2);
    StockOrderPtr chelsea =
        order(u"9003"_s, u"0xche"_s, u"Chelsea to win"_s, u"Yes"_s, StockSide::Back, "3.333", "40");
    chelsea->placedAt = at(2, 0, 0); // placed at midnight: the date alone
    StockOrderPtr unpriced =
        order(u"9004"_s, u"0xche"_s, u"Chelsea to win"_s, u"No"_s, StockSide::Lay, "0", "5.5");
    StockOrderPtr orphan =
        order(u"9005-orphan"_s, QString(), QString(), u"Over 2.5"_s, StockSide::Back, "1.91", "20");
    stock.openOrders = {fed, arsenal, chelsea, unpriced, orphan};
    screen->icons.pictures = {{u"https://img/fed.png"_s, tile(QColor(0x2F6FDE))},
                              {u"https://img/ars.png"_s, tile(QColor(0xC8102E))},
                              {u"https://img/che.png"_s, tile(QColor(0x034694))}};
    screen->makeHost();
    screen->viewModel->setSection(OrdersViewModel::Open);
    return screen;
}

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
    bitcoin->valueKnown = false;
    stock.positions = {fed, arsenal, rain, nominee, bitcoin};
    screen->icons.pictures = {{u"https://img/fed.png"_s, tile(QColor(0x2F6FDE))},
                              {u"https://img/ars.png"_s, tile(QColor(0xC8102E))},
                              {u"https://img/dem.png"_s, tile(QColor(0x1A4D2E))}};
    screen->makeHost();
    screen->viewModel->setShowSearch(true);
    return setupOf(std::move(screen));
}

ScreenSetup ordersOpen(ScreenContext& context)
{
    return setupOf(openScreen(context));
}

ScreenSetup ordersOpenFiltered(ScreenContext& context)
{
    std::unique_ptr<OrdersScreen> screen = openScreen(context);
    screen->viewModel->setShowSearch(true);
    screen->viewModel->openOrders()->setSearch(u"  CHELSEA"_s);
    return setupOf(std::move(screen));
}

void letOrdersSettle(QQuickWindow&)
{
    // The sections attach a turn after they load; their passes answer at once.
    for (int turn = 0; turn < 5; ++turn)
        QCoreApplication::processEvents();
    FakeClock::settle();
}

} // namespace vexlane::screens
