/*
 * Keeps the latest pushed balances and the summed value of open positions, and turns both into
 * display text. start() follows the adapter's pushes and begins a poll. Pushes pass through
 * applyBalancesAsync and polled reads through updatePositionsAsync. Both take m_gate, then check
 * that the object lives and that the generation still matches before they store and emit
 * changed(). stop() clears the state and advances the generation, so a later start() begins empty.
 */
#include "app/services/BalanceService.h"

#include <QPointer>

#include "app/services/StockSession.h"
#include "base/Error.h"
#include "base/async/Async.h"
#include "base/async/TickedRead.h"
#include "base/format/Format.h"

using namespace Qt::StringLiterals;

namespace vexlane {

namespace {

constexpr qint64 kPositionsPollMs = 30'000;

// An empty text also counts as digits only, since the loop finds nothing to reject.
bool isDigitsOnly(const QString& text)
{
    for (const QChar c : text)
        if (!c.isDigit())
            return false;
    return true;
}

} // namespace

BalanceService::BalanceService(StockSession& session, Logger logger, Clock& clock, QObject* parent)
    : IBalanceService(parent), m_session(session), m_log(std::move(logger)), m_clock(clock)
{
}

BalanceService::~BalanceService()
{
    stop();
}

void BalanceService::start()
{
    // m_cancel doubles as the started flag, so a second start() without a stop() neither connects
    // nor polls twice.
    if (m_cancel)
        return;
    m_cancel.emplace();
    // Without a current adapter only the positions poll starts; pushes are connected nowhere else,
    // so following a later adapter takes a stop() and a new start().
    if (std::shared_ptr<IStock> stock = m_session.current()) {
        m_followed = stock;
        // Captured by value, so each push carries the generation of the start that connected it,
        // not the one current on arrival.
        const quint64 generation = m_generation;
        // A push from another thread is queued to this one by the connection itself.
        m_pushes =
            connect(stock.get(), &IStock::balancesUpdated, this,
                    [this, generation](const QList<StockBalance>& pushed) {
                        detach(applyBalancesAsync(pushed, generation), u"Balance update"_s, m_log);
                    });
        // Subscribed after the connection is made, so a balance pushed during the subscription is
        // not missed.
        detach(subscribeAsync(std::move(stock)), u"Balance subscription"_s, m_log);
    }
    detach(pollPositionsAsync(m_cancel->token()), u"Positions poll"_s, m_log);
}

// Also runs when nothing was started. It emits no changed(), so whoever calls it must refresh what
// is displayed.
void BalanceService::stop()
{
    if (m_cancel) {
        m_cancel->cancel();
        m_cancel.reset();
    }
    if (m_followed) {
        disconnect(m_pushes);
        m_followed.reset();
    }
    // Work already waiting on the gate or on a read sees a different number when it resumes and
    // drops its result.
    ++m_generation;
    m_balances.clear();
    m_positionsValue = Decimal();
}

std::optional<StockBalance> BalanceService::current() const
{
    if (m_balances.isEmpty())
        return std::nullopt;
    return m_balances.first();
}

QString BalanceService::availableText() const
{
    if (m_balances.isEmpty())
        return {};
    return formatDecimal(m_balances.first().available, u"0.00");
}

QString BalanceService::totalText() const
{
    if (m_balances.isEmpty())
        return {};
    // Only the total includes positions: a balance total of 100 with positions worth 25.5 gives
    // 125.50, while availableText() leaves them out.
    return formatDecimal(m_balances.first().total + m_positionsValue, u"0.00");
}

QString BalanceService::symbol() const
{
    if (m_balances.isEmpty())
        return u"$"_s;
    const QString& currency = m_balances.first().currency;
    // A missing, purely numeric or dollar-based currency is shown as a dollar sign; any other text
    // is returned unchanged, so "EUR" stays "EUR".
    if (currency.isEmpty() || isDigitsOnly(currency) || currency == u"USD"_s ||
        currency == u"USDC"_s || currency == u"pUSD"_s)
        return u"$"_s;
    return currency;
}

bool BalanceService::same(const QList<StockBalance>& kept, const QList<StockBalance>& pushed)
{
    if (kept.size() != pushed.size())
        return false;
    // The comparison goes by index, so the same balances in another order count as a change.
    for (qsizetype i = 0; i < kept.size(); ++i) {
        const StockBalance& a = kept[i];
        const StockBalance& b = pushed[i];
        if (a.available != b.available || a.total != b.total || a.currency != b.currency)
            return false;
    }
    return true;
}

QCoro::Task<void> BalanceService::subscribeAsync(std::shared_ptr<IStock> stock)
{
    // The logger is copied because the service may be gone when the await resumes; after it, only
    // locals are used.
    const Logger log = m_log;
    log.info(u"BALANCE subscribe {0}", m_session.currentType());
    try {
        // This token is never cancelled, so stop() does not interrupt a subscription under way.
        QCoro::Task<void> subscribed = stock->subscribeBalancesAsync(CancellationToken::none());
        co_await std::move(subscribed);
    } catch (const std::exception& e) {
        log.error(e, u"BALANCE subscribe failed");
    }
}

// The list is taken by value because the coroutine may wait for the gate long after the signal's
// reference has expired.
QCoro::Task<void> BalanceService::applyBalancesAsync(QList<StockBalance> pushed, quint64 generation)
{
    const QPointer<BalanceService> alive(this);
    QCoro::Task<AsyncMutex::Guard> locking = m_gate.scopedLock();
    const AsyncMutex::Guard guard = co_await std::move(locking);
    // The alive check must come first: m_generation cannot be read once the service is destroyed.
    if (!alive || generation != m_generation)
        co_return; // a push of an adapter this service no longer follows
    // An empty push keeps the last known balance instead of blanking it.
    if (pushed.isEmpty() || same(m_balances, pushed)) {
        m_log.debug(u"BALANCE update ignored: {0}", pushed.isEmpty() ? u"empty"_s : u"unchanged"_s);
        co_return;
    }
    BalanceChange change;
    // Taken before the new list replaces the old one; on the first push it is empty.
    change.previous = current();
    m_balances = std::move(pushed);
    const StockBalance& first = m_balances.first();
    m_log.info(u"BALANCE update {0} {1}/{2}", first.currency, first.available, first.total);
    change.current = first;
    // Equal before and after values tell listeners that the positions had no part in this change.
    change.positionsBefore = m_positionsValue;
    change.positionsAfter = m_positionsValue;
    Q_EMIT changed(change);
}

QCoro::Task<void> BalanceService::pollPositionsAsync(CancellationToken cancel)
{
    const QPointer<BalanceService> alive(this);
    // The ticker stops inside the cancel, while the clock surely lives; the loop may resume later.
    QCoro::Task<void> poll =
        readOnEveryTick({.periodMs = kPositionsPollMs,
                         .clock = &m_clock,
                         .readFirst = true,
                         .alive = [alive] { return !alive.isNull(); },
                         .read = [this, cancel] { return updatePositionsAsync(cancel); }},
                        cancel);
    co_await std::move(poll);
}

QCoro::Task<void> BalanceService::updatePositionsAsync(CancellationToken cancel)
{
    std::shared_ptr<IStock> stock = m_session.current();
    if (!stock)
        co_return;
    const QPointer<BalanceService> alive(this);
    // Read before the first wait, so a stop() during either the wait for the gate or the read is
    // noticed afterwards.
    const quint64 generation = m_generation;
    QCoro::Task<AsyncMutex::Guard> locking = m_gate.scopedLock(cancel);
    // The guard is held across the adapter's read, so pushes arriving meanwhile are applied only
    // after it ends.
    const AsyncMutex::Guard guard = co_await std::move(locking);
    if (!alive)
        co_return;
    QCoro::Task<std::optional<Decimal>> reading = readPositionsAsync(std::move(stock), cancel);
    const std::optional<Decimal> value = co_await std::move(reading);
    // A read begun before stop() belongs to the previous session: it stores nothing.
    if (!alive || !value || generation != m_generation || *value == m_positionsValue)
        co_return;
    const Decimal before = m_positionsValue;
    m_positionsValue = *value;
    // Without a balance the new value is stored silently; the first push then reports it as both
    // before and after. Otherwise, a move from 10 to 12.5 is announced with the same balance as
    // previous and current.
    if (const std::optional<StockBalance> balance = current()) {
        BalanceChange change;
        change.previous = balance;
        change.current = *balance;
        change.positionsBefore = before;
        change.positionsAfter = m_positionsValue;
        Q_EMIT changed(change);
    }
}

QCoro::Task<std::optional<Decimal>>
BalanceService::readPositionsAsync(std::shared_ptr<IStock> stock, CancellationToken cancel)
{
    const Logger log = m_log;
    try {
        QCoro::Task<QList<StockPositionPtr>> reading = stock->getPositionsAsync(cancel);
        const QList<StockPositionPtr> positions = co_await std::move(reading);
        // Positions of unknown value are skipped: 5, unknown and 3 sum to 8. An account without
        // positions yields zero, which is stored like any other value, unlike the empty result of
        // a failed read.
        Decimal sum;
        for (const StockPositionPtr& position : positions)
            if (position && position->valueKnown)
                sum += position->value;
        co_return sum;
    } catch (const OperationCanceledException&) {
        co_return std::nullopt;
    } catch (const std::exception& e) {
        log.warn(e, u"Failed to read positions for the portfolio total");
        co_return std::nullopt;
    }
}

} // namespace vexlane
