#include "ScreenTable.h"

#include <cmath>

#include <QQuickItem>
#include <QQuickWindow>
#include <QStringList>
#include <QTest>

#include "app/diagnostics/ApiStatsViewModel.h"
#include "app/localization/Loc.h"
#include "app/windows/ConfirmDialog.h"
#include "app/services/ILinkService.h"
#include "app/updates/IUpdatePlatform.h"
#include "app/updates/IUpdateService.h"
#include "app/windows/updates/UpdateViewModel.h"
#include "base/Error.h"
#include "base/async/Clock.h"
#include "net/ApiMeter.h"
#include "themes/LineIcon.h"
#include "themes/ThemeRegistry.h"
#include "themes/chart/ChartLayout.h"
#include "themes/chart/PriceChartItem.h"
#include "themes/docks/DockBrushes.h"
#include "themes/toast/ToastQueue.h"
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
    {"update-available", updateAvailable, "windows/UpdateWindow", QSize(420, 210)},
    {"update-required", updateRequired, "windows/UpdateWindow", QSize(420, 210)},
    {"update-disabled", updateDisabled, "windows/UpdateWindow", QSize(420, 210)},
    {"update-failed", updateFailed, "windows/UpdateWindow", QSize(420, 210)},
};

} // namespace

std::span<const Screen> allScreens()
{
    return kScreens;
}

} // namespace vexlane::screens
