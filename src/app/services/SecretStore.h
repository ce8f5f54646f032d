#pragma once

#include <functional>
#include <memory>

#include "app/services/IKeychainBackend.h"
#include "app/services/ISecretStore.h"
#include "base/Logger.h"
#include "base/async/SharedTask.h"

namespace vexlane {

class Clock;
class LegacySecretImport;

/// The secret store of the running system. When made it probes the keychain once (a read of
/// an entry nobody writes): a keychain that answers, found, not found or refused (locked, a
/// dismissed prompt), gives a KeychainSecretStore; no backend or any other failure gives the
/// UnavailableSecretStore.
/// Where legacy secret files exist, they are imported next. Every operation waits for that
/// choice and then goes to the store chosen.
///
/// An operation waits for the probe's answer only up to a time limit (an unlock prompt may
/// still be open): past it, that operation fails as a store that cannot answer (a failed
/// read, a refused save, a skipped delete), nothing is decided, and the probe goes on. Its
/// late answer still decides, and each later operation waits for it again, within a new
/// limit.
class SecretStore final : public ISecretStore {
public:
    /// How long an operation waits for the probe's answer.
    static constexpr qint64 kProbeLimitMs = 10'000;
    /// The entry the probe reads; never written.
    static constexpr QStringView kProbeEntry = u"Probe";

    struct Options {
        /// Times the probe; the system clock when null.
        Clock* clock = nullptr;
        qint64 probeLimitMs = kProbeLimitMs;
        /// Run against the chosen store before any operation; none: no import.
        std::shared_ptr<LegacySecretImport> legacyImport;
        /// What the probe waits for before it asks the keychain; empty: it asks at once.
        /// Operations wait for it without limit; their time limit counts from the question.
        std::function<QCoro::Task<void>()> probeAfter;
    };

    /// The program's store: the QtKeychain backend, and on Windows the import of the
    /// protected files in the data folder's "secrets" folder. Its probe waits for
    /// `probeAfter` when given.
    static std::unique_ptr<ISecretStore> create(Logger logger,
                                                std::function<QCoro::Task<void>()> probeAfter = {});

    /// Starts the probe through `backend` at once (once `options.probeAfter` has ended).
    SecretStore(std::shared_ptr<IKeychainBackend> backend, Logger logger, Options options);
    /// As above with the default options: system clock, no legacy import.
    SecretStore(std::shared_ptr<IKeychainBackend> backend, Logger logger);
    ~SecretStore() override;

    /// False until the probe found a working keychain.
    bool usable() const override;
    /// True once the probe's answer gave the store that keeps nothing.
    bool absent() const override;
    QCoro::Task<bool> readyAsync() override;
    QCoro::Task<void> saveAsync(QString name, QString secret) override;
    QCoro::Task<SecretRead> loadAsync(QString name) override;
    QCoro::Task<SecretPresence> existsAsync(QString name) override;
    QCoro::Task<void> deleteAsync(QString name) override;

private:
    struct State;
    static QCoro::Task<std::shared_ptr<ISecretStore>>
    chooseAsync(std::shared_ptr<State> state, std::shared_ptr<IKeychainBackend> backend,
                Logger logger, Options options);
    /// The chosen store; null when the probe has not answered within the time limit.
    QCoro::Task<std::shared_ptr<ISecretStore>> storeAsync();

    std::shared_ptr<State> m_state;
    Logger m_logger;
    Clock* m_clock;
    qint64 m_limitMs;
    SharedTask<std::shared_ptr<ISecretStore>> m_choice;
};

} // namespace vexlane
