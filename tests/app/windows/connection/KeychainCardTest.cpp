// Login cards over the program's own secret store and keychain store, with a keychain that
// is locked, refuses, contradicts itself or answers late: no answer deletes a key, hides why
// it is not shown, or lets a login go out with a stored part missing.
#include <gtest/gtest.h>

#include <memory>

#include "CardFixture.h"
#include "app/services/MemoryKeychain.h"
#include "app/services/SecretStore.h"
#include "app/windows/connection/BetDexViewModel.h"
#include "base/async/Clock.h"

using namespace Qt::StringLiterals;

namespace vexlane {
namespace {

using test::MemoryKeychain;

const QString kKeychainLogger = u"Test.Keychain"_s;
// The note for a check that could not tell whether a key is stored. It names no field, unlike the
// notes for a stored part that fails to load.
const QString kUnreadable = u"The keychain could not be read — unlock it and try again"_s;
const QString kProbe = u"read Vexlane.App/Probe"_s;
// Jobs as the keychain records them, the verb and then the entry. The same strings select which
// read a scripted answer is for.
const QString kSigner = u"read Vexlane.App/BetDex-signer"_s;
const QString kAppId = u"read Vexlane.App/BetDex-appid"_s;
const QString kWallet = u"read Vexlane.App/BetDex-wallet"_s;

// Makes a scripted answer with a fixed text. QKeychain::NoError is allowed too: it takes up one
// scripted turn while that read succeeds.
MemoryKeychain::Failure keychainAnswer(QKeychain::Error error)
{
    return {error, u"scripted"_s};
}

/// A BetDex card over a SecretStore whose keychain holds the card's three entries.
class KeychainCardTest : public test::CardFixture {
protected:
    // Each entry gets a distinct value, so a test can see from the credentials that reach the
    // exchange whether two parts were swapped.
    KeychainCardTest()
    {
        keychain->items = {{u"Vexlane.App/BetDex-appid"_s, "app"},
                           {u"Vexlane.App/BetDex-wallet"_s, "wallet"},
                           {u"Vexlane.App/BetDex-signer"_s, "key"}};
    }

    // Each call makes a fresh store that probes again over the same keychain, as a new start of
    // the program would. The fake clock means that the probe's limit passes only when a test
    // advances it.
    std::unique_ptr<SecretStore> makeStore()
    {
        SecretStore::Options options;
        options.clock = &clock;
        return std::make_unique<SecretStore>(keychain, Logger(u"Test.Store"_s), options);
    }

    // The card is built on a reference to `secrets`, so the store has to outlive it. The tests
    // declare the store first, which destroys it last.
    std::unique_ptr<BetDexViewModel> open(ISecretStore& secrets)
    {
        auto card =
            std::make_unique<BetDexViewModel>(session, secrets, settings, Logger(kKeychainLogger), &host);
        // Counts the successful logins that went on to the main window, in place of opening one.
        card->setMainWindowStarter([this]() { ++mainWindows; });
        return card;
    }

    /// The keychain jobs after the probe.
    QStringList jobs() const { return keychain->calls.mid(1); }
    // Looks for a removal of any entry since the call list was last cleared, whether or not the
    // entry was put back later.
    bool removedAny() const
    {
        for (const QString& call : keychain->calls) {
            if (call.startsWith(u"remove "_s))
                return true;
        }
        return false;
    }

