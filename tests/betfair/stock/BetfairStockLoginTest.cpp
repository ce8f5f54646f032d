/*
 * Checks signing in and what it starts: the identity call, the account details, the stream's
 * currency rate, the keep-alive and balance loops, and the steps reported to a run. A login asks
 * the identity host first unless a token is held, then reads the account details, and then the
 * currency rates if the account is not in GBP. The loops run on the fake clock, but their requests
 * cross a real loopback connection, so tests advance the clock and then spin until the effect
 * shows. The request list grows through a whole test, which is why many checks count from a
 * remembered position.
 */
#include <QNetworkAccessManager>

#include "BetfairStockFixture.h"

using namespace vexlane;
using namespace vexlane::test;

namespace {

// No adapter exists until a test calls make, because the tests need different credentials and
// often several adapters in turn.
class BetfairStockLoginTest : public BetfairStockFixture {};

TEST_F(BetfairStockLoginTest, CredentialsAreSetOnceAndTheJurisdictionParsed)
{
    struct Case {
        const char* text;
        BetfairJurisdiction expected;
    };
    // Names match whatever their case, a number is accepted in place of a name, and an unknown
    // name falls back to Global. The number 2 for Italy is also the one that picks the identity
    // path in the login below.
    const Case cases[] = {
        {"italy", BetfairJurisdiction::Italy},         {"2", BetfairJurisdiction::Italy},
        {"AUSTRALIA", BetfairJurisdiction::Australia}, {"Sweden", BetfairJurisdiction::Sweden},
        {"Narnia", BetfairJurisdiction::Global},       {"", BetfairJurisdiction::Global},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Credentials can be set just once per adapter, so each case needs a new one.
        make(u"  ann  "_qs, u"pw"_qs, QString::fromUtf8(c.text));
        EXPECT_EQ(stock->jurisdiction(), c.expected);
    }

    // setCredentials throws directly instead of returning a task. Calling it inside a small
    // coroutine turns the exception into a task's failure, which failureOf can read. The adapter
    // is passed by value, so the coroutine holds its own reference.
    EXPECT_EQ(
        failureOf([](std::shared_ptr<BetfairStock> s) -> QCoro::Task<void> {
            s->setCredentials(u"bob"_qs, u"x"_qs, u"Spain"_qs);
            co_return;
        }(stock)),
        u"InvalidOperationException: Credentials are already set for this stock instance."_qs);
    // The last case left the adapter at Global, and the refused call must not change that.
    EXPECT_EQ(stock->jurisdiction(), BetfairJurisdiction::Global);

    // The trimmed user name goes to the jurisdiction's identity host.
    make(u"  ann  "_qs, u"p&w"_qs, u"italy"_qs);
    http.enqueue(u"POST"_qs, identityPath(2, u"login"_qs),
                 fakes::FakeHttpResponse::json(R"({"token":"T","status":"SUCCESS"})"));
    reply(account(u"getAccountDetails"_qs), R"({"currencyCode":"GBP"})");
    EXPECT_TRUE(await(stock->loginAsync({})));
    EXPECT_EQ(http.requests().at(0).path, identityPath(2, u"login"_qs));
    EXPECT_EQ(http.requests().at(0).body, QByteArray("username=ann&password=p%26w"));
    // The account takes its id from the trimmed user name, without the spaces given to make.
    EXPECT_EQ(stock->account()->id, u"ann"_qs);
    EXPECT_EQ(stock->account()->kind, u"Betfair"_qs);
}

// Runs the ways a login can end before or at the identity call, plus one that succeeds, and
// compares the exact requests each one makes.
TEST_F(BetfairStockLoginTest, LoginTable)
{
    struct Case {
        const char* name;
        const char* user;
        const char* password;
        std::optional<const char*> key;
        QByteArray identity; // the identity answer; empty: none expected
        // Three outcomes: true for a login, false for one turned down without an exception, and no
        // value when the call must throw `error`.
        std::optional<bool> result;
        const char* error;
        QStringList paths;
    };
    const QString login = identityPath(0, u"login"_qs);
    const QString details = account(u"getAccountDetails"_qs);
    const Case cases[] = {
        {"NoKey",
         "ann",
         "pw",
         "",
         {},
         std::nullopt,
         "NotSupportedException: Betfair: this build carries no application key.",
         {}},
        {"NoUser", "", "pw", "KEY", {}, false, "", {}},
        {"NoPassword", "ann", "", "KEY", {}, false, "", {}},
        {"Refused",
         "ann",
         "pw",
         "KEY",
         R"({"token":"","status":"FAIL","error":"INVALID_USERNAME_OR_PASSWORD"})",
         std::nullopt,
         "InvalidOperationException: Betfair: INVALID_USERNAME_OR_PASSWORD",
         {login}},
        {"Accepted",
         "ann",
         "pw",
         "KEY",
         R"({"token":"T","status":"SUCCESS"})",
         true,
         "",
         {login, details}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The server is shared by all cases, so only requests after this point belong to the
        // current one.
        const qsizetype before = http.requests().size();
        make(QString::fromUtf8(c.user), QString::fromUtf8(c.password), QString(),
             c.key ? std::optional<QString>(QString::fromUtf8(*c.key)) : std::nullopt);
        if (!c.identity.isEmpty())
            http.enqueue(u"POST"_qs, login, fakes::FakeHttpResponse::json(c.identity));
        // Comparing the optional with true is false both for an empty one and for one holding
        // false, so account details are scripted for the accepted login alone.
        if (c.result == true)
            reply(details, R"({"currencyCode":"GBP"})");
        // This asks whether a result is expected, not whether it is true: a case expecting false
        // also takes this branch, and an empty one goes on to the exception check.
        if (c.result) {
            EXPECT_EQ(await(stock->loginAsync({})), *c.result);
        } else {
            EXPECT_EQ(failureOf(stock->loginAsync({})), QString::fromUtf8(c.error));
        }
        EXPECT_EQ(paths(before), c.paths);
    }
}

// An adapter without a user name can still sign in if its REST client already holds a token.
TEST_F(BetfairStockLoginTest, HeldTokenSkipsTheIdentityCallAndNamesTheAccountFromDetails)
{
    make(QString(), QString());
    http.enqueue(u"POST"_qs, identityPath(0, u"login"_qs),
                 fakes::FakeHttpResponse::json(R"({"token":"T","status":"SUCCESS"})"));
    // Logging in through the REST client stores a token without passing through the adapter's own
    // login, so the adapter finds it there later.
    ASSERT_TRUE(
        await(stock->restClient()->loginAsync(u"x"_qs, u"y"_qs, BetfairJurisdiction::Global))
            .isSuccess);
    // Taken after the identity call above, so the comparison below shows that the adapter adds no
    // second one.
    const qsizetype before = http.requests().size();
    reply(account(u"getAccountDetails"_qs),
          R"({"currencyCode":"GBP","firstName":" Ann ","lastName":"Lee "})");
    EXPECT_TRUE(await(stock->loginAsync({})));
    EXPECT_EQ(paths(before), QStringList{account(u"getAccountDetails"_qs)});
    // The names are joined with a space and then trimmed at the ends: " Ann " and "Lee " become "
    // Ann  Lee " and finally "Ann  Lee", with both inner spaces kept.
    EXPECT_EQ(stock->account()->id, u"Ann  Lee"_qs);
    EXPECT_TRUE(logs->contains(u"Betfair account ready: currency=GBP"_qs));
}

// Stream sizes arrive in GBP, so an account in another currency needs a rate; without a usable one
// the factor stays 1 and a log line says so.
TEST_F(BetfairStockLoginTest, StreamRateFromTheAccountCurrency)
{
    struct Case {
        const char* currency;
        QByteArray rates; // empty: no rate request expected
        const char* rate;
        const char* log;
    };
    // The code "eur" must match EUR despite its case. A list without the currency and a rate of 0
    // are treated alike, and both leave the rate at 1.
    const Case cases[] = {
        {"GBP", {}, "1", ""},
        {"EUR", R"([{"currencyCode":"USD","rate":1.3},{"currencyCode":"eur","rate":1.17}])", "1.17",
         "Betfair stream sizes converted from GBP to EUR at 1.17"},
        {"EUR", R"([{"currencyCode":"USD","rate":1.3}])", "1",
         "Betfair has no GBP rate for EUR; stream sizes stay in GBP"},
        {"EUR", R"([{"currencyCode":"EUR","rate":0}])", "1",
         "Betfair has no GBP rate for EUR; stream sizes stay in GBP"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.currency) + " " + c.rates.toStdString());
        // The last two cases expect the same message, so a log kept from one would satisfy the
        // other.
        logs.sink().clear();
        make();
        const qsizetype before = http.requests().size();
        // The rates are queued before the login because the login itself asks for them, after the
        // account details.
        if (!c.rates.isEmpty())
            reply(account(u"listCurrencyRates"_qs), c.rates);
        login(c.currency);
        EXPECT_EQ(stock->streamRate(), dec(c.rate));
        EXPECT_EQ(stock->currency(), QString::fromUtf8(c.currency));
        EXPECT_EQ(paths(before).contains(account(u"listCurrencyRates"_qs)), !c.rates.isEmpty());
        if (!c.rates.isEmpty()) {
            // The rates request is the last one a login makes, so lastBody() is its body.
            EXPECT_EQ(lastBody().value(u"fromCurrency"_qs).toString(), u"GBP"_qs);
            EXPECT_TRUE(logs->contains(QString::fromUtf8(c.log)));
        }
    }
}

TEST_F(BetfairStockLoginTest, AnAdapterEndedWhileTheLoginReadsTheAccountEndsItDisposed)
{
    // The login reads the account's details, then the rate of its currency; the adapter ends
    // as one of them is answered, and nothing is read after it.
    const QString details = account(u"getAccountDetails"_qs);
    const QString rates = account(u"listCurrencyRates"_qs);
    for (const QString& ending : {details, rates}) {
        SCOPED_TRACE(ending.toStdString());
        make();
        const qsizetype before = http.requests().size();
        http.enqueue(u"POST"_qs, identityPath(0, u"login"_qs),
                     fakes::FakeHttpResponse::json(R"({"token":"TOKEN","status":"SUCCESS"})"));
        const QList<std::pair<QString, QByteArray>> answers{
            {details, R"({"currencyCode":"EUR","firstName":"Ann"})"},
            {rates, R"([{"currencyCode":"EUR","rate":1.2}])"}};
        for (const std::pair<QString, QByteArray>& answer : answers) {
            // These handlers stay in place for any number of requests. `answer` is copied into
            // each one because the handler is called after the inner loop has moved on.
            http.on(u"POST"_qs, answer.first,
                    [this, &ending, answer](const fakes::FakeHttpRequest&) {
                        // Dropping the adapter inside the handler ends it while the login is still
                        // waiting for this very answer.
                        if (answer.first == ending)
                            stock.reset();
                        return fakes::FakeHttpResponse::json(answer.second);
                    });
        }
        QCoro::Task<bool> login = stock->loginAsync({});
        EXPECT_THROW(await(std::move(login)), ObjectDisposedException);
        EXPECT_EQ(stock, nullptr);
        // The answer that ended the adapter must be the last request, made once. When the details
        // end it, this also shows that the EUR rate is not asked for.
        EXPECT_EQ(paths(before).constLast(), ending);
        EXPECT_EQ(paths(before).count(ending), 1);
    }
    make();
}

// The identity call succeeds and the next step is refused: the login fails with Betfair's code,
// yet the session that was opened is not thrown away.
TEST_F(BetfairStockLoginTest, AccountDetailsRefusedAfterTheSessionOpened)
{
    make();
    http.enqueue(u"POST"_qs, identityPath(0, u"login"_qs),
                 fakes::FakeHttpResponse::json(R"({"token":"T","status":"SUCCESS"})"));
    reply(account(u"getAccountDetails"_qs),
          R"({"detail":{"AccountAPINGException":{"errorCode":"INVALID_SESSION_INFORMATION"}}})",
          400);
    EXPECT_EQ(failureOf(stock->loginAsync({})),
              u"InvalidOperationException: Betfair: INVALID_SESSION_INFORMATION"_qs);
    // The token stays with the client, and a held token is what lets a login skip the identity
    // call.
    EXPECT_EQ(stock->restClient()->sessionToken(), u"T"_qs);
}

TEST_F(BetfairStockLoginTest, ALoginWithoutBetfairsVerdictIsNoRefusal)
{
    // What the login and account calls meet without Betfair's verdict on the credentials:
    // the error's type tells the card it is no refusal.
    struct Case {
        const char* name;
        fakes::FakeHttpResponse identity;
        std::optional<fakes::FakeHttpResponse> details; // none: not reached
        const char* error;                              // the start of the failure
    };
    // The errors are HttpRequestException here, while a refusal by Betfair ends in
    // InvalidOperationException. Two of the texts stop at "Network error: " because the wording
    // after it comes from the network layer, so just the start is compared.
    const Case cases[] = {
        {"IdentityDropped", fakes::FakeHttpResponse::drop(), std::nullopt,
         "HttpRequestException: Betfair login failed: Network error: "},
        {"IdentityServerError", fakes::FakeHttpResponse::text("", 503), std::nullopt,
         "HttpRequestException: Betfair login failed: HTTP 503"},
        {"DetailsDropped", fakes::FakeHttpResponse::json(R"({"token":"T","status":"SUCCESS"})"),
         fakes::FakeHttpResponse::drop(),
         "HttpRequestException: Betfair login failed: Network error: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new adapter holds no token, so each case begins with the identity call again.
        make();
        // Every request answered alike: the network manager sends a dropped one again.
        const fakes::FakeHttpResponse identity = c.identity;
        http.on(u"POST"_qs, identityPath(0, u"login"_qs),
                [identity](const fakes::FakeHttpRequest&) { return identity; });
        if (c.details) {
            const fakes::FakeHttpResponse details = *c.details;
            http.on(u"POST"_qs, account(u"getAccountDetails"_qs),
                    [details](const fakes::FakeHttpRequest&) { return details; });
        }
        const QString failure = failureOf(stock->loginAsync({}));
        EXPECT_TRUE(failure.startsWith(QString::fromUtf8(c.error))) << failure.toStdString();
    }
}

TEST_F(BetfairStockLoginTest, KeepAliveEveryFifteenMinutesUntilDisposed)
{
    make();
    login();
    const QString keepAlive = identityPath(0, u"keepAlive"_qs);
    // The first keep-alive is answered with a new token, the second with a failure.
    http.enqueue(u"POST"_qs, keepAlive,
                 fakes::FakeHttpResponse::json(R"({"token":"T2","status":"SUCCESS"})"));
    http.enqueue(u"POST"_qs, keepAlive,
                 fakes::FakeHttpResponse::json(R"({"status":"FAIL","error":"NO_SESSION"})"));
    // One second short of the interval nothing may be sent; the remaining second then triggers the
    // first request.
    clock.advance(BetfairStock::kKeepAliveMs - 1000);
    EXPECT_FALSE(paths().contains(keepAlive));
    clock.advance(1000);
    ASSERT_TRUE(spinUntil([&] { return paths().count(keepAlive) == 1; }));
    // The server sees the request before the client has handled the answer, so the new token needs
    // its own wait.
    ASSERT_TRUE(spinUntil([&] { return stock->restClient()->sessionToken() == u"T2"_qs; }));

    clock.advance(BetfairStock::kKeepAliveMs);
    ASSERT_TRUE(spinUntil([&] { return paths().count(keepAlive) == 2; }));
    // Exactly one warning is expected for two keep-alives: the refused one logs, the successful
    // one does not.
    ASSERT_TRUE(spinUntil([&] {
        return logs->messages(LogLevel::Warn).filter(u"Betfair keepAlive failed: "_qs).size() == 1;
    }));

    // A second sign-in (the token is held) replaces the loop rather than adding one.
    reply(account(u"getAccountDetails"_qs), R"({"currencyCode":"GBP"})");
    ASSERT_TRUE(await(stock->loginAsync({})));
    // A standing handler replaces the queued answers, so requests from a surplus loop would be
    // answered and counted too.
    http.on(u"POST"_qs, keepAlive, [](const fakes::FakeHttpRequest&) {
        return fakes::FakeHttpResponse::json(R"({"token":"T3","status":"SUCCESS"})");
    });
    clock.advance(BetfairStock::kKeepAliveMs);
    ASSERT_TRUE(spinUntil([&] { return paths().count(keepAlive) == 3; }));
    // The condition is never true, so this spins for the full 50 ms and gives an unwanted request
    // time to arrive. With two loops the count would reach 4.
    spinUntil([] { return false; }, 50);
    EXPECT_EQ(paths().count(keepAlive), 3);

    // Disposing ends the loop: another full interval passes and the count stays at 3.
    stock->dispose();
    clock.advance(BetfairStock::kKeepAliveMs);
    spinUntil([] { return false; }, 50);
    EXPECT_EQ(paths().count(keepAlive), 3);
}

// Covers a single balance read, a refused one, and the repeated reads that start with a
// subscription.
TEST_F(BetfairStockLoginTest, BalancesWithExposureAndOneLoopHoweverOftenSubscribed)
{
    make();
    login("EUR");
    const QString funds = account(u"getAccountFunds"_qs);
    // The exposure is negative, and the total is the available amount minus it: 80 - (-20) = 100.
    reply(funds, R"({"availableToBetBalance":80,"exposure":-20})");
    QList<StockBalance> expected{{u"EUR"_qs, dec("80"), dec("100")}};
    EXPECT_EQ(await(stock->getBalancesAsync({})), expected);

    // A read that failed is no empty account: it throws Betfair's code.
    reply(funds, R"({"detail":{"AccountAPINGException":{"errorCode":"TOO_MANY_REQUESTS"}}})", 400);
    try {
        await(stock->getBalancesAsync({}));
        ADD_FAILURE() << "a failed read answered";
    } catch (const InvalidOperationException& e) {
        EXPECT_EQ(e.message(), u"Betfair: TOO_MANY_REQUESTS"_qs);
    }

    // Nobody listens: no read.
    const qsizetype quiet = http.requests().size();
    await(stock->subscribeBalancesAsync({}));
    EXPECT_EQ(http.requests().size(), quiet);

    QList<QList<StockBalance>> pushed;
    QObject::connect(stock.get(), &IStock::balancesUpdated,
                     [&](const QList<StockBalance>& b) { pushed.append(b); });
    http.on(u"POST"_qs, funds, [](const fakes::FakeHttpRequest&) {
        return fakes::FakeHttpResponse::json(R"({"availableToBetBalance":50,"exposure":0})");
    });
    // Each subscription reads and pushes the balances at once, so two calls give two pushes before
    // the clock moves.
    await(stock->subscribeBalancesAsync({}));
    await(stock->subscribeBalancesAsync({}));
    ASSERT_EQ(pushed.size(), 2);
    EXPECT_EQ(pushed[0], (QList<StockBalance>{{u"EUR"_qs, dec("50"), dec("50")}}));

    const auto fundsReads = [&] { return paths().count(funds); };
    const qsizetype before = fundsReads();
    // The clock moves one interval at a time, and each push is awaited before the next, so the
    // reads can be matched to the ticks. Two loops would make four reads here instead of two.
    clock.advance(BetfairStock::kBalanceMs);
    ASSERT_TRUE(spinUntil([&] { return pushed.size() == 3; }));
    clock.advance(BetfairStock::kBalanceMs);
    ASSERT_TRUE(spinUntil([&] { return pushed.size() == 4; }));
    spinUntil([] { return false; }, 50);
    EXPECT_EQ(fundsReads() - before, 2) << "one loop, one read a tick";

    stock->dispose();
    clock.advance(BetfairStock::kBalanceMs);
    spinUntil([] { return false; }, 50);
    EXPECT_EQ(pushed.size(), 4);
    // Stopping the loop is a normal end and must not be logged as an error.
    EXPECT_TRUE(logs->messages(LogLevel::Error).filter(u"BALANCE"_qs).isEmpty())
        << logs->messages(LogLevel::Error).join(u'\n').toStdString();
}

// Capabilities are tested by their numeric values from 0 to 6, of which 0, 3 and 5 are supported,
// so renumbering the enum changes what is checked. The link already counts as up on an adapter
// that has not signed in.
TEST_F(BetfairStockLoginTest, Capabilities)
{
    make();
    for (qint32 n = 0; n <= 6; ++n)
        EXPECT_EQ(stock->supports(StockCapability(n)), n == 0 || n == 3 || n == 5) << n;
    EXPECT_EQ(stock->link(), StockLink::Up);
}

} // namespace

namespace {

// Adds a run whose reports go to the same fake server as the Betfair calls, so both can be read
// from one request list.
class BetfairStockRunTest : public BetfairStockFixture {
protected:
    // The adapter and the run must end in this body. The base destructor also resets the adapter,
    // but it runs after this class's members, including runHttp, are gone. Settling the clock and
    // spinning briefly lets pending work finish while the network manager still exists.
    ~BetfairStockRunTest() override
    {
        stock.reset();
        run.reset();
        FakeClock::settle();
        spinUntil([] { return false; }, 20);
    }

