#pragma once

#include <memory>
#include <optional>

#include <QList>
#include <QMap>
#include <QStringList>

#include "app/services/ISecretStore.h"
#include "base/async/OneShot.h"

namespace vexlane::fakes {

/// A secret store in memory. Usable or not (an unusable one behaves as the store of a
/// system without a keychain); failures can be injected per operation or scripted per call.
/// Every call is journaled as "<operation> <entry>" ("save", "load", "exists", "delete").
class FakeSecretStore final : public ISecretStore {
public:
    /// How one scripted call answers.
    enum class Scripted {
        /// As a store that cannot answer: a failed read, "could not tell" for exists, a
        /// save that throws, a delete that keeps the entry.
        Fail,
        /// Waits until release(), then answers from `entries`.
        Hold,
    };

    explicit FakeSecretStore(bool usable = true) : m_usable(usable) {}

    bool usable() const override { return m_usable; }
    bool absent() const override { return !m_usable; }
    QCoro::Task<bool> readyAsync() override;
    QCoro::Task<void> saveAsync(QString name, QString secret) override;
    QCoro::Task<SecretRead> loadAsync(QString name) override;
    QCoro::Task<SecretPresence> existsAsync(QString name) override;
    QCoro::Task<void> deleteAsync(QString name) override;

    /// The next call journaled as `call` (such as "load BetDex-signer") answers as `how`.
    /// Scripts are used once each, in the order given.
    void script(const QString& call, Scripted how);
    /// Lets every held call go on.
    void release();
    /// How many calls wait for release().
    int held() const { return m_held; }
    /// How many reads (load and exists) were made.
    int reads() const;

    /// The entries held, by name.
    QMap<QString, QString> entries;
    /// The calls made, in order.
    QStringList calls;
    /// When set, saving throws InvalidOperationException with this text and keeps nothing.
    std::optional<QString> saveFailure;
    /// When true, loads fail and exists cannot tell, as a store that cannot read.
    bool readFails = false;

private:
    /// Journals the call and answers whether it fails; a held call waits here first.
    QCoro::Task<bool> enterAsync(QString call);

    bool m_usable;
    QList<std::pair<QString, Scripted>> m_scripts;
    std::shared_ptr<OneShot<void>> m_gate = std::make_shared<OneShot<void>>();
    int m_held = 0;
};

} // namespace vexlane::fakes