    // The store keeps this address. The stores are locals of the tests, so they are gone before
    // the fixture's clock is.
    FakeClock clock;
    // Shared with each store a test makes, which lets the test script answers and inspect the
    // entries while the store is in use.
    std::shared_ptr<MemoryKeychain> keychain = std::make_shared<MemoryKeychain>();
};

TEST_F(KeychainCardTest, APresenceCheckThatCannotTellIsSaidAndOverwritesNothing)
{
    // A locked keychain whose prompt was dismissed, refused otherwise, or one that broke.
    const QKeychain::Error refusals[] = {QKeychain::AccessDeniedByUser, QKeychain::AccessDenied,
                                         QKeychain::OtherError};
    for (const QKeychain::Error refusal : refusals) {
        SCOPED_TRACE(int(refusal));
        // The fixture lives through all three rounds, so the jobs, stocks and toasts of the round
        // before are dropped. Otherwise an earlier round could satisfy or spoil the checks below.
        keychain->calls.clear();
        made.clear();
        host.toasts.clear();
        std::unique_ptr<SecretStore> secrets = makeStore();
        // Scripted before the card is opened, because the card's first read of the signer entry is
        // the presence check, and that is the one to be refused.
        keychain->script(kSigner, keychainAnswer(refusal));
        std::unique_ptr<BetDexViewModel> card = open(*secrets);
        ASSERT_TRUE(test::spinUntil([&]() { return card->isOpened(); }));

        // Not "nothing stored": said, with a retry, and never offered to be written over.
        EXPECT_EQ(card->keychainNote(), kUnreadable);
        EXPECT_TRUE(card->retryKeychainCommand()->canExecute());
        EXPECT_FALSE(card->isStored());
        // With Remember off and not offered, the card does not invite the user to replace an entry
        // it failed to see.
        EXPECT_FALSE(card->canRemember());
        EXPECT_FALSE(card->remember());
        EXPECT_TRUE(card->canEdit()) << "typed credentials still log in";

        // A typed login with Remember on writes nothing over what may be stored.
        card->setRemember(true);
        card->setAppId(u"typed-app"_s);
        card->setWalletId(u"typed-wallet"_s);
        card->setApiKey(u"typed-key"_s);
        card->loginCommand()->execute();
        // The main window starting shows that the typed login went through although the keychain
        // was refused. The counter is then cleared, or the next round's wait would end at once.
        ASSERT_TRUE(test::spinUntil([&]() { return mainWindows > 0; }));
        mainWindows = 0;
        EXPECT_TRUE(card->remember()) << "the remember box stays as it was";
        EXPECT_FALSE(card->isStored());
        // Checked after the login has finished, when a card with Remember on would have stored the
        // typed values.
        for (const QString& call : keychain->calls)
            EXPECT_FALSE(call.startsWith(u"write "_s)) << call.toStdString();
        EXPECT_FALSE(removedAny());
        EXPECT_EQ(keychain->items.value(u"Vexlane.App/BetDex-signer"_s), QByteArray("key"));
        EXPECT_TRUE(host.toasts.isEmpty()) << host.toasts.join(u'\n').toStdString();
        // Ends the session, so that the next refusal starts without a login in place.
        session.close();
    }
}

TEST_F(KeychainCardTest, RetryAfterTheKeychainIsUnlockedOpensWithTheStoredKey)
{
    std::unique_ptr<SecretStore> secrets = makeStore();
    // One scripted refusal only. The presence check uses it up, so the reads made by the retry
    // meet the keychain's ordinary answers.
    keychain->script(kSigner, keychainAnswer(QKeychain::AccessDeniedByUser));
    std::unique_ptr<BetDexViewModel> card = open(*secrets);
    ASSERT_TRUE(test::spinUntil([&]() { return card->keychainNote() == kUnreadable; }));
    // No exchange object was made, so no login was tried with the key unseen.
    EXPECT_TRUE(made.empty());

    card->retryKeychainCommand()->execute();
    ASSERT_TRUE(test::spinUntil([&]() { return card->verified(); }));
    EXPECT_TRUE(card->isStored());
    EXPECT_TRUE(card->keychainNote().isEmpty());
    // The field shows the mask, not the stored key. That the real values were used is seen from
    // the credentials below.
    EXPECT_EQ(card->apiKey(), StockViewModel::kMask);
    ASSERT_EQ(made.size(), 1u);
    // FakeStock records the credentials as app id, key, wallet, which is neither the order of the
    // reads nor that of the fields.
    EXPECT_EQ(made[0]->credentials, (QStringList{u"app"_s, u"key"_s, u"wallet"_s}));
    EXPECT_FALSE(removedAny());
}

TEST_F(KeychainCardTest, AStoredPartThatCannotBeReadKeepsTheLoginBackAndIsNamed)
{
    std::unique_ptr<SecretStore> secrets = makeStore();
    // The card's third read, the app id, is refused.
    keychain->script(kAppId, keychainAnswer(QKeychain::AccessDenied));
    std::unique_ptr<BetDexViewModel> card = open(*secrets);
    ASSERT_TRUE(test::spinUntil([&]() { return !card->keychainNote().isEmpty(); }));
    // The note may appear while the card is still working, so the job list is read only once
    // loading has ended.
    ASSERT_TRUE(test::spinUntil([&]() { return !card->isLoading(); }));
    // The signer appears twice, first for the presence check and then for its value. The refused
    // app id ends the sequence: the wallet is not read, since no login can follow.
    EXPECT_EQ(jobs(), (QStringList{kSigner, kSigner, kAppId}));

    const QString note = u"App ID: the keychain could not be read — unlock it and try again"_s;
    EXPECT_TRUE(made.empty()) << "no login with an empty app id";
    EXPECT_EQ(card->keychainNote(), note);
    // The fixture joins a toast's title and body with " | ". The list is compared whole, so one
    // unreadable part must give exactly one toast.
    EXPECT_EQ(host.toasts, QStringList{u"Saved key unreadable | "_s + note});
    EXPECT_FALSE(card->keyBad()) << "not a rejected key";
    EXPECT_FALSE(card->verified());
    // The card still counts as stored, because a part that cannot be read is not a part that is
    // gone.
    EXPECT_TRUE(card->isStored());
    EXPECT_EQ(keychain->items.size(), 3);
    EXPECT_FALSE(removedAny());
    EXPECT_TRUE(lines(kKeychainLogger).contains(
        u"WARN BetDex stored appid could not be read from the keychain; kept"_s));

    // Asked again once unlocked: the stored three log in.
    card->retryKeychainCommand()->execute();
    // The refusal was scripted once, so this second attempt reads all three parts and logs in
    // without anything being typed.
    ASSERT_TRUE(test::spinUntil([&]() { return card->verified(); }));
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(made[0]->credentials, (QStringList{u"app"_s, u"key"_s, u"wallet"_s}));
    EXPECT_TRUE(card->keychainNote().isEmpty());
}

TEST_F(KeychainCardTest, NotFoundRightAfterStoredIsAskedOnceMoreAndNeverDeletes)
{
    // One scripted run of the card's reads and the outcome expected from it.
    struct Case {
        const char* name;
        /// The answers to the card's reads of its main entry after the presence check.
        std::vector<QKeychain::Error> loads;
        bool loggedIn;
        QString note;
    };
    const QString missing = u"API key: the keychain lists it but returns nothing — nothing "
                            u"was deleted; try again, or forget the key and enter it again"_s;
    // An entry not found straight after the presence check saw it is read once more. The second
    // answer decides: a value logs in, a second "not found" gives the long note, and a refusal
    // gives the same note as any refused read.
    const Case cases[] = {
        {"FoundOnTheSecondRead", {QKeychain::EntryNotFound}, true, QString()},
        {"StillNotFound", {QKeychain::EntryNotFound, QKeychain::EntryNotFound}, false, missing},
        {"ThenRefused",
         {QKeychain::EntryNotFound, QKeychain::AccessDeniedByUser},
         false,
         u"API key: the keychain could not be read — unlock it and try again"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        keychain->calls.clear();
        made.clear();
        host.toasts.clear();
        std::unique_ptr<SecretStore> secrets = makeStore();
        // Uses up the turn of the presence check, so that the answers in `loads` fall on the reads
        // after it. For "FoundOnTheSecondRead" the turns are success, not found, and then an
        // unscripted read that returns "key".
        keychain->script(kSigner, keychainAnswer(QKeychain::NoError)); // the presence check
        for (const QKeychain::Error load : c.loads)
            keychain->script(kSigner, keychainAnswer(load));
        std::unique_ptr<BetDexViewModel> card = open(*secrets);
        // The condition covers both endings, a verified card or a note, because the same loop runs
        // cases that log in and cases that do not.
        ASSERT_TRUE(test::spinUntil([&]() {
            return card->isOpened() && !card->isLoading() &&
                   (card->verified() || !card->keychainNote().isEmpty());
        }));
        // Three reads in all: a fourth would mean that the card keeps asking, and two that it gave
        // up after the first contradiction.
        EXPECT_EQ(keychain->calls.count(kSigner), 1 + 2) << "one presence check, two reads";
        EXPECT_EQ(!made.empty(), c.loggedIn);
        EXPECT_EQ(card->verified(), c.loggedIn);
        EXPECT_EQ(card->keychainNote(), c.note);
        EXPECT_TRUE(card->isStored());
        EXPECT_EQ(keychain->items.size(), 3) << "every entry kept";
        EXPECT_FALSE(removedAny());
        session.close();
    }
}

TEST_F(KeychainCardTest, AProbeAnsweringPastItsLimitOpensTheCardWithTheKey)
{
    // Set before the store is made, so that its very first read, the probe, already goes
    // unanswered.
    keychain->silent = true;
    std::unique_ptr<SecretStore> secrets = makeStore();
    std::unique_ptr<BetDexViewModel> card = open(*secrets);
    // Lets queued work run while the fake time stands still. The card must still be closed and
    // loading, as the limit has not passed.
    QCoreApplication::processEvents();
    EXPECT_FALSE(card->isOpened());
    EXPECT_TRUE(card->isLoading());

    // Past the limit: the card opens without the key, says that it waits, and offers nothing
    // to write over what may be stored.
    clock.advance(SecretStore::kProbeLimitMs);
    ASSERT_TRUE(test::spinUntil([&]() { return card->isOpened(); }));
    EXPECT_TRUE(card->keychainWaiting());
    EXPECT_EQ(card->keychainNote(), u"waiting for the keychain"_s);
    // Retry is off while the first question is still open, unlike after a refusal, when there is
    // an answer to ask again about.
    EXPECT_FALSE(card->retryKeychainCommand()->canExecute());
    EXPECT_FALSE(card->isStored());
    EXPECT_FALSE(card->canRemember());
    EXPECT_FALSE(card->isLoading());
    EXPECT_TRUE(card->canEdit());

    // Still nothing after two more limits; then the unlock prompt is answered.
    clock.advance(2 * SecretStore::kProbeLimitMs);
    // Three limits have passed by now. The card must go on waiting and not turn the silence into a
    // refusal or an empty keychain.
    QCoreApplication::processEvents();
    EXPECT_TRUE(card->keychainWaiting());
    keychain->answerLate();
    // The late answer alone must take the card to a verified login: the test runs no retry and no
    // login command.
    ASSERT_TRUE(test::spinUntil([&]() { return card->verified(); }));
    EXPECT_FALSE(card->keychainWaiting());
    EXPECT_TRUE(card->keychainNote().isEmpty());
    EXPECT_TRUE(card->isStored());
    EXPECT_EQ(card->appId(), StockViewModel::kMask);
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(made[0]->credentials, (QStringList{u"app"_s, u"key"_s, u"wallet"_s}));
    // The probe's timer must be gone after the answer, or it could fire later on a card that is
    // already open.
    EXPECT_EQ(clock.pendingTimers(), 0);
}

TEST_F(KeychainCardTest, AProbeAnsweringWhileATypedLoginRunsReopensOnceItEnds)
{
    keychain->silent = true;
    std::unique_ptr<SecretStore> secrets = makeStore();
    std::unique_ptr<BetDexViewModel> card = open(*secrets);
    // The limit has to pass first, since the card opens for typing only then.
    clock.advance(SecretStore::kProbeLimitMs);
    ASSERT_TRUE(test::spinUntil([&]() { return card->keychainWaiting(); }));

    // Holds the login unanswered, which keeps it running for as long as the test needs. It has to
    // be set before the login command makes the stock.
    prepare = [](fakes::FakeStock& s) { s.hold(fakes::FakeCall::Login); };
    card->setAppId(u"typed-app"_s);
    card->setWalletId(u"typed-wallet"_s);
    card->setApiKey(u"typed-key"_s);
    card->loginCommand()->execute();
    // Both conditions are needed: the stock exists and the card is busy, so the keychain's answer
    // below surely arrives in the middle of the login.
    ASSERT_TRUE(test::spinUntil([&]() { return made.size() == 1u && card->isLoading(); }));
    keychain->answerLate();
    // The card takes note of the answer at once, by no longer waiting, but puts off using it:
    // switching to the stored key now would change the fields under a running login.
    ASSERT_TRUE(test::spinUntil([&]() { return !card->keychainWaiting(); }));
    EXPECT_FALSE(card->isStored()) << "not while the typed login runs";

    made[0]->release(fakes::FakeCall::Login);
    // Only the end of the typed login lets the card open again with what is stored.
    ASSERT_TRUE(test::spinUntil([&]() { return card->isStored(); }));
    // The first login must have used the typed values to the end, although the stored ones arrived
    // while it ran.
    EXPECT_EQ(made[0]->credentials,
              (QStringList{u"typed-app"_s, u"typed-key"_s, u"typed-wallet"_s}));
    EXPECT_EQ(card->apiKey(), StockViewModel::kMask);
    // The typed key must not have replaced the stored one on the way.
    EXPECT_EQ(keychain->items.value(u"Vexlane.App/BetDex-signer"_s), QByteArray("key"));
}

} // namespace
} // namespace vexlane
