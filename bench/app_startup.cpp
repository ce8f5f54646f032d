// links: Qt6::Quick Qt6::QuickControls2
// Cold start of the program to the first frame of its connection window, against a bare Qt
// Quick program that shows one empty ApplicationWindow; each run in a fresh home folder,
// offscreen with the software scene graph. A run ends at the first "frame rendered" line of
// the scene graph's timing log; its time is taken from the start of the process to that
// line, its memory is the process's peak resident size by then.
//
//   bench_app_startup                      both, alternating, median of 10
//   bench_app_startup --once program|bare  one start, then exit (for whole-process timers)
//   bench_app_startup --bare-window        the bare program itself
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <optional>

#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QQmlApplicationEngine>
#include <QTemporaryDir>

namespace {

struct Start {
    double seconds = 0;
    double peakMiB = 0;
};

QString selfPath;

/// The peak resident size of process `pid` so far, in MiB; 0 when it cannot be read.
double peakMiB(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return 0;
}

/// Starts `program` with `args` and waits for its first frame; none when it ends or
/// takes more than 60 s first.
std::optional<Start> startToFirstFrame(const QString& program, const QStringList& args)
{
    QTemporaryDir home;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"})
        env.insert(QString::fromLatin1(name), home.path());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("QT_QUICK_BACKEND"), QStringLiteral("software"));
    env.insert(QStringLiteral("QT_LOGGING_RULES"),
               QStringLiteral("qt.scenegraph.time.renderloop.debug=true"));
    // A sanitized build would report leaks of the killed process; its timings stay as they are.
    env.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));

    QProcess process;
    process.setProcessEnvironment(env);
    process.setReadChannel(QProcess::StandardError);
    process.setStandardOutputFile(QProcess::nullDevice());
    QElapsedTimer timer;
    timer.start();
    process.start(program, args);
    if (!process.waitForStarted(10000))
        return std::nullopt;
    QByteArray seen;
    std::optional<Start> start;
    while (!start && timer.elapsed() < 60000) {
        if (!process.waitForReadyRead(1000)) {
            if (process.state() == QProcess::NotRunning)
                break;
            continue;
        }
        seen += process.readAllStandardError();
        if (seen.toLower().contains("frame rendered"))
            start = Start{double(timer.nsecsElapsed()) / 1e9, peakMiB(process.processId())};
    }
    process.kill();
    process.waitForFinished(10000);
    return start;
}

std::optional<Start> startProgram()
{
    return startToFirstFrame(QStringLiteral(VEXLANE_PROGRAM), {});
}

std::optional<Start> startBare()
{
    return startToFirstFrame(selfPath, {QStringLiteral("--bare-window")});
}

void programAgainstBareWindow(benchmark::State& state)
{
    for (auto _ : state) {
        const std::optional<Start> program = startProgram();
        const std::optional<Start> bare = startBare();
        if (!program || !bare) {
            state.SkipWithError(program ? "the bare window showed no frame"
                                        : "the program showed no frame");
            return;
        }
        state.SetIterationTime(program->seconds);
        state.counters["program_ms"] = program->seconds * 1000;
        state.counters["bare_ms"] = bare->seconds * 1000;
        state.counters["time_ratio"] = program->seconds / bare->seconds;
        state.counters["program_MiB"] = program->peakMiB;
        state.counters["bare_MiB"] = bare->peakMiB;
        state.counters["memory_ratio"] = bare->peakMiB > 0 ? program->peakMiB / bare->peakMiB : 0.0;
    }
}
BENCHMARK(programAgainstBareWindow)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(10)
    ->ReportAggregatesOnly(true);

/// One empty ApplicationWindow, the size of the connection window.
int bareWindow(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    QQmlApplicationEngine engine;
    engine.loadData("import QtQuick\nimport QtQuick.Controls\n"
                    "ApplicationWindow { width: 650; height: 430; visible: true }\n");
    if (engine.rootObjects().isEmpty())
        return 1;
    return QGuiApplication::exec();
}

} // namespace

int main(int argc, char** argv)
{
    if (argc > 1 && std::strcmp(argv[1], "--bare-window") == 0)
        return bareWindow(argc, argv);
    selfPath = QFile::symLinkTarget(QStringLiteral("/proc/self/exe"));
    if (argc > 2 && std::strcmp(argv[1], "--once") == 0) {
        const bool bare = std::strcmp(argv[2], "bare") == 0;
        const std::optional<Start> start = bare ? startBare() : startProgram();
        if (!start)
            return 1;
        std::printf("%.1f ms, %.1f MiB\n", start->seconds * 1000, start->peakMiB);
        return 0;
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
