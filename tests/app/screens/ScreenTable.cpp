#include "ScreenTable.h"

#include <cmath>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QStringList>
#include <QTest>

#include "SettingsScreens.h"
#include "MarketScreens.h"
#include "ScreenServices.h"
#include "app/AppLifecycle.h"
#include "app/diagnostics/ApiStatsViewModel.h"
#include "app/diagnostics/MemorySettings.h"
#include "app/localization/Loc.h"
#include "app/services/IFavouriteStore.h"
#include "app/settings/ISettingManager.h"
#include "app/services/StockSession.h"
#include "app/settings/ISettingManager.h"
#include "app/views/TermsViewModel.h"
#include "app/windows/ConfirmDialog.h"
#include "app/windows/main/MainFakes.h"
#include "app/windows/main/MainViewModel.h"
#include "app/windows/connection/BetfairViewModel.h"
#include "app/services/ILinkService.h"
#include "base/Error.h"
#include "app/windows/connection/BetDexViewModel.h"
#include "app/windows/connection/PolymarketViewModel.h"
#include "common/TestSupport.h"
#include "fakes/FakeSecretStore.h"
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
#include "themes/toast/ToastQueue.h"
#include "themes/toast/NotificationRelay.h"
#include "themes/toast/ToastRegistry.h"

namespace vexlane::screens {

namespace {

using namespace Qt::StringLiterals;

ScreenSetup themeGallery(ScreenContext&)
{
    ScreenSetup setup;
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
    const qint64 start = end - 3600;
    const qint64 kickoff = end - 1200;
    std::vector<ChartTick> ticks;
    std::vector<ChartPoint> fair;
    std::vector<ChartPoint> model;
    for (qint64 t = start; t <= end; t += 5) {
        if (t > kickoff - 30 && t < kickoff + 60)
            continue;
        const double s = double(t - start);
        const double mid =
            0.48 + s / 3600 * 0.07 + 0.015 * std::sin(s / 240) + 0.006 * std::sin(s / 37);
        const double back = std::round((mid - 0.005) * 100) / 100;
        const double spread = std::fmod(s, 600) < 120 ? 0.02 : 0.01;
        ticks.push_back({t, back, back + spread});
        if ((t - start) % 30 == 0) {
            fair.push_back({t, mid + 0.004});
            model.push_back({t, 0.5 + s / 3600 * 0.08 + 0.01 * std::sin(s / 500)});
        }
    }
    const auto priceAt = [&](qint64 t) {
        for (const ChartTick& tick : ticks) {
            if (tick.time >= t)
                return tick.back;
        }
        return ticks.back().back;
    };
    std::vector<ChartEvent> events = {
        {start + 600, priceAt(start + 600), ChartEventKind::Placed, u"Back 0.49 × 20"_s},
        {start + 900, priceAt(start + 900), ChartEventKind::Filled, u"Back 0.49 × 20 filled"_s},
        {start + 1500, priceAt(start + 1500), ChartEventKind::Cancelled, u"Lay 0.52 × 10"_s},
        {start + 2100, priceAt(start + 2100), ChartEventKind::Rejected,
         u"Lay 0.55 × 500: not enough funds"_s},
        {end - 600, priceAt(end - 600), ChartEventKind::Filled, u"Lay 0.54 × 20 filled"_s},
    };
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
    const ChartLayout layout(data, chart->size(), chart->viewport().viewFrom(),
                             chart->viewport().viewTo());
    const ChartEvent& fill = data.events()->back();
    const QPointF at =
        chart->mapToScene(QPointF(layout.x(double(fill.time)) + 3, layout.y(fill.price) + 2));
    // Two moves: a move to where the test's pointer already is would not count.
    QTest::mouseMove(&window, at.toPoint() - QPoint(20, 20));
    QTest::mouseMove(&window, at.toPoint());
}

// The docking controls read the docking brush keys, which the program puts in at start.
ScreenSetup dockKit(ScreenContext&)
{
    DockBrushes::apply(ThemeRegistry::instance());
    return {};
}

// One toast of each kind: the fourth closes the oldest, so three show.
ScreenSetup toasts(ScreenContext& context)
{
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
    auto dialog = std::make_unique<ConfirmDialog>(Loc::instance().t(u"Main_Close_Body"_s));
    ScreenSetup setup;
    setup.properties = {{u"viewModel"_s, QVariant::fromValue<QObject*>(dialog.get())}};
    setup.owned.push_back(std::move(dialog));
    return setup;
}

/// A link service that always reports one state.
class FixedLink final : public ILinkService {
public:
    explicit FixedLink(StockLink link) : m_link(link) {}
    StockLink state() const override { return m_link; }
    void watch() override {}

private:
    StockLink m_link;
};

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
        int count;
    } calls[] = {
        {u"Betfair", u"POST", u"betting/json-rpc/listMarketBook", RestOutcome::Ok, 42, 37},
        {u"Betfair", u"POST", u"betting/json-rpc/placeOrders", RestOutcome::Ok, 118, 4},
        {u"Betfair", u"POST", u"betting/json-rpc/placeOrders", RestOutcome::HttpError, 240, 1},
        {u"Polymarket", u"GET", u"markets/0x8a3f5e9d21c4b07e", RestOutcome::Ok, 95, 12},
        {u"Polymarket", u"GET", u"book", RestOutcome::Timeout, 10000, 2},
        {u"BetDex", u"GET", u"events", RestOutcome::NetworkError, 3, 1},
    };
    SocketLink& stream = meter.link(u"betfair-stream"_s);
    stream.setStatus(u"Connecting"_s);
    stream.addConnectAttempt();
    stream.setStatus(u"Connected"_s);
    stream.addConnectSuccess();
    SocketLink& market = meter.link(u"polymarket-market"_s);
    market.addConnectAttempt();
    market.addConnectFail();
    market.setStatus(u"Disconnected"_s);
    meter.link(u"betdex-orders"_s); // never connected
    for (int second = 0; second < 75; ++second) {
        for (const auto& c : calls) {
            if (second % (c.count > 10 ? 2 : 15) == 0)
                meter.recordRest(c.source, c.method, meter.pathName(QString::fromUtf16(c.path)),
                                 c.outcome, c.ms);
        }
        meter.recordSocketEvent(u"Betfair", u"mcm", u"marketChange");
        if (second % 3 == 0)
            meter.recordSocketEvent(u"Polymarket", u"market", u"price_change");
        if (second % 20 == 0)
            meter.recordSocketEvent(u"Betfair", u"ocm", u"orderChange");
        stream.frame(4096 + second * 37);
        owner->clock.advance(1000);
    }
    auto viewModel = std::make_unique<ApiStatsViewModel>(&meter);
    ScreenSetup setup;
    setup.properties = {{u"viewModel"_s, QVariant::fromValue<QObject*>(viewModel.get())}};
    setup.owned.push_back(std::move(viewModel));
    setup.owned.push_back(std::move(owner));
    return setup;
}

