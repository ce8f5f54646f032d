#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include "api/StockType.h"
#include "app/mvvm/AsyncCommand.h"
#include "app/mvvm/RelayCommand.h"
#include "app/services/ISecretStore.h"
#include "app/services/StockSession.h"
#include "base/Logger.h"
#include "base/async/Cancellation.h"
#include "base/async/OneShot.h"
#include "stock/IStock.h"
#include "themes/toast/INotificationShow.h"

namespace vexlane {

class AppLifecycle;
class ISettingManager;

/// The common part of every exchange login card of the connection window: the flags the
/// card views bind, the wallet and balance lines, the remembered credentials in the secret
/// store, the guarded verification (log in, read the account and its first balance, store
/// when asked), Login (activate the exchange, open the main window), the toasts and the log
/// lines, and the reset when the exchange session closes.
///
/// An exchange card derives from it and fills the virtual operations below; its constructor
/// ends by calling openStage(). Every secret-store call is awaited, so the card opens in the
/// background: until the opening has ended the card is busy and Login is disabled. Nothing
/// logs in before the program is ready (the terms were accepted). UI thread only; every
/// await resumes on the UI thread, and a card destroyed meanwhile is never touched again.
///
/// No answer of the keychain deletes a stored entry (only Forget does) or lets a login go
/// out with a stored part missing: a keychain that cannot tell, fails a read, contradicts
/// itself or has not answered yet is said in keychainNote, and remembering is not offered
/// until it has answered that nothing is stored.
class StockViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("an exchange card is made by its view")
    /// A guarded login step (or the opening) is running.
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY isLoadingChanged)
    /// The card's inputs accept input.
    Q_PROPERTY(bool isEnabled READ isEnabled NOTIFY isEnabledChanged)
    /// The user's choice to keep the credentials on this device.
    Q_PROPERTY(bool remember READ remember WRITE setRemember NOTIFY rememberChanged)
    /// The card's main secret entry exists in the store.
    Q_PROPERTY(bool isStored READ isStored NOTIFY isStoredChanged)
    /// The exchange accepted the credentials and the account answered with a balance.
    Q_PROPERTY(bool verified READ verified NOTIFY verifiedChanged)
    /// The account's identifier, shortened.
    Q_PROPERTY(QString walletText READ walletText NOTIFY walletTextChanged)
    /// The account's kind text ("Deposit wallet" when unknown).
    Q_PROPERTY(QString walletKind READ walletKind NOTIFY walletKindChanged)
    /// The first balance ("12.50 pUSD"), or "—" when the exchange answered none.
    Q_PROPERTY(QString balanceText READ balanceText NOTIFY balanceTextChanged)
    /// The exchange accepted the credentials.
    Q_PROPERTY(bool keyOk READ keyOk NOTIFY keyOkChanged)
    /// The exchange refused the credentials (or closed the session it opened with them); a
    /// failure that is not the exchange's answer to them (no answer, a network error, a
    /// build that cannot log in) leaves the fields unmarked.
    Q_PROPERTY(bool keyBad READ keyBad NOTIFY keyBadChanged)
    /// The wallet line is not empty.
    Q_PROPERTY(bool walletOk READ walletOk NOTIFY walletOkChanged)
    /// A balance was read.
    Q_PROPERTY(bool balanceOk READ balanceOk NOTIFY balanceOkChanged)
    /// The exchange answered no balance.
    Q_PROPERTY(bool balanceBad READ balanceBad NOTIFY balanceBadChanged)
    /// The wallet text is masked (kept in the settings).
    Q_PROPERTY(bool walletHidden READ walletHidden WRITE setWalletHidden NOTIFY walletHiddenChanged)
    /// The balance text is masked (kept in the settings).
    Q_PROPERTY(
        bool balanceHidden READ balanceHidden WRITE setBalanceHidden NOTIFY balanceHiddenChanged)
    /// The store is usable and answered that nothing is stored: the remember box shows.
    Q_PROPERTY(bool canRemember READ canRemember NOTIFY canRememberChanged)
    /// The credential boxes are editable: enabled and nothing stored.
    Q_PROPERTY(bool canEdit READ canEdit NOTIFY canEditChanged)
    /// Verifies when needed, then activates the exchange and opens the main window.
    Q_PROPERTY(vexlane::AsyncCommand* loginCommand READ loginCommand CONSTANT)
    /// Deletes the remembered credentials and empties the fields.
    Q_PROPERTY(vexlane::RelayCommand* forgetCommand READ forgetCommand CONSTANT)
    /// Flips walletHidden.
    Q_PROPERTY(vexlane::RelayCommand* toggleWalletCommand READ toggleWalletCommand CONSTANT)
    /// Flips balanceHidden.
    Q_PROPERTY(vexlane::RelayCommand* toggleBalanceCommand READ toggleBalanceCommand CONSTANT)
    /// Why the keychain keeps the card from its stored credentials: it has not answered yet,
    /// could not tell whether a key is stored, or did not give a stored part (named). Empty
    /// while the keychain answers.
    Q_PROPERTY(QString keychainNote READ keychainNote NOTIFY keychainNoteChanged)
    /// The keychain has not answered yet; the card opens again once it does.
    Q_PROPERTY(bool keychainWaiting READ keychainWaiting NOTIFY keychainNoteChanged)
    /// Asks the keychain again after it failed to answer.
    Q_PROPERTY(vexlane::RelayCommand* retryKeychainCommand READ retryKeychainCommand CONSTANT)
    /// Why the last verification failed, as its toast said ("Key rejected. …"), in the
    /// current language; it outlives the toast and clears once the card is reset (typing,
    /// forgetting, a new verification).
    Q_PROPERTY(QString failureText READ failureText NOTIFY failureTextChanged)

