// The secret store: the probe that picks the keychain or no store, the keychain store's
// texts and logs over an in-memory keychain, and the store that keeps nothing.
#include <gtest/gtest.h>

#include <memory>

#include "MemoryKeychain.h"
#include "app/services/SecretStore.h"
#include "base/Error.h"
#include "base/Logger.h"
#include "base/async/Clock.h"
#include "base/async/OneShot.h"
#include "common/TestSupport.h"

using namespace Qt::StringLiterals;

namespace vexlane {
namespace {

using test::MemoryKeychain;

const Logger kLogger(u"App"_s);
// Written as service, slash, entry name, the form in which the in-memory keychain keys its items
// and its call log.
const QString kProbeItem = u"Vexlane.App/Probe"_s;

/// What a store throws, as "TypeName: message".
template <typename F> QString thrown(F&& run)
{
    // Only Error and the types derived from it become text; another exception passes through and
    // fails the test. A refused save gives, for example, "PlatformNotSupportedException: No secure
    // secret store on this OS.", and a call that returns normally gives "nothing".
    try {
        run();
    } catch (const Error& e) {
        return e.typeName() + u": "_s + QString::fromUtf8(e.what());
    }
    return u"nothing"_s;
}

/// Sets `answer` to what the store's choice decided, then `done`.
QCoro::Task<void> watchReady(SecretStore& store, bool& done, bool& answer)
{
    // A QCoro task starts running when it is called, so by the time this returns to the test the
    // store has been asked and the wait has begun.
    QCoro::Task<bool> ready = store.readyAsync();
    answer = co_await std::move(ready);
    // Set last, so a test that sees `done` can rely on `answer`.
    done = true;
}

// One answer of the keychain to the probe and the verdict expected from it. Without a `failure`
// the read runs normally, finding the entry or not according to `entryStored`.
struct ProbeCase {
    const char* name;
    std::optional<MemoryKeychain::Failure> failure;
    bool entryStored;
    bool fallbackReported;
    bool usable;
};

// Finding no entry is still an answer, so that row is usable. A reported plaintext fallback makes
// the keychain unusable even though the read itself did not fail.
const ProbeCase kProbeCases[] = {
    {"EntryMissing", std::nullopt, false, false, true},
    {"EntryFound", std::nullopt, true, false, true},
    {"NoBackend", MemoryKeychain::Failure{QKeychain::NoBackendAvailable, u"No backend"_s}, false,
     false, false},
    {"OtherError",
     MemoryKeychain::Failure{QKeychain::OtherError, u"Cannot autolaunch D-Bus without X11"_s},
     false, false, false},
    // A locked keychain whose prompt was dismissed is there: its reads say they failed.
    {"AccessDenied", MemoryKeychain::Failure{QKeychain::AccessDenied, u"Denied"_s}, false, false,
     true},
    {"AccessDeniedByUser", MemoryKeychain::Failure{QKeychain::AccessDeniedByUser, u"Dismissed"_s},
     false, false, true},
    {"NotImplemented", MemoryKeychain::Failure{QKeychain::NotImplemented, u"Not here"_s}, false,
     false, false},
    {"PlaintextFallback", std::nullopt, false, true, false},
};

TEST(SecretStoreTest, TheProbeTakesOnlyAnAnsweringKeychainAsUsable)
{
    for (const ProbeCase& c : kProbeCases) {
        SCOPED_TRACE(c.name);
        // Each row gets its own keychain, because the recorded calls add up and the last check
        // compares the whole list.
        auto keychain = std::make_shared<MemoryKeychain>();
        keychain->readFailure = c.failure;
        keychain->reportFallback = c.fallbackReported;
        if (c.entryStored)
            keychain->items.insert(kProbeItem, "x");
        SecretStore store(keychain, kLogger);
        EXPECT_FALSE(store.usable()) << "decided before the keychain answered";
        EXPECT_EQ(test::await(store.readyAsync()), c.usable);
        EXPECT_EQ(store.usable(), c.usable);
        // Comparing the whole list shows that the probe is a single read: it writes no trial
        // entry, and asking for readiness does not repeat it.
        EXPECT_EQ(keychain->calls, QStringList{u"read "_s + kProbeItem});
    }
}

/// A store timed by a fake clock over a keychain that keeps silent until told.
class SilentKeychainTest : public ::testing::Test {
protected:
    // The options hold a bare pointer to the clock, so the clock has to outlive the store built
    // from them.
    static SecretStore::Options on(FakeClock& clock)
    {
        SecretStore::Options options;
        options.clock = &clock;
        return options;
    }
    // Silence is switched on before a store can see the keychain, so even its first question stays
    // open until answerLate() or hangUp().
    static std::shared_ptr<MemoryKeychain> makeSilent()
    {
        auto keychain = std::make_shared<MemoryKeychain>();
        keychain->silent = true;
        return keychain;
    }

