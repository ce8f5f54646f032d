#pragma once

#include "app/services/ISecretStore.h"
#include "app/services/IStockSetup.h"
#include "base/Logger.h"

namespace vexlane {

/// The Polymarket relayer key, kept only in the secret store under "Polymarket-RelayerKey".
/// The settings page saves and deletes it; as a session set-up step it hands the stored key
/// (or none) to every Polymarket adapter the session activates. Holds no copy of the key:
/// every call asks the store again.
class PolymarketRelayerKey final : public IStockSetup {
public:
    static constexpr QStringView kEntry = u"Polymarket-RelayerKey";

    /// `store` must outlive this object.
    PolymarketRelayerKey(ISecretStore& store, Logger logger);

    /// Whether the store holds the key (false on a store that keeps nothing, and when the
    /// store cannot tell).
    QCoro::Task<bool> existsAsync();
    /// Whether the store holds the key, does not, or could not tell (a locked keychain, a
    /// dismissed prompt): the last says nothing about the key.
    QCoro::Task<SecretPresence> presenceAsync();
    /// Stores `key` trimmed. Throws what the store throws ("No secure secret store on this
    /// OS." where there is none); nothing is logged then.
    QCoro::Task<void> saveAsync(QString key);
    QCoro::Task<void> deleteAsync();
    /// Gives a Polymarket adapter the stored key, or none; other adapters are left alone
    /// and the store is not asked.
    QCoro::Task<void> applyAsync(std::shared_ptr<IStock> stock) override;

private:
    ISecretStore& m_store;
    Logger m_logger;
};

} // namespace vexlane