public:
    /// The mask a card shows in a secret field while its credentials are stored: 24 "•".
    static const QString kMask;
    /// The wallet kind shown while the account's kind is unknown.
    static const QString kDefaultWalletKind;

    /// Starts the main window after a successful Login; the program's own opens it through
    /// the window manager, tests count the calls.
    using MainWindowStarter = std::function<void()>;

    /// `session`, `store` and `settings` must outlive the card; `host` receives every toast
    /// (none: toasts are skipped) and must outlive the card too. The card follows the
    /// session's closed() for its whole life.
    StockViewModel(StockSession& session, ISecretStore& store, ISettingManager& settings,
                   Logger logger, INotificationShow* host, QObject* parent = nullptr);
    ~StockViewModel() override;

    bool isLoading() const { return m_isLoading; }
    bool isEnabled() const { return m_isEnabled; }
    bool remember() const { return m_remember; }
    /// Runs the remember hook: switched on after a verification it stores at once.
    void setRemember(bool remember);
    bool isStored() const { return m_isStored; }
    bool verified() const { return m_verified; }
    const QString& walletText() const { return m_walletText; }
    const QString& walletKind() const { return m_walletKind; }
    const QString& balanceText() const { return m_balanceText; }
    bool keyOk() const { return m_keyOk; }
    bool keyBad() const { return m_keyBad; }
    bool walletOk() const { return m_walletOk; }
    bool balanceOk() const { return m_balanceOk; }
    bool balanceBad() const { return m_balanceBad; }
    bool walletHidden() const { return m_walletHidden; }
    /// Writes HideWallet to the settings and saves them.
    void setWalletHidden(bool hidden);
    bool balanceHidden() const { return m_balanceHidden; }
    /// Writes HideBalance to the settings and saves them.
    void setBalanceHidden(bool hidden);
    bool canRemember() const;
    bool canEdit() const { return m_isEnabled && !m_isStored; }
    QString keychainNote() const;
    bool keychainWaiting() const { return m_note == KeychainNote::Waiting; }
    QString failureText() const;

    AsyncCommand* loginCommand() const { return m_loginCommand; }
    RelayCommand* forgetCommand() const { return m_forgetCommand; }
    RelayCommand* toggleWalletCommand() const { return m_toggleWalletCommand; }
    RelayCommand* toggleBalanceCommand() const { return m_toggleBalanceCommand; }
    RelayCommand* retryKeychainCommand() const { return m_retryKeychainCommand; }

    /// Whether the opening (the secret-store reads of openStage()) has ended.
    bool isOpened() const { return m_opened; }

    /// Replaces how a successful Login opens the main window (the window manager's
    /// startMainWindow by default).
    void setMainWindowStarter(MainWindowStarter starter);

    // ---- virtual operations, in the order every card fills them ----

    /// 1. The card's exchange kind.
    virtual StockType stock() const = 0;
    /// 2. The exchange session closed: drops the held adapter, resets the verification and
    /// logs. A card that overrides it calls the base first.
    virtual void onSessionClosed();
    /// 3. The suffix of the card's main secret entry; that entry alone decides isStored.
    virtual QString keySuffix() const = 0;
    /// 4. None when the typed credentials are complete and well-formed, else what is
    /// missing.
    virtual std::optional<QString> validate() const = 0;
    /// 5. True while a login that returned false only waits for more input (no refusal).
    virtual bool awaitingInput() const { return false; }
    /// 6. Gathers the credentials (from the store when isStored, else typed and trimmed),
    /// calls loginAsync() and answers its result.
    virtual QCoro::Task<bool> loginStockAsync() = 0;
    /// 7. Stores every remembered credential with persistSecretAsync(). May throw the
    /// store's failure.
    virtual QCoro::Task<void> saveSecretsAsync() = 0;
    /// 8. Puts the credential fields into their nothing-remembered state.
    virtual QCoro::Task<void> loadAsync() = 0;
    /// 9. Empties every credential field.
    virtual void clearCredentials() = 0;
    /// 10. Deletes every entry the card may have stored (with a usable store only).
    virtual QCoro::Task<void> deleteSecretsAsync() = 0;
    /// 11. Shows that credentials are remembered (masks, or a stored non-secret value);
    /// the base runs loadAsync().
    virtual QCoro::Task<void> showStoredAsync();
    /// 12. Whether Login may run: the base allows it when idle and verified.
    virtual bool canLogin() const;
    /// The name of the credential kept under `suffix`, as the card labels it, for the
    /// keychain note; the suffix itself by default.
    virtual QString partName(const QString& suffix) const;
    /// Whether the card shows a wallet (its line, or a wallet field): only then may a text
    /// send the user to it. True by default.
    virtual bool hasWallet() const { return true; }

    /// "<kind>-<suffix>", the name of a secret entry of this card.
    QString key(const QString& suffix) const;
    /// An identifier for the wallet line: up to 12 characters unchanged, else the first 6,
    /// "…" and the last 4.
    static QString shorten(const QString& text);

