/*
 * Holds the table of screens that can be drawn: each row ties a name to a set-up function, a QML
 * page, a size and, for some, an interaction run on the shown window. A set-up builds fakes and a
 * view model, waits until the model has reached the state to be drawn, publishes it through the
 * setup's properties and hands ownership to the owned list, view models ahead of the services they
 * use. Some screens change state shared by the whole process, such as the settings, language,
 * theme brushes or installed lifecycle, so set-ups must set what they depend on. allScreens()
 * exposes the table and screenUrl() turns a row's page into an address.
 */
#include "ScreenTable.h"

#include <cmath>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QStringList>
#include <QTest>

#include "SettingsScreens.h"
#include "BetfairBrowserScreens.h"
#include "MarketScreens.h"
#include "CardScreens.h"
#include "GridScreens.h"
#include "GameScreens.h"
#include "WorkspaceScreens.h"
#include "OrdersScreens.h"
#include "OrdersExchangeScreens.h"
#include "DocksWindowScreens.h"
#include "LadderScreens.h"
#include "FixedLink.h"
#include "LadderWindowScreens.h"
#include "ScreenServices.h"
#include "app/AppLifecycle.h"
#include "app/QmlPaths.h"
#include "app/diagnostics/ApiStatsViewModel.h"
#include "app/diagnostics/MemorySettings.h"
#include "app/localization/Loc.h"
#include "app/services/IFavouriteStore.h"
#include "app/settings/ISettingManager.h"
#include "app/services/StockSession.h"
#include "app/settings/ISettingManager.h"
#include "app/views/TermsViewModel.h"
#include "app/windows/ConfirmDialog.h"
#include "app/windows/StartRefusal.h"
#include "app/AppLifecycle.h"
#include "app/views/markets/BrowserFakes.h"
#include "app/windows/main/MainFakes.h"
#include "app/windows/main/MainViewModel.h"
#include "app/windows/connection/BetfairViewModel.h"
#include "app/services/ILinkService.h"
#include "base/Error.h"
#include "app/windows/connection/BetDexViewModel.h"
#include "app/windows/connection/PolymarketViewModel.h"
#include "common/TestSupport.h"
#include "fakes/FakeSecretStore.h"
#include "app/services/MemoryKeychain.h"
#include "app/services/SecretStore.h"
#include "app/updates/IUpdatePlatform.h"
#include "app/updates/IUpdateService.h"
#include "app/windows/updates/UpdateViewModel.h"
#include "base/Error.h"
#include "base/async/Clock.h"
#include "common/TestSupport.h"
#include "net/ApiMeter.h"
#include "themes/LineIcon.h"
#include "themes/ThemeRegistry.h"
#include "themes/chart/ChartLayout.h"
#include "themes/chart/PriceChartItem.h"
#include "themes/docks/DockBrushes.h"
// The dock control.
#include "app/docks/control/DockSurface.h"
#include "app/docks/layout/DocksFactory.h"
#include "app/docks/layout/DockLayout.h"
#include "app/docks/layout/RootDock.h"
#include "themes/toast/ToastQueue.h"
#include "themes/toast/NotificationRelay.h"
#include "themes/toast/ToastRegistry.h"
// The connection window.
#include "app/windows/connection/ConnectionViewModel.h"
#include "app/windows/connection/StockTabsModel.h"
// The Polymarket market browser.
#include <QPainter>

#include "app/views/markets/MarketNode.h"
#include "app/views/markets/polymarket/FakePolymarketBrowse.h"
#include "app/views/markets/polymarket/PolymarketMarketsViewModel.h"
// The favourites screen.
#include <QPainter>
#include "app/views/favourites/FavouritesViewModel.h"
#include "app/views/favourites/FavouriteFakes.h"

// The BetDex market browser.
#include "app/views/markets/MarketNode.h"
#include "app/views/markets/betdex/BetDexMarketsViewModel.h"
#include "app/views/markets/betdex/FakeBetDexBrowse.h"

