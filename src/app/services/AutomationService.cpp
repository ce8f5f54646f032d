/*
 * Runs the trading engine for one account at a time and keeps its drafts and history in an SQLite
 * store. Starts and stops take turns at m_gate; a start first stops what ran, then opens the store
 * if needed, refills the journal, loads the drafts and lets a new host restore its tasks. Starting
 * a draft gives the host a copy of the setting and deletes the draft unless the task failed at
 * once. The service can be destroyed while a coroutine waits, which is why a QPointer is tested
 * before members are used again. changed() tells listeners to read the state anew.
 */
#include "app/services/AutomationService.h"

#include <exception>
#include <utility>

#include <QCoreApplication>
#include <QPointer>

#include "base/Error.h"
#include "base/async/Clock.h"
#include "engine/Currency.h"
#include "engine/EngineFailureLog.h"
#include "engine/EngineHost.h"
#include "engine/journal/EngineJournalHistory.h"
#include "engine/runtime/EngineActivity.h"
#include "engine/runtime/EngineRuntime.h"
#include "engine/storage/SqliteEngineStore.h"
#include "engine/tasks/EngineTask.h"
#include "engine/tasks/EngineTaskSettings.h"
#include "engine/workers/EngineWorkerScopes.h"

using namespace Qt::StringLiterals;

