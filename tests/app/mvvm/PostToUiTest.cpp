// postToUi: queued calls that respect their context's life and never leak an exception.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QThread>

#include "common/TestSupport.h"
#include "app/mvvm/UiExceptionSinkScope.h"
#include "app/mvvm/PostToUi.h"
#include "app/mvvm/UiExceptionSink.h"
#include "base/Error.h"
#include "base/Logger.h"

using namespace Qt::StringLiterals;

namespace vexlane {
namespace {

using test::UiExceptionSinkScope;

// The keeper's call is posted second, so once it has run, the first call would have had its turn.
// A count still at 0 then means that call was dropped with its context, not that it is merely
// late.
TEST(PostToUi, RunsLaterAndNotAfterItsContextIsGone)
{
    auto context = std::make_unique<QObject>();
    QObject keeper;
    int ran = 0;
    bool keeperRan = false;
    postToUi(context.get(), [&] { ++ran; });
    postToUi(&keeper, [&] { keeperRan = true; });
    EXPECT_EQ(ran, 0); // queued, never inline
    context.reset();
    ASSERT_TRUE(test::spinUntil([&] { return keeperRan; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(ran, 0);

    // A null context drops the call: it neither runs nor crashes.
    postToUi(nullptr, [&] { ++ran; });
    QCoreApplication::processEvents();
    EXPECT_EQ(ran, 0);
}

TEST(PostToUi, AThrowingCallGoesToTheSinkAndTheLoopCarriesOn)
{
    UiExceptionSinkScope sink;
    QObject context;
    bool after = false;
    // Both calls share one context and run in the order they were posted, so the second can set
    // its flag only if the loop outlived the throw from the first.
    postToUi(&context, [] { throw InvalidOperationException(u"row gone"_s); });
    postToUi(&context, [&] { after = true; });
    ASSERT_TRUE(test::spinUntil([&] { return after; }));
    EXPECT_EQ(sink.reports(), QStringList{u"InvalidOperationException: row gone"_s});
}

TEST(PostToUi, AWorkerThreadPostsToTheUiThread)
{
    QObject context;
    QThread* ranOn = nullptr;
    std::unique_ptr<QThread> worker(
        QThread::create([&] { postToUi(&context, [&] { ranOn = QThread::currentThread(); }); }));
    worker->start();
    // The wait blocks this thread without running its events, so the posted call has to outlive
    // the thread that sent it and first gets its turn in the spin below.
    worker->wait();
    ASSERT_TRUE(test::spinUntil([&] { return ranOn != nullptr; }));
    EXPECT_EQ(ranOn, QCoreApplication::instance()->thread());
}

TEST(UiExceptionSink, DefaultLineAndAFailingHandler)
{
    struct Case {
        const char* name;
        bool throwingHandler;
    };
    for (const Case c : {Case{"NoHandler", false}, Case{"HandlerThrows", true}}) {
        SCOPED_TRACE(c.name);
        if (c.throwingHandler)
            UiExceptionSink::setHandler(
                [](const std::exception_ptr&) { throw Error(u"handler broke"_s); });
        ScopedLogCapture logs;
        guardUi([] { throw TimeoutException(u"slow venue"_s); });
        // The handler is cleared before the first ASSERT, which leaves the test on failure and
        // would otherwise let a throwing handler stay in place for later tests.
        UiExceptionSink::setHandler({});
        ASSERT_EQ(logs->records().size(), 1u);
        const LogRecord& line = logs->records().front();
        EXPECT_EQ(line.level, LogLevel::Error);
        EXPECT_EQ(line.logger, u"Vexlane.App.Program"_s);
        EXPECT_EQ(line.message, u"Unhandled exception on the UI thread."_s);
        // In both cases the one line carries the exception of the body; the handler's own "handler
        // broke" does not replace it.
        EXPECT_EQ(line.exception, u"TimeoutException: slow venue"_s);
    }
}

TEST(UiExceptionSink, GuardUiGivesTheFallbackWhenTheBodyThrows)
{
    UiExceptionSinkScope sink;
    EXPECT_EQ(guardUi([] { return 5; }), 5);
    EXPECT_EQ(guardUi([]() -> int { throw Error(u"x"_s); }), 0);
    // The return type is spelled out because a lambda that only throws would be deduced as void.
    // Without a fallback argument, as in the int case above, the result is the type's default
    // value.
    EXPECT_EQ(guardUi([]() -> QString { throw Error(u"y"_s); }, u"fallback"_s), u"fallback"_s);
    EXPECT_EQ(sink.reports(), QStringList({u"Exception: x"_s, u"Exception: y"_s}));
}

} // namespace
} // namespace vexlane
