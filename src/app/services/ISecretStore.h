#pragma once

#include <optional>

#include <QString>

#include <QCoro/QCoroTask>

#include "base/Error.h"

namespace vexlane {

/// A store asked to keep a secret on a system that has no secure place for it.
VEXLANE_DECLARE_ERROR(PlatformNotSupportedException, NotSupportedException)

/// The operating system's store of secrets: one secret text per entry name (short ASCII
/// names such as "Polymarket-RelayerKey"). Secrets never go anywhere else, and no failure
/// text names one. Used on the UI thread; every operation answers asynchronously.
class ISecretStore {
public:
    virtual ~ISecretStore() = default;

    /// Whether this store keeps secrets. Decided once, when the store is made; false until
    /// then (readyAsync() waits for the decision).
    virtual bool usable() const = 0;
    /// Waits until usable() is decided and answers it.
    virtual QCoro::Task<bool> readyAsync() = 0;

    /// Creates the entry or replaces its secret. Throws when the store cannot write.
    virtual QCoro::Task<void> saveAsync(QString name, QString secret) = 0;
    /// The entry's secret; none when there is no such entry, it is empty, or it cannot be read.
    virtual QCoro::Task<std::optional<QString>> loadAsync(QString name) = 0;
    /// Whether the entry exists; false when the store cannot tell.
    virtual QCoro::Task<bool> existsAsync(QString name) = 0;
    /// Removes the entry. A missing entry is no error; other failures are logged, never thrown.
    virtual QCoro::Task<void> deleteAsync(QString name) = 0;
};

} // namespace vexlane