namespace vexlane::screens {

namespace {

using namespace Qt::StringLiterals;

ScreenSetup themeGallery(ScreenContext&)
{
    ScreenSetup setup;
    // Brush keys and icon kinds are read from the program's own registries, so a new brush or icon
    // reaches the gallery without a change here.
    setup.properties = {
        {u"brushKeys"_s, ThemeRegistry::instance().brushKeys()},
        {u"iconKinds"_s, LineIcon::kinds()},
        // The language buttons' flags.
        {u"flagCodes"_s, QStringList{u"gb"_s, u"br"_s, u"it"_s, u"es"_s}},
    };
    return setup;
}

// The trading parts need no data: every sample is written out on the page.
ScreenSetup tradingKit(ScreenContext&)
{
    return {};
}

ScreenSetup iconButtons(ScreenContext&)
{
    return {};
}

// Moves the items into a shared, read-only list. The caller's vector is spent afterwards, so
// anything that still reads it must run first.
template <typename T> ChartList<T> chartList(std::vector<T> items)
{
    return std::make_shared<const std::vector<T>>(std::move(items));
}

// An hour of an outcome's prices up to the clock's time, kick-off 20 minutes before it: a
// drift with a wobble, a one-tick spread widening now and then, suspended for 90 s at
// kick-off (no prices, so the lines break), with orders placed, filled, cancelled and
// refused, a fair-price line and a model probability against its opening value.
ScreenSetup priceChart(ScreenContext& context)
{
    const qint64 end = context.clock.utcNow().toSecsSinceEpoch();
    // The hour runs from start to end, which puts kick-off 2400 s after the start.
    const qint64 start = end - 3600;
    const qint64 kickoff = end - 1200;
    std::vector<ChartTick> ticks;
    std::vector<ChartPoint> fair;
    std::vector<ChartPoint> model;
    // A tick every 5 s, both ends included, gives 721 steps. The gap around kick-off drops the 17
    // from 2375 s to 2455 s, leaving 704.
    for (qint64 t = start; t <= end; t += 5) {
        // The strict comparisons keep the ticks exactly at 30 s before and 60 s after kick-off, so
        // the prices stop and resume on the edges of the suspended band passed to ChartData below.
        if (t > kickoff - 30 && t < kickoff + 60)
            continue;
        const double s = double(t - start);
        const double mid =
            0.48 + s / 3600 * 0.07 + 0.015 * std::sin(s / 240) + 0.006 * std::sin(s / 37);
        // Rounds the back price to whole hundredths. At s = 600 the middle price is about 0.4977;
        // less 0.005 that is 0.4927, so the back price becomes 0.49.
        const double back = std::round((mid - 0.005) * 100) / 100;
        // The spread is two ticks during the first 120 s of every 600 s and one tick otherwise. At
        // s = 600 the remainder is 0, so a back price of 0.49 pairs with 0.51.
        const double spread = std::fmod(s, 600) < 120 ? 0.02 : 0.01;
        ticks.push_back({t, back, back + spread});
        // The two lines get a point every 30 s, on each sixth tick. The points at 2400 s and 2430
        // s fall into the suspended gap and are skipped with it, so these lines break there too.
        if ((t - start) % 30 == 0) {
            fair.push_back({t, mid + 0.004});
            model.push_back({t, 0.5 + s / 3600 * 0.08 + 0.01 * std::sin(s / 500)});
        }
    }
    // Finds the first tick at or after `t`, relying on ticks being in time order. A time within
    // the gap would get the first price after it, and a time past the end gets the last price.
    const auto priceAt = [&](qint64 t) {
        for (const ChartTick& tick : ticks) {
            if (tick.time >= t)
                return tick.back;
        }
        return ticks.back().back;
    };
    // The events are in time order, and pointAtAFill() takes the last of them, so the list has to
    // end with a fill. They must also be built before the ticks are moved away, as priceAt() reads
    // that vector by reference.
    std::vector<ChartEvent> events = {
        {start + 600, priceAt(start + 600), ChartEventKind::Placed, u"Back 0.49 × 20"_s},
        {start + 900, priceAt(start + 900), ChartEventKind::Filled, u"Back 0.49 × 20 filled"_s},
        {start + 1500, priceAt(start + 1500), ChartEventKind::Cancelled, u"Lay 0.52 × 10"_s},
        {start + 2100, priceAt(start + 2100), ChartEventKind::Rejected,
         u"Lay 0.55 × 500: not enough funds"_s},
        {end - 600, priceAt(end - 600), ChartEventKind::Filled, u"Lay 0.54 × 20 filled"_s},
    };
    // The final 0.5 is the model's opening value, equal to the first point of the model line,
    // where both the drift and the sine are 0.
    const ChartData data(chartList(std::move(ticks)), chartList(std::move(events)),
                         chartList<ChartBand>({{kickoff - 30, kickoff + 60}}), kickoff,
                         chartList(std::move(fair)), u"FAIR"_s, chartList(std::move(model)),
                         u"MODEL"_s, 0.5);
    ScreenSetup setup;
    setup.properties = {{u"chartData"_s, QVariant::fromValue(data)}};
    return setup;
}

// The pointer over the second fill: its read-out and tooltip.
void pointAtAFill(QQuickWindow& window)
{
    // Searches the item tree depth first, with the vector as a stack, and stops at the first
    // PriceChartItem. The page therefore needs no object name for the chart, and without a chart
    // nothing is moved.
    PriceChartItem* chart = nullptr;
    std::vector<QQuickItem*> items = {window.contentItem()};
    while (!items.empty() && !chart) {
        QQuickItem* item = items.back();
        items.pop_back();
        chart = qobject_cast<PriceChartItem*>(item);
        for (QQuickItem* child : item->childItems())
            items.push_back(child);
    }
    if (!chart)
        return;
    const ChartData& data = chart->chartData();
    // Rebuilds the layout from the chart's own data, size and visible time range, so the computed
    // position is the one at which the event is drawn.
    const ChartLayout layout(data, chart->size(), chart->viewport().viewFrom(),
                             chart->viewport().viewTo());
    const ChartEvent& fill = data.events()->back();
    // Aims 3 pixels right of and 2 below the fill's point, near enough to count as pointing at it,
    // then converts from chart to window coordinates.
    const QPointF at =
        chart->mapToScene(QPointF(layout.x(double(fill.time)) + 3, layout.y(fill.price) + 2));
    // Two moves: a move to where the test's pointer already is would not count.
    QTest::mouseMove(&window, at.toPoint() - QPoint(20, 20));
    QTest::mouseMove(&window, at.toPoint());
}

// The docking controls read the docking brush keys, which the program puts in at start.
ScreenSetup dockKit(ScreenContext&)
{
    // The brushes go into the registry during set-up, which is before the page looks the keys up.
    DockBrushes::apply(ThemeRegistry::instance());
    return {};
}

// The default layout in the dock control, the events panel focused, the orders panel
// floated into a window drawn inside the view.
ScreenSetup dockControl(ScreenContext&)
{
    DockBrushes::apply(ThemeRegistry::instance());
    auto factory = std::make_shared<DocksFactory>();
    std::shared_ptr<DockLayout> layout = factory->createLayout();
    RootDock* root = layout->root();
    factory->initLayout(root);
    // Searches the whole tree below the root for a panel id. The results are used directly, so the
    // default layout must contain both Events and Orders.
    const auto byId = [&](const QString& id) {
        return factory->findDockable(root, [&](DockableBase* d) { return d->id() == id; });
    };
    DockableBase* events = byId(u"Events"_s);
    // Focus is set on a panel within its dock; the cast relies on the panel's owner being a
    // DockBase.
    factory->setFocusedDockable(static_cast<DockBase*>(events->owner()), events);
    // The floating window spans x 700 to 1020 and y 330 to 530, which lies inside the screen's
    // 1200 by 760 pixels.
    factory->floatDockable(*layout, byId(u"Orders"_s), {700, 330, 320, 200});
    // The surface receives shared pointers to the factory and the layout, so it is enough for the
    // setup to own the surface.
    auto surface = std::make_unique<DockSurface>(factory, layout);
    ScreenSetup setup;
    setup.properties = {{u"surface"_s, QVariant::fromValue<QObject*>(surface.get())}};
    setup.owned.push_back(std::move(surface));
    return setup;
}

// One toast of each kind: the fourth closes the oldest, so three show.
ScreenSetup toasts(ScreenContext& context)
{
    // The queue is timed by the screens' clock and not by real time, so slow drawing does not
    // change which toasts are up.
    auto queue = std::make_unique<ToastQueue>(context.clock, ToastRegistry::instance());
    queue->show(NotificationType::Information, u"Connected"_s, u"Streaming prices."_s);
    queue->show(NotificationType::Success, u"Bet placed"_s,
                u"Back 2.50 for 10.00 on Home, matched in full."_s);
    queue->show(NotificationType::Warning, u"Key dropped"_s,
                u"The remembered key could not be read and was removed; enter it again."_s);
    queue->show(NotificationType::Error, u"Order refused"_s,
                u"INSUFFICIENT_FUNDS: <b>not</b> shown as markup"_s);
    ScreenSetup setup;
    setup.properties = {{u"toasts"_s, QVariant::fromValue<QObject*>(queue.get())}};
    setup.owned.push_back(std::move(queue));
    return setup;
}

// The main window's question before the program closes.
ScreenSetup confirm(ScreenContext&)
{
    // The text is looked up when the dialog is made, in the language set at that moment.
    auto dialog = std::make_unique<ConfirmDialog>(Loc::instance().t(u"Main_Close_Body"_s));
    ScreenSetup setup;
    setup.properties = {{u"viewModel"_s, QVariant::fromValue<QObject*>(dialog.get())}};
    setup.owned.push_back(std::move(dialog));
    return setup;
}

// The banner as the connection is lost and while it reconnects.
ScreenSetup linkBanner(ScreenContext&)
{
    auto down = std::make_unique<FixedLink>(StockLink::Down);
    auto connecting = std::make_unique<FixedLink>(StockLink::Connecting);
    ScreenSetup setup;
    setup.properties = {{u"downLink"_s, QVariant::fromValue<QObject*>(down.get())},
                        {u"connectingLink"_s, QVariant::fromValue<QObject*>(connecting.get())}};
    setup.owned.push_back(std::move(down));
    setup.owned.push_back(std::move(connecting));
    return setup;
}

// The statistics window over a meter of its own with traffic in every table and a socket
// that never connected.
ScreenSetup apiStats(ScreenContext&)
{
    // Keeps the clock and the meter that refers to it together, the clock first so that it
    // outlives the meter. The clock is separate from the context's because the loop below moves it
    // forward by 75 s.
    struct Meter : QObject {
        FakeClock clock{QDateTime(QDate(2024, 3, 1), QTime(14, 5), Qt::UTC)};
        ApiMeter meter{clock};
    };
    auto owner = std::make_unique<Meter>();
    ApiMeter& meter = owner->meter;
    const struct {
        const char16_t *source, *method, *path;
        RestOutcome outcome;
        double ms;
        // Despite its name this is not the number of calls recorded: the loop compares it with 10
        // to choose how often the call repeats.
        int count;
    } calls[] = {
        {u"Betfair", u"POST", u"betting/json-rpc/listMarketBook", RestOutcome::Ok, 42, 37},
        {u"Betfair", u"POST", u"betting/json-rpc/placeOrders", RestOutcome::Ok, 118, 4},
        {u"Betfair", u"POST", u"betting/json-rpc/placeOrders", RestOutcome::HttpError, 240, 1},
        {u"Polymarket", u"GET", u"markets/0x8a3f5e9d21c4b07e", RestOutcome::Ok, 95, 12},
        {u"Polymarket", u"GET", u"book", RestOutcome::Timeout, 10000, 2},
        {u"BetDex", u"GET", u"events", RestOutcome::NetworkError, 3, 1},
    };
    // Three links in three states: this one connects after one attempt, the next fails its
    // attempt.
    SocketLink& stream = meter.link(u"betfair-stream"_s);
    stream.setStatus(u"Connecting"_s);
    stream.addConnectAttempt();
    stream.setStatus(u"Connected"_s);
    stream.addConnectSuccess();
    SocketLink& market = meter.link(u"polymarket-market"_s);
    market.addConnectAttempt();
    market.addConnectFail();
    market.setStatus(u"Disconnected"_s);
    // Asking for the link is enough to make it known to the meter; no attempt or status is
    // recorded on it.
    meter.link(u"betdex-orders"_s); // never connected
    // The 75 seconds run past a full minute, from 14:05:00 to 14:06:15.
    for (int second = 0; second < 75; ++second) {
        for (const auto& c : calls) {
            // Calls with a count above 10 are recorded every 2 s and the others every 15 s. Over
            // 75 s that makes 38 records for listMarketBook, whose count is 37, and 5 for each
            // placeOrders row.
            if (second % (c.count > 10 ? 2 : 15) == 0)
                meter.recordRest(c.source, c.method, meter.pathName(QString::fromUtf16(c.path)),
                                 c.outcome, c.ms);
        }
        meter.recordSocketEvent(u"Betfair", u"mcm", u"marketChange");
        if (second % 3 == 0)
            meter.recordSocketEvent(u"Polymarket", u"market", u"price_change");
        if (second % 20 == 0)
            meter.recordSocketEvent(u"Betfair", u"ocm", u"orderChange");
        // Frame sizes grow by 37 each second, from 4096 to 6834, so the traffic figures are not
        // flat.
        stream.frame(4096 + second * 37);
        // The clock moves last, so that everything recorded in one pass falls into the same
        // second.
        owner->clock.advance(1000);
    }
    auto viewModel = std::make_unique<ApiStatsViewModel>(&meter);
    ScreenSetup setup;
    setup.properties = {{u"viewModel"_s, QVariant::fromValue<QObject*>(viewModel.get())}};
    // The view model holds a pointer to the meter inside `owner`, so it is pushed ahead of it.
    setup.owned.push_back(std::move(viewModel));
    setup.owned.push_back(std::move(owner));
    return setup;
}

// The main window of a Polymarket session: balances, an open order, positions down on the
// whole and a favourite, so that every badge shows; `hidden` blurs the balance.
ScreenSetup mainWindow(ScreenContext& context, bool hidden)
{
    AppServices& services = ScreenServices::instance().services();
    // This is the shared record that other screens read as well, and nothing here puts it back.
    // Both fields are set on every call, so a hidden balance from an earlier screen cannot carry
    // over into the shown one.
    AppSettings& record = services.settings().settings();
    record.hideBalance = hidden;
    // The theme switch shows the variant being drawn.
    record.theme = context.variant == ThemeVariant::Dark ? AppTheme::Dark : AppTheme::Light;
    // The favourites are shared too, and this set-up runs for both main window screens, so the id
    // is added just once.
    if (!services.favourites().contains(u"0x5fa1c0de"_s))
        services.favourites().add(u"0x5fa1c0de"_s);
    auto balance = std::make_unique<test::TextBalance>();
    balance->available = u"1250.40"_s;
    balance->total = u"1480.00"_s;
    auto portfolio = std::make_unique<test::ListPortfolio>();
    // The two results add up to -9.25, which makes the positions a loss on the whole although one
    // of them is up.
    portfolio->addPosition("-12.40");
    portfolio->addPosition("3.15");
    // An order with no data suffices here, since the window shows that there is an open order and
    // not its details.
    portfolio->orderList.append(std::make_shared<StockOrder>());
    auto viewModel = std::make_unique<MainViewModel>(
        services.settings(), *balance, *portfolio, services.favourites(),
        services.session().currentType(), services.logger(), MainViewModel::Actions());
    auto queue = std::make_unique<ToastQueue>(context.clock, ToastRegistry::instance());
    ScreenSetup setup;
    setup.properties = {{u"viewModel"_s, QVariant::fromValue<QObject*>(viewModel.get())},
                        {u"toasts"_s, QVariant::fromValue<QObject*>(queue.get())}};
    // The model was made with references to the balance and the portfolio, so those two come after
    // it in the list and must stay owned by the setup.
    setup.owned.push_back(std::move(viewModel));
    setup.owned.push_back(std::move(queue));
    setup.owned.push_back(std::move(balance));
    setup.owned.push_back(std::move(portfolio));
    return setup;
}

ScreenSetup mainShown(ScreenContext& context)
{
    return mainWindow(context, false);
}

ScreenSetup mainHidden(ScreenContext& context)
{
    return mainWindow(context, true);
}

/// The terms of the terms screens: answers with `terms`, or fails without them.
class ScreenTerms final : public QObject, public ITermsService {
public:
    explicit ScreenTerms(std::optional<TermsInfo> terms) : m_terms(std::move(terms)) {}
    QCoro::Task<TermsInfo> loadAsync(CancellationToken) override
    {
        // The co_return below makes this a coroutine, so the exception is kept in the task and
        // reaches whoever awaits it, as a failed request would.
        if (!m_terms)
            throw HttpRequestException(u"No route to the terms."_s);
        co_return *m_terms;
    }
    ISettingManager& settings() { return m_settings; }

private:
    /// Settings that are never saved.
    class Unsaved final : public ISettingManager {
    public:
        // The record lives in memory for the life of the service, so accepting the terms on a
        // screen changes nothing outside it.
        AppSettings& settings() override { return m_record; }
        void save() override {}

