/*
 * Answers secret-store calls from a map in memory, with failures and waits scripted per call.
 * Saving, loading, the exists check and deleting each await enterAsync first, which journals the
 * call and applies its script. The entries and the failure switches are read only afterwards, so
 * what a test changes while a call is held shows in its answer.
 */
#include "fakes/FakeSecretStore.h"

#include "base/Error.h"

using namespace Qt::StringLiterals;

namespace vexlane::fakes {

void FakeSecretStore::script(const QString& call, Scripted how)
{
    m_scripts.append({call, how});
}

void FakeSecretStore::release()
{
    // One gate serves all held calls. It is swapped out before it opens, so a call held from then
    // on waits for the next release().
    const std::shared_ptr<OneShot<void>> gate =
        std::exchange(m_gate, std::make_shared<OneShot<void>>());
    gate->trySetResult();
}

int FakeSecretStore::reads() const
{
    int count = 0;
    for (const QString& call : calls) {
        if (call.startsWith(u"load "_s) || call.startsWith(u"exists "_s))
            ++count;
    }
    return count;
}

QCoro::Task<bool> FakeSecretStore::enterAsync(QString call)
{
    calls.append(call);
    std::optional<Scripted> how;
    // Only the first match is taken and used up: with Hold then Fail scripted for "load a", the
    // first load waits and the second fails.
    for (qsizetype i = 0; i < m_scripts.size(); ++i) {
        if (m_scripts[i].first == call) {
            how = m_scripts.takeAt(i).second;
            break;
        }
    }
    if (how == Scripted::Hold) {
        ++m_held;
        const std::shared_ptr<OneShot<void>> gate = m_gate;
        QCoro::Task<void> wait = gate->wait();
        co_await std::move(wait);
        --m_held;
    }
    co_return how == Scripted::Fail;
}

QCoro::Task<bool> FakeSecretStore::readyAsync()
{
    co_return m_usable;
}

QCoro::Task<void> FakeSecretStore::saveAsync(QString name, QString secret)
{
    QCoro::Task<bool> enter = enterAsync(u"save "_s + name);
    const bool fails = co_await std::move(enter);
    // Checked before the scripted failure, so an unusable store throws this whatever the script
    // says.
    if (!m_usable)
        throw PlatformNotSupportedException(u"No secure secret store on this OS."_s);
    if (fails)
        throw InvalidOperationException(u"Keychain save failed (7): scripted"_s);
    if (saveFailure)
        throw InvalidOperationException(*saveFailure);
    entries.insert(name, secret);
}

QCoro::Task<SecretRead> FakeSecretStore::loadAsync(QString name)
{
    QCoro::Task<bool> enter = enterAsync(u"load "_s + name);
    const bool fails = co_await std::move(enter);
    if (!m_usable)
        co_return SecretRead::missing();
    if (fails || readFails)
        co_return SecretRead::failed();
    const auto found = entries.constFind(name);
    if (found == entries.constEnd() || found->isEmpty())
        co_return SecretRead::missing();
    co_return SecretRead::found(*found);
}

QCoro::Task<SecretPresence> FakeSecretStore::existsAsync(QString name)
{
    QCoro::Task<bool> enter = enterAsync(u"exists "_s + name);
    const bool fails = co_await std::move(enter);
    if (!m_usable)
        co_return SecretPresence::NotStored;
    if (fails || readFails)
        co_return SecretPresence::Unknown;
    co_return entries.contains(name) ? SecretPresence::Stored : SecretPresence::NotStored;
}

QCoro::Task<void> FakeSecretStore::deleteAsync(QString name)
{
    QCoro::Task<bool> enter = enterAsync(u"delete "_s + name);
    const bool fails = co_await std::move(enter);
    // A failed delete does not throw; the entry just stays.
    if (m_usable && !fails)
        entries.remove(name);
}

} // namespace vexlane::fakes
