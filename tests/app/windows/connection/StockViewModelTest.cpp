// The common login card: opening over the secret store, the guarded verification with its
// marks, toasts and log lines, Login, remembering, forgetting, the masks and the session's
// close, on a small card that stands in for the exchange cards.
#include <gtest/gtest.h>

#include <QSignalSpy>

#include "CardFixture.h"
#include "app/windows/connection/StockViewModel.h"
#include "base/Error.h"

using namespace Qt::StringLiterals;

namespace vexlane {
namespace {

using fakes::FakeCall;
using fakes::FakeSecretStore;
using fakes::FakeStock;

const QString kCardLogger = u"Test.Card"_s;
// A note opens with the suffix of the entry it speaks of, here the main one of ProbeCard. The same
// text serves as the card's note and as the second half of its toast.
const QString kUnreadableNote = u"main: the keychain could not be read — unlock it and try again"_s;
// Differs from the note above in its cause: the store answered, and lists the entry, but the text
// it gave back was empty.
const QString kMissingNote = u"main: the keychain lists it but returns nothing — nothing was "
                             u"deleted; try again, or forget the key and enter it again"_s;
const QString kKeptToast = u"Saved key unreadable | "_s + kUnreadableNote;
const QString kMissingToast = u"Saved key unreadable | "_s + kMissingNote;

/// A card with one secret field under "main" and a second one under "other".
class ProbeCard final : public StockViewModel {
public:
    // The opening is started here rather than in the base constructor, because virtual calls made
    // there would not reach the overrides of this class. With verifyWhenStored a stored key is
    // also verified without a call from the test.
    ProbeCard(StockSession& session, ISecretStore& store, ISettingManager& settings,
              INotificationShow* host, StockType kind, bool verifyWhenStored = false)
        : StockViewModel(session, store, settings, Logger(kCardLogger), host), m_kind(kind)
    {
        openStage(verifyWhenStored);
    }

    using StockViewModel::forget;
    using StockViewModel::shorten;
    using StockViewModel::startVerify;
    using StockViewModel::verifyAsync;

    StockType stock() const override { return m_kind; }
    // Joined to the name of the exchange this gives the entry that decides whether the card counts
    // as stored, BetDex-main for example.
    QString keySuffix() const override { return u"main"_s; }
    // No value lets the verification go on; a text stops it before any login.
    std::optional<QString> validate() const override { return refusal; }
    bool awaitingInput() const override { return awaiting; }
    bool canLogin() const override
    {
        // The early form still refuses a press while the card is loading. The usual form is left
        // to the base class, which wants a verified card.
        return loginEarly ? !isLoading() : StockViewModel::canLogin();
    }
    QCoro::Task<bool> loginStockAsync() override
    {
        // Trimmed here, so the session never sees the blanks around a typed key.
        QString key = secret.trimmed();
        // Once stored, the field holds only the mask, and sending that would be refused. The key
        // is therefore read from the store for each login; if the read fails, no login is reached
        // and no adapter is made.
        if (isStored()) {
            QCoro::Task<QString> read = requireSecretAsync(u"main"_s);
            key = co_await std::move(read);
        }
        StockSession::LoginHook hook;
        // The hook is set only when a test asks for an error. It then throws in the middle of the
        // login, which is how the tests bring in exceptions that do not come from the adapter.
        if (hookError)
            hook = [this](const std::shared_ptr<IStock>&) { hookError(); };
        // The second field goes along just as it was typed. Only the first one is trimmed, and the
        // third place stays empty.
        QCoro::Task<bool> login = loginAsync(key, other, QString(), hook);
        const bool accepted = co_await std::move(login);
        co_return accepted;
    }
    QCoro::Task<void> saveSecretsAsync() override
    {
        // Copied before the first wait, since the field may be emptied or changed while the main
        // entry is being written.
        const QString second = other;
        // The main entry is written first and the other one after it. The key is handed over as
        // typed, blanks included, yet ends up trimmed in the store, so the trimming happens behind
        // this call.
        QCoro::Task<void> saveMain = persistSecretAsync(u"main"_s, secret);
        co_await std::move(saveMain);
        QCoro::Task<void> saveOther = persistSecretAsync(u"other"_s, second);
        co_await std::move(saveOther);
    }
    QCoro::Task<void> loadAsync() override
    {
        ++loads;
        secret.clear();
        co_return;
    }
    // Empties both fields, as after forgetting; loadAsync above empties only the first.
    void clearCredentials() override
    {
        secret.clear();
        other.clear();
    }
    QCoro::Task<void> deleteSecretsAsync() override
    {
        // Both entries have to go. One left behind would keep a secret in the keychain after the
        // user asked to forget it.
        QCoro::Task<void> removeMain = deleteSecretAsync(u"main"_s);
        co_await std::move(removeMain);
        QCoro::Task<void> removeOther = deleteSecretAsync(u"other"_s);
        co_await std::move(removeOther);
    }
    QCoro::Task<void> showStoredAsync() override
    {
        // Puts the mask in place of the secret. The second field is left as it is, so tests can
        // see whether it was touched.
        secret = kMask;
        co_return;
    }