    // The order of these members matters. They are built from top to bottom and destroyed in
    // reverse, so the clock and the keychain exist before the store is made from them, and the
    // store is gone before the clock it points to.
    ScopedLogCapture log;
    FakeClock clock;
    std::shared_ptr<MemoryKeychain> keychain = makeSilent();
    SecretStore store{keychain, kLogger, on(clock)};
};

/// Sets `read` to what the store answers for `name`, then `done`.
QCoro::Task<void> watchLoad(SecretStore& store, QString name, bool& done, SecretRead& read)
{
    // `name` is a by-value parameter because the coroutine outlives the call: its frame keeps the
    // copy, where a reference to the caller's temporary would dangle after the first suspension.
    QCoro::Task<SecretRead> load = store.loadAsync(std::move(name));
    read = co_await std::move(load);
    done = true;
}

/// Sets `failure` to what a save throws ("nothing" when it stores), then `done`.
QCoro::Task<void> watchSave(SecretStore& store, bool& done, QString& failure)
{
    // Set before the save starts, so it remains only when nothing is thrown. `done` is set after
    // the handler and so covers both outcomes.
    failure = u"nothing"_s;
    try {
        QCoro::Task<void> save = store.saveAsync(u"Betfair-user"_s, u"alice"_s);
        co_await std::move(save);
    } catch (const Error& e) {
        failure = e.typeName() + u": "_s + QString::fromUtf8(e.what());
    }
    done = true;
}

TEST_F(SilentKeychainTest, AKeychainSilentPastTheLimitIsUndecidedUntilItAnswers)
{
    bool decided = false;
    // Starts as the opposite of the expected result, so the later check proves that the store
    // delivered it.
    bool usable = true;
    QCoro::Task<void> watching = watchReady(store, decided, usable);
    // One millisecond short of the limit the caller must still be waiting; the next millisecond
    // ends the wait.
    clock.advance(SecretStore::kProbeLimitMs - 1);
    EXPECT_FALSE(decided);
    clock.advance(1);
    ASSERT_TRUE(test::spinUntil([&] { return decided; }));
    EXPECT_FALSE(usable);
    // Neither usable nor absent is the third state, undecided, and it leaves the way open for the
    // late answer below.
    EXPECT_FALSE(store.usable());
    EXPECT_FALSE(store.absent()) << "no answer is not an answer that there is no store";
    EXPECT_EQ(clock.pendingTimers(), 0);

    // The probe's answer, 12 s after its question, still decides: the keychain is used.
    clock.advance(2'000);
    // Answers the read that is still open. No new probe is sent, which the call list at the end
    // confirms: one read, then the write.
    keychain->answerLate();
    EXPECT_TRUE(test::await(store.readyAsync()));
    EXPECT_TRUE(store.usable());
    test::await(store.saveAsync(u"Betfair-user"_s, u"alice"_s));
    EXPECT_EQ(keychain->items.value(u"Vexlane.App/Betfair-user"_s), QByteArray("alice"));
    EXPECT_EQ(keychain->calls,
              (QStringList{u"read "_s + kProbeItem, u"write Vexlane.App/Betfair-user"_s}));
    EXPECT_EQ(log->messages(), QStringList());
}

// Three operations wait on the same unanswered probe and a single step of the clock ends all their
// waits; a later one then starts a wait of its own.
TEST_F(SilentKeychainTest, OperationsPastTheLimitFailWithoutDecidingAndLaterOnesWaitAgain)
{
    // The entry really exists, so reporting it as missing would be wrong, and a delete that got
    // through would show.
    keychain->items.insert(u"Vexlane.App/Polymarket-polymarket"_s, "key");

    // Each fails as a store that cannot answer: a failed read (never a missing entry), a
    // refused save, a delete skipped with a Warn line.
    bool loaded = false;
    // Starts as a found value, so isFailed() can only come from the store's own answer.
    SecretRead read = SecretRead::found(u"stale"_s);
    QCoro::Task<void> loading = watchLoad(store, u"Polymarket-polymarket"_s, loaded, read);
    bool saved = false;
    QString failure;
    QCoro::Task<void> saving = watchSave(store, saved, failure);
    QCoro::Task<void> removing = store.deleteAsync(u"Polymarket-polymarket"_s);
    clock.advance(SecretStore::kProbeLimitMs);
    ASSERT_TRUE(test::spinUntil([&] { return loaded && saved; }));
    // The skipped delete ends normally; an exception from it would surface here.
    test::await(std::move(removing));
    EXPECT_TRUE(read.isFailed());
    EXPECT_EQ(failure, u"InvalidOperationException: The keychain did not answer in time."_s);
    // Only the delete leaves a log line, since the load and the save already tell their callers
    // through the result and the exception.
    EXPECT_EQ(
        log->messages(),
        QStringList{u"Keychain delete skipped for Polymarket-polymarket: no answer in time"_s});
    EXPECT_EQ(clock.pendingTimers(), 0);

    // The next operation waits for the same probe again, and is served by its answer.
    loaded = false;
    // The first load has finished by now, as the ASSERT above made sure, so its task can be
    // replaced.
    loading = watchLoad(store, u"Polymarket-polymarket"_s, loaded, read);
    // Almost a full limit passes again without ending the wait, so the time is counted from this
    // call and not from the probe's start.
    clock.advance(SecretStore::kProbeLimitMs - 1);
    EXPECT_FALSE(loaded);
    keychain->answerLate();
    ASSERT_TRUE(test::spinUntil([&] { return loaded; }));
    EXPECT_TRUE(read == SecretRead::found(u"key"_s));
    EXPECT_EQ(keychain->items.size(), 1) << "the delete past the limit removed nothing";
    // The list holds the probe and the second load's read. The load, save and delete that ran out
    // of time never reached the keychain, not even after its late answer.
    EXPECT_EQ(keychain->calls,
              (QStringList{u"read "_s + kProbeItem, u"read Vexlane.App/Polymarket-polymarket"_s}));
}

// The counterpart to running out of time: here an error arrives, which settles the choice as no
// store, where silence left it open.
TEST_F(SilentKeychainTest, AKeychainThatGoesAwayUnansweredIsNoStore)
{
    bool decided = false;
    bool usable = true;
    QCoro::Task<void> watching = watchReady(store, decided, usable);
    // The clock is not moved in this test, so the decision can't come from the time limit. The
    // limit's timer must also be gone afterwards, hence the check for pending timers.
    keychain->hangUp(); // the probe's read ends with an error: an answer
    ASSERT_TRUE(test::spinUntil([&] { return decided; }));
    EXPECT_FALSE(usable);
    EXPECT_TRUE(store.absent());
    EXPECT_EQ(clock.pendingTimers(), 0);
}

TEST(SecretStoreTest, AHeldBackProbeAsksTheKeychainOnlyOnceItsWaitEnds)
{
    const struct {
        const char* name;
        bool waitFails; // a failed wait only releases the probe
    } cases[] = {{"released", false}, {"wait failed", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto keychain = std::make_shared<MemoryKeychain>();
        auto release = std::make_shared<OneShot<>>();
        SecretStore::Options options;
        // The lambda shares ownership of the one-shot, so it stays alive for as long as a copy of
        // the options may call it.
        options.probeAfter = [release] { return release->wait(); };
        SecretStore store(keychain, kLogger, options);
        bool decided = false;
        bool usable = false;
        QCoro::Task<void> watching = watchReady(store, decided, usable);
        // Several turns of the event loop give a probe that ignored its wait the chance to show
        // up; without them the empty call list would prove little.
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
        EXPECT_TRUE(keychain->calls.isEmpty());
        EXPECT_FALSE(decided);
        if (c.waitFails)
            release->trySetException(
                std::make_exception_ptr(TimeoutException(u"The operation has timed out."_s)));
        else
            release->trySetResult();
        ASSERT_TRUE(test::spinUntil([&] { return decided; }));
        EXPECT_TRUE(usable);
        EXPECT_EQ(keychain->calls, QStringList{u"read "_s + kProbeItem});
    }
}

// Once the keychain has answered that it has no backend, a save throws, while load, exists and
// delete act as on a store with no entries.
TEST(SecretStoreTest, WithoutKeychainSavingFailsAndTheRestIsAnEmptyStore)
{
    ScopedLogCapture log;
    auto keychain = std::make_shared<MemoryKeychain>();
    keychain->readFailure = MemoryKeychain::Failure{QKeychain::NoBackendAvailable, u"None"_s};
    SecretStore store(keychain, kLogger);
    // Nothing awaited readyAsync() before this, so the save itself has to wait for the probe's
    // verdict.
    EXPECT_EQ(thrown([&] { test::await(store.saveAsync(u"Betfair-user"_s, u"alice"_s)); }),
              u"PlatformNotSupportedException: No secure secret store on this OS."_s);
    // Missing, not failed: with the absence decided there is nothing to read, unlike after a probe
    // that ran out of time.
    EXPECT_TRUE(test::await(store.loadAsync(u"Betfair-user"_s)) == SecretRead::missing());
    EXPECT_EQ(test::await(store.existsAsync(u"Betfair-user"_s)), SecretPresence::NotStored);
    test::await(store.deleteAsync(u"Betfair-user"_s));
    EXPECT_TRUE(store.absent());
    EXPECT_EQ(keychain->calls, QStringList{u"read "_s + kProbeItem}) << "only the probe asked";
    EXPECT_TRUE(keychain->items.isEmpty());
    EXPECT_EQ(log->messages(), QStringList());
}

TEST(SecretStoreTest, KeychainEntriesAreKeptAsUtf8TextUnderTheServiceAndTheEntryName)
{
    ScopedLogCapture log;
    auto keychain = std::make_shared<MemoryKeychain>();
    SecretStore store(keychain, kLogger);
    // Asked before the probe answered: the call waits for the choice instead of failing.
    QCoro::Task<void> early = store.saveAsync(u"Betfair-user"_s, u"alice"_s);
    test::await(std::move(early));
    EXPECT_TRUE(store.usable());

    // Covers each UTF-8 length: "C" takes one byte, "é" two (C3 A9), "€" three (E2 82 AC) and "𝄞"
    // four (F0 9D 84 9E). The last is a surrogate pair in a QString, so converting it unit by unit
    // would break it.
    const QString accents = u"Clé ünïcødé €𝄞"_s;
    test::await(store.saveAsync(u"Polymarket-PrivateKey"_s, accents));
    test::await(store.saveAsync(u"Empty"_s, QString()));
    EXPECT_EQ(keychain->items.value(u"Vexlane.App/Betfair-user"_s), QByteArray("alice"));
    // "Clé ünïcødé €𝄞" in UTF-8, written out byte by byte.
    EXPECT_EQ(keychain->items.value(u"Vexlane.App/Polymarket-PrivateKey"_s),
              QByteArray("Cl\xc3\xa9 \xc3\xbcn\xc3\xaf"
                         "c\xc3\xb8"
                         "d\xc3\xa9 \xe2\x82\xac\xf0\x9d\x84\x9e"));

    EXPECT_EQ(test::await(store.loadAsync(u"Betfair-user"_s)).value(), u"alice"_s);
    EXPECT_EQ(test::await(store.loadAsync(u"Polymarket-PrivateKey"_s)).value(), accents);
    // Presence is about the entry and loading about its value, so an entry saved with an empty
    // secret is stored and yet loads as missing.
    EXPECT_EQ(test::await(store.existsAsync(u"Empty"_s)), SecretPresence::Stored);
    EXPECT_TRUE(test::await(store.loadAsync(u"Empty"_s)) == SecretRead::missing())
        << "an empty secret is none";
    EXPECT_TRUE(test::await(store.loadAsync(u"Never-saved"_s)) == SecretRead::missing());
    EXPECT_EQ(test::await(store.existsAsync(u"Never-saved"_s)), SecretPresence::NotStored);

    test::await(store.saveAsync(u"Betfair-user"_s, u"bob"_s));
    EXPECT_EQ(test::await(store.loadAsync(u"Betfair-user"_s)).value(), u"bob"_s) << "replaced";
    test::await(store.deleteAsync(u"Betfair-user"_s));
    EXPECT_EQ(test::await(store.existsAsync(u"Betfair-user"_s)), SecretPresence::NotStored);
    test::await(store.deleteAsync(u"Betfair-user"_s));
    // With this switch off, removing a missing entry is no error to the keychain; the store must
    // stay just as silent as in the delete before.
    keychain->missingRemoveIsError = false;
    test::await(store.deleteAsync(u"Betfair-user"_s));
    EXPECT_EQ(log->messages(), QStringList()) << "missing entries are never logged";
}

TEST(SecretStoreTest, KeychainFailuresNameTheCodeAndTheEntryButNeverTheSecret)
{
    ScopedLogCapture log;
    auto keychain = std::make_shared<MemoryKeychain>();
    SecretStore store(keychain, kLogger);
    // The probe is answered before the failures are set up, so `readFailure` below reaches the
    // load and the presence check, not the store's choice.
    ASSERT_TRUE(test::await(store.readyAsync()));
    keychain->items.insert(u"Vexlane.App/Betfair-user"_s, "alice");

    keychain->writeFailure = MemoryKeychain::Failure{QKeychain::AccessDeniedByUser, u"Denied"_s};
    // The number in brackets is the QKeychain error code, here AccessDeniedByUser, which is 3.
    EXPECT_EQ(thrown([&] { test::await(store.saveAsync(u"Betfair-user"_s, u"s3cr3t"_s)); }),
              u"InvalidOperationException: Keychain save failed (3): Denied"_s);
    // The text contains QString place markers on purpose. It must come out unchanged; a message
    // built by chained arg() calls could fill a marker inside the inserted text with a later
    // argument.
    keychain->writeFailure = MemoryKeychain::Failure{QKeychain::OtherError, u"%1 and %2"_s};
    EXPECT_EQ(thrown([&] { test::await(store.saveAsync(u"Betfair-user"_s, u"s3cr3t"_s)); }),
              u"InvalidOperationException: Keychain save failed (7): %1 and %2"_s);
    // Neither failed save touched the value stored before.
    EXPECT_EQ(keychain->items.value(u"Vexlane.App/Betfair-user"_s), QByteArray("alice"));

    keychain->readFailure = MemoryKeychain::Failure{QKeychain::AccessDenied, u"Locked"_s};
    // A locked keychain is a failed read, never an entry that is not there.
    EXPECT_TRUE(test::await(store.loadAsync(u"Betfair-user"_s)).isFailed());
    // Unknown keeps a locked keychain apart from an entry that is known not to be there.
    EXPECT_EQ(test::await(store.existsAsync(u"Betfair-user"_s)), SecretPresence::Unknown);

    keychain->removeFailure = MemoryKeychain::Failure{QKeychain::CouldNotDeleteEntry, u"No"_s};
    test::await(store.deleteAsync(u"Betfair-user"_s));
    // EntryNotFound means the goal of the delete is already met, so this second delete adds no
    // line to the log below, whereas CouldNotDeleteEntry does.
    keychain->removeFailure = MemoryKeychain::Failure{QKeychain::EntryNotFound, u"Gone"_s};
    test::await(store.deleteAsync(u"Betfair-user"_s));

    // Each line carries the operation, the code and the entry name, but not the keychain's own
    // text. The failed saves are absent because they were thrown to the caller.
    EXPECT_EQ(log->messages(),
              (QStringList{u"Keychain load failed (4) for Betfair-user"_s,
                           u"Keychain presence check failed (4) for Betfair-user"_s,
                           u"Keychain delete failed (2) for Betfair-user"_s}));
    for (const LogRecord& record : log.sink().records())
        EXPECT_EQ(record.level, LogLevel::Warn);
}

} // namespace
} // namespace vexlane
