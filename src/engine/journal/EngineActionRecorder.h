#pragma once

#include <optional>

#include <QString>

#include "base/Logger.h"
#include "engine/journal/IEngineJournal.h"
#include "engine/runtime/EngineRuntime.h"

namespace vexlane {

class EnginePrice;
class IEngineStore;
enum class EngineActionType : qint32;

/// Writes one Actions row per engine event through the store's write-behind queue, then
/// hands the same event to the journal it wraps, whether the row was written, skipped or
/// failed. Keeps no state between calls; callable from any thread the store's queue takes
/// rows from.
class EngineActionRecorder final : public IEngineJournal {
public:
    /// `store` and `inner` outlive the recorder; the runtime's clock stamps the rows.
    EngineActionRecorder(IEngineStore& store, IEngineJournal& inner, EngineRuntime runtime,
                         Logger logger);

    void recordWorker(const EngineWorker& worker, EngineWorkerStatus status) override;
    void recordMarket(const EngineWorker& worker, EngineMarketStatus status) override;
    void recordExecutor(const EngineExecutor& executor, EngineExecutorStatus status) override;
    void recordOrder(const EngineExecutor& executor, const EngineOrder& order,
                     EngineOrderStatus status) override;
    void recordReconciled(const EngineExecutor& executor, const EngineOrder& order) override;
    void recordReopened(const EngineExecutor& executor, const Decimal& takenBack) override;

    /// The three back levels, "|", then the three lay levels, each "[price size]" with the
    /// size cut to a whole number, or "[]" when empty: "[0.55 120][0.54 300][]|[0.56 80][][]".
    static QString bookText(const EnginePrice& price);

private:
    /// Hands the row for this event to the store; a worker without a market row or without
    /// an id gets none (warned), and any failure is logged and swallowed. `takenBack` is
    /// that of a reopen.
    void write(const EngineWorker* worker, EngineActionType type, const EngineExecutor* executor,
               const EngineOrder* order, std::optional<Decimal> takenBack = std::nullopt);

    IEngineStore& m_store;
    IEngineJournal& m_inner;
    EngineRuntime m_runtime;
    Logger m_logger;
};

} // namespace vexlane
