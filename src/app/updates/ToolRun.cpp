/*
 * Runs a tool as a child process and turns its signals and a timer into one awaited result.
 * Finishing, failing to start and running out of time all report to the same OneShot, and the code
 * after the wait acts on the ending it delivers.
 */
#include "app/updates/ToolRun.h"

#if defined(Q_OS_UNIX)

#include <csignal>
#include <memory>

#include <unistd.h>

#include <QFileInfo>
#include <QProcess>

#include "base/Error.h"
#include "base/async/Async.h"
#include "base/async/Clock.h"

using namespace Qt::StringLiterals;

namespace vexlane {

namespace {

/// How one run ended, as the process's signals tell it.
enum class Ending { Finished, FailedToStart, TimedOut };

} // namespace

QCoro::Task<ToolResult> ToolRun::runAsync(QString tool, QStringList arguments, qint64 limitMs,
                                          Clock* clock)
{
    Clock& time = clock ? *clock : Clock::system();
    auto process = std::make_unique<QProcess>();
    process->setProgram(tool);
    process->setArguments(arguments);
    process->setProcessChannelMode(QProcess::SeparateChannels);
    // A tool that asks for input reads end of file instead of waiting for an answer until the
    // limit.
    process->setStandardInputFile(QProcess::nullDevice());
    // A group of its own, so that a tool that hangs is killed with everything it started.
    process->setChildProcessModifier([] { ::setpgid(0, 0); });

    auto ended = std::make_shared<OneShot<Ending>>();
    QObject::connect(process.get(), &QProcess::finished, process.get(),
                     [ended] { ended->trySetResult(Ending::Finished); });
    // Other errors are left alone: after a crash QProcess also emits finished(), which ends the
    // wait.
    QObject::connect(process.get(), &QProcess::errorOccurred, process.get(),
                     [ended](QProcess::ProcessError error) {
                         if (error == QProcess::FailedToStart)
                             ended->trySetResult(Ending::FailedToStart);
                     });
    // Set before start(), like the connections, so that the limit and the handlers cover the start
    // itself.
    const Clock::TimerId timer =
        time.callAfter(limitMs, [ended] { ended->trySetResult(Ending::TimedOut); });
    process->start();

    QCoro::Task<Ending> waiting = ended->wait();
    const Ending ending = co_await std::move(waiting);
    time.cancelTimer(timer);
    if (ending == Ending::FailedToStart)
        throw InvalidOperationException(u"Could not run "_s + tool + u"."_s);
    if (ending == Ending::TimedOut) {
        // A negative id addresses the whole group. processId() is 0 when nothing runs, and kill()
        // with 0 would hit this program's own group, hence the check.
        const qint64 pid = process->processId();
        if (pid > 0)
            ::kill(-static_cast<pid_t>(pid), SIGKILL);
        // The group is gone; the process object reaps its child when it goes.
        auto reaped = std::make_shared<OneShot<Ending>>();
        // The first OneShot was used up by the timeout, so the exit needs another. The state is
        // tested before waiting, because finished() does not come again for a process that has
        // already ended.
        QObject::connect(process.get(), &QProcess::finished, process.get(),
                         [reaped] { reaped->trySetResult(Ending::Finished); });
        if (process->state() != QProcess::NotRunning) {
            QCoro::Task<Ending> reaping = reaped->wait();
            co_await std::move(reaping);
        }
        throw TimeoutException(QFileInfo(tool).fileName() + u" did not finish in time."_s);
    }
    const QString output =
        QString::fromUtf8(process->readAllStandardOutput() + process->readAllStandardError())
            .trimmed();
    // exitCode() is only valid after a normal exit; -1 makes callers that test for 0 treat a crash
    // as a failure.
    const qint32 code = process->exitStatus() == QProcess::NormalExit ? process->exitCode() : -1;
    co_return ToolResult{code, output};
}

} // namespace vexlane

#endif