    // The typed key or, once it is stored, the mask; it must be read together with isStored().
    QString secret;
    QString other;
    std::optional<QString> refusal;
    // When set, a refused login is taken as a step in a longer sign-in: no mark on the key and no
    // toast.
    bool awaiting = false;
    /// Allows Login before the verification, as cards with typed credentials do.
    bool loginEarly = false;
    int loads = 0;
    /// Thrown from the login hook, before the adapter logs in.
    std::function<void()> hookError;

private:
    StockType m_kind;
};

class StockViewModelTest : public test::CardFixture {
protected:
    // Without a store of its own the card works on the one of the fixture. The local store of a
    // test must outlive the card, which keeps using it by reference.
    std::unique_ptr<ProbeCard> open(StockType kind = StockType::BetDex,
                                    ISecretStore* with = nullptr, bool verifyWhenStored = false)
    {
        auto card = std::make_unique<ProbeCard>(session, with ? *with : store, settings, &host,
                                                kind, verifyWhenStored);
        // Counts the openings of the main window instead of showing one, so a test can wait for
        // the count and also see that it was not raised.
        card->setMainWindowStarter([this]() { ++mainWindows; });
        EXPECT_TRUE(test::spinUntil([&]() { return card->isOpened(); }));
        return card;
    }

    /// Types a key and verifies.
    void verify(ProbeCard& card, const QString& key = u" secret-key "_s)
    {
        // Sets the field directly, past any reaction to typing, and returns when the verification
        // has ended. The blanks in the default key make the trimming part of every test that uses
        // it.
        card.secret = key;
        test::await(card.verifyAsync());
    }

