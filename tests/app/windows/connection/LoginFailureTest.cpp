// Every login card tells the exchange's refusal of the credentials from a login that got no
// verdict on them (a network error, no answer, a build that cannot log in): only the refusal
// marks the fields, each failure keeps its reason on the card and its log line names the
// cause. The fakes fail as each exchange's adapter does.
#include <gtest/gtest.h>

#include <QSignalSpy>

#include <algorithm>
#include <exception>
#include <functional>
#include <memory>

#include "CardFixture.h"
#include "app/localization/Loc.h"
#include "app/windows/connection/BetDexViewModel.h"
#include "app/windows/connection/BetfairViewModel.h"
#include "app/windows/connection/PolymarketViewModel.h"
#include "base/Error.h"
#include "base/async/Clock.h"

using namespace Qt::StringLiterals;

namespace vexlane {
namespace {

using fakes::FakeCall;
using fakes::FakeStock;

// The cards get a logger of their own name, so lines() can pick out their lines from what the
// session or the store logs.
const QString kFailingCardLogger = u"Test.Card"_s;

// Gives a setup step that makes the login throw `error`. The exception_ptr keeps the exception's
// real type through the copies, and it is the type that the card's messages depend on.
std::function<void(FakeStock&)> throwing(std::exception_ptr error)
{
    return [error](FakeStock& s) { s.failWith(FakeCall::Login, error); };
}

// One way a login can fail at one exchange, with what the card must then show and log.
struct FailureCase {
    const char* name;
    StockType venue;
    std::function<void(FakeStock&)> fail;
    // True only where the exchange judged the credentials.
    bool keyBad;
    QString toast; // "title | body"
    QString line;  // the card's log line that tells the cause
};

class LoginFailureTest : public test::CardFixture {
protected:
    // Runs after the test's own cards are gone but while the clock and the base fixture are still
    // alive.
    ~LoginFailureTest() override { FakeClock::settle(); }

    /// A card of `venue` with well-formed credentials typed, verified once.
    std::unique_ptr<StockViewModel> verifyOnce(StockType venue)
    {
        // `made` must be empty on entry: the wait at the end asks for exactly one stock, so one
        // left from an earlier case would keep it from ever being met.
        std::unique_ptr<StockViewModel> card;
        // Each branch keeps the concrete type until the credentials are typed, because the setters
        // differ by card. Only then is the card moved into the common pointer.
        switch (venue) {
        case StockType::Betfair: {
            auto betfair = std::make_unique<BetfairViewModel>(session, store, settings,
                                                              Logger(kFailingCardLogger), &host);
            // The card opens asynchronously. Typing and logging in wait for it, so that the
            // opening cannot overwrite the fields.
            EXPECT_TRUE(test::spinUntil([&]() { return betfair->isOpened(); }));
            betfair->setUsername(u"ann"_s);
            betfair->setPassword(u"pw"_s);
            betfair->loginCommand()->execute();
            card = std::move(betfair);
            break;
        }
        case StockType::BetDex: {
            auto betDex = std::make_unique<BetDexViewModel>(session, store, settings,
                                                            Logger(kFailingCardLogger), &host);
            EXPECT_TRUE(test::spinUntil([&]() { return betDex->isOpened(); }));
            betDex->setAppId(u"app"_s);
            betDex->setWalletId(u"wallet"_s);
            betDex->setApiKey(u"key"_s);
            betDex->loginCommand()->execute();
            card = std::move(betDex);
            break;
        }
        // Takes in Polymarket, the one other venue the tables below use. This card has no login
        // command to run here: typing the key starts the check, so the stock must be prepared
        // before this point.
        default: {
            auto polymarket = std::make_unique<PolymarketViewModel>(
                session, store, settings, Logger(kFailingCardLogger), &host, &clock);
            EXPECT_TRUE(test::spinUntil([&]() { return polymarket->isOpened(); }));
            // A well-formed key verifies at once.
            polymarket->setSignerKey(
                u"0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef"_s);
            card = std::move(polymarket);
            break;
        }
        }
        card->setMainWindowStarter([this]() { ++mainWindows; });
        // Waits for the end of the attempt, not for its success, since most callers expect it to
        // fail.
        EXPECT_TRUE(test::spinUntil([&]() { return made.size() == 1 && !card->isLoading(); }));
        return card;
    }

