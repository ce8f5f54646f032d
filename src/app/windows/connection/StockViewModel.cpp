#include "app/windows/connection/StockViewModel.h"

#include <exception>
#include <utility>

#include "app/AppLifecycle.h"
#include "app/localization/Loc.h"
#include "app/mvvm/SetIfChanged.h"
#include "app/mvvm/UiExceptionSink.h"
#include "app/services/ISecretStore.h"
#include "app/settings/ISettingManager.h"
#include "app/windows/WindowManager.h"
#include "base/Error.h"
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

} // namespace

const QString StockViewModel::kMask = QString(24, QChar(0x2022));
const QString StockViewModel::kDefaultWalletKind = u"Deposit wallet"_s;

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
          new RelayCommand([this]() { setBalanceHidden(!m_balanceHidden); }, {}, this))
{
    // The context object ends each connection with the card.
    connect(&m_session, &StockSession::closed, this,
            [this]() { guardUi([this]() { onSessionClosed(); }); });
    m_lifecycle = &AppLifecycle::instance();
    connect(m_lifecycle, &AppLifecycle::ready, this, &StockViewModel::refreshLogin);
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
    if (remember && m_verified && !m_isStored && storeUsable())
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
    return storeUsable() && !m_isStored;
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
}

void StockViewModel::setIsEnabled(bool enabled)
{
    if (!setIfChanged(m_isEnabled, enabled))
        return;
    Q_EMIT canEditChanged();
    Q_EMIT isEnabledChanged();
}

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
    return !m_isLoading && m_verified;
}

// ---- helpers -------------------------------------------------------------------------------

QString StockViewModel::key(const QString& suffix) const
{
    return enumName(stock()) + u'-' + suffix;
}

QString StockViewModel::shorten(const QString& text)
{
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

void StockViewModel::refreshLogin()
{
    if (m_loginCommand)
        m_loginCommand->refresh();
}

bool StockViewModel::loginAllowed() const
{
    // Nothing logs in before the card has read the store and the program is ready, nor
    // while a verification reads the store: that press would be skipped as a second run.
    return m_opened && isProgramReady() && !m_verifying && canLogin();
}

void StockViewModel::setVerifying(bool verifying)
{
    if (m_verifying == verifying)
        return;
    m_verifying = verifying;
    refreshLogin();
}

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
}

