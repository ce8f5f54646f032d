#include "app/services/SecretStore.h"

#include <vector>

#include "app/AppPaths.h"
#include "app/services/KeychainSecretStore.h"
#include "app/services/LegacySecretImport.h"
#include "app/services/QtKeychainBackend.h"
#include "app/services/SecretBytes.h"
#include "app/services/UnavailableSecretStore.h"
#include "base/async/Async.h"

using namespace Qt::StringLiterals;

namespace vexlane {

struct SecretStore::State {
    /// Set once the choice, the legacy import included, is complete.
    std::shared_ptr<ISecretStore> chosen;
};

namespace {

QCoro::Task<KeychainAnswer> probeLimit(qint64 ms, CancellationToken cancel, Clock* clock)
{
    co_await delay(ms, std::move(cancel), *clock);
    KeychainAnswer late;
    late.error = QKeychain::OtherError;
    late.errorText = u"No answer in time"_s;
    co_return late;
}

/// True when the keychain answered the probe's read, with or without an entry. A backend
/// that failed, threw or kept silent past the limit is no store.
QCoro::Task<bool> probeAsync(std::shared_ptr<IKeychainBackend> backend, Clock* clock,
                             qint64 limitMs)
{
    CancellationSource stopLimit;
    std::vector<QCoro::Task<KeychainAnswer>> race;
    race.push_back(backend->readAsync(KeychainSecretStore::kService.toString(),
                                      SecretStore::kProbeEntry.toString()));
    race.push_back(probeLimit(limitMs, stopLimit.token(), clock));
    QCoro::Task<TaskOutcome<KeychainAnswer>> first = whenAny(std::move(race));
    TaskOutcome<KeychainAnswer> outcome = co_await std::move(first);
    stopLimit.cancel();
    if (!outcome.succeeded())
        co_return false;
    KeychainAnswer& answer = *outcome.value;
    wipeSecret(answer.data);
    co_return !answer.insecureFallback &&
        (answer.error == QKeychain::NoError || answer.error == QKeychain::EntryNotFound);
}

} // namespace

std::unique_ptr<ISecretStore> SecretStore::create(Logger logger,
                                                  std::function<QCoro::Task<void>()> probeAfter)
{
    Options options;
    options.probeAfter = std::move(probeAfter);
#ifdef Q_OS_WIN
    options.legacyImport = std::make_shared<LegacySecretImport>(
        AppPaths::secretsFolder(), LegacySecretImport::systemUnprotect(), logger);
#endif
    return std::make_unique<SecretStore>(std::make_shared<QtKeychainBackend>(), std::move(logger),
                                         std::move(options));
}

SecretStore::SecretStore(std::shared_ptr<IKeychainBackend> backend, Logger logger, Options options)
    : m_state(std::make_shared<State>()),
      m_choice(
          [state = m_state, backend = std::move(backend), logger = std::move(logger),
           options = std::move(options)]() { return chooseAsync(state, backend, logger, options); })
{
    // Nobody keeps this wait: the choice runs on by itself and every operation joins it.
    m_choice.get();
}

SecretStore::SecretStore(std::shared_ptr<IKeychainBackend> backend, Logger logger)
    : SecretStore(std::move(backend), std::move(logger), Options())
{
}

SecretStore::~SecretStore() = default;

QCoro::Task<std::shared_ptr<ISecretStore>>
SecretStore::chooseAsync(std::shared_ptr<State> state, std::shared_ptr<IKeychainBackend> backend,
                         Logger logger, SecretStore::Options options)
{
    Clock* clock = options.clock ? options.clock : &Clock::system();
    if (options.probeAfter) {
        try {
            QCoro::Task<void> wait = options.probeAfter();
            co_await std::move(wait);
        } catch (...) {
            // The probe is only held back, never skipped: a failed wait lets it ask now.
        }
    }
    QCoro::Task<bool> probe = probeAsync(backend, clock, options.probeLimitMs);
    const bool found = co_await std::move(probe);
    std::shared_ptr<ISecretStore> chosen;
    if (found)
        chosen = std::make_shared<KeychainSecretStore>(std::move(backend), std::move(logger));
    else
        chosen = std::make_shared<UnavailableSecretStore>();
    if (options.legacyImport) {
        QCoro::Task<void> import = options.legacyImport->runAsync(chosen);
        co_await std::move(import);
    }
    state->chosen = chosen;
    co_return chosen;
}

bool SecretStore::usable() const
{
    return m_state->chosen && m_state->chosen->usable();
}

QCoro::Task<bool> SecretStore::readyAsync()
{
    QCoro::Task<std::shared_ptr<ISecretStore>> choice = m_choice.get();
    const std::shared_ptr<ISecretStore> store = co_await std::move(choice);
    co_return store->usable();
}

QCoro::Task<void> SecretStore::saveAsync(QString name, QString secret)
{
    QCoro::Task<std::shared_ptr<ISecretStore>> choice = m_choice.get();
    const std::shared_ptr<ISecretStore> store = co_await std::move(choice);
    QCoro::Task<void> save = store->saveAsync(std::move(name), std::move(secret));
    co_await std::move(save);
}

QCoro::Task<std::optional<QString>> SecretStore::loadAsync(QString name)
{
    QCoro::Task<std::shared_ptr<ISecretStore>> choice = m_choice.get();
    const std::shared_ptr<ISecretStore> store = co_await std::move(choice);
    QCoro::Task<std::optional<QString>> load = store->loadAsync(std::move(name));
    std::optional<QString> secret = co_await std::move(load);
    co_return secret;
}

QCoro::Task<bool> SecretStore::existsAsync(QString name)
{
    QCoro::Task<std::shared_ptr<ISecretStore>> choice = m_choice.get();
    const std::shared_ptr<ISecretStore> store = co_await std::move(choice);
    QCoro::Task<bool> exists = store->existsAsync(std::move(name));
    const bool found = co_await std::move(exists);
    co_return found;
}

QCoro::Task<void> SecretStore::deleteAsync(QString name)
{
    QCoro::Task<std::shared_ptr<ISecretStore>> choice = m_choice.get();
    const std::shared_ptr<ISecretStore> store = co_await std::move(choice);
    QCoro::Task<void> remove = store->deleteAsync(std::move(name));
    co_await std::move(remove);
}

} // namespace vexlane