    FakeClock clock;
};

TEST_F(LoginFailureTest, OnlyARefusalMarksTheFieldsAndEveryCardKeepsItsReason)
{
    // The title shared by the failures that come as exceptions. BetDex's refusal has a title of
    // its own.
    const QString failed = u"Could not log in | "_s;
    const QString checkConnection = failed + u"Check your connection and try again."_s;
    // The exception's type decides the outcome: InvalidOperationException is a refusal and shows
    // the exchange's text, HttpRequestException a network error, TimeoutException no answer in
    // time, and NotSupportedException a build that cannot log in. BetDex differs twice: it refuses
    // by returning false from the login, and its timed-out request arrives as an
    // HttpRequestException, so "BetDexNoAnswer" expects the network error's words.
    const FailureCase cases[] = {
        {"BetfairRefusal", StockType::Betfair,
         throwing(
             std::make_exception_ptr(InvalidOperationException(u"Betfair: ACCOUNT_NOW_LOCKED"_s))),
         true, failed + u"Betfair: ACCOUNT_NOW_LOCKED"_s, u"WARN Betfair login refused"_s},
        {"BetfairNetworkError", StockType::Betfair,
         throwing(std::make_exception_ptr(
             HttpRequestException(u"Betfair login failed: Network error: Connection refused"_s))),
         false, checkConnection, u"ERROR Login to Betfair failed: network error"_s},
        {"BetfairNoAnswer", StockType::Betfair,
         throwing(std::make_exception_ptr(
             TimeoutException(u"Betfair login got no answer: Request timed out"_s))),
         false, failed + u"Betfair did not answer in time. Check your connection and try again."_s,
         u"ERROR Login to Betfair failed: no answer in time"_s},
        {"BetfairBuildWithoutKey", StockType::Betfair,
         throwing(std::make_exception_ptr(
             NotSupportedException(u"Betfair: this build carries no application key."_s))),
         false,
         failed + u"This build cannot log in to Betfair: it was made without the exchange's "
                  u"application key."_s,
         u"ERROR Login to Betfair is not possible in this build"_s},
        {"PolymarketRefusal", StockType::Polymarket,
         throwing(std::make_exception_ptr(
             InvalidOperationException(u"Polymarket login failed: Could not derive api key!"_s))),
         true, failed + u"Polymarket login failed: Could not derive api key!"_s,
         u"WARN Polymarket login refused"_s},
        {"PolymarketNetworkError", StockType::Polymarket,
         throwing(std::make_exception_ptr(
             HttpRequestException(u"Polymarket login failed: Network error: Host not found"_s))),
         false, checkConnection, u"ERROR Login to Polymarket failed: network error"_s},
        {"PolymarketNoAnswer", StockType::Polymarket,
         throwing(std::make_exception_ptr(
             TimeoutException(u"Polymarket login got no answer: Request timed out"_s))),
         false,
         failed + u"Polymarket did not answer in time. Check your connection and try again."_s,
         u"ERROR Login to Polymarket failed: no answer in time"_s},
        {"BetDexRefusal", StockType::BetDex, [](FakeStock& s) { s.loginResult = false; }, true,
         u"Key rejected | BetDex did not accept this key."_s,
         u"WARN BetDex refused the key (stored=False)"_s},
        {"BetDexNetworkError", StockType::BetDex,
         throwing(std::make_exception_ptr(
             HttpRequestException(u"BetDEX login got no answer: Network error: Host not found"_s))),
         false, checkConnection, u"ERROR Login to BetDex failed: network error"_s},
        {"BetDexNoAnswer", StockType::BetDex,
         throwing(std::make_exception_ptr(
             HttpRequestException(u"BetDEX login got no answer: Request timed out"_s))),
         false, checkConnection, u"ERROR Login to BetDex failed: network error"_s},
    };
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.name);
        // All cases share one fixture. Without these resets the wait in verifyOnce() would fail,
        // and an earlier case's toast or log line could be taken for this one's.
        made.clear();
        host.toasts.clear();
        capture.sink().clear();
        // Set before verifyOnce(), because the stock is made and its login run inside that call.
        prepare = c.fail;
        std::unique_ptr<StockViewModel> card = verifyOnce(c.venue);
        EXPECT_EQ(card->keyBad(), c.keyBad);
        EXPECT_FALSE(card->keyOk());
        EXPECT_FALSE(card->verified());
        // The list is compared whole, so a failure told twice fails the case too.
        EXPECT_EQ(host.toasts, QStringList{c.toast});
        // The toast goes after a while; the card keeps its reason, in the toast's words.
        EXPECT_EQ(card->failureText(), QString(c.toast).replace(u" | "_s, u". "_s));
        const QStringList logged = lines(kFailingCardLogger);
        EXPECT_TRUE(logged.contains(c.line)) << logged.join(u'\n').toStdString();
        // No line blames the key for what was not the exchange's refusal.
        if (!c.keyBad) {
            // The search is limited to failures that are not refusals, since a refusal's own line
            // has this word. "BetfairNetworkError" is the strict case: its exception text ends in
            // "Connection refused", so a line that copied the text would fail here.
            for (const QString& line : logged)
                EXPECT_FALSE(line.contains(u"refused"_s)) << line.toStdString();
        }
        // The card goes before the session is closed, so that it does not react to the closing.
        card.reset();
        session.close();
    }
}

