// The window controller: when a window counts as closed, the close question, bringing a
// minimised window back, the topmost flag, the themed icon, and windows made from QML with
// their view model and toast queue.
#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTemporaryDir>

#include "app/windows/AppWindow.h"
#include "app/windows/QmlPreload.h"
#include "app/windows/WindowIcon.h"
#include "base/Error.h"
#include "base/async/OneShot.h"
#include "common/QmlHarness.h"
#include "common/TestSupport.h"
#include "themes/ThemeRegistry.h"
#include "themes/toast/ToastQueue.h"

namespace vexlane {
namespace {

using namespace Qt::StringLiterals;

// Hiding and showing must leave the signal count at zero, while a real close raises it once. The
// controller therefore has to tell a close from a mere loss of visibility.
TEST(AppWindow, ClosingRaisesClosedOnceAndHidingDoesNot)
{
    AppWindow window(std::make_unique<QQuickWindow>());
    QSignalSpy closed(&window, &AppWindow::closed);
    window.show();
    window.hide();
    window.show();
    EXPECT_EQ(closed.count(), 0) << "hidden is not closed";

    window.window()->close(); // the path of the close box
    EXPECT_EQ(closed.count(), 1);
    EXPECT_TRUE(window.isClosed());
    EXPECT_FALSE(window.isVisible());
    // Closing again after the window has closed must be a no-op for listeners: the count stays at
    // 1, so code connected to closed can do its cleanup without guarding against a second call.
    window.close();
    EXPECT_EQ(closed.count(), 1);
}

TEST(AppWindow, HiddenWindowClosesToo)
{
    AppWindow window(std::make_unique<QQuickWindow>());
    QSignalSpy closed(&window, &AppWindow::closed);
    window.show();
    window.hide();
    window.close();
    EXPECT_EQ(closed.count(), 1);
}

TEST(AppWindow, NeverShownWindowCountsAsClosed)
{
    AppWindow window(std::make_unique<QQuickWindow>());
    QSignalSpy closed(&window, &AppWindow::closed);
    // No show() comes before this, so there is no visible window to take down. The signal and
    // isClosed() must still report the close, or a caller waiting for either would wait on a
    // window that can never appear.
    window.close();
    EXPECT_EQ(closed.count(), 1);
    EXPECT_TRUE(window.isClosed());
}

// A window whose own close handler can keep it open, as a view that asks first does.
class RefusingWindow : public QQuickWindow {
public:
    // Starts as true so that the first close is refused; the test flips it later to let the second
    // one through.
    bool refuse = true;

protected:
    // Ignoring the event makes Qt keep the window open, whereas passing it to the base class lets
    // the close go on.
    void closeEvent(QCloseEvent* event) override
    {
        if (refuse)
            event->ignore();
        else
            QQuickWindow::closeEvent(event);
    }
};

TEST(AppWindow, RefusedCloseLeavesTheWindowOpen)
{
    auto made = std::make_unique<RefusingWindow>();
    // Taken before the move, because made is empty afterwards. The pointer stays usable only while
    // the controller keeps the window alive.
    RefusingWindow* refusing = made.get();
    AppWindow window(std::move(made));
    QSignalSpy closed(&window, &AppWindow::closed);
    bool& refuse = refusing->refuse;
    window.show();
    window.close();
    EXPECT_EQ(closed.count(), 0);
    EXPECT_TRUE(window.isVisible());
    window.hide(); // right after the refused close: still only hidden
    EXPECT_EQ(closed.count(), 0);

    // The same window must close normally once it stops refusing, so neither the refused attempt
    // nor the hide after it may leave state behind that blocks or doubles the signal.
    refuse = false;
    window.show();
    window.close();
    EXPECT_EQ(closed.count(), 1);
}

TEST(AppWindow, CloseQuestionDecidesAndIsAskedOnceAtATime)
{
    AppWindow window(std::make_unique<QQuickWindow>());
    QSignalSpy closed(&window, &AppWindow::closed);
    int asked = 0;
    std::shared_ptr<OneShot<bool>> answer;
    // Each call makes a fresh OneShot and publishes it through answer, which lets the test decide
    // when and how the question ends. The coroutine waits on its own copy, mine, so the OneShot it
    // is suspended on survives when a later question replaces answer. After the wait it touches
    // only locals of its own frame, not the captured references.
    window.setCloseQuestion([&]() -> QCoro::Task<bool> {
        ++asked;
        answer = std::make_shared<OneShot<bool>>();
        const std::shared_ptr<OneShot<bool>> mine = answer;
        const bool yes = co_await mine->wait();
        co_return yes;
    });
    window.show();

    // Two close requests arrive by different paths, the controller's and the window's own, before
    // the first question is answered. Both must share that one question, so asked ends at 1 and
    // not 2.
    window.close();
    window.window()->close(); // the close box while the question is open
    ASSERT_TRUE(test::spinUntil([&] { return asked == 1; }));
    EXPECT_EQ(asked, 1);
    answer->trySetResult(false);
    // The condition is never true, so this runs the event loop for the full limit of 50. That
    // gives a wrongly raised closed signal time to arrive before the count is checked.
    test::spinUntil([] { return false; }, 50);
    EXPECT_EQ(closed.count(), 0);
    EXPECT_TRUE(window.isVisible());

    // A refusal must end the question completely: this close has to ask again, taking asked from 1
    // to 2, and the yes that follows closes the window.
    window.close();
    ASSERT_TRUE(test::spinUntil([&] { return asked == 2; }));
    answer->trySetResult(true);
    EXPECT_TRUE(test::spinUntil([&] { return closed.count() == 1; }));
}

TEST(AppWindow, CloseWithoutAskingSkipsTheQuestion)
{
    AppWindow window(std::make_unique<QQuickWindow>());
    QSignalSpy closed(&window, &AppWindow::closed);
    bool asked = false;
    // The question would answer no, so if it were consulted the window would stay open and the
    // count would remain 0. The count of 1 and the untouched flag together show that it was
    // bypassed.
    window.setCloseQuestion([&]() -> QCoro::Task<bool> {
        asked = true;
        co_return false;
    });
    window.show();
    window.closeWithoutAsking();
    EXPECT_EQ(closed.count(), 1);
    EXPECT_FALSE(asked);
}

// Turns the end of the wait into a flag that the test can poll. The coroutine frame holds only the
// two pointers, so the window and the flag must both outlive the wait.
QCoro::Task<void> waitClosed(AppWindow* window, bool* done)
{
    QCoro::Task<void> closing = window->waitClosedAsync();
    co_await std::move(closing);
    *done = true;
}

TEST(AppWindow, WaitClosedEndsWhenTheWindowCloses)
{
    AppWindow window(std::make_unique<QQuickWindow>());
    window.show();
    bool done = false;
    // The coroutine runs at once up to its suspension in waitClosedAsync(), so the wait is already
    // in place before the window closes. The task is kept in a local for the rest of the test.
    QCoro::Task<void> waiting = waitClosed(&window, &done);
    // Lets the event loop turn with the window still open, to show that the wait does not end by
    // itself.
    test::spinUntil([] { return false; }, 20);
    EXPECT_FALSE(done);
    window.close();
    EXPECT_TRUE(test::spinUntil([&] { return done; }));
}

TEST(AppWindow, BringToFrontRestoresAMinimisedWindow)
{
    AppWindow window(std::make_unique<QQuickWindow>());
    window.show();
    window.setState(Qt::WindowMinimized);
    ASSERT_TRUE(window.isMinimised());
    // Hiding on top of minimising gives bringToFront() two things to undo. Showing the window
    // alone would leave it minimised, and restoring the state alone would leave it hidden.
    window.hide();
    window.bringToFront();
    EXPECT_FALSE(window.isMinimised());
    EXPECT_EQ(window.state(), Qt::WindowNoState);
    EXPECT_TRUE(window.isVisible());
}

TEST(AppWindow, TopmostIsTheStayOnTopFlag)
{
    AppWindow window(std::make_unique<QQuickWindow>());
    window.setTopmost(true);
    EXPECT_TRUE(window.isTopmost());
    // The flag is read from the Qt window as well as from the controller, so a controller that
    // only remembered the value would fail here.
    EXPECT_TRUE(window.window()->flags().testFlag(Qt::WindowStaysOnTopHint));
    window.setTopmost(false);
    EXPECT_FALSE(window.window()->flags().testFlag(Qt::WindowStaysOnTopHint));
}

TEST(AppWindow, IconFollowsTheThemeVariant)
{
    const QIcon dark = WindowIcon::themedIcon(ThemeVariant::Dark);
    const QIcon light = WindowIcon::themedIcon(ThemeVariant::Light);
    ASSERT_FALSE(dark.availableSizes().isEmpty()) << "the dark icon file is packed and readable";
    ASSERT_FALSE(light.availableSizes().isEmpty());
    // Equal cache keys mean that both QIcon objects share the same icon data, so a second request
    // for a variant must not build a new icon. The same keys serve below to identify which icon a
    // window carries.
    EXPECT_EQ(WindowIcon::themedIcon(ThemeVariant::Dark).cacheKey(), dark.cacheKey())
        << "loaded once";
    EXPECT_NE(dark.cacheKey(), light.cacheKey());

    ThemeRegistry& theme = ThemeRegistry::instance();
    theme.setVariant(ThemeVariant::Dark);
    // Made while the dark variant is set, so the first check covers the icon a window starts with.
    // The later ones cover a window that is already open when the variant changes, in both
    // directions.
    AppWindow window(std::make_unique<QQuickWindow>());
    EXPECT_EQ(window.window()->icon().cacheKey(), dark.cacheKey());
    theme.setVariant(ThemeVariant::Light);
    EXPECT_EQ(window.window()->icon().cacheKey(), light.cacheKey());
    theme.setVariant(ThemeVariant::Dark);
    EXPECT_EQ(window.window()->icon().cacheKey(), dark.cacheKey());
}

// A QML file named `name` with `text`, written for the test.
QUrl writeQmlFile(const QTemporaryDir& dir, const QString& name, const QByteArray& text)
{
    // The file is closed, and its text flushed, when the QFile goes out of scope on return, so the
    // caller gets a URL whose content is already on disk.
    const QString path = dir.filePath(name);
    QFile file(path);
    // EXPECT is used because the ASSERT macros return without a value, which a function returning
    // QUrl does not allow.
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
    return QUrl::fromLocalFile(path);
}

// A window file of the program's kind, written for the test.
QUrl writeWindowFile(const QTemporaryDir& dir, const QByteArray& text)
{
    return writeQmlFile(dir, u"TestWindow.qml"_s, text);
}

TEST(AppWindow, MadeFromQmlWithItsViewModelAndToastQueue)
{
    QTemporaryDir dir;
    test::QmlHarness qml;
    // Both properties are required, so QML reports an error unless they are supplied as the window
    // is created. The shown binding reads through viewModel, so finding "sample" in it proves that
    // the model reached the QML side and not just the controller.
    const QUrl url = writeWindowFile(dir, "import QtQuick\n"
                                          "Window {\n"
                                          "    required property QtObject viewModel\n"
                                          "    required property QtObject toasts\n"
                                          "    property string shown: viewModel.objectName\n"
                                          "}\n");
    auto model = std::make_unique<QObject>();
    model->setObjectName(u"sample"_s);
    QObject* modelPtr = model.get();
    AppWindow window(qml.engine(), url, std::move(model));
    EXPECT_TRUE(qml.warnings().isEmpty()) << qml.warningText().toStdString();
    EXPECT_EQ(window.viewModel(), modelPtr);
    EXPECT_EQ(window.window()->property("shown").toString(), u"sample"_s);
    ASSERT_NE(window.toasts(), nullptr);
    EXPECT_EQ(window.window()->property("toasts").value<QObject*>(), window.toasts());
    EXPECT_EQ(ToastQueue::of(window.window()), window.toasts()) << "tied to its window";
}

TEST(AppWindow, FileThatIsNoWindowThrows)
{
    QTemporaryDir dir;
    test::QmlHarness qml;
    // This file is valid QML and loads, but its root is an Item, so the failure has to come from
    // checking the type of the root object. The second case below fails earlier, as its file does
    // not exist.
    const QUrl url = writeWindowFile(dir, "import QtQuick\nItem { required property QtObject "
                                          "viewModel }\n");
    EXPECT_THROW(AppWindow(qml.engine(), url, nullptr, AppWindow::Toasts::None),
                 InvalidOperationException);
    const QUrl missing = QUrl::fromLocalFile(dir.filePath(u"Missing.qml"_s));
    EXPECT_THROW(AppWindow(qml.engine(), missing, nullptr), InvalidOperationException);
}

// A file read ahead on the loader thread: a window made while the read runs waits for it and
// comes out whole; a file that cannot be read fails where the window is made, as without it.
TEST(AppWindow, MadeFromAFileReadAheadOrFailingAsWithoutIt)
{
    QTemporaryDir dir;
    test::QmlHarness qml;
    // Part.qml lies beside the window file, so QML finds the Part type through the directory
    // itself. The value 42 can reach the window only if this second file was read too.
    writeQmlFile(dir, u"Part.qml"_s, "import QtQuick\nItem { property int answer: 42 }\n");
    const QUrl url = writeWindowFile(dir, "import QtQuick\n"
                                          "Window {\n"
                                          "    required property QtObject viewModel\n"
                                          "    property int answer: part.answer\n"
                                          "    Part { id: part }\n"
                                          "}\n");
    // The closing brace is missing, so the file can be read from disk but not parsed.
    const QUrl broken = writeQmlFile(
        dir, u"Broken.qml"_s, "import QtQuick\nWindow { required property QtObject viewModel\n");

    QmlPreload preload(qml.engine());
    preload.add(url);
    preload.add(url); // read once
    preload.add(broken);
    // No event loop turn separates this from the add() calls, so the constructor has to cope with
    // a read that may still be in progress.
    AppWindow window(qml.engine(), url, std::make_unique<QObject>(), AppWindow::Toasts::None);
    EXPECT_EQ(window.window()->property("answer").toInt(), 42);
    // Written as try and catch instead of EXPECT_THROW because the message is checked too: it must
    // name the file that failed.
    try {
        AppWindow failed(qml.engine(), broken, nullptr, AppWindow::Toasts::None);
        ADD_FAILURE() << "a broken file made a window";
    } catch (const InvalidOperationException& e) {
        EXPECT_TRUE(e.message().contains(u"Broken.qml"_s)) << e.what();
    }
}

// The loader thread sets each module it imports up on the engine's thread and ends a read
// there: while that thread works without an event loop the read stays unfinished, and
// answering the loader between its steps lets it end.
TEST(QmlPreload, ReadGoesOnOnlyWhileTheUiThreadAnswersTheLoader)
{
    using namespace std::chrono_literals;
    QTemporaryDir dir;
    test::QmlHarness qml;
    const QUrl url = writeQmlFile(
        dir, u"Reading.qml"_s, "import QtQuick\nimport QtQuick.Layouts\nRowLayout { Item {} }\n");

    // A component on the same engine and URL serves as the gauge: its status shows whether the
    // read has ended.
    QQmlComponent watched(&qml.engine(), url, QQmlComponent::Asynchronous);
    QmlPreload preload(qml.engine());
    preload.add(url);
    // Sleeping blocks this thread without running an event loop, so nothing the loader posts to it
    // is handled for 200 ms.
    std::this_thread::sleep_for(200ms);
    EXPECT_TRUE(watched.isLoading()) << "ended with nobody answering";

    const QDeadlineTimer deadline(10s);
    // Each round answers the loader once and then gives its thread a moment to take the next step.
    // The 10 second limit keeps a stuck read from hanging the test.
    while (watched.isLoading() && !deadline.hasExpired()) {
        preload.answerLoader();
        std::this_thread::sleep_for(1ms);
    }
    // The loop also ends on an error or on the deadline, so only the ready state proves that the
    // read succeeded.
    EXPECT_TRUE(watched.isReady()) << qPrintable(watched.errorString());
}

} // namespace
} // namespace vexlane