Q_SIGNALS:
    void isLoadingChanged();
    void isEnabledChanged();
    void rememberChanged();
    void isStoredChanged();
    void verifiedChanged();
    void walletTextChanged();
    void walletKindChanged();
    void balanceTextChanged();
    void keyOkChanged();
    void keyBadChanged();
    void walletOkChanged();
    void balanceOkChanged();
    void balanceBadChanged();
    void walletHiddenChanged();
    void balanceHiddenChanged();
    void canRememberChanged();
    void canEditChanged();
    void keychainNoteChanged();
    void failureTextChanged();
    /// The opening has ended (once).
    void opened();

protected:
    /// Starts the opening: decides isStored from the main entry and runs showStoredAsync()
    /// or loadAsync(); with `verifyWhenStored`, a stored card then verifies at once. Call it
    /// once, at the end of the derived constructor.
    void openStage(bool verifyWhenStored = false);
    /// Body of loginCommand: verifies when not verified, then activates the exchange.
    QCoro::Task<void> login();
    /// Checks the preconditions and runs the login step inside the guard. Skipped (with a
    /// Debug line) while busy or when validate() refuses unstored credentials.
    QCoro::Task<void> verifyAsync();
    /// Starts verifyAsync() without waiting for it.
    void startVerify();
    /// Runs `step` with the busy flags; every failure becomes a log line naming its cause and
    /// a toast whose reason the card keeps (failureText). Only a refusal of the credentials
    /// (an InvalidOperationException before the key was accepted) marks them bad; a time-out,
    /// a network error, a build without what the exchange needs (NotSupportedException) and
    /// any other failure do not.
    QCoro::Task<void> guardAsync(std::function<QCoro::Task<void>()> step);
    /// After an accepted login: reads the account, stores when asked, sets verified.
    QCoro::Task<void> finishAsync();
    /// Fills the wallet and balance lines; false when the card holds no adapter.
    QCoro::Task<bool> describeAccountAsync();
    /// Logs in through the session with the three texts and `hook`, and holds the adapter;
    /// true when one was returned. The adapter's errors pass through.
    QCoro::Task<bool> loginAsync(QString first, QString second, QString third,
                                 StockSession::LoginHook hook = {});
    /// Clears the verification marks and the wallet and balance lines.
    void resetState();
    /// Body of forgetCommand.
    void forget();
    /// Stores `value` trimmed under key(suffix), or deletes the entry when it is blank; does
    /// nothing without a usable store. A failing save throws.
    QCoro::Task<void> persistSecretAsync(QString suffix, QString value);
    /// Deletes the entry key(suffix) with a usable store.
    QCoro::Task<void> deleteSecretAsync(QString suffix);
    /// Whether the entry key(suffix) is stored: not stored without a usable store, unknown
    /// while the store has not decided or when it cannot tell.
    QCoro::Task<SecretPresence> hasSecretAsync(QString suffix);
    /// The stored value of key(suffix), for showing; empty when there is none or it cannot
    /// be read. The main entry, when the running step has read it already, comes from that
    /// read, once.
    QCoro::Task<QString> restoreSecretAsync(QString suffix);
    /// The stored value of key(suffix), for a login: never empty. An entry the keychain
    /// does not give (a failed read, or "not found" twice for an entry that was stored)
    /// throws, so that no login goes out without it; the card then names the part in its
    /// keychain note, and the entry stays. The main entry comes from the step's read, once.
    QCoro::Task<QString> requireSecretAsync(QString suffix);
    /// Shows a toast through the host, when there is one.
    void notify(const QString& title, const QString& body,
                NotificationType kind = NotificationType::Error);
    /// A failure of the login road as the card tells it: the text keys of its title and its
    /// body (the body's "{0}" the exchange's name when `namesStock`), or, without a body key,
    /// the exchange's own `reason`.
    struct Failure {
        QString titleKey{};
        QString bodyKey{};
        bool namesStock = false;
        QString reason{};
    };
    /// The toast of `failure`, which the card keeps as failureText.
    void reportFailure(Failure failure);
    /// The body of `failure` in the current language.
    QString failureBody(const Failure& failure) const;
    /// Tells loginCommand to read canLogin() again (a derived card calls it whenever one of
    /// its credential fields changes).
    void refreshLogin();
    /// Marks the credentials as refused.
    void setKeyBad(bool bad);

    /// Whether the store counts as usable for this card.
    bool storeUsable() const;
    const Logger& logger() const { return m_logger; }
    StockSession& session() const { return m_session; }
    ISecretStore& store() const { return m_store; }
    /// The adapter of the last successful login; null before it and after the session closed.
    const std::shared_ptr<IStock>& heldStock() const { return m_stock; }

