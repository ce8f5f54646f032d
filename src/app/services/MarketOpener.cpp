/*
 * Opens a grid or ladder window for a market after reading what the window needs. openByIdAsync()
 * fetches the market and hands it to openAsync(), which keeps the opening flag and turns failures
 * into a log line and a toast; openStepsAsync() does the work and lets its errors out. The opener
 * may be destroyed during a wait, so a weak pointer is checked before its members are used again.
 * A failed event read or ladder preload is only logged, and the window still opens.
 */
#include "app/services/MarketOpener.h"

#include <exception>
#include <utility>

#include <QPointer>

#include "app/localization/Loc.h"
#include "app/mvvm/ErrorText.h"
#include "app/services/IMarketCatalog.h"
#include "app/services/IMarketWindows.h"
#include "base/Error.h"
#include "themes/toast/INotificationShow.h"

using namespace Qt::StringLiterals;

namespace vexlane {

namespace {

/// A caller's toast host, held across waits: a host that is a QObject (a window's queue or
/// relay) may close while the opening runs, and is then left alone.
class HostRef {
public:
    // The flag records whether the host was a QObject at the start. That tells a host destroyed
    // since then, for which get() returns null, from one that never was a QObject and is returned
    // as it stands. A null host stays null.
    explicit HostRef(INotificationShow* host)
        : m_host(host), m_object(dynamic_cast<QObject*>(host)), m_guarded(!m_object.isNull())
    {
    }
    INotificationShow* get() const { return m_guarded && m_object.isNull() ? nullptr : m_host; }

private:
    INotificationShow* m_host;
    QPointer<QObject> m_object;
    // Initialized from m_object, so it must stay declared after it.
    bool m_guarded;
};

void showFailure(const HostRef& target, const std::exception& e)
{
    if (INotificationShow* host = target.get())
        host->show(NotificationType::Error, u"Failed to open market"_s, errorText(e));
}

} // namespace

MarketOpener::MarketOpener(CurrentStock current, IMarketCatalog& catalog, IMarketWindows& windows,
                           Loc& loc, Logger logger, QObject* parent)
    : IMarketOpener(parent), m_current(std::move(current)), m_catalog(catalog), m_windows(windows),
      m_loc(loc), m_logger(std::move(logger))
{
}

MarketOpener::~MarketOpener() = default;

std::shared_ptr<IStock> MarketOpener::current() const
{
    return m_current ? m_current() : nullptr;
}

void MarketOpener::setOpening(bool opening)
{
    m_opening = opening;
    Q_EMIT openingChanged();
}

QCoro::Task<StockMarketPtr> MarketOpener::fetchAsync(QString marketId)
{
    // Held for the whole read and compared afterwards: if another adapter is current by then, the
    // caller still gets the market but the catalogue does not.
    const std::shared_ptr<IStock> stock = current();
    if (!stock)
        co_return StockMarketPtr();
    const QPointer<MarketOpener> alive(this);
    QCoro::Task<StockMarketPtr> read = stock->getMarketAsync(marketId, {});
    StockMarketPtr market = co_await std::move(read);
    // A market read for a session that has since closed stays out of the catalogue.
    if (alive && current() == stock)
        m_catalog.learn(market);
    co_return market;
}

QCoro::Task<bool> MarketOpener::openAsync(StockMarketPtr market, bool ladder,
                                          INotificationShow* host)
{
    const QPointer<MarketOpener> alive(this);
    const HostRef target(host);
    // Taken before the market is moved into the steps, because the error line still needs it.
    const QString givenId = market ? market->id : QString();
    setOpening(true);
    bool opened = false;
    // Exceptions end in the catch below, so the flag is lowered after a failure as well as after a
    // success.
    try {
        QCoro::Task<bool> steps = openStepsAsync(std::move(market), ladder);
        opened = co_await std::move(steps);
    } catch (const std::exception& e) {
        if (alive) {
            m_logger.error(e, u"Failed to load outcomes for {0}", givenId);
            showFailure(target, e);
        }
        opened = false;
    }
    if (alive)
        setOpening(false);
    co_return opened;
}

// Picks the market to show, then opens its window. For a ladder on "M1" of event "E", the market
// read under "E" is shown instead if it has at least 2 runners and carries "E" as its event id;
// with 1 runner "M1" stays. A null market throws, which openAsync() reports like any other
// failure.
QCoro::Task<bool> MarketOpener::openStepsAsync(StockMarketPtr market, bool ladder)
{
    if (!market)
        throw ArgumentNullException(u"No market was given to open"_s);
    const QPointer<MarketOpener> alive(this);
    StockMarketPtr chosen = market;
    if (chosen->runners().isEmpty()) {
        QCoro::Task<StockMarketPtr> fetch = fetchAsync(chosen->id);
        const StockMarketPtr fresh = co_await std::move(fetch);
        if (!alive)
            co_return false;
        // If the new read brings no runners either, the given market stays and the window opens
        // with it.
        if (fresh && !fresh->runners().isEmpty())
            chosen = fresh;
    }
    m_logger.debug(u"ACT Open market={0} '{1}' event={2} ladder={3} outcomes={4}", chosen->id,
                   chosen->name, chosen->eventId.isEmpty() ? u"-"_s : chosen->eventId, ladder,
                   chosen->runners().size());

    // With no event id, or when the market is the event itself, there is no group to read.
    if (ladder && !chosen->eventId.isEmpty() && chosen->eventId != chosen->id) {
        const QString eventId = chosen->eventId;
        try {
            QCoro::Task<StockMarketPtr> fetch = fetchAsync(eventId);
            const StockMarketPtr event = co_await std::move(fetch);
            if (!alive)
                co_return false;
            const qsizetype runners = event ? event->runners().size() : 0;
            m_logger.debug(u"ACT Group event={0} runners={1}", eventId, runners);
            if (event && runners > 1 && event->eventId == eventId)
                chosen = event;
        } catch (const std::exception& e) {
            if (!alive)
                co_return false;
            m_logger.warn(e, u"Failed to group event {0}; opening the single market", eventId);
        }
    }

    if (!ladder) {
        m_windows.openGridWindow(chosen);
        co_return true;
    }
    // A null table, from a missing adapter or a failed read, does not stop the window from
    // opening.
    QCoro::Task<std::shared_ptr<const StockLadder>> preload = preloadLadderAsync(chosen->id);
    std::shared_ptr<const StockLadder> table = co_await std::move(preload);
    if (!alive)
        co_return false;
    m_windows.openLadderWindow(chosen, std::move(table));
    co_return true;
}

QCoro::Task<std::shared_ptr<const StockLadder>> MarketOpener::preloadLadderAsync(QString marketId)
{
    const std::shared_ptr<IStock> stock = current();
    if (!stock)
        co_return std::shared_ptr<const StockLadder>();
    const QPointer<MarketOpener> alive(this);
    try {
        QCoro::Task<std::shared_ptr<const StockLadder>> read = stock->getLadderAsync(marketId, {});
        std::shared_ptr<const StockLadder> table = co_await std::move(read);
        // Returned without touching a member, so no check of the opener is needed here; the caller
        // makes its own.
        co_return table;
    } catch (const std::exception& e) {
        if (alive)
            m_logger.warn(e, u"Failed to preload the ladder for {0}; the window will read it",
                          marketId);
    }
    co_return std::shared_ptr<const StockLadder>();
}

QCoro::Task<bool> MarketOpener::openByIdAsync(QString marketId, bool ladder,
                                              INotificationShow* host)
{
    const QPointer<MarketOpener> alive(this);
    const HostRef target(host);
    try {
        QCoro::Task<StockMarketPtr> fetch = fetchAsync(marketId);
        StockMarketPtr market = co_await std::move(fetch);
        if (!alive)
            co_return false;
        if (market) {
            // openAsync() catches the failures of its steps and shows their toast, so they do not
            // reach the catch below and are not shown twice. The host is asked for again because
            // it may have closed during the fetch.
            QCoro::Task<bool> open = openAsync(std::move(market), ladder, target.get());
            const bool opened = co_await std::move(open);
            co_return opened;
        }
        // A null market, whether the adapter returned none or no adapter is connected, gives a
        // warning and not an error.
        if (INotificationShow* shown = target.get())
            shown->show(NotificationType::Warning, m_loc.t(u"Main_MarketGone_Title"_s),
                        m_loc.t(u"Main_MarketGone"_s));
        co_return false;
    } catch (const std::exception& e) {
        if (alive) {
            m_logger.error(e, u"Failed to open market {0}", marketId);
            showFailure(target, e);
        }
    }
    co_return false;
}

} // namespace vexlane
