#pragma once

#include <optional>

#include <QMap>
#include <QStringList>

#include "app/services/ISecretStore.h"

namespace vexlane::fakes {

/// A secret store in memory. Usable or not (an unusable one behaves as the store of a
/// system without a keychain); failures can be injected per operation. Every call is
/// journaled as "<operation> <entry>" ("save", "load", "exists", "delete").
class FakeSecretStore final : public ISecretStore {
public:
    explicit FakeSecretStore(bool usable = true) : m_usable(usable) {}

    bool usable() const override { return m_usable; }
    QCoro::Task<bool> readyAsync() override;
    QCoro::Task<void> saveAsync(QString name, QString secret) override;
    QCoro::Task<std::optional<QString>> loadAsync(QString name) override;
    QCoro::Task<bool> existsAsync(QString name) override;
    QCoro::Task<void> deleteAsync(QString name) override;

    /// The entries held, by name.
    QMap<QString, QString> entries;
    /// The calls made, in order.
    QStringList calls;
    /// When set, saving throws InvalidOperationException with this text and keeps nothing.
    std::optional<QString> saveFailure;
    /// When true, loads answer none and exists answers false, as a store that cannot read.
    bool readFails = false;

private:
    bool m_usable;
};

} // namespace vexlane::fakes
