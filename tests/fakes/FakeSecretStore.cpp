#include "fakes/FakeSecretStore.h"

#include "base/Error.h"

using namespace Qt::StringLiterals;

namespace vexlane::fakes {

QCoro::Task<bool> FakeSecretStore::readyAsync()
{
    co_return m_usable;
}

QCoro::Task<void> FakeSecretStore::saveAsync(QString name, QString secret)
{
    calls.append(u"save "_s + name);
    if (!m_usable)
        throw PlatformNotSupportedException(u"No secure secret store on this OS."_s);
    if (saveFailure)
        throw InvalidOperationException(*saveFailure);
    entries.insert(name, secret);
    co_return;
}

QCoro::Task<std::optional<QString>> FakeSecretStore::loadAsync(QString name)
{
    calls.append(u"load "_s + name);
    const auto found = entries.constFind(name);
    if (!m_usable || readFails || found == entries.constEnd() || found->isEmpty())
        co_return std::nullopt;
    co_return *found;
}

QCoro::Task<bool> FakeSecretStore::existsAsync(QString name)
{
    calls.append(u"exists "_s + name);
    co_return m_usable && !readFails && entries.contains(name);
}

QCoro::Task<void> FakeSecretStore::deleteAsync(QString name)
{
    calls.append(u"delete "_s + name);
    if (m_usable)
        entries.remove(name);
    co_return;
}

} // namespace vexlane::fakes
