#include "app/services/SecretStore.h"

#include "app/AppPaths.h"
#include "app/services/KeychainSecretStore.h"
#include "app/services/LegacySecretImport.h"
#include "app/services/QtKeychainBackend.h"
#include "app/services/SecretBytes.h"
#include "app/services/UnavailableSecretStore.h"
#include "base/Error.h"
#include "base/async/Async.h"

using namespace Qt::StringLiterals;

namespace vexlane {

struct SecretStore::State {
    /// Set once the choice, the legacy import included, is complete.
    std::shared_ptr<ISecretStore> chosen;
    /// Set when the probe has asked the keychain (its wait, when given, has ended).
    OneShot<void> asked;
    /// Set when the keychain answered the probe.
    OneShot<void> answered;
    /// Set with `chosen`.
    OneShot<void> done;
};

namespace {

/// True when the keychain answered the probe's read: with or without an entry, or by
/// refusing it (a locked keychain whose prompt was dismissed is still there, and its later
/// reads say that they failed). A backend that failed otherwise or threw is no store. Waits
/// as long as the keychain takes.
QCoro::Task<bool> probeAsync(std::shared_ptr<IKeychainBackend> backend)
{
    try {
        QCoro::Task<KeychainAnswer> read = backend->readAsync(
            KeychainSecretStore::kService.toString(), SecretStore::kProbeEntry.toString());
        KeychainAnswer answer = co_await std::move(read);
        wipeSecret(answer.data);
        if (answer.insecureFallback)
            co_return false;
        switch (answer.error) {
        case QKeychain::NoError:
        case QKeychain::EntryNotFound:
        case QKeychain::AccessDenied:
        case QKeychain::AccessDeniedByUser:
            co_return true;
        default:
            co_return false;
        }
    } catch (...) {
        co_return false;
    }
}

} // namespace

std::unique_ptr<ISecretStore> SecretStore::create(Logger logger,
                                                  std::function<QCoro::Task<void>()> probeAfter)
{
    Options options;
    options.probeAfter = std::move(probeAfter);
#ifdef Q_OS_WIN
    // The import deletes the files it moved: a session that keeps nothing leaves them.
    if (!AppPaths::keepsNothing())
        options.legacyImport = std::make_shared<LegacySecretImport>(
            AppPaths::secretsFolder(), LegacySecretImport::systemUnprotect(), logger);
#endif
    return std::make_unique<SecretStore>(std::make_shared<QtKeychainBackend>(), std::move(logger),
                                         std::move(options));
}

SecretStore::SecretStore(std::shared_ptr<IKeychainBackend> backend, Logger logger, Options options)
    : m_state(std::make_shared<State>()), m_logger(logger),
      m_clock(options.clock ? options.clock : &Clock::system()), m_limitMs(options.probeLimitMs),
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
    if (options.probeAfter) {
        try {
            QCoro::Task<void> wait = options.probeAfter();
            co_await std::move(wait);
        } catch (...) {
            // The probe is only held back, never skipped: a failed wait lets it ask now.
        }
    }
    state->asked.trySetResult();
    QCoro::Task<bool> probe = probeAsync(backend);
    const bool found = co_await std::move(probe);
    state->answered.trySetResult();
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
    state->done.trySetResult();
    co_return chosen;
}

QCoro::Task<std::shared_ptr<ISecretStore>> SecretStore::storeAsync()
{
    // Each answer is a copy in a local: g++ 12 moves from `co_return state->chosen`.
    const std::shared_ptr<State> state = m_state;
    Clock& clock = *m_clock;
    const qint64 limitMs = m_limitMs;
    if (state->chosen) {
        std::shared_ptr<ISecretStore> chosen = state->chosen;
        co_return chosen;
    }
    QCoro::Task<void> asked = state->asked.wait();
    co_await std::move(asked);
    bool answered = true;
    try {
        QCoro::Task<void> answer = state->answered.wait(limitMs, CancellationToken(), clock);
        co_await std::move(answer);
    } catch (const TimeoutException&) {
        answered = false; // this operation fails; the probe goes on
    }
    std::shared_ptr<ISecretStore> chosen;
    if (answered) {
        QCoro::Task<void> done = state->done.wait();
        co_await std::move(done);
        chosen = state->chosen;
    }
    co_return chosen;
}

bool SecretStore::usable() const
{
    return m_state->chosen && m_state->chosen->usable();
}

bool SecretStore::absent() const
{
    return m_state->chosen && m_state->chosen->absent();
}

QCoro::Task<bool> SecretStore::readyAsync()
{
    QCoro::Task<std::shared_ptr<ISecretStore>> choice = storeAsync();
    const std::shared_ptr<ISecretStore> store = co_await std::move(choice);
    co_return store && store->usable();
}

QCoro::Task<void> SecretStore::saveAsync(QString name, QString secret)
{
    QCoro::Task<std::shared_ptr<ISecretStore>> choice = storeAsync();
    const std::shared_ptr<ISecretStore> store = co_await std::move(choice);
    if (!store)
        throw InvalidOperationException(u"The keychain did not answer in time."_s);
    QCoro::Task<void> save = store->saveAsync(std::move(name), std::move(secret));
    co_await std::move(save);
}

QCoro::Task<SecretRead> SecretStore::loadAsync(QString name)
{
    QCoro::Task<std::shared_ptr<ISecretStore>> choice = storeAsync();
    const std::shared_ptr<ISecretStore> store = co_await std::move(choice);
    if (!store)
        co_return SecretRead::failed();
    QCoro::Task<SecretRead> load = store->loadAsync(std::move(name));
    SecretRead read = co_await std::move(load);
    co_return read;
}

QCoro::Task<SecretPresence> SecretStore::existsAsync(QString name)
{
    QCoro::Task<std::shared_ptr<ISecretStore>> choice = storeAsync();
    const std::shared_ptr<ISecretStore> store = co_await std::move(choice);
    if (!store)
        co_return SecretPresence::Unknown;
    QCoro::Task<SecretPresence> exists = store->existsAsync(std::move(name));
    const SecretPresence presence = co_await std::move(exists);
    co_return presence;
}

QCoro::Task<void> SecretStore::deleteAsync(QString name)
{
    const Logger logger = m_logger;
    QCoro::Task<std::shared_ptr<ISecretStore>> choice = storeAsync();
    const std::shared_ptr<ISecretStore> store = co_await std::move(choice);
    if (!store) {
        logger.warn(u"Keychain delete skipped for {0}: no answer in time", name);
        co_return;
    }
    QCoro::Task<void> remove = store->deleteAsync(std::move(name));
    co_await std::move(remove);
}

} // namespace vexlane
