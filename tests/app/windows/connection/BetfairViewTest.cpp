// The Betfair card view offscreen: the code box, its focus, Enter and the code's length.
#include <gtest/gtest.h>

#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include "../../services/ServiceFakes.h"
#include "../SettingsStub.h"
#include "app/AppLifecycle.h"
#include "app/QmlPaths.h"
#include "app/windows/connection/BetfairViewModel.h"
#include "base/async/Clock.h"
#include "common/QmlHarness.h"
#include "common/TestSupport.h"
#include "fakes/FakeSecretStore.h"
#include "fakes/FakeStock.h"

using namespace Qt::StringLiterals;

namespace vexlane {
namespace {

using fakes::FakeCall;
using fakes::FakeStock;

// The tests named  need the shared login road of the card base (logging in, the
// remembered user name); they are switched on with that road.
class BetfairViewTest : public ::testing::Test {
protected:
    // The stock made here refuses each login with a request for a code, so no login in these tests
    // succeeds. The card is opened before the view is loaded, so the view starts from a settled
    // state.
    BetfairViewTest()
        : telemetry(journal), automation(journal),
          session(telemetry, automation, {}, StockFactory([this](StockType kind) {
                      auto stock = std::make_shared<StockAdapter<FakeStock>>(kind);
                      stock->failWith(FakeCall::Login, u"Betfair: STRONG_AUTH_CODE_REQUIRED"_s);
                      // One stock is made per login attempt, so this counts the attempts that got
                      // past the card.
                      ++logins;
                      return stock;
                  }))
    {
        AppLifecycle::install(&lifecycle);
        lifecycle.setReady();
        card = std::make_unique<BetfairViewModel>(
            session, store, settings, Logger(u"Vexlane.App.BetfairViewModel"_s), nullptr);
        waitOpened(*card);
        // If loading fails the cast gives null, which is why the tests that use root assert it
        // first and print the QML warnings.
        root = qobject_cast<QQuickItem*>(
            qml.load(qmlUrl(u"windows/connection/BetfairView"),
                     {{u"viewModel"_s, QVariant::fromValue<QObject*>(card.get())}}));
        qml.grab(QSize(330, 330));
    }
    ~BetfairViewTest() override
    {
        AppLifecycle::install(nullptr);
        FakeClock::settle();
    }

    /// Waits for the card's opening (the secret-store reads) to end.
    static void waitOpened(const BetfairViewModel& c)
    {
        // Waits for loading to end too, since a busy card does not allow a login.
        test::spinUntil([&]() { return c.isOpened() && !c.isLoading(); }, 2000);
    }
    // Searches the whole tree by object name and gives null when there is no such item, so callers
    // check before use. It needs a loaded root.
    QQuickItem* item(const QString& name) const { return root->findChild<QQuickItem*>(name); }
    void press(QQuickItem* box, Qt::Key key)
    {
        // Key events go to the window, which passes them to the focused item, so the box must have
        // the focus first.
        box->forceActiveFocus();
        QTest::keyClick(qml.window(), key);
    }
    /// Types `keys` into the item that has the focus.
    void typeKeys(const char* keys)
    {
        for (const char* k = keys; *k; ++k)
            QTest::keyClick(qml.window(), *k);
    }
    bool idle() const { return !card->loginCommand()->isRunning(); }

