#pragma once

#include <optional>

#include <QString>

#include "engine/journal/EngineJournalEntry.h"
#include "engine/storage/StoredRecords.h"

namespace vexlane {

/// Turns stored Actions rows back into journal entries, to refill the in-memory journal
/// when the engine starts.
struct EngineJournalHistory {
    /// The entry `action` stands for; none for game events, external fills, a
    /// reconciliation without order status and unknown types.
    static std::optional<EngineJournalEntry> fromAction(const StoredAction& action);
    /// Name of the stored worker reason; none when absent or None.
    static std::optional<QString> workerReason(std::optional<qint32> reason);
    /// Name of the stored executor reason; none when absent or None.
    static std::optional<QString> executorReason(std::optional<qint32> reason);
};

} // namespace vexlane
