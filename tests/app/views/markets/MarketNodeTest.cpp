// Market tree nodes: lazy child loads, the picture rules, and the texts a row shows.
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

#include <QPointer>
#include <QSignalSpy>
#include <QTimeZone>

#include "common/TestSupport.h"
#include "base/async/OneShot.h"
#include "app/mvvm/RelayCommand.h"
#include "app/views/markets/MarketNode.h"

namespace vexlane {
namespace {

using namespace Qt::StringLiterals;
using test::dec;
using Children = QList<MarketNode*>;

// The node has no parent yet; the tests hand it to a group or to a loader's answer. The designated
// initialisers must follow the declaration order of MarketNodeInit.
MarketNode* namedNode(const QString& name, MarketNodeKind kind = MarketNodeKind::Market)
{
    return new MarketNode(MarketNodeInit{.displayName = name, .kind = kind});
}

QStringList namesOf(const MarketNode& node)
{
    QStringList out;
    for (const MarketNode* child : node.items())
        out.append(child->displayName());
    return out;
}

// A loader whose answers the test hands out one call at a time.
struct GatedLoader {
    // Raised inside the coroutine body, before its first wait, so it counts loads that have
    // started and not loads that have finished.
    int calls = 0;
    // Serves one answer, good or bad. A test that expects a second load needs rearm() first.
    std::unique_ptr<OneShot<Children>> gate = std::make_unique<OneShot<Children>>();

