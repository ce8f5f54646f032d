/*
 * Fails the running test on unexpected Qt warnings and drives the Qt event loop from plain
 * synchronous test code. The message handler and ExpectQtWarnings work together through one
 * counter and one list shared by the whole program. The waiting functions pump events until a
 * condition holds, and untilOnClock alternates such real-time waits with steps of the fake clock.
 */
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QFile>
#include <QStringList>
#include <QThread>

namespace vexlane::test {

namespace {

// A count rather than a flag, so with nested ExpectQtWarnings objects collecting goes on until the
// last one is destroyed.
int g_expecting = 0;
QStringList g_expected;

void handler(QtMsgType type, const QMessageLogContext&, const QString& msg)
{
    if (type == QtDebugMsg || type == QtInfoMsg)
        return;
    if (g_expecting > 0) {
        g_expected.append(msg);
        return;
    }
    ADD_FAILURE() << "unexpected Qt message: " << msg.toStdString();
}

} // namespace

void installQtMessageGuard()
{
    qInstallMessageHandler(handler);
}

ExpectQtWarnings::ExpectQtWarnings()
{
    ++g_expecting;
    g_expected.clear();
}

ExpectQtWarnings::~ExpectQtWarnings()
{
    --g_expecting;
}

const QStringList& ExpectQtWarnings::messages() const
{
    return g_expected;
}

namespace detail {

QCoro::Task<void> captureVoid(QCoro::Task<void> task, std::exception_ptr& error, bool& done)
{
    try {
        co_await std::move(task);
    } catch (...) {
        error = std::current_exception();
    }
    // Reached after success and after an exception alike; otherwise spinUntilDone would never
    // return.
    done = true;
}

void spinUntilDone(const bool& done)
{
    // No time limit here: a test that never finishes is ended by ctest's time-out.
    while (!done) {
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
        QCoreApplication::sendPostedEvents();
    }
}

} // namespace detail

bool spinUntil(const std::function<bool()>& done, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    // Tested before the deadline, so a condition that already holds succeeds even with a time-out
    // of 0.
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QCoreApplication::sendPostedEvents();
        if (!done())
            QThread::msleep(1);
    }
    return true;
}

bool untilOnClock(FakeClock& clock, const std::function<bool()>& answered,
                  const std::function<bool()>& done, qint64 spanMs, qint64 stepMs,
                  int ioTimeoutMs)
{
    // With the defaults the clock moves at most 600 times (60000 / 100), and `done` is tested once
    // more after the last step. `stepMs` must be positive or the span is never used up.
    for (qint64 moved = 0;; moved += stepMs) {
        // Lets what the last step started run, then waits for the answers it asked for.
        spinUntil(done, 10);
        if (!spinUntil([&] { return done() || answered(); }, ioTimeoutMs)) {
            ADD_FAILURE() << "the venue's answer did not come in " << ioTimeoutMs << " ms";
            return false;
        }
        if (done())
            return true;
        if (moved >= spanMs)
            return false;
        clock.advance(stepMs);
    }
}

QString testData(const QString& relative)
{
    return QStringLiteral(VEXLANE_TEST_DATA "/") + relative;
}

QByteArray readFile(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        // Not fatal: the test runs on with an empty array, which an empty file also gives, but
        // without a failure.
        ADD_FAILURE() << "cannot read " << path.toStdString();
        return {};
    }
    return f.readAll();
}

} // namespace vexlane::test
