/*
 * Runs the Betfair login card: typed values enter through the setters, canLogin() decides whether
 * an attempt may start, and loginStockAsync() carries it out and turns Betfair's refusals back
 * into card state. The setters ignore unchanged values, and otherwise refresh what depends on the
 * field and emit its signal. Attempts share m_run until onSessionClosed() drops it. The coroutines
 * that touch the card after a wait hold a QPointer to it, because the card can be destroyed while
 * they are suspended.
 */
#include "app/windows/connection/BetfairViewModel.h"

#include <exception>

#include <QPointer>

#include "app/AppShared_p.h"
#include "app/MakerAddresses.h"
#include "app/localization/Loc.h"
#include "app/services/AppServices.h"
#include "app/services/ISecretStore.h"
#include "app/settings/ISettingManager.h"
#include "app/windows/connection/BetfairSignIn.h"
#include "base/SetIfChanged.h"
#include "base/async/Async.h"
#include "betfair/net/BetfairRun.h"
#include "betfair/stock/BetfairStock.h"

using namespace Qt::StringLiterals;

namespace vexlane {

namespace {

using appshared::isBlank;

} // namespace

const QString BetfairViewModel::kUserSuffix = u"user"_s;
const QString BetfairViewModel::kPasswordSuffix = u"password"_s;

BetfairViewModel::BetfairViewModel(StockSession& session, ISecretStore& store,
                                   ISettingManager& settings, Logger logger,
                                   INotificationShow* host, QObject* parent)
    : StockViewModel(session, store, settings, std::move(logger), host, parent),
      m_settings(settings),
      m_jurisdiction(BetfairSignIn::clampJurisdiction(settings.settings().betfairJurisdiction))
{
    // The deletion runs detached because a constructor cannot await it; the card opens without
    // waiting for the secret store.
    detach(dropOldPasswordAsync(), u"Betfair card: old password entry"_s, this->logger());
    openStage();
}

BetfairViewModel::~BetfairViewModel() = default;

QCoro::Task<void> BetfairViewModel::dropOldPasswordAsync()
{
    // Earlier versions kept the password; it must not outlive an update. The store decides
    // whether it is usable only once it is ready.
    const QPointer<BetfairViewModel> alive(this);
    QCoro::Task<bool> ready = store().readyAsync();
    co_await std::move(ready);
    // Deleting goes through this object's members, so nothing more may be done once the card is
    // gone.
    if (!alive)
        co_return;
    QCoro::Task<void> drop = deleteSecretAsync(kPasswordSuffix);
    co_await std::move(drop);
}

// ---- properties ------------------------------------------------------------------------

void BetfairViewModel::setUsername(const QString& username)
{
    if (!setIfChanged(m_username, username))
        return;
    onTyped();
    Q_EMIT usernameChanged();
}

void BetfairViewModel::setPassword(const QString& password)
{
    if (!setIfChanged(m_password, password))
        return;
    onTyped();
    Q_EMIT passwordChanged();
}

void BetfairViewModel::setCode(const QString& code)
{
    // Taken before m_code changes, because codeReady() reads that field. Going from "12345" to
    // "123456" emits codeReadyChanged, while adding a seventh digit does not.
    const bool wasReady = codeReady();
    if (!setIfChanged(m_code, code))
        return;
    // Emptying the box keeps the bad-code mark, so the clearing done by loginStockAsync() does not
    // remove it; typing a new code does.
    if (!m_code.isEmpty())
        setCodeBad(false);
    refreshLogin();
    if (codeReady() != wasReady)
        Q_EMIT codeReadyChanged();
    Q_EMIT codeChanged();
}

void BetfairViewModel::setJurisdiction(int jurisdiction)
{
    if (!setIfChanged(m_jurisdiction, jurisdiction))
        return;
    // The index is saved as given; loginStockAsync() clamps it again before using it to look up a
    // name.
    m_settings.settings().betfairJurisdiction = jurisdiction;
    m_settings.save();
    onTyped();
    Q_EMIT jurisdictionChanged();
}

QStringList BetfairViewModel::jurisdictions() const
{
    return BetfairSignIn::jurisdictionSites();
}

void BetfairViewModel::setNeedsCode(bool needsCode)
{
    if (!setIfChanged(m_needsCode, needsCode))
        return;
    // canLogin() depends on this flag, so login availability has to be refreshed when it flips.
    refreshLogin();
    Q_EMIT needsCodeChanged();
}

void BetfairViewModel::setCodeBad(bool codeBad)
{
    if (!setIfChanged(m_codeBad, codeBad))
        return;
    Q_EMIT codeBadChanged();
}

bool BetfairViewModel::codeReady() const
{
    return BetfairSignIn::codeReady(m_code);
}

QString BetfairViewModel::termsAddress()
{
    const std::optional<QUrl> page = MakerAddresses::termsPageUrl();
    return page ? page->toString() : QString();
}

QString BetfairViewModel::guideAddress()
{
    const std::optional<QUrl> page = MakerAddresses::userGuideUrl();
    return page ? page->toString() : QString();
}

// Shared by the user name, password and jurisdiction setters. setCode() calls refreshLogin()
// directly instead, so typing a code never resets the card's state.
void BetfairViewModel::onTyped()
{
    // A remembered user name stays verified while the password is typed again.
    if (!isStored())
        resetState();
    refreshLogin();
}

// ---- the card's operations -------------------------------------------------------------

StockType BetfairViewModel::stock() const
{
    return StockType::Betfair;
}

void BetfairViewModel::onSessionClosed()
{
    StockViewModel::onSessionClosed();
    // The next login after going back reports to a new run.
    m_run.reset();
}

QString BetfairViewModel::keySuffix() const
{
    return kUserSuffix;
}

std::optional<QString> BetfairViewModel::validate() const
{
    if (!isBlank(m_username) && !isBlank(m_password))
        return std::nullopt;
    return Loc::instance().t(u"Connect_EnterLogin"_s);
}

bool BetfairViewModel::awaitingInput() const
{
    // Once a code has been requested this stays true even with the password filled in, until a
    // login succeeds or the credentials are cleared.
    return m_needsCode || isBlank(m_password);
}

bool BetfairViewModel::canLogin() const
{
    // The order matters: a running operation blocks first, then an incomplete code that Betfair
    // asked for, and only then does a verified card pass without validate(). A verified card with
    // needsCode set and "12345" in the box therefore still cannot log in.
    if (isLoading())
        return false;
    if (m_needsCode && !codeReady())
        return false;
    if (verified())
        return true;
    return !validate().has_value();
}

std::shared_ptr<BetfairRun> BetfairViewModel::newRun()
{
    return BetfairSignIn::newRun(m_settings);
}

QString BetfairViewModel::partName(const QString&) const
{
    return Loc::instance().t(u"Connect_Username"_s);
}

// Makes one attempt in a fixed order: get the user name, take and empty the code, report the
// attempt, log in, then translate the outcome. Code requests and code refusals end as a plain
// false with the card updated; other failures reach the caller as the original exception.
QCoro::Task<bool> BetfairViewModel::loginStockAsync()
{
    const QPointer<BetfairViewModel> alive(this);
    // The remembered user name first: when the keychain does not give it, nothing is tried,
    // the typed code stays and no attempt is reported.
    QString user;
    if (isStored()) {
        QCoro::Task<QString> stored = requireSecretAsync(kUserSuffix);
        user = co_await std::move(stored);
        if (!alive)
            co_return false;
    } else {
        user = m_username.trimmed();
    }

    // Each code is sent once: the box empties as the attempt starts.
    const QString digits = BetfairSignIn::codeDigits(m_code);
    // The digits had to be copied first, as this empties m_code. If a code is needed, canLogin()
    // now stays false until another one is typed.
    setCode(QString());

    // Later attempts in the same session reuse the run. The local shared_ptr and the hook's copy
    // keep it alive if onSessionClosed() resets m_run while the login is suspended.
    if (!m_run)
        m_run = newRun();
    const std::shared_ptr<BetfairRun> run = m_run;
    std::optional<QString> reason;
    // Only the marker that a code was given goes to the run here, not its digits; without digits
    // the reason stays empty.
    if (!digits.isEmpty())
        reason = u"2fa"_s;
    run->step(RunStage::SignInAttempted, reason);
    // The adapter reports its own sign-in steps and faults on the same run.
    StockSession::LoginHook hook = [run](const std::shared_ptr<IStock>& stock) {
        // The hook receives the general IStock type, so a stock that is not a BetfairStock is left
        // without a run.
        if (auto* betfair = dynamic_cast<BetfairStock*>(stock.get()))
            betfair->setRun(run);
    };

    // Betfair takes the two-step code appended to the password.
    const QString password = m_password.trimmed() + digits;
    // A password " abc " with the code "123 456" is sent as "abc123456". The clamp keeps at()
    // within the list, whose names, not the web domains, go to the login.
    const QString jurisdiction =
        BetfairSignIn::jurisdictionNames().at(BetfairSignIn::clampJurisdiction(m_jurisdiction));

    bool loggedIn = false;
    std::exception_ptr failure;
    BetfairSignIn::Refusal refusal = BetfairSignIn::Refusal::Other;
    // The exception is kept rather than handled in place, so the destroyed-card check and the
    // state changes can come before any rethrow. The refusal is read inside the handler, where the
    // error reference is valid.
    try {
        QCoro::Task<bool> login = loginAsync(user, password, jurisdiction, std::move(hook));
        loggedIn = co_await std::move(login);
    } catch (const std::exception& error) {
        failure = std::current_exception();
        refusal = BetfairSignIn::refusal(error);
    } catch (...) {
        failure = std::current_exception();
    }
    // With the card gone no member may be touched, but the awaiting caller still gets the result
    // or the failure.
    if (!alive) {
        if (failure)
            std::rethrow_exception(failure);
        co_return loggedIn;
    }

    switch (refusal) {
    case BetfairSignIn::Refusal::CodeRequested:
        logger().info(u"Betfair asked for a 2-step code (code given={0})", !digits.isEmpty());
        setNeedsCode(true);
        // A first request without a code only shows the box. If digits were sent and Betfair still
        // asks, they are marked as not accepted.
        setCodeBad(!digits.isEmpty());
        co_return false;
    case BetfairSignIn::Refusal::BadCredentials:
        // Emptying the password also runs onTyped(). The switch then ends, and the stored
        // exception is rethrown below, unlike in the two code cases.
        setPassword(QString());
        break;
    case BetfairSignIn::Refusal::CodeRefused:
        logger().info(u"Betfair refused the 2-step code");
        setNeedsCode(true);
        setCodeBad(true);
        co_return false;
    case BetfairSignIn::Refusal::Other:
        break;
    }
    if (failure)
        std::rethrow_exception(failure);
    if (loggedIn) {
        // Success ends the code request, so the next login is not held back by an empty code box.
        setNeedsCode(false);
        setCodeBad(false);
    }
    co_return loggedIn;
}

QCoro::Task<void> BetfairViewModel::saveSecretsAsync()
{
    // Only the user name is persisted; writing the password here would break the rule that it is
    // never stored.
    QCoro::Task<void> save = persistSecretAsync(kUserSuffix, m_username);
    co_await std::move(save);
}

QCoro::Task<void> BetfairViewModel::loadAsync()
{
    // Nothing is read from the store here; showStoredAsync() brings back a remembered name. The
    // code box and its flags are left alone, unlike in clearCredentials().
    setUsername(QString());
    setPassword(QString());
    co_return;
}

void BetfairViewModel::clearCredentials()
{
    setUsername(QString());
    setPassword(QString());
    setCode(QString());
    setNeedsCode(false);
    setCodeBad(false);
}

QCoro::Task<void> BetfairViewModel::deleteSecretsAsync()
{
    const QPointer<BetfairViewModel> alive(this);
    QCoro::Task<void> user = deleteSecretAsync(kUserSuffix);
    co_await std::move(user);
    // The second deletion needs this object too, so it is skipped if the card was destroyed during
    // the first.
    if (!alive)
        co_return;
    QCoro::Task<void> password = deleteSecretAsync(kPasswordSuffix);
    co_await std::move(password);
}

QCoro::Task<void> BetfairViewModel::showStoredAsync()
{
    const QPointer<BetfairViewModel> alive(this);
    QCoro::Task<QString> stored = restoreSecretAsync(kUserSuffix);
    const QString user = co_await std::move(stored);
    if (!alive)
        co_return;
    // The name is set only after the check, since the restore may finish after the card has
    // closed.
    setUsername(user);
    setPassword(QString());
}

std::unique_ptr<BetfairViewModel>
makeViewModel(AppServices& services, std::type_identity<BetfairViewModel>, INotificationShow* host)
{
    return std::make_unique<BetfairViewModel>(services.session(), services.secretStore(),
                                              services.settings(),
                                              Logger(u"Vexlane.App.BetfairViewModel"_s), host);
}

} // namespace vexlane
