// The crash guard: each path's line, level and telemetry origin; the crash toast and its
// target; nothing escapes from the UI thread's net.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <mutex>
#include <thread>

#include <QCoreApplication>
#include <QThread>

#include <QEvent>
#include <QGuiApplication>

#include <QCoro/QCoroTask>

#include "ThrowingAction.h"
#include "app/diagnostics/CrashGuard.h"
#include "app/diagnostics/ITelemetry.h"
#include "base/Error.h"
#include "base/SpdlogSink.h"
#include "base/async/Async.h"
#include "common/QmlHarness.h"
#include "themes/toast/ToastRegistry.h"

using namespace Qt::StringLiterals;

namespace vexlane {
namespace {

/// Records what the guard reports, as "origin TypeName: message", and the persists.
class FakeTelemetry : public ITelemetry {
public:
    bool enabled() const override { return true; }
    void setEnabled(bool) override {}
    void track(TelemetryKind) override {}
    void identify(const QString&) override {}
    // The pointer has to be rethrown to get at the exception. Only std::exception is caught, so
    // the guard must hand over a non-null pointer to an exception of that kind; anything else
    // would escape from here.
    void report(const std::exception_ptr& error, const QString& origin) override
    {
        QString text = origin;
        try {
            std::rethrow_exception(error);
        } catch (const std::exception& e) {
            text += u' ' + exceptionTypeName(e) + u": " + exceptionMessage(e);
        }
        // Reports can come from worker threads. The text is built first, so the lock covers no
        // more than the append.
        std::lock_guard lock(m_mutex);
        m_reports.append(text);
    }
    QCoro::Task<void> flushAsync(std::chrono::milliseconds) override { co_return; }
    void persist() override
    {
        std::lock_guard lock(m_mutex);
        ++m_persisted;
    }

    // Returns a copy taken under the lock, so a test can go through it while another thread
    // reports.
    QStringList reports() const
    {
        std::lock_guard lock(m_mutex);
        return m_reports;
    }
    int persisted() const
    {
        std::lock_guard lock(m_mutex);
        return m_persisted;
    }

private:
    // Mutable because the const getters lock it too.
    mutable std::mutex m_mutex;
    QStringList m_reports;
    int m_persisted = 0;
};

/// A window's toast queue: remembers what it showed, or throws when told to.
class FakeToasts : public INotificationShow {
public:
    explicit FakeToasts(bool throws = false) : m_throws(throws) {}
    void show(NotificationType type, const QString& title, const QString& message) override
    {
        // Throws before anything is stored, so a failing window never looks as if it had shown the
        // toast.
        if (m_throws)
            throw InvalidOperationException(u"toast host gone"_s);
        shown.append({type, title, message});
    }
    struct Toast {
        NotificationType type;
        QString title;
        QString message;
    };
    QList<Toast> shown;

private:
    bool m_throws;
};

/// Counts flushes of the log.
class FlushCounter : public LogSink {
public:
    void write(const LogRecord&) override {}
    void flush() override { ++flushes; }
    // Atomic because a worker thread's failure can flush the log from that thread.
    std::atomic<int> flushes{0};
};

// The toast's text is the same for every UI failure; details of the exception go to the log and to
// telemetry, not to the user.
const QString crashTitle = u"Something went wrong"_s;
const QString crashBody =
    u"That action failed, but the session is still connected. Check your resting orders."_s;

class CrashGuardTest : public ::testing::Test {
protected:
    // The guard's state is static and shared by the whole process, so each test connects its own
    // telemetry, registry and sink. Without watchUi, an exception caught by guardUi would not
    // reach the guard.
    void SetUp() override
    {
        CrashGuard::setTelemetry(m_telemetry);
        CrashGuard::setToastRegistry(&m_registry);
        CrashGuard::watchUi();
        LogManager::addSink(m_flushes);
    }
    // Undoes SetUp before the fixture's members are destroyed; otherwise the guard would keep a
    // pointer to a dead registry. The unobserved-task handler is cleared as well, since a test may
    // have called install().
    void TearDown() override
    {
        LogManager::removeSink(m_flushes);
        UiExceptionSink::setHandler({});
        setUnobservedTaskHandler({});
        CrashGuard::setToastRegistry(nullptr);
        CrashGuard::setTelemetry(nullptr);
    }

    /// "LEVEL message | exception" of each captured line.
    QStringList lines() const
    {
        QStringList out;
        // Each captured line must come from the guard's logger, so a stray line from elsewhere
        // fails the test too.
        for (const LogRecord& r : m_capture->records()) {
            EXPECT_EQ(r.logger, u"Vexlane.App.Diagnostics.CrashGuard"_s);
            out.append(logLevelName(r.level) + u' ' + r.message + u" | "_s + r.exception);
        }
        return out;
    }

