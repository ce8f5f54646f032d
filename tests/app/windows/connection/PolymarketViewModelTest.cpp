// The Polymarket card: the key rule, the typed-key reaction on a fake clock, and a stored
// key that verifies on opening and after every close of the session.
#include <gtest/gtest.h>

#include <functional>

#include <QCoreApplication>

#include "CardFixture.h"
#include "app/windows/connection/PolymarketViewModel.h"
#include "base/Error.h"
#include "base/async/Clock.h"

using namespace Qt::StringLiterals;

namespace vexlane {
namespace {

const QString kPolymarketLogger = u"Test.Polymarket"_s;
// Sixty-four digits, the bare length the key rule accepts; the cases below cut, extend or damage
// this one text, so each differs from a good key in a single respect.
const QString kPolymarketHex64 =
    u"0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef"_s;
const QString kPaste = u"Paste the signer private key."_s;
// The answer to a text of the wrong length and to one with a wrong character alike. It is also the
// second half of the complaint toast.
const QString kLength = u"Expected 64 hex characters."_s;

// The card gets a pointer to the fixture's clock, so the pause before a complaint passes only when
// a test calls advance(). The tests hold their cards in locals, which are gone before the fixture
// and its clock are destroyed.
class PolymarketViewModelTest : public test::CardFixture {
protected:
    // A complaint cancelled with its card resumes on the event loop: before the clock goes.
    ~PolymarketViewModelTest() override { FakeClock::settle(); }

    // Returns only once the card reports itself opened, so a test starts from a settled state. A
    // null toastHost is passed straight on to the card. The wait is checked with EXPECT_TRUE
    // because the ASSERT macros cannot be used in a function that returns a value.
    std::unique_ptr<PolymarketViewModel> open(INotificationShow* toastHost)
    {
        auto card = std::make_unique<PolymarketViewModel>(
            session, store, settings, Logger(kPolymarketLogger), toastHost, &clock);
        EXPECT_TRUE(test::spinUntil([&]() { return card->isOpened(); }));
        return card;
    }
    std::unique_ptr<PolymarketViewModel> open() { return open(&host); }

