// The terms gate and what the terms window's model does: when the window is asked, what
// reading to the end allows, and what Accept and Decline leave in the settings.

#include <gtest/gtest.h>

#include <deque>

#include <QSignalSpy>

#include "../diagnostics/MemorySettings.h"
#include "app/views/TermsScroll.h"
#include "app/views/TermsViewModel.h"
#include "app/windows/TermsGate.h"
#include "base/Error.h"
#include "base/Logger.h"
#include "base/async/Clock.h"
#include "common/TestSupport.h"

using namespace Qt::StringLiterals;

namespace vexlane {
namespace {

/// Answers each load with the next scripted result: terms, or a failure.
class FakeTermsService final : public ITermsService {
public:
    // Takes one answer off the front for each call. An entry without terms and an empty queue both
    // end in the exception, so a test that scripts nothing gets a failed load.
    QCoro::Task<TermsInfo> loadAsync(CancellationToken) override
    {
        // Counted before the outcome is known, so failed loads are included.
        ++loads;
        std::optional<TermsInfo> next;
        if (!answers.empty()) {
            // Copied out before the pop, which destroys the element that `front` refers to.
            next = answers.front();
            answers.pop_front();
        }
        // Thrown inside the coroutine, so it reaches the caller when the task is awaited and not
        // at the call, as a failed request would.
        if (!next)
            throw HttpRequestException(u"No route to the terms."_s);
        co_return *next;
    }

