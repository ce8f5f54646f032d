/*
 * Carries one secret between the store and a Polymarket adapter. The operations all use the same
 * entry, so what saveAsync() writes is what applyAsync() later loads. Saving or deleting touches
 * the store alone: an adapter gets the change only through another applyAsync().
 */
#include "app/services/PolymarketRelayerKey.h"

#include "app/services/ISecretStore.h"
#include "polymarket/stock/PolymarketStock.h"

namespace vexlane {

PolymarketRelayerKey::PolymarketRelayerKey(ISecretStore& store, Logger logger)
    : m_store(store), m_logger(std::move(logger))
{
}

QCoro::Task<bool> PolymarketRelayerKey::existsAsync()
{
    QCoro::Task<SecretPresence> exists = presenceAsync();
    const SecretPresence presence = co_await std::move(exists);
    co_return presence == SecretPresence::Stored;
}

QCoro::Task<SecretPresence> PolymarketRelayerKey::presenceAsync()
{
    return m_store.existsAsync(kEntry.toString());
}

QCoro::Task<void> PolymarketRelayerKey::saveAsync(QString key)
{
    QCoro::Task<void> save = m_store.saveAsync(kEntry.toString(), key.trimmed());
    co_await std::move(save);
    m_logger.info(u"Polymarket relayer key saved");
}

QCoro::Task<void> PolymarketRelayerKey::deleteAsync()
{
    QCoro::Task<void> remove = m_store.deleteAsync(kEntry.toString());
    co_await std::move(remove);
    m_logger.info(u"Polymarket relayer key deleted");
}

QCoro::Task<void> PolymarketRelayerKey::applyAsync(std::shared_ptr<IStock> stock)
{
    // The cast gives null for a null `stock` as well as for another kind of adapter, so both leave
    // here.
    auto* polymarket = qobject_cast<PolymarketStock*>(stock.get());
    if (!polymarket)
        co_return;
    QCoro::Task<SecretPresence> exists = m_store.existsAsync(kEntry.toString());
    const SecretPresence presence = co_await std::move(exists);
    // Stays empty unless the store reports the key as stored, and is handed over even then, so the
    // adapter is told that there is no key.
    std::optional<QString> key;
    if (presence == SecretPresence::Stored) {
        QCoro::Task<SecretRead> load = m_store.loadAsync(kEntry.toString());
        const SecretRead read = co_await std::move(load);
        key = read.value(); // a failed read leaves the adapter without a key, as none stored
    }
    // `stock` keeps the adapter alive across the waits.
    polymarket->setRelayerKey(key);
}

} // namespace vexlane