QCoro::Task<void> StockViewModel::persistSecretAsync(QString suffix, QString value)
{
    if (!storeUsable())
        co_return;
    ISecretStore& store = m_store;
    const QString name = key(suffix);
    const QString trimmed = value.trimmed();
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

QCoro::Task<bool> StockViewModel::hasSecretAsync(QString suffix)
{
    if (!storeUsable())
        co_return false;
    QCoro::Task<bool> exists = m_store.existsAsync(key(suffix));
    const bool found = co_await std::move(exists);
    co_return found;
}

QCoro::Task<QString> StockViewModel::restoreSecretAsync(QString suffix)
{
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

QCoro::Task<StockViewModel::MainSecret> StockViewModel::readMainSecretAsync()
{
    const QPointer<StockViewModel> self(this);
    if (!storeUsable())
        co_return MainSecret::Unreadable;
    QCoro::Task<SecretRead> load = m_store.loadAsync(key(keySuffix()));
    SecretRead read = co_await std::move(load);
    if (!self)
        co_return MainSecret::Unreadable;
    switch (read.outcome) {
    case SecretRead::Outcome::Found:
        m_mainRead = std::move(read.secret);
        co_return MainSecret::Readable;
    case SecretRead::Outcome::Missing:
        co_return MainSecret::Empty;
    case SecretRead::Outcome::Failed:
        break;
    }
    // The store failed: it says nothing about the entry, which stays as it is.
    m_mainRead = QString();
    co_return MainSecret::Unreadable;
}

QCoro::Task<bool> StockViewModel::dropUnreadableAsync(MainSecret secret)
{
    const QPointer<StockViewModel> self(this);
    m_mainRead.reset();
    if (secret == MainSecret::Empty) {
        m_logger.warn(u"Stored {0} key could not be read; dropping it", stock());
        QCoro::Task<void> remove = deleteSecretsAsync();
        co_await std::move(remove);
        if (!self)
            co_return false;
        setIsStored(false);
        m_unreadableShown = false;
        notify(text(u"Connect_KeyUnreadable_Title"), text(u"Connect_KeyUnreadable_Body"));
        co_return true;
    }
    // Kept, and said once: the user may forget the key and paste it again.
    if (!m_unreadableShown) {
        m_unreadableShown = true;
        notify(text(u"Connect_KeyUnreadable_Title"), text(u"Connect_KeyUnreadableKept_Body"));
    }
    co_return true;
}

// ---- opening ------------------------------------------------------------------------------

void StockViewModel::openStage(bool verifyWhenStored)
{
    detach(openAsync(verifyWhenStored), u"Opening the connect card"_s, m_logger);
}

QCoro::Task<void> StockViewModel::openAsync(bool verifyWhenStored)
{
    const QPointer<StockViewModel> self(this);
    setLoading(true);
    setIsEnabled(false);
    try {
        QCoro::Task<bool> ready = m_store.readyAsync();
        co_await std::move(ready);
        if (!self)
            co_return;
        Q_EMIT canRememberChanged(); // the store's usability is decided now
        QCoro::Task<bool> has = hasSecretAsync(keySuffix());
        const bool stored = co_await std::move(has);
        if (!self)
            co_return;
        setIsStored(stored);
        m_logger.info(u"{0} connect card opened (store={1}, stored={2})", stock(), storeUsable(),
                      m_isStored);
        // A card that verifies at once reads its key there: one read serves both.
        if (m_isStored && !verifyWhenStored) {
            QCoro::Task<MainSecret> read = readMainSecretAsync();
            const MainSecret secret = co_await std::move(read);
            if (!self)
                co_return;
            if (secret != MainSecret::Readable) {
                QCoro::Task<bool> drop = dropUnreadableAsync(secret);
                const bool alive = co_await std::move(drop);
                if (!alive)
                    co_return;
            }
        }
        if (m_isStored) {
            QCoro::Task<void> show = showStoredAsync();
            co_await std::move(show);
        } else {
            QCoro::Task<void> load = loadAsync();
            co_await std::move(load);
        }
    } catch (const std::exception& e) {
        if (!self)
            co_return;
        m_logger.error(masked(e), u"{0} connect card could not read the store", stock());
    }
    if (!self)
        co_return;
    m_mainRead.reset();
    m_opened = true;
    setLoading(false);
    setIsEnabled(true);
    refreshLogin();
    Q_EMIT opened();
    if (verifyWhenStored && m_isStored)
        startVerify();
}

// ---- verification -------------------------------------------------------------------------

void StockViewModel::startVerify()
{
    detach(verifyAsync(), u"Verifying the connect card"_s, m_logger);
}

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
    if (m_isLoading || m_verifying) {
        m_logger.debug(u"{0} verify skipped: already running", stock());
        co_return;
    }
    if (!m_isStored) {
        const std::optional<QString> refusal = validate();
        if (refusal) {
            m_logger.debug(u"{0} verify skipped: {1}", stock(), *refusal);
            co_return;
        }
    }
    setVerifying(true);
    if (m_isStored) {
        MainSecret secret = MainSecret::Unreadable;
        try {
            QCoro::Task<MainSecret> read = readMainSecretAsync();
            secret = co_await std::move(read);
            if (self && secret != MainSecret::Readable) {
                QCoro::Task<bool> drop = dropUnreadableAsync(secret);
                co_await std::move(drop);
            }
        } catch (const std::exception& e) {
            if (self)
                m_logger.error(masked(e), u"{0} connect card could not read the store", stock());
        }
        if (!self)
            co_return;
        if (secret != MainSecret::Readable) {
            if (secret == MainSecret::Empty)
                clearCredentials();
            setKeyBad(true);
            setVerifying(false);
            co_return;
        }
        m_unreadableShown = false;
    }
    resetState();
    m_logger.info(u"{0} verify started (stored={1})", stock(), m_isStored);
    // No refresh here: the guard marks the card busy at once, so Login stays disabled.
    m_verifying = false;
    QCoro::Task<void> guarded = guardAsync([this]() { return loginStepAsync(); });
    co_await std::move(guarded);
    if (self)
        m_mainRead.reset();
}

QCoro::Task<void> StockViewModel::guardAsync(std::function<QCoro::Task<void>()> step)
{
    const QPointer<StockViewModel> self(this);
    setLoading(true);
    setIsEnabled(false);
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
        setKeyBad(true);
        try {
            std::rethrow_exception(failure);
        } catch (const ObjectDisposedException& e) {
            reportLoginError(e);
        } catch (const InvalidOperationException& e) {
            // The adapters' refusal with a reason written for the user.
            const MaskedError shown = masked(e);
            m_logger.warn(shown, u"{0} login refused", stock());
            notify(u"Could not log in"_s, shown.message());
        } catch (const std::exception& e) {
            reportLoginError(e);
        } catch (...) {
            reportLoginError(Error(u"Unknown error"_s));
        }
    }
    setLoading(false);
    setIsEnabled(true);
}

