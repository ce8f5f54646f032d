/*
 * Checks how EngineStoreHold takes, shares and gives up the lock file beside a database. A plain
 * QLockFile on the same name plays the other party: it probes whether the lock is free, or takes
 * it first so that the hold is refused.
 */
#include <gtest/gtest.h>

#include <memory>

#include <QDir>
#include <QLockFile>
#include <QTemporaryDir>

#include "base/Error.h"
#include "engine/storage/EngineStoreHold.h"

using namespace vexlane;
using namespace Qt::StringLiterals;

TEST(EngineStoreHoldTest, HoldsOfOneFileShareItsLockUntilTheLastGoes)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"engine.db"_s);
    // QLockFile refuses a second lock object even within one process, so the probe can test the
    // hold from here; a timeout of 0 makes it answer at once.
    QLockFile probe(path + u".lock"_s);

    auto first = std::make_unique<EngineStoreHold>(path);
    EXPECT_FALSE(probe.tryLock(0));
    // The same file named another way is the same hold.
    auto second = std::make_unique<EngineStoreHold>(dir.path() + u"/sub/../engine.db"_s);
    first.reset();
    EXPECT_FALSE(probe.tryLock(0)) << "the second hold still has it";
    second.reset();
    EXPECT_TRUE(probe.tryLock(0));
}

TEST(EngineStoreHoldTest, ARefusedHoldKeepsNothingThatStopsTheNext)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"engine.db"_s);
    auto elsewhere = std::make_unique<QLockFile>(path + u".lock"_s);
    ASSERT_TRUE(elsewhere->tryLock(0));
    EXPECT_THROW(EngineStoreHold{path}, IOException);
    EXPECT_THROW(EngineStoreHold{path}, IOException) << "a refusal is no hold to share";
    // Destroying the QLockFile unlocks it, so the next hold must succeed despite the two refusals.
    elsewhere.reset();

    auto hold = std::make_unique<EngineStoreHold>(path);
    QLockFile probe(path + u".lock"_s);
    EXPECT_FALSE(probe.tryLock(0));
    hold.reset();
    EXPECT_TRUE(probe.tryLock(0));
}

TEST(EngineStoreHoldTest, AnUnwritableLockFileIsToldAsSuch)
{
    QTemporaryDir dir;
    // The folder "missing" is never created, so the failure is one of writing and not of a lock
    // held elsewhere.
    const QString path = dir.filePath(u"missing/engine.db"_s);
    try {
        EngineStoreHold hold(path);
        FAIL() << "a lock file in a missing folder cannot be written";
    } catch (const IOException& e) {
        EXPECT_TRUE(e.message().startsWith(u"The engine store's lock file "_s +
                                           QDir::toNativeSeparators(path + u".lock"_s) +
                                           u" could not be written ("_s))
            << e.message().toStdString();
    }
}