    // The returned function keeps `this`, so it must not be called once the GatedLoader is gone.
    MarketNode::ChildLoader loader()
    {
        return [this]() -> QCoro::Task<Children> {
            ++calls;
            // Everything reached through the capture is read before the co_await, and afterwards
            // the coroutine touches its own locals alone. Resuming therefore does not depend on
            // the lambda object, which may have gone together with the node that held it.
            const OneShot<Children>& waitOn = *gate;
            QCoro::Task<Children> wait = waitOn.wait();
            Children children = co_await std::move(wait);
            co_return children;
        };
    }
    void answer(Children children) { gate->setResult(std::move(children)); }
    void fail() { gate->trySetException(std::make_exception_ptr(std::runtime_error("boom"))); }
    // Destroys the old gate, so call it after that gate has answered or failed; a load still
    // waiting was started on the old one.
    void rearm() { gate = std::make_unique<OneShot<Children>>(); }
};

// The placeholder is what makes an unloaded node look as if it had children, so a view can offer
// to open it. It is a single Type node whose name is an ellipsis.
TEST(MarketNodeTest, LoaderGivesOnePlaceholderChild)
{
    MarketNode node(MarketNodeInit{.displayName = u"Soccer"_s});
    GatedLoader load;
    node.setChildLoader(load.loader());
    ASSERT_EQ(node.childCount(), 1);
    EXPECT_EQ(node.itemAt(0)->displayName(), u"\u2026"_s);
    EXPECT_EQ(node.itemAt(0)->kind(), MarketNodeKind::Type);
    EXPECT_TRUE(node.itemAt(0)->isType());
    EXPECT_TRUE(node.hasChildren());
    EXPECT_EQ(load.calls, 0); // nothing is fetched before the node opens
}

TEST(MarketNodeTest, ChildrenAreAskedForOnceInTheNodesLife)
{
    MarketNode node(MarketNodeInit{.displayName = u"Soccer"_s});
    GatedLoader load;
    node.setChildLoader(load.loader());

    node.setIsExpanded(true);
    node.setIsExpanded(false);
    node.setIsExpanded(true); // opened again while the first load runs
    EXPECT_EQ(load.calls, 1);
    EXPECT_EQ(namesOf(node), QStringList{u"\u2026"_s}); // the placeholder stays meanwhile

    // Two names replace the one placeholder, so a count of 2 shows both that the answer arrived
    // and that the placeholder went.
    load.answer({namedNode(u"Arsenal v Chelsea"_s), namedNode(u"Leeds v Fulham"_s)});
    ASSERT_TRUE(test::spinUntil([&] { return node.childCount() == 2; }));
    EXPECT_EQ(namesOf(node), (QStringList{u"Arsenal v Chelsea"_s, u"Leeds v Fulham"_s}));

    node.setIsExpanded(false);
    node.setIsExpanded(true);
    // A condition that stays false just lets the event loop run for a while, giving an unwanted
    // second load or a late change the chance to show before the checks.
    test::spinUntil([] { return false; }, 20);
    EXPECT_EQ(load.calls, 1);
    EXPECT_EQ(node.childCount(), 2);
}

TEST(MarketNodeTest, ExpansionStartsTheLoadBeforeItIsAnnounced)
{
    MarketNode node;
    // Starts at -1 to tell the failures apart: -1 would mean the signal did not come, and 0 that
    // it came before the load had started.
    int callsWhenAnnounced = -1;
    GatedLoader load;
    node.setChildLoader(load.loader());
    QObject::connect(&node, &TreeNode::isExpandedChanged, &node,
                     [&] { callsWhenAnnounced = load.calls; });
    node.setIsExpanded(true);
    EXPECT_EQ(callsWhenAnnounced, 1);
    load.answer({});
    // Lets the pending load finish before the locals it uses go out of scope.
    test::spinUntil([&] { return !node.hasChildren(); });
}

TEST(MarketNodeTest, FailedLoadKeepsThePlaceholderReportsOnceAndRetries)
{
    int errors = 0;
    QString message;
    // The handler gets an exception_ptr, whose message can be read only by throwing it again. The
    // counter and the text are declared before the node, so they outlive the handler that refers
    // to them.
    MarketNode node(MarketNodeInit{.onError = [&](const std::exception_ptr& e) {
        ++errors;
        try {
            std::rethrow_exception(e);
        } catch (const std::exception& x) {
            message = QString::fromUtf8(x.what());
        }
    }});
    GatedLoader load;
    node.setChildLoader(load.loader());

    node.setIsExpanded(true);
    load.fail();
    ASSERT_TRUE(test::spinUntil([&] { return errors > 0; }));
    // Runs on after the first report, so that a second report of the same failure would be
    // counted.
    test::spinUntil([] { return false; }, 20);
    EXPECT_EQ(errors, 1);
    EXPECT_EQ(message, u"boom"_s);
    EXPECT_EQ(namesOf(node), QStringList{u"\u2026"_s});

    // The user closes and opens the node: the loader is asked again.
    load.rearm();
    node.setIsExpanded(false);
    node.setIsExpanded(true);
    // A failure gives the node back its right to ask, unlike a finished load, after which opening
    // it again asks for nothing.
    EXPECT_EQ(load.calls, 2);
    load.answer({namedNode(u"Over/Under 2.5"_s)});
    ASSERT_TRUE(test::spinUntil([&] { return namesOf(node) == QStringList{u"Over/Under 2.5"_s}; }));
    EXPECT_EQ(errors, 1);
}

// Here the loader fails during the call itself, before any wait, and still has to end like a late
// failure: the placeholder stays and the next opening asks again, which makes 2 calls.
TEST(MarketNodeTest, LoaderThatThrowsAtOnceIsReportedWithoutOnErrorDroppedSilently)
{
    int calls = 0;
    MarketNode node;
    node.setChildLoader([&]() -> QCoro::Task<Children> {
        ++calls;
        // The co_return after the throw is not reached, but it is what makes this lambda a
        // coroutine. The exception is then stored in the returned task; without the co_return it
        // would leave the loader call directly, which is another path.
        throw std::runtime_error("no route");
        co_return Children{};
    });
    node.setIsExpanded(true); // no handler: the failure goes nowhere, the node stays usable
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(node.childCount(), 1);
    node.setIsExpanded(false);
    node.setIsExpanded(true);
    EXPECT_EQ(calls, 2);
}

TEST(MarketNodeTest, EmptyAnswerLeavesNoChildrenAndIsNotAskedAgain)
{
    MarketNode node;
    GatedLoader load;
    node.setChildLoader(load.loader());
    // Created after the loader was set, so the change the placeholder itself caused is not
    // counted. The one signal expected is the step from the placeholder to no children.
    QSignalSpy hasChildren(&node, &TreeNode::hasChildrenChanged);
    node.setIsExpanded(true);
    load.answer({});
    ASSERT_TRUE(test::spinUntil([&] { return node.childCount() == 0; }));
    EXPECT_EQ(hasChildren.count(), 1);
    node.setIsExpanded(false);
    node.setIsExpanded(true);
    // An empty list is a full answer: it uses up the node's one load just as a filled list does.
    EXPECT_EQ(load.calls, 1);
}

// Without a loader there is no placeholder either, and opening the node must not touch the
// children that were appended by hand.
TEST(MarketNodeTest, NodeWithoutLoaderKeepsWhatItsCreatorGaveIt)
{
    MarketNode group(MarketNodeInit{.displayName = u"Totals"_s, .kind = MarketNodeKind::Group});
    group.appendChild(namedNode(u"Over/Under 1.5"_s));
    group.setIsExpanded(true);
    EXPECT_EQ(namesOf(group), QStringList{u"Over/Under 1.5"_s});
}

TEST(MarketNodeTest, AnswerForANodeThatWentIsDropped)
{
    int errors = 0;
    GatedLoader load;
    auto* node =
        new MarketNode(MarketNodeInit{.onError = [&](const std::exception_ptr&) { ++errors; }});
    node->setChildLoader(load.loader());
    node->setIsExpanded(true);
    delete node; // the browser rebuilt its tree while the answer travelled

    // Watches a child that no living node can take. The pointer turns null when the child is
    // destroyed, so the wait below ends just when the undelivered answer has been freed instead of
    // leaked.
    QPointer<MarketNode> late(namedNode(u"Late"_s));
    load.answer({late.data()});
    ASSERT_TRUE(test::spinUntil([&] { return late.isNull(); }));

    // The same when the load fails instead: nobody is told.
    load.rearm();
    node = new MarketNode(MarketNodeInit{.onError = [&](const std::exception_ptr&) { ++errors; }});
    node->setChildLoader(load.loader());
    node->setIsExpanded(true);
    delete node;
    load.fail();
    // A dropped failure leaves nothing to wait for, so the loop simply runs for a while before the
    // counter is checked.
    test::spinUntil([] { return false; }, 20);
    EXPECT_EQ(errors, 0);
}

// Zero and negative volumes give no text, but 0.3 does give "$0". The unit is chosen before
// rounding, so 999500 stays in thousands as "$1000K". Below a million ties go to the even number:
// 1500 and 2500 both give "$2K". From a million up one decimal is kept and ties go up: 1.25 gives
// "$1.3M", where the even rule would give 1.2. A zero decimal is dropped, so 1049999.99 is "$1M".
TEST(MarketNodeTest, VolumeTextRoundsToWholeThousandsAndMillions)
{
    const std::pair<const char*, const char*> cases[] = {
        {"0", nullptr},       {"-12.5", nullptr},   {"0.3", "$0"},          {"1.5", "$2"},
        {"2.5", "$2"},        {"999.4", "$999"},    {"999.5", "$1000"},     {"1500", "$2K"},
        {"2500", "$2K"},      {"999499", "$999K"},  {"999500", "$1000K"},   {"1000000", "$1M"},
        {"1250000", "$1.3M"}, {"1050000", "$1.1M"}, {"12345678", "$12.3M"}, {"1049999.99", "$1M"},
    };
    for (const auto& [volume, expected] : cases) {
        SCOPED_TRACE(volume);
        const std::optional<QString> text = MarketNode::volumeTextOf(dec(volume));
        if (!expected)
            EXPECT_EQ(text, std::nullopt);
        else
            EXPECT_EQ(text, QString::fromLatin1(expected));
    }
    // Checks that the node's own text follows the same rule as the static function: 2500 is a tie
    // and goes to 2.
    const MarketNode market(MarketNodeInit{.volume = dec("2500")});
    EXPECT_EQ(market.volumeText(), u"$2K"_s);
}

TEST(MarketNodeTest, PictureRules)
{
    // `logo` says whether a picture is handed to the node before the checks. The four flags at the
    // end are read by position in each case, so their order here must not change.
    struct PictureCase {
        const char* name;
        MarketNodeInit init;
        bool logo;
        std::optional<QString> flagPath;
        bool showArt, showIcon, showFolder, showGlobe;
    };
    const QString gb = u"qrc:/Vexlane/App/assets/flags/gb.svg"_s;
    const QString art = u"qrc:/Vexlane/App/assets/Sport/1.svg"_s;
    const QString logoUrl = u"https://example.org/logo.png"_s;
    using K = MarketNodeKind;
    // Each case adds one input that should win over the others. A two-letter code gives a flag,
    // lower-cased in the path, and hides the rest. An image address alone already hides the art
    // and the globe, but the line icon stays until the picture is there. The case with the id
    // "sports|x", an icon, art and an address but no logo therefore shows the icon alone. The
    // cases that set no kind use the default, under which the globe can show.
    const PictureCase cases[] = {
        {"FlagSuppressesTheRest",
         {.icon = u"Trophy"_s, .iconPath = art, .countryCode = u"GB"_s, .kind = K::Event},
         false,
         gb,
         false,
         false,
         false,
         false},
        {"LowerCaseCode", {.countryCode = u"gb"_s}, false, gb, false, false, false, false},
        {"ThreeLetterCodeNoFlag",
         {.iconPath = art, .countryCode = u"GBR"_s},
         false,
         std::nullopt,
         true,
         false,
         false,
         false},
        {"EmptyCodeNoFlag",
         {.icon = u"Trophy"_s, .countryCode = u""_s},
         false,
         std::nullopt,
         false,
         true,
         false,
         false},
        {"NoCodeNoFlag", {.icon = u"Trophy"_s}, false, std::nullopt, false, true, false, false},
        {"GlobeOnSportsLevel",
         {.id = u"t:sports|soccer"_s, .icon = u"Trophy"_s},
         false,
         std::nullopt,
         false,
         false,
         false,
         true},
        {"GlobeNeedsExactCase",
         {.id = u"t:Sports|soccer"_s, .icon = u"Trophy"_s},
         false,
         std::nullopt,
         false,
         true,
         false,
         false},
        {"GlobeOnlyOnTypeNodes",
         {.id = u"sports|x"_s, .kind = K::Event},
         false,
         std::nullopt,
         false,
         false,
         true,
         false},
        {"ArtSuppressesGlobeAndIcon",
         {.id = u"sports|x"_s, .icon = u"Trophy"_s, .iconPath = art},
         false,
         std::nullopt,
         true,
         false,
         false,
         false},
        {"ImageAddressSuppressesArtAndGlobe",
         {.id = u"sports|x"_s, .icon = u"Trophy"_s, .iconPath = art, .imageUrl = logoUrl},
         false,
         std::nullopt,
         false,
         true,
         false,
         false},
        {"LogoSuppressesIconAndGlobe",
         {.id = u"sports|x"_s, .icon = u"Trophy"_s, .imageUrl = logoUrl},
         true,
         std::nullopt,
         false,
         false,
         false,
         false},
        {"EventShowsFolder", {.kind = K::Event}, false, std::nullopt, false, false, true, false},
        {"MarketHasNoPicture",
         {.kind = K::Market},
         false,
         std::nullopt,
         false,
         false,
         false,
         false},
    };
    QImage logo(4, 4, QImage::Format_ARGB32);
    // A new QImage holds undefined pixels, so it is filled before use.
    logo.fill(Qt::red);
    for (const PictureCase& c : cases) {
        SCOPED_TRACE(c.name);
        MarketNode node(c.init);
        // The address in the init does not bring a picture by itself in this test; the logo counts
        // from the moment it is set.
        if (c.logo)
            node.setLogo(logo);
        EXPECT_EQ(node.flagPath(), c.flagPath);
        EXPECT_EQ(node.showArt(), c.showArt);
        EXPECT_EQ(node.showIcon(), c.showIcon);
        EXPECT_EQ(node.showFolder(), c.showFolder);
        EXPECT_EQ(node.showGlobe(), c.showGlobe);
    }
}

TEST(MarketNodeTest, ArrivingLogoReplacesGlobeAndIcon)
{
    MarketNode node(MarketNodeInit{.id = u"sports|nba"_s, .icon = u"Trophy"_s});
    // The node has an icon too, but the globe wins on the sports level.
    EXPECT_TRUE(node.showGlobe());
    QSignalSpy icon(&node, &MarketNode::showIconChanged);
    QSignalSpy globe(&node, &MarketNode::showGlobeChanged);
    QSignalSpy logoSpy(&node, &MarketNode::logoChanged);
    QImage logo(4, 4, QImage::Format_ARGB32);
    logo.fill(Qt::blue);
    node.setLogo(logo);
    EXPECT_FALSE(node.showGlobe());
    EXPECT_FALSE(node.showIcon());
    EXPECT_TRUE(node.hasLogo());
    node.setLogo(logo); // the same picture again
    // The icon was hidden by the globe before the logo came and stays hidden after it, yet its
    // signal comes once. The signals follow the change of the logo, not a change of each flag, and
    // setting the same picture again sends none.
    EXPECT_EQ(icon.count(), 1);
    EXPECT_EQ(globe.count(), 1);
    EXPECT_EQ(logoSpy.count(), 1);
}

TEST(MarketNodeTest, TimesCountsAndKinds)
{
    struct TimeCase {
        const char* name;
        std::optional<QString> detail;
        bool inPlay, hasTime, hasLiveTime;
    };
    // The detail text must be there for either flag to be set, and the in-play state then picks
    // which one. The two are never both true in these cases.
    const TimeCase times[] = {
        {"Upcoming", u"19:45"_s, false, true, false},
        {"Live", u"19:45"_s, true, false, true},
        {"NoDetail", std::nullopt, false, false, false},
        {"NoDetailLive", std::nullopt, true, false, false},
    };
    for (const TimeCase& c : times) {
        SCOPED_TRACE(c.name);
        const MarketNode node(MarketNodeInit{.detail = c.detail, .inPlay = c.inPlay});
        EXPECT_EQ(node.hasTime(), c.hasTime);
        EXPECT_EQ(node.hasLiveTime(), c.hasLiveTime);
    }

    // Zero and negative counts are treated like a missing one, so a row shows no number instead of
    // "0" or "-3".
    const std::pair<std::optional<qint32>, std::optional<QString>> counts[] = {
        {std::nullopt, std::nullopt}, {0, std::nullopt}, {-3, std::nullopt}, {12, u"12"_s}};
    for (const auto& [count, text] : counts)
        EXPECT_EQ(MarketNode(MarketNodeInit{.count = count}).countText(), text);

    // A market row needs its market as well as its kind.
    EXPECT_FALSE(MarketNode(MarketNodeInit{.kind = MarketNodeKind::Market}).isMarket());
    EXPECT_TRUE(MarketNode(MarketNodeInit{.market = std::make_shared<StockMarket>(),
                                          .kind = MarketNodeKind::Market})
                    .isMarket());
    EXPECT_TRUE(MarketNode(MarketNodeInit{.kind = MarketNodeKind::Group}).isGroup());
}

TEST(MarketNodeTest, DetailNotifiesTheTimeFlagsOnlyOnAChange)
{
    MarketNode node(MarketNodeInit{.inPlay = true});
    QSignalSpy detail(&node, &MarketNode::detailChanged);
    QSignalSpy live(&node, &MarketNode::hasLiveTimeChanged);
    QSignalSpy time(&node, &MarketNode::hasTimeChanged);
    node.setDetail(u"20:00"_s);
    node.setDetail(u"20:00"_s);
    EXPECT_TRUE(node.hasLiveTime());
    EXPECT_EQ(detail.count(), 1);
    EXPECT_EQ(live.count(), 1);
    // The node is in play, so hasTime is false before and after. Its signal comes all the same,
    // because a change of the detail announces both flags; the second, equal detail announces
    // nothing.
    EXPECT_EQ(time.count(), 1);
}

TEST(MarketNodeTest, StartTextIsTheStartInTheGivenZone)
{
    // Both starts are given in UTC, so each expected text is the UTC time plus the zone's offset
    // on that day. 14:05 in December is 09:05 in New York at five hours behind and 19:35 in
    // Kolkata at five and a half ahead. In July London is an hour ahead, so 23:30 on Saturday the
    // 4th becomes 00:30 on Sunday the 5th.
    const QDateTime winter(QDate(2026, 12, 17), QTime(14, 5), Qt::UTC);
    const QDateTime summer(QDate(2026, 7, 4), QTime(23, 30), Qt::UTC);
    struct StartCase {
        QDateTime start;
        const char* zone;
        QString expected;
    };
    const StartCase cases[] = {
        {winter, "Europe/London", u"Thu 17 Dec 2026, 14:05"_s},
        {winter, "America/New_York", u"Thu 17 Dec 2026, 09:05"_s},
        {winter, "Asia/Kolkata", u"Thu 17 Dec 2026, 19:35"_s},
        {summer, "Europe/London", u"Sun 5 Jul 2026, 00:30"_s},
        {summer, "America/New_York", u"Sat 4 Jul 2026, 19:30"_s},
    };
    for (const StartCase& c : cases) {
        SCOPED_TRACE(c.zone);
        EXPECT_EQ(MarketNode::startTextIn(c.start, QTimeZone(c.zone)), c.expected);
    }
    // No start gives no text, whatever the zone.
    EXPECT_EQ(MarketNode::startTextIn(std::nullopt, QTimeZone("Europe/London")), std::nullopt);
    EXPECT_EQ(MarketNode().startText(), std::nullopt);
}

TEST(MarketNodeTest, FavouriteMarkAndToggle)
{
    int toggles = 0;
    MarketNode node(MarketNodeInit{.toggleFavourite = [&] { ++toggles; }});
    QSignalSpy action(&node, &MarketNode::favouriteActionChanged);
    QSignalSpy favourite(&node, &MarketNode::isFavouriteChanged);
    EXPECT_EQ(node.favouriteAction(), u"Add to favourites"_s);
    node.setIsFavourite(true);
    EXPECT_EQ(node.favouriteAction(), u"Remove from favourites"_s);
    node.setIsFavourite(true);
    // Three calls so far would be one too many to count by hand: the first setIsFavourite(true)
    // changes the mark and the second does not, so both signals stand at one.
    EXPECT_EQ(action.count(), 1);
    EXPECT_EQ(favourite.count(), 1);
    node.setIsFavourite(false);
    EXPECT_EQ(node.favouriteAction(), u"Add to favourites"_s);

    RelayCommand* command = node.toggleFavouriteCommand();
    EXPECT_EQ(command, node.toggleFavouriteCommand()); // made once, then kept
    EXPECT_TRUE(command->canExecute());
    command->execute();
    EXPECT_EQ(toggles, 1);

    // The node has no toggle function, yet it still offers a command that can be run, so a view
    // can bind to it without checking first.
    MarketNode bare;
    EXPECT_TRUE(bare.toggleFavouriteCommand()->canExecute());
    bare.toggleFavouriteCommand()->execute(); // nothing to run: nothing happens
}

} // namespace
} // namespace vexlane
