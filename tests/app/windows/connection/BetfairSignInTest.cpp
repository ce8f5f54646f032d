/*
 * Checks the rules the Betfair login form relies on: which characters of a two-step code count,
 * how a stored jurisdiction number becomes a list index, how an exception is sorted into a
 * refusal, and how a sign-in run is made. The first three are tables of inputs and expected
 * results, and a trace names the row that failed. The run test works on settings held in memory,
 * because making a run can write an installation id there.
 */
#include <gtest/gtest.h>

#include <limits>

#include "app/windows/connection/BetfairSignIn.h"
#include "base/Error.h"
#include "betfair/net/BetfairRun.h"
#include "betfair/net/BetfairTelemetryClient.h"
#include "../SettingsStub.h"

using namespace vexlane;
using namespace Qt::StringLiterals;

namespace {

TEST(BetfairSignInTest, CodeDigitsAreUnicodeDecimalDigitsInOrder)
{
    struct Case {
        const char* name;
        QString code;
        QString digits;
        bool ready;
    };
    // Readiness depends on the number of digits, not of characters: "a1b2c3d4e5f" has eleven
    // characters but five digits, so it is not ready, while six and eight digits are. Digits of
    // other scripts are kept as typed, not turned into ASCII.
    const Case cases[] = {
        {"BlankAndHyphenBetween", u"12 34-56"_s, u"123456"_s, true},
        {"FiveDigits", u"12345"_s, u"12345"_s, false},
        {"FiveDigitsAmongLetters", u"a1b2c3d4e5f"_s, u"12345"_s, false},
        {"EightDigits", u"12345678"_s, u"12345678"_s, true},
        {"Empty", QString(), QString(), false},
        // Arabic-Indic and full-width digits are decimal digits too.
        {"ArabicIndic", u"\u0661\u0662\u0663\u0664\u0665\u0666"_s,
         u"\u0661\u0662\u0663\u0664\u0665\u0666"_s, true},
        {"FullWidthMixed", u"\uFF11\uFF12\uFF13-456"_s, u"\uFF11\uFF12\uFF13456"_s, true},
        // Superscripts and vulgar fractions are numbers but not decimal digits.
        {"SuperscriptsDoNotCount", u"12345\u00B2\u00BD"_s, u"12345"_s, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(BetfairSignIn::codeDigits(c.code), c.digits);
        EXPECT_EQ(BetfairSignIn::codeReady(c.code), c.ready);
    }
}

TEST(BetfairSignInTest, JurisdictionsClampToTheSixSites)
{
    // The order matters as much as the names, since settings hold the position: 0 is Global and 5
    // is Sweden.
    ASSERT_EQ(BetfairSignIn::jurisdictionNames(),
              (QStringList{u"Global"_s, u"Australia"_s, u"Italy"_s, u"Spain"_s, u"Romania"_s,
                           u"Sweden"_s}));
    EXPECT_EQ(BetfairSignIn::jurisdictionSites().size(), 6);
    // Numbers past either end go to the nearest valid index, so 9 gives 5 and -1 gives 0. The two
    // extremes of qint32 must not wrap around.
    const std::pair<qint32, qint32> cases[] = {{9, 5},
                                               {-1, 0},
                                               {0, 0},
                                               {3, 3},
                                               {5, 5},
                                               {std::numeric_limits<qint32>::min(), 0},
                                               {std::numeric_limits<qint32>::max(), 5}};
    for (const auto& [stored, index] : cases) {
        SCOPED_TRACE(stored);
        EXPECT_EQ(BetfairSignIn::clampJurisdiction(stored), index);
    }
}

TEST(BetfairSignInTest, RefusalsAreTheAdaptersTextsReadInOrder)
{
    using R = BetfairSignIn::Refusal;
    struct Case {
        const char* name;
        // An exception_ptr keeps the thrown type, which a stored std::exception copy would lose.
        std::exception_ptr error;
        R refusal;
    };
    auto invalid = [](const QString& text) {
        return std::make_exception_ptr(InvalidOperationException(text));
    };
    // A text counts only with both the InvalidOperationException type and the "Betfair: " prefix.
    // The same code without the prefix, or inside an HttpRequestException, ends as Other.
    const Case cases[] = {
        {"CodeRequired", invalid(u"Betfair: STRONG_AUTH_CODE_REQUIRED"_s), R::CodeRequested},
        {"MultiFactor", invalid(u"Betfair: MULTI_FACTOR_AUTHENTICATION_REQUIRED"_s),
         R::CodeRequested},
        {"WrongPassword", invalid(u"Betfair: INVALID_USERNAME_OR_PASSWORD"_s), R::BadCredentials},
        {"CodeFail", invalid(u"Betfair: STRONG_CODE_FAIL"_s), R::CodeRefused},
        // The code request wins over a wrong password named in the same text.
        {"FirstRuleWins",
         invalid(u"Betfair: INVALID_USERNAME_OR_PASSWORD STRONG_AUTH_CODE_REQUIRED"_s),
         R::CodeRequested},
        {"OtherCode", invalid(u"Betfair: ACCOUNT_NOW_LOCKED"_s), R::Other},
        {"NoAdapterPrefix", invalid(u"STRONG_AUTH_CODE_REQUIRED"_s), R::Other},
        {"OtherType",
         std::make_exception_ptr(HttpRequestException(u"Betfair: STRONG_AUTH_CODE_REQUIRED"_s)),
         R::Other},
        {"PlainException", std::make_exception_ptr(std::runtime_error("STRONG_CODE_FAIL")),
         R::Other},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            std::rethrow_exception(c.error);
        } catch (const std::exception& error) {
            // The exception arrives as a reference to its base class, so refusal() can still see
            // the real type behind it.
            EXPECT_EQ(BetfairSignIn::refusal(error), c.refusal);
        }
    }
}

TEST(BetfairSignInTest, ANewRunCarriesTheInstallationIdMadeOnFirstUse)
{
    test::SettingsStub settings;
    const std::shared_ptr<BetfairRun> first = BetfairSignIn::newRun(settings);
    ASSERT_TRUE(first);
    ASSERT_TRUE(settings.record.installId);
    EXPECT_EQ(settings.record.installId->size(), 8);
    // The id is saved as soon as it is made, once, so that later runs can find it.
    EXPECT_EQ(settings.saves, 1);
    // Without an address in the build the run sends nothing.
    EXPECT_EQ(first->isEnabled(), !BetfairTelemetryClient::configuredAddress().isEmpty());

    // Copied before the second call, so the comparison below would notice an id that had been
    // replaced.
    const QString id = *settings.record.installId;
    const std::shared_ptr<BetfairRun> second = BetfairSignIn::newRun(settings);
    // Two calls give two separate runs that share one id; finding the id already there, the second
    // call saves nothing.
    EXPECT_NE(second, first);
    EXPECT_EQ(settings.record.installId, id);
    EXPECT_EQ(settings.saves, 1);
    EXPECT_EQ(BetfairSignIn::sharedNetwork(), BetfairSignIn::sharedNetwork());
}

} // namespace
