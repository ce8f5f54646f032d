// The event side of a market window: the event's other markets for the picker, the clock
// line, the score line and the game board.
#include "app/windows/market/MarketWindowViewModel.h"

#include <algorithm>
#include <utility>

#include <QPointer>

#include "app/mvvm/SetIfChanged.h"
#include "app/services/IMarketCatalog.h"
#include "app/services/IMarketWindows.h"
#include "app/views/game/GameBoardModel.h"
#include "polymarket/stock/PolyMarketNaming.h"
#include "polymarket/stock/PolymarketMarket.h"
#include "stock/StockMarketKinds.h"

using namespace Qt::StringLiterals;

namespace vexlane {

namespace {

// Size of the one page asked for when an event has no sections; no further page is requested, so
// the picker shows at most this many.
constexpr qint32 kEventMarketLimit = 100;

// Pads with a zero on the left and never cuts: 7 gives "07", 123 stays "123".
QString twoDigits(qint64 value)
{
    return QString::number(value).rightJustified(2, u'0');
}

} // namespace

// --- event markets ----------------------------------------------------------------------

QCoro::Task<void> MarketWindowViewModel::loadEventMarketsAsync()
{
    // The coroutine holds its own reference, so the adapter lives through the awaits even if the
    // window lets go of it.
    const std::shared_ptr<IStock> stock = m_stock;
    const QString eventId = m_market->eventId;
    if (!stock || eventId.isEmpty())
        co_return;
    // The window may be destroyed during an await, so this is checked after each one before any
    // member is touched.
    QPointer<MarketWindowViewModel> self(this);
    try {
        QList<StockMarketSection> sections = co_await stock->getSectionsAsync(eventId, {});
        if (!self)
            co_return;
        QList<MarketOption> options;
        // The venue's own sections win; only when it has none are the event's markets listed flat
        // and grouped here by kind.
        if (!sections.isEmpty()) {
            for (const StockMarketSection& section : sections) {
                for (const StockMarketRow& row : section.rows)
                    m_context.catalog.learn(row.market);
            }
            options = fromSections(sections);
        } else {
            StockMarketFilter filter;
            filter.eventId = eventId;
            filter.limit = kEventMarketLimit;
            StockMarketPage page = co_await stock->getMarketsAsync(filter, {});
            if (!self)
                co_return;
            m_context.catalog.learn(page.markets);
            options = groupMarkets(page.markets);
        }
        if (options.isEmpty())
            co_return;
        // Added behind the entries already in the list, which stay. Nothing is signalled when the
        // load brought no entries.
        m_eventMarkets.append(options);
        Q_EMIT eventMarketsChanged();
    } catch (const std::exception& e) {
        if (self)
            logger().warn(e, u"Failed to list markets of event {0}", eventId);
    }
}

MarketOption MarketWindowViewModel::option(const QString& title, const StockMarketPtr& market) const
{
    MarketOption out;
    out.market = market;
    out.title = title;
    // A null market is never the window's own, and isPickable() turns it down as well, so such an
    // entry cannot be opened.
    out.isThisMarket = market && market->id == m_marketId;
    return out;
}

QList<MarketOption>
MarketWindowViewModel::fromSections(const QList<StockMarketSection>& sections) const
{
    // Singles are listed before groups, each in section order: sections of 1, 3 and 1 rows give
    // two plain entries, then one heading with three.
    QList<MarketOption> singles;
    QList<MarketOption> groups;
    for (const StockMarketSection& section : sections) {
        if (section.rows.isEmpty())
            continue;
        if (section.rows.size() == 1) {
            const StockMarketRow& row = section.rows.first();
            // A heading over one entry would be a needless step, so the row stands alone and
            // borrows the section's title if it has none.
            singles.append(option(row.title.isEmpty() ? section.title : row.title, row.market));
            continue;
        }
        MarketOption heading;
        heading.title = section.title;
        for (const StockMarketRow& row : section.rows)
            heading.items.append(option(row.title, row.market));
        groups.append(std::move(heading));
    }
    return singles + groups;
}

// Builds the same singles-then-groups shape as fromSections(), but finds the groups itself from
// each market's kind. Null markets are dropped.
QList<MarketOption> MarketWindowViewModel::groupMarkets(const QList<StockMarketPtr>& markets) const
{
    // Kinds in the order they first come, each with its entries.
    QList<std::pair<int, QList<MarketOption>>> kinds;
    for (const StockMarketPtr& market : markets) {
        if (!market)
            continue;
        int kind = static_cast<int>(StockMarketKind::Other);
        QString title;
        // Only Polymarket names are parsed for a kind. Markets of other adapters all fall under
        // Other, so two or more of them end up in one group.
        if (dynamic_cast<const PolymarketMarket*>(market.get())) {
            kind = static_cast<int>(PolyMarketNaming::resolve(market->name, market->eventName));
            title = PolyMarketNaming::strip(market->name, market->eventName);
            if (title.isEmpty())
                title = u"Match Odds"_s;
        } else {
            title = market->name.isEmpty() ? market->id : market->name;
        }
        auto found = std::find_if(kinds.begin(), kinds.end(),
                                  [kind](const auto& entry) { return entry.first == kind; });
        if (found == kinds.end()) {
            kinds.append(std::pair<int, QList<MarketOption>>(kind, {}));
            // The append may have moved the list's storage, so the iterator is taken afresh before
            // it is used below.
            found = kinds.end() - 1;
        }
        found->second.append(option(title, market));
    }
    QList<MarketOption> singles;
    QList<MarketOption> groups;
    for (auto& [kind, options] : kinds) {
        if (options.size() == 1) {
            singles.append(options.first());
            continue;
        }
        MarketOption heading;
        heading.title = StockMarketKinds::title(kind);
        // The entries can be moved out because the local list of kinds is not read again after
        // this pass.
        heading.items = std::move(options);
        groups.append(std::move(heading));
    }
    return singles + groups;
}

void MarketWindowViewModel::openMarket(const MarketOption& option)
{
    // Group headings carry no market and the window's own market is already open, so both are
    // ignored.
    if (!option.isPickable())
        return;
    m_context.windows().openLadderWindow(option.market, nullptr);
}

QVariantList MarketWindowViewModel::eventMarketList() const
{
    QVariantList out;
    out.reserve(m_eventMarkets.size());
    for (const MarketOption& option : m_eventMarkets)
        out.append(QVariant::fromValue(option));
    return out;
}

// --- clock and score line ---------------------------------------------------------------

std::optional<QString> MarketWindowViewModel::eventTimeValue() const
{
    if (!m_market->startTime)
        return std::nullopt;
    // The date is taken in the window's zone, so a start late in the evening UTC may show as the
    // next day.
    return m_market->startTime->toTimeZone(m_context.zone).toString(u"dd.MM.yyyy"_s);
}

// Whole seconds, rounded down, with days put in front only from one day up: 93,784,000 ms is
// 93,784 s and reads "1d 02:03:04".
QString MarketWindowViewModel::elapsed(qint64 milliseconds)
{
    // A count-up from a start still ahead (a market turned in play early) reads 0.
    const qint64 totalSeconds = std::max<qint64>(milliseconds, 0) / 1000;
    const qint64 days = totalSeconds / 86'400;
    const qint64 hours = totalSeconds / 3600 % 24;
    const qint64 minutes = totalSeconds / 60 % 60;
    const qint64 seconds = totalSeconds % 60;
    const QString clock = twoDigits(hours) + u':' + twoDigits(minutes) + u':' + twoDigits(seconds);
    if (days >= 1)
        return QString::number(days) + u"d "_s + clock;
    return clock;
}

// Refreshes the game minute, then the countdown. The order of the cases matters: closed beats
// everything, a missing start leaves no clock, and in play is tested before the start time because
// a market can go in play ahead of it.
void MarketWindowViewModel::tick()
{
    showMinute();
    if (m_state == StockMarketState::Closed) {
        setCountdown(u"closed"_s);
        setIsCountingUp(false);
        return;
    }
    if (!m_market->startTime) {
        setCountdown(std::nullopt);
        setIsCountingUp(false);
        return;
    }
    const QDateTime now = m_context.clock.utcNow();
    const QDateTime& start = *m_market->startTime;
    if (m_isInPlay) {
        setIsCountingUp(true);
        // Counts from the moment play was seen to begin if that is known, else from the scheduled
        // start.
        const QDateTime& since = m_inPlaySince ? *m_inPlaySince : start;
        setCountdown(elapsed(since.msecsTo(now)));
        return;
    }
    setIsCountingUp(false);
    const qint64 left = now.msecsTo(start);
    // Once the start has passed without play the overrun is shown with a minus: 90 seconds late
    // reads "-00:01:30".
    if (left > 0)
        setCountdown(elapsed(left));
    else
        setCountdown(u'-' + elapsed(start.msecsTo(now)));
}

void MarketWindowViewModel::setCountdown(std::optional<QString> value)
{
    if (setIfChanged(m_countdown, std::move(value)))
        Q_EMIT countdownChanged();
}

void MarketWindowViewModel::setIsCountingUp(bool value)
{
    if (setIfChanged(m_isCountingUp, value))
        Q_EMIT isCountingUpChanged();
}

void MarketWindowViewModel::setScoreText(std::optional<QString> value)
{
    if (setIfChanged(m_scoreText, std::move(value)))
        Q_EMIT scoreTextChanged();
}

void MarketWindowViewModel::setGameMinute(std::optional<QString> value)
{
    if (setIfChanged(m_gameMinute, std::move(value)))
        Q_EMIT gameMinuteChanged();
}

// Takes one game update into the board, score, in-play state and minute. The period and the ended
// flag must be stored before showMinute() runs at the end, since it reads them.
void MarketWindowViewModel::applyGame(const StockGameUpdate& update)
{
    if (update.board && supports(StockCapability::ScoreBoard)) {
        m_board->apply(update);
        if (setIfChanged(m_hasBoard, true))
            Q_EMIT hasBoardChanged();
    }

    // Both scores are needed for the "2 – 1" form; with one missing the summary is shown, and an
    // update without a summary clears the line.
    if (update.homeScore && update.awayScore) {
        setScoreText(QString::number(*update.homeScore) + u" \u2013 "_s +
                     QString::number(*update.awayScore));
    } else {
        setScoreText(update.summary);
    }

    m_period = update.period;
    m_ended = update.isFinished;
    // Finished outranks live. An update that is neither leaves the in-play state as it was.
    if (m_ended)
        setIsInPlay(false);
    else if (update.isLive)
        setIsInPlay(true);

    bool numeric = false;
    const QString elapsedText = update.elapsed.value_or(QString());
    // Only a plain number starts the local clock: "67" runs on from now, while "45+2" fails to
    // parse and is shown as it came.
    const int minute = elapsedText.trimmed().toInt(&numeric);
    if (!elapsedText.isEmpty() && numeric) {
        m_clockRunning = true;
        m_baseMinute = minute;
        m_baseTime = m_context.clock.utcNow();
        m_elapsedText.reset();
    } else {
        m_clockRunning = false;
        m_baseMinute = 0;
        m_elapsedText = update.elapsed;
    }
    showMinute();
}

// Picks the first text that applies: the final period or "FT", the running minute, the venue's own
// elapsed text, the period, else none.
void MarketWindowViewModel::showMinute()
{
    const bool hasPeriod = m_period && !m_period->isEmpty();
    if (m_ended) {
        setGameMinute(hasPeriod ? *m_period : u"FT"_s);
    } else if (m_clockRunning) {
        // Whole minutes since the last update are added to its minute: 67 with 150,000 ms gone
        // gives 69'.
        const qint64 passed = m_baseTime.msecsTo(m_context.clock.utcNow()) / 60'000;
        setGameMinute(QString::number(m_baseMinute + passed) + u'\'');
    } else if (m_elapsedText && !m_elapsedText->isEmpty()) {
        setGameMinute(*m_elapsedText);
    } else if (hasPeriod) {
        setGameMinute(*m_period);
    } else {
        setGameMinute(std::nullopt);
    }
}

} // namespace vexlane