    private:
        AppSettings m_record;
    } m_settings;
    std::optional<TermsInfo> m_terms;
};

// With terms the model starts out filled; without them it has to load and fails. The service takes
// a copy of `terms` first, because the model's construction then moves them away.
ScreenSetup termsWith(std::optional<TermsInfo> terms)
{
    auto service = std::make_unique<ScreenTerms>(terms);
    auto viewModel =
        std::make_unique<TermsViewModel>(*service, service->settings(), std::move(terms));
    // Waiting for the load to end puts the error in place before the window is drawn.
    if (!viewModel->terms())
        test::await(viewModel->loadAsync());
    ScreenSetup setup;
    setup.properties = {{u"viewModel"_s, QVariant::fromValue<QObject*>(viewModel.get())}};
    setup.owned.push_back(std::move(viewModel));
    setup.owned.push_back(std::move(service));
    return setup;
}

// Terms long enough to scroll, read to their end: the box can be ticked.
ScreenSetup terms(ScreenContext&)
{
    QString text;
    const char16_t* sections[] = {
        u"Use of the program",
        u"Accounts and credentials",
        u"Orders and risk",
        u"Market data",
        u"Automation",
        u"Fees",
        u"Privacy and usage data",
        u"Updates",
        u"Liability",
        u"Changes to these terms",
    };
    int number = 1;
    for (const char16_t* section : sections) {
        // Headings are numbered from 1, as in "1. Use of the program". Each of the ten is followed
        // by the same paragraph, which is what gives the text its length.
        text += QString::number(number++) + u". "_s + QString::fromUtf16(section) + u"\n\n"_s;
        text += u"You place every order yourself and remain responsible for it on the "
                u"exchange where it is placed. The program shows prices and balances as the "
                u"exchange reports them and may show them late when the connection is slow. "
                u"Check an order on the exchange before relying on it.\n\n"_s;
    }
    return termsWith(TermsInfo{u"2024-06-01"_s, text});
}

void scrollTermsToTheEnd(QQuickWindow& window)
{
    // Looks the scroll area up by object name at any depth. Its offset becomes content height less
    // visible height: content of 900 in an area of 500 scrolls to 400, which puts the last line at
    // the bottom edge.
    auto* scroll = window.findChild<QQuickItem*>(u"TextScroll"_s);
    if (scroll)
        scroll->setProperty("contentY",
                            scroll->property("contentHeight").toDouble() - scroll->height());
}

// The terms could not be fetched: the error and Retry in place of Decline.
ScreenSetup termsFailed(ScreenContext&)
{
    return termsWith(std::nullopt);
}

/// A login card over the screens' session, with its own store and settings, in a ready
/// program; the card goes before what it was made with.
struct CardScreen : QObject {
    fakes::FakeSecretStore store;
    test::MemorySettings settings;
    AppLifecycle lifecycle{AppLifecycle::Host{}};
    NotificationRelay relay;
    /// A keychain that has not answered, under the program's store timed by `clock`; used
    /// instead of `store` by makeWaiting().
    FakeClock clock;
    // Stays null except after makeWaiting(); the destructor uses that to tell whether there is a
    // silent keychain to end.
    std::shared_ptr<test::MemoryKeychain> keychain;
    std::unique_ptr<SecretStore> silentStore;
    std::unique_ptr<StockViewModel> card;

    // The lifecycle is installed and ready before make() can create a card, so a card meets a
    // program that has finished starting.
    CardScreen()
    {
        AppLifecycle::install(&lifecycle);
        lifecycle.setReady();
    }
    ~CardScreen() override
    {
        // The card goes first because it was made with references to the store, the settings and
        // the relay.
        card.reset();
        if (keychain) {
            // Ends the waits of the unanswered keychain before the store goes.
            keychain->hangUp();
            // Spins until the store has noticed the hang-up, so that no wait is still open when
            // its members are destroyed.
            test::spinUntil([&]() { return silentStore->absent(); });
        }
        // The installed pointer refers to a member of this object, so it is cleared before that
        // member goes.
        AppLifecycle::install(nullptr);
    }

    // Makes the card, keeps it in `card` and returns it under its own type. It comes back once its
    // opening and any login started by it have ended, so whatever the card reads on opening must
    // be in the store and settings before this call.
    template <typename Card> Card& make(ISecretStore* with = nullptr)
    {
        auto made =
            std::make_unique<Card>(ScreenServices::instance().services().session(),
                                   with ? *with : store, settings, Logger(u"Screens"_s), &relay);
        // An empty starter, so that a successful login does not open a main window from within a
        // screen.
        made->setMainWindowStarter([]() {});
        Card& shown = *made;
        // The card is stored before the spinning starts because the condition reads the member.
        // `shown` stays valid: the move passes on ownership and leaves the object in place.
        card = std::move(made);
        test::spinUntil([&]() { return card->isOpened() && !card->isLoading(); });
        return shown;
    }

