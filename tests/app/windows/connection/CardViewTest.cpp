// The login card views offscreen: they load without a warning, follow their card models,
// keep a failed login's reason in sight, and send the card's toasts to the window they are
// shown in.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include <QQuickItem>
#include <QQuickWindow>

#include "CardFixture.h"
#include "app/QmlPaths.h"
#include "app/windows/connection/BetDexViewModel.h"
#include "app/windows/connection/BetfairViewModel.h"
#include "app/windows/connection/PolymarketViewModel.h"
#include "base/Error.h"
#include "common/QmlHarness.h"
#include "themes/toast/NotificationRelay.h"
#include "themes/toast/ToastQueue.h"

using namespace Qt::StringLiterals;

namespace vexlane {
namespace {

// The sixteen hex digits four times over, 64 characters in all. A Polymarket card starts to verify
// a key of this form as soon as it is set, with no login click.
const QString kCardHex64 = u"0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef"_s;

// Adds a QML harness to the card fixture. A test builds its card with make(), hands it to load()
// and finds items with child(); then it drives one side, view or card, and checks the other. Store
// contents and scripts have to be in place before make(), because the card reads the store while
// it opens.
class CardViewTest : public test::CardFixture {
protected:
    // A view that fails to load gives null and a non-fatal failure that carries the QML warnings,
    // so the caller has to assert on the result before using it.
    QQuickItem* load(const char16_t* file, StockViewModel& card)
    {
        auto* view = qobject_cast<QQuickItem*>(
            qml.load(qmlUrl(file), {{u"viewModel"_s, QVariant::fromValue<QObject*>(&card)},
                                    {u"relay"_s, QVariant::fromValue<QObject*>(&relay)}}));
        EXPECT_NE(view, nullptr) << qml.warningText().toStdString();
        return view;
    }
    // Searches the whole tree below the view by objectName, so nested items are found too. A miss
    // is recorded but does not stop the test.
    QQuickItem* child(QQuickItem* view, const QString& name)
    {
        auto* found = view->findChild<QQuickItem*>(name);
        EXPECT_NE(found, nullptr) << name.toStdString();
        return found;
    }

    // Returns only after the card has opened, so a test starts from a settled stored or not-stored
    // state. The reference stays good while further cards are added: the vector moves its
    // pointers, not the cards.
    template <typename Card> Card& make()
    {
        // The relay takes the place of the fixture's recording host, so that toasts travel on to
        // the window of the view that was given the same relay.
        auto made =
            std::make_unique<Card>(session, store, settings, Logger(u"Test.View"_s), &relay);
        Card& card = *made;
        EXPECT_TRUE(test::spinUntil([&]() { return card.isOpened(); }));
        cards.push_back(std::move(made));
        return card;
    }

