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
const QString kProbeItem = u"Vexlane.App/Probe"_s;

/// What a store throws, as "TypeName: message".
template <typename F> QString thrown(F&& run)
{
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
    QCoro::Task<bool> ready = store.readyAsync();
    answer = co_await std::move(ready);
    done = true;
}

struct ProbeCase {
    const char* name;
    std::optional<MemoryKeychain::Failure> failure;
    bool entryStored;
    bool fallbackReported;
    bool usable;
};

const ProbeCase kProbeCases[] = {
    {"EntryMissing", std::nullopt, false, false, true},
    {"EntryFound", std::nullopt, true, false, true},
    {"NoBackend", MemoryKeychain::Failure{QKeychain::NoBackendAvailable, u"No backend"_s}, false,
     false, false},
    {"OtherError",
     MemoryKeychain::Failure{QKeychain::OtherError, u"Cannot autolaunch D-Bus without X11"_s},
     false, false, false},
    {"AccessDenied", MemoryKeychain::Failure{QKeychain::AccessDenied, u"Denied"_s}, false, false,
     false},
    {"NotImplemented", MemoryKeychain::Failure{QKeychain::NotImplemented, u"Not here"_s}, false,
     false, false},
    {"PlaintextFallback", std::nullopt, false, true, false},
};

TEST(SecretStoreTest, TheProbeTakesOnlyAnAnsweringKeychainAsUsable)
{
    for (const ProbeCase& c : kProbeCases) {
        SCOPED_TRACE(c.name);
        auto keychain = std::make_shared<MemoryKeychain>();
        keychain->readFailure = c.failure;
        keychain->reportFallback = c.fallbackReported;
        if (c.entryStored)
            keychain->items.insert(kProbeItem, "x");
        SecretStore store(keychain, kLogger);
        EXPECT_FALSE(store.usable()) << "decided before the keychain answered";
        EXPECT_EQ(test::await(store.readyAsync()), c.usable);
        EXPECT_EQ(store.usable(), c.usable);
        EXPECT_EQ(keychain->calls, QStringList{u"read "_s + kProbeItem});
    }
}