    // Captures from Info upwards, so an extra line below Error would show up in the comparisons as
    // well.
    ScopedLogCapture m_capture{LogLevel::Info};
    std::shared_ptr<FakeTelemetry> m_telemetry = std::make_shared<FakeTelemetry>();
    std::shared_ptr<FlushCounter> m_flushes = std::make_shared<FlushCounter>();
    ToastRegistry m_registry;
    FakeToasts m_window;
};

// The co_return after the throw is unreachable but needed: it makes the function a coroutine.
// Without it the exception would leave the call itself, before there was a task to detach.
QCoro::Task<void> failingTask()
{
    throw TimeoutException(u"late"_s);
    co_return;
}

TEST_F(CrashGuardTest, EachPathLogsAndReportsWithItsOrigin)
{
    // One way of failing and all its expected effects: the log line, the telemetry report, how
    // many persists it adds, whether the log was flushed at all, and the number of toasts.
    struct Row {
        const char* path;
        std::function<void()> fail;
        QString line;
        QString report;
        int persisted;
        bool flushed;
        int toasts;
    };
    // The paths differ in what follows the log line. Only the one that ends the process is FATAL
    // and persists the telemetry; both background-thread paths flush the log, and only the UI path
    // shows a toast.
    const Row rows[] = {
        {"a thread takes the process down",
         [] { CrashGuard::onDomain(std::make_exception_ptr(IOException(u"disk"_s)), true); },
         u"FATAL Unhandled exception on a background thread; the process is going down. | "
         u"IOException: disk"_s,
         u"fatal IOException: disk"_s, 1, true, 0},
        {"a guarded worker thread",
         [] {
             // The wrapper keeps the exception inside the thread; leaving a std::thread uncaught,
             // it would call std::terminate. The join makes sure the report is complete before it
             // is checked.
             std::thread(CrashGuard::guardThread([] { throw IOException(u"worker"_s); })).join();
         },
         u"ERROR Unhandled exception on a background thread. | IOException: worker"_s,
         u"background IOException: worker"_s, 0, true, 0},
        {"a detached task nobody awaited",
         [] {
             // The handler for unobserved tasks has to be in place before the task fails, and the
             // fixture does not call install().
             CrashGuard::install();
             detach(failingTask(), u"Start"_s, Logger(u"Vexlane.Test"_s));
         },
         u"ERROR Unobserved task exception. | TimeoutException: late"_s,
         u"task TimeoutException: late"_s, 0, false, 0},
        {"an invokable on the UI thread",
         [] { guardUi([] { throw ArgumentException(u"bad"_s); }); },
         u"ERROR Unhandled exception on the UI thread. | ArgumentException: bad"_s,
         u"ui ArgumentException: bad"_s, 0, false, 1},
    };
    // install() works on the process-wide terminate handler, which TearDown does not restore, so
    // this test saves it and puts it back.
    const std::terminate_handler previousTerminate = std::get_terminate();
    m_registry.add(&m_window);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.path);
        m_capture.sink().clear();
        m_window.shown.clear();
        // Telemetry and flush counts grow across the rows, so each row is judged by the difference
        // from these values. The capture and the window are cleared instead.
        const int persistedBefore = m_telemetry->persisted();
        const qsizetype reportsBefore = m_telemetry->reports().size();
        const int flushesBefore = m_flushes->flushes;

        row.fail();

        EXPECT_EQ(lines(), QStringList{row.line});
        EXPECT_EQ(m_telemetry->reports().mid(reportsBefore), QStringList{row.report});
        EXPECT_EQ(m_telemetry->persisted() - persistedBefore, row.persisted);
        // Only whether a flush happened is compared, not how many there were.
        EXPECT_EQ(m_flushes->flushes > flushesBefore, row.flushed);
        EXPECT_EQ(m_window.shown.size(), row.toasts);
    }
    std::set_terminate(previousTerminate);
}

TEST_F(CrashGuardTest, NothingIsReportedWithoutTelemetryOrWithoutAnExceptionObject)
{
    CrashGuard::setTelemetry(nullptr);
    // With no telemetry set the exception is still logged, and it is not kept back for the
    // telemetry set on the next line.
    CrashGuard::onTask(std::make_exception_ptr(IOException(u"early"_s)));
    CrashGuard::setTelemetry(m_telemetry);
    // An int is not a std::exception, so there is no text to log and nothing to report, but the
    // line itself is still written.
    CrashGuard::onDomain(std::make_exception_ptr(42), false);
    // A null pointer is accepted too. The flag says that the process is ending, which makes the
    // line FATAL and causes the one persist counted below.
    CrashGuard::onDomain(nullptr, true);

    EXPECT_EQ(lines(),
              QStringList({u"ERROR Unobserved task exception. | IOException: early"_s,
                           u"ERROR Unhandled exception on a background thread. | "_s,
                           u"FATAL Unhandled exception on a background thread; the process "
                           u"is going down. | "_s}));
    EXPECT_TRUE(m_telemetry->reports().isEmpty());
    EXPECT_EQ(m_telemetry->persisted(), 1); // a dying process still keeps its queue
}