    // Picks the step reports out of all requests and writes each as stage, space, reason. A step
    // without a reason keeps the space, hence "Ready ".
    QStringList steps() const
    {
        QStringList out;
        for (const fakes::FakeHttpRequest& r : http.requests()) {
            if (r.path == u"/api/v1/run/step"_qs) {
                const QJsonObject step = QJsonDocument::fromJson(r.body).object();
                out.append(step.value(u"stage"_qs).toString() + u' ' +
                           step.value(u"reason"_qs).toString());
            }
        }
        return out;
    }

    // The telemetry client receives a plain pointer to this manager, so it must outlive the run.
    // Members are destroyed in reverse order, which is why it is declared first.
    QNetworkAccessManager runHttp;
    std::shared_ptr<BetfairRun> run;
};

// Three adapters report to one run in turn: one without a user name, one refused by Betfair and
// one that signs in.
TEST_F(BetfairStockRunTest, SignInStepsReachTheRun)
{
    http.on(u"POST"_qs, u"/api/v1/run/start"_qs, [](const fakes::FakeHttpRequest&) {
        return fakes::FakeHttpResponse::json(R"({"runId":42})");
    });
    http.on(u"POST"_qs, u"/api/v1/run/step"_qs,
            [](const fakes::FakeHttpRequest&) { return fakes::FakeHttpResponse::json("{}"); });
    // The client's base address ends in api/v1/, so its calls land on the run/start and run/step
    // paths handled above.
    run = std::make_shared<BetfairRun>(
        std::make_shared<BetfairTelemetryClient>(
            &runHttp, http.baseUrl().toString() + u"api/v1/"_qs, Logger(u"Run"_qs),
            std::chrono::milliseconds{}, clock),
        RunStart{u"install-1"_qs, 10203, std::nullopt, u"Vexlane"_qs}, Logger(u"Run"_qs));

    make(QString(), u"pw"_qs);
    // The run belongs to the adapter, not the fixture's make, so it has to be set again after each
    // make and before the login.
    stock->setRun(run);
    EXPECT_FALSE(await(stock->loginAsync({})));

    make();
    stock->setRun(run);
    http.enqueue(u"POST"_qs, identityPath(0, u"login"_qs),
                 fakes::FakeHttpResponse::json(R"({"status":"FAIL","error":"ACCOUNT_LOCKED"})"));
    EXPECT_EQ(failureOf(stock->loginAsync({})),
              u"InvalidOperationException: Betfair: ACCOUNT_LOCKED"_qs);

    make();
    stock->setRun(run);
    login();

    // The reports are sent apart from the logins, so the third may still be on its way when the
    // last login returns.
    ASSERT_TRUE(spinUntil([&] { return steps().size() == 3; })) << steps().join(u'|').toStdString();
    EXPECT_EQ(steps(), (QStringList{u"SignInRejected no credentials"_qs,
                                    u"SignInRejected ACCOUNT_LOCKED"_qs, u"Ready "_qs}));
}

} // namespace
