/*
 * Runs the common life of a login card: it asks the secret store for a kept key, verifies a key by
 * logging in and reading the account, stores or forgets it, and on Login activates the session and
 * starts the main window. Derived cards supply fields, validation and the login call through
 * virtual methods. m_isLoading and m_verifying keep these steps from overlapping, and
 * m_verification lets a Login press join a running check. Tasks run detached, so code that touches
 * the card after an await first checks a QPointer to it.
 */
#include "app/windows/connection/StockViewModel.h"

#include <exception>
#include <utility>

#include "app/AppLifecycle.h"
#include "app/localization/Loc.h"
#include "app/mvvm/UiExceptionSink.h"
#include "app/services/ISecretStore.h"
#include "app/settings/ISettingManager.h"
#include "app/windows/WindowManager.h"
#include "base/Error.h"
#include "base/SetIfChanged.h"
#include "base/async/Async.h"
#include "base/format/Format.h"
#include "net/MaskedError.h"
#include "net/RawSecrets.h"

using namespace Qt::StringLiterals;

namespace vexlane {

namespace {

/// The error with its message masked, so a log line never carries a secret that an
/// adapter put into its error text.
MaskedError masked(const std::exception& e)
{
    return MaskedError(e);
}

QString text(const char16_t* key)
{
    return Loc::instance().t(QString::fromUtf16(key));
}

/// "-" for an empty text in a log line.
QString orDash(const QString& value)
{
    return value.isEmpty() ? u"-"_s : value;
}

/// A stored part of a login that the keychain did not give: the login is not sent. The card
/// has set its note already.
VEXLANE_DECLARE_ERROR(KeychainFault, Error)

} // namespace

// A fixed 24 bullets whatever is stored, so the field does not reveal the secret's length.
const QString StockViewModel::kMask = QString(24, QChar(0x2022));
const QString StockViewModel::kDefaultWalletKind = u"Deposit wallet"_s;

// Opening is left to the derived class, which calls openStage() from its own constructor: the
// opening uses virtual methods that are not reachable while only this base exists.
StockViewModel::StockViewModel(StockSession& session, ISecretStore& store,
                               ISettingManager& settings, Logger logger, INotificationShow* host,
                               QObject* parent)
    : QObject(parent), m_session(session), m_store(store), m_settings(settings),
      m_logger(std::move(logger)), m_host(host), m_walletKind(kDefaultWalletKind),
      m_walletHidden(settings.settings().hideWallet),
      m_balanceHidden(settings.settings().hideBalance),
      m_loginCommand(new AsyncCommand([this]() { return login(); },
                                      [this]() { return loginAllowed(); }, this)),
      m_forgetCommand(new RelayCommand([this]() { forget(); }, {}, this)),
      m_toggleWalletCommand(
          new RelayCommand([this]() { setWalletHidden(!m_walletHidden); }, {}, this)),
      m_toggleBalanceCommand(
          new RelayCommand([this]() { setBalanceHidden(!m_balanceHidden); }, {}, this)),
      m_retryKeychainCommand(new RelayCommand([this]() { retryKeychain(); },
                                              [this]() { return canRetryKeychain(); }, this))
{
    // The context object ends each connection with the card.
    connect(&m_session, &StockSession::closed, this,
            [this]() { guardUi([this]() { onSessionClosed(); }); });
    m_lifecycle = &AppLifecycle::instance();
    // loginAllowed() asks whether the program is ready, so the Login command has to be evaluated
    // again when that changes.
    connect(m_lifecycle, &AppLifecycle::ready, this, &StockViewModel::refreshLogin);
    // Notes and failures are kept as kinds and text keys and turned into sentences when read;
    // announcing the change is enough to show them in the new language.
    connect(&Loc::instance(), &Loc::languageChanged, this, [this]() {
        if (m_note != KeychainNote::None)
            Q_EMIT keychainNoteChanged();
        if (m_failure)
            Q_EMIT failureTextChanged();
    });
}

StockViewModel::~StockViewModel()
{
    // Ends the waits of this card's running tasks; each finds the card gone and stops.
    m_life.cancel();
}

// ---- properties ----------------------------------------------------------------------------

void StockViewModel::setRemember(bool remember)
{
    if (!setIfChanged(m_remember, remember))
        return;
    m_logger.info(u"{0} remember set to {1}", stock(), remember);
    // Ticking the box after a successful verification stores the key now; ticked earlier, it is
    // only a wish that finishAsync() carries out. Clearing the box deletes nothing, that is
    // forget()'s work.
    if (remember && m_verified && canRemember())
        detach(rememberNowAsync(), u"Remembering the key"_s, m_logger);
    Q_EMIT rememberChanged();
}

void StockViewModel::setWalletHidden(bool hidden)
{
    if (!setIfChanged(m_walletHidden, hidden))
        return;
    m_settings.settings().hideWallet = hidden;
    m_settings.save();
    Q_EMIT walletHiddenChanged();
}

void StockViewModel::setBalanceHidden(bool hidden)
{
    if (!setIfChanged(m_balanceHidden, hidden))
        return;
    m_settings.settings().hideBalance = hidden;
    m_settings.save();
    Q_EMIT balanceHiddenChanged();
}

bool StockViewModel::canRemember() const
{
    // Only once the keychain answered that nothing is stored: a key it could not tell about
    // must not be written over.
    return storeUsable() && !m_isStored && m_presence == SecretPresence::NotStored;
}

QString StockViewModel::keychainNote() const
{
    switch (m_note) {
    case KeychainNote::None:
        break;
    case KeychainNote::Waiting:
        return text(u"Connect_KeychainWaiting");
    case KeychainNote::Unreadable:
        return text(u"Connect_KeychainUnreadable");
    case KeychainNote::PartUnreadable:
        return Loc::instance().t(u"Connect_KeychainPartUnreadable"_s, partName(m_notePart));
    case KeychainNote::PartMissing:
        return Loc::instance().t(u"Connect_KeychainPartMissing"_s, partName(m_notePart));
    }
    return QString();
}

void StockViewModel::setNote(KeychainNote note, const QString& part)
{
    // The part is compared too: the same kind of note about another entry reads differently and
    // must be announced.
    if (m_note == note && m_notePart == part)
        return;
    m_note = note;
    m_notePart = part;
    Q_EMIT keychainNoteChanged();
    // canRetryKeychain() depends on the note, so the retry command follows each change of it.
    m_retryKeychainCommand->refresh();
}

bool StockViewModel::canRetryKeychain() const
{
    // Waiting offers no retry because waitForKeychainAsync() is already asking and will reopen the
    // card itself.
    return m_opened && !m_isLoading && !m_verifying && m_note != KeychainNote::None &&
           m_note != KeychainNote::Waiting;
}

void StockViewModel::retryKeychain()
{
    detach(reopenAsync(), u"Asking the keychain again"_s, m_logger);
}

void StockViewModel::setMainWindowStarter(MainWindowStarter starter)
{
    m_startMainWindow = std::move(starter);
}

void StockViewModel::setLoading(bool loading)
{
    if (!setIfChanged(m_isLoading, loading))
        return;
    Q_EMIT isLoadingChanged();
    refreshLogin();
    m_retryKeychainCommand->refresh();
}

void StockViewModel::setIsEnabled(bool enabled)
{
    if (!setIfChanged(m_isEnabled, enabled))
        return;
    Q_EMIT canEditChanged();
    Q_EMIT isEnabledChanged();
}

// Callers set this before they show or clear the mask, because a card's field setter may treat
// text as typed by the user while this is false.
void StockViewModel::setIsStored(bool stored)
{
    if (!setIfChanged(m_isStored, stored))
        return;
    Q_EMIT canEditChanged();
    Q_EMIT canRememberChanged();
    Q_EMIT isStoredChanged();
    refreshLogin();
}

void StockViewModel::setVerified(bool verified)
{
    if (!setIfChanged(m_verified, verified))
        return;
    Q_EMIT verifiedChanged();
    refreshLogin();
}

void StockViewModel::setWalletText(const QString& text)
{
    if (setIfChanged(m_walletText, text))
        Q_EMIT walletTextChanged();
}

void StockViewModel::setWalletKind(const QString& kind)
{
    if (setIfChanged(m_walletKind, kind))
        Q_EMIT walletKindChanged();
}

void StockViewModel::setBalanceText(const QString& text)
{
    if (setIfChanged(m_balanceText, text))
        Q_EMIT balanceTextChanged();
}

void StockViewModel::setKeyOk(bool ok)
{
    if (setIfChanged(m_keyOk, ok))
        Q_EMIT keyOkChanged();
}

void StockViewModel::setKeyBad(bool bad)
{
    if (setIfChanged(m_keyBad, bad))
        Q_EMIT keyBadChanged();
}

void StockViewModel::setWalletOk(bool ok)
{
    if (setIfChanged(m_walletOk, ok))
        Q_EMIT walletOkChanged();
}

void StockViewModel::setBalanceOk(bool ok)
{
    if (setIfChanged(m_balanceOk, ok))
        Q_EMIT balanceOkChanged();
}

void StockViewModel::setBalanceBad(bool bad)
{
    if (setIfChanged(m_balanceBad, bad))
        Q_EMIT balanceBadChanged();
}

// ---- virtual operations with a base behaviour ------------------------------------------------

void StockViewModel::onSessionClosed()
{
    // Only the adapter and the results go. The stored flag and the fields stay, so a derived card
    // can verify the same key again, as the Polymarket card does.
    m_stock.reset();
    resetState();
    m_logger.info(u"{0} connect card reset after the session closed", stock());
}

QCoro::Task<void> StockViewModel::showStoredAsync()
{
    QCoro::Task<void> load = loadAsync();
    co_await std::move(load);
}

bool StockViewModel::canLogin() const
{
    // The base asks for a finished verification; a card whose Login may start one itself overrides
    // this.
    return !m_isLoading && m_verified;
}

QString StockViewModel::partName(const QString& suffix) const
{
    return suffix;
}

// ---- helpers -------------------------------------------------------------------------------

QString StockViewModel::key(const QString& suffix) const
{
    // The store finds entries by this name, so a change to its form would leave the saved ones
    // behind. With an exchange named "Polymarket" and the suffix "polymarket" it is
    // "Polymarket-polymarket".
    return enumName(stock()) + u'-' + suffix;
}

QString StockViewModel::shorten(const QString& text)
{
    // Up to 12 characters stay whole. A longer text becomes 6 + 1 + 4 = 11 characters, so a
    // 42-character address keeps its first six and last four around the ellipsis.
    if (text.size() <= 12)
        return text;
    return text.left(6) + QChar(0x2026) + text.right(4);
}

bool StockViewModel::storeUsable() const
{
    return m_store.usable();
}

void StockViewModel::notify(const QString& title, const QString& body, NotificationType kind)
{
    if (m_host)
        m_host->show(kind, title, body);
}

QString StockViewModel::failureBody(const Failure& failure) const
{
    // Without a body key the reason is finished text from the error itself, which does not follow
    // the language.
    if (failure.bodyKey.isEmpty())
        return failure.reason;
    const Loc& loc = Loc::instance();
    return failure.namesStock ? loc.t(failure.bodyKey, enumName(stock())) : loc.t(failure.bodyKey);
}

QString StockViewModel::failureText() const
{
    if (!m_failure)
        return QString();
    const QString title = Loc::instance().t(m_failure->titleKey);
    const QString body = failureBody(*m_failure);
    if (body.isEmpty())
        return title;
    // Joins the two as sentences: "Login failed" gets ". " before the body, while a title that
    // already ends in a full stop gets only the space.
    return title + (title.endsWith(u'.') ? u" "_s : u". "_s) + body;
}

void StockViewModel::reportFailure(Failure failure)
{
    // The old sentence is kept for comparison: a repeated failure shows its toast again but does
    // not signal an unchanged text. The toast comes before the move, which empties the argument.
    const QString before = failureText();
    notify(Loc::instance().t(failure.titleKey), failureBody(failure));
    m_failure = std::move(failure);
    if (failureText() != before)
        Q_EMIT failureTextChanged();
}

void StockViewModel::refreshLogin()
{
    if (m_loginCommand)
        m_loginCommand->refresh();
}

bool StockViewModel::loginAllowed() const
{
    // Nothing logs in before the card has read the store and the program is ready, nor
    // while a verification reads the store: that press would be skipped as a second run.
    // A press while a verification runs joins it (login() waits for its end).
    return m_opened && isProgramReady() &&
           (m_verification.has_value() || (!m_verifying && canLogin()));
}

void StockViewModel::endVerification()
{
    if (!m_verification)
        return;
    // The result is set before the object is dropped, so that a login() waiting on it is released.
    m_verification->trySetResult();
    m_verification.reset();
    refreshLogin();
}

void StockViewModel::setVerifying(bool verifying)
{
    if (!setIfChanged(m_verifying, verifying))
        return;
    refreshLogin();
    m_retryKeychainCommand->refresh();
    // A reopening that arrived during the verification starts now. If the card is still loading,
    // the flag is left for guardAsync() to pick up; the exchange makes sure it is used once.
    if (!verifying && !m_isLoading && std::exchange(m_reopenPending, false))
        retryKeychain();
}

// Clears what a verification found out, and nothing else: the stored flag, the keychain note and
// the typed fields are the callers' business.
void StockViewModel::resetState()
{
    setVerified(false);
    setWalletText(QString());
    setWalletKind(kDefaultWalletKind);
    setBalanceText(QString());
    setKeyOk(false);
    setKeyBad(false);
    setWalletOk(false);
    setBalanceOk(false);
    setBalanceBad(false);
    if (m_failure) {
        m_failure.reset();
        Q_EMIT failureTextChanged();
    }
}

QCoro::Task<void> StockViewModel::persistSecretAsync(QString suffix, QString value)
{
    // Returns quietly without storing, so callers check the store themselves before they call the
    // key stored.
    if (!storeUsable())
        co_return;
    ISecretStore& store = m_store;
    const QString name = key(suffix);
    const QString trimmed = value.trimmed();
    // Blank text removes the entry, so a field the user emptied does not leave its former value in
    // the store.
    if (trimmed.isEmpty()) {
        QCoro::Task<void> remove = store.deleteAsync(name);
        co_await std::move(remove);
    } else {
        QCoro::Task<void> save = store.saveAsync(name, trimmed);
        co_await std::move(save);
    }
}

QCoro::Task<void> StockViewModel::deleteSecretAsync(QString suffix)
{
    if (!storeUsable())
        co_return;
    QCoro::Task<void> remove = m_store.deleteAsync(key(suffix));
    co_await std::move(remove);
}

QCoro::Task<SecretPresence> StockViewModel::hasSecretAsync(QString suffix)
{
    // A store that does not exist surely holds nothing, but one that is merely not usable yet may
    // hold a key. Only the first may answer NotStored, since that answer permits writing.
    if (m_store.absent())
        co_return SecretPresence::NotStored;
    if (!storeUsable())
        co_return SecretPresence::Unknown; // not decided yet
    QCoro::Task<SecretPresence> exists = m_store.existsAsync(key(suffix));
    const SecretPresence presence = co_await std::move(exists);
    co_return presence;
}

QCoro::Task<QString> StockViewModel::restoreSecretAsync(QString suffix)
{
    // Takes the value readMainSecretAsync() left behind, even an empty one that stands for a
    // failed read, and clears it so it is handed out once.
    if (m_mainRead && suffix == keySuffix()) {
        // This step has read the main entry already: one read per step.
        QString secret = std::move(*m_mainRead);
        m_mainRead.reset();
        co_return secret;
    }
    if (!storeUsable())
        co_return QString();
    QCoro::Task<SecretRead> load = m_store.loadAsync(key(suffix));
    const SecretRead read = co_await std::move(load);
    co_return read.secret;
}

QCoro::Task<QString> StockViewModel::requireSecretAsync(QString suffix)
{
    const QPointer<StockViewModel> self(this);
    // Unlike restoreSecretAsync(), an empty value does not count here: it marks a failed read, and
    // a login needs the real secret, so the store is asked again.
    if (m_mainRead && !m_mainRead->isEmpty() && suffix == keySuffix()) {
        QString secret = std::move(*m_mainRead);
        m_mainRead.reset();
        co_return secret;
    }
    QCoro::Task<std::optional<QString>> read = readStoredPartAsync(suffix);
    std::optional<QString> secret = co_await std::move(read);
    // Throwing instead of returning an empty text keeps the caller from sending a login without
    // its secret; guardAsync() recognises this error and blames the keychain, not the exchange.
    if (!self || !secret)
        throw KeychainFault(u"The keychain did not give the stored "_s + suffix);
    co_return std::move(*secret);
}

QCoro::Task<std::optional<QString>> StockViewModel::readStoredPartAsync(QString suffix)
{
    const QPointer<StockViewModel> self(this);
    ISecretStore& store = m_store;
    const QString name = key(suffix);
    // Starts as failed, so a store that is unusable before the first attempt is reported as
    // unreadable and not as a missing entry.
    SecretRead read = SecretRead::failed();
    // "Not found" for an entry that was found stored is the keychain's fault, not an
    // answer: it is asked once more before the card says so.
    for (int attempt = 0; attempt < 2 && !read.isFound(); ++attempt) {
        if (!storeUsable())
            break;
        QCoro::Task<SecretRead> load = store.loadAsync(name);
        read = co_await std::move(load);
        if (!self)
            co_return std::nullopt;
        // A failed read is not repeated; only "not found" earns the second attempt. Found at first
        // takes one read, not found and then found takes two.
        if (read.isFailed())
            break;
    }
    if (read.isFound())
        co_return std::move(read.secret);
    if (read.isFailed()) {
        m_logger.warn(u"{0} stored {1} could not be read from the keychain; kept", stock(), suffix);
        setNote(KeychainNote::PartUnreadable, suffix);
    } else {
        m_logger.warn(u"{0} keychain lists the stored {1} but does not give it; kept", stock(),
                      suffix);
        setNote(KeychainNote::PartMissing, suffix);
    }
    co_return std::nullopt;
}

// Leaves the secret in m_mainRead for the rest of the running step, where restoreSecretAsync() or
// requireSecretAsync() takes it. The step that called this must reset m_mainRead at its end.
QCoro::Task<bool> StockViewModel::readMainSecretAsync()
{
    const QPointer<StockViewModel> self(this);
    QCoro::Task<std::optional<QString>> read = readStoredPartAsync(keySuffix());
    std::optional<QString> secret = co_await std::move(read);
    if (!self)
        co_return false;
    if (!secret) {
        // Kept as it is; the fields show the stored state without its value.
        m_mainRead = QString();
        co_return false;
    }
    m_mainRead = std::move(*secret);
    // A Waiting note belongs to waitForKeychainAsync(), which removes it itself.
    if (m_note != KeychainNote::Waiting)
        setNote(KeychainNote::None);
    co_return true;
}

void StockViewModel::reportKeychainFault()
{
    // Said once until a stored key reads again; the note stays on the card meanwhile.
    if (m_unreadableShown)
        return;
    m_unreadableShown = true;
    notify(text(u"Connect_KeyUnreadable_Title"), keychainNote());
}

// ---- opening ------------------------------------------------------------------------------

void StockViewModel::openStage(bool verifyWhenStored)
{
    detach(openAsync(verifyWhenStored), u"Opening the connect card"_s, m_logger);
}

// Asks the store first and lets the user type only after its answer or its time limit. A failure
// on the way is logged and the card opens all the same, so typed credentials remain possible.
QCoro::Task<void> StockViewModel::openAsync(bool verifyWhenStored)
{
    const QPointer<StockViewModel> self(this);
    m_verifyWhenStored = verifyWhenStored;
    setLoading(true);
    setIsEnabled(false);
    bool waiting = false;
    try {
        QCoro::Task<bool> ready = m_store.readyAsync();
        const bool usable = co_await std::move(ready);
        if (!self)
            co_return;
        Q_EMIT canRememberChanged(); // the store's usability is decided now
        // A store that is absent for good takes the other branch: it counts as decided, with
        // nothing stored.
        if (!usable && !m_store.absent()) {
            // The keychain has not answered within its time limit (an unlock prompt may be
            // open): typed credentials work meanwhile, and its answer opens the card again.
            waiting = true;
            m_logger.info(u"{0} connect card opened (store=waiting, stored=False)", stock());
            setNote(KeychainNote::Waiting);
            QCoro::Task<void> load = loadAsync();
            co_await std::move(load);
        } else {
            QCoro::Task<void> settle = settleStoredAsync(/*first=*/true);
            co_await std::move(settle);
        }
    } catch (const std::exception& e) {
        if (!self)
            co_return;
        m_logger.error(masked(e), u"{0} connect card could not read the store", stock());
    }
    if (!self)
        co_return;
    // The secret is not kept in the card beyond the step that read it.
    m_mainRead.reset();
    // Set before the refreshes below, because both commands test it and would stay disabled
    // otherwise.
    m_opened = true;
    setLoading(false);
    setIsEnabled(true);
    refreshLogin();
    m_retryKeychainCommand->refresh();
    Q_EMIT opened();
    // Comes after loading has ended: verifyAsync() skips its run while the card is loading.
    if (waiting)
        detach(waitForKeychainAsync(), u"Waiting for the keychain"_s, m_logger);
    else if (verifyWhenStored && m_isStored && m_note == KeychainNote::None)
        startVerify();
}

// Brings the card in line with what the keychain says, both at the opening and at each later
// reopening. Only the opening loads empty fields; a reopening leaves alone what the user typed
// meanwhile.
QCoro::Task<void> StockViewModel::settleStoredAsync(bool first)
{
    const QPointer<StockViewModel> self(this);
    QCoro::Task<SecretPresence> has = hasSecretAsync(keySuffix());
    const SecretPresence presence = co_await std::move(has);
    if (!self)
        co_return;
    m_presence = presence;
    const bool wasStored = m_isStored;
    // Unknown keeps the former flag: a keychain that cannot answer has not said that the key is
    // gone.
    if (presence != SecretPresence::Unknown)
        setIsStored(presence == SecretPresence::Stored);
    if (wasStored && !m_isStored)
        clearCredentials(); // the masks go
    Q_EMIT canRememberChanged();
    if (first)
        m_logger.info(u"{0} connect card opened (store={1}, stored={2})", stock(), storeUsable(),
                      m_isStored);
    else
        m_logger.info(u"{0} keychain answered (store={1}, stored={2})", stock(), storeUsable(),
                      presence == SecretPresence::Unknown ? u"unknown"_s
                                                          : (m_isStored ? u"True"_s : u"False"_s));
    if (presence == SecretPresence::Unknown) {
        // Not "nothing stored": the remember box is not offered, nothing is deleted, and the
        // user can ask again once the keychain is unlocked.
        m_logger.warn(u"{0} keychain could not tell whether a key is stored", stock());
        setNote(KeychainNote::Unreadable);
    } else {
        setNote(KeychainNote::None);
    }
    // A card that verifies at once reads its key there: one read serves both.
    if (presence == SecretPresence::Stored && !m_verifyWhenStored) {
        QCoro::Task<bool> read = readMainSecretAsync();
        const bool readable = co_await std::move(read);
        if (!self)
            co_return;
        if (!readable)
            reportKeychainFault();
    }
    // Reached for an unreadable key as well: the card still shows it as stored, with the note
    // explaining the trouble.
    if (presence == SecretPresence::Stored) {
        QCoro::Task<void> show = showStoredAsync();
        co_await std::move(show);
    } else if (first && !m_isStored) {
        QCoro::Task<void> load = loadAsync();
        co_await std::move(load);
    }
}

QCoro::Task<void> StockViewModel::reopenAsync()
{
    const QPointer<StockViewModel> self(this);
    // Two steps must not use the flags and m_mainRead at once, so the request is only noted;
    // setVerifying() or guardAsync() takes it up.
    if (m_isLoading || m_verifying) {
        m_reopenPending = true; // once the running step ends
        co_return;
    }
    setLoading(true);
    setIsEnabled(false);
    try {
        QCoro::Task<void> settle = settleStoredAsync(/*first=*/false);
        co_await std::move(settle);
    } catch (const std::exception& e) {
        if (!self)
            co_return;
        m_logger.error(masked(e), u"{0} connect card could not read the store", stock());
    }
    if (!self)
        co_return;
    m_mainRead.reset();
    setLoading(false);
    setIsEnabled(true);
    refreshLogin();
    // Remember comes first: the typed key has been verified and, now that the keychain reports
    // nothing stored, it may be written. Otherwise a stored key that is still unverified is
    // checked, provided no note stands against reading it.
    if (m_remember && m_verified && canRemember()) {
        // Remember was asked for while the keychain could not tell; now it can.
        detach(rememberNowAsync(), u"Remembering the key"_s, m_logger);
    } else if (m_verifyWhenStored && m_isStored && !m_verified && m_note == KeychainNote::None) {
        startVerify();
    }
}

QCoro::Task<void> StockViewModel::waitForKeychainAsync()
{
    const QPointer<StockViewModel> self(this);
    ISecretStore& store = m_store;
    // Each wait is bounded by the store; the card waits as long as the keychain takes.
    for (;;) {
        QCoro::Task<bool> ready = store.readyAsync();
        const bool usable = co_await std::move(ready);
        if (!self)
            co_return;
        // An absent store ends the loop too, since further waiting could not make it usable.
        if (usable || store.absent())
            break;
    }
    // Cleared here and not left to the reopening, which may only mark itself as pending while
    // another step runs.
    setNote(KeychainNote::None);
    QCoro::Task<void> reopen = reopenAsync();
    co_await std::move(reopen);
}

// ---- verification -------------------------------------------------------------------------

void StockViewModel::startVerify()
{
    detach(verifyAsync(), u"Verifying the connect card"_s, m_logger);
}

// Checks one key from start to end: it waits for the program, refuses a second run, validates
// typed input or reads the stored key, and then sends the login through guardAsync(). The outcome
// is left in m_verified and the failure text; callers read those after awaiting it.
QCoro::Task<void> StockViewModel::verifyAsync()
{
    const QPointer<StockViewModel> self(this);
    if (!isProgramReady()) {
        // No credential is used before the terms were accepted.
        QCoro::Task<bool> wait = waitReadyAsync();
        const bool alive = co_await std::move(wait);
        if (!alive || !self)
            co_return;
    }
    // Tested after the wait above, because another step may have begun while this one was
    // suspended.
    if (m_isLoading || m_verifying) {
        m_logger.debug(u"{0} verify skipped: already running", stock());
        co_return;
    }
    // A stored key shows as a mask, which would fail validation, so only typed input is judged.
    if (!m_isStored) {
        const std::optional<QString> refusal = validate();
        if (refusal) {
            m_logger.debug(u"{0} verify skipped: {1}", stock(), *refusal);
            co_return;
        }
    }
    // Exists before setVerifying() refreshes the Login command, so loginAllowed() already sees a
    // verification that a press can join.
    m_verification.emplace();
    setVerifying(true);
    if (m_isStored) {
        bool readable = false;
        try {
            QCoro::Task<bool> read = readMainSecretAsync();
            readable = co_await std::move(read);
        } catch (const std::exception& e) {
            if (self)
                m_logger.error(masked(e), u"{0} connect card could not read the store", stock());
        }
        if (!self)
            co_return;
        if (!readable) {
            // The entries stay; the note says why nothing was sent.
            m_mainRead.reset();
            // Results of an earlier check go before the fault is shown; the keychain note is not
            // part of that state and survives.
            resetState();
            reportKeychainFault();
            setVerifying(false);
            endVerification();
            co_return;
        }
    }
    // m_mainRead is kept through this, so the login step below can take the key without a second
    // keychain read.
    resetState();
    m_logger.info(u"{0} verify started (stored={1})", stock(), m_isStored);
    // No refresh here: the guard marks the card busy at once, so Login stays disabled.
    m_verifying = false;
    QCoro::Task<void> guarded = guardAsync([this]() { return loginStepAsync(); });
    co_await std::move(guarded);
    if (!self)
        co_return;
    // First the secret goes, then waiting Login presses are released; by now m_verified holds the
    // answer they look at.
    m_mainRead.reset();
    endVerification();
}

// Runs a step with the card marked busy and turns what it throws into a log line and a message for
// the user. The step is taken by value, so its captures live as long as this coroutine.
QCoro::Task<void> StockViewModel::guardAsync(std::function<QCoro::Task<void>()> step)
{
    const QPointer<StockViewModel> self(this);
    setLoading(true);
    setIsEnabled(false);
    // The exception is held until the card is known to exist; the handlers below use its members.
    std::exception_ptr failure;
    try {
        QCoro::Task<void> run = step();
        co_await std::move(run);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure) {
        // The particular errors stand before std::exception, which would otherwise catch them and
        // reduce each to the general message.
        try {
            std::rethrow_exception(failure);
        } catch (const KeychainFault&) {
            // Nothing was sent: the keychain, not the exchange, is the cause.
            reportKeychainFault();
        } catch (const ObjectDisposedException& e) {
            reportLoginError(e);
        } catch (const InvalidOperationException& e) {
            const MaskedError shown = masked(e);
            // finishAsync() sets this flag as soon as the login is accepted, so it separates a
            // refusal from a failure that came later.
            if (m_keyOk) {
                // The key was accepted: what failed after it (the account read, the
                // keychain's write) says nothing against it.
                m_logger.warn(shown, u"{0} accepted the key but the login did not finish", stock());
            } else {
                // The adapters' refusal with a reason written for the user.
                setKeyBad(true);
                m_logger.warn(shown, u"{0} login refused", stock());
            }
            reportFailure({.titleKey = u"Connect_LoginFailed_Title"_s, .reason = shown.message()});
        } catch (const TimeoutException& e) {
            m_logger.error(masked(e), u"Login to {0} failed: no answer in time", stock());
            reportFailure({.titleKey = u"Connect_LoginFailed_Title"_s,
                           .bodyKey = u"Connect_NoAnswer_Body"_s,
                           .namesStock = true});
        } catch (const HttpRequestException& e) {
            m_logger.error(masked(e), u"Login to {0} failed: network error", stock());
            reportFailure({.titleKey = u"Connect_LoginFailed_Title"_s,
                           .bodyKey = u"Connect_CheckConnection_Body"_s});
        } catch (const NotSupportedException& e) {
            m_logger.error(masked(e), u"Login to {0} is not possible in this build", stock());
            reportFailure({.titleKey = u"Connect_LoginFailed_Title"_s,
                           .bodyKey = u"Connect_NotInBuild_Body"_s,
                           .namesStock = true});
        } catch (const std::exception& e) {
            reportLoginError(e);
        } catch (...) {
            reportLoginError(Error(u"Unknown error"_s));
        }
    }
    // Loading ends before the pending reopening is started, because reopenAsync() would merely
    // postpone itself again on a busy card.
    setLoading(false);
    setIsEnabled(true);
    if (!m_verifying && std::exchange(m_reopenPending, false))
        retryKeychain();
}

void StockViewModel::reportLoginError(const std::exception& e)
{
    m_logger.error(masked(e), u"Login to {Stock} failed", stock());
    // The user sees a general text; the error's own words go only to the log, masked.
    reportFailure(
        {.titleKey = u"Connect_LoginFailed_Title"_s, .bodyKey = u"Connect_CheckConnection_Body"_s});
}

QCoro::Task<void> StockViewModel::loginStepAsync()
{
    const QPointer<StockViewModel> self(this);
    QCoro::Task<bool> login = loginStockAsync();
    const bool accepted = co_await std::move(login);
    if (!self)
        co_return;
    // Every stored part was read: what the keychain kept back is given again.
    m_unreadableShown = false;
    // Only the notes about single parts are settled by this. Unreadable says that the keychain
    // could not tell whether a key exists, which a login with a typed key does not answer.
    if (m_note == KeychainNote::PartUnreadable || m_note == KeychainNote::PartMissing)
        setNote(KeychainNote::None);
    if (accepted) {
        QCoro::Task<void> finish = finishAsync();
        co_await std::move(finish);
        co_return;
    }
    // A login that returned false because the card needs another input is no refusal, so the key
    // is not marked bad and no failure is reported.
    if (awaitingInput()) {
        m_logger.info(u"{0} waits for more input before logging in", stock());
        co_return;
    }
    setKeyBad(true);
    m_logger.warn(u"{0} refused the key (stored={1})", stock(), m_isStored);
    reportFailure({.titleKey = u"Connect_KeyRejected_Title"_s,
                   .bodyKey = u"Connect_KeyRejected_Body"_s,
                   .namesStock = true});
}

QCoro::Task<bool> StockViewModel::loginAsync(QString first, QString second, QString third,
                                             StockSession::LoginHook hook)
{
    const QPointer<StockViewModel> self(this);
    QCoro::Task<std::shared_ptr<IStock>> login = m_session.loginAsync(
        stock(), std::move(first), std::move(second), std::move(third), std::move(hook));
    std::shared_ptr<IStock> adapter = co_await std::move(login);
    if (!self)
        co_return false;
    // Assigned even when null, so a refused login cannot leave an earlier adapter for
    // describeAccountAsync() to read.
    m_stock = adapter;
    co_return adapter != nullptr;
}

// Completes an accepted login: it reads the account, stores the key if that was asked for, and
// marks the card verified last. Each early return leaves m_verified false, which stops login()
// from going on to the main window.
QCoro::Task<void> StockViewModel::finishAsync()
{
    const QPointer<StockViewModel> self(this);
    setKeyOk(true);
    QCoro::Task<bool> describe = describeAccountAsync();
    const bool described = co_await std::move(describe);
    if (!self)
        co_return;
    // False from a living card means that there was no adapter to ask: the session went between
    // the login and this read.
    if (!described) {
        setKeyBad(true);
        m_logger.warn(u"{0} accepted the key but closed the session", stock());
        reportFailure({.titleKey = u"Connect_LoginFailed_Title"_s,
                       .bodyKey = u"Connect_SessionClosed_Body"_s});
        co_return;
    }
    // A failed read also leaves the balance list empty and so sets m_balanceBad; it has to be told
    // apart here, before the test for an account that truly reported nothing.
    if (m_balanceBad && m_balanceUnread) {
        // No answer, or a failed one: nothing is known of the account, and nothing the user
        // typed is to blame.
        reportFailure({.titleKey = u"Connect_BalanceUnread_Title"_s,
                       .bodyKey = u"Connect_BalanceUnread_Body"_s,
                       .namesStock = true});
        co_return;
    }
    if (m_balanceBad) {
        m_logger.warn(u"{0} reported no balance for {1}", stock(), orDash(m_walletText));
        reportFailure({.titleKey = u"Connect_NoBalance_Title"_s,
                       .bodyKey = hasWallet() ? u"Connect_NoBalance_Body"_s
                                              : u"Connect_NoAccountBalance_Body"_s,
                       .namesStock = true});
        co_return;
    }
    // Without a usable store nothing is kept, so the card must not claim it is; a keychain
    // that could not tell whether a key is stored keeps it from being written over.
    if (m_remember && !m_isStored && storeUsable() && m_presence != SecretPresence::NotStored) {
        m_logger.info(u"{0} key not stored: the keychain could not tell whether one is", stock());
    } else if (m_remember && !m_isStored && storeUsable()) {
        QCoro::Task<void> save = saveSecretsAsync();
        co_await std::move(save); // a store failure reaches the guard
        if (!self)
            co_return;
        // Presence and the stored flag change before the mask is shown, so a card does not take
        // the mask for a newly typed key.
        m_presence = SecretPresence::Stored;
        setIsStored(true);
        QCoro::Task<void> show = showStoredAsync();
        co_await std::move(show);
        if (!self)
            co_return;
        m_logger.info(u"{0} key stored on this device", stock());
    }
    // Comes after the saving: if the store throws, the card stays unverified and guardAsync()
    // reports the error.
    setVerified(true);
    m_logger.info(u"{0} verified: wallet={1} balance={2}", stock(), orDash(m_walletText),
                  orDash(m_balanceText));
}

// Returns false only without an adapter or when the card has gone. A balance that could not be
// read still returns true and is told through m_balanceUnread and m_balanceBad.
QCoro::Task<bool> StockViewModel::describeAccountAsync()
{
    const QPointer<StockViewModel> self(this);
    const std::shared_ptr<IStock> adapter = m_stock; // kept alive over the balance read
    std::optional<StockAccount> account;
    if (adapter)
        account = adapter->account();
    setWalletText(account ? shorten(account->id) : QString());
    setWalletKind(account && !account->kind.isEmpty() ? account->kind : kDefaultWalletKind);
    if (!adapter)
        co_return false;
    setWalletOk(!m_walletText.isEmpty());
    m_balanceUnread = false;
    QList<StockBalance> balances;
    try {
        QCoro::Task<QList<StockBalance>> read = adapter->getBalancesAsync(CancellationToken());
        balances = co_await std::move(read);
    } catch (const OperationCanceledException&) {
        // A cancellation is not an unread balance, so it is passed on to guardAsync().
        throw;
    } catch (const std::exception& e) {
        if (!self)
            co_return false;
        m_balanceUnread = true;
        m_logger.warn(masked(e), u"{0} accepted the key but could not read the balance", stock());
    }
    if (!self)
        co_return false;
    // Only the first balance is shown. One with an amount of zero still counts as an answer; only
    // an empty list gives the dash and the bad mark.
    if (!balances.isEmpty()) {
        const StockBalance& first = balances.first();
        setBalanceText(formatDecimal(first.available, u"0.00") + u' ' + first.currency);
        setBalanceOk(true);
    } else {
        setBalanceText(QString(QChar(0x2014)));
        setBalanceBad(true);
    }
    co_return true;
}

// ---- login ---------------------------------------------------------------------------------

QCoro::Task<void> StockViewModel::login()
{
    const QPointer<StockViewModel> self(this);
    if (m_verification) {
        // A verification runs (of the typed key, or the opening's): its answer is this
        // press's, with no second login and no second toast.
        QCoro::Task<void> running = m_verification->wait(m_life.token());
        co_await std::move(running);
        if (!self)
            co_return;
    } else if (!m_verified) {
        // Awaited directly, so a press on an unverified card verifies and continues in one go.
        QCoro::Task<void> verify = verifyAsync();
        co_await std::move(verify);
        if (!self)
            co_return;
    }
    if (!m_verified)
        co_return; // the verification told the user why
    QCoro::Task<bool> activate = m_session.activateAsync(stock());
    const bool activated = co_await std::move(activate);
    if (!self)
        co_return;
    // The session may have gone since the verification; without one to activate, the main window
    // is not started.
    if (!activated) {
        m_logger.warn(u"{0} was verified but has no session to activate", stock());
        co_return;
    }
    m_logger.info(u"{0} chosen for the session", stock());
    // A starter that was set takes the place of the window manager.
    if (m_startMainWindow)
        m_startMainWindow();
    else
        WindowManager::instance().startMainWindow();
}

// ---- remembering ---------------------------------------------------------------------------

QCoro::Task<void> StockViewModel::rememberNowAsync()
{
    const QPointer<StockViewModel> self(this);
    // Set by a failure, even one whose message is empty.
    std::optional<QString> failure;
    try {
        QCoro::Task<void> save = saveSecretsAsync();
        co_await std::move(save);
    } catch (const std::exception& e) {
        // Masked because this text is shown in a toast, not only logged.
        failure = RawSecrets::mask(exceptionMessage(e));
        if (self)
            m_logger.warn(masked(e), u"{0} key could not be stored", stock());
    }
    if (!self)
        co_return;
    if (failure) {
        // The box is cleared so that it does not claim a key was kept; with false this setter
        // starts no new attempt to save.
        setRemember(false);
        notify(text(u"Connect_KeyNotStored_Title"), *failure);
        co_return;
    }
    // The same order as in finishAsync(): the stored state first, then the mask.
    m_presence = SecretPresence::Stored;
    setIsStored(true);
    QCoro::Task<void> show = showStoredAsync();
    co_await std::move(show);
    if (!self)
        co_return;
    m_logger.info(u"{0} key stored on this device", stock());
}

void StockViewModel::forget()
{
    detach(forgetAsync(), u"Forgetting the key"_s, m_logger);
}

QCoro::Task<void> StockViewModel::forgetAsync()
{
    const QPointer<StockViewModel> self(this);
    m_logger.info(u"{0} key forgotten", stock());
    QCoro::Task<void> remove = deleteSecretsAsync();
    // If the deletion throws, nothing below runs and the card goes on showing the key as stored.
    co_await std::move(remove);
    if (!self)
        co_return;
    m_presence = SecretPresence::NotStored;
    // Must precede clearCredentials(): a card may ignore changes to its field while it counts as
    // stored, as the Polymarket card's reaction does.
    setIsStored(false);
    // The next unreadable key is a new matter and may show its toast again.
    m_unreadableShown = false;
    setNote(KeychainNote::None);
    Q_EMIT canRememberChanged();
    setRemember(false);
    resetState();
    clearCredentials();
    refreshLogin();
}

// ---- readiness -----------------------------------------------------------------------------

bool StockViewModel::isProgramReady() const
{
    // Without a lifecycle object the program counts as not ready, so no login is allowed.
    return m_lifecycle && m_lifecycle->isReady();
}

QCoro::Task<bool> StockViewModel::waitReadyAsync()
{
    const QPointer<StockViewModel> self(this);
    if (!m_lifecycle)
        co_return false;
    try {
        // The destructor cancels this token, so a card that is closed before the terms are
        // accepted does not leave its task waiting.
        QCoro::Task<void> wait = m_lifecycle->waitReadyAsync(m_life.token());
        co_await std::move(wait);
    } catch (const OperationCanceledException&) {
        co_return false; // the card or the lifecycle went first
    }
    co_return self != nullptr;
}

} // namespace vexlane
