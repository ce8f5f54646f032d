/*
 * Holds one typed private key and decides after each change whether to verify it, complain about
 * it or wait. A well-formed key starts the base class's verification at once, while an ill-formed
 * one starts a delayed task that the next change cancels. The base class drives the other methods:
 * it reads, saves, masks and deletes the key through them, under a single store suffix. While a
 * key is stored, the field holds only the mask, so code that needs the real key must read it from
 * the store.
 */
#include "app/windows/connection/PolymarketViewModel.h"

#include <algorithm>

#include <QPointer>

#include "app/localization/Loc.h"
#include "app/services/AppServices.h"
#include "base/Error.h"
#include "base/SetIfChanged.h"
#include "base/async/Async.h"
#include "base/async/Clock.h"

using namespace Qt::StringLiterals;

namespace vexlane {

namespace {

constexpr QStringView kSuffix = u"polymarket";

bool isAsciiHex(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'0' && u <= u'9') || (u >= u'a' && u <= u'f') || (u >= u'A' && u <= u'F');
}

} // namespace

PolymarketViewModel::PolymarketViewModel(StockSession& session, ISecretStore& store,
                                         ISettingManager& settings, Logger logger,
                                         INotificationShow* host, Clock* clock, QObject* parent)
    : StockViewModel(session, store, settings, std::move(logger), host, parent),
      m_clock(clock ? *clock : Clock::system())
{
    // Called from this constructor because opening reaches virtual methods such as keySuffix() and
    // loadAsync(), which a base constructor could not yet dispatch to this class.
    openStage(/*verifyWhenStored=*/true);
}

PolymarketViewModel::~PolymarketViewModel()
{
    cancelComplaint();
}

void PolymarketViewModel::setSignerKey(const QString& key)
{
    // Setting the same text again neither resets a verified card nor restarts the complaint's
    // delay.
    if (!setIfChanged(m_signerKey, key))
        return;
    onSignerKeyChanged(key);
    refreshLogin();
    Q_EMIT signerKeyChanged();
}

void PolymarketViewModel::onSignerKeyChanged(const QString& key)
{
    if (isStored())
        return; // the mask and programmatic changes start nothing
    // A result belongs to the key it was obtained for, so wallet, balance and verified state go
    // before the new text is judged.
    resetState();
    cancelComplaint();
    if (key.trimmed().isEmpty())
        return;
    // validate() returns the problem, so an empty result means the key is well-formed.
    if (!validate()) {
        startVerify();
        return;
    }
    // The previous source was cancelled above, so at most one complaint is pending. The task takes
    // its token by value and can still see the cancellation after the source is gone.
    m_complaint.emplace();
    detach(complainAsync(m_complaint->token()), u"Checking the signer key"_s, logger());
}

void PolymarketViewModel::cancelComplaint()
{
    if (m_complaint) {
        m_complaint->cancel();
        m_complaint.reset();
    }
}

QCoro::Task<void> PolymarketViewModel::complainAsync(CancellationToken cancel)
{
    const QPointer<PolymarketViewModel> self(this);
    try {
        QCoro::Task<void> wait = delay(kComplainAfterMs, cancel, m_clock);
        co_await std::move(wait);
    } catch (const OperationCanceledException&) {
        co_return; // a newer change took over
    }
    if (!self || cancel.isCancellationRequested())
        co_return;
    // The key is judged again after the delay, so the message fits the text as it stands now.
    const std::optional<QString> problem = validate();
    if (!problem)
        co_return;
    setKeyBad(true);
    // Only the rule is shown: the typed text never reaches a toast or a log line.
    notify(Loc::instance().t(u"Connect_NotAKey_Title"_s), *problem);
}

void PolymarketViewModel::onSessionClosed()
{
    StockViewModel::onSessionClosed();
    // The stored case is asked first: the field then holds the mask, which validate() would
    // refuse.
    if (isStored() || !validate())
        startVerify();
}

QString PolymarketViewModel::keySuffix() const
{
    return kSuffix.toString();
}

std::optional<QString> PolymarketViewModel::validate() const
{
    QStringView key = QStringView(m_signerKey).trimmed();
    if (key.isEmpty())
        return Loc::instance().t(u"Connect_PasteKey"_s);
    // The prefix is cut only for the check. "0x" plus 64 digits is 66 characters and passes as 64;
    // a lone "0x" leaves none and gets the length message.
    if (key.size() >= 2 && key[0] == u'0' && (key[1] == u'x' || key[1] == u'X'))
        key = key.mid(2);
    if (key.size() == 64 && std::all_of(key.begin(), key.end(), isAsciiHex))
        return std::nullopt;
    return Loc::instance().t(u"Connect_KeyLength"_s);
}

bool PolymarketViewModel::canLogin() const
{
    if (isLoading())
        return false;
    return verified() || isStored() || !validate();
}

QString PolymarketViewModel::partName(const QString&) const
{
    return Loc::instance().t(u"Connect_PrivateKey"_s);
}

QCoro::Task<bool> PolymarketViewModel::loginStockAsync()
{
    const QPointer<PolymarketViewModel> self(this);
    // A typed "0x" stays: the adapter accepts it.
    QString key = m_signerKey.trimmed();
    // With a stored key m_signerKey is the mask, so the real one is fetched; a failed read throws
    // and no login is sent.
    if (isStored()) {
        QCoro::Task<QString> read = requireSecretAsync(kSuffix.toString());
        key = co_await std::move(read);
        if (!self)
            co_return false;
    }
    QCoro::Task<bool> login = loginAsync(QString(), std::move(key), QString());
    const bool accepted = co_await std::move(login);
    co_return accepted;
}

QCoro::Task<void> PolymarketViewModel::saveSecretsAsync()
{
    // Must run before showStoredAsync() puts the mask into m_signerKey, or the mask itself would
    // be saved.
    QCoro::Task<void> save = persistSecretAsync(kSuffix.toString(), m_signerKey);
    co_await std::move(save);
}

QCoro::Task<void> PolymarketViewModel::loadAsync()
{
    setSignerKey(QString());
    co_return;
}

void PolymarketViewModel::clearCredentials()
{
    setSignerKey(QString());
}

QCoro::Task<void> PolymarketViewModel::deleteSecretsAsync()
{
    QCoro::Task<void> remove = deleteSecretAsync(kSuffix.toString());
    co_await std::move(remove);
}

QCoro::Task<void> PolymarketViewModel::showStoredAsync()
{
    // The base marks the card as stored before calling this, so the setter does not take the mask
    // for typed text.
    setSignerKey(kMask);
    co_return;
}

std::unique_ptr<PolymarketViewModel> makeViewModel(AppServices& services,
                                                   std::type_identity<PolymarketViewModel>,
                                                   INotificationShow* host)
{
    return std::make_unique<PolymarketViewModel>(
        services.session(), services.secretStore(), services.settings(),
        Logger(u"Vexlane.App.Windows.Connection.PolymarketViewModel"_s), host);
}

} // namespace vexlane