// The main window of a Polymarket session: balances, an open order, positions down on the
// whole and a favourite, so that every badge shows; `hidden` blurs the balance.
ScreenSetup mainWindow(ScreenContext& context, bool hidden)
{
    AppServices& services = ScreenServices::instance().services();
    AppSettings& record = services.settings().settings();
    record.hideBalance = hidden;
    // The theme switch shows the variant being drawn.
    record.theme = context.variant == ThemeVariant::Dark ? AppTheme::Dark : AppTheme::Light;
    if (!services.favourites().contains(u"0x5fa1c0de"_s))
        services.favourites().add(u"0x5fa1c0de"_s);
    auto balance = std::make_unique<test::TextBalance>();
    balance->available = u"1250.40"_s;
    balance->total = u"1480.00"_s;
    auto portfolio = std::make_unique<test::ListPortfolio>();
    portfolio->addPosition("-12.40");
    portfolio->addPosition("3.15");
    portfolio->orderList.append(std::make_shared<StockOrder>());
    auto viewModel = std::make_unique<MainViewModel>(
        services.settings(), *balance, *portfolio, services.favourites(),
        services.session().currentType(), services.logger(), MainViewModel::Actions());
    auto queue = std::make_unique<ToastQueue>(context.clock, ToastRegistry::instance());
    ScreenSetup setup;
    setup.properties = {{u"viewModel"_s, QVariant::fromValue<QObject*>(viewModel.get())},
                        {u"toasts"_s, QVariant::fromValue<QObject*>(queue.get())}};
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
        if (!m_terms)
            throw HttpRequestException(u"No route to the terms."_s);
        co_return *m_terms;
    }
    ISettingManager& settings() { return m_settings; }

private:
    /// Settings that are never saved.
    class Unsaved final : public ISettingManager {
    public:
        AppSettings& settings() override { return m_record; }
        void save() override {}

    private:
        AppSettings m_record;
    } m_settings;
    std::optional<TermsInfo> m_terms;
};

ScreenSetup termsWith(std::optional<TermsInfo> terms)
{
    auto service = std::make_unique<ScreenTerms>(terms);
    auto viewModel =
        std::make_unique<TermsViewModel>(*service, service->settings(), std::move(terms));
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
    std::unique_ptr<StockViewModel> card;

    CardScreen()
    {
        AppLifecycle::install(&lifecycle);
        lifecycle.setReady();
    }
    ~CardScreen() override
    {
        card.reset();
        AppLifecycle::install(nullptr);
    }

    template <typename Card> Card& make()
    {
        auto made = std::make_unique<Card>(ScreenServices::instance().services().session(), store,
                                           settings, Logger(u"Screens"_s), &relay);
        made->setMainWindowStarter([]() {});
        Card& shown = *made;
        card = std::move(made);
        test::spinUntil([&]() { return card->isOpened() && !card->isLoading(); });
        return shown;
    }
};