private:
    /// What keeps the card from its stored credentials, as keychainNote() says it.
    enum class KeychainNote {
        None,
        /// The store has not decided past its time limit.
        Waiting,
        /// The keychain could not tell whether the main entry is stored.
        Unreadable,
        /// A stored part's read failed.
        PartUnreadable,
        /// A stored part read "not found" (or empty) twice after it was found stored.
        PartMissing,
    };

    QCoro::Task<void> openAsync(bool verifyWhenStored);
    /// Decides isStored from the keychain's answer for the main entry, reads it for a card
    /// that does not verify at once, and shows the stored state; `first` at the opening
    /// (which puts the fields into their nothing-remembered state when nothing is stored).
    /// An answer that cannot tell keeps isStored as it was.
    QCoro::Task<void> settleStoredAsync(bool first);
    /// Asks the keychain again (the retry, and the late answer of a store that had not
    /// decided), then verifies a stored card that verifies at once.
    QCoro::Task<void> reopenAsync();
    /// Waits, without a limit, for a store that has not decided, then opens again.
    QCoro::Task<void> waitForKeychainAsync();
    /// Reads one stored part; on "not found" (or empty) reads once more. None when the
    /// keychain did not give it: the note names the part and a Warn line is written.
    QCoro::Task<std::optional<QString>> readStoredPartAsync(QString suffix);
    /// Reads the main entry once for the running step; false when the keychain did not
    /// give it (the note says why).
    QCoro::Task<bool> readMainSecretAsync();
    /// Tells once, by a toast, that a stored part could not be read (until one is read).
    void reportKeychainFault();
    void setNote(KeychainNote note, const QString& part = {});
    void retryKeychain();
    bool canRetryKeychain() const;
    void setVerifying(bool verifying);
    /// The running verification ended: a Login that joined it goes on.
    void endVerification();
    void reportLoginError(const std::exception& e);
    bool isProgramReady() const;
    QCoro::Task<void> loginStepAsync();
    QCoro::Task<void> rememberNowAsync();
    QCoro::Task<void> forgetAsync();
    QCoro::Task<bool> waitReadyAsync();
    void setLoading(bool loading);
    void setIsEnabled(bool enabled);
    void setIsStored(bool stored);
    void setVerified(bool verified);
    void setWalletText(const QString& text);
    void setWalletKind(const QString& kind);
    void setBalanceText(const QString& text);
    void setKeyOk(bool ok);
    void setWalletOk(bool ok);
    void setBalanceOk(bool ok);
    void setBalanceBad(bool bad);
    bool loginAllowed() const;

    StockSession& m_session;
    ISecretStore& m_store;
    ISettingManager& m_settings;
    Logger m_logger;
    INotificationShow* m_host;
    MainWindowStarter m_startMainWindow;
    /// The program's lifecycle when the card was made; its `ready` lets the card log in.
    QPointer<AppLifecycle> m_lifecycle;
    /// Cancelled when the card is destroyed: ends its waits.
    CancellationSource m_life;

    std::shared_ptr<IStock> m_stock;
    bool m_opened = false;
    /// verifyAsync() is reading the store before its guard starts.
    bool m_verifying = false;
    /// Set while a verification runs (from its store read to its guard's end): a Login
    /// pressed meanwhile waits for it instead of logging in a second time.
    std::optional<OneShot<void>> m_verification;
    /// The main entry's secret as the running step read it (empty when the read failed),
    /// until restoreSecretAsync() takes it or the step ends.
    std::optional<QString> m_mainRead;
    /// The toast for a stored part the keychain did not give was shown.
    bool m_unreadableShown = false;
    /// What the keychain last answered for the main entry; unknown before that.
    SecretPresence m_presence = SecretPresence::Unknown;
    KeychainNote m_note = KeychainNote::None;
    /// The suffix of the part the note names.
    QString m_notePart;
    /// The opening's choice: a stored card verifies at once.
    bool m_verifyWhenStored = false;
    /// The keychain answered while the card was busy: it opens again once the step ends.
    bool m_reopenPending = false;
    bool m_isLoading = false;
    bool m_isEnabled = true;
    bool m_remember = false;
    bool m_isStored = false;
    bool m_verified = false;
    QString m_walletText;
    QString m_walletKind;
    QString m_balanceText;
    bool m_keyOk = false;
    bool m_keyBad = false;
    /// The last verification's failure, told anew in each language.
    std::optional<Failure> m_failure;
    bool m_walletOk = false;
    bool m_balanceOk = false;
    bool m_balanceBad = false;
    /// The last balance read got no answer or failed (balanceBad then says nothing of the
    /// account).
    bool m_balanceUnread = false;
    bool m_walletHidden = false;
    bool m_balanceHidden = false;

    AsyncCommand* m_loginCommand = nullptr;
    RelayCommand* m_forgetCommand = nullptr;
    RelayCommand* m_toggleWalletCommand = nullptr;
    RelayCommand* m_toggleBalanceCommand = nullptr;
    RelayCommand* m_retryKeychainCommand = nullptr;
};

} // namespace vexlane
