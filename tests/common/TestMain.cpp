// Test entry: one Qt application object for the whole program (offscreen for GUI tests),
// and any Qt warning turns into a test failure unless a test expects it.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QGuiApplication>

#include <string>

#include "TestSupport.h"

namespace {

/// CTest runs each program as shards and gives the tests that need a process of their own
/// in VEXLANE_TEST_EXCLUDE ("Suite.Name:Suite.Other"): a shard leaves them out, whatever
/// filter the run was given.
void excludeIsolatedTests()
{
    const QByteArray excluded = qgetenv("VEXLANE_TEST_EXCLUDE");
    if (excluded.isEmpty())
        return;
    std::string filter = GTEST_FLAG_GET(filter);
    // A filter is "positive-negative"; test names never hold '-'.
    filter += filter.find('-') == std::string::npos ? "-" : ":";
    filter += excluded.toStdString();
    GTEST_FLAG_SET(filter, filter);
}

/// Once GoogleTest has picked this shard's tests, the sharding variables are dropped, so a
/// child that a test starts from this program (a writer to kill, a crash child) runs the one
/// test it names instead of its share of a shard.
class ShardEnvironmentReset : public ::testing::EmptyTestEventListener {
    void OnTestProgramStart(const ::testing::UnitTest&) override
    {
        qunsetenv("GTEST_TOTAL_SHARDS");
        qunsetenv("GTEST_SHARD_INDEX");
        qunsetenv("VEXLANE_TEST_EXCLUDE");
    }
};

} // namespace

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    excludeIsolatedTests();
    ::testing::UnitTest::GetInstance()->listeners().Append(new ShardEnvironmentReset);
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen"
                                                                      : qgetenv("QT_QPA_PLATFORM"));
    // A GUI application object serves every library's tests; the offscreen platform needs
    // no display.
    QGuiApplication app(argc, argv);
    vexlane::test::installQtMessageGuard();
    return RUN_ALL_TESTS();
}
