// The toast queue of a window, the registry of open windows' queues, and the relay that
// pages and login cards report through.
#include <gtest/gtest.h>

#include <thread>

#include <QAbstractItemModelTester>
#include <QQuickItem>
#include <QQuickWindow>

#include "base/async/Clock.h"
#include "common/TestSupport.h"
#include "themes/toast/NotificationRelay.h"
#include "themes/toast/ToastQueue.h"
#include "themes/toast/ToastRegistry.h"

namespace vexlane {
namespace {

using namespace Qt::StringLiterals;

// Drives the toast queue on a fake clock, so lifetimes can be checked to the millisecond without
// waiting. Toasts come in through show(), directly or by way of a relay; up to three are open at
// once, and the rest wait for a place. Tying a queue to a window lists it in the registry, which
// picks one target among the listed queues, while a relay finds its queue through the window its
// view is in and keeps toasts until there is one. titles() reads only the open toasts, oldest
// first, so the tests check waitingCount() beside it.
QStringList titles(const ToastQueue& queue)
{
    QStringList out;
    for (const ToastQueue::Toast& t : queue.toasts())
        out << t.title;
    return out;
}

// The model tester watches queue_ through every test built on this fixture and aborts at once if
// the rows and the model's change signals disagree, so a wrong insert or remove shows even where
// no test looks for it.
class ToastQueueTest : public ::testing::Test {
protected:
    // Settles while the members still exist, as they are destroyed only after this body has run.
    ~ToastQueueTest() override { FakeClock::settle(); }

    void showAll(ToastQueue& queue, std::initializer_list<const char*> names)
    {
        for (const char* name : names)
            queue.show(NotificationType::Information, QString::fromUtf8(name), u"body"_s);
    }