    std::deque<std::optional<TermsInfo>> answers;
    int loads = 0;
};

const TermsInfo kTerms{u"2024-06 r3"_s, u"You agree to these terms."_s};

TEST(TermsScroll, TracksFitProgressAndEnd)
{
    using S = std::optional<TermsScroll>;
    // The range is the extent less the viewport, and progress is the offset as a percentage of it:
    // 700 - 300 = 400, so an offset of 100 gives 25. The end counts as reached from one unit
    // before it: 399 does, 398.9 does not. A range of at most 1 has nothing to scroll and reads as
    // finished.
    const struct {
        double viewport, extent, offset;
        S expected;
    } cases[] = {
        {0, 500, 0, std::nullopt}, // not laid out
        {-5, 500, 0, std::nullopt},
        {300, 200, 0, TermsScroll{false, 100, true}}, // fits
        {300, 301, 0, TermsScroll{false, 100, true}}, // a range of 1 still fits
        {300, 302, 0, TermsScroll{true, 0, false}},
        {300, 700, 0, TermsScroll{true, 0, false}},
        {300, 700, 100, TermsScroll{true, 25, false}},
        {300, 700, 398.9, TermsScroll{true, 99.725, false}},
        {300, 700, 399, TermsScroll{true, 99.75, true}}, // range - 1
        {300, 700, 400, TermsScroll{true, 100, true}},
        {300, 700, 450, TermsScroll{true, 100, true}}, // overshoot held at 100
        {300, 700, -20, TermsScroll{true, 0, false}},  // held at 0
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.viewport << " " << c.extent << " " << c.offset);
        const S got = TermsScroll::track(c.viewport, c.extent, c.offset);
        // Fatal, because the lines below dereference both values.
        ASSERT_EQ(got.has_value(), c.expected.has_value());
        if (!got)
            continue;
        EXPECT_EQ(got->scrollable, c.expected->scrollable);
        // Compared with a tolerance, as values such as 99.725 have no exact binary form.
        EXPECT_NEAR(got->progress, c.expected->progress, 1e-9);
        EXPECT_EQ(got->reachedEnd, c.expected->reachedEnd);
    }
}

TEST(TermsViewModel, EndOnceReachedStaysUntilTheNextLoad)
{
    FakeTermsService service;
    test::MemorySettings settings;
    // The terms are handed in, so the text is there without a load; the service has no answers and
    // would fail if asked.
    TermsViewModel model(service, settings, kTerms);
    EXPECT_EQ(model.revision(), u"Last updated: 2024-06 r3"_s);
    EXPECT_EQ(model.text(), kTerms.text);
    QSignalSpy canTick(&model, &TermsViewModel::canTickChanged);

    // The range is 400, so 200 is halfway and the box stays locked.
    model.track(300, 700, 200);
    EXPECT_TRUE(model.scrollable());
    EXPECT_DOUBLE_EQ(model.scrollProgress(), 50);
    EXPECT_FALSE(model.canTick());
    model.track(300, 700, 399);
    EXPECT_TRUE(model.canTick());
    // Progress follows the offset back to 0, but the end once reached is kept, so a reader may
    // scroll up again without losing the right to tick.
    model.track(300, 700, 0); // back to the top
    EXPECT_TRUE(model.reachedEnd());
    EXPECT_DOUBLE_EQ(model.scrollProgress(), 0);
    model.track(0, 700, 0); // hidden: ignored
    EXPECT_DOUBLE_EQ(model.scrollProgress(), 0);
    // One change in all, from false to true at offset 399; scrolling back and the ignored call
    // raise no further signal.
    EXPECT_EQ(canTick.size(), 1);
}

TEST(TermsViewModel, AcceptStoresRevisionAndUtcTimeThenFinishes)
{
    FakeTermsService service;
    test::MemorySettings settings;
    // A fixed clock lets the stored time be compared exactly.
    FakeClock clock(QDateTime(QDate(2025, 3, 9), QTime(14, 30), Qt::UTC));
    TermsViewModel model(service, settings, kTerms, &clock);
    QSignalSpy finished(&model, &TermsViewModel::finished);
    model.acceptCommand()->execute();
    EXPECT_EQ(settings.record.acceptedTerms, std::optional(u"2024-06 r3"_s));
    ASSERT_TRUE(settings.record.acceptedTermsAt);
    EXPECT_EQ(*settings.record.acceptedTermsAt,
              QDateTime(QDate(2025, 3, 9), QTime(14, 30), Qt::UTC));
    // Needed beside the comparison above, since two QDateTime values are equal when they mean the
    // same instant, even if one is in local time.
    EXPECT_EQ(settings.record.acceptedTermsAt->timeSpec(), Qt::UTC);
    EXPECT_EQ(settings.saves, 1);
    ASSERT_EQ(finished.size(), 1);
    EXPECT_TRUE(finished[0][0].toBool());

    // A second model over the same settings: its decline finishes with false, and the save count
    // staying at 1 shows that nothing was written.
    TermsViewModel other(service, settings, kTerms);
    QSignalSpy declined(&other, &TermsViewModel::finished);
    other.declineCommand()->execute();
    ASSERT_EQ(declined.size(), 1);
    EXPECT_FALSE(declined[0][0].toBool());
    EXPECT_EQ(settings.saves, 1);
}

TEST(TermsViewModel, FailedLoadShowsErrorRetryLoadsAgainAndAcceptWithoutTermsDoesNothing)
{
    FakeTermsService service;
    // The first load fails and the second brings the terms. A third would fail again, but the last
    // step expects none.
    service.answers = {std::nullopt, kTerms};
    test::MemorySettings settings;
    TermsViewModel model(service, settings);
    // Attached before the first load so that the changes of both loads are counted together.
    QSignalSpy busy(&model, &TermsViewModel::busyChanged);
    ScopedLogCapture log(LogLevel::Warn);

    // The service's exception does not come out of this await; the model turns it into the error
    // text and one warning in the log.
    test::await(model.loadAsync());
    EXPECT_FALSE(model.busy());
    EXPECT_EQ(model.error(),
              u"The terms could not be loaded. Check your connection and try again."_s);
    EXPECT_EQ(log->messages(), QStringList{u"Terms could not be loaded."_s});
    EXPECT_TRUE(model.text().isEmpty());
    model.track(300, 0, 0); // the empty text fits: the box may be ticked
    model.setAccepted(true);
    QSignalSpy finished(&model, &TermsViewModel::finished);
    // Even with the box ticked there is no revision to store, so nothing is saved and the window
    // is not told to finish.
    model.accept();
    EXPECT_TRUE(finished.isEmpty());
    EXPECT_FALSE(settings.record.acceptedTerms);
    EXPECT_EQ(settings.saves, 0);

    test::await(model.retry());
    EXPECT_EQ(busy.size(), 4); // on and off, twice
    EXPECT_TRUE(model.error().isEmpty());
    // The tick and the end reached above belonged to the empty text. The retry clears both, so the
    // real terms have to be read and ticked anew.
    EXPECT_FALSE(model.accepted());
    EXPECT_FALSE(model.reachedEnd());
    EXPECT_EQ(model.text(), kTerms.text);
    EXPECT_EQ(service.loads, 2);

    test::await(model.loadAsync()); // terms held: no second fetch
    EXPECT_EQ(service.loads, 2);
}

TEST(TermsGate, AsksOnlyWhenTheAcceptedRevisionDiffers)
{
    // The stored revision must match exactly, case included. A failed fetch asks even when a
    // revision was accepted before, because there is nothing to compare it with.
    const struct {
        const char* name;
        std::optional<QString> accepted;
        std::optional<TermsInfo> fetched;
        bool asks;
    } cases[] = {
        {"same revision", u"2024-06 r3"_s, kTerms, false},
        {"nothing accepted yet", std::nullopt, kTerms, true},
        {"other revision", u"2024-01 r1"_s, kTerms, true},
        {"differs in case", u"2024-06 R3"_s, kTerms, true},
        {"fetch failed", u"2024-06 r3"_s, std::nullopt, true},
    };
    for (const auto& c : cases) {
        // Each case runs with both answers. When the window is asked, the result must follow the
        // answer; when it is not, the gate passes even with false scripted.
        for (const bool answer : {true, false}) {
            SCOPED_TRACE(testing::Message() << c.name << " " << answer);
            FakeTermsService service;
            service.answers = {c.fetched};
            test::MemorySettings settings;
            settings.record.acceptedTerms = c.accepted;
            // Two levels keep two facts apart: the outer one is set once the window was asked, the
            // inner one tells whether it was given terms. After a failed fetch it holds an empty
            // inner value, which still counts as asked.
            std::optional<std::optional<TermsInfo>> asked;
            auto ask = [&](std::optional<TermsInfo> terms) -> QCoro::Task<bool> {
                asked = terms;
                co_return answer;
            };
            const bool passed = test::await(TermsGate::runAsync(&service, settings, ask));
            EXPECT_EQ(asked.has_value(), c.asks);
            EXPECT_EQ(passed, c.asks ? answer : true);
            if (asked) {
                EXPECT_EQ(*asked, c.fetched);
            }
            // The gate only reads the settings; even a yes from the window writes nothing here, as
            // storing the revision is the job of the model's accept.
            EXPECT_EQ(settings.saves, 0);
            EXPECT_EQ(settings.record.acceptedTerms, c.accepted);
        }
    }
}

TEST(TermsGate, PassesWithoutATermsAddress)
{
    test::MemorySettings settings;
    bool asked = false;
    auto ask = [&](std::optional<TermsInfo>) -> QCoro::Task<bool> {
        asked = true;
        // Answers no, so a pass below cannot have come from asking.
        co_return false;
    };
    EXPECT_TRUE(test::await(TermsGate::runAsync(nullptr, settings, ask)));
    EXPECT_FALSE(asked);
    // The cast picks the overload that takes a window. A null one will do here, as without a
    // service the gate passes before anything has to be shown.
    EXPECT_TRUE(
        test::await(TermsGate::runAsync(nullptr, settings, static_cast<QWindow*>(nullptr))));
}

} // namespace
} // namespace vexlane
