#pragma once

#include <memory>
#include <optional>
#include <type_traits>

#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include "app/windows/connection/StockViewModel.h"

namespace vexlane {

class AppServices;
class BetfairRun;

/// The Betfair login card: user name, password and jurisdiction, and Betfair's two-step
/// code when it asks for one. It remembers the user name at most (never the password),
/// keeps the jurisdiction in the settings (BetfairJurisdiction), and reports every login
/// attempt to one sign-in run that lasts until the exchange session closes.
class BetfairViewModel : public StockViewModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made with its view through the service container")
    /// The Betfair user name as typed, or the remembered one.
    Q_PROPERTY(QString username READ username WRITE setUsername NOTIFY usernameChanged)
    /// The password as typed; never stored.
    Q_PROPERTY(QString password READ password WRITE setPassword NOTIFY passwordChanged)
    /// The two-step code as typed; emptied at every login attempt.
    Q_PROPERTY(QString code READ code WRITE setCode NOTIFY codeChanged)
    /// Index 0..5 into jurisdictions; a pick is saved in the settings.
    Q_PROPERTY(int jurisdiction READ jurisdiction WRITE setJurisdiction NOTIFY jurisdictionChanged)
    /// What the jurisdiction picker shows, one web domain per jurisdiction.
    Q_PROPERTY(QStringList jurisdictions READ jurisdictions CONSTANT)
    /// Betfair asked for a two-step code: the code box shows.
    Q_PROPERTY(bool needsCode READ needsCode NOTIFY needsCodeChanged)
    /// The code sent last was not accepted.
    Q_PROPERTY(bool codeBad READ codeBad NOTIFY codeBadChanged)
    /// The code box holds at least six decimal digits.
    Q_PROPERTY(bool codeReady READ codeReady NOTIFY codeReadyChanged)
    /// The maker's terms page; empty when this build has no site address.
    Q_PROPERTY(QString termsAddress READ termsAddress CONSTANT)
    /// The maker's user guide; empty when this build has no site address.
    Q_PROPERTY(QString guideAddress READ guideAddress CONSTANT)

public:
    /// The suffix of the remembered user name's entry ("Betfair-user").
    static const QString kUserSuffix;
    /// The suffix of a password entry that earlier versions kept; only ever deleted.
    static const QString kPasswordSuffix;

    /// Reads the jurisdiction from the settings (clamped, not written back), deletes a
    /// password entry left by earlier versions, and opens the card.
    BetfairViewModel(StockSession& session, ISecretStore& store, ISettingManager& settings,
                     Logger logger, INotificationShow* host, QObject* parent = nullptr);
    ~BetfairViewModel() override;

    const QString& username() const { return m_username; }
    /// Typing resets an unverified card unless a user name is remembered.
    void setUsername(const QString& username);
    const QString& password() const { return m_password; }
    void setPassword(const QString& password);
    const QString& code() const { return m_code; }
    /// A non-empty code clears codeBad.
    void setCode(const QString& code);
    int jurisdiction() const { return m_jurisdiction; }
    /// Saves the index in the settings, then reacts as to typing.
    void setJurisdiction(int jurisdiction);
    QStringList jurisdictions() const;
    bool needsCode() const { return m_needsCode; }
    void setNeedsCode(bool needsCode);
    bool codeBad() const { return m_codeBad; }
    void setCodeBad(bool codeBad);
    bool codeReady() const;
    static QString termsAddress();
    static QString guideAddress();

    /// The sign-in run of the current session's attempts; null before the first attempt
    /// and after the session closed.
    const std::shared_ptr<BetfairRun>& currentRun() const { return m_run; }

    // ---- the card's operations ----
    StockType stock() const override;
    /// The base's reset, then the sign-in run is dropped.
    void onSessionClosed() override;
    QString keySuffix() const override;
    /// None when user name and password are both filled in, else "Connect_EnterLogin".
    std::optional<QString> validate() const override;
    /// A Betfair account has no wallet to show or check.
    bool hasWallet() const override { return false; }
    /// Betfair asked for a code, or the password is blank.
    bool awaitingInput() const override;
    /// One login attempt: the code's digits go after the password, the attempt is reported
    /// to the run, and Betfair's code requests and refusals are turned into the card's state.
    QCoro::Task<bool> loginStockAsync() override;
    QCoro::Task<void> saveSecretsAsync() override;
    QCoro::Task<void> loadAsync() override;
    void clearCredentials() override;
    QCoro::Task<void> deleteSecretsAsync() override;
    /// The remembered user name in the box, the password empty.
    QCoro::Task<void> showStoredAsync() override;
    /// Not while busy; not while a needed code is incomplete; then verified, or complete.
    bool canLogin() const override;
    /// The field's label, "Username".
    QString partName(const QString& suffix) const override;

Q_SIGNALS:
    void usernameChanged();
    void passwordChanged();
    void codeChanged();
    void jurisdictionChanged();
    void needsCodeChanged();
    void codeBadChanged();
    void codeReadyChanged();

protected:
    /// A new sign-in run (the program's own on the shared network manager).
    virtual std::shared_ptr<BetfairRun> newRun();

private:
    void onTyped();
    QCoro::Task<void> dropOldPasswordAsync();

    ISettingManager& m_settings;
    QString m_username;
    QString m_password;
    QString m_code;
    int m_jurisdiction = 0;
    bool m_needsCode = false;
    bool m_codeBad = false;
    std::shared_ptr<BetfairRun> m_run;
};

/// The Betfair card for a view, on the container's session, store and settings; `host`
/// receives its toasts.
std::unique_ptr<BetfairViewModel>
makeViewModel(AppServices& services, std::type_identity<BetfairViewModel>, INotificationShow* host);

} // namespace vexlane
