// The Betfair login card over a session of fake adapters, a fake secret store and settings in
// memory: the two-step code, the jurisdiction, Betfair's refusals, the sign-in run and the
// remembered user name.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <QNetworkAccessManager>

#include "../../services/ServiceFakes.h"
#include "../SettingsStub.h"
#include "app/AppLifecycle.h"
#include "app/windows/connection/BetfairViewModel.h"
#include "base/Error.h"
#include "base/Logger.h"
#include "base/async/Clock.h"
#include "betfair/net/BetfairRun.h"
#include "betfair/stock/BetfairStock.h"
#include "common/TestSupport.h"
#include "fakes/FakeHttpServer.h"
#include "fakes/FakeSecretStore.h"
#include "fakes/FakeStock.h"

using namespace Qt::StringLiterals;

namespace vexlane {
namespace {

using fakes::FakeCall;
using fakes::FakeHttpRequest;
using fakes::FakeHttpResponse;
using fakes::FakeHttpServer;
using fakes::FakeSecretStore;
using fakes::FakeStock;

/// Keeps every toast as "title | body".
class ToastLog final : public INotificationShow {
public:
    void show(NotificationType, const QString& title, const QString& message) override
    {
        // The type is dropped, so tests tell toasts apart by their text alone.
        shown << title + u" | "_s + message;
    }
    QStringList shown;
};

/// The card with its sign-in runs made by the test.
class TestCard final : public BetfairViewModel {
public:
    using BetfairViewModel::BetfairViewModel;
    // Left empty, the card makes its run the normal way; a test sets it to supply a run that talks
    // to its own server.
    std::function<std::shared_ptr<BetfairRun>()> makeRun;
    int runsMade = 0;

protected:
    std::shared_ptr<BetfairRun> newRun() override
    {
        // Counted before the choice, so runs from either source are included.
        ++runsMade;
        return makeRun ? makeRun() : BetfairViewModel::newRun();
    }
};

// The tests named  run the card through the shared login road of the card base (log
// in, verify, remember, forget, session closed); they are switched on with that road.
class BetfairViewModelTest : public ::testing::Test {
protected:
    BetfairViewModelTest()
        : telemetry(journal), automation(journal),
          session(
              telemetry, automation, {},
              StockFactory([this](StockType kind) -> std::shared_ptr<BetStock> {
                  // A test's own maker replaces the fake completely: prepare is not called and
                  // nothing is added to made.
                  if (makeStock)
                      return makeStock(kind);
                  auto stock = std::make_shared<StockAdapter<FakeStock>>(kind);
                  // This balance is what the verified log line later shows as "balance=12.50 GBP".
                  stock->balances = {StockBalance{u"GBP"_s, test::dec("12.5"), test::dec("12.5")}};
                  // Read anew for each stock, so a test can change prepare between two attempts on
                  // the same card.
                  if (prepare)
                      prepare(*stock);
                  made.push_back(stock);
                  return stock;
              }))
    {
        // The installed pointer refers to a member of this fixture, so the destructor has to
        // withdraw it before that member is gone. The lifecycle is set ready before a test opens
        // its first card.
        AppLifecycle::install(&lifecycle);
        lifecycle.setReady();
    }
    ~BetfairViewModelTest() override
    {
        // Cards go first, while the lifecycle is still installed and the session, store and
        // settings they refer to still exist.
        cards.clear();
        AppLifecycle::install(nullptr);
        FakeClock::settle();
    }

    /// A card opened over the fixture's store and settings.
    TestCard& open()
    {
        // The vector holds pointers, so a returned reference stays valid when a later open() makes
        // the vector grow. It ends when cards is cleared.
        cards.push_back(std::make_unique<TestCard>(
            session, store, settings, Logger(u"Vexlane.App.BetfairViewModel"_s), &toasts));
        TestCard& card = *cards.back();
        card.setMainWindowStarter([this]() { ++mainWindows; });
        // The result of the wait is not checked here; a card that fails to open shows up in the
        // test's own expectations.
        test::spinUntil([&]() { return card.isOpened() && !card.isLoading(); }, 2000);
        return card;
    }

    /// Runs Login as the button does and waits until it has ended.
    void login(TestCard& card)
    {
        // A fatal assertion leaves just this helper, and the calling test carries on. One failure
        // here can therefore bring further ones after it.
        ASSERT_TRUE(card.loginCommand()->canExecute());
        card.loginCommand()->execute();
        ASSERT_TRUE(test::spinUntil([&]() { return !card.loginCommand()->isRunning(); }));
    }