    // The queue is built from the clock and the registry, so both must be declared above it; they
    // are then also destroyed after it. The tester comes last because it needs a finished queue.
    FakeClock clock_;
    ToastRegistry registry_;
    ToastQueue queue_{clock_, registry_};
    QAbstractItemModelTester tester_{&queue_,
                                     QAbstractItemModelTester::FailureReportingMode::Fatal};
};

TEST_F(ToastQueueTest, AFourthToastWaitsForTheOldestToCloseAndOpensInOrder)
{
    showAll(queue_, {"A"});
    clock_.advance(1'000);
    showAll(queue_, {"B", "C"});
    EXPECT_EQ(titles(queue_), (QStringList{u"A"_s, u"B"_s, u"C"_s}));
    queue_.show(NotificationType::Error, u"D"_s, u"<b>x</b>"_s);
    showAll(queue_, {"E"});
    // The first ones stay: a burst cannot hide them.
    EXPECT_EQ(titles(queue_), (QStringList{u"A"_s, u"B"_s, u"C"_s}));
    EXPECT_EQ(queue_.waitingCount(), 2);
    // Only open toasts hold a timer. D and E get theirs when they open, so waiting does not use up
    // their time.
    EXPECT_EQ(clock_.pendingTimers(), 3);
    // A's place goes to D, which then lives its own ten seconds.
    clock_.advance(9'000);
    EXPECT_EQ(titles(queue_), (QStringList{u"B"_s, u"C"_s, u"D"_s}));
    // Closes B by hand, and E moves up at once, just as D did on an expiry.
    queue_.close(queue_.toasts()[0].id);
    EXPECT_EQ(titles(queue_), (QStringList{u"C"_s, u"D"_s, u"E"_s}));
    EXPECT_EQ(queue_.waitingCount(), 0);
    EXPECT_EQ(clock_.pendingTimers(), 3);

    // Row 1 of C, D, E is D, the error toast; its message must come back with the tags unchanged.
    const QModelIndex last = queue_.index(1);
    EXPECT_EQ(queue_.data(last, ToastQueue::TypeRole).toInt(), int(NotificationType::Error));
    EXPECT_EQ(queue_.data(last, ToastQueue::MessageRole).toString(), u"<b>x</b>"_s);
    EXPECT_EQ(queue_.data(last, ToastQueue::TitleRole).toString(), u"D"_s);
}

TEST_F(ToastQueueTest, EachToastClosesTenSecondsAfterItWasShown)
{
    showAll(queue_, {"A"});
    clock_.advance(4'000);
    showAll(queue_, {"B"});
    // A opened at 0 and B at 4,000. The clock now stands at 9,999, one millisecond before A is
    // due, and the later steps stop at 10,000, 13,999 and 14,000.
    clock_.advance(5'999);
    EXPECT_EQ(titles(queue_), (QStringList{u"A"_s, u"B"_s}));
    clock_.advance(1);
    EXPECT_EQ(titles(queue_), (QStringList{u"B"_s}));
    clock_.advance(3'999);
    EXPECT_EQ(titles(queue_), (QStringList{u"B"_s}));
    clock_.advance(1);
    EXPECT_EQ(queue_.count(), 0);
    EXPECT_EQ(clock_.pendingTimers(), 0);
}

TEST_F(ToastQueueTest, AToastTheUserClosesFreesItsPlace)
{
    showAll(queue_, {"A", "B", "C"});
    // Takes B out of the middle, so A and C must close up and D must go to the end rather than
    // into the gap.
    queue_.close(queue_.toasts()[1].id);
    queue_.close(999); // unknown: ignored
    showAll(queue_, {"D"});
    EXPECT_EQ(titles(queue_), (QStringList{u"A"_s, u"C"_s, u"D"_s}));
    // Three, not four: closing B also cancelled its timer.
    EXPECT_EQ(clock_.pendingTimers(), 3);
    // Closing it again later (its expiry) changes nothing.
    clock_.advance(10'000);
    EXPECT_EQ(queue_.count(), 0);
}

TEST_F(ToastQueueTest, ADestroyedQueueLeavesNoTimerAndNoRegistryEntry)
{
    QQuickWindow window;
    {
        // This queue lives only in the inner block, while the window, clock and registry outlive
        // it. Its two open toasts leave timers that must go with it, or they would later fire for
        // a destroyed queue.
        ToastQueue queue(clock_, registry_);
        queue.setWindow(&window);
        EXPECT_EQ(registry_.target(), &queue);
        EXPECT_EQ(ToastQueue::of(&window), &queue);
        showAll(queue, {"A", "B"});
    }
    EXPECT_EQ(clock_.pendingTimers(), 0);
    EXPECT_EQ(registry_.target(), nullptr);
    // The window is still alive here, so the lookup must have been cleared by the queue and not by
    // the window.
    EXPECT_EQ(ToastQueue::of(&window), nullptr);
}

TEST_F(ToastQueueTest, AToastFromAWorkerThreadIsShownFromTheUiThread)
{
    NotificationRelay relay;
    relay.attach(&queue_);
    // Both ways in are called off the UI thread, where the model must not change, so each call may
    // only hand its toast over.
    std::thread worker([&] {
        queue_.show(NotificationType::Error, u"direct"_s, u"m"_s);
        relay.show(NotificationType::Error, u"relayed"_s, u"m"_s);
    });
    worker.join();
    // The worker has ended, so this read is no race; the count is still 0 because the UI thread
    // has not yet run what was posted to it.
    EXPECT_EQ(queue_.count(), 0);
    // Delivers the posted toasts on this thread, in the order the worker sent them.
    FakeClock::settle();
    EXPECT_EQ(titles(queue_), (QStringList{u"direct"_s, u"relayed"_s}));
}

// A registry over stand-in queues: which one the crash guard's report goes to.
struct Recorder : INotificationShow {
    QStringList shown;
    void show(NotificationType, const QString& title, const QString&) override { shown << title; }
};

TEST(ToastRegistryTest, TheActiveQueueIsPickedElseTheFirstOpened)
{
    Recorder a, b, c;
    // Every step acts on the same registry and starts from what the steps above it left, so rows
    // cannot be moved or removed on their own.
    struct Step {
        const char* name;
        std::function<void(ToastRegistry&)> act;
        INotificationShow* expected;
    };
    // After three steps the order is a, b, c. Adding a again must not move it to the end, or b
    // would be picked once c is no longer active. Removing b while it is active falls back to c,
    // the only one left, and activating the removed a must not list it again.
    const Step steps[] = {
        {"Empty", [](ToastRegistry&) {}, nullptr},
        {"OneOpen", [&](ToastRegistry& r) { r.add(&a); }, &a},
        {"MoreOpenNoneActive", [&](ToastRegistry& r) { r.add(&b), r.add(&c); }, &a},
        {"ThirdActive", [&](ToastRegistry& r) { r.setActive(&c, true); }, &c},
        {"AddedTwiceStaysInPlace", [&](ToastRegistry& r) { r.add(&a), r.setActive(&c, false); },
         &a},
        {"FirstClosed", [&](ToastRegistry& r) { r.remove(&a); }, &b},
        {"ActiveClosed", [&](ToastRegistry& r) { r.setActive(&b, true), r.remove(&b); }, &c},
        {"UnknownIgnored",
         [&](ToastRegistry& r) { r.remove(&a), r.setActive(&a, true), r.add(nullptr); }, &c},
        {"AllClosed", [&](ToastRegistry& r) { r.remove(&c); }, nullptr},
        {"ReopenedIsInactive", [&](ToastRegistry& r) { r.add(&b); }, &b},
    };
    ToastRegistry registry;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.act(registry);
        EXPECT_EQ(registry.target(), step.expected);
    }
}

TEST_F(ToastQueueTest, AQueueTiedToAWindowIsListedWhileTheWindowLivesInOpeningOrder)
{
    ToastQueue second(clock_, registry_);
    auto first = std::make_unique<QQuickWindow>();
    QQuickWindow other;
    queue_.setWindow(first.get());
    second.setWindow(&other);
    // Neither window has been shown, so none is active and the one tied first is picked.
    EXPECT_EQ(registry_.target(), &queue_);

    // The active window wins while it is active.
    other.show();
    other.requestActivate();
    // The window system grants activation some time after the request, so the test waits for it
    // before asking the registry.
    ASSERT_TRUE(test::spinUntil([&] { return other.isActive(); }));
    EXPECT_EQ(registry_.target(), &second);
    first->show();
    first->requestActivate();
    ASSERT_TRUE(test::spinUntil([&] { return first->isActive(); }));
    EXPECT_EQ(registry_.target(), &queue_);
    // Makes the second window active before the first is destroyed, so the target checked below is
    // already settled.
    other.requestActivate();
    ASSERT_TRUE(test::spinUntil([&] { return other.isActive(); }));

    first.reset(); // the first window closed
    // The queue outlives its window here: it must forget the pointer and leave the registry,
    // though it still exists itself.
    EXPECT_EQ(queue_.window(), nullptr);
    EXPECT_EQ(registry_.target(), &second);

    // Untying by hand must have the same effect as closing, while the window stays open.
    second.setWindow(nullptr);
    EXPECT_EQ(registry_.target(), nullptr);
    EXPECT_EQ(ToastQueue::of(&other), nullptr);
}

// relay_ belongs to the derived fixture, so it is destroyed before the queue_ of the base that it
// may be attached to.
class NotificationRelayTest : public ToastQueueTest {
protected:
    NotificationRelay relay_;
};

TEST_F(NotificationRelayTest, ToastsBeforeAttachAppearOnAttachTheNewestThree)
{
    for (const char* name : {"A", "B", "C", "D"})
        relay_.show(NotificationType::Warning, QString::fromUtf8(name), u"m"_s);
    // Only three are kept without a target; D pushed out A, the oldest.
    EXPECT_EQ(relay_.keptCount(), 3);
    EXPECT_EQ(queue_.count(), 0);
    relay_.attach(&queue_);
    EXPECT_EQ(titles(queue_), (QStringList{u"B"_s, u"C"_s, u"D"_s}));
    EXPECT_EQ(relay_.keptCount(), 0);
    // Once attached, at once (waiting its turn); nothing is shown twice on a later attach.
    relay_.show(NotificationType::Success, u"E"_s, u"m"_s);
    // The kept toasts were handed over by the first attach, so attaching to the same queue again
    // finds nothing to send.
    relay_.attach(&queue_);
    // B, C and D hold all three places, so E waits.
    EXPECT_EQ(queue_.waitingCount(), 1);
    // B, C and D were shown at the same moment and expire together; E then opens with a full
    // lifetime of its own.
    clock_.advance(10'000);
    EXPECT_EQ(titles(queue_), QStringList{u"E"_s});
    EXPECT_EQ(queue_.toasts().back().type, NotificationType::Success);
}

TEST_F(NotificationRelayTest, WithNoWindowEverNothingFails)
{
    // This view is never put into a window, so the relay has a view but no queue to find through
    // it.
    QQuickItem view;
    relay_.setView(&view);
    relay_.show(NotificationType::Error, u"A"_s, u"m"_s);
    EXPECT_EQ(relay_.target(), nullptr);
    EXPECT_EQ(relay_.keptCount(), 1);
}

TEST_F(NotificationRelayTest, FollowsItsViewIntoAWindowWhoseQueueIsTiedBeforeOrAfter)
{
    QQuickWindow window;
    QQuickItem view;
    relay_.setView(&view);
    relay_.show(NotificationType::Information, u"early"_s, u"m"_s);

    view.setParentItem(window.contentItem()); // in the window, its queue not tied yet
    EXPECT_EQ(relay_.target(), nullptr);
    // The view did not move here; tying the queue alone must make the relay attach and pass on
    // "early".
    queue_.setWindow(&window);
    EXPECT_EQ(relay_.target(), &queue_);
    EXPECT_EQ(titles(queue_), (QStringList{u"early"_s}));

    view.setParentItem(nullptr); // taken out of the window: kept again
    relay_.show(NotificationType::Information, u"away"_s, u"m"_s);
    EXPECT_EQ(relay_.keptCount(), 1);
    view.setParentItem(window.contentItem());
    // The clock has not moved, so "early" is still open, and "away" joins it once the view is
    // back.
    EXPECT_EQ(titles(queue_), (QStringList{u"early"_s, u"away"_s}));

    // A second relay whose view is already in a tied window attaches at once.
    NotificationRelay late;
    late.setView(&view);
    late.show(NotificationType::Information, u"late"_s, u"m"_s);
    // The late relay found its queue in setView(), so its toast went straight through: early, away
    // and late make three.
    EXPECT_EQ(queue_.count(), 3);
}

TEST_F(NotificationRelayTest, AQueueOrViewThatGoesAwayDetachesTheRelay)
{
    auto queue = std::make_unique<ToastQueue>(clock_, registry_);
    relay_.attach(queue.get());
    // The relay was attached by hand, with no view. It must drop the pointer when the queue is
    // destroyed, or the next show() would use a dead object; the toast is kept instead.
    queue.reset();
    relay_.show(NotificationType::Information, u"A"_s, u"m"_s);
    EXPECT_EQ(relay_.keptCount(), 1);

    QQuickWindow window;
    queue_.setWindow(&window);
    auto view = std::make_unique<QQuickItem>();
    view->setParentItem(window.contentItem());
    // The view is already in a window with a tied queue, so setting it attaches the relay and
    // delivers the kept A.
    relay_.setView(view.get());
    EXPECT_EQ(titles(queue_), (QStringList{u"A"_s}));
    // Destroying the view clears both the view and the target, although the window and its queue
    // live on.
    view.reset();
    EXPECT_EQ(relay_.view(), nullptr);
    EXPECT_EQ(relay_.target(), nullptr);
}

} // namespace
} // namespace vexlane
