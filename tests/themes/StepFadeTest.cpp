// The stepped fade of small indicators (the ladder tab's lamp): the first value is taken at
// once, each later one is reached in even steps over the set time, from wherever a fade
// under way had got to.
#include <gtest/gtest.h>

#include <QList>

#include "common/TestSupport.h"
#include "themes/trading/StepFade.h"

namespace vexlane {
namespace {

using test::spinUntil;

struct Recorded {
    explicit Recorded(StepFade& fade)
    {
        QObject::connect(&fade, &StepFade::valueChanged, &fade,
                         [this, &fade] { values.append(fade.value()); });
    }
    QList<double> values;
};

TEST(StepFadeTest, TakesTheFirstTargetAtOnceAndStepsEvenlyToTheNext)
{
    StepFade fade;
    fade.setDurationMs(80);
    fade.setTarget(0.45);
    EXPECT_DOUBLE_EQ(fade.value(), 0.45);
    EXPECT_FALSE(fade.isFading());

    Recorded seen(fade);
    fade.setTarget(1.0);
    EXPECT_DOUBLE_EQ(fade.value(), 0.45); // nothing jumps
    ASSERT_TRUE(fade.isFading());
    ASSERT_TRUE(spinUntil([&] { return !fade.isFading(); }, 2000));
    ASSERT_EQ(seen.values.size(), StepFade::kSteps);
    EXPECT_DOUBLE_EQ(seen.values[0], 0.5875);
    EXPECT_DOUBLE_EQ(seen.values[1], 0.725);
    EXPECT_DOUBLE_EQ(seen.values[2], 0.8625);
    EXPECT_DOUBLE_EQ(seen.values[3], 1.0);

    // The same target again starts nothing.
    fade.setTarget(1.0);
    EXPECT_FALSE(fade.isFading());
}

TEST(StepFadeTest, ANewTargetMidwayFadesOnFromTheValueShown)
{
    StepFade fade;
    fade.setDurationMs(80);
    fade.setTarget(0.45);
    Recorded seen(fade);
    fade.setTarget(1.0);
    ASSERT_TRUE(spinUntil([&] { return !seen.values.isEmpty(); }, 2000));
    const double reached = fade.value();
    EXPECT_GT(reached, 0.45);
    fade.setTarget(0.45);
    ASSERT_TRUE(spinUntil([&] { return !fade.isFading(); }, 2000));
    EXPECT_DOUBLE_EQ(fade.value(), 0.45);
    // Down from where it was, never past either end.
    const QList<double> after = seen.values.mid(seen.values.indexOf(reached) + 1);
    ASSERT_FALSE(after.isEmpty());
    double last = reached;
    for (double v : after) {
        EXPECT_LT(v, last);
        EXPECT_GE(v, 0.45);
        last = v;
    }
}

} // namespace
} // namespace vexlane
