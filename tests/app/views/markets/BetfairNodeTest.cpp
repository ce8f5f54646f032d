// Betfair tree nodes: expansion callbacks, the loading placeholder and the derived flags.
#include <gtest/gtest.h>

#include <QSignalSpy>

#include "app/views/markets/BetfairNode.h"

namespace vexlane {
namespace {

using namespace Qt::StringLiterals;

// Each case builds its own nodes, so none depends on another. An ASSERT that fails inside a case
// returns from its lambda only, and the remaining cases still run.
TEST(BetfairNodeTest, EdgeCases)
{
    struct EdgeCase {
        const char* name;
        std::function<void()> check;
    };
    const EdgeCase cases[] = {
        {"EveryExpansionCallsOpenedOnce",
         [] {
             BetfairNode node;
             QList<BetfairNode*> calls;
             bool expandedWhenCalled = false;
             int notified = 0;
             QObject::connect(&node, &TreeNode::isExpandedChanged, &node, [&] { ++notified; });
             // The callback must run between storing the value and the signal, so it records the
             // order it sees. On the second expansion two signals have already gone out and the
             // flag turns false, which is why it is checked right after the first.
             node.opened = [&](BetfairNode* n) {
                 calls.append(n);
                 expandedWhenCalled = n->isExpanded() && notified == 0;
             };
             node.setIsExpanded(true);
             EXPECT_TRUE(expandedWhenCalled); // the value is stored, nobody told yet
             // Setting the same value again must neither call back nor notify.
             node.setIsExpanded(true);
             EXPECT_EQ(calls.size(), 1);
             node.setIsExpanded(false); // a collapse calls nothing
             EXPECT_EQ(calls.size(), 1);
             node.setIsExpanded(true);
             EXPECT_EQ(calls, (QList<BetfairNode*>{&node, &node}));
             // Expand, collapse and expand again notify once each; the repeated expansion adds
             // nothing.
             EXPECT_EQ(notified, 3);
         }},
        {"ExpandingWithoutOpenedOnlyExpands",
         [] {
             // Nothing is assigned to opened, so the node has to skip the call and still store the
             // value and notify.
             BetfairNode race;
             race.kind = BetfairNodeKind::Race;
             QSignalSpy expanded(&race, &TreeNode::isExpandedChanged);
             race.setIsExpanded(true);
             EXPECT_TRUE(race.isExpanded());
             EXPECT_EQ(expanded.count(), 1);
         }},
        {"ExpectLeavesOneShownPlaceholder",
         [] {
             BetfairNode event;
             event.kind = BetfairNodeKind::Event;
             for (int i = 0; i < 3; ++i)
                 event.appendChild(new BetfairNode);
             // The three children appended above must all give way to the single placeholder.
             event.expect(u"Loading..."_s);
             // Stops the case here if the count is wrong, as nodeAt(0) is dereferenced below.
             ASSERT_EQ(event.childCount(), 1);
             const BetfairNode* placeholder = event.nodeAt(0);
             EXPECT_EQ(placeholder->kind, BetfairNodeKind::Placeholder);
             EXPECT_EQ(placeholder->name, u"Loading..."_s);
             EXPECT_TRUE(placeholder->isLoading());
             EXPECT_TRUE(placeholder->isShown());
             // Loading is a property of the placeholder and not of the parent that waits.
             EXPECT_FALSE(event.isLoading());
         }},
        {"LiveClockTakesTheStartTimesPlace",
         [] {
             // The detail is a plain field set before the spies exist. It counts as shown only
             // while there is no clock, so each clock change flips both flags.
             BetfairNode event;
             event.detail = u"19:45"_s;
             EXPECT_TRUE(event.hasDetail());
             QSignalSpy clock(&event, &BetfairNode::hasClockChanged);
             QSignalSpy detail(&event, &BetfairNode::hasDetailChanged);
             event.setClock(u"67'"_s);
             EXPECT_TRUE(event.hasClock());
             EXPECT_FALSE(event.hasDetail());
             event.setClock(std::nullopt);
             EXPECT_FALSE(event.hasClock());
             EXPECT_TRUE(event.hasDetail());
             // Two changes each: the clock set, then cleared.
             EXPECT_EQ(clock.count(), 2);
             EXPECT_EQ(detail.count(), 2);
             BetfairNode noDetail;
             // Clearing the clock must not claim a detail that was never there.
             noDetail.setClock(std::nullopt);
             EXPECT_FALSE(noDetail.hasDetail());
         }},
        {"PictureBeatsIconAndFlagHidesIt",
         [] {
             BetfairNode sport;
             sport.icon = u"Trophy"_s;
             sport.artPath = u"qrc:/Vexlane/App/assets/Sport/1.svg"_s;
             EXPECT_TRUE(sport.showArt());
             EXPECT_FALSE(sport.showIcon());
             // The flags are worked out from the fields when read, so removing the picture brings
             // the icon back without any setter call.
             sport.artPath.reset();
             EXPECT_TRUE(sport.showIcon());
             BetfairNode country;
             country.kind = BetfairNodeKind::Country;
             country.icon = u"Trophy"_s;
             // A flag hides the icon too, but does not count as art.
             country.flagPath = u"qrc:/Vexlane/App/assets/flags/gb.svg"_s;
             EXPECT_FALSE(country.showIcon());
             EXPECT_FALSE(country.showArt());
         }},
        {"OnlyMarketsShowTheDot",
         [] {
             // Walks the kinds by number, 0 to 5, and prints the number when one fails.
             for (int k = 0; k <= 5; ++k) {
                 BetfairNode node;
                 node.kind = BetfairNodeKind(k);
                 EXPECT_EQ(node.showDot(), node.kind == BetfairNodeKind::Market) << k;
             }
         }},
        {"SameTextsRaiseNothing",
         [] {
             BetfairNode market;
             QSignalSpy volume(&market, &BetfairNode::volumeTextChanged);
             QSignalSpy score(&market, &BetfairNode::scoreTextChanged);
             QSignalSpy hasScore(&market, &BetfairNode::hasScoreChanged);
             // Of the four volume calls only the first and third change anything: none to text,
             // then text to none.
             market.setVolumeText(u"£1.2K"_s);
             market.setVolumeText(u"£1.2K"_s);
             market.setVolumeText(std::nullopt);
             market.setVolumeText(std::nullopt);
             // Going from no score to an empty one is a change, for the text and for hasScore; the
             // repeat is not.
             market.setScoreText(u""_s); // an empty score differs from none
             market.setScoreText(u""_s);
             EXPECT_EQ(volume.count(), 2);
             EXPECT_EQ(score.count(), 1);
             EXPECT_EQ(hasScore.count(), 1);
             EXPECT_TRUE(market.hasScore());
         }},
    };
    for (const EdgeCase& c : cases) {
        SCOPED_TRACE(c.name);
        c.check();
    }
}

// Pins the defaults other code may rely on: a node starts visible, collapsed, not loaded and of
// kind Sport, and its volume is absent, not an empty text.
TEST(BetfairNodeTest, NewNodeIsShownAndEmpty)
{
    const BetfairNode node;
    EXPECT_TRUE(node.isShown());
    EXPECT_FALSE(node.isExpanded());
    EXPECT_EQ(node.kind, BetfairNodeKind::Sport);
    EXPECT_EQ(node.childCount(), 0);
    EXPECT_TRUE(node.events.isEmpty());
    EXPECT_FALSE(node.loaded);
    EXPECT_EQ(node.volumeText(), std::nullopt);
}

} // namespace
} // namespace vexlane