void StockViewModel::reportLoginError(const std::exception& e)
{
    m_logger.error(masked(e), u"Login to {Stock} failed", stock());
    notify(text(u"Connect_LoginFailed_Title"), text(u"Connect_CheckConnection_Body"));
}

QCoro::Task<void> StockViewModel::loginStepAsync()
{
    const QPointer<StockViewModel> self(this);
    QCoro::Task<bool> login = loginStockAsync();
    const bool accepted = co_await std::move(login);
    if (!self)
        co_return;
    if (accepted) {
        QCoro::Task<void> finish = finishAsync();
        co_await std::move(finish);
        co_return;
    }
    if (awaitingInput()) {
        m_logger.info(u"{0} waits for more input before logging in", stock());
        co_return;
    }
    setKeyBad(true);
    m_logger.warn(u"{0} refused the key (stored={1})", stock(), m_isStored);
    notify(u"Key rejected"_s, enumName(stock()) + u" did not accept this key."_s);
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
    m_stock = adapter;
    co_return adapter != nullptr;
}

QCoro::Task<void> StockViewModel::finishAsync()
{
    const QPointer<StockViewModel> self(this);
    setKeyOk(true);
    QCoro::Task<bool> describe = describeAccountAsync();
    const bool described = co_await std::move(describe);
    if (!self)
        co_return;
    if (!described) {
        setKeyBad(true);
        m_logger.warn(u"{0} accepted the key but closed the session", stock());
        notify(text(u"Connect_LoginFailed_Title"), text(u"Connect_SessionClosed_Body"));
        co_return;
    }
    if (m_balanceBad) {
        m_logger.warn(u"{0} reported no balance for {1}", stock(), orDash(m_walletText));
        notify(u"No balance"_s,
               enumName(stock()) +
                   u" did not answer with a balance for this wallet, so the "
                   u"account could not be confirmed. Check the wallet address and try again."_s);
        co_return;
    }
    // Without a usable store nothing is kept, so the card must not claim it is.
    if (m_remember && !m_isStored && storeUsable()) {
        QCoro::Task<void> save = saveSecretsAsync();
        co_await std::move(save); // a store failure reaches the guard
        if (!self)
            co_return;
        setIsStored(true);
        QCoro::Task<void> show = showStoredAsync();
        co_await std::move(show);
        if (!self)
            co_return;
        m_logger.info(u"{0} key stored on this device", stock());
    }
    setVerified(true);
    m_logger.info(u"{0} verified: wallet={1} balance={2}", stock(), orDash(m_walletText),
                  orDash(m_balanceText));
}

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
    QCoro::Task<QList<StockBalance>> read = adapter->getBalancesAsync(CancellationToken());
    const QList<StockBalance> balances = co_await std::move(read);
    if (!self)
        co_return false;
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
    if (!m_verified) {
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
    if (!activated) {
        m_logger.warn(u"{0} was verified but has no session to activate", stock());
        co_return;
    }
    m_logger.info(u"{0} chosen for the session", stock());
    if (m_startMainWindow)
        m_startMainWindow();
    else
        WindowManager::instance().startMainWindow();
}

// ---- remembering ---------------------------------------------------------------------------

QCoro::Task<void> StockViewModel::rememberNowAsync()
{
    const QPointer<StockViewModel> self(this);
    QString failure;
    try {
        QCoro::Task<void> save = saveSecretsAsync();
        co_await std::move(save);
    } catch (const std::exception& e) {
        failure = RawSecrets::mask(exceptionMessage(e));
        if (self)
            m_logger.warn(masked(e), u"{0} key could not be stored", stock());
    }
    if (!self)
        co_return;
    if (!failure.isNull()) {
        setRemember(false);
        notify(u"Key not stored"_s, failure);
        co_return;
    }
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
    co_await std::move(remove);
    if (!self)
        co_return;
    setIsStored(false);
    m_unreadableShown = false;
    setRemember(false);
    resetState();
    clearCredentials();
    refreshLogin();
}

// ---- readiness -----------------------------------------------------------------------------

bool StockViewModel::isProgramReady() const
{
    return m_lifecycle && m_lifecycle->isReady();
}

QCoro::Task<bool> StockViewModel::waitReadyAsync()
{
    const QPointer<StockViewModel> self(this);
    if (!m_lifecycle)
        co_return false;
    try {
        QCoro::Task<void> wait = m_lifecycle->waitReadyAsync(m_life.token());
        co_await std::move(wait);
    } catch (const OperationCanceledException&) {
        co_return false; // the card or the lifecycle went first
    }
    co_return self != nullptr;
}

} // namespace vexlane