    QStringList journal;
    test::JournalTelemetry telemetry;
    test::JournalAutomation automation;
    StockSession session;
    AppLifecycle lifecycle{AppLifecycle::Host{}};
    fakes::FakeSecretStore store;
    test::SettingsStub settings;
    std::unique_ptr<BetfairViewModel> card;
    int logins = 0;
    // Declared after the card and so destroyed before it: the view must not outlive the view model
    // it is bound to.
    test::QmlHarness qml;
    QQuickItem* root = nullptr;
};

TEST_F(BetfairViewTest, TheCodeBoxAppearsAndTakesTheFocusAgainAfterARefusal)
{
    ASSERT_TRUE(root) << qml.warningText().toStdString();
    QQuickItem* codeBox = item(u"CodeBox"_s);
    QQuickItem* header = item(u"CodeHeader"_s);
    QQuickItem* shield = item(u"CodeShield"_s);
    QQuickItem* password = item(u"PasswordBox"_s);
    ASSERT_TRUE(codeBox && header && shield && password);
    EXPECT_FALSE(codeBox->isVisible());
    EXPECT_FALSE(header->isVisible());

    // Betfair asks for a code: box and header show, the focus moves there (posted).
    password->forceActiveFocus();
    card->setNeedsCode(true);
    // The focus is still on the password box right after the setter, because the move is posted.
    // Checking the code box at once would fail, hence the wait.
    EXPECT_TRUE(password->hasActiveFocus());
    ASSERT_TRUE(test::spinUntil([&]() { return codeBox->hasActiveFocus(); }));
    EXPECT_TRUE(codeBox->isVisible());
    EXPECT_TRUE(header->isVisible());
    EXPECT_EQ(codeBox->width(), 112);
    EXPECT_EQ(shield->property("bad").toBool(), false);

    // The code sent is refused: the shield turns bad and the focus comes back.
    password->forceActiveFocus();
    // The code was already needed, so the refusal mark alone has to bring the focus back. The
    // password box took it just before to make that visible.
    card->setCodeBad(true);
    ASSERT_TRUE(test::spinUntil([&]() { return codeBox->hasActiveFocus(); }));
    EXPECT_EQ(shield->property("bad").toBool(), true);

    // Typing a code clears the mark; no code request left: the box hides.
    typeKeys("1");
    EXPECT_EQ(shield->property("bad").toBool(), false);
    // Clearing the login details also withdraws the code request, and the box hides with it.
    card->clearCredentials();
    EXPECT_FALSE(codeBox->isVisible());
    EXPECT_TRUE(qml.warnings().isEmpty()) << qml.warningText().toStdString();
}

TEST_F(BetfairViewTest, EnterDoesNothingWhileLoginIsDisabledAndTheCodeTakesEightCharacters)
{
    ASSERT_TRUE(root) << qml.warningText().toStdString();
    QQuickItem* user = item(u"UsernameBox"_s);
    QQuickItem* password = item(u"PasswordBox"_s);
    QQuickItem* codeBox = item(u"CodeBox"_s);
    QQuickItem* loginButton = item(u"LoginButton"_s);
    ASSERT_TRUE(user && password && codeBox && loginButton);

    // Blank fields: Login is disabled and Enter does nothing.
    EXPECT_FALSE(loginButton->isEnabled());
    // Return and the keypad's Enter are different key codes, so both are tried.
    press(user, Qt::Key_Return);
    press(password, Qt::Key_Enter);
    card->setNeedsCode(true);
    ASSERT_TRUE(test::spinUntil([&]() { return codeBox->hasActiveFocus(); }));
    typeKeys("123456789");
    // Nine characters are typed and the ninth is dropped.
    EXPECT_EQ(card->code(), u"12345678"_s);
    // Eight digits are a complete code, but user name and password are still blank, so Login stays
    // disabled.
    press(codeBox, Qt::Key_Return);
    // A login started by mistake gets time to show itself before the count is checked.
    QTest::qWait(20);
    EXPECT_EQ(logins, 0);
    EXPECT_FALSE(card->loginCommand()->isRunning());
    EXPECT_TRUE(qml.warnings().isEmpty()) << qml.warningText().toStdString();
}

TEST_F(BetfairViewTest, EnterRunsLoginWhenItMayRun)
{
    ASSERT_TRUE(root) << qml.warningText().toStdString();
    QQuickItem* password = item(u"PasswordBox"_s);
    QQuickItem* codeBox = item(u"CodeBox"_s);
    ASSERT_TRUE(password && codeBox);
    card->setUsername(u"ann"_s);
    card->setPassword(u"pw"_s);
    press(password, Qt::Key_Return);
    // The fixture's stock asks for a code, so the attempt ends with needsCode set.
    ASSERT_TRUE(test::spinUntil([&]() { return idle() && card->needsCode(); }));
    EXPECT_EQ(logins, 1);

    // A code is needed: Enter in the code box waits for six digits.
    ASSERT_TRUE(test::spinUntil([&]() { return codeBox->hasActiveFocus(); }));
    typeKeys("12345");
    press(codeBox, Qt::Key_Return);
    QTest::qWait(20);
    EXPECT_EQ(logins, 1);
    // The box still holds "12345", so this key completes the code to "123456".
    typeKeys("6");
    press(codeBox, Qt::Key_Enter);
    // Idle alone could hold before the second login has begun; the count shows that it did.
    ASSERT_TRUE(test::spinUntil([&]() { return idle() && logins == 2; }));
    // The stock's answer is the same as before, but this time a code was sent, so the card takes
    // it as a wrong code.
    EXPECT_TRUE(card->codeBad());
    EXPECT_TRUE(qml.warnings().isEmpty()) << qml.warningText().toStdString();
}

TEST_F(BetfairViewTest, AStoredUserNameDisablesItsBoxAndForgetEnablesIt)
{
    store.entries[u"Betfair-user"_s] = u"ann"_s;
    // The fixture's card opened over an empty store, so a second card is needed to read the entry.
    auto stored = std::make_unique<BetfairViewModel>(
        session, store, settings, Logger(u"Vexlane.App.BetfairViewModel"_s), nullptr);
    ASSERT_TRUE(test::spinUntil([&]() { return stored->isOpened() && !stored->isLoading(); }));
    // A harness of its own, declared after the card so that the view goes first.
    test::QmlHarness view;
    QObject* loaded = view.load(qmlUrl(u"windows/connection/BetfairView"),
                                {{u"viewModel"_s, QVariant::fromValue<QObject*>(stored.get())}});
    ASSERT_TRUE(loaded) << view.warningText().toStdString();
    auto* user = loaded->findChild<QQuickItem*>(u"UsernameBox"_s);
    auto* forget = loaded->findChild<QQuickItem*>(u"ForgetLink"_s);
    auto* remember = loaded->findChild<QQuickItem*>(u"RememberBox"_s);
    ASSERT_TRUE(user && forget && remember);
    EXPECT_FALSE(user->isEnabled());
    EXPECT_EQ(user->property("text").toString(), u"ann"_s);
    EXPECT_TRUE(forget->isVisible());
    EXPECT_FALSE(remember->isVisible());

    stored->forgetCommand()->execute();
    ASSERT_TRUE(test::spinUntil([&]() { return !stored->isStored(); }));
    // The same loaded view has to follow the change: the box opens up again and the remember
    // choice takes the place of the forget link.
    EXPECT_TRUE(user->isEnabled());
    EXPECT_FALSE(forget->isVisible());
    EXPECT_TRUE(remember->isVisible());
    EXPECT_TRUE(view.warnings().isEmpty()) << view.warningText().toStdString();
}

} // namespace
} // namespace vexlane