TEST(SecretStoreTest, AKeychainSilentPastTheLimitIsNoStore)
{
    FakeClock clock;
    auto keychain = std::make_shared<MemoryKeychain>();
    keychain->silent = true;
    SecretStore::Options options;
    options.clock = &clock;
    SecretStore store(keychain, kLogger, options);
    bool decided = false;
    bool usable = true;
    QCoro::Task<void> watching = watchReady(store, decided, usable);
    clock.advance(SecretStore::kProbeLimitMs - 1);
    EXPECT_FALSE(decided);
    clock.advance(1);
    ASSERT_TRUE(test::spinUntil([&] { return decided; }));
    EXPECT_FALSE(usable);
    EXPECT_FALSE(store.usable());
    EXPECT_EQ(clock.pendingTimers(), 0);
    // The probe's read is still waiting on the keychain: end it and let it unwind.
    keychain->hangUp();
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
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
        options.probeAfter = [release] { return release->wait(); };
        SecretStore store(keychain, kLogger, options);
        bool decided = false;
        bool usable = false;
        QCoro::Task<void> watching = watchReady(store, decided, usable);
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

TEST(SecretStoreTest, WithoutKeychainSavingFailsAndTheRestIsAnEmptyStore)
{
    ScopedLogCapture log;
    auto keychain = std::make_shared<MemoryKeychain>();
    keychain->readFailure = MemoryKeychain::Failure{QKeychain::NoBackendAvailable, u"None"_s};
    SecretStore store(keychain, kLogger);
    EXPECT_EQ(thrown([&] { test::await(store.saveAsync(u"Betfair-user"_s, u"alice"_s)); }),
              u"PlatformNotSupportedException: No secure secret store on this OS."_s);
    EXPECT_EQ(test::await(store.loadAsync(u"Betfair-user"_s)), std::nullopt);
    EXPECT_FALSE(test::await(store.existsAsync(u"Betfair-user"_s)));
    test::await(store.deleteAsync(u"Betfair-user"_s));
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

    const QString accents = u"Clé ünïcødé €𝄞"_s;
    test::await(store.saveAsync(u"Polymarket-PrivateKey"_s, accents));
    test::await(store.saveAsync(u"Empty"_s, QString()));
    EXPECT_EQ(keychain->items.value(u"Vexlane.App/Betfair-user"_s), QByteArray("alice"));
    // "Clé ünïcødé €𝄞" in UTF-8, written out byte by byte.
    EXPECT_EQ(keychain->items.value(u"Vexlane.App/Polymarket-PrivateKey"_s),
              QByteArray("Cl\xc3\xa9 \xc3\xbcn\xc3\xaf"
                         "c\xc3\xb8"
                         "d\xc3\xa9 \xe2\x82\xac\xf0\x9d\x84\x9e"));

    EXPECT_EQ(test::await(store.loadAsync(u"Betfair-user"_s)), u"alice"_s);
    EXPECT_EQ(test::await(store.loadAsync(u"Polymarket-PrivateKey"_s)), accents);
    EXPECT_TRUE(test::await(store.existsAsync(u"Empty"_s)));
    EXPECT_EQ(test::await(store.loadAsync(u"Empty"_s)), std::nullopt) << "an empty secret is none";
    EXPECT_EQ(test::await(store.loadAsync(u"Never-saved"_s)), std::nullopt);
    EXPECT_FALSE(test::await(store.existsAsync(u"Never-saved"_s)));

    test::await(store.saveAsync(u"Betfair-user"_s, u"bob"_s));
    EXPECT_EQ(test::await(store.loadAsync(u"Betfair-user"_s)), u"bob"_s) << "replaced";
    test::await(store.deleteAsync(u"Betfair-user"_s));
    EXPECT_FALSE(test::await(store.existsAsync(u"Betfair-user"_s)));
    test::await(store.deleteAsync(u"Betfair-user"_s));
    keychain->missingRemoveIsError = false;
    test::await(store.deleteAsync(u"Betfair-user"_s));
    EXPECT_EQ(log->messages(), QStringList()) << "missing entries are never logged";
}

TEST(SecretStoreTest, KeychainFailuresNameTheCodeAndTheEntryButNeverTheSecret)
{
    ScopedLogCapture log;
    auto keychain = std::make_shared<MemoryKeychain>();
    SecretStore store(keychain, kLogger);
    ASSERT_TRUE(test::await(store.readyAsync()));
    keychain->items.insert(u"Vexlane.App/Betfair-user"_s, "alice");

    keychain->writeFailure = MemoryKeychain::Failure{QKeychain::AccessDeniedByUser, u"Denied"_s};
    EXPECT_EQ(thrown([&] { test::await(store.saveAsync(u"Betfair-user"_s, u"s3cr3t"_s)); }),
              u"InvalidOperationException: Keychain save failed (3): Denied"_s);
    keychain->writeFailure = MemoryKeychain::Failure{QKeychain::OtherError, u"%1 and %2"_s};
    EXPECT_EQ(thrown([&] { test::await(store.saveAsync(u"Betfair-user"_s, u"s3cr3t"_s)); }),
              u"InvalidOperationException: Keychain save failed (7): %1 and %2"_s);
    EXPECT_EQ(keychain->items.value(u"Vexlane.App/Betfair-user"_s), QByteArray("alice"));

    keychain->readFailure = MemoryKeychain::Failure{QKeychain::AccessDenied, u"Locked"_s};
    EXPECT_EQ(test::await(store.loadAsync(u"Betfair-user"_s)), std::nullopt);
    EXPECT_FALSE(test::await(store.existsAsync(u"Betfair-user"_s)));

    keychain->removeFailure = MemoryKeychain::Failure{QKeychain::CouldNotDeleteEntry, u"No"_s};
    test::await(store.deleteAsync(u"Betfair-user"_s));
    keychain->removeFailure = MemoryKeychain::Failure{QKeychain::EntryNotFound, u"Gone"_s};
    test::await(store.deleteAsync(u"Betfair-user"_s));

    EXPECT_EQ(log->messages(), (QStringList{u"Keychain load failed (4) for Betfair-user"_s,
                                            u"Keychain delete failed (2) for Betfair-user"_s}));
    for (const LogRecord& record : log.sink().records())
        EXPECT_EQ(record.level, LogLevel::Warn);
}

} // namespace
} // namespace vexlane