TEST_F(CrashGuardTest, TheToastGoesToTheActiveWindowElseTheFirstOpened)
{
    FakeToasts first, second, third;
    struct Row {
        const char* windows;
        std::vector<FakeToasts*> open;
        FakeToasts* active;
        FakeToasts* expected;
    };
    // The active window wins even when it was not opened first. With none active, the earliest one
    // still open is used, so once the first has closed the second takes its place.
    const Row rows[] = {
        {"second of three active", {&first, &second, &third}, &second, &second},
        {"none active", {&first, &second, &third}, nullptr, &first},
        {"the first closed, none active", {&second, &third}, nullptr, &second},
        {"no window", {}, nullptr, nullptr},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.windows);
        // A fresh registry for each row, filled in opening order. The guard keeps only its
        // address, so the fixture's registry is set again before this one goes out of scope.
        ToastRegistry registry;
        for (FakeToasts* w : row.open)
            registry.add(w);
        if (row.active)
            registry.setActive(row.active, true);
        CrashGuard::setToastRegistry(&registry);
        // The three windows live through all rows, so what earlier rows showed has to be cleared.
        for (FakeToasts* w : {&first, &second, &third})
            w->shown.clear();

        guardUi([] { throw InvalidOperationException(u"boom"_s); });

        for (FakeToasts* w : {&first, &second, &third}) {
            // In the row without windows the expected one is null, so all three are checked to be
            // empty here.
            if (w != row.expected) {
                EXPECT_TRUE(w->shown.isEmpty());
                continue;
            }
            ASSERT_EQ(w->shown.size(), 1);
            EXPECT_EQ(w->shown[0].type, NotificationType::Error);
            EXPECT_EQ(w->shown[0].title, crashTitle);
            EXPECT_EQ(w->shown[0].message, crashBody);
        }
        // Log line and report happen whether or not a toast could be shown.
        EXPECT_EQ(m_capture->messages().last(), u"Unhandled exception on the UI thread."_s);
        EXPECT_EQ(m_telemetry->reports().last(), u"ui InvalidOperationException: boom"_s);
        CrashGuard::setToastRegistry(&m_registry);
    }
}

TEST_F(CrashGuardTest, AToastThatFailsIsLoggedAndGoesNoFurther)
{
    FakeToasts broken(true);
    m_registry.add(&broken);
    // The lambda names its return type because a body that only throws would be deduced as void,
    // which does not fit the fallback of -1. The caller gets that fallback although showing the
    // toast failed as well.
    const int result = guardUi([]() -> int { throw InvalidOperationException(u"boom"_s); }, -1);
    EXPECT_EQ(result, -1);
    EXPECT_EQ(lines(), QStringList({u"ERROR Unhandled exception on the UI thread. | "
                                    u"InvalidOperationException: boom"_s,
                                    u"ERROR Failed to report an unhandled UI exception. | "
                                    u"InvalidOperationException: toast host gone"_s}));
    // The report was made although the toast failed. The toast's own exception is only logged: a
    // second report would appear in this list.
    EXPECT_EQ(m_telemetry->reports(), QStringList{u"ui InvalidOperationException: boom"_s});
    // The window is a local object and dies before the fixture's registry, so it has to be taken
    // out first.
    m_registry.remove(&broken);
}

TEST_F(CrashGuardTest, AToastAskedForOffTheUiThreadIsShownOnIt)
{
    /// Records the thread each toast is shown on.
    class ThreadProbe : public INotificationShow {
    public:
        void show(NotificationType, const QString&, const QString&) override
        {
            threads.append(QThread::currentThread());
        }
        QList<QThread*> threads;
    } window;
    m_registry.add(&window);

    // After the join the call is over, yet nothing has been shown: the toast is waiting in the
    // event queue of the UI thread, and processEvents delivers it.
    std::thread([] { CrashGuard::notify(); }).join();
    EXPECT_TRUE(window.threads.isEmpty());
    QCoreApplication::processEvents();
    EXPECT_EQ(window.threads, QList<QThread*>{QCoreApplication::instance()->thread()});
    m_registry.remove(&window);
}

