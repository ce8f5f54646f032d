/*
 * Stores each engine event as a row and passes it on to the wrapped journal. The record methods
 * differ mainly in how they form the action type; `write` then collects the prices, order and
 * executor figures into one row. `write` lets no exception out, so a failed row does not keep the
 * event from the inner journal. The type numbers are a contract with EngineJournalHistory, which
 * splits them again when it reads rows back.
 */
#include "engine/journal/EngineActionRecorder.h"

#include <exception>

#include "engine/actions/EngineActionTypes.h"
#include "engine/executors/EngineExecutor.h"
#include "engine/orders/EngineOrder.h"
#include "engine/prices/EnginePrice.h"
#include "engine/storage/IEngineStore.h"
#include "engine/workers/EngineWorker.h"

namespace vexlane {

namespace {

// Only a reservation to save reallocations; longer text still grows as needed.
constexpr qsizetype kBookTextCapacity = 96;

// A level with a size below one still differs from an empty one: 0.4 at 0.55 gives "[0.55 0]", not
// "[]".
void appendLevel(QString& text, const EngineBookLevel& level)
{
    if (level.isEmpty()) {
        text += u"[]";
        return;
    }
    text += u'[';
    text += level.price.toString();
    text += u' ';
    text += QString::number(level.size.toInt64());
    text += u']';
}

template <typename E> qint32 number(E value)
{
    return static_cast<qint32>(value);
}

// Puts a status into its event's block of a hundred: order status 2 gives 600 + 2 = 602. Statuses
// must stay below 100, since 500 + 100 would read back as an order event.
EngineActionType offset(int base, qint32 status)
{
    return static_cast<EngineActionType>(base + status);
}

} // namespace

EngineActionRecorder::EngineActionRecorder(IEngineStore& store, IEngineJournal& inner,
                                           EngineRuntime runtime, Logger logger)
    : m_store(store), m_inner(inner), m_runtime(std::move(runtime)), m_logger(std::move(logger))
{
}

void EngineActionRecorder::recordWorker(const EngineWorker& worker, EngineWorkerStatus status)
{
    // Worker statuses are mapped by EngineActionTypes, not by a fixed offset, and are read back
    // through its `workerStatus`.
    write(&worker, EngineActionTypes::of(status), nullptr, nullptr);
    m_inner.recordWorker(worker, status);
}

void EngineActionRecorder::recordMarket(const EngineWorker& worker, EngineMarketStatus status)
{
    write(&worker, offset(300, number(status)), nullptr, nullptr);
    m_inner.recordMarket(worker, status);
}

void EngineActionRecorder::recordExecutor(const EngineExecutor& executor,
                                          EngineExecutorStatus status)
{
    // Held in a local so the raw pointer given to `write` stays valid for the whole call; when it
    // is null, `write` skips the row.
    const auto worker = executor.worker();
    // An executor without a current order passes null here, which leaves the order columns unset.
    write(worker.get(), offset(500, number(status)), &executor, executor.currentOrder().get());
    m_inner.recordExecutor(executor, status);
}

void EngineActionRecorder::recordOrder(const EngineExecutor& executor, const EngineOrder& order,
                                       EngineOrderStatus status)
{
    const auto worker = executor.worker();
    write(worker.get(), offset(600, number(status)), &executor, &order);
    m_inner.recordOrder(executor, order, status);
}

void EngineActionRecorder::recordReconciled(const EngineExecutor& executor,
                                            const EngineOrder& order)
{
    const auto worker = executor.worker();
    // The type carries no status here; the order's own status goes into its column, and the
    // history needs it to rebuild the entry.
    write(worker.get(), EngineActionType::Reconciled, &executor, &order);
    m_inner.recordReconciled(executor, order);
}

void EngineActionRecorder::recordReopened(const EngineExecutor& executor, const Decimal& takenBack)
{
    const auto worker = executor.worker();
    write(worker.get(), EngineActionType::ExecutorReopened, &executor,
          executor.currentOrder().get(), takenBack);
    m_inner.recordReopened(executor, takenBack);
}

QString EngineActionRecorder::bookText(const EnginePrice& price)
{
    QString text;
    text.reserve(kBookTextCapacity);
    for (int i = 0; i < 3; ++i)
        appendLevel(text, price.getLevel(false, i));
    text += u'|';
    for (int i = 0; i < 3; ++i)
        appendLevel(text, price.getLevel(true, i));
    return text;
}

void EngineActionRecorder::write(const EngineWorker* worker, EngineActionType type,
                                 const EngineExecutor* executor, const EngineOrder* order,
                                 std::optional<Decimal> takenBack)
{
    // The try covers reading the engine objects as well as queueing the row, so a throw in either
    // is logged and the caller goes on to the inner journal.
    try {
        const qint64 instrumentId = worker ? worker->marketRowId : 0;
        const qint64 workerId = worker ? worker->id : 0;
        // Also the null guard for everything below: a null worker gives 0 for both ids and returns
        // here, so `worker` can be dereferenced freely afterwards.
        if (instrumentId == 0 || workerId == 0) {
            m_logger.warn(
                u"[Actions] Skip {Action}: InstrumentId={InstrumentId} WorkerId={WorkerId}", type,
                instrumentId, workerId);
            return;
        }
        // An executor event is stored with the prices that executor sees, other events with the
        // worker's. The runner id below is chosen the same way.
        const EnginePrice& price = executor ? executor->priceView() : worker->price();

        StoredAction row;
        row.time = m_runtime.nowMilliseconds();
        row.stockMarketId = instrumentId;
        row.workerId = workerId;
        row.runnerId = executor ? executor->runnerId : worker->runnerId();
        row.actionType = number(type);
        row.marketState = number(worker->marketStatus());
        row.back = price.backPrice();
        row.lay = price.layPrice();
        if (order) {
            // An order without a positive id leaves the id column unset, while its price, size and
            // status are still stored.
            if (order->id > 0)
                row.orderId = order->id;
            row.orderPrice = order->price;
            row.orderSize = order->size;
            row.orderStatus = number(order->status);
        }
        if (executor) {
            row.side = number(executor->side);
            row.executorId = executor->id();
            row.role = number(executor->role());
            row.kind = number(executor->type());
            row.reason = number(executor->reason());
            row.executorPrice = executor->price;
            row.executorSize = executor->size;
            const auto& totals = executor->fill().totals();
            row.fillMatched = totals.sizeMatched;
            row.fillAvgPrice = totals.avgPriceMatched;
        } else {
            // The reason column has two meanings: an executor reason when there is an executor,
            // otherwise a worker reason. A reader has to tell them apart by the action type.
            row.reason = number(worker->reason());
        }
        row.book = bookText(price);
        row.takenBack = std::move(takenBack);
        m_store.addAction(std::move(row));
    } catch (const std::exception& ex) {
        m_logger.log(LogLevel::Error, ex, u"[Actions] Record failed");
    } catch (...) {
        m_logger.error(u"[Actions] Record failed");
    }
}

} // namespace vexlane
