#pragma once

#include <functional>
#include <memory>

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include "app/mvvm/AsyncCommand.h"

namespace vexlane {

class IStock;
class ISecretStore;
class PolymarketRelayerKey;

/// The Polymarket page of the settings window: stores, shows and deletes the relayer API
/// key, and hands a change of it to the connected adapter at once. Shows one of four
/// states: no secret store on this system, a key stored, the box for a new key, or that the
/// keychain could not be read (nothing is offered then: a key may be there). The key
/// is never read back: after a save the box is emptied and a stored key shows only as
/// stored. UI thread only.
class PolymarketSettingsViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the settings window")
    /// The text typed in the key box.
    Q_PROPERTY(QString keyText READ keyText WRITE setKeyText NOTIFY keyTextChanged)
    /// Whether a relayer key is in the secret store.
    Q_PROPERTY(bool isStored READ isStored NOTIFY isStoredChanged)
    /// Whether the secret store could not tell whether a key is stored.
    Q_PROPERTY(bool isUnreadable READ isUnreadable NOTIFY isStoredChanged)
    /// Whether this system has a secret store that keeps keys.
    Q_PROPERTY(bool canStore READ canStore NOTIFY canStoreChanged)
    /// Whether the store has answered what it holds; until then no state shows.
    Q_PROPERTY(bool isReady READ isReady NOTIFY isReadyChanged)
    /// Whether the last save was refused because the text is not a key.
    Q_PROPERTY(bool isInvalid READ isInvalid NOTIFY isInvalidChanged)
    /// Whether a new key can be typed: a store that answered that it holds no key.
    Q_PROPERTY(bool canEdit READ canEdit NOTIFY isStoredChanged)
    /// Checks the typed text and stores it; enabled while `canSave`.
    Q_PROPERTY(vexlane::AsyncCommand* saveCommand READ saveCommand CONSTANT)
    /// Deletes the stored key; enabled while `isStored`.
    Q_PROPERTY(vexlane::AsyncCommand* deleteCommand READ deleteCommand CONSTANT)

public:
    /// Gives the session's current adapter, or null when none is active.
    using CurrentStock = std::function<std::shared_ptr<IStock>()>;

    /// Asks `store` whether it keeps secrets (again while the system's store has not
    /// answered) and `key` whether a key is stored; the answers arrive on the event loop
    /// (`isReady`). The services must outlive every
    /// command the page starts.
    PolymarketSettingsViewModel(PolymarketRelayerKey& key, ISecretStore& store,
                                CurrentStock current, QObject* parent = nullptr);
    ~PolymarketSettingsViewModel() override;

    /// Whether `text` is a relayer key: a GUID of 32 hexadecimal digits, grouped 8-4-4-4-12
    /// with hyphens, that form in braces or parentheses, or the hexadecimal list form.
    static bool isRelayerKey(const QString& text);

    QString keyText() const { return m_keyText; }
    /// Keeps `text` and hides the invalid-key line.
    void setKeyText(const QString& text);
    bool isStored() const { return m_stored; }
    bool isUnreadable() const { return m_unreadable; }
    bool canStore() const { return m_canStore; }
    bool isReady() const { return m_ready; }
    bool isInvalid() const { return m_invalid; }
    bool canEdit() const { return m_canStore && !m_stored && !m_unreadable; }
    /// `canEdit`, and the typed text holds more than blanks.
    bool canSave() const;
    AsyncCommand* saveCommand() const { return m_save; }
    AsyncCommand* deleteCommand() const { return m_delete; }

    /// The save: a text that is not a key sets `isInvalid` and stores nothing; a key is
    /// stored trimmed, the box emptied, `isStored` set and the connected adapter given the
    /// key. A failing store leaves the page as it was and throws.
    QCoro::Task<void> saveAsync();
    /// Deletes the stored key, clears `isStored` and takes the key from the connected adapter.
    QCoro::Task<void> deleteAsync();

Q_SIGNALS:
    void keyTextChanged();
    void isStoredChanged();
    void canStoreChanged();
    void isReadyChanged();
    void isInvalidChanged();

private:
    QCoro::Task<void> loadAsync();
    /// Hands the stored key (or none) to the current adapter, when there is one.
    static QCoro::Task<void> applyToSessionAsync(PolymarketRelayerKey* key, CurrentStock current);
    void setIsStored(bool stored);
    void setIsInvalid(bool invalid);
    void refreshCommands();

    PolymarketRelayerKey* m_key;
    ISecretStore* m_store;
    CurrentStock m_current;
    QString m_keyText;
    bool m_stored = false;
    bool m_unreadable = false;
    bool m_canStore = false;
    bool m_ready = false;
    bool m_invalid = false;
    AsyncCommand* m_save;
    AsyncCommand* m_delete;
};

} // namespace vexlane