    FakeClock clock;
};

TEST_F(PolymarketViewModelTest, KeyRule)
{
    struct Case {
        const char* name;
        QString key;
        // No value means that the key is accepted; otherwise the exact text the card gives as its
        // reason.
        std::optional<QString> expected;
    };
    // Blanks around the key are dropped, one 0x or 0X is taken off, and exactly 64 hex digits must
    // remain. Several bad cases have the right length on purpose: InnerSpace is 32 + 1 + 31 = 64
    // characters, and DoublePrefix is 4 + 62 = 66, of which 64 remain after one prefix but still
    // hold an x. The Arabic-Indic characters are digits to Unicode, so a test with QChar::isDigit
    // would let them through.
    const Case cases[] = {
        {"Plain", kPolymarketHex64, std::nullopt},
        {"PrefixAndBlanks", u"  0x"_s + kPolymarketHex64 + u" \t"_s, std::nullopt},
        {"UpperCase", kPolymarketHex64.toUpper(), std::nullopt},
        {"UpperPrefix", u"0X"_s + kPolymarketHex64, std::nullopt},
        {"PrefixAlone", u"0x"_s, kLength},
        {"63Digits", kPolymarketHex64.left(63), kLength},
        {"65Digits", kPolymarketHex64 + u"a"_s, kLength},
        {"NonHexLetter", kPolymarketHex64.left(63) + u"g"_s, kLength},
        {"InnerSpace", kPolymarketHex64.left(32) + u' ' + kPolymarketHex64.mid(33), kLength},
        {"DoublePrefix", u"0x0x"_s + kPolymarketHex64.mid(2), kLength},
        {"ArabicIndicDigits", QString(64, QChar(0x0663)), kLength},
        {"Empty", QString(), kPaste},
        {"Blank", u"   "_s, kPaste},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A stored entry would make the card open on its mask and closed to editing, so each case
        // starts with an empty store.
        store.entries.clear();
        std::unique_ptr<PolymarketViewModel> card = open();
        card->setSignerKey(c.key);
        EXPECT_EQ(card->validate(), c.expected);
    }
}

TEST_F(PolymarketViewModelTest, AWellFormedKeyVerifiesAtOnceWithItsPrefixKept)
{
    std::unique_ptr<PolymarketViewModel> card = open();
    card->setSignerKey(u"  0x"_s + kPolymarketHex64 + u"  "_s);
    EXPECT_TRUE(test::spinUntil([&]() { return card->verified(); }));
    ASSERT_EQ(made.size(), 1u);
    // A login carries three texts, and this card puts its key in the middle one. The outer blanks
    // are gone while the 0x stays, although the rule ignores the prefix when it counts digits.
    EXPECT_EQ(made[0]->credentials,
              (QStringList{QString(), u"0x"_s + kPolymarketHex64, QString()}));
    // Twice the pause goes by, so a complaint left pending by the typing would have come up by
    // now.
    clock.advance(PolymarketViewModel::kComplainAfterMs * 2);
    EXPECT_TRUE(host.toasts.isEmpty());
    EXPECT_EQ(card->walletKind(), u"Safe Wallet"_s);
    EXPECT_EQ(card->balanceText(), u"12.50 pUSD"_s);
}

TEST_F(PolymarketViewModelTest, AnIllFormedKeyIsComplainedAboutOnceAfterThePause)
{
    std::unique_ptr<PolymarketViewModel> card = open();
    QString typed;
    // Eight characters at 300 ms each take 2400 ms, far longer than the pause. No complaint comes
    // meanwhile because each change of the text starts the pause anew.
    for (QChar c : u"0xabc123"_s) {
        typed += c;
        card->setSignerKey(typed);
        clock.advance(300);
    }
    EXPECT_TRUE(host.toasts.isEmpty());
    EXPECT_FALSE(card->keyBad());
    // The last character already lies 300 ms back, so this makes 699 ms, one short of the limit.
    clock.advance(399);
    EXPECT_TRUE(host.toasts.isEmpty());
    // The 700th millisecond since the last character brings the mark and the toast together.
    clock.advance(1);
    EXPECT_TRUE(card->keyBad());
    // Comparing the whole list also proves that there was one toast, though all eight texts on the
    // way were ill-formed. A toast is recorded as its title and text with a bar between.
    EXPECT_EQ(host.toasts, QStringList{u"Not a private key | "_s + kLength});
    EXPECT_TRUE(made.empty());
    // The typed text is in no log line.
    for (const LogRecord& r : capture.sink().records())
        EXPECT_FALSE(r.message.contains(u"abc123"_s)) << r.message.toStdString();
}

TEST_F(PolymarketViewModelTest, AKeyClearedOrCompletedInTimeIsNeverComplainedAbout)
{
    std::unique_ptr<PolymarketViewModel> card = open();
    card->setSignerKey(u"0x12"_s);
    // 500 ms is inside the 700 ms pause, so the complaint about 0x12 is still waiting when the box
    // is emptied.
    clock.advance(500);
    card->setSignerKey(QString());
    clock.advance(2000);
    EXPECT_FALSE(card->keyBad());
    EXPECT_TRUE(host.toasts.isEmpty());

    // Sixty digits are four short, so a complaint starts waiting; the full key set 500 ms later
    // must cancel it and verify instead.
    card->setSignerKey(kPolymarketHex64.left(60));
    clock.advance(500);
    card->setSignerKey(kPolymarketHex64);
    clock.advance(2000);
    EXPECT_TRUE(card->verified());
    EXPECT_FALSE(card->keyBad());
    EXPECT_TRUE(host.toasts.isEmpty());
}

TEST_F(PolymarketViewModelTest, WithoutAToastHostTheComplaintStillMarksTheKey)
{
    // The mark on the key must not depend on the toast: with no host to show one, the complaint
    // still has to finish without using the null pointer.
    std::unique_ptr<PolymarketViewModel> card = open(nullptr);
    card->setSignerKey(u"not a key"_s);
    clock.advance(PolymarketViewModel::kComplainAfterMs);
    EXPECT_TRUE(card->keyBad());
}

TEST_F(PolymarketViewModelTest, TypingResetsTheVerification)
{
    std::unique_ptr<PolymarketViewModel> card = open();
    card->setSignerKey(kPolymarketHex64);
    ASSERT_TRUE(test::spinUntil([&]() { return card->verified(); }));
    // One more digit makes 65, which is ill-formed. A verification holds for the exact text that
    // was sent, so the marks and the wallet go at once and Login has nothing left to accept.
    card->setSignerKey(kPolymarketHex64 + u"0"_s);
    EXPECT_FALSE(card->verified());
    EXPECT_FALSE(card->keyOk());
    EXPECT_TRUE(card->walletText().isEmpty());
    EXPECT_FALSE(card->loginCommand()->canExecute());
}

TEST_F(PolymarketViewModelTest, AFailedVerificationKeepsItsReasonAndLoginTriesTheSameKeyAgain)
{
    struct Case {
        const char* name;
        std::function<void(fakes::FakeStock&)> fail;
        QString toast;
        QString reason;
        // Tells the two failures apart: a refusal by the exchange marks the key as bad, while a
        // lost connection says nothing about the key and leaves it unmarked.
        bool keyBad;
    };
    const Case cases[] = {
        {"Refused", [](fakes::FakeStock& s) { s.loginResult = false; },
         u"Key rejected | Polymarket did not accept this key."_s,
         u"Key rejected. Polymarket did not accept this key."_s, true},
        {"Unreachable",
         [](fakes::FakeStock& s) {
             s.failWith(fakes::FakeCall::Login,
                        std::make_exception_ptr(HttpRequestException(
                            u"Polymarket login failed: Network error: Host not found"_s)));
         },
         u"Could not log in | Check your connection and try again."_s,
         u"Could not log in. Check your connection and try again."_s, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        host.toasts.clear();
        made.clear();
        mainWindows = 0;
        // Counts down over the adapters made in this case: the first one fails, and the one made
        // by the Login press finds 0 here and works.
        int failures = 1;
        prepare = [&](fakes::FakeStock& s) {
            if (failures-- > 0)
                c.fail(s);
        };
        std::unique_ptr<PolymarketViewModel> card = open();
        card->setMainWindowStarter([this]() { ++mainWindows; });
        card->setSignerKey(kPolymarketHex64);
        // The reason alone is not enough to wait for: the run must also have ended before the
        // Login button is looked at and pressed.
        ASSERT_TRUE(test::spinUntil(
            [&]() { return !card->failureText().isEmpty() && !card->isLoading(); }));
        EXPECT_EQ(card->keyBad(), c.keyBad);
        EXPECT_EQ(host.toasts, QStringList{c.toast});
        // The toast goes after a while; the card still says why, and Login is not greyed.
        EXPECT_EQ(card->failureText(), c.reason);
        EXPECT_FALSE(card->verified());
        EXPECT_TRUE(card->loginCommand()->canExecute());

        // The key has not been touched since the failure. The press runs the verification again
        // with the same text and goes on to the main window in one go.
        card->loginCommand()->execute();
        EXPECT_TRUE(test::spinUntil([&]() { return mainWindows == 1; }));
        ASSERT_EQ(made.size(), 2u);
        EXPECT_EQ(made[1]->credentials, (QStringList{QString(), kPolymarketHex64, QString()}));
        EXPECT_TRUE(card->verified());
        EXPECT_TRUE(card->failureText().isEmpty());
        // Still the toast of the first failure; the login that succeeded adds none.
        EXPECT_EQ(host.toasts.size(), 1);
        // The card has to go before the session closes. A live card with a well-formed key answers
        // a close with a new verification, which would make another adapter between two cases.
        card.reset();
        session.close();
    }
}

TEST_F(PolymarketViewModelTest, TypingClearsTheReasonOfAFailedVerification)
{
    prepare = [](fakes::FakeStock& s) { s.loginResult = false; };
    std::unique_ptr<PolymarketViewModel> card = open();
    card->setSignerKey(kPolymarketHex64);
    ASSERT_TRUE(test::spinUntil([&]() { return !card->failureText().isEmpty(); }));
    // Ten digits are ill-formed, so no new verification starts and Login is off. The key is
    // unmarked too: the fake clock is never moved here, so the complaint about the new text is
    // still waiting.
    card->setSignerKey(kPolymarketHex64.left(10));
    EXPECT_TRUE(card->failureText().isEmpty());
    EXPECT_FALSE(card->keyBad());
    EXPECT_FALSE(card->loginCommand()->canExecute());
}

TEST_F(PolymarketViewModelTest, AStoredKeyIsMaskedAndVerifiedOnOpeningAndAfterEveryClose)
{
    // An entry is named after the exchange and the card's own suffix, joined by a dash.
    store.entries = {{u"Polymarket-polymarket"_s, kPolymarketHex64}};
    std::unique_ptr<PolymarketViewModel> card = open();
    EXPECT_TRUE(card->isStored());
    // The mask has 24 bullets whatever is stored, so it does not give away that the key has 64
    // characters.
    EXPECT_EQ(card->signerKey(), QString(24, QChar(0x2022)));
    EXPECT_FALSE(card->canEdit());
    EXPECT_TRUE(test::spinUntil([&]() { return card->verified(); }));
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(made[0]->credentials.value(1), kPolymarketHex64); // from the store, never the mask
    EXPECT_TRUE(card->loginCommand()->canExecute());

    // Each close costs one more login: the opening made one adapter, the first close brings the
    // count to 2 and the second to 3. The count matters as much as the mark, since it shows that
    // the card logged in anew.
    for (int close = 1; close <= 2; ++close) {
        session.close();
        EXPECT_TRUE(test::spinUntil([&]() { return card->verified(); }));
        EXPECT_EQ(made.size(), size_t(close + 1));
    }
    EXPECT_TRUE(host.toasts.isEmpty());
}

TEST_F(PolymarketViewModelTest, ARememberedOpeningReadsTheStoreAtMostFourTimes)
{
    store.entries = {{u"Polymarket-polymarket"_s, kPolymarketHex64}};
    std::unique_ptr<PolymarketViewModel> card = open();
    card->setMainWindowStarter([this]() { ++mainWindows; });
    ASSERT_TRUE(test::spinUntil([&]() { return card->verified(); }));
    card->loginCommand()->execute();
    ASSERT_TRUE(test::spinUntil([&]() { return mainWindows == 1; }));
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(made[0]->credentials.value(1), kPolymarketHex64);
    // The limit covers the opening, the verification and the Login press together. On failure the
    // list of store calls is printed, which shows the step that reads too often.
    EXPECT_LE(store.reads(), 4) << store.calls.join(u", "_s).toStdString();
}

TEST_F(PolymarketViewModelTest, AfterACloseAWellFormedTypedKeyVerifiesAgainAnIllFormedOneDoesNot)
{
    std::unique_ptr<PolymarketViewModel> card = open();
    card->setSignerKey(kPolymarketHex64);
    ASSERT_TRUE(test::spinUntil([&]() { return card->verified(); }));
    session.close();
    EXPECT_TRUE(test::spinUntil([&]() { return card->verified(); }));
    EXPECT_EQ(made.size(), 2u);

    // The first card still holds a good key and would verify after the next close, hiding what the
    // second card does.
    card.reset();
    std::unique_ptr<PolymarketViewModel> other = open();
    other->setSignerKey(u"0x1"_s);
    made.clear();
    session.close();
    // Something that must not happen gives no condition to wait for, so the pending work is run
    // through before looking.
    FakeClock::settle();
    EXPECT_TRUE(made.empty());
}

TEST_F(PolymarketViewModelTest, ForgetEmptiesTheBoxWithoutAComplaint)
{
    store.entries = {{u"Polymarket-polymarket"_s, kPolymarketHex64}};
    std::unique_ptr<PolymarketViewModel> card = open();
    ASSERT_TRUE(test::spinUntil([&]() { return card->verified(); }));
    card->forgetCommand()->execute();
    EXPECT_TRUE(card->signerKey().isEmpty());
    EXPECT_FALSE(card->isStored());
    EXPECT_TRUE(card->canRemember());
    EXPECT_TRUE(card->canEdit());
    EXPECT_TRUE(store.entries.isEmpty());
    // Forgetting empties the box, and an empty box must not count as a badly typed key even long
    // after the pause.
    clock.advance(2000);
    EXPECT_TRUE(host.toasts.isEmpty());
    EXPECT_FALSE(card->keyBad());
}

TEST_F(PolymarketViewModelTest, RememberStoresTheTrimmedKeyAndShowsTheMask)
{
    std::unique_ptr<PolymarketViewModel> card = open();
    // Switched on before there is a key, so the storing has to come from the verification that the
    // typing below starts.
    card->setRemember(true);
    card->setSignerKey(u" 0x"_s + kPolymarketHex64 + u" "_s);
    ASSERT_TRUE(test::spinUntil([&]() { return card->verified(); }));
    EXPECT_TRUE(card->isStored());
    EXPECT_EQ(store.entries.value(u"Polymarket-polymarket"_s), u"0x"_s + kPolymarketHex64);
    EXPECT_EQ(card->signerKey(), QString(24, QChar(0x2022)));
    EXPECT_TRUE(card->verified()); // writing the mask kept the verification
}

} // namespace
} // namespace vexlane

namespace vexlane {
namespace {

// A key typed well-formed starts its verification; a Login press while it runs joins it:
// one login goes to the venue, one toast tells a failure, and an accepted key opens the
// main window once.
TEST_F(PolymarketViewModelTest, ALoginPressWhileTheTypedKeyVerifiesJoinsIt)
{
    for (const bool accepted : {true, false}) {
        SCOPED_TRACE(accepted ? "accepted" : "unreachable");
        host.toasts.clear();
        made.clear();
        mainWindows = 0;
        // Holding the login keeps the verification open for as long as the test wants. When it is
        // released, the second round throws the network error instead of accepting.
        prepare = [&](fakes::FakeStock& s) {
            s.hold(fakes::FakeCall::Login);
            if (!accepted)
                s.failWith(fakes::FakeCall::Login,
                           std::make_exception_ptr(HttpRequestException(
                               u"Polymarket login failed: Network error: Host not found"_s)));
        };
        std::unique_ptr<PolymarketViewModel> card = open();
        card->setMainWindowStarter([this]() { ++mainWindows; });
        card->setSignerKey(kPolymarketHex64);
        // One held call proves that the login has reached the adapter, so both presses below
        // surely fall into a running verification.
        ASSERT_TRUE(test::spinUntil(
            [&]() { return made.size() == 1 && made[0]->heldCount(fakes::FakeCall::Login) == 1; }));
        EXPECT_TRUE(card->loginCommand()->canExecute()) << "Login takes a press meanwhile";
        card->loginCommand()->execute();
        card->loginCommand()->execute(); // a second press while the first waits
        made[0]->release(fakes::FakeCall::Login);
        // Two things end separately, the verification and the Login command that joined it, and
        // the counts are final only after both.
        ASSERT_TRUE(test::spinUntil(
            [&]() { return !card->isLoading() && !card->loginCommand()->isRunning(); }));
        for (int i = 0; i < 20; ++i)
            QCoreApplication::processEvents(); // a second login would have started by now
        EXPECT_EQ(made.size(), 1u) << "one login at the venue";
        EXPECT_EQ(made[0]->calls(fakes::FakeCall::Login), 1);
        EXPECT_EQ(mainWindows, accepted ? 1 : 0);
        EXPECT_EQ(host.toasts.size(), accepted ? 0 : 1) << host.toasts.join(u'\n').toStdString();
        // As long as the card lives, closing the session would start a verification of its key, so
        // it goes first here too.
        card.reset();
        session.close();
    }
}

} // namespace
} // namespace vexlane
