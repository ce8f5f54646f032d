// The BetDex card: when Login may run, what reaches the session, typing, stored
// credentials and Forget.
#include <gtest/gtest.h>

#include "CardFixture.h"
#include "app/windows/connection/BetDexViewModel.h"

using namespace Qt::StringLiterals;

namespace vexlane {
namespace {

// Drives a BetDex card over the fixture's session, secret store, settings and host. Each test
// prepares the store, opens a card, then types through the setters or runs the login and forget
// commands. Outcomes are read from the other side: `made` holds the stocks with the credentials
// they received, `mainWindows` counts starts, and `store.calls` lists the store traffic in order.
// With stored credentials the card begins a verification by itself after opening, and a later
// login builds on that one.
const QString kBetDexLogger = u"Test.BetDex"_s;

class BetDexViewModelTest : public test::CardFixture {
protected:
    // Returns once the card reports itself opened, which can be before the verification of stored
    // credentials has ended. Tests that depend on the result wait for `verified()` as well.
    std::unique_ptr<BetDexViewModel> open()
    {
        auto card =
            std::make_unique<BetDexViewModel>(session, store, settings, Logger(kBetDexLogger), &host);
        // Counts the starts instead of opening a window, so a test can tell one start from two.
        card->setMainWindowStarter([this]() { ++mainWindows; });
        EXPECT_TRUE(test::spinUntil([&]() { return card->isOpened(); }));
        return card;
    }
    /// The store holds all three credentials.
    void rememberAll()
    {
        // The API key is stored under the "signer" entry, so the entry's name differs from the
        // card's field name.
        store.entries = {{u"BetDex-appid"_s, u"app"_s},
                         {u"BetDex-wallet"_s, u"wallet"_s},
                         {u"BetDex-signer"_s, u"key"_s}};
    }
    // Takes app, wallet, key, the order in which entries are saved and deleted. The session
    // receives app, key, wallet.
    static void fill(BetDexViewModel& card, const QString& app, const QString& wallet,
                     const QString& key)
    {
        card.setAppId(app);
        card.setWalletId(wallet);
        card.setApiKey(key);
    }
};

// Runs all cases on one card, so each also checks that the state follows the fields in both
// directions. Text made only of spaces or tabs counts as empty.
TEST_F(BetDexViewModelTest, LoginNeedsAllThreeFields)
{
    struct Case {
        const char* name;
        QString app, wallet, key;
        bool canLogin;
    };
    const Case cases[] = {
        {"AllFilled", u"app"_s, u"wallet"_s, u"key"_s, true},
        {"KeyBlank", u"app"_s, u"wallet"_s, u"   "_s, false},
        {"AppBlank", u"\t"_s, u"wallet"_s, u"key"_s, false},
        {"WalletEmpty", u"app"_s, QString(), u"key"_s, false},
        {"NothingTyped", QString(), QString(), QString(), false},
    };
    std::unique_ptr<BetDexViewModel> card = open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fill(*card, c.app, c.wallet, c.key);
        EXPECT_EQ(card->canLogin(), c.canLogin);
        EXPECT_EQ(card->loginCommand()->canExecute(), c.canLogin);
        // `validate()` returns a message exactly when Login may not run, so the two must agree in
        // every case.
        EXPECT_EQ(card->validate().has_value(), !c.canLogin);
    }
    // The last case left all fields empty, so this is the message for a card with nothing typed.
    EXPECT_EQ(card->validate(), u"BetDEX needs app ID, API key and wallet ID."_s);
}

TEST_F(BetDexViewModelTest, LoginTrimsTheTypedFieldsAndOpensTheMainWindow)
{
    std::unique_ptr<BetDexViewModel> card = open();
    // Only the ends are trimmed: " wal let " becomes "wal let" and keeps its inner space.
    fill(*card, u"  my app "_s, u" wal let "_s, u"\tkey 1 "_s);
    card->loginCommand()->execute();
    EXPECT_TRUE(test::spinUntil([&]() { return mainWindows == 1; }));
    ASSERT_EQ(made.size(), 1u);
    // App id, API key, wallet id: in this order.
    EXPECT_EQ(made[0]->credentials, (QStringList{u"my app"_s, u"key 1"_s, u"wal let"_s}));
    EXPECT_EQ(session.currentType(), StockType::BetDex);
}

TEST_F(BetDexViewModelTest, TypingClearsTheMarksWhileNothingIsStored)
{
    // Makes the stock refuse the login, so the card marks the key as bad.
    prepare = [](fakes::FakeStock& s) { s.loginResult = false; };
    std::unique_ptr<BetDexViewModel> card = open();
    fill(*card, u"a"_s, u"w"_s, u"k"_s);
    card->loginCommand()->execute();
    EXPECT_TRUE(test::spinUntil([&]() { return card->keyBad(); }));
    EXPECT_EQ(host.toasts, QStringList{u"Key rejected | BetDex did not accept this key."_s});
    // Typing in the wallet field clears the key's mark too, as the login was refused for the three
    // fields together.
    card->setWalletId(u"w2"_s);
    EXPECT_FALSE(card->keyBad());

    // Without the hook the next login succeeds, which gives the second half a verified card to
    // type into.
    prepare = {};
    card->loginCommand()->execute();
    EXPECT_TRUE(test::spinUntil([&]() { return mainWindows == 1; }));
    EXPECT_TRUE(card->verified());
    card->setApiKey(u"k2"_s);
    EXPECT_FALSE(card->verified());
    EXPECT_FALSE(card->keyOk());
}

TEST_F(BetDexViewModelTest, StoredCredentialsAreMaskedAndTheStoreTextsGoToTheLogin)
{
    rememberAll();
    std::unique_ptr<BetDexViewModel> card = open();
    EXPECT_TRUE(card->isStored());
    // 24 bullets whatever the length of the text: "app" and "wallet" look alike, so the mask
    // doesn't show how long a credential is.
    const QString mask(24, QChar(0x2022));
    EXPECT_EQ(card->appId(), mask);
    EXPECT_EQ(card->walletId(), mask);
    EXPECT_EQ(card->apiKey(), mask);
    EXPECT_FALSE(card->canEdit());
    // Verified at once on opening, with the stored texts.
    EXPECT_TRUE(test::spinUntil([&]() { return card->verified(); }));
    ASSERT_EQ(made.size(), 1u);
    // The stock received the stored texts and not the bullets that the fields return.
    EXPECT_EQ(made[0]->credentials, (QStringList{u"app"_s, u"key"_s, u"wallet"_s}));
    // The session closes: reset only, Login stays possible with the masks in place.
    session.close();
    EXPECT_FALSE(card->verified());
    EXPECT_EQ(card->apiKey(), mask);
    EXPECT_TRUE(card->loginCommand()->canExecute());
    // Closing the session must not start another verification, so the count of stocks stays at
    // one.
    EXPECT_EQ(made.size(), 1u);
}

TEST_F(BetDexViewModelTest, ARememberedOpeningReadsTheStoreAtMostFourTimes)
{
    rememberAll();
    std::unique_ptr<BetDexViewModel> card = open();
    ASSERT_TRUE(test::spinUntil([&]() { return card->verified(); }));
    // Login after a finished verification reuses its stock, so `made` still holds one entry. With
    // three entries to load, the limit of four leaves room for a single extra read.
    card->loginCommand()->execute();
    ASSERT_TRUE(test::spinUntil([&]() { return mainWindows == 1; }));
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(made[0]->credentials, (QStringList{u"app"_s, u"key"_s, u"wallet"_s}));
    EXPECT_LE(store.reads(), 4) << store.calls.join(u", "_s).toStdString();
}

TEST_F(BetDexViewModelTest, ALoginPressWhileTheVerificationReadsTheStoreJoinsIt)
{
    // The terms gate is still open when the card opens; its verification starts once the
    // program is ready, and its store read is slow (a keychain prompt). A press meanwhile
    // waits for that verification: one login, the main window once.
    AppLifecycle gate{AppLifecycle::Host{}};
    // Replaces the fixture's lifecycle with a local one that is not ready yet. The fixture's own
    // is put back at the end, because `gate` lives only as long as this test.
    AppLifecycle::install(&gate);
    rememberAll();
    store.script(u"load BetDex-signer"_s, fakes::FakeSecretStore::Scripted::Hold);
    std::unique_ptr<BetDexViewModel> card = open();
    EXPECT_FALSE(card->loginCommand()->canExecute());
    gate.setReady();
    // One held call means the verification has started and is waiting for the API key; no stock
    // has been made by then.
    ASSERT_TRUE(test::spinUntil([&]() { return store.held() == 1; }));
    EXPECT_TRUE(made.empty());
    ASSERT_TRUE(card->loginCommand()->canExecute());
    card->loginCommand()->execute();

    // Lets the held read finish. The verification and the waiting press both go on from here and
    // must end with one stock and one main window.
    store.release();
    EXPECT_TRUE(test::spinUntil([&]() { return mainWindows == 1; }));
    EXPECT_EQ(made.size(), 1u);
    EXPECT_FALSE(card->loginCommand()->isRunning());
    AppLifecycle::install(&lifecycle);
}

TEST_F(BetDexViewModelTest, AMissingStoredEntryKeepsTheLoginBack)
{
    // The API key is stored, the app id is not found (twice): no login goes out with an empty
    // app id, the card names it, and what is stored stays.
    store.entries = {{u"BetDex-signer"_s, u"key"_s}, {u"BetDex-wallet"_s, u"wallet"_s}};
    // Two of the three entries are enough for the card to count as stored.
    std::unique_ptr<BetDexViewModel> card = open();
    EXPECT_TRUE(card->isStored());
    ASSERT_TRUE(test::spinUntil([&]() { return !card->keychainNote().isEmpty(); }));
    EXPECT_TRUE(made.empty());
    EXPECT_TRUE(card->keychainNote().startsWith(u"App ID: "_s))
        << card->keychainNote().toStdString();
    // A missing entry is read a second time before the card gives up and shows its note.
    EXPECT_EQ(store.calls.count(u"load BetDex-appid"_s), 2) << "asked once more";
    EXPECT_EQ(store.entries.size(), 2);
    EXPECT_TRUE(card->isStored());
    // A missing entry is not a refused key: the mark stays off, and Forget remains available to
    // remove the other two entries.
    EXPECT_FALSE(card->keyBad());
    EXPECT_TRUE(card->forgetCommand()->canExecute());
}

TEST_F(BetDexViewModelTest, RememberStoresEachFieldTrimmedInOrder)
{
    std::unique_ptr<BetDexViewModel> card = open();
    card->setRemember(true);
    fill(*card, u" app "_s, u" wallet "_s, u" key "_s);
    // Drops the reads made while the card opened. The loop below then keeps only the saves, so
    // other store calls during the login don't affect the comparison.
    store.calls.clear();
    card->loginCommand()->execute();
    EXPECT_TRUE(test::spinUntil([&]() { return card->isStored(); }));
    QStringList saves;
    for (const QString& call : store.calls) {
        if (call.startsWith(u"save"_s))
            saves.append(call);
    }
    EXPECT_EQ(saves, (QStringList{u"save BetDex-appid"_s, u"save BetDex-wallet"_s,
                                  u"save BetDex-signer"_s}));
    EXPECT_EQ(store.entries.value(u"BetDex-appid"_s), u"app"_s);
    EXPECT_EQ(store.entries.value(u"BetDex-wallet"_s), u"wallet"_s);
    EXPECT_EQ(store.entries.value(u"BetDex-signer"_s), u"key"_s);
}

TEST_F(BetDexViewModelTest, ForgetDeletesTheThreeEntriesInOrder)
{
    rememberAll();
    std::unique_ptr<BetDexViewModel> card = open();
    // Waits for the verification to end first, so that none of its reads lands in the list cleared
    // on the next line.
    ASSERT_TRUE(test::spinUntil([&]() { return card->verified(); }));
    store.calls.clear();
    card->forgetCommand()->execute();
    // Compared without running the event loop, so the three deletions must be issued within
    // `execute()` itself.
    EXPECT_EQ(store.calls, (QStringList{u"delete BetDex-appid"_s, u"delete BetDex-wallet"_s,
                                        u"delete BetDex-signer"_s}));
    EXPECT_TRUE(store.entries.isEmpty());
    EXPECT_TRUE(card->appId().isEmpty());
    EXPECT_TRUE(card->walletId().isEmpty());
    EXPECT_TRUE(card->apiKey().isEmpty());
    EXPECT_TRUE(card->canEdit());
    EXPECT_FALSE(card->loginCommand()->canExecute());
    card->setAppId(u"a"_s);
    card->setWalletId(u"w"_s);
    // With the stored entries gone the typed fields decide again, and two out of three are not
    // enough.
    EXPECT_FALSE(card->loginCommand()->canExecute());
    card->setApiKey(u"k"_s);
    EXPECT_TRUE(card->loginCommand()->canExecute());
}

} // namespace
} // namespace vexlane