// After an accepted login, a balance read that got no answer throws, as every adapter's does
// (the adapters' contract suite holds them to it), and one answered with no balance is an
// empty list. Only the second is about the account, and only a card with a wallet sends the
// user to it.
TEST_F(LoginFailureTest, ABalanceReadWithoutAnAnswerIsToldAsTheConnectionNeverAsTheWallet)
{
    // `%1` takes the exchange's name. The wording puts the fault on the connection and says that
    // the login was accepted.
    const QString unread =
        u"Balance not read | %1 accepted the login, but the balance could not be read. Check "
        u"your connection and try again."_s;
    // Only for cards that have a wallet field. Betfair has none, so its empty answer gets a text
    // about the account.
    const QString noWalletBalance =
        u"No balance | %1 did not answer with a balance for this wallet, so the account could "
        u"not be confirmed. Check the wallet address and try again."_s;
    const struct {
        const char* name;
        StockType venue;
        QString failure; // the adapter's text of a read that got no answer; empty: answered empty
        QString toast;
    } cases[] = {
        {"BetfairNoAnswer", StockType::Betfair, u"Betfair: HTTP 502 BadGateway. No body"_s,
         unread.arg(u"Betfair"_s)},
        {"BetfairEmpty", StockType::Betfair, QString(),
         u"No balance | Betfair did not answer with a balance for this account, so the account "
         u"could not be confirmed. Try again in a moment."_s},
        {"BetDexNoAnswer", StockType::BetDex, u"Request timed out"_s, unread.arg(u"BetDex"_s)},
        {"BetDexEmpty", StockType::BetDex, QString(), noWalletBalance.arg(u"BetDex"_s)},
        {"PolymarketNoAnswer", StockType::Polymarket, u"HTTP 503 ServiceUnavailable. No body"_s,
         unread.arg(u"Polymarket"_s)},
        {"PolymarketEmpty", StockType::Polymarket, QString(), noWalletBalance.arg(u"Polymarket"_s)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        made.clear();
        host.toasts.clear();
        capture.sink().clear();
        // Leaves the fixture without balances, so a stock that is not told to fail answers with an
        // empty list.
        balances.clear();
        // A copy for the lambda to own, so that the function left in `prepare` does not depend on
        // the loop's variable.
        const QString failure = c.failure;
        // An empty text means no failure is planted: the read then succeeds with nothing in it,
        // which is the second kind of case.
        prepare = [failure](FakeStock& s) {
            if (!failure.isEmpty())
                s.failWith(FakeCall::Balances, failure);
        };
        std::unique_ptr<StockViewModel> card = verifyOnce(c.venue);
        // The login and the balance are judged apart. The key stays good in both kinds of case,
        // while the card as a whole is not verified because the balance is missing.
        EXPECT_TRUE(card->keyOk());
        EXPECT_FALSE(card->keyBad());
        EXPECT_FALSE(card->verified());
        EXPECT_TRUE(card->balanceBad());
        // A dash and not a zero, which would read as a real balance.
        EXPECT_EQ(card->balanceText(), u"—"_s);
        EXPECT_EQ(host.toasts, QStringList{c.toast});
        EXPECT_EQ(card->failureText(), QString(c.toast).replace(u" | "_s, u". "_s));
        const QStringList logged = lines(kFailingCardLogger);
        // The log line is asked for only where the read failed. The search fixes the start and the
        // end of the line and leaves the exchange's name between them free.
        if (!c.failure.isEmpty()) {
            EXPECT_TRUE(std::any_of(logged.cbegin(), logged.cend(), [](const QString& line) {
                return line.startsWith(u"WARN "_s) &&
                       line.endsWith(u" accepted the key but could not read the balance"_s);
            })) << logged.join(u'\n').toStdString();
        }
        card.reset();
        session.close();
    }
}

TEST_F(LoginFailureTest, TheKeptReasonFollowsTheLanguage)
{
    prepare = throwing(std::make_exception_ptr(
        TimeoutException(u"Polymarket login got no answer: Request timed out"_s)));
    std::unique_ptr<StockViewModel> card = verifyOnce(StockType::Polymarket);
    ASSERT_EQ(card->failureText(),
              u"Could not log in. Polymarket did not answer in time. Check your connection and "
              u"try again."_s);
    // Attached after the failure, so it counts only what the change of language causes.
    QSignalSpy changed(card.get(), &StockViewModel::failureTextChanged);
    Loc::instance().setLanguage(AppLanguage::Spanish);
    // Exactly one signal: with none the card on screen would keep the English text, and more would
    // mean needless updates.
    EXPECT_EQ(changed.count(), 1);
    // The whole text changes language, so the card must keep what went wrong and build the
    // sentence again, not store the finished English one.
    EXPECT_EQ(card->failureText(),
              u"No se pudo iniciar sesión. Polymarket no respondió a tiempo. Comprueba tu conexión "
              u"e inténtalo de nuevo."_s);
    Loc::instance().setLanguage(AppLanguage::English);
    // An exchange's own reason is kept as it came, in any language.
    card.reset();
    session.close();
    // Needed before the second verifyOnce(), which waits for exactly one made stock.
    made.clear();
    prepare = throwing(std::make_exception_ptr(
        InvalidOperationException(u"Polymarket login failed: Could not derive api key!"_s)));
    card = verifyOnce(StockType::Polymarket);
    Loc::instance().setLanguage(AppLanguage::Italian);
    // Only the lead-in is translated. The part after the full stop is the exchange's own text and
    // stays as it came.
    EXPECT_EQ(card->failureText(),
              u"Accesso non riuscito. Polymarket login failed: Could not derive api key!"_s);
    // The language belongs to the whole process, so English is put back for the tests that run
    // next.
    Loc::instance().setLanguage(AppLanguage::English);
}

} // namespace
} // namespace vexlane