    // Only the records of this card's logger, each as its level and text, so lines of the session
    // do not disturb the comparisons.
    QStringList lines() const { return CardFixture::lines(kCardLogger); }
};

TEST_F(StockViewModelTest, OpeningDecidesStoredFromTheMainEntry)
{
    struct Case {
        const char* name;
        bool usable;
        QMap<QString, QString> entries;
        // The store cannot answer at all, not even whether the entry exists, so the card cannot
        // claim a stored key.
        bool readFails;
        bool loadFails; // the entry exists but its read fails
        bool stored;
        QString secret;
        QStringList lines;
        QStringList toasts;
        QStringList left; // entries still in the store
        QString note;
    };
    const QString opened = u"INFO BetDex connect card opened (store=True, stored=True)"_s;
    // Whether a key is stored depends on the main entry being listed, not on its being readable.
    // In ReadFailsAfterExists the entry is found and then cannot be read: the card stays stored,
    // shows the mask, says so once and deletes nothing. In StoreCannotRead even the question
    // fails, so the card opens as not stored, with a note but no toast.
    const Case cases[] = {
        {"Readable",
         true,
         {{u"BetDex-main"_s, u"k"_s}, {u"BetDex-other"_s, u"o"_s}},
         false,
         false,
         true,
         StockViewModel::kMask,
         {opened},
         {},
         {u"BetDex-main"_s, u"BetDex-other"_s},
         QString()},
        {"ReadFailsAfterExists",
         true,
         {{u"BetDex-main"_s, u"k"_s}, {u"BetDex-other"_s, u"o"_s}},
         false,
         true,
         true,
         StockViewModel::kMask,
         {opened, u"WARN BetDex stored main could not be read from the keychain; kept"_s},
         {kKeptToast},
         {u"BetDex-main"_s, u"BetDex-other"_s},
         kUnreadableNote},
        // Listed, yet read back empty twice: kept, and said.
        {"ReadsBackEmpty",
         true,
         {{u"BetDex-main"_s, QString()}, {u"BetDex-other"_s, u"o"_s}},
         false,
         false,
         true,
         StockViewModel::kMask,
         {opened, u"WARN BetDex keychain lists the stored main but does not give it; kept"_s},
         {kMissingToast},
         {u"BetDex-main"_s, u"BetDex-other"_s},
         kMissingNote},
        {"StoreCannotRead",
         true,
         {{u"BetDex-main"_s, u"k"_s}},
         true,
         false,
         false,
         QString(),
         {u"INFO BetDex connect card opened (store=True, stored=False)"_s,
          u"WARN BetDex keychain could not tell whether a key is stored"_s},
         {},
         {u"BetDex-main"_s},
         u"The keychain could not be read — unlock it and try again"_s},
        {"Unusable",
         false,
         {{u"BetDex-main"_s, u"k"_s}},
         false,
         false,
         false,
         QString(),
         {u"INFO BetDex connect card opened (store=False, stored=False)"_s},
         {},
         {u"BetDex-main"_s},
         QString()},
        {"Nothing",
         true,
         {},
         false,
         false,
         false,
         QString(),
         {u"INFO BetDex connect card opened (store=True, stored=False)"_s},
         {},
         {},
         QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        capture.sink().clear();
        host.toasts.clear();
        // A store for each case, since whether it is usable is fixed when it is made.
        FakeSecretStore local(c.usable);
        local.entries = c.entries;
        local.readFails = c.readFails;
        if (c.loadFails)
            local.script(u"load BetDex-main"_s, FakeSecretStore::Scripted::Fail);
        std::unique_ptr<ProbeCard> card = open(StockType::BetDex, &local);
        EXPECT_EQ(card->isStored(), c.stored);
        EXPECT_EQ(card->secret, c.secret);
        EXPECT_EQ(card->canEdit(), !c.stored);
        // Only a keychain that answered "not stored" is offered to be written.
        EXPECT_EQ(card->canRemember(), c.usable && !c.stored && c.note.isEmpty());
        EXPECT_EQ(card->keychainNote(), c.note);
        // Trying again makes sense only after a failed read, and that is exactly when there is a
        // note.
        EXPECT_EQ(card->retryKeychainCommand()->canExecute(), !c.note.isEmpty());
        EXPECT_FALSE(card->isLoading());
        EXPECT_TRUE(card->isEnabled());
        EXPECT_EQ(lines(), c.lines);
        EXPECT_EQ(host.toasts, c.toasts);
        // Compared in all cases, because a failed or empty read must never lead to a deletion.
        EXPECT_EQ(local.entries.keys(), c.left);
        // An unusable store is not asked anything, not even whether an entry exists.
        if (!c.usable) {
            EXPECT_TRUE(local.calls.isEmpty()) << local.calls.join(u", "_s).toStdString();
        }
    }
}

struct VerifyCase {
    const char* name;
    // Runs after the card has opened and before it verifies. The adapter is made during the
    // verification, so changes to prepare, the balances or the account still take effect.
    std::function<void(ProbeCard&, test::CardFixture&)> arrange;
    // Three separate marks: the exchange took the key, the exchange refused it, and the whole
    // check went through. With no balance the first is true while the last stays false.
    bool keyOk, keyBad, verified;
    QString balanceText;
    QString walletText;
    QString walletKind;
    QStringList toasts;
    QStringList lines; // after the opening line
};

class VerifyOutcomes : public StockViewModelTest {};

TEST_F(VerifyOutcomes, EachOutcomeGivesItsMarksToastAndLines)
{
    // Logged by each case that gets past validate(); the one refused there has only its skip line.
    const QString started = u"INFO BetDex verify started (stored=False)"_s;
    // Used for any error that carries no text fit for the user, so the toast stays the same while
    // the log tells the causes apart.
    const QString checkConnection = u"Could not log in | Check your connection and try again."_s;
    // A key is marked bad only when the exchange itself says no. Network errors and other
    // exceptions leave it unmarked, and a login accepted without a readable balance keeps its good
    // mark but not the verification, so Login stays off.
    const VerifyCase cases[] = {
        {"Verified",
         {},
         true,
         false,
         true,
         u"12.50 pUSD"_s,
         u"0xABCD…6789"_s,
         u"Safe Wallet"_s,
         {},
         {started, u"INFO BetDex verified: wallet=0xABCD…6789 balance=12.50 pUSD"_s}},
        {"ValidateRefuses",
         [](ProbeCard& c, auto&) { c.refusal = u"Type the key."_s; },
         false,
         false,
         false,
         QString(),
         QString(),
         u"Deposit wallet"_s,
         {},
         {u"DEBUG BetDex verify skipped: Type the key."_s}},
        {"AwaitingInput",
         [](ProbeCard& c, test::CardFixture& f) {
             c.awaiting = true;
             // The login answers false just as in the Refused case below; only the awaiting flag
             // turns that answer into a quiet wait.
             f.prepare = [](FakeStock& s) { s.loginResult = false; };
         },
         false,
         false,
         false,
         QString(),
         QString(),
         u"Deposit wallet"_s,
         {},
         {started, u"INFO BetDex waits for more input before logging in"_s}},
        {"Refused",
         [](ProbeCard&, test::CardFixture& f) {
             // A plain false has no reason in it, so the card uses its own sentence with the name
             // of the exchange.
             f.prepare = [](FakeStock& s) { s.loginResult = false; };
         },
         false,
         true,
         false,
         QString(),
         QString(),
         u"Deposit wallet"_s,
         {u"Key rejected | BetDex did not accept this key."_s},
         {started, u"WARN BetDex refused the key (stored=False)"_s}},
        {"ReadableRefusal",
         [](ProbeCard&, test::CardFixture& f) {
             f.prepare = [](FakeStock& s) {
                 // A refusal with words of its own: the toast passes them on in place of the
                 // general sentence.
                 s.failWith(FakeCall::Login, u"Betfair: INVALID_USERNAME_OR_PASSWORD"_s);
             };
         },
         false,
         true,
         false,
         QString(),
         QString(),
         u"Deposit wallet"_s,
         {u"Could not log in | Betfair: INVALID_USERNAME_OR_PASSWORD"_s},
         {started, u"WARN BetDex login refused"_s}},
        {"NetworkError",
         [](ProbeCard& c, auto&) {
             // Same toast as for any other error, but the log line ends in "network error".
             c.hookError = []() { throw HttpRequestException(u"Connection refused"_s); };
         },
         false,
         false,
         false,
         QString(),
         QString(),
         u"Deposit wallet"_s,
         {checkConnection},
         {started, u"ERROR Login to BetDex failed: network error"_s}},
        {"DisposedCountsAsAnyError",
         [](ProbeCard& c, auto&) {
             // This type gets no special treatment: it is neither swallowed nor taken for a
             // refusal of the key.
             c.hookError = []() { throw ObjectDisposedException(u"gone"_s); };
         },
         false,
         false,
         false,
         QString(),
         QString(),
         u"Deposit wallet"_s,
         {checkConnection},
         {started, u"ERROR Login to BetDex failed"_s}},
        {"NoBalance",
         [](ProbeCard&, test::CardFixture& f) { f.balances.clear(); },
         true,
         false,
         false,
         u"—"_s,
         u"0xABCD…6789"_s,
         u"Safe Wallet"_s,
         {u"No balance | BetDex did not answer with a balance for this wallet, so the account "
          u"could not be confirmed. Check the wallet address and try again."_s},
         {started, u"WARN BetDex reported no balance for 0xABCD…6789"_s}},
        {"EmptyCurrencyKeepsTheSpace",
         [](ProbeCard&, test::CardFixture& f) {
             // With no currency the separating space remains, so 3 is shown as "3.00 " with a
             // blank at its end, on the card and in the log.
             f.balances = {StockBalance{QString(), test::dec("3"), test::dec("3")}};
         },
         true,
         false,
         true,
         u"3.00 "_s,
         u"0xABCD…6789"_s,
         u"Safe Wallet"_s,
         {},
         {started, u"INFO BetDex verified: wallet=0xABCD…6789 balance=3.00 "_s}},
        {"EmptyKindAndShortId",
         [](ProbeCard&, test::CardFixture& f) {
             // Twelve characters are the longest id shown in full, and an account without a kind
             // falls back to "Deposit wallet".
             f.account = StockAccount{u"ABCDEFGHIJKL"_s, QString()};
         },
         true,
         false,
         true,
         u"12.50 pUSD"_s,
         u"ABCDEFGHIJKL"_s,
         u"Deposit wallet"_s,
         {},
         {started, u"INFO BetDex verified: wallet=ABCDEFGHIJKL balance=12.50 pUSD"_s}},
        {"NoAccount",
         [](ProbeCard&, test::CardFixture& f) { f.account.reset(); },
         true,
         false,
         true,
         u"12.50 pUSD"_s,
         QString(),
         u"Deposit wallet"_s,
         {},
         {started, u"INFO BetDex verified: wallet=- balance=12.50 pUSD"_s}},
        {"BalanceReadFails",
         [](ProbeCard&, test::CardFixture& f) {
             // Only the balance call fails. The login before it went through, so the key keeps its
             // good mark and the wallet is shown, while the balance becomes a dash.
             f.prepare = [](FakeStock& s) { s.failWith(FakeCall::Balances, u"Wallet busy"_s); };
         },
         true,
         false,
         false,
         u"—"_s,
         u"0xABCD…6789"_s,
         u"Safe Wallet"_s,
         {u"Balance not read | BetDex accepted the login, but the balance could not be read. "
          u"Check your connection and try again."_s},
         {started, u"WARN BetDex accepted the key but could not read the balance"_s}},
    };
    for (const VerifyCase& c : cases) {
        SCOPED_TRACE(c.name);
        made.clear();
        // The cases change these fixture members, so each round puts the usual values back. They
        // give the usual texts: 12.5 becomes "12.50 pUSD", and the 18-character id becomes its
        // first six characters, a dot sign and its last four.
        prepare = {};
        balances = {StockBalance{u"pUSD"_s, test::dec("12.5"), test::dec("12.5")}};
        account = StockAccount{u"0xABCDEF0123456789"_s, u"Safe Wallet"_s};
        std::unique_ptr<ProbeCard> card = open();
        // The first case changes nothing and has an empty function, and calling that would throw.
        if (c.arrange)
            c.arrange(*card, *this);
        // Cleared after the opening and the arrangement, so only what the verification itself logs
        // and shows is compared.
        capture.sink().clear();
        host.toasts.clear();
        verify(*card);
        EXPECT_EQ(card->keyOk(), c.keyOk);
        EXPECT_EQ(card->keyBad(), c.keyBad);
        EXPECT_EQ(card->verified(), c.verified);
        EXPECT_EQ(card->balanceText(), c.balanceText);
        EXPECT_EQ(card->walletText(), c.walletText);
        EXPECT_EQ(card->walletKind(), c.walletKind);
        // The mark beside the wallet follows the text alone, even where the verification failed on
        // the balance.
        EXPECT_EQ(card->walletOk(), !c.walletText.isEmpty());
        EXPECT_EQ(host.toasts, c.toasts);
        EXPECT_EQ(lines(), c.lines);
        EXPECT_FALSE(card->isLoading());
        EXPECT_TRUE(card->isEnabled());
        // Only a verified card may log in.
        EXPECT_EQ(card->loginCommand()->canExecute(), c.verified);
    }
}

TEST_F(StockViewModelTest, TheTrimmedKeyReachesTheSession)
{
    std::unique_ptr<ProbeCard> card = open();
    card->other = u"  second "_s;
    verify(*card, u"  secret-key \t"_s);
    ASSERT_EQ(made.size(), 1u);
    // The blanks and the tab around the first text are gone; those of the second are still there,
    // as the card sends that field unchanged.
    EXPECT_EQ(made[0]->credentials, (QStringList{u"secret-key"_s, u"  second "_s, QString()}));
}

TEST_F(StockViewModelTest, SecretsInErrorTextsAreMaskedInToastAndLog)
{
    prepare = [](FakeStock& s) {
        // The reason quotes an answer with a password in it, as a careless server might send it.
        s.failWith(FakeCall::Login, uR"(Bad answer {"password":"hunter2"})"_s);
    };
    std::unique_ptr<ProbeCard> card = open();
    verify(*card);
    EXPECT_EQ(host.toasts, QStringList{uR"(Could not log in | Bad answer {"password":"***"})"_s});
    // The toast is not the only way out: the exception text kept with a log record must be masked
    // as well.
    for (const LogRecord& r : capture.sink().records())
        EXPECT_FALSE(r.exception.contains(u"hunter2"_s)) << r.exception.toStdString();
    // The refusal was logged, so the loop above did not pass merely for want of records.
    EXPECT_TRUE(capture.sink().contains(u"login refused"_s));
}

TEST_F(StockViewModelTest, ShortenKeepsTwelveAndCutsLonger)
{
    // Up to 12 characters stay whole. From 13 on, the first six and the last four remain: A to M
    // loses G, H and I, which gives 11 characters with the ellipsis.
    const std::pair<QString, QString> cases[] = {
        {QString(), QString()},
        {u"ABCDEFGHIJKL"_s, u"ABCDEFGHIJKL"_s},
        {u"ABCDEFGHIJKLM"_s, u"ABCDEF…JKLM"_s},
        {u"ABCDEFGHIJKLMNOP"_s, u"ABCDEF…MNOP"_s},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(ProbeCard::shorten(in), out) << in.toStdString();
}

TEST_F(StockViewModelTest, RememberStoresOnlyAfterVerification)
{
    // Switched on after the verification: stored at once.
    std::unique_ptr<ProbeCard> after = open();
    after->other = u"second"_s;
    verify(*after);
    capture.sink().clear();
    // The card is already verified, so switching this on writes both fields at once and replaces
    // the typed key by the mask.
    after->setRemember(true);
    EXPECT_TRUE(after->isStored());
    EXPECT_EQ(after->secret, StockViewModel::kMask);
    EXPECT_EQ(store.entries.value(u"BetDex-main"_s), u"secret-key"_s);
    EXPECT_EQ(store.entries.value(u"BetDex-other"_s), u"second"_s);
    EXPECT_EQ(lines(), (QStringList{u"INFO BetDex remember set to True"_s,
                                    u"INFO BetDex key stored on this device"_s}));
    EXPECT_FALSE(after->canRemember());
    EXPECT_FALSE(after->canEdit());

    // Switched off: nothing deleted.
    after->setRemember(false);
    // Switching off only stops later storing. Removing what is stored is left to Forget.
    EXPECT_EQ(store.entries.size(), 2);
    EXPECT_TRUE(after->isStored());

    // Switched on before: nothing until the verification succeeds.
    store.entries.clear();
    // Another exchange, so its entries have names of their own and cannot be mistaken for those of
    // the first card.
    std::unique_ptr<ProbeCard> before = open(StockType::Polymarket);
    before->setRemember(true);
    // An untested key must not reach the keychain, so the switch alone writes nothing.
    EXPECT_TRUE(store.entries.isEmpty());
    EXPECT_FALSE(before->isStored());
    verify(*before);
    EXPECT_TRUE(before->isStored());
    EXPECT_TRUE(before->verified());
    EXPECT_EQ(store.entries.value(u"Polymarket-main"_s), u"secret-key"_s);
}

TEST_F(StockViewModelTest, RememberWithoutAUsableStoreStoresAndForgetsNothing)
{
    // Unusable from the start. The verification works without it, while both storing and
    // forgetting must stay away from it.
    FakeSecretStore none(false);
    std::unique_ptr<ProbeCard> card = open(StockType::BetDex, &none);
    EXPECT_FALSE(card->canRemember());
    card->setRemember(true);
    verify(*card);
    EXPECT_TRUE(card->verified());
    EXPECT_FALSE(card->isStored());
    card->forget();
    EXPECT_TRUE(none.calls.isEmpty()) << none.calls.join(u", "_s).toStdString();
}

TEST_F(StockViewModelTest, AStoreFailureWhenRememberingTurnsRememberOff)
{
    std::unique_ptr<ProbeCard> card = open();
    verify(*card);
    store.saveFailure = u"Credential Manager write failed (5)."_s;
    host.toasts.clear();
    // The key is already verified, so the switch tries to save at once. It goes back off when that
    // fails, because leaving it on would promise a stored key that is not there.
    card->setRemember(true);
    EXPECT_TRUE(test::spinUntil([&]() { return !card->remember(); }));
    EXPECT_FALSE(card->isStored());
    EXPECT_TRUE(card->verified());
    EXPECT_EQ(host.toasts, QStringList{u"Key not stored | Credential Manager write failed (5)."_s});

    // A failure that gives no reason is still a failure.
    store.saveFailure = QString();
    host.toasts.clear();
    card->setRemember(true);
    EXPECT_TRUE(test::spinUntil([&]() { return !card->remember(); }));
    EXPECT_FALSE(card->isStored());
    // The title still appears, with nothing behind the bar, so the user learns of the failure even
    // without a cause.
    EXPECT_EQ(host.toasts, QStringList{u"Key not stored | "_s});
}

TEST_F(StockViewModelTest, AStoreFailureAtTheEndOfAVerificationIsToldWithoutBlamingTheKey)
{
    std::unique_ptr<ProbeCard> card = open();
    // Switched on beforehand, the saving becomes the last step of the verification, and its
    // failure ends that run.
    card->setRemember(true);
    store.saveFailure = u"Credential Manager write failed (1312)."_s;
    verify(*card);
    // The exchange accepted the key: the keychain's failure leaves it unmarked.
    EXPECT_TRUE(card->keyOk());
    EXPECT_FALSE(card->keyBad());
    // The run did not reach its end, so the card is not verified although the exchange accepted
    // the key.
    EXPECT_FALSE(card->verified());
    EXPECT_FALSE(card->isStored());
    // Unlike a failure right after flipping the switch, this one leaves the switch on.
    EXPECT_TRUE(card->remember());
    EXPECT_EQ(host.toasts,
              QStringList{u"Could not log in | Credential Manager write failed (1312)."_s});
}

TEST_F(StockViewModelTest, ForgetDeletesResetsAndEmpties)
{
    for (const bool rememberOn : {true, false}) {
        SCOPED_TRACE(rememberOn ? "RememberOn" : "RememberOff");
        store.entries = {{u"BetDex-main"_s, u"k"_s}, {u"BetDex-other"_s, u"o"_s}};
        std::unique_ptr<ProbeCard> card = open();
        // The helper verify() is not used because it would write over the mask; the key comes from
        // the store here.
        test::await(card->verifyAsync());
        ASSERT_TRUE(card->verified());
        if (rememberOn)
            card->setRemember(true);
        capture.sink().clear();
        card->forgetCommand()->execute();
        EXPECT_TRUE(store.entries.isEmpty());
        EXPECT_FALSE(card->isStored());
        EXPECT_FALSE(card->remember());
        EXPECT_FALSE(card->verified());
        EXPECT_FALSE(card->keyOk());
        EXPECT_TRUE(card->secret.isEmpty());
        EXPECT_TRUE(card->canEdit());
        // Forget also turns the switch off, and that second line appears only if it was on.
        QStringList expected{u"INFO BetDex key forgotten"_s};
        if (rememberOn)
            expected.append(u"INFO BetDex remember set to False"_s);
        EXPECT_EQ(lines(), expected);
    }
}

TEST_F(StockViewModelTest, AStoredKeyIsReadBackForTheLogin)
{
    store.entries = {{u"BetDex-main"_s, u"stored-key"_s}};
    std::unique_ptr<ProbeCard> card = open();
    test::await(card->verifyAsync());
    ASSERT_EQ(made.size(), 1u);
    // The first text of the login is the stored key and not the mask that the field shows.
    EXPECT_EQ(made[0]->credentials.value(0), u"stored-key"_s);
    EXPECT_TRUE(card->verified());
    EXPECT_TRUE(lines().contains(u"INFO BetDex verify started (stored=True)"_s));
}

TEST_F(StockViewModelTest, AnUnreadableEntryAtVerificationIsKeptAndSaid)
{
    // Listed, but read back empty (twice): nothing sent, nothing deleted, said; the key is
    // not marked refused, as the exchange never saw it.
    store.entries = {{u"BetDex-main"_s, u"k"_s}, {u"BetDex-other"_s, u"o"_s}};
    std::unique_ptr<ProbeCard> card = open();
    // Emptied only after the opening. Done earlier, the opening itself would already find the gap
    // and give the note.
    store.entries[u"BetDex-main"_s] = QString();
    card->other = u"o"_s;
    test::await(card->verifyAsync());
    EXPECT_TRUE(card->isStored());
    EXPECT_FALSE(card->keyBad());
    EXPECT_EQ(card->secret, StockViewModel::kMask);
    EXPECT_EQ(card->other, u"o"_s);
    EXPECT_EQ(store.entries.size(), 2);
    // With no readable key there is nothing to send, so not even an adapter is made.
    EXPECT_TRUE(made.empty());
    EXPECT_EQ(card->keychainNote(), kMissingNote);
    EXPECT_EQ(host.toasts, QStringList{kMissingToast});

    // The store cannot read: the entry and the remembered state are kept.
    store.entries = {{u"BetDex-main"_s, u"k"_s}};
    std::unique_ptr<ProbeCard> kept = open();
    // Switched after the opening, since a store that cannot read at that moment would leave the
    // card as not stored.
    store.readFails = true;
    host.toasts.clear();
    test::await(kept->verifyAsync());
    EXPECT_TRUE(kept->isStored());
    EXPECT_FALSE(kept->keyBad());
    EXPECT_EQ(store.entries.value(u"BetDex-main"_s), u"k"_s);
    EXPECT_EQ(host.toasts, QStringList{kKeptToast});
    EXPECT_EQ(kept->keychainNote(), kUnreadableNote);
    EXPECT_TRUE(made.empty());
}

TEST_F(StockViewModelTest, AStoreThatFailsToReadAtVerificationNeverLosesTheKey)
{
    // The entry exists, but the store fails to read it at the verification on opening and
    // at the next one (a dismissed prompt, a locked keychain).
    store.entries = {{u"BetDex-main"_s, u"k"_s}, {u"BetDex-other"_s, u"o"_s}};
    // Each scripted failure is used up by one read. Two of them cover the verification on opening
    // and the one asked for below, and the third read works again.
    store.script(u"load BetDex-main"_s, FakeSecretStore::Scripted::Fail);
    store.script(u"load BetDex-main"_s, FakeSecretStore::Scripted::Fail);
    std::unique_ptr<ProbeCard> card = open(StockType::BetDex, nullptr, /*verifyWhenStored=*/true);
    // The opening starts its verification by itself, so the first failure has to be waited for
    // before the second one is provoked.
    ASSERT_TRUE(test::spinUntil([&]() { return !card->keychainNote().isEmpty(); }));
    test::await(card->verifyAsync());
    EXPECT_EQ(store.entries.size(), 2);
    EXPECT_TRUE(card->isStored());
    EXPECT_EQ(card->secret, StockViewModel::kMask);
    EXPECT_FALSE(card->keyBad()) << "the keychain, not the exchange, kept the key back";
    EXPECT_EQ(card->keychainNote(), kUnreadableNote);
    EXPECT_TRUE(made.empty());
    EXPECT_EQ(host.toasts, QStringList{kKeptToast}) << "once until the key reads again";
    // What the toast asks for is possible: Forget is there and the card takes input.
    EXPECT_TRUE(card->isEnabled());
    EXPECT_TRUE(card->forgetCommand()->canExecute());

    // Once the store reads again, the kept key logs in.
    test::await(card->verifyAsync());
    EXPECT_TRUE(card->verified());
    EXPECT_TRUE(card->keychainNote().isEmpty());
    // One adapter after three attempts: the two failed reads never got as far as the exchange.
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(made[0]->credentials.value(0), u"k"_s);
}

TEST_F(StockViewModelTest, LoginActivatesAVerifiedCardWithoutVerifyingAgain)
{
    std::unique_ptr<ProbeCard> card = open();
    verify(*card);
    capture.sink().clear();
    card->loginCommand()->execute();
    EXPECT_TRUE(test::spinUntil([&]() { return mainWindows == 1; }));
    // The adapter that verified the key is the one activated; the press makes no second login.
    EXPECT_EQ(made.size(), 1u);
    EXPECT_EQ(session.currentType(), StockType::BetDex);
    EXPECT_EQ(lines(), QStringList{u"INFO BetDex chosen for the session"_s});
}

TEST_F(StockViewModelTest, LoginVerifiesAndActivatesInOneRun)
{
    std::unique_ptr<ProbeCard> card = open();
    // Lets the press through on a card that has not been verified, so the Login command has to do
    // both steps.
    card->loginEarly = true;
    card->secret = u"k"_s;
    card->loginCommand()->execute();
    EXPECT_TRUE(test::spinUntil([&]() { return mainWindows == 1; }));
    EXPECT_TRUE(card->verified());
    // The activation takes over the adapter of the verification it has just run.
    EXPECT_EQ(made.size(), 1u);
}

TEST_F(StockViewModelTest, AFailedActivationIsOnlyLogged)
{
    std::unique_ptr<ProbeCard> card = open();
    verify(*card);
    // Stops the Login run in the set-up step, before the adapter becomes the current one, and so
    // leaves room for the other login.
    setup.hold();
    card->loginCommand()->execute();
    // Another adapter of the kind logs in while the set-up step runs: nothing to activate.
    test::await(session.loginAsync(StockType::BetDex, u"x"_s, QString(), QString()));
    capture.sink().clear();
    // The run goes on and finds that the adapter it verified is no longer the one waiting. It logs
    // a warning and ends without a main window or a toast.
    setup.release();
    EXPECT_TRUE(test::spinUntil([&]() { return !card->loginCommand()->isRunning(); }));
    EXPECT_EQ(mainWindows, 0);
    // The key itself was accepted, so a failed activation does not take the mark away.
    EXPECT_TRUE(card->verified());
    EXPECT_EQ(lines(), QStringList{u"WARN BetDex was verified but has no session to activate"_s});
}

TEST_F(StockViewModelTest, ClosingTheSessionClearsTheVerificationOnly)
{
    store.entries = {{u"BetDex-main"_s, u"k"_s}};
    std::unique_ptr<ProbeCard> card = open();
    // The entry is already stored, so this matters only for the check below that a close leaves
    // the switch alone.
    card->setRemember(true);
    test::await(card->verifyAsync());
    ASSERT_TRUE(card->verified());
    capture.sink().clear();
    session.close();
    // Read without waiting, so the card is reset within close() itself.
    EXPECT_FALSE(card->verified());
    EXPECT_FALSE(card->keyOk());
    EXPECT_TRUE(card->walletText().isEmpty());
    EXPECT_TRUE(card->balanceText().isEmpty());
    EXPECT_FALSE(card->balanceOk());
    // The close concerns the login, not the key: the entry, the switch and the mask stay, and the
    // card can verify again.
    EXPECT_TRUE(card->isStored());
    EXPECT_TRUE(card->remember());
    EXPECT_EQ(card->secret, StockViewModel::kMask);
    EXPECT_EQ(lines(), QStringList{u"INFO BetDex connect card reset after the session closed"_s});

    // A card that is gone no longer follows the session.
    card.reset();
    capture.sink().clear();
    session.close();
    EXPECT_TRUE(lines().isEmpty());
}

TEST_F(StockViewModelTest, TheMasksAreKeptInTheSettings)
{
    std::unique_ptr<ProbeCard> first = open();
    EXPECT_FALSE(first->walletHidden());
    first->toggleWalletCommand()->execute();
    EXPECT_TRUE(settings.record.hideWallet);
    EXPECT_FALSE(settings.record.hideBalance);
    // Each press saves at once. The two balance presses that follow cancel each other out but
    // still save twice, which makes 3.
    EXPECT_EQ(settings.saves, 1);
    first->toggleBalanceCommand()->execute();
    first->toggleBalanceCommand()->execute();
    EXPECT_FALSE(settings.record.hideBalance);
    EXPECT_EQ(settings.saves, 3);

    // The masks belong to the program and not to one exchange, so a card for another kind opens
    // with the wallet hidden as well.
    std::unique_ptr<ProbeCard> later = open(StockType::Polymarket);
    EXPECT_TRUE(later->walletHidden());
    EXPECT_FALSE(later->balanceHidden());
}

TEST_F(StockViewModelTest, NothingLogsInBeforeTheProgramIsReady)
{
    // A second lifecycle that is not ready yet, installed before the card opens. The automatic
    // verification has to wait for it, while reading the stored state does not.
    AppLifecycle gate{AppLifecycle::Host{}};
    AppLifecycle::install(&gate);
    store.entries = {{u"BetDex-main"_s, u"k"_s}};
    std::unique_ptr<ProbeCard> card = open(StockType::BetDex, nullptr, /*verifyWhenStored=*/true);
    EXPECT_TRUE(card->isStored());
    // Gives a login that started too early the chance to show itself.
    QCoreApplication::processEvents();
    EXPECT_TRUE(made.empty());
    EXPECT_FALSE(card->loginCommand()->canExecute());

    // Connected before the program becomes ready, because the button must hear of the change and
    // not only give the right answer when asked.
    QSignalSpy canLogin(card->loginCommand(), &AsyncCommand::canExecuteChanged);
    gate.setReady();
    EXPECT_TRUE(test::spinUntil([&]() { return card->verified(); }));
    EXPECT_EQ(made.size(), 1u);
    EXPECT_TRUE(card->loginCommand()->canExecute());
    EXPECT_GE(canLogin.count(), 1);
    // The gate is a local of this test, so the fixture's own lifecycle is put back before the gate
    // is destroyed.
    AppLifecycle::install(&lifecycle);
}

TEST_F(StockViewModelTest, ACardDestroyedWhileWaitingIsLeftAlone)
{
    AppLifecycle gate{AppLifecycle::Host{}};
    AppLifecycle::install(&gate);
    store.entries = {{u"BetDex-main"_s, u"k"_s}};
    std::unique_ptr<ProbeCard> card = open(StockType::BetDex, nullptr, true);
    // Destroyed while its verification waits for the program to be ready; the waiting work must
    // notice that the card is gone.
    card.reset();
    gate.setReady();
    // Events are run so that anything woken by setReady() gets its turn; a run that went on
    // regardless would touch a dead card or make an adapter.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_TRUE(made.empty());
    AppLifecycle::install(&lifecycle);
}

TEST_F(StockViewModelTest, ASecondVerificationWhileOneRunsIsSkipped)
{
    // The adapter keeps its login open until it is released, so the first verification is surely
    // still running at the second call.
    prepare = [](FakeStock& s) { s.hold(FakeCall::Login); };
    std::unique_ptr<ProbeCard> card = open();
    card->secret = u"k"_s;
    card->startVerify();
    // startVerify() returns with the run under way, and for that time the card is locked against
    // input.
    EXPECT_TRUE(card->isLoading());
    EXPECT_FALSE(card->isEnabled());
    EXPECT_FALSE(card->canEdit());
    capture.sink().clear();
    card->startVerify();
    EXPECT_EQ(lines(), QStringList{u"DEBUG BetDex verify skipped: already running"_s});
    // The second call made no adapter of its own and left the first run alone, which ends normally
    // once released.
    ASSERT_EQ(made.size(), 1u);
    made[0]->release(FakeCall::Login);
    EXPECT_TRUE(test::spinUntil([&]() { return card->verified(); }));
    EXPECT_FALSE(card->isLoading());
}

} // namespace
} // namespace vexlane
