// Test entry: one Qt application object for the whole program (offscreen for GUI tests),
// and any Qt warning turns into a test failure unless a test expects it.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QGuiApplication>

#include <cstdio>
#include <string>
#include <string_view>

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

/// Whether `name` matches the glob `pattern` ('*' any run, '?' one character).
bool globMatches(std::string_view name, std::string_view pattern)
{
    if (pattern.empty())
        return name.empty();
    if (pattern[0] == '*')
        return globMatches(name, pattern.substr(1)) ||
               (!name.empty() && globMatches(name.substr(1), pattern));
    return !name.empty() && (pattern[0] == '?' || pattern[0] == name[0]) &&
           globMatches(name.substr(1), pattern.substr(1));
}

/// Whether one of the ':'-separated globs of `patterns` matches `name`.
bool anyMatches(std::string_view name, std::string_view patterns)
{
    for (;;) {
        const size_t end = patterns.find(':');
        if (globMatches(name, patterns.substr(0, end)))
            return true;
        if (end == std::string_view::npos)
            return false;
        patterns.remove_prefix(end + 1);
    }
}

/// Whether GoogleTest's `filter` ("positive-negative") runs the test `name`.
bool filterRuns(std::string_view name, std::string_view filter)
{
    const size_t dash = filter.find('-');
    std::string_view positive = filter.substr(0, dash);
    if (positive.empty())
        positive = "*";
    return anyMatches(name, positive) &&
           (dash == std::string_view::npos || !anyMatches(name, filter.substr(dash + 1)));
}

/// CTest runs a test that needs a process of its own as an entry of its own, naming it in
/// VEXLANE_TEST_ONLY ("Suite.Name"): the entry runs that test alone, and only where the run's
/// filter (--gtest_filter, GTEST_FILTER) names it. False when it does not: the entry passes
/// without running anything.
bool runIsolatedTestAlone()
{
    const QByteArray only = qgetenv("VEXLANE_TEST_ONLY");
    if (only.isEmpty())
        return true;
    const std::string filter = GTEST_FLAG_GET(filter);
    if (!filterRuns(only.toStdString(), filter)) {
        std::printf("%s is not named by the filter %s: not run.\n", only.constData(),
                    filter.c_str());
        return false;
    }
    GTEST_FLAG_SET(filter, only.toStdString());
    return true;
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
        qunsetenv("VEXLANE_TEST_ONLY");
    }
};

} // namespace

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    if (!runIsolatedTestAlone())
        return 0;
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
