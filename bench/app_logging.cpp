// links: vexlane_app
// One log line through the program's logging set-up: rendered, written to the daily file
// and added to the log feed; and a line below every rule, which must cost next to nothing.
#include <benchmark/benchmark.h>

#include <QTemporaryDir>

#include "app/AppPaths.h"
#include "app/diagnostics/LogSetup.h"
#include "base/Logger.h"

using namespace vexlane;

namespace {

// The local time zone as the program's entry names it.
const bool zoneNamed = [] {
#if defined(Q_OS_LINUX)
    if (!qEnvironmentVariableIsSet("TZ"))
        qputenv("TZ", ":/etc/localtime");
#endif
    return true;
}();

void infoLineToFileAndFeed(benchmark::State& state)
{
    QTemporaryDir dir;
    AppPaths::setDataFolder(dir.filePath(QStringLiteral("Vexlane.App")));
    LogSetup::apply(true); // the file takes Info too
    const Logger log(QStringLiteral("Vexlane.Engine.Engine"));
    int n = 0;
    for (auto _ : state)
        log.info(u"Order {Id} placed at {Price} for {Size}", ++n, 2.5, 10);
    AppPaths::setDataFolder(QString());
}
BENCHMARK(infoLineToFileAndFeed);

void debugLineWithFileLoggingOff(benchmark::State& state)
{
    QTemporaryDir dir;
    AppPaths::setDataFolder(dir.filePath(QStringLiteral("Vexlane.App")));
    LogSetup::apply(false);
    const Logger log(QStringLiteral("Vexlane.Engine.Engine"));
    int n = 0;
    for (auto _ : state)
        log.debug(u"Order {Id} placed at {Price} for {Size}", ++n, 2.5, 10);
    benchmark::DoNotOptimize(n);
    AppPaths::setDataFolder(QString());
}
BENCHMARK(debugLineWithFileLoggingOff);

} // namespace

BENCHMARK_MAIN();