TEST_F(CrashGuardTest, AThrowingInvokableCalledFromQmlLeavesTheProgramRunning)
{
    m_registry.add(&m_window);
    test::QmlHarness qml;
    test::ThrowingAction action;
    // The function adds 1 to what run returns, so the results below show whether the script went
    // on after the call or was cut short by the exception.
    QObject* root = qml.loadText("import QtQuick\n"
                                 "Item {\n"
                                 "    property QtObject action\n"
                                 "    function press(value) { return action.run(value) + 1 }\n"
                                 "}\n",
                                 {{u"action"_s, QVariant::fromValue<QObject*>(&action)}});
    ASSERT_TRUE(root) << qml.warningText().toStdString();

    QVariant failed;
    ASSERT_TRUE(QMetaObject::invokeMethod(root, "press", Q_RETURN_ARG(QVariant, failed),
                                          Q_ARG(QVariant, -5)));
    EXPECT_EQ(failed.toInt(), 1); // the invokable's fallback, 0, plus one
    EXPECT_EQ(lines(), QStringList{u"ERROR Unhandled exception on the UI thread. | "
                                   u"InvalidOperationException: negative"_s});
    EXPECT_EQ(m_telemetry->reports(), QStringList{u"ui InvalidOperationException: negative"_s});
    // Stops here if the list is empty, because the next line reads its first entry.
    ASSERT_EQ(m_window.shown.size(), 1);
    EXPECT_EQ(m_window.shown[0].title, crashTitle);

    // The same QML goes on working.
    QVariant fine;
    ASSERT_TRUE(
        QMetaObject::invokeMethod(root, "press", Q_RETURN_ARG(QVariant, fine), Q_ARG(QVariant, 4)));
    // run returns 8 for 4, and the script adds one.
    EXPECT_EQ(fine.toInt(), 9);
    // The failed call must not surface as a script error either, so no warning may be left from
    // the two calls.
    EXPECT_TRUE(qml.warnings().isEmpty()) << qml.warningText().toStdString();
}

TEST_F(CrashGuardTest, AnEventHandlerThatThrowsIsCaughtAroundTheEventDelivery)
{
    // The program's application object wraps each delivery this way; the test program's
    // application object is a plain one, so the wrapping is spelled out here.
    m_registry.add(&m_window);
    test::ThrowingReceiver receiver;
    QEvent event(QEvent::User);
    // The receiver throws inside notify. guardUi turns that into its fallback, false, so the event
    // counts as not handled.
    const bool handled =
        guardUi([&] { return QCoreApplication::instance()->notify(&receiver, &event); }, false);
    EXPECT_FALSE(handled);
    EXPECT_EQ(lines(), QStringList{u"ERROR Unhandled exception on the UI thread. | "
                                   u"InvalidOperationException: in event"_s});
    EXPECT_EQ(m_telemetry->reports(), QStringList{u"ui InvalidOperationException: in event"_s});
    EXPECT_EQ(m_window.shown.size(), 1);
}

/// Writes every line to standard error, where a death test can read it.
class StderrSink : public LogSink {
public:
    void write(const LogRecord& record) override
    {
        std::fprintf(stderr, "%s\n", SpdlogSink::formatLine(record).toUtf8().constData());
    }
};

// Prints instead of storing: a death test runs its statement in a child process, whose memory the
// test cannot read, so standard error is the way back.
class PrintingTelemetry : public FakeTelemetry {
public:
    void report(const std::exception_ptr&, const QString& origin) override
    {
        std::fprintf(stderr, "report %s\n", origin.toUtf8().constData());
    }
    void persist() override { std::fprintf(stderr, "persisted\n"); }
};

TEST(CrashGuardDeathTest, AnExceptionEscapingAThreadIsLoggedReportedAndPersisted)
{
    // In this style the child runs the test program anew instead of going on from a fork, which
    // matters in a process that may already have threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The statement runs in the child only, so the sink, the handlers and the telemetry set there
    // do not affect later tests. The exception leaves a plain std::thread, which calls
    // std::terminate, and the guard's work is done from there. The second substring also fixes the
    // order: the report comes before the persist.
    EXPECT_DEATH(
        {
            LogManager::addSink(std::make_shared<StderrSink>());
            CrashGuard::install();
            CrashGuard::setTelemetry(std::make_shared<PrintingTelemetry>());
            std::thread([] { throw IOException(u"disk full"_s); }).join();
        },
        testing::AllOf(testing::HasSubstr("| FATAL | CrashGuard | Unhandled exception on a "
                                          "background thread; the process is going down. "
                                          "IOException: disk full\n"),
                       testing::HasSubstr("report fatal\npersisted\n")));
}

} // namespace
} // namespace vexlane