    // Declared before the cards and the harness, so it is destroyed after both; each was handed
    // its address.
    NotificationRelay relay;
    /// Outlive the views, which are destroyed with the harness.
    std::vector<std::unique_ptr<StockViewModel>> cards;
    test::QmlHarness qml;
};

TEST_F(CardViewTest, PolymarketViewFollowsItsCard)
{
    PolymarketViewModel& card = make<PolymarketViewModel>();
    QQuickItem* view = load(u"windows/connection/PolymarketView", card);
    ASSERT_NE(view, nullptr);
    QQuickItem* login = child(view, u"LoginButton"_s);
    QQuickItem* keyBox = child(view, u"KeyBox"_s);
    ASSERT_TRUE(login && keyBox);
    // No key has been typed yet, so there is nothing to log in with.
    EXPECT_FALSE(login->isEnabled());
    EXPECT_TRUE(keyBox->isEnabled());

    // Typing into the box reaches the card, which verifies the well-formed key.
    keyBox->setProperty("text", kCardHex64);
    EXPECT_EQ(card.signerKey(), kCardHex64);
    // Verification logs in through a fake adapter in the event loop. Login is enabled by its
    // success, not by the form of the key.
    ASSERT_TRUE(test::spinUntil([&]() { return card.verified(); }));
    EXPECT_TRUE(login->isEnabled());
    QQuickItem* wallet = child(view, u"WalletLine"_s)->findChild<QQuickItem*>(u"ValueBox"_s);
    ASSERT_NE(wallet, nullptr);
    // The fixture's account 0xABCDEF0123456789 is cut to its first six characters, an ellipsis and
    // its last four.
    EXPECT_EQ(wallet->property("text").toString(), u"0xABCD…6789"_s);

    // The mask toggle writes the setting; the stored key disables the box.
    card.toggleWalletCommand()->execute();
    EXPECT_TRUE(wallet->property("hidden").toBool());
    card.setRemember(true);
    // Remembering writes to the secret store asynchronously, and the box locks only once the key
    // is stored.
    EXPECT_TRUE(test::spinUntil([&]() { return card.isStored(); }));
    EXPECT_FALSE(keyBox->isEnabled());
    // Twenty-four bullets whatever the key's length: the 64 typed characters are no longer in the
    // box.
    EXPECT_EQ(keyBox->property("text").toString(), QString(24, QChar(0x2022)));
    EXPECT_TRUE(child(view, u"ForgetLink"_s)->isVisible());
    EXPECT_FALSE(child(view, u"RememberBox"_s)->isVisible());
    EXPECT_TRUE(qml.warnings().isEmpty()) << qml.warningText().toStdString();
}

TEST_F(CardViewTest, BetDexViewEnablesLoginOnceAllThreeAreFilled)
{
    BetDexViewModel& card = make<BetDexViewModel>();
    QQuickItem* view = load(u"windows/connection/BetDexView", card);
    ASSERT_NE(view, nullptr);
    QQuickItem* login = child(view, u"LoginButton"_s);
    ASSERT_NE(login, nullptr);
    child(view, u"AppIdBox"_s)->setProperty("text", u"app"_s);
    child(view, u"WalletBox"_s)->setProperty("text", u"wallet"_s);
    // Two of the three fields are filled, which is not enough; the API key below completes the
    // set.
    EXPECT_FALSE(login->isEnabled());
    child(view, u"ApiKeyBox"_s)->setProperty("text", u"key"_s);
    EXPECT_EQ(card.apiKey(), u"key"_s);
    EXPECT_TRUE(login->isEnabled());
    EXPECT_TRUE(qml.warnings().isEmpty()) << qml.warningText().toStdString();
}

TEST_F(CardViewTest, AKeychainThatCannotTellIsSaidWithRetryInPlaceOfTheRememberBox)
{
    // All three credentials are there, so only the failed question about the signer keeps the card
    // from calling itself stored.
    store.entries = {{u"BetDex-appid"_s, u"app"_s},
                     {u"BetDex-wallet"_s, u"wallet"_s},
                     {u"BetDex-signer"_s, u"key"_s}};
    // Scripted before make() because the card asks while opening. The retry further down gets a
    // true answer with no change to the script, so the test relies on this failure being used up
    // by the first question.
    store.script(u"exists BetDex-signer"_s, fakes::FakeSecretStore::Scripted::Fail);
    BetDexViewModel& card = make<BetDexViewModel>();
    QQuickItem* view = load(u"windows/connection/BetDexView", card);
    ASSERT_NE(view, nullptr);
    QQuickItem* note = child(view, u"KeychainNote"_s);
    QQuickItem* retry = child(view, u"KeychainRetry"_s);
    ASSERT_TRUE(note && retry);
    EXPECT_TRUE(note->isVisible());
    EXPECT_EQ(note->property("text").toString(),
              u"The keychain could not be read — unlock it and try again"_s);
    EXPECT_TRUE(retry->isVisible());
    EXPECT_TRUE(retry->isEnabled());
    EXPECT_FALSE(child(view, u"RememberBox"_s)->isVisible());

    // Retry asks again; the stored credentials come back and the note goes.
    QMetaObject::invokeMethod(retry, "clicked");
    // The second look at the store is asynchronous too; the note and the boxes are checked only
    // after it has ended.
    ASSERT_TRUE(test::spinUntil([&]() { return card.isStored(); }));
    EXPECT_FALSE(note->isVisible());
    // The box holds the mask, not the stored "key".
    EXPECT_EQ(child(view, u"ApiKeyBox"_s)->property("text").toString(), StockViewModel::kMask);
    EXPECT_TRUE(child(view, u"ForgetLink"_s)->isVisible());
    EXPECT_TRUE(qml.warnings().isEmpty()) << qml.warningText().toStdString();
}

TEST_F(CardViewTest, EveryCardShowsWhyItsLoginFailedUntilTheTraderTypes)
{
    // A network failure: the reason stays on the card once the toast has gone, and the
    // fields are not marked.
    prepare = [](fakes::FakeStock& s) {
        // The fixture runs prepare on each adapter its session makes, so this one hook fails the
        // login of all three cards.
        s.failWith(fakes::FakeCall::Login, std::make_exception_ptr(HttpRequestException(
                                               u"Network error: Host not found"_s)));
    };
    const QString reason = u"Could not log in. Check your connection and try again."_s;
    // The loop knows its cards only as StockViewModel, so each row brings the calls that need the
    // concrete type. The card is made through a function as well, which keeps it from existing
    // before its turn.
    struct Case {
        const char* name;
        const char16_t* view;
        std::function<StockViewModel&()> make;
        std::function<void(StockViewModel&)> type; // types well-formed credentials
        std::function<void(StockViewModel&)> edit; // a later keystroke
    };
    // The static_casts in a row hold because the same row's make function created a card of that
    // very type.
    const Case cases[] = {
        {"Polymarket", u"windows/connection/PolymarketView",
         [this]() -> StockViewModel& { return make<PolymarketViewModel>(); },
         [](StockViewModel& c) { static_cast<PolymarketViewModel&>(c).setSignerKey(kCardHex64); },
         // Emptied: a key cut short would wait for its complaint, past the card's life.
         [](StockViewModel& c) { static_cast<PolymarketViewModel&>(c).setSignerKey(QString()); }},
        {"BetDex", u"windows/connection/BetDexView",
         [this]() -> StockViewModel& { return make<BetDexViewModel>(); },
         [](StockViewModel& c) {
             auto& card = static_cast<BetDexViewModel&>(c);
             card.setAppId(u"app"_s);
             card.setWalletId(u"wallet"_s);
             card.setApiKey(u"key"_s);
             // BetDex and Betfair wait for the login command, while the Polymarket row needs only
             // a well-formed key to start its login.
             card.loginCommand()->execute();
         },
         [](StockViewModel& c) { static_cast<BetDexViewModel&>(c).setApiKey(u"key2"_s); }},
        {"Betfair", u"windows/connection/BetfairView",
         [this]() -> StockViewModel& { return make<BetfairViewModel>(); },
         [](StockViewModel& c) {
             auto& card = static_cast<BetfairViewModel&>(c);
             card.setUsername(u"ann"_s);
             card.setPassword(u"pw"_s);
             card.loginCommand()->execute();
         },
         [](StockViewModel& c) { static_cast<BetfairViewModel&>(c).setPassword(u"pw2"_s); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StockViewModel& card = c.make();
        QQuickItem* view = load(c.view, card);
        ASSERT_NE(view, nullptr);
        QQuickItem* note = child(view, u"FailureText"_s);
        ASSERT_NE(note, nullptr);
        EXPECT_FALSE(note->isVisible());
        c.type(card);
        // Waits for both the reason and the end of the attempt, so that the edit below cannot fall
        // into a login still under way.
        ASSERT_TRUE(
            test::spinUntil([&]() { return !card.failureText().isEmpty() && !card.isLoading(); }));
        // A network error says nothing about the credentials, so the key is not marked. A login
        // the exchange refuses does mark it, as the last test shows.
        EXPECT_FALSE(card.keyBad());
        EXPECT_TRUE(note->isVisible());
        EXPECT_EQ(note->property("text").toString(), reason);
        c.edit(card);
        // Checked with no wait: the edit itself clears the reason, before the event loop runs
        // again.
        EXPECT_FALSE(note->isVisible());
        EXPECT_TRUE(qml.warnings().isEmpty()) << qml.warningText().toStdString();
        // The cards of all rows share one session and stay alive until the fixture goes, so the
        // session is closed before the next row logs in.
        session.close();
    }
}

// Follows a toast along its whole path: from the card to the relay, from there to the window
// holding the view, and into the queue attached to that window.
TEST_F(CardViewTest, ACardsToastShowsInTheWindowOfItsView)
{
    PolymarketViewModel& card = make<PolymarketViewModel>();
    QQuickItem* view = load(u"windows/connection/PolymarketView", card);
    ASSERT_NE(view, nullptr);
    ToastQueue toasts;
    toasts.setWindow(view->window());
    // Affects only adapters made from here on, so it has to be set before the key, which starts
    // the login. Here the login is answered with a plain no instead of an exception.
    prepare = [](fakes::FakeStock& s) { s.loginResult = false; };
    card.setSignerKey(kCardHex64);
    ASSERT_TRUE(test::spinUntil([&]() { return card.keyBad(); }));
    // Counted with no further wait, so the toast must already be there when the key is seen to be
    // bad; exactly one is allowed.
    ASSERT_EQ(toasts.count(), 1);
    EXPECT_EQ(toasts.toasts().front().title, u"Key rejected"_s);
    EXPECT_EQ(toasts.toasts().front().message, u"Polymarket did not accept this key."_s);
    // The queue is a local and goes before the harness and its window, so it lets go of the window
    // first.
    toasts.setWindow(nullptr);
}

} // namespace
} // namespace vexlane