namespace vexlane {

namespace {

/// The journal is refilled from at most this many stored actions.
constexpr qint32 kJournalActions = 2000;
/// A price chart reads at most this many books.
constexpr qint32 kChartBooks = 20000;

/// An independent copy of `setting`, read back from its JSON as a limit setting.
std::shared_ptr<EngineTaskSetting> copyOf(const EngineTaskSetting& setting)
{
    std::shared_ptr<EngineTaskSetting> copy = EngineTaskSettings::deserialize(
        EngineTaskType::Limit, EngineTaskSettings::serialize(setting));
    // Deserializing can give null without throwing. Throwing here spares callers a null check
    // before they hand the copy on.
    if (!copy)
        throw InvalidOperationException(u"The setting could not be copied"_s);
    return copy;
}

} // namespace

AutomationService::AutomationService(QString databasePath, QObject* parent)
    : AutomationService(std::move(databasePath), Options(), parent)
{
}

// A clock in the options also brings an EngineActivity, and startCoreAsync joins the two into the
// host's runtime. Without one the system clock is used and the host gets an empty runtime.
AutomationService::AutomationService(QString databasePath, Options options, QObject* parent)
    : IAutomationService(parent), m_engineLog(u"Engine"_s), m_botLog(u"Bot"_s),
      m_databasePath(std::move(databasePath)),
      m_clock(options.clock ? *options.clock : Clock::system()),
      m_activity(options.clock ? std::make_unique<EngineActivity>() : nullptr), m_journal(m_clock),
      m_notifier(m_engineLog)
{
    // Direct, so listeners hear of a new entry within the journal's own signal and not in a later
    // turn of the event loop.
    connect(&m_journal, &AppEngineJournal::recorded, this, &IAutomationService::changed,
            Qt::DirectConnection);
    // The program never destroys its services: the store is closed when the event loop ends.
    if (QCoreApplication* app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this, &AutomationService::closeStore);
}

AutomationService::~AutomationService()
{
    // Cancelled first, so work holding the token learns that it should end. The host goes before
    // the store because it refers to the store.
    m_hostCancel.cancel();
    m_host.reset();
    closeStore();
}

// Can run at quit and again in the destructor; the second reset finds nothing to do. Afterwards
// the draft and history methods see a null store and give empty results.
void AutomationService::closeStore()
{
    // The store's destructor hands over the rows it still holds, waits for them to be
    // written and closes the connection. The program stops the engine before its event
    // loop ends (AppLifecycle); a host still running here is kept: it holds the store only
    // by reference and never runs again once the event loop has ended.
    m_store.reset();
}

EngineSnapshot AutomationService::snapshot() const
{
    // The host is set before its tasks are restored, so a snapshot taken during a start may not
    // show all of them yet. With no host the snapshot is a default one.
    return m_host ? m_host->snapshot() : EngineSnapshot();
}

QCoro::Task<void> AutomationService::startAsync(std::shared_ptr<IStock> stock, StockType kind)
{
    // Taken before the first wait, since afterwards this may already be gone and could not be used
    // to make it.
    const QPointer<AutomationService> alive(this);
    QCoro::Task<AsyncMutex::Guard> lock = m_gate.scopedLock();
    // The guard lives until the coroutine ends, so the gate is held through the whole start and
    // opens again on each way out, exceptions included.
    AsyncMutex::Guard guard = co_await std::move(lock);
    if (!alive)
        co_return;
    try {
        QCoro::Task<void> start = startCoreAsync(std::move(stock), kind);
        co_await std::move(start);
    } catch (const std::exception& e) {
        // A failed start is logged and not passed on: the caller's task completes normally either
        // way.
        if (alive)
            m_engineLog.error(e, u"[Engine] Could not start");
    }
}

QCoro::Task<void> AutomationService::startCoreAsync(std::shared_ptr<IStock> stock, StockType kind)
{
    const QPointer<AutomationService> alive(this);
    // The gate is already held by startAsync, hence the core and not stopAsync, which would wait
    // for that same gate.
    QCoro::Task<void> stop = stopCoreAsync();
    co_await std::move(stop);
    // The old engine has been stopped by now, so a start with another kind of stock, or with none,
    // amounts to a stop.
    if (!alive || kind != StockType::Polymarket || !stock)
        co_return;
    const std::optional<StockAccount> account = stock->account();
    // Stored actions, drafts and tasks are looked up by account id; without one there is nothing
    // to load.
    if (!account || account->id.isEmpty())
        co_return;

    // Opened on the first start that gets this far and kept across later stops and starts.
    // Accounts share the one database, and each query names its kind and account.
    if (!m_store) {
        QCoro::Task<std::unique_ptr<SqliteEngineStore>> open =
            SqliteEngineStore::openAsync(m_databasePath, m_clock);
        // Held in a local until the service is known to be alive; if it is not, the store closes
        // as the coroutine returns.
        std::unique_ptr<SqliteEngineStore> store = co_await std::move(open);
        if (!alive)
            co_return;
        // With this as the context object, Qt drops the connection when the service is destroyed,
        // so the lambda never runs on a dead one.
        connect(store.get(), &SqliteEngineStore::writeFailed, this,
                [this](int count, const QString& firstError) {
                    m_engineLog.warn(u"[Engine] {0} journal rows could not be stored: {1}", count,
                                     firstError);
                });
        m_store = std::move(store);
    }

    QCoro::Task<QList<StoredAction>> loadActions =
        m_store->loadActionsAsync(kind, account->id, kJournalActions, {});
    const QList<StoredAction> actions = co_await std::move(loadActions);
    if (!alive)
        co_return;
    std::vector<EngineJournalEntry> entries;
    entries.reserve(actions.size());
    // An action that yields no journal entry is left out, so 2000 loaded actions can give fewer
    // entries.
    for (const StoredAction& action : actions)
        if (std::optional<EngineJournalEntry> entry = EngineJournalHistory::fromAction(action))
            entries.push_back(std::move(*entry));
    m_journal.reset(entries);

    m_stockType = kind;
    // The account is now set while m_host is still null. If loading the drafts throws, this state
    // remains until stopCoreAsync clears it.
    m_account = account->id;

    QCoro::Task<QList<StoredDraft>> loadDrafts = m_store->loadDrafts(kind, account->id);
    const QList<StoredDraft> rows = co_await std::move(loadDrafts);
    if (!alive)
        co_return;
    m_drafts = draftsOf(rows);

    std::optional<EngineRuntime> runtime;
    if (m_activity)
        runtime.emplace(m_clock, *m_activity);
    const auto host =
        std::make_shared<EngineHost>(stock, kind, *m_store, m_journal, m_notifier,
                                     Currency::defaultCurrency(), m_engineLog, runtime);
    m_host = host;
    // A new source is needed because the last stop cancelled the old one; with its token the
    // restore would begin already cancelled.
    m_hostCancel = CancellationSource();

    QCoro::Task<void> restore = host->restoreAsync(m_hostCancel.token());
    co_await std::move(restore);
    if (!alive)
        co_return;
    Q_EMIT changed();
    m_engineLog.info(u"[Engine] Started for {0}, {1} task(s) restored", kind,
                     qint64(host->tasks().size()));
}

QList<TaskDraft> AutomationService::draftsOf(const QList<StoredDraft>& rows) const
{
    QList<TaskDraft> drafts;
    for (const StoredDraft& row : rows) {
        std::shared_ptr<EngineTaskSetting> setting;
        try {
            setting = EngineTaskSettings::deserialize(row.type, row.setting);
        } catch (const std::exception& e) {
            // One unreadable draft must not keep the engine from running: its row stays.
            m_engineLog.warn(e, u"[Engine] Draft {0} could not be read", row.id);
            continue;
        }
        // A null setting drops the draft from the list without a log line. Its stored row is left
        // alone, as it is after an exception.
        if (setting)
            drafts.append(TaskDraft{row.id, std::move(setting), row.dateCreated});
    }
    return drafts;
}

QCoro::Task<void> AutomationService::stopAsync()
{
    // Nothing runs and no start is under way: done at once, without waiting for the gate.
    if (!m_host && !m_account && m_gate.tryLock()) {
        // Taking the lock only proved that no start or stop holds the gate. There is no wait in
        // between, so it can be given back at once.
        m_gate.unlock();
        co_return;
    }
    const QPointer<AutomationService> alive(this);
    QCoro::Task<AsyncMutex::Guard> lock = m_gate.scopedLock();
    // Behind a start still under way this waits for it to finish, then stops the engine it brought
    // up.
    AsyncMutex::Guard guard = co_await std::move(lock);
    if (!alive)
        co_return;
    QCoro::Task<void> stop = stopCoreAsync();
    co_await std::move(stop);
}

QCoro::Task<void> AutomationService::stopCoreAsync()
{
    if (!m_host) {
        // A start that failed after taking the account leaves it without a host: a stop
        // still ends it, so no draft is made for an account that is gone.
        if (m_account) {
            m_account.reset();
            m_drafts.clear();
            Q_EMIT changed();
        }
        co_return;
    }
    const QPointer<AutomationService> alive(this);
    // m_host is cleared before the first wait, so during the shutdown snapshot() is empty and
    // startDraftAsync refuses. The local pointer keeps the host alive until it is disposed of.
    const std::shared_ptr<EngineHost> host = std::exchange(m_host, nullptr);
    m_account.reset();
    m_drafts.clear();
    // Cancelled before the disposal, so draft starts that hold this token are told to end.
    m_hostCancel.cancel();
    // Sent before the wait, so listeners show the engine as stopped even if the disposal takes
    // long.
    Q_EMIT changed();
    try {
        QCoro::Task<void> dispose = host->disposeAsync();
        co_await std::move(dispose);
        // Waits until the store has drained but leaves it open, so a later start can use it again.
        if (alive && m_store) {
            QCoro::Task<void> drain = m_store->drainAsync();
            co_await std::move(drain);
        }
    } catch (const std::exception& e) {
        if (alive)
            m_engineLog.warn(e, u"[Engine] Did not stop cleanly");
    }
}

QCoro::Task<std::optional<TaskDraft>>
AutomationService::createDraftAsync(std::shared_ptr<EngineTaskSetting> setting)
{
    // Checked before the setting: without a running account even a null setting gives no draft and
    // no exception.
    if (!m_store || !m_account)
        co_return std::nullopt;
    if (!setting)
        throw ArgumentNullException(u"Value cannot be null. (Parameter 'setting')"_s);
    const QPointer<AutomationService> alive(this);
    // One timestamp goes into both the stored row and the returned draft, so the draft carries the
    // same time after a reload.
    const QDateTime now = m_clock.utcNow().toUTC();
    StoredDraft row;
    row.account = *m_account;
    row.setting = EngineTaskSettings::serialize(*setting);
    row.stock = m_stockType;
    row.type = EngineTaskType::Limit;
    row.dateCreated = now;
    // Copied because the row is moved into the store below, while the log line still needs the
    // text.
    const QString json = row.setting;
    QCoro::Task<qint64> add = m_store->addDraft(std::move(row));
    const qint64 id = co_await std::move(add);
    if (!alive)
        co_return std::nullopt;
    TaskDraft draft{id, std::move(setting), now};
    // Listed only once the store has returned an id, since saving and deleting find a draft by it.
    // A store error goes to the caller and leaves the list as it was.
    m_drafts.append(draft);
    m_botLog.info(u"[Bot] Draft {0} created: {1}", id, json);
    Q_EMIT changed();
    co_return draft;
}

// Errors arrive in two ways: a null or unserializable setting throws here and is caught below,
// while a failed write is reported later through the callback. Neither reaches the caller, and
// changed() is sent in both cases.
void AutomationService::saveDraft(const TaskDraft& draft)
{
    try {
        if (!draft.setting)
            throw ArgumentNullException(u"Value cannot be null. (Parameter 'setting')"_s);
        const QString json = EngineTaskSettings::serialize(*draft.setting);
        if (m_store) {
            const Logger log = m_engineLog;
            const qint64 id = draft.id;
            // The callback holds copies of the log and the id and not this, because it can run
            // after the method has returned.
            m_store->saveDraft(id, json, [log, id](std::exception_ptr error) {
                logFailure(log, LogLevel::Warn, error, u"[Engine] Draft {0} could not be saved",
                           id);
            });
        }
        m_botLog.info(u"[Bot] Draft {0} saved: {1}", draft.id, json);
    } catch (const std::exception& e) {
        m_engineLog.warn(e, u"[Engine] Draft {0} could not be saved", draft.id);
    }
    Q_EMIT changed();
}

void AutomationService::deleteDraft(const TaskDraft& draft)
{
    if (m_store) {
        const Logger log = m_engineLog;
        const qint64 id = draft.id;
        m_store->deleteDraft(id, [log, id](std::exception_ptr error) {
            logFailure(log, LogLevel::Warn, error, u"[Engine] Draft {0} could not be deleted", id);
        });
    }
    m_botLog.info(u"[Bot] Draft {0} deleted", draft.id);
    // Removed at once, without waiting for the store. If the stored delete fails, the row is still
    // there and the draft comes back with the next start.
    m_drafts.removeIf([&draft](const TaskDraft& d) { return d.id == draft.id; });
    Q_EMIT changed();
}

// The draft is taken by value because the coroutine goes on after the caller's own object may have
// gone.
QCoro::Task<std::optional<TaskSnapshot>> AutomationService::startDraftAsync(TaskDraft draft)
{
    if (!m_host) {
        m_botLog.warn(u"[Bot] Draft {0} not started: the engine is not running", draft.id);
        co_return std::nullopt;
    }
    // The host and its cancellation are held for the whole start: a stop meanwhile ends the
    // start, and the host stays alive until it has.
    const std::shared_ptr<EngineHost> host = m_host;
    // Copied now because a later start replaces m_hostCancel; this token stays tied to the host
    // held above.
    const CancellationToken cancel = m_hostCancel.token();
    const QPointer<AutomationService> alive(this);
    // Saved before the attempt, so a start that fails leaves the latest settings in the stored
    // draft.
    saveDraft(draft);
    try {
        if (!draft.setting)
            throw ArgumentNullException(u"Value cannot be null. (Parameter 'setting')"_s);
        m_botLog.info(u"[Bot] Draft {0} starting: {1}", draft.id,
                      EngineTaskSettings::serialize(*draft.setting));
        // The task runs on its own copy: editing the draft cannot change it.
        QCoro::Task<std::shared_ptr<EngineTask>> start =
            host->startAsync(copyOf(*draft.setting), cancel);
        const std::shared_ptr<EngineTask> task = co_await std::move(start);
        if (!alive)
            co_return std::nullopt;
        m_botLog.info(u"[Bot] Draft {0} started as task {1}, status {2}", draft.id, task->id,
                      task->status());
        // A task that failed at once never traded: its draft stays for another try.
        if (task->status() != EngineTaskStatus::Failed)
            deleteDraft(draft);
        co_return TaskSnapshot::of(*task);
    } catch (const std::exception& e) {
        // Reached for a null setting, a failed copy and an error from the host alike. The draft
        // has not been deleted at that point, and the caller gets no snapshot.
        if (alive)
            m_botLog.error(e, u"[Bot] Draft {0} could not be started", draft.id);
    }
    co_return std::nullopt;
}

QCoro::Task<std::optional<TaskDraft>>
AutomationService::copyToDraftAsync(std::shared_ptr<const EngineTaskSetting> setting)
{
    if (!setting)
        throw ArgumentNullException(u"Value cannot be null. (Parameter 'setting')"_s);
    // Copied before the first wait, so later changes to the original do not reach the draft.
    // Without a running account the result is empty, as createDraftAsync decides.
    std::shared_ptr<EngineTaskSetting> copy = copyOf(*setting);
    m_botLog.info(u"[Bot] Copying settings of {0} into a new draft", setting->name);
    QCoro::Task<std::optional<TaskDraft>> create = createDraftAsync(std::move(copy));
    std::optional<TaskDraft> made = co_await std::move(create);
    co_return made;
}

QCoro::Task<QList<TaskHistory>> AutomationService::loadHistoryAsync(qint32 limit)
{
    if (!m_store || !m_account)
        co_return QList<TaskHistory>();
    const QPointer<AutomationService> alive(this);
    // Read with the account of the call: a stop or start meanwhile does not mix accounts.
    SqliteEngineStore* const store = m_store.get();
    const QString account = *m_account;
    const StockType stockType = m_stockType;
    try {
        // The limit counts tasks, not workers or orders: each task that is read brings all the
        // workers the store returns for it.
        QCoro::Task<QList<StoredTask>> loadTasks =
            store->loadTasks(stockType, account, false, limit);
        const QList<StoredTask> tasks = co_await std::move(loadTasks);
        QList<TaskHistory> history;
        history.reserve(tasks.size());
        for (const StoredTask& task : tasks) {
            TaskHistory item;
            item.id = task.id;
            item.name = task.name;
            item.type = task.type;
            item.status = task.status;
            item.stopReason = task.stopReason;
            item.dateCreated = task.dateCreated;
            item.closedAt = task.closedAt;
            item.setting = EngineTaskSettings::deserialize(task.type, task.setting);
            if (!alive)
                co_return QList<TaskHistory>();
            QCoro::Task<QList<StoredWorker>> loadWorkers = store->loadWorkers(task.id, false);
            const QList<StoredWorker> workers = co_await std::move(loadWorkers);
            for (const StoredWorker& worker : workers) {
                if (!alive)
                    co_return QList<TaskHistory>();
                QCoro::Task<WorkerHistory> read = workerHistoryAsync(store, worker);
                WorkerHistory one = co_await std::move(read);
                item.workers.append(std::move(one));
            }
            history.append(std::move(item));
        }
        co_return history;
    } catch (const std::exception& e) {
        // One failed read discards what was gathered so far: the caller gets an empty list, never
        // a partial history.
        if (alive)
            m_botLog.error(e, u"[Bot] Task history could not be read");
    }
    co_return QList<TaskHistory>();
}

// Works from its arguments alone and uses no member of the service. The worker is passed by value
// so that it outlasts the waits.
QCoro::Task<WorkerHistory> AutomationService::workerHistoryAsync(SqliteEngineStore* store,
                                                                 StoredWorker worker)
{
    const std::optional<EngineRunnerScope> scope = EngineWorkerScopes::deserialize(worker.scope);
    WorkerHistory item;
    item.id = worker.id;
    item.stockMarketId = worker.marketRowId;
    item.runnerId = scope ? scope->runnerId : QString();
    item.startTime = scope ? scope->startTime : EngineDateTime::zero();
    // The name comes from the scope when there is one with a name; otherwise the market id stands
    // in, so the row can still be told apart.
    item.eventName = scope && !scope->eventName.isNull() ? scope->eventName : worker.marketId;
    item.runnerName = scope ? scope->runnerName : QString();
    item.status = worker.status;
    item.reason = worker.reason;
    item.pnl = worker.pnl;

    QCoro::Task<QList<StoredExecutor>> loadExecutors = store->loadExecutorsAsync(worker.id, {});
    const QList<StoredExecutor> executors = co_await std::move(loadExecutors);
    // Orders are read one executor after another and gathered in a single list. A worker with two
    // executors of three orders each takes three reads, one for the executors and two for the
    // orders, and ends with six entries.
    for (const StoredExecutor& executor : executors) {
        QCoro::Task<QList<StoredOrder>> loadOrders = store->loadOrdersAsync(executor.id, {});
        const QList<StoredOrder> orders = co_await std::move(loadOrders);
        for (const StoredOrder& order : orders) {
            OrderHistory o;
            o.id = order.id;
            o.workerId = worker.id;
            o.placedAt = order.placedAt;
            // Role and side are taken from the executor, so they are the same for all of its
            // orders.
            o.role = executor.role;
            o.side = executor.side;
            o.price = order.price;
            o.size = order.size;
            // An order without a stored matched size gets a default Decimal, so readers need not
            // handle a missing value.
            o.matched = order.sizeMatched.value_or(Decimal());
            o.status = order.status;
            o.error = order.error;
            item.orders.append(std::move(o));
        }
    }
    co_return item;
}

QCoro::Task<QList<StoredBook>> AutomationService::loadPricesAsync(qint64 rowId, QString runnerId)
{
    // The account is not required, so prices can still be read after a stop while the store is
    // open. Row ids of zero or less are turned away without a query.
    if (!m_store || rowId <= 0 || runnerId.isEmpty())
        co_return QList<StoredBook>();
    const QPointer<AutomationService> alive(this);
    try {
        QCoro::Task<QList<StoredBook>> load = m_store->loadBooks(rowId, runnerId, kChartBooks);
        QList<StoredBook> books = co_await std::move(load);
        co_return books;
    } catch (const std::exception& e) {
        if (alive)
            m_botLog.error(e, u"[Bot] Prices of market {0}/{1} could not be read", rowId, runnerId);
    }
    co_return QList<StoredBook>();
}

} // namespace vexlane