/// The card view's properties; the screen lives while it is drawn.
ScreenSetup cardSetup(std::unique_ptr<CardScreen> screen)
{
    ScreenSetup result;
    result.properties = {{u"viewModel"_s, QVariant::fromValue<QObject*>(screen->card.get())},
                         {u"relay"_s, QVariant::fromValue<QObject*>(&screen->relay)}};
    result.owned.push_back(std::move(screen));
    return result;
}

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
    test::spinUntil([&]() { return card.verified(); });
    return cardSetup(std::move(screen));
}

// A remembered key with both lines masked.
ScreenSetup polymarketMasked(ScreenContext&)
{
    auto screen = std::make_unique<CardScreen>();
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
    for (const char16_t* entry : {u"BetDex-appid", u"BetDex-wallet", u"BetDex-signer"})
        screen->store.entries.insert(QString::fromUtf16(entry), u"screens"_s);
    BetDexViewModel& card = screen->make<BetDexViewModel>();
    test::spinUntil([&]() { return card.verified(); });
    return cardSetup(std::move(screen));
}

// The Betfair login card over the screen session's services, once its opening has ended.
std::unique_ptr<BetfairViewModel> betfairCard()
{
    std::unique_ptr<BetfairViewModel> card =
        ScreenServices::instance().services().create<BetfairViewModel>(
            static_cast<INotificationShow*>(nullptr));
    QElapsedTimer waited;
    waited.start();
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
        co_return std::nullopt;
    }
    QCoro::Task<QString> downloadAsync(UpdateInfo, Progress, CancellationToken) override
    {
        throw HttpRequestException(u"Response status code does not indicate success: 503."_s);
        co_return QString();
    }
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
    auto viewModel =
        std::make_unique<UpdateViewModel>(*updates, info, [] {}, u"1.6.0"_s);
    if (failed)
        viewModel->installCommand()->execute();
    ScreenSetup setup;
    setup.properties = {{u"viewModel"_s, QVariant::fromValue<QObject*>(viewModel.get())}};
    setup.owned.push_back(std::move(viewModel));
    setup.owned.push_back(std::move(updates));
    return setup;
}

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

const Screen kScreens[] = {
    {"theme-gallery", themeGallery, "views/ThemeGalleryView", QSize(1400, 2040)},
    {"trading-kit", tradingKit, "views/TradingKitView", QSize(1200, 700)},
    {"price-chart", priceChart, "views/PriceChartSampleView", QSize(1200, 600), pointAtAFill},
    {"dock-kit", dockKit, "views/DockKitView", QSize(1000, 640)},
    {"icon-buttons", iconButtons, "views/IconButtonGalleryView", QSize(1180, 900)},
    {"toasts", toasts, "views/ToastGalleryView", QSize(760, 420)},
    {"confirm", confirm, "windows/dialogs/ConfirmWindow", QSize(340, 120)},
    {"link-banner", linkBanner, "views/LinkBannerSampleView", QSize(520, 150)},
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
    {"card-polymarket", polymarketEmpty, "windows/connection/PolymarketView", QSize(380, 400)},
    {"card-polymarket-verified", polymarketVerified, "windows/connection/PolymarketView",
     QSize(380, 400)},
    {"card-polymarket-masked", polymarketMasked, "windows/connection/PolymarketView",
     QSize(380, 400)},
    {"card-betdex", betDexEmpty, "windows/connection/BetDexView", QSize(380, 400)},
    {"card-betdex-remembered", betDexRemembered, "windows/connection/BetDexView", QSize(380, 400)},
    {"card-betfair", cardBetfair, "windows/connection/BetfairView", QSize(330, 330)},
    {"card-betfair-code", cardBetfairCode, "windows/connection/BetfairView", QSize(330, 330)},
    {"update-available", updateAvailable, "windows/UpdateWindow", QSize(420, 210)},
    {"update-required", updateRequired, "windows/UpdateWindow", QSize(420, 210)},
    {"update-disabled", updateDisabled, "windows/UpdateWindow", QSize(420, 210)},
    {"update-failed", updateFailed, "windows/UpdateWindow", QSize(420, 210)},
    // Market trees and filter menus.
    {"market-tree", marketTree, "views/markets/MarketTreeSampleView", QSize(420, 480),
     pointAtNothing},
    {"market-tree-menu", marketTree, "views/markets/MarketTreeSampleView", QSize(420, 480),
     openSportMenu},
};

} // namespace

std::span<const Screen> allScreens()
{
    return kScreens;
}

} // namespace vexlane::screens
