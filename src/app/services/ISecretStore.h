#pragma once

#include <optional>
#include <utility>

#include <QString>

#include <QCoro/QCoroTask>

#include "base/Error.h"

namespace vexlane {

/// A store asked to keep a secret on a system that has no secure place for it.
VEXLANE_DECLARE_ERROR(PlatformNotSupportedException, NotSupportedException)

/// What a read of one entry found. A failed read says nothing about the entry: a caller
/// keeps what the store holds and may ask again later.
struct SecretRead {
    enum class Outcome {
        /// The entry holds a secret (never the empty text).
        Found,
        /// There is no such entry, or it holds the empty text.
        Missing,
        /// The store could not answer: locked, a dismissed prompt, a broken connection to
        /// it, or no answer in time.
        Failed,
    };

    Outcome outcome = Outcome::Missing;
    /// The secret when found; empty otherwise.
    QString secret;

    static SecretRead found(QString secret) { return {Outcome::Found, std::move(secret)}; }
    static SecretRead missing() { return {Outcome::Missing, {}}; }
    static SecretRead failed() { return {Outcome::Failed, {}}; }

    bool isFound() const { return outcome == Outcome::Found; }
    bool isFailed() const { return outcome == Outcome::Failed; }
    /// The secret when found, else none.
    std::optional<QString> value() const
    {
        return isFound() ? std::optional<QString>(secret) : std::nullopt;
    }
    bool operator==(const SecretRead&) const = default;
};

/// What a presence check of one entry found.
enum class SecretPresence {
    /// The entry exists.
    Stored,
    /// There is no such entry.
    NotStored,
    /// The store could not tell: locked, a refused or dismissed prompt, a broken connection
    /// to it, or no answer in time. Says nothing about the entry.
    Unknown,
};

/// The operating system's store of secrets: one secret text per entry name (short ASCII
/// names such as "Polymarket-RelayerKey"). Secrets never go anywhere else, and no failure
/// text names one. Used on the UI thread; every operation answers asynchronously.
class ISecretStore {
public:
    virtual ~ISecretStore() = default;

    /// Whether this store keeps secrets. Decided once, when the system's store answers;
    /// false until then (readyAsync() waits for the decision).
    virtual bool usable() const = 0;
    /// True once the system answered that it has no secure store; false while that is
    /// unknown.
    virtual bool absent() const = 0;
    /// Waits until usable() is decided, or for a bounded time when the system's store does
    /// not answer, and answers usable().
    virtual QCoro::Task<bool> readyAsync() = 0;

    /// Creates the entry or replaces its secret. Throws when the store cannot write.
    virtual QCoro::Task<void> saveAsync(QString name, QString secret) = 0;
    /// The entry's secret, its absence (or empty text), or the store's failure to answer.
    virtual QCoro::Task<SecretRead> loadAsync(QString name) = 0;
    /// Whether the entry exists, without decoding its secret, or that the store could not
    /// tell.
    virtual QCoro::Task<SecretPresence> existsAsync(QString name) = 0;
    /// Removes the entry. A missing entry is no error; other failures are logged, never thrown.
    virtual QCoro::Task<void> deleteAsync(QString name) = 0;
};

} // namespace vexlane
