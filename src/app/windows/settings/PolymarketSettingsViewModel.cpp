/*
 * Drives the relayer-key page through three coroutines over the secret store. loadAsync, started
 * by the constructor, finds out whether secrets can be kept and whether a key is present;
 * saveAsync and deleteAsync change the store first, then the page, then the connected adapter. The
 * page may be destroyed during any wait, so each coroutine copies the pointers it needs beforehand
 * and checks a QPointer before touching members again. Every change of state that affects canSave
 * or m_stored must be followed by a refresh of the commands.
 */
#include "app/windows/settings/PolymarketSettingsViewModel.h"

#include <QPointer>
#include <QRegularExpression>

#include "app/services/ISecretStore.h"
#include "app/services/PolymarketRelayerKey.h"
#include "base/SetIfChanged.h"
#include "base/async/Async.h"
#include "stock/IStock.h"

namespace vexlane {

using namespace Qt::StringLiterals;

namespace {

const Logger& pageLog()
{
    static const Logger logger(
        u"Vexlane.App.Windows.SettingsWindows.PolymarketSettingsViewModel"_s);
    return logger;
}

} // namespace

PolymarketSettingsViewModel::PolymarketSettingsViewModel(PolymarketRelayerKey& key,
                                                         ISecretStore& store, CurrentStock current,
                                                         QObject* parent)
    : QObject(parent), m_key(&key), m_store(&store), m_current(std::move(current)),
      m_save(new AsyncCommand([this] { return saveAsync(); }, [this] { return canSave(); }, this)),
      m_delete(
          new AsyncCommand([this] { return deleteAsync(); }, [this] { return m_stored; }, this))
{
    detach(loadAsync(), u"Relayer key page"_s, pageLog());
}

PolymarketSettingsViewModel::~PolymarketSettingsViewModel() = default;

bool PolymarketSettingsViewModel::isRelayerKey(const QString& text)
{
    static const QString hex = u"[0-9a-fA-F]"_s;
    static const QString grouped =
        hex + u"{8}-"_s + hex + u"{4}-"_s + hex + u"{4}-"_s + hex + u"{4}-"_s + hex + u"{12}"_s;
    // A part is 0x and hexadecimal digits. The list form takes one part of up to 8 digits, two of
    // up to 4, and in inner braces eight of up to 2, written below as seven with a comma and one
    // without.
    static const QString part = u"0[xX]"_s + hex;
    static const QRegularExpression forms(QRegularExpression::anchoredPattern(QString(
        hex + u"{32}|"_s + grouped + u"|\\{"_s + grouped + u"\\}|\\("_s + grouped + u"\\)"_s)));
    static const QRegularExpression list(QRegularExpression::anchoredPattern(
        QString(u"\\{"_s + part + u"{1,8},"_s + part + u"{1,4},"_s + part + u"{1,4},\\{(?:"_s +
                part + u"{1,2},){7}"_s + part + u"{1,2}\\}\\}"_s)));
    if (forms.match(text).hasMatch())
        return true;
    // The list form may carry blanks between its parts.
    QString packed = text;
    // Blanks are removed from a copy that is tried against the list form alone, so a plain or
    // hyphenated key with blanks inside is still refused.
    packed.remove(QRegularExpression(u"\\s"_s));
    return list.match(packed).hasMatch();
}

void PolymarketSettingsViewModel::setKeyText(const QString& text)
{
    if (!setIfChanged(m_keyText, text))
        return;
    // The refusal belonged to the former text, so any edit clears it, and the new text is not
    // checked until the next save.
    setIsInvalid(false);
    Q_EMIT keyTextChanged();
    m_save->refresh();
}

bool PolymarketSettingsViewModel::canSave() const
{
    // m_canStore stays false until loadAsync has its answers, so nothing can be saved before the
    // page knows whether a key is already there.
    return canEdit() && !m_keyText.trimmed().isEmpty();
}

QCoro::Task<void> PolymarketSettingsViewModel::loadAsync()
{
    // Becomes null when the page is destroyed. Members may be used after a co_await only once this
    // has been checked, which is why key and store are copied to locals.
    const QPointer<PolymarketSettingsViewModel> alive(this);
    PolymarketRelayerKey* key = m_key;
    ISecretStore* store = m_store;
    bool usable = false;
    for (;;) {
        QCoro::Task<bool> ready = store->readyAsync();
        usable = co_await std::move(ready);
        if (!alive)
            co_return;
        // A keychain that has not answered yet (an unlock prompt may be open) is not "no
        // store": the page waits for its answer, and shows nothing meanwhile.
        if (usable || store->absent())
            break;
    }
    QCoro::Task<SecretPresence> exists = key->presenceAsync();
    const SecretPresence presence = co_await std::move(exists);
    if (!alive)
        co_return;
    if (setIfChanged(m_canStore, usable)) {
        Q_EMIT canStoreChanged();
    }
    // Not "no key stored": a key may be there, so no box offers to store over it.
    m_unreadable = usable && presence == SecretPresence::Unknown;
    if (m_unreadable)
        pageLog().warn(u"The keychain could not tell whether a relayer key is stored");
    setIsStored(presence == SecretPresence::Stored);
    m_ready = true;
    // Needed even when setIsStored changed nothing: with no key stored it returns early, yet
    // canSave may just have become true through m_canStore.
    refreshCommands();
    Q_EMIT isStoredChanged(); // canEdit follows canStore too
    Q_EMIT isReadyChanged();
}

QCoro::Task<void> PolymarketSettingsViewModel::saveAsync()
{
    const QString key = m_keyText.trimmed();
    if (!isRelayerKey(key)) {
        setIsInvalid(true);
        co_return;
    }
    const QPointer<PolymarketSettingsViewModel> alive(this);
    PolymarketRelayerKey* relayer = m_key;
    // Copied before the first wait, because the adapter must still be reached through it if the
    // page and its m_current are gone by then.
    CurrentStock current = m_current;
    // A store that refuses throws out of here: the page keeps its text and state.
    QCoro::Task<void> save = relayer->saveAsync(key);
    co_await std::move(save);
    if (alive) {
        // Emptying the box through the setter also clears isInvalid and disables the save command.
        setKeyText(QString());
        setIsStored(true);
    }
    // The key is stored: the connected adapter gets it even when the page closed meanwhile.
    QCoro::Task<void> apply = applyToSessionAsync(relayer, std::move(current));
    co_await std::move(apply);
}

QCoro::Task<void> PolymarketSettingsViewModel::deleteAsync()
{
    const QPointer<PolymarketSettingsViewModel> alive(this);
    PolymarketRelayerKey* relayer = m_key;
    CurrentStock current = m_current;
    // The removal is awaited before anything else changes. If it throws, isStored stays set and
    // the adapter is left alone.
    QCoro::Task<void> remove = relayer->deleteAsync();
    co_await std::move(remove);
    if (alive)
        setIsStored(false);
    QCoro::Task<void> apply = applyToSessionAsync(relayer, std::move(current));
    co_await std::move(apply);
}

QCoro::Task<void> PolymarketSettingsViewModel::applyToSessionAsync(PolymarketRelayerKey* key,
                                                                   CurrentStock current)
{
    if (!current)
        co_return;
    // Asked for only now, after the store has changed, so the adapter that gets the update is the
    // one current at this moment, not the one from when the command began.
    std::shared_ptr<IStock> stock = current();
    if (!stock)
        co_return;
    QCoro::Task<void> apply = key->applyAsync(std::move(stock));
    co_await std::move(apply);
}

void PolymarketSettingsViewModel::setIsStored(bool stored)
{
    if (!setIfChanged(m_stored, stored))
        return;
    Q_EMIT isStoredChanged();
    refreshCommands();
}

void PolymarketSettingsViewModel::setIsInvalid(bool invalid)
{
    if (!setIfChanged(m_invalid, invalid))
        return;
    Q_EMIT isInvalidChanged();
}

void PolymarketSettingsViewModel::refreshCommands()
{
    m_save->refresh();
    m_delete->refresh();
}

} // namespace vexlane