    /// A card whose keychain keeps silent past the store's time limit.
    template <typename Card> Card& makeWaiting()
    {
        keychain = std::make_shared<test::MemoryKeychain>();
        // Has to be set before the store and the card exist, as the card turns to the keychain
        // while it opens.
        keychain->silent = true;
        SecretStore::Options options;
        options.clock = &clock;
        silentStore = std::make_unique<SecretStore>(keychain, Logger(u"Screens"_s), options);
        auto made = std::make_unique<Card>(ScreenServices::instance().services().session(),
                                           *silentStore, settings, Logger(u"Screens"_s), &relay);
        Card& shown = *made;
        card = std::move(made);
        // One pass of the event loop lets the card's opening reach the keychain and start the time
        // limit. Advancing the clock before that would expire nothing.
        QCoreApplication::processEvents();
        // Moves the fake clock by exactly the store's limit, so the timeout comes without any real
        // waiting.
        clock.advance(SecretStore::kProbeLimitMs);
        // Waits for the waiting state itself. The end of loading, which make() looks for, is no
        // use here because the keychain does not answer.
        test::spinUntil([&]() { return card->isOpened() && card->keychainWaiting(); });
        return shown;
    }
};

/// A login card stands on the tabs' card panel of the connection window, not on a bare window.
void cardGround(QQuickWindow& window)
{
    // Takes the colour for the registry's current variant, so the ground follows the light or dark
    // theme being drawn.
    window.setColor(
        ThemeRegistry::instance().color(u"Card.Background", ThemeRegistry::instance().variant()));
}

/// The card view's properties; the screen lives while it is drawn.
ScreenSetup cardSetup(std::unique_ptr<CardScreen> screen)
{
    ScreenSetup result;
    // Both properties point into the screen: the card it owns and its relay member. They hold for
    // as long as the setup owns the screen.
    result.properties = {{u"viewModel"_s, QVariant::fromValue<QObject*>(screen->card.get())},
                         {u"relay"_s, QVariant::fromValue<QObject*>(&screen->relay)}};
    result.owned.push_back(std::move(screen));
    return result;
}

// Shared by the Polymarket card screens that log in: pasted in two of them, remembered in the
// third.
const QString kScreenKey = u"0x4c0883a69102937d6231471b5dbb6204fe5129617082792ae468d01a3f362318"_s;

ScreenSetup polymarketEmpty(ScreenContext&)
{
    auto screen = std::make_unique<CardScreen>();
    screen->make<PolymarketViewModel>();
    return cardSetup(std::move(screen));
}

// A pasted key, verified: the wallet and balance lines are filled.
ScreenSetup polymarketVerified(ScreenContext&)
{
    auto screen = std::make_unique<CardScreen>();
    PolymarketViewModel& card = screen->make<PolymarketViewModel>();
    card.setSignerKey(kScreenKey);
    // Setting the key starts the verification. Its login gets a new adapter from ScreenServices
    // with the shared sample account, which supplies the wallet and balance shown.
    test::spinUntil([&]() { return card.verified(); });
    return cardSetup(std::move(screen));
}

// A pasted key that the venue refused: the card keeps the reason after the toast has gone.
ScreenSetup polymarketRefused(ScreenContext&)
{
    auto screen = std::make_unique<CardScreen>();
    auto refusing = std::make_shared<StockAdapter<fakes::FakeStock>>(StockType::Polymarket);
    refusing->loginResult = false;
    // The refusing adapter must be in line before the key is set, because setting the key starts
    // the login that takes it.
    ScreenServices::instance().setNextLogin(refusing);
    PolymarketViewModel& card = screen->make<PolymarketViewModel>();
    card.setSignerKey(kScreenKey);
    // Waits for the refusal and for the end of loading, so that no busy state is left in the
    // picture.
    test::spinUntil([&]() { return card.keyBad() && !card.isLoading(); });
    // Takes the adapter back in case no login used it; otherwise the next screen's login would be
    // refused instead.
    ScreenServices::instance().setNextLogin(nullptr);
    return cardSetup(std::move(screen));
}

// A remembered key with both lines masked.
ScreenSetup polymarketMasked(ScreenContext&)
{
    auto screen = std::make_unique<CardScreen>();
    // The remembered key and both mask settings are in place before the card is made, since it
    // reads them while opening.
    screen->store.entries.insert(u"Polymarket-polymarket"_s, kScreenKey);
    screen->settings.record.hideWallet = true;
    screen->settings.record.hideBalance = true;
    PolymarketViewModel& card = screen->make<PolymarketViewModel>();
    test::spinUntil([&]() { return card.verified(); });
    return cardSetup(std::move(screen));
}

ScreenSetup betDexEmpty(ScreenContext&)
{
    auto screen = std::make_unique<CardScreen>();
    screen->make<BetDexViewModel>();
    return cardSetup(std::move(screen));
}

// Remembered credentials, verified when the card opened.
ScreenSetup betDexRemembered(ScreenContext&)
{
    auto screen = std::make_unique<CardScreen>();
    // All three parts are stored, which lets the card log in on opening without any input.
    for (const char16_t* entry : {u"BetDex-appid", u"BetDex-wallet", u"BetDex-signer"})
        screen->store.entries.insert(QString::fromUtf16(entry), u"screens"_s);
    BetDexViewModel& card = screen->make<BetDexViewModel>();
    test::spinUntil([&]() { return card.verified(); });
    return cardSetup(std::move(screen));
}

// The keychain could not tell whether credentials are stored (locked, its prompt dismissed):
// said, with Retry, and no remember box.
ScreenSetup betDexKeychainLocked(ScreenContext&)
{
    auto screen = std::make_unique<CardScreen>();
    for (const char16_t* entry : {u"BetDex-appid", u"BetDex-wallet", u"BetDex-signer"})
        screen->store.entries.insert(QString::fromUtf16(entry), u"screens"_s);
    // The entries exist but reading fails, which is a different case from an empty store: the card
    // cannot know whether anything is remembered.
    screen->store.readFails = true;
    screen->make<BetDexViewModel>();
    return cardSetup(std::move(screen));
}

// Remembered credentials whose app ID the keychain would not give: no login, the part named.
ScreenSetup betDexKeychainPart(ScreenContext&)
{
    auto screen = std::make_unique<CardScreen>();
    for (const char16_t* entry : {u"BetDex-appid", u"BetDex-wallet", u"BetDex-signer"})
        screen->store.entries.insert(QString::fromUtf16(entry), u"screens"_s);
    // Fails one named operation and leaves the others working, so the wallet and signer can be
    // read while the app ID cannot.
    screen->store.script(u"load BetDex-appid"_s, fakes::FakeSecretStore::Scripted::Fail);
    BetDexViewModel& card = screen->make<BetDexViewModel>();
    // The note and the end of loading together mark the finished state; verified() would not come
    // true here, as no login takes place.
    test::spinUntil([&]() { return !card.keychainNote().isEmpty() && !card.isLoading(); });
    return cardSetup(std::move(screen));
}

// The keychain has not answered past its time limit (an unlock prompt left open).
ScreenSetup polymarketKeychainWaiting(ScreenContext&)
{
    auto screen = std::make_unique<CardScreen>();
    screen->makeWaiting<PolymarketViewModel>();
    return cardSetup(std::move(screen));
}

// The Betfair card whose keychain could not tell whether a user name is stored.
ScreenSetup cardBetfairKeychainLocked(ScreenContext&)
{
    auto screen = std::make_unique<CardScreen>();
    screen->store.entries.insert(u"Betfair-user"_s, u"ann.lee"_s);
    screen->store.readFails = true;
    screen->make<BetfairViewModel>();
    ScreenSetup setup;
    // The setup is written out instead of using cardSetup(), because this view is given the model
    // without a relay.
    setup.properties = {{u"viewModel"_s, QVariant::fromValue<QObject*>(screen->card.get())}};
    setup.owned.push_back(std::move(screen));
    return setup;
}

// The Betfair login card over the screen session's services, once its opening has ended.
std::unique_ptr<BetfairViewModel> betfairCard()
{
    // Made by the service container, which supplies the card's dependencies; the null argument
    // means that it has nowhere to show toasts.
    std::unique_ptr<BetfairViewModel> card =
        ScreenServices::instance().services().create<BetfairViewModel>(
            static_cast<INotificationShow*>(nullptr));
    QElapsedTimer waited;
    waited.start();
    // Works through events in slices of up to 20 ms until the card has opened. After 3 s of real
    // time it gives up and returns the card as it stands.
    while (!card->isOpened() && waited.elapsed() < 3000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return card;
}

ScreenSetup betfairCardView(std::unique_ptr<BetfairViewModel> card)
{
    ScreenSetup setup;
    setup.properties = {{u"viewModel"_s, QVariant::fromValue<QObject*>(card.get())}};
    setup.owned.push_back(std::move(card));
    return setup;
}

ScreenSetup cardBetfair(ScreenContext&)
{
    return betfairCardView(betfairCard());
}

// Betfair asked for a two-step code and refused the one sent.
ScreenSetup cardBetfairCode(ScreenContext&)
{
    std::unique_ptr<BetfairViewModel> card = betfairCard();
    // The state is set directly on the card: no login runs, so no answer can arrive later and
    // change the fields.
    card->setUsername(u"ann.lee"_s);
    card->setPassword(u"correct horse"_s);
    card->setNeedsCode(true);
    card->setCodeBad(true);
    return betfairCardView(std::move(card));
}

/// An update service for the update screens: nothing to check, and every download fails
/// at once (the failed screen's cause).
class ScreenUpdates final : public QObject, public IUpdateService, public IUpdatePlatform {
public:
    QCoro::Task<std::optional<UpdateInfo>> checkAsync(CancellationToken) override
    {
        // An empty result means that there is no update to offer.
        co_return std::nullopt;
    }
    QCoro::Task<QString> downloadAsync(UpdateInfo, Progress, CancellationToken) override
    {
        throw HttpRequestException(u"Response status code does not indicate success: 503."_s);
        // Not reached, but needed: without a co_return the compiler would treat this as a plain
        // function, and the exception would leave at the call instead of through the awaited task.
        co_return QString();
    }
    // One object plays both roles, so a screen has a single helper to keep alive.
    IUpdatePlatform& platform() override { return *this; }
    QString slug() const override { return u"win-x64"_s; }
    QString packageExtension() const override { return u".msix"_s; }
    bool supportsUpdates() const override { return true; }
    QCoro::Task<void> verifyAsync(QString) override { co_return; }
    QCoro::Task<void> installAsync(QString) override { co_return; }
};

/// The update window over `info` for a program running 1.6.0; `failed` tries the install.
ScreenSetup updateScreen(const UpdateInfo& info, bool failed)
{
    auto updates = std::make_unique<ScreenUpdates>();
    auto viewModel = std::make_unique<UpdateViewModel>(
        *updates, info, [] {}, u"1.6.0"_s);
    // Goes through the model's own install command, which runs into the download failure of
    // ScreenUpdates, so the error shown comes by the usual path.
    if (failed)
        viewModel->installCommand()->execute();
    ScreenSetup setup;
    setup.properties = {{u"viewModel"_s, QVariant::fromValue<QObject*>(viewModel.get())}};
    setup.owned.push_back(std::move(viewModel));
    setup.owned.push_back(std::move(updates));
    return setup;
}

// Version and support together choose the screen against a running 1.6.0: a supported 1.7.2 is an
// offer, an unsupported 1.6.0 with 1.7.2 on offer is a required update, and 1.6.0 itself marked
// unsupported is the disabled program.
UpdateInfo updateOffer(const char* version, bool supported)
{
    UpdateInfo info;
    info.version = QString::fromLatin1(version);
    info.supported = supported;
    info.url = u"https://updates.example/Vexlane-1.7.2.msix"_s;
    return info;
}

ScreenSetup updateAvailable(ScreenContext&)
{
    return updateScreen(updateOffer("1.7.2", true), false);
}

ScreenSetup updateRequired(ScreenContext&)
{
    return updateScreen(updateOffer("1.7.2", false), false);
}

ScreenSetup updateDisabled(ScreenContext&)
{
    return updateScreen(updateOffer("1.6.0", false), false);
}

ScreenSetup updateFailed(ScreenContext&)
{
    return updateScreen(updateOffer("1.7.2", true), true);
}

/// The connection window of a ready program over the screens' services, opened on the tab
/// of `lastStock` in `language` (the screens' language when none), once every card has
/// opened; the view model goes first, with its tabs. The language is put back when the
/// screen is done.
struct ConnectionScreen : QObject {
    AppLifecycle lifecycle{AppLifecycle::Host{}};
    ScreenUpdates updates;
    // Read when the members are initialised, before the constructor's body switches the language,
    // so it holds the one to go back to.
    AppLanguage restoreLanguage = Loc::instance().language();
    std::unique_ptr<ToastQueue> queue;
    std::unique_ptr<ConnectionViewModel> viewModel;
    // Not owned through this pointer: the tabs are a child of the view model and are deleted with
    // it.
    StockTabsModel* tabs = nullptr;

    ConnectionScreen(ScreenContext& context, std::optional<StockType> lastStock,
                     std::optional<AppLanguage> language = std::nullopt)
        : queue(std::make_unique<ToastQueue>(context.clock, ToastRegistry::instance()))
    {
        AppLifecycle::install(&lifecycle);
        lifecycle.setReady();
        AppServices& services = ScreenServices::instance().services();
        AppSettings& record = services.settings().settings();
        record.theme = context.variant == ThemeVariant::Dark ? AppTheme::Dark : AppTheme::Light;
        // Decides which tab the window opens on; with no value it is the Polymarket one.
        record.lastStock = lastStock;
        record.language = language.value_or(restoreLanguage);
        // The language goes into the settings as well as into Loc, and before the view model and
        // the cards are made, so that their first texts are already in it.
        Loc::instance().setLanguage(record.language);
        viewModel = std::make_unique<ConnectionViewModel>(
            services.settings(), updates, Loc::instance(), ConnectionViewModel::Actions());
        auto made = std::make_unique<StockTabsModel>(services.settings(), StockCatalog::all(),
                                                     StockTabsModel::cardsOf(services));
        // Ownership passes from the unique_ptr to the view model as QObject parent on the next
        // line.
        tabs = made.release();
        tabs->setParent(viewModel.get());
        // Ready means that all three cards have opened, not just the one on the visible tab, and
        // that the update check has ended.
        test::spinUntil([this] {
            for (QObject* card : {tabs->polymarketCard(), tabs->betDexCard(), tabs->betfairCard()})
                if (!static_cast<StockViewModel*>(card)->isOpened())
                    return false;
            // The check's end is recognised by its text, compared in the current language. The
            // language must therefore stay the same while this spins.
            return viewModel->versionStatus() != Loc::instance().t(u"Connect_CheckingUpdates"_s);
        });
    }
    ~ConnectionScreen() override
    {
        // The model and its tabs go while the lifecycle, the updates and the chosen language are
        // still in place; the shared settings and Loc are put back after that.
        viewModel.reset();
        ScreenServices::instance().services().settings().settings().language = restoreLanguage;
        Loc::instance().setLanguage(restoreLanguage);
        AppLifecycle::install(nullptr);
    }
};

/// The window's properties; the screen lives while it is drawn.
ScreenSetup connectionSetup(std::unique_ptr<ConnectionScreen> screen)
{
    ScreenSetup setup;
    setup.properties = {{u"viewModel"_s, QVariant::fromValue<QObject*>(screen->viewModel.get())},
                        {u"toasts"_s, QVariant::fromValue<QObject*>(screen->queue.get())},
                        {u"tabs"_s, QVariant::fromValue<QObject*>(screen->tabs)}};
    setup.owned.push_back(std::move(screen));
    return setup;
}

ScreenSetup connectionOn(ScreenContext& context, std::optional<StockType> lastStock)
{
    return connectionSetup(std::make_unique<ConnectionScreen>(context, lastStock));
}

ScreenSetup connectionPolymarket(ScreenContext& context)
{
    return connectionOn(context, std::nullopt);
}

ScreenSetup connectionBetDex(ScreenContext& context)
{
    return connectionOn(context, StockType::BetDex);
}

ScreenSetup connectionBetfair(ScreenContext& context)
{
    return connectionOn(context, StockType::Betfair);
}

// In Portuguese, whose texts run longest, three login failures at once: the toasts stay
// above the language flags, the oldest waiting hidden when they do not all fit.
ScreenSetup connectionToasts(ScreenContext& context)
{
    // The constructor switches the language, so the texts fetched below come out in Portuguese
    // although `loc` is the shared instance.
    auto screen = std::make_unique<ConnectionScreen>(context, StockType::BetDex,
                                                     AppLanguage::PortugueseBrazil);
    const Loc& loc = Loc::instance();
    screen->queue->show(NotificationType::Warning, loc.t(u"Connect_KeyUnreadable_Title"_s),
                        loc.t(u"Connect_KeychainPartMissing"_s, u"App ID"_s));
    screen->queue->show(NotificationType::Error, loc.t(u"Connect_LoginFailed_Title"_s),
                        loc.t(u"Connect_SessionClosed_Body"_s));
    screen->queue->show(NotificationType::Error, loc.t(u"Connect_LoginFailed_Title"_s),
                        loc.t(u"Connect_CheckConnection_Body"_s));
    return connectionSetup(std::move(screen));
}

// A data folder of another user, and a settings file kept aside, told as the start tells
// them: the kept copy's time stamp stays on one line.
ScreenSetup connectionFolderUnusable(ScreenContext& context)
{
    auto screen = std::make_unique<ConnectionScreen>(context, StockType::Polymarket);
    const Loc& loc = Loc::instance();
    // The reason is a translated text of its own, put into the body as its second argument after
    // the path.
    screen->queue->show(
        NotificationType::Warning, loc.t(u"DataFolder_Unusable_Title"_s),
        loc.t(u"DataFolder_Unusable_Body"_s,
              AppLifecycle::unbrokenPath(u"/home/trader/.config/Vexlane.App"_s),
              loc.t(u"DataFolder_Reason_OtherOwner"_s)));
    return connectionSetup(std::move(screen));
}

ScreenSetup connectionSettingsKept(ScreenContext& context)
{
    auto screen = std::make_unique<ConnectionScreen>(context, StockType::Polymarket);
    const Loc& loc = Loc::instance();
    screen->queue->show(
        NotificationType::Warning, loc.t(u"Settings_Rejected_Title"_s),
        loc.t(u"Settings_Rejected_Body"_s,
              AppLifecycle::unbrokenPath(
                  u"/home/trader/.config/Vexlane.App/settings.json.bad-20261218-004107"_s)));
    return connectionSetup(std::move(screen));
}

/// The window of a start that cannot become the program, saying `message`.
ScreenSetup startRefused(QString message)
{
    // The message arrives fully composed by the caller; the window's model just carries it.
    auto refusal = std::make_unique<StartRefusal>(std::move(message));
    ScreenSetup setup;
    setup.properties = {{u"viewModel"_s, QVariant::fromValue<QObject*>(refusal.get())}};
    setup.owned.push_back(std::move(refusal));
    return setup;
}

ScreenSetup startRefusedNoAnswer(ScreenContext&)
{
    return startRefused(StartRefusal::noAnswer(
        u"/home/trader/.config/Vexlane.App"_s,
        StartRefusal::holderText({4242, u"vexlane"_s, u"trader-desktop"_s})));
}

ScreenSetup startRefusedUnreached(ScreenContext&)
{
    return startRefused(StartRefusal::unreached(
        u"/home/trader/.config/Vexlane.App"_s,
        StartRefusal::holderText({4242, u"vexlane"_s, u"trader-desktop"_s})));
}

// A long home folder: the window grows to the whole message.
ScreenSetup startRefusedOtherMachine(ScreenContext&)
{
    return startRefused(StartRefusal::otherMachine(
        u"/home/maria.fernanda.albuquerque/.config/Vexlane.App"_s,
        StartRefusal::holderText({4242, u"vexlane"_s, u"office-laptop"_s}),
        u"/home/maria.fernanda.albuquerque/.config/Vexlane.App/program.lock"_s));
}

// ---- the Polymarket market browser ----

/// The Polymarket browser over a fake adapter, with what it was made with.
struct PolymarketBrowserScreen : QObject {
    // Shared, because the model asks for its adapter through a function that returns a shared
    // pointer.
    std::shared_ptr<test::FakePolymarketBrowse> fake =
        std::make_shared<StockAdapter<test::FakePolymarketBrowse>>();
    test::MemorySettings settings;
    test::MemoryFavourites favourites;
    test::RecordingOpener opener;
    test::LearningCatalog catalog;
    test::MapIcons icons;
    test::RecordingToasts toasts;
    std::unique_ptr<PolymarketMarketsViewModel> model;

    ~PolymarketBrowserScreen() override
    {
        // The model goes first; settling then lets work it left queued finish while the fakes
        // still exist.
        model.reset();
        FakeClock::settle();
    }
};

/// A round logo of one colour.
QImage polymarketLogo(const QColor& colour)
{
    QImage image(32, 32, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(colour);
    painter.setPen(Qt::NoPen);
    // A disc 30 pixels wide with a 1 pixel margin, so the smoothed edge is not cut off by the 32
    // pixel image.
    painter.drawEllipse(QRectF(1, 1, 30, 30));
    return image;
}

// The Sports category with its leagues, a search, and an event opened on its market
// sections: single markets first, then the groups; one market starred.
ScreenSetup browserPolymarket(ScreenContext& context)
{
    auto screen = std::make_unique<PolymarketBrowserScreen>();
    test::FakePolymarketBrowse& fake = *screen->fake;
    const auto market = [](const QString& id, bool inPlay) {
        auto m = std::make_shared<StockMarket>();
        m->id = id;
        m->name = id;
        m->state = StockMarketState::Open;
        m->inPlay = inPlay;
        return m;
    };
    // In this data `kind` follows the id's prefix: 0 for a league (t:), 1 for an event (e:) and 2
    // for a single market (m:), which has nothing below it and so cannot be expanded.
    const auto node = [&](const QString& id, const QString& title, qint32 kind) {
        StockNode n;
        n.id = id;
        n.title = title;
        n.kind = kind;
        n.expandable = kind != 2;
        return n;
    };
    // Each category has an id, a short name and a title. The settings below select "1", which is
    // Sports, and its content sits under "t:sports" in the nodes.
    fake.categories = {{u"2"_s, u"politics"_s, u"Politics"_s},
                       {u"1"_s, u"sports"_s, u"Sports"_s},
                       {u"21"_s, u"crypto"_s, u"Crypto"_s}};
    StockNode nba = node(u"t:nba"_s, u"NBA"_s, 0);
    nba.count = 14;
    StockNode epl = node(u"t:epl"_s, u"EPL"_s, 0);
    epl.count = 38;
    StockNode game = node(u"e:1"_s, u"Lakers vs Celtics"_s, 1);
    game.startTime = QDateTime(QDate(2024, 6, 1), QTime(19, 30), Qt::UTC);
    game.iconUrl = u"https://img.example/lakers.png"_s;
    // Agrees with the four markets given for this event in the sections below: two under Moneyline
    // and one each under Spread and Total.
    game.count = 4;
    StockNode live = node(u"e:2"_s, u"Lakers vs Nuggets"_s, 1);
    live.startTime = QDateTime(QDate(2024, 6, 1), QTime(11, 0), Qt::UTC);
    live.inPlay = true;
    live.iconUrl = u"https://img.example/nuggets.png"_s;
    StockNode mvp = node(u"m:mvp"_s, u"Lakers player wins Finals MVP?"_s, 2);
    mvp.market = market(u"mvp"_s, false);
    mvp.state = StockMarketState::Open;
    mvp.iconUrl = u"https://img.example/trophy.png"_s;
    fake.nodes[u"t:sports"_s] = {nba, epl, game, live, mvp};
    fake.sections[u"e:1"_s] = {
        {u"Moneyline"_s,
         {{u"Lakers"_s, market(u"ml-lal"_s, false), Decimal::parse(std::string_view("184250"))},
          {u"Celtics"_s, market(u"ml-bos"_s, false), Decimal::parse(std::string_view("96400"))}}},
        {u"Spread"_s,
         {{u"Lakers -4.5"_s, market(u"sp"_s, false), Decimal::parse(std::string_view("42100"))}}},
        {u"Total"_s,
         {{QString(), market(u"tot"_s, false), Decimal::parse(std::string_view("870"))}}},
    };
    screen->icons.images[u"https://img.example/lakers.png"_s] = polymarketLogo(QColor(85, 37, 130));
    screen->icons.images[u"https://img.example/nuggets.png"_s] = polymarketLogo(QColor(13, 34, 64));
    screen->icons.images[u"https://img.example/trophy.png"_s] =
        polymarketLogo(QColor(230, 170, 30));
    // Stars the market with id "sp", the Lakers -4.5 line of the Spread section.
    screen->favourites.ids = {u"sp"_s};
    // Settings are filled in before the model is made, so that it opens on this category with the
    // search box showing.
    screen->settings.record.marketCategory = u"1"_s;
    screen->settings.record.marketSearch = true;
    screen->settings.record.marketDates = 2;

    // The function holds its own copy of the shared pointer, so the adapter lives as long as the
    // model can ask for it.
    screen->model = std::make_unique<PolymarketMarketsViewModel>(
        [fake = screen->fake]() -> std::shared_ptr<IStock> { return fake; }, screen->settings,
        screen->favourites, screen->opener, screen->catalog, screen->icons, Logger(u"Screens"_s),
        &screen->toasts, &context.clock);
    PolymarketMarketsViewModel& model = *screen->model;
    test::await(model.onAttached());
    model.setSearchText(u"lakers"_s);
    // The search starts after a delay measured on the fake clock, so moving the clock by that
    // delay triggers it at once. Without this step the spinning below would not see the search's
    // result.
    context.clock.advance(PolymarketMarketsViewModel::kSearchDelayMs);
    test::spinUntil([&] { return !model.isLoading() && !model.roots().isEmpty(); });
    for (MarketNode* root : model.roots()) {
        // The event is found by its title and not by position, as leagues and other events share
        // the list with it.
        if (root->displayName() == u"Lakers vs Celtics"_s)
            root->setIsExpanded(true);
    }
    // Expanding the event starts a load of its market sections, which has to end before the
    // picture.
    test::spinUntil([&] { return !model.isLoading(); });
    FakeClock::settle();

    ScreenSetup result;
    result.properties = {{u"viewModel"_s, QVariant::fromValue<QObject*>(screen->model.get())}};
    result.owned.push_back(std::move(screen));
    return result;
}

// ---- the BetDex market browser ----

/// The BetDex browser over a fake adapter, with what it needs for as long as it is drawn.
struct BetDexBrowserScreen : QObject {
    std::shared_ptr<test::FakeBetDexBrowse> fake =
        std::make_shared<StockAdapter<test::FakeBetDexBrowse>>();
    test::MemorySettings settings;
    test::MemoryFavourites favourites;
    test::RecordingOpener opener;
    test::LearningCatalog catalog;
    // Declared last and therefore destroyed first, while the fakes it was made with still exist.
    // Members added later belong above it.
    std::unique_ptr<BetDexMarketsViewModel> viewModel;
};

// Football leagues, the first one open with an event open on its market sections.
ScreenSetup browserBetDex(ScreenContext& context)
{
    using betdex::BetDexEvent;
    auto screen = std::make_unique<BetDexBrowserScreen>();
    test::FakeBetDexBrowse& fake = *screen->fake;
    // Midnight UTC; start times are seconds added to it. 11 * 3600 + 30 * 60 is 11:30, and 26 *
    // 3600 runs over to 02:00 on 2 June.
    const QDateTime day(QDate(2024, 6, 1), QTime(0, 0), Qt::UTC);
    fake.sports = {{u"FOOTBALL"_s, u"Football"_s}, {u"TENNIS"_s, u"Tennis"_s}};
    fake.page.leagues = {{u"epl"_s, u"Premier League"_s, u"FOOTBALL"_s},
                         {u"liga"_s, u"La Liga"_s, u"FOOTBALL"_s},
                         {u"seriea"_s, u"Serie A"_s, u"FOOTBALL"_s},
                         {u"mls"_s, u"Major League Soccer"_s, u"FOOTBALL"_s}};
    // Events refer to their league by its id. The last one has neither a league nor a start time,
    // the case of an outright market that belongs to no fixture.
    fake.page.events = {
        {u"e1"_s, u"Arsenal v Chelsea"_s, u"epl"_s, day.addSecs(11 * 3600 + 30 * 60), true},
        {u"e2"_s, u"Liverpool v Everton"_s, u"epl"_s, day.addSecs(14 * 3600), false},
        {u"e3"_s, u"Spurs v Newcastle"_s, u"epl"_s, day.addSecs(16 * 3600 + 30 * 60), false},
        {u"e4"_s, u"Real Madrid v Barcelona"_s, u"liga"_s, day.addSecs(20 * 3600), false},
        {u"e5"_s, u"Sevilla v Valencia"_s, u"liga"_s, day.addSecs(18 * 3600), false},
        {u"e6"_s, u"Inter v Juventus"_s, u"seriea"_s, day.addSecs(19 * 3600 + 45 * 60), false},
        {u"e7"_s, u"LA Galaxy v Inter Miami"_s, u"mls"_s, day.addSecs(26 * 3600), false},
        {u"e8"_s, u"World Cup 2026 Winner"_s, std::nullopt, std::nullopt, false},
    };
    const auto market = [](const char* id, StockMarketState state, bool inPlay) {
        auto m = std::make_shared<StockMarket>();
        m->id = QString::fromLatin1(id);
        m->state = state;
        m->inPlay = inPlay;
        return StockMarketPtr(m);
    };
    const StockMarketState open = StockMarketState::Open;
    // Two sections hold several markets and two hold one. The finished tree does not keep this
    // order, which the index used further down depends on.
    fake.sections[u"e1"_s] = {
        {u"Total Goals"_s,
         {{u"Over/Under 1.5"_s, market("tg15", open, true), Decimal()},
          {u"Over/Under 2.5"_s, market("tg25", open, true), Decimal()},
          {u"Over/Under 3.5"_s, market("tg35", StockMarketState::Suspended, true), Decimal()}}},
        {u"Full Time Result"_s, {{QString(), market("ftr", open, true), Decimal()}}},
        {u"Asian Handicap"_s,
         {{u"Arsenal -1"_s, market("ah1", open, true), Decimal()},
          {u"Chelsea +1"_s, market("ah2", open, true), Decimal()}}},
        {u"Both Teams To Score"_s,
         {{u"Both Teams To Score"_s, market("btts", open, true), Decimal()}}},
    };
    screen->favourites.ids = {u"ftr"_s};
    screen->settings.record.betDexSearch = false;
    screen->viewModel = std::make_unique<BetDexMarketsViewModel>(
        [fake = screen->fake]() -> std::shared_ptr<IStock> { return fake; }, screen->settings,
        screen->favourites, screen->opener, screen->catalog, Logger(u"Screens"_s), nullptr,
        &context.clock, QTimeZone::utc());
    BetDexMarketsViewModel& vm = *screen->viewModel;
    test::await(vm.onAttached());
    // The first root is the first league and its first item the Arsenal match, the event that has
    // sections above. Changes to the leagues or events must keep these in front.
    MarketNode* league = vm.roots().front();
    league->setIsExpanded(true);
    MarketNode* match = league->items().front();
    match->setIsExpanded(true);
    // One row for each of the four sections shows that the event's markets have arrived; the end
    // of loading alone could be seen before they are in the tree.
    test::spinUntil([&] { return !vm.isLoading() && match->items().size() == 4; });
    // Total Goals comes first in the data but third here, because sections with a single market
    // stand ahead of the groups.
    match->items().at(2)->setIsExpanded(true); // the Total Goals group

    ScreenSetup setup;
    setup.properties = {{u"viewModel"_s, QVariant::fromValue<QObject*>(screen->viewModel.get())}};
    setup.owned.push_back(std::move(screen));
    return setup;
}

// ---- favourites ----

/// The favourites screen's fakes and model in one object, the model going first.
class FavouritesScreen final : public QObject {
public:
    ~FavouritesScreen() override { viewModel.reset(); }

    test::MemoryFavourites store;
    test::TableOpener opener;
    test::IconOnlyCatalog catalog;
    test::TableIcons icons;
    QList<StockType> kinds; // the kind each new row is made for, in turn
    // Counts the rows made so far and so picks the next entry of `kinds`.
    int made = 0;
    std::unique_ptr<FavouritesViewModel> viewModel;
};

/// A 64 pixel market picture: a disc of `colour` on a lighter ground.
QImage marketPicture(QColor colour)
{
    QImage image(64, 64, QImage::Format_ARGB32_Premultiplied);
    // Fills the whole square, so this picture has no transparent parts, and the 44 pixel disc sits
    // 10 pixels from each edge.
    image.fill(colour.lighter(170));
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    painter.drawEllipse(QRectF(10, 10, 44, 44));
    return image;
}

// Plain and BetDex favourites side by side (as a session never shows them): filled rows
// with and without icons, start times, states and sport artwork, a market whose event
// has no name, and a favourite the venue no longer lists, still titled with its id.
ScreenSetup favourites(ScreenContext&)
{
    auto screen = std::make_unique<FavouritesScreen>();
    // The ids and kinds are parallel lists: the third id, for example, is made as a Polymarket
    // row. A new id needs its kind at the same position.
    screen->store.ids = {u"1.2334567"_s, u"bd-4Xq9"_s, u"0x5fa1c0de"_s,
                         u"bd-7Ht2"_s,   u"bd-9Kp3"_s, u"1.2339001"_s};
    screen->kinds = {StockType::Betfair, StockType::BetDex, StockType::Polymarket,
                     StockType::BetDex,  StockType::BetDex, StockType::Betfair};

    StockMarketPtr odds = test::favouriteMarket(
        u"1.2334567"_s, u"Arsenal v Chelsea"_s, u"Match Odds"_s, StockMarketState::Open,
        QDateTime(QDate(2024, 6, 1), QTime(19, 45), Qt::UTC));
    odds->iconUrl = u"https://img/arsenal.png"_s;
    StockMarketPtr clasico = test::favouriteMarket(
        u"bd-4Xq9"_s, u"Real Madrid v Barcelona"_s, u"Full Time Result"_s,
        StockMarketState::Suspended, QDateTime(QDate(2024, 6, 2), QTime(20, 0), Qt::UTC));
    clasico->sportId = u"FOOTBALL"_s;
    clasico->sportName = u"Football"_s;
    StockMarketPtr rain = test::favouriteMarket(
        u"0x5fa1c0de"_s, QString(), u"Will it rain in London on Saturday?"_s,
        StockMarketState::Open, QDateTime(QDate(2024, 6, 8), QTime(0, 0), Qt::UTC));
    StockMarketPtr stage = test::favouriteMarket(
        u"bd-7Ht2"_s, u"Tour de France Stage 9"_s, u"Stage Winner"_s, StockMarketState::Open,
        QDateTime(QDate(2024, 6, 3), QTime(18, 30), Qt::UTC));
    stage->sportId = u"CYCLING"_s;
    stage->sportName = u"Cycling"_s;
    StockMarketPtr derby = test::favouriteMarket(
        u"1.2339001"_s, u"Epsom Derby 2024: Race 4 (1m4f Group 1, three-year-olds)"_s, u"Win"_s,
        StockMarketState::Open, QDateTime(QDate(2024, 6, 1), QTime(15, 30), Qt::UTC));
    // Five of the six favourites get a market. bd-9Kp3 has none, which makes it the one that the
    // venue no longer lists.
    for (const StockMarketPtr& m : {odds, clasico, rain, stage, derby})
        screen->opener.markets.insert(m->id, m);
    // The rain market has no icon address of its own; it gets one from the catalogue, so both ways
    // to a picture are covered.
    screen->catalog.icons = {{u"0x5fa1c0de"_s, u"https://img/rain.png"_s}};
    screen->icons.pictures = {{u"https://img/arsenal.png"_s, marketPicture(QColor(0xC8102E))},
                              {u"https://img/rain.png"_s, marketPicture(QColor(0x2F6FDE))}};

    // The function below keeps this plain pointer, because `screen` is moved into the setup at the
    // end and a reference to that local would dangle.
    FavouritesScreen* raw = screen.get();
    screen->viewModel = std::make_unique<FavouritesViewModel>(
        screen->store, screen->opener, screen->catalog, screen->icons,
        [raw]() -> std::optional<StockType> {
            // Takes the kinds in turn and starts over after the last: the seventh row made would
            // again be Betfair, from index 0.
            return raw->kinds.at(raw->made++ % raw->kinds.size());
        },
        Logger(u"Screens.Favourites"_s), nullptr, QTimeZone::utc());
    ScreenSetup setup;
    setup.properties = {{u"viewModel"_s, QVariant::fromValue<QObject*>(screen->viewModel.get())}};
    setup.owned.push_back(std::move(screen));
    return setup;
}

// Each row gives the screen's name, its set-up, the page without its .qml ending, the window size
// and, where needed, what to do with the shown window before the picture. Rows may share a set-up
// and differ in the interaction, as the two history rows do. A height of 0 leaves the height to
// the window, which grows with its message. The interaction has to suit the page: those that look
// for items by name do nothing when the page lacks them.
const Screen kScreens[] = {
    {"theme-gallery", themeGallery, "screens/ThemeGalleryView", QSize(1400, 2040)},
    {"trading-kit", tradingKit, "screens/TradingKitView", QSize(1200, 700)},
    {"cards", orderCards, "screens/CardsSampleView", QSize(720, 330)},
    {"grid", depthGrid, "views/grid/DepthGridView", QSize(960, 520)},
    {"ladder", ladderWindow, "windows/ladder/LadderWindow", QSize(1400, 900), pointAtNothing},
    {"ladder-two", ladderWindowTwo, "windows/ladder/LadderWindow", QSize(760, 720), pointAtNothing},
    {"score-board", scoreBoard, "screens/ScoreBoardSampleView", QSize(640, 230)},
    {"price-chart", priceChart, "screens/PriceChartSampleView", QSize(1200, 600), pointAtAFill},
    {"dock-kit", dockKit, "screens/DockKitView", QSize(1000, 640)},
    {"dock-control", dockControl, "screens/DockControlSampleView", QSize(1200, 760)},
    {"workspace-tables", workspaceTables, "screens/WorkspaceTablesSampleView", QSize(900, 420),
     pointAtNothing},
    {"workspace-chart", workspaceChart, "views/docks/ChartView", QSize(900, 420), pointAtNothing},
    {"docks-window", docksWindow, "windows/DocksWindow", QSize(1400, 850), pointAtNothing},
    {"docks-window-draft", docksWindowDraft, "windows/DocksWindow", QSize(1400, 850),
     pointAtNothing},
    {"icon-buttons", iconButtons, "screens/IconButtonGalleryView", QSize(1180, 900)},
    {"toasts", toasts, "screens/ToastGalleryView", QSize(760, 420)},
    {"confirm", confirm, "windows/dialogs/ConfirmWindow", QSize(340, 120)},
    {"link-banner", linkBanner, "screens/LinkBannerSampleView", QSize(520, 150)},
    {"api-stats", apiStats, "windows/ApiStatsWindow", QSize(1120, 720)},
    {"main", mainShown, "windows/main/MainWindow", QSize(440, 600)},
    {"main-hidden", mainHidden, "windows/main/MainWindow", QSize(300, 600)},
    {"terms", terms, "windows/TermsWindow", QSize(640, 560), scrollTermsToTheEnd},
    {"terms-failed", termsFailed, "windows/TermsWindow", QSize(640, 560)},
    {"settings-general", settingsGeneral, "windows/settings/SettingsWindow", QSize(720, 560)},
    {"settings-sounds", settingsSounds, "windows/settings/SettingsWindow", QSize(720, 560)},
    {"settings-ladder", settingsLadder, "windows/settings/SettingsWindow", QSize(720, 560)},
    {"settings-diagnostics", settingsDiagnostics, "windows/settings/SettingsWindow",
     QSize(720, 560)},
    {"settings-polymarket", settingsPolymarketStored, "windows/settings/SettingsWindow",
     QSize(720, 560)},
    {"settings-polymarket-nostore", settingsPolymarketNoStore, "windows/settings/SettingsWindow",
     QSize(720, 560)},
    {"settings-polymarket-unreadable", settingsPolymarketUnreadable,
     "windows/settings/SettingsWindow", QSize(720, 560)},
    {"card-polymarket", polymarketEmpty, "windows/connection/PolymarketView", QSize(380, 400),
     cardGround},
    {"card-polymarket-verified", polymarketVerified, "windows/connection/PolymarketView",
     QSize(380, 400), cardGround},
    {"card-polymarket-refused", polymarketRefused, "windows/connection/PolymarketView",
     QSize(380, 400), cardGround},
    {"card-polymarket-masked", polymarketMasked, "windows/connection/PolymarketView",
     QSize(380, 400), cardGround},
    {"card-betdex", betDexEmpty, "windows/connection/BetDexView", QSize(380, 400), cardGround},
    {"card-betdex-remembered", betDexRemembered, "windows/connection/BetDexView", QSize(380, 400),
     cardGround},
    {"card-betdex-keychain-locked", betDexKeychainLocked, "windows/connection/BetDexView",
     QSize(380, 400), cardGround},
    {"card-betdex-keychain-part", betDexKeychainPart, "windows/connection/BetDexView",
     QSize(380, 400), cardGround},
    {"card-polymarket-keychain-waiting", polymarketKeychainWaiting,
     "windows/connection/PolymarketView", QSize(380, 400), cardGround},
    {"card-betfair", cardBetfair, "windows/connection/BetfairView", QSize(330, 330), cardGround},
    {"card-betfair-code", cardBetfairCode, "windows/connection/BetfairView", QSize(330, 330),
     cardGround},
    {"card-betfair-keychain-locked", cardBetfairKeychainLocked, "windows/connection/BetfairView",
     QSize(330, 330), cardGround},
    {"update-available", updateAvailable, "windows/UpdateWindow", QSize(420, 210)},
    {"update-required", updateRequired, "windows/UpdateWindow", QSize(420, 210)},
    {"update-disabled", updateDisabled, "windows/UpdateWindow", QSize(420, 210)},
    {"update-failed", updateFailed, "windows/UpdateWindow", QSize(420, 210)},
    // The connection window on each of its tabs.
    {"connection", connectionPolymarket, "windows/connection/ConnectionWindow", QSize(650, 430)},
    {"connection-betdex", connectionBetDex, "windows/connection/ConnectionWindow", QSize(650, 430)},
    {"connection-betfair", connectionBetfair, "windows/connection/ConnectionWindow",
     QSize(650, 430)},
    {"connection-toasts", connectionToasts, "windows/connection/ConnectionWindow", QSize(650, 430)},
    {"connection-folder-unusable", connectionFolderUnusable, "windows/connection/ConnectionWindow",
     QSize(650, 430)},
    {"connection-settings-kept", connectionSettingsKept, "windows/connection/ConnectionWindow",
     QSize(650, 430)},
    {"start-refused-no-answer", startRefusedNoAnswer, "windows/dialogs/StartRefusedWindow",
     QSize(420, 0)},
    {"start-refused-unreached", startRefusedUnreached, "windows/dialogs/StartRefusedWindow",
     QSize(420, 0)},
    {"start-refused-other-machine", startRefusedOtherMachine, "windows/dialogs/StartRefusedWindow",
     QSize(420, 0)},
    // The Betfair Markets page.
    {"browser-betfair", betfairBrowserAllSports, "views/markets/betfair/BetfairMarketsView",
     QSize(440, 480), betfairBrowserGround},
    {"browser-betfair-sport", betfairBrowserSport, "views/markets/betfair/BetfairMarketsView",
     QSize(440, 480), betfairBrowserGround},
    {"browser-betfair-racing", betfairBrowserRacing, "views/markets/betfair/BetfairMarketsView",
     QSize(440, 480), betfairBrowserGround},
    // The Polymarket market browser.
    {"browser-polymarket", browserPolymarket, "views/markets/PolymarketMarketsView",
     QSize(420, 560)},
    // The BetDex market browser.
    {"browser-betdex", browserBetDex, "views/markets/BetDexMarketsView", QSize(420, 640)},
    {"favourites", favourites, "views/favourites/FavouritesView", QSize(380, 360)},
    // The Orders tab.
    {"orders-positions", ordersPositions, "views/orders/OrdersView", QSize(420, 360),
     letOrdersSettle},
    {"orders-positions-read-failed", ordersPositionsReadFailed, "views/orders/OrdersView",
     QSize(420, 360), failPositionsRead},
    {"orders-open", ordersOpen, "views/orders/OrdersView", QSize(420, 330), letOrdersSettle},
    {"orders-open-search", ordersOpenFiltered, "views/orders/OrdersView", QSize(420, 330),
     letOrdersSettle},
    {"orders-history", ordersHistory, "views/orders/OrdersView", QSize(420, 360),
     unfoldFirstMarket},
    {"orders-history-calendar", ordersHistory, "views/orders/OrdersView", QSize(420, 360),
     openDayCalendar},
    // The Orders tab's sections on exchanges with rows of their own.
    {"orders-betfair", ordersBetfair, "screens/OrdersExchangeSampleView", QSize(1140, 380),
     letOrdersSettle},
    {"orders-betdex", ordersBetDex, "screens/OrdersExchangeSampleView", QSize(1140, 400),
     unfoldFirstHistoryMarket},
    // Market trees and filter menus.
    {"market-tree", marketTree, "screens/MarketTreeSampleView", QSize(420, 480), pointAtNothing},
    {"market-tree-menu", marketTree, "screens/MarketTreeSampleView", QSize(420, 480),
     openSportMenu},
    // The ladder table of one outcome.
    {"ladder-table", ladderTable, "views/ladder/LadderTableView", QSize(420, 526)},
    {"ladder-table-untraded", ladderTableUntraded, "views/ladder/LadderTableView", QSize(420, 526)},
};

} // namespace

// The span refers to a static array, so it stays valid for the whole run.
std::span<const Screen> allScreens()
{
    return kScreens;
}

// Pages under "screens/" belong to the screenshot program and the rest to the application.
// "screens/ToastGalleryView" loses its first 8 characters and becomes
// qrc:/Vexlane/Screens/qml/ToastGalleryView.qml, while "windows/TermsWindow" goes unchanged to
// qmlUrl().
QUrl screenUrl(const Screen& screen)
{
    const QString name = QString::fromLatin1(screen.qml);
    constexpr QStringView own = u"screens/";
    if (name.startsWith(own))
        return QUrl(u"qrc:/Vexlane/Screens/qml/"_s + name.mid(own.size()) + u".qml"_s);
    return qmlUrl(name);
}

} // namespace vexlane::screens
