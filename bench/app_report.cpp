// links: vexlane_app
// The support report's tail over three full log files of 1 and 10 MiB each: every line read,
// filtered and redacted, the last 400 kept. Throughput is the bytes of the three files;
// rss_growth_MiB is how far the peak resident size grew while tail() ran, which must not
// follow the files' size.
#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "app/AppPaths.h"
#include "app/diagnostics/DiagnosticsReport.h"
#include "app/diagnostics/LogSetup.h"

using namespace vexlane;

namespace {

/// A log file of `bytes` bytes in the file's line layout, with the odd secret, key and
/// multi-line body among the plain lines.
QByteArray logText(qint64 bytes)
{
    const QByteArray lines[] = {
        "2024-01-01 10:00:00.0000 | INFO | Engine | Order 123456 placed at 2.5 for 10 \n",
        "2024-01-01 10:00:00.0010 | DEBUG | BetfairClient | POST listMarketBook in 42 ms \n",
        "2024-01-01 10:00:00.0020 | DEBUG | PolymarketClient | RAW \xE2\x86\x90 {\n"
        "  \"user\": \"someone\"\n}\n",
        "2024-01-01 10:00:00.0030 | INFO | Wallet | signed with "
        "0x8a3f5e9d21c4b07e8a3f5e9d21c4b07e8a3f5e9d21c4b07e8a3f5e9d21c4b07e \n",
        "2024-01-01 10:00:00.0040 | WARN | Stream | heartbeat late by 1200 ms on betfair-stream \n",
    };
    QByteArray out;
    out.reserve(bytes + 256);
    for (size_t i = 0; out.size() < bytes; ++i)
        out += lines[i % std::size(lines)];
    return out;
}

/// The peak resident size of this process since the last resetPeak(), in MiB.
double peakMiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return 0;
}

/// Starts the peak resident size again from the current size.
void resetPeak()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

void tailOfThreeFullFiles(benchmark::State& state)
{
    QTemporaryDir dir;
    AppPaths::setDataFolder(dir.filePath(QStringLiteral("Vexlane.App")));
    QDir().mkpath(LogSetup::directory());
    const QByteArray text = logText(state.range(0) * 1024 * 1024);
    for (int day = 1; day <= 3; ++day) {
        QFile file(LogSetup::directory() + QStringLiteral("/app_2024-01-0%1.log").arg(day));
        if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size()) {
            state.SkipWithError("cannot write the log files");
            return;
        }
    }
    resetPeak();
    const double peakBefore = peakMiB();
    for (auto _ : state) {
        QStringList tail = DiagnosticsReport::tail();
        benchmark::DoNotOptimize(tail);
    }
    state.SetBytesProcessed(state.iterations() * 3 * text.size());
    state.counters["rss_growth_MiB"] = peakMiB() - peakBefore;
    AppPaths::setDataFolder(QString());
}
BENCHMARK(tailOfThreeFullFiles)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
