/*
 * Checks how EngineQueue counts its pending items in a shared EngineActivity: an accepted post
 * adds a unit, and replacing or closing gives units back.
 */
#include <gtest/gtest.h>

#include "engine/runtime/EngineActivity.h"
#include "engine/runtime/EngineQueue.h"

using namespace vexlane;

TEST(EngineQueueTest, LatestOnlyReplacesThePendingItemAndGivesItsUnitBackAtOnce)
{
    EngineActivity activity;
    EngineQueue<int> queue(activity, EngineQueue<int>::latest);

    ASSERT_TRUE(queue.post(1));
    ASSERT_TRUE(queue.post(2));

    // Two posts leave a count of 1, since the second took over the first one's place.
    EXPECT_EQ(activity.count(), 1);
    EXPECT_EQ(queue.tryRead(), 2);
    EXPECT_EQ(queue.tryRead(), std::nullopt);
    // Reading alone is not taken as the end of the work; the reader calls release() before
    // idleness is expected.
    queue.release();
    EXPECT_TRUE(activity.isIdle());
}

TEST(EngineQueueTest, CloseGivesBackEveryPendingUnitAndLaterPostsAreRefused)
{
    EngineActivity activity;
    EngineQueue<int> queue(activity);
    queue.post(1);
    queue.post(2);
    queue.post(3);
    ASSERT_EQ(activity.count(), 3);

    queue.close();

    EXPECT_EQ(activity.count(), 0);
    EXPECT_TRUE(activity.isIdle());
    EXPECT_FALSE(queue.post(4));
    EXPECT_EQ(activity.count(), 0);
    EXPECT_EQ(queue.tryRead(), std::nullopt);
}