    /// Fills user name and password.
    static void type(TestCard& card, const QString& user, const QString& password)
    {
        card.setUsername(user);
        card.setPassword(password);
    }

    bool logged(const QString& line) const { return logs->contains(line); }

    // Declared first, so capturing starts before the other members are built and ends after they
    // are destroyed.
    ScopedLogCapture logs{LogLevel::Debug};
    QStringList journal;
    test::JournalTelemetry telemetry;
    test::JournalAutomation automation;
    // Adjusts the fake stock before the session receives it, for example to make its login fail or
    // hang.
    std::function<void(FakeStock&)> prepare;
    std::function<std::shared_ptr<BetStock>(StockType)> makeStock;
    // Shared ownership keeps the fakes readable after the session has let go of them. New ones are
    // added at the end, so back() is the latest attempt.
    std::vector<std::shared_ptr<FakeStock>> made;
    StockSession session;
    AppLifecycle lifecycle{AppLifecycle::Host{}};
    FakeSecretStore store;
    test::SettingsStub settings;
    ToastLog toasts;
    int mainWindows = 0;
    // Declared last and so destroyed first, because the cards refer to the session, store,
    // settings and toasts above.
    std::vector<std::unique_ptr<TestCard>> cards;
};

TEST_F(BetfairViewModelTest, TheCodesDigitsFollowTheTrimmedPasswordAndTheBoxEmpties)
{
    TestCard& card = open();
    type(card, u"  ann  "_s, u" secret "_s);
    card.setNeedsCode(true);
    card.setCode(u"12 34-5"_s);
    // "12 34-5" holds five digits, one short, and since a code is needed that alone blocks the
    // login.
    EXPECT_FALSE(card.codeReady());
    EXPECT_FALSE(card.loginCommand()->canExecute());
    card.setCode(u"12 34-56"_s);
    EXPECT_TRUE(card.codeReady());
    login(card);

    ASSERT_EQ(made.size(), 1u);
    // Both fields are trimmed before they are joined: " secret " and "12 34-56" become
    // "secret123456". The third value is the jurisdiction's name, here the default.
    EXPECT_EQ(made[0]->credentials, (QStringList{u"ann"_s, u"secret123456"_s, u"Global"_s}));
    EXPECT_EQ(card.code(), QString());
    EXPECT_FALSE(card.needsCode());
    EXPECT_FALSE(card.codeBad());
    EXPECT_TRUE(card.verified());
    // The successful login starts the main window, and does so once.
    EXPECT_EQ(mainWindows, 1);
}

TEST_F(BetfairViewModelTest, TheJurisdictionIsClampedOnReadAndSavedOnlyWhenPicked)
{
    const std::pair<qint32, int> cases[] = {{9, 5}, {-1, 0}, {3, 3}};
    for (const auto& [stored, index] : cases) {
        SCOPED_TRACE(stored);
        // Set before open(), because the card takes its jurisdiction from the settings when it is
        // made or opened.
        settings.record.betfairJurisdiction = stored;
        settings.saves = 0;
        TestCard& card = open();
        EXPECT_EQ(card.jurisdiction(), index);
        EXPECT_EQ(card.jurisdictions().size(), 6);
        // The card shows the clamped index but leaves the stored number alone: 9 is shown as 5 and
        // stays 9 in the settings.
        EXPECT_EQ(settings.record.betfairJurisdiction, stored);
        EXPECT_EQ(settings.saves, 0);
    }
    TestCard& card = open();
    // The last round left 3 in the settings, so 2 is a real change and is saved.
    card.setJurisdiction(2);
    EXPECT_EQ(settings.record.betfairJurisdiction, 2);
    EXPECT_EQ(settings.saves, 1);
    // Picking the same entry again changes nothing, so there is no second save.
    card.setJurisdiction(2);
    EXPECT_EQ(settings.saves, 1);
}

TEST_F(BetfairViewModelTest, TheJurisdictionsNameIsSentAndAPickResetsTheCard)
{
    const std::pair<qint32, const char*> cases[] = {{9, "Sweden"}, {-1, "Global"}, {3, "Spain"}};
    for (const auto& [stored, sent] : cases) {
        SCOPED_TRACE(stored);
        // Emptied so that made[0] is the stock of this round.
        made.clear();
        settings.record.betfairJurisdiction = stored;
        TestCard& card = open();
        type(card, u"ann"_s, u"pw"_s);
        login(card);
        ASSERT_EQ(made.size(), 1u);
        // The clamped index picks the name that is sent: 9 becomes 5, which is Sweden, and -1
        // becomes 0, which is Global. If the third value were absent, value(2) would give an empty
        // string and the check would fail without a crash.
        EXPECT_EQ(made[0]->credentials.value(2), QString::fromUtf8(sent));
    }

    // A pick resets a card that is not verified.
    prepare = [](FakeStock& s) { s.loginResult = false; };
    TestCard& card = open();
    type(card, u"ann"_s, u"pw"_s);
    login(card);
    // Here the adapter answers false instead of throwing, and the card marks the login details as
    // bad. Without that mark the check after the pick would prove nothing.
    ASSERT_TRUE(card.keyBad());
    // The card opened on 3, so 4 is a change and triggers the reset.
    card.setJurisdiction(4);
    EXPECT_FALSE(card.keyBad());
}

TEST_F(BetfairViewModelTest, CodeAndFieldsDecideWhetherLoginMayRun)
{
    struct Case {
        const char* name;
        const char* user;
        const char* password;
        bool needsCode;
        const char* code;
        bool canLogin;
        bool valid;
        bool awaiting;
    };
    // The columns differ on purpose. Five digits with complete fields are valid, since validate()
    // looks at user name and password, yet the login may not run. A code that is not needed is
    // ignored, as "12" shows. Awaiting input holds for a blank password and wherever a code is
    // needed, even a complete one, but not for a blank user name alone.
    const Case cases[] = {
        {"Complete", "ann", "pw", false, "", true, true, false},
        {"BlankUser", " ", "pw", false, "", false, false, false},
        {"BlankPassword", "ann", "  ", false, "", false, false, true},
        {"CodeNotNeededAndIgnored", "ann", "pw", false, "12", true, true, false},
        {"CodeNeededFiveDigits", "ann", "pw", true, "12345", false, true, true},
        {"CodeNeededSixDigits", "ann", "pw", true, "123-456", true, true, true},
        {"CodeNeededBlankFields", "", "", true, "123456", false, false, true},
    };
    // One card serves all rows. Each row sets all four inputs again, so nothing typed for the
    // previous row is left.
    TestCard& card = open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        type(card, QString::fromUtf8(c.user), QString::fromUtf8(c.password));
        card.setNeedsCode(c.needsCode);
        card.setCode(QString::fromUtf8(c.code));
        EXPECT_EQ(card.canLogin(), c.canLogin);
        EXPECT_EQ(card.validate(),
                  c.valid ? std::nullopt
                          : std::optional<QString>(u"Enter your username and password."_s));
        EXPECT_EQ(card.awaitingInput(), c.awaiting);
    }
}

TEST_F(BetfairViewModelTest, LoginMayRunWhenVerifiedUnlessBusyOrACodeIsIncomplete)
{
    // Remembered, so emptying the fields keeps the verification.
    store.entries[u"Betfair-user"_s] = u"ann"_s;
    TestCard& stored = open();
    // The user name comes from the store, so the password is all that has to be typed.
    stored.setPassword(u"pw"_s);
    login(stored);
    ASSERT_TRUE(stored.verified());
    stored.setPassword(QString());
    // A verified card may log in with an empty password box, though an unverified one may not.
    EXPECT_TRUE(stored.canLogin());
    EXPECT_TRUE(stored.loginCommand()->canExecute());
    stored.setNeedsCode(true);
    stored.setCode(u"1"_s);
    // An incomplete code outweighs the verification: "1" is one digit where six are needed.
    EXPECT_FALSE(stored.canLogin());
    EXPECT_FALSE(stored.loginCommand()->canExecute());
    // The next card has to open without a remembered name, so that its user name box can be filled
    // in.
    store.entries.clear();

    // Busy: never, until the attempt has ended.
    TestCard& card = open();
    type(card, u"ann"_s, u"pw"_s);
    // The login is held inside the adapter, which keeps the card busy for as long as the checks
    // need.
    prepare = [](FakeStock& s) { s.hold(FakeCall::Login); };
    card.loginCommand()->execute();
    // The first card's stock may still be last in made, but it has no held call. The wait
    // therefore ends when the new stock has been asked to log in.
    ASSERT_TRUE(test::spinUntil(
        [&]() { return !made.empty() && made.back()->heldCount(FakeCall::Login) == 1; }));
    EXPECT_TRUE(card.isLoading());
    EXPECT_FALSE(card.canLogin());
    // Letting the held call go lets the attempt end, after which the card may log in again.
    made.back()->release(FakeCall::Login);
    ASSERT_TRUE(test::spinUntil([&]() { return !card.loginCommand()->isRunning(); }));
    EXPECT_TRUE(card.verified());
    EXPECT_TRUE(card.canLogin());
}

TEST_F(BetfairViewModelTest, BetfairsRefusalsTable)
{
    // One attempt: what is typed, how the adapter answers, and the state the card must be in
    // afterwards.
    struct Step {
        const char* code;  // typed before the attempt
        const char* error; // what the adapter throws; null: it logs in
        bool needsCode;
        bool codeBad;
        const char* password; // after the attempt
        const char* toast;    // null: none
        const char* info;     // a log line the attempt writes; null: none checked
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
    };
    // The same answer means two things. STRONG_AUTH_CODE_REQUIRED after an empty code is a
    // request, so only needsCode is set; after "654321" it means that code was wrong, so codeBad
    // is set too. A success clears both. A wrong password empties the password box, while another
    // refusal such as a locked account keeps it.
    const Case cases[] = {
        {"CodeRequestedThenWrongCode",
         {{"", "Betfair: STRONG_AUTH_CODE_REQUIRED", true, false, "pw", nullptr,
           "Betfair asked for a 2-step code (code given=False)"},
          {"654321", "Betfair: STRONG_AUTH_CODE_REQUIRED", true, true, "pw", nullptr,
           "Betfair asked for a 2-step code (code given=True)"},
          {"111222", nullptr, false, false, "pw", nullptr,
           "Betfair verified: wallet=fake-account balance=12.50 GBP"}}},
        {"MultiFactor",
         {{"", "Betfair: MULTI_FACTOR_AUTHENTICATION_REQUIRED", true, false, "pw", nullptr,
           "Betfair waits for more input before logging in"}}},
        {"CodeFail",
         {{"", "Betfair: STRONG_AUTH_CODE_REQUIRED", true, false, "pw", nullptr, nullptr},
          {"123456", "Betfair: STRONG_CODE_FAIL", true, true, "pw", nullptr,
           "Betfair refused the 2-step code"}}},
        {"WrongPassword",
         {{"", "Betfair: INVALID_USERNAME_OR_PASSWORD", false, false, "",
           "Could not log in | Betfair: INVALID_USERNAME_OR_PASSWORD", "Betfair login refused"}}},
        {"OtherRefusal",
         {{"", "Betfair: ACCOUNT_NOW_LOCKED", false, false, "pw",
           "Could not log in | Betfair: ACCOUNT_NOW_LOCKED", nullptr}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a new card, but its steps share it. The code request of step one is still
        // open in step two, and the password is not typed again, so it has to survive.
        TestCard& card = open();
        type(card, u"ann"_s, u"pw"_s);
        for (const Step& s : c.steps) {
            SCOPED_TRACE(s.code);
            // Toasts and log are emptied before each attempt, so the checks below see what this
            // step alone produced.
            toasts.shown.clear();
            logs.sink().clear();
            // The step is captured by reference, which holds because login() waits for the attempt
            // to end before the loop moves on. Do not start a login with this prepare after the
            // loop.
            prepare = [&s](FakeStock& stock) {
                if (s.error)
                    stock.failWith(FakeCall::Login, QString::fromUtf8(s.error));
            };
            card.setCode(QString::fromUtf8(s.code));
            login(card);
            EXPECT_EQ(card.needsCode(), s.needsCode);
            EXPECT_EQ(card.codeBad(), s.codeBad);
            // A code is used up by the attempt, whether it succeeded or failed.
            EXPECT_EQ(card.code(), QString());
            EXPECT_EQ(card.password(), QString::fromUtf8(s.password));
            EXPECT_EQ(toasts.shown,
                      s.toast ? QStringList{QString::fromUtf8(s.toast)} : QStringList());
            // In this table the refusals that raise a toast are the same ones that mark the login
            // details as bad, so the toast column serves for both.
            EXPECT_EQ(card.keyBad(), s.toast != nullptr);
            if (s.info) {
                // The captured messages are printed on failure, since a missing line says little
                // by itself.
                EXPECT_TRUE(logged(QString::fromUtf8(s.info)))
                    << logs.sink().messages().join(u'\n').toStdString();
            }
        }
    }
}

TEST_F(BetfairViewModelTest, OneRunServesEveryAttemptUntilTheSessionCloses)
{
    FakeHttpServer server;
    QNetworkAccessManager http;
    // Two answers wait in line: the first run to start gets id 42, the next one 43.
    server.enqueue(u"POST"_s, u"/api/v1/run/start"_s, FakeHttpResponse::json(R"({"runId":42})"));
    server.enqueue(u"POST"_s, u"/api/v1/run/start"_s, FakeHttpResponse::json(R"({"runId":43})"));
    server.on(u"POST"_s, u"/api/v1/run/step"_s,
              [](const FakeHttpRequest&) { return FakeHttpResponse::json("{}"); });
    // Collects the bodies of the step posts in the order they arrived and leaves out the start
    // requests.
    auto steps = [&]() {
        QList<QByteArray> out;
        for (const FakeHttpRequest& r : server.requests())
            if (r.path == u"/api/v1/run/step"_s)
                out << r.body;
        return out;
    };

    // A real Betfair adapter without an application key: it refuses the login at once,
    // after the hook has handed it the run.
    std::vector<std::shared_ptr<BetfairStock>> adapters;
    // The makers capture this test's locals by reference, so no login may start once the test has
    // returned.
    makeStock = [&](StockType) -> std::shared_ptr<BetStock> {
        BetfairStockOptions options;
        options.applicationKey = QString();
        adapters.push_back(std::make_shared<StockAdapter<BetfairStock>>(options));
        return adapters.back();
    };

    TestCard& card = open();
    card.makeRun = [&]() {
        auto client = std::make_shared<BetfairTelemetryClient>(
            &http, server.baseUrl().toString() + u"api/v1/"_s, Logger(u"Stock"_s));
        return std::make_shared<BetfairRun>(
            client, RunStart{u"abcd1234"_s, 10600, {}, u"Vexlane"_s}, Logger(u"Stock"_s));
    };
    // Opening the card makes no run; the first login does.
    EXPECT_EQ(card.currentRun(), nullptr);
    type(card, u"ann"_s, u"pw"_s);
    login(card);
    const std::shared_ptr<BetfairRun> first = card.currentRun();
    ASSERT_NE(first, nullptr);
    ASSERT_EQ(adapters.size(), 1u);
    // The adapter must hold the card's own run, not an equal one, so the pointers are compared.
    EXPECT_EQ(adapters[0]->run(), first);
    EXPECT_EQ(toasts.shown,
              QStringList{u"Could not log in | This build cannot log in to Betfair: it was made "
                          u"without the exchange's application key."_s});
    EXPECT_FALSE(card.keyBad()) << "the build, not the password, is at fault";

    // This adapter refuses before it could ask for a code, so the test sets the request itself.
    card.setNeedsCode(true);
    card.setCode(u"123456"_s);
    login(card);
    // The second attempt has a new adapter but keeps the run, and runsMade stays at 1.
    EXPECT_EQ(card.currentRun(), first);
    ASSERT_EQ(adapters.size(), 2u);
    EXPECT_EQ(adapters[1]->run(), first);
    EXPECT_EQ(card.runsMade, 1);
    // The posts travel in the background, so both steps have to arrive before their bodies are
    // compared.
    ASSERT_TRUE(test::spinUntil([&]() { return steps().size() >= 2; }));
    // Both steps carry the id 42 from the first start answer. The reason tells the attempts apart:
    // null without a code, "2fa" with one.
    EXPECT_EQ(steps().value(0), R"({"runId":42,"stage":"SignInAttempted","reason":null})");
    EXPECT_EQ(steps().value(1), R"({"runId":42,"stage":"SignInAttempted","reason":"2fa"})");

    // Going back drops the run; the typed user name stays and the next login opens a new one.
    session.close();
    EXPECT_EQ(card.currentRun(), nullptr);
    EXPECT_EQ(card.username(), u"ann"_s);
    card.setCode(u"654321"_s);
    login(card);
    ASSERT_NE(card.currentRun(), nullptr);
    EXPECT_NE(card.currentRun(), first);
    EXPECT_EQ(card.runsMade, 2);
    // Five is the sum of two starts, one for each run, and three sign-in steps, one for each
    // login.
    EXPECT_TRUE(test::spinUntil([&]() { return server.requests().size() >= 5; }));

    // The runs post through this test's network manager: end them while it exists.
    cards.clear();
    // The adapters hold the runs as well, so clearing the cards is not enough. The reference card
    // is already dead at this point.
    adapters.clear();
    FakeClock::settle();
    // The condition cannot become true, so the wait runs to its limit and gives outstanding work
    // time to finish.
    test::spinUntil([] { return false; }, 20);
}

TEST_F(BetfairViewModelTest, TheRememberedUserNameIsUsedAndTheOldPasswordEntryDropped)
{
    // No user name stored: the old password entry goes all the same.
    store.entries[u"Betfair-password"_s] = u"old"_s;
    TestCard& plain = open();
    EXPECT_FALSE(plain.isStored());
    EXPECT_FALSE(store.entries.contains(u"Betfair-password"_s));
    EXPECT_TRUE(store.calls.contains(u"delete Betfair-password"_s));

    // Stored: the box shows the stored name, the login uses it, typing keeps verified.
    store.entries[u"Betfair-user"_s] = u"stored-ann"_s;
    store.entries[u"Betfair-password"_s] = u"old"_s;
    TestCard& card = open();
    EXPECT_TRUE(card.isStored());
    // With a remembered name the card does not let it be edited; Forget has to come first.
    EXPECT_FALSE(card.canEdit());
    EXPECT_EQ(card.username(), u"stored-ann"_s);
    EXPECT_EQ(card.password(), QString());
    EXPECT_FALSE(store.entries.contains(u"Betfair-password"_s));
    // Typed text does not replace the stored name: the login below still sends "stored-ann".
    card.setUsername(u"typed"_s);
    card.setPassword(u"pw"_s);
    login(card);
    ASSERT_FALSE(made.empty());
    EXPECT_EQ(made.back()->credentials.value(0), u"stored-ann"_s);
    ASSERT_TRUE(card.verified());
    card.setPassword(u"pw2"_s);
    // For a stored card, a changed password does not undo the verification.
    EXPECT_TRUE(card.verified());

    // Forget deletes both entries and empties every field.
    card.setNeedsCode(true);
    card.forgetCommand()->execute();
    // Forget is waited for here; the entries and fields are checked once the card no longer counts
    // as stored.
    ASSERT_TRUE(test::spinUntil([&]() { return !card.isStored(); }));
    EXPECT_FALSE(store.entries.contains(u"Betfair-user"_s));
    EXPECT_EQ(card.username(), QString());
    EXPECT_EQ(card.password(), QString());
    EXPECT_FALSE(card.needsCode());
}

TEST_F(BetfairViewModelTest, RememberKeepsTheTrimmedUserNameNeverThePassword)
{
    TestCard& card = open();
    type(card, u"  ann  "_s, u"pw"_s);
    card.setRemember(true);
    login(card);
    ASSERT_TRUE(card.verified());
    // The whole map is compared, so the password cannot have been kept under any other entry. The
    // name is saved as "ann", without the blanks typed around it.
    EXPECT_EQ(store.entries, (QMap<QString, QString>{{u"Betfair-user"_s, u"ann"_s}}));
    EXPECT_TRUE(card.isStored());
}

TEST_F(BetfairViewModelTest, WithoutAUsableStoreNothingIsDeletedOrKept)
{
    // This store reports itself as unusable. The old entry is there to show that the card leaves
    // it alone, unlike with a working store.
    FakeSecretStore none(false);
    none.entries[u"Betfair-password"_s] = u"old"_s;
    // Built by hand because open() uses the fixture's store. Being declared after none, the card
    // is destroyed before the store it refers to.
    auto card = std::make_unique<TestCard>(session, none, settings,
                                           Logger(u"Vexlane.App.BetfairViewModel"_s), &toasts);
    ASSERT_TRUE(test::spinUntil([&]() { return card->isOpened(); }));
    EXPECT_TRUE(none.entries.contains(u"Betfair-password"_s));
    EXPECT_FALSE(none.calls.contains(u"delete Betfair-password"_s));
    EXPECT_FALSE(card->canRemember());
}

} // namespace
} // namespace vexlane
