// The link service over a session of fake adapters, and the banner's render rule over a
// scripted link service.
#include <gtest/gtest.h>

#include <QSignalSpy>

#include "AccountServiceFakes.h"
#include "app/services/LinkService.h"
#include "app/views/LinkBannerModel.h"

namespace vexlane {
namespace {

using namespace Qt::StringLiterals;

// Checks the link service over a session of fake adapters, then the banner model over a scripted
// link and counting sounds. A call to watch() makes the service follow the session's current
// adapter and report its state; repeating it for the same adapter does nothing. A change on a
// followed adapter is logged within the adapter's own call, while the changed signal arrives later
// through the event loop. The banner model turns link states into visibility, a message key and at
// most one sound per outage.
class LinkServiceTest : public ::testing::Test {
protected:
    ScopedLogCapture capture;
    test::FakeSession fake;
    LinkService service{fake.session, Logger(u"App"_s)};
    QSignalSpy changed{&service, &ILinkService::changed};
};

TEST_F(LinkServiceTest, WithoutASessionWatchDoesNothingAndTheLinkIsUp)
{
    service.watch();
    EXPECT_EQ(service.state(), StockLink::Up);
    EXPECT_EQ(changed.count(), 0);
    EXPECT_TRUE(capture->records().empty());
}

TEST_F(LinkServiceTest, WatchingOneAdapterTwiceLogsAndSignalsOnce)
{
    fakes::FakeStock& stock = fake.activate(StockType::Betfair);
    stock.setLink(StockLink::Connecting);
    // Dropped so that only what watch() logs is compared. The state was set beforehand, so watch()
    // has to read it from the adapter.
    capture.sink().clear();
    service.watch();
    service.watch();
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(capture->messages(), QStringList{u"LINK watch Betfair: Connecting"_s});
    EXPECT_EQ(capture->records()[0].level, LogLevel::Info);
    EXPECT_EQ(service.state(), StockLink::Connecting);
}

TEST_F(LinkServiceTest, ALinkChangeIsLoggedAtOnceAndSignalledLater)
{
    fakes::FakeStock& stock = fake.activate(StockType::Polymarket);
    service.watch();
    // Taking up an adapter signals too, so the spy is emptied before the change under test.
    changed.clear();
    capture.sink().clear();
    stock.setLink(StockLink::Down);
    EXPECT_EQ(capture->messages(), QStringList{u"LINK Polymarket changed: Down"_s});
    EXPECT_EQ(changed.count(), 0); // posted, not raised on the adapter's call
    // Runs the event loop until the posted signal arrives, or fails after a second. The check for
    // zero has to come before it.
    ASSERT_TRUE(changed.wait(1000));
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(service.state(), StockLink::Down);
}

TEST_F(LinkServiceTest, AClosedSessionsAdapterIsLetGoAndTheNextWatchSaysNoStock)
{
    fakes::FakeStock& stock = fake.activate(StockType::Betfair);
    service.watch();
    fake.session.close();
    changed.clear();
    capture.sink().clear();

    stock.setLink(StockLink::Down); // no longer followed
    // Delivers posted events, so a signal still on its way would be counted; without this the zero
    // below would prove nothing.
    QCoreApplication::processEvents();
    EXPECT_EQ(changed.count(), 0);
    EXPECT_TRUE(capture->records().empty());

    service.watch();
    EXPECT_EQ(capture->messages(), QStringList{u"LINK watch no stock: Up"_s});
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(service.state(), StockLink::Up);
    service.watch(); // nothing followed now, nothing current
    EXPECT_EQ(changed.count(), 1);
}

TEST_F(LinkServiceTest, AWatchMovesToANewAdapter)
{
    fake.activate(StockType::Betfair);
    service.watch();
    fakes::FakeStock& newer = fake.activate(StockType::Polymarket);
    // Set before watch(), which must then report the new adapter's present state instead of
    // waiting for a change.
    newer.setLink(StockLink::Down);
    capture.sink().clear();
    changed.clear();
    service.watch();
    EXPECT_EQ(capture->messages(), QStringList{u"LINK watch Polymarket: Down"_s});
    EXPECT_EQ(changed.count(), 1);
}

TEST(LinkBannerModel, RendersAndSoundsOncePerOutage)
{
    constexpr auto D = StockLink::Down;
    constexpr auto C = StockLink::Connecting;
    constexpr auto U = StockLink::Up;
    struct Case {
        const char* name;
        bool alerts;
        StockLink atAttach;
        std::vector<StockLink> changes;
        std::size_t sounds;
        bool visible;
        // Link_Down is also the key while the link is up, when the strip is hidden.
        const char* key;
    };
    // Going down sounds only if the outage has not been announced yet, and only Up ends an outage.
    // So down, connecting, down gives 1 sound, and down, up, down gives 2. An outage already there
    // on attaching counts as announced: down, connecting, down then gives 0, while up, down gives
    // 1.
    const Case cases[] = {
        {"attached while up", true, U, {}, 0, false, "Link_Down"},
        {"down", true, U, {D}, 1, true, "Link_Down"},
        {"connecting never sounds", true, U, {C}, 0, true, "Link_Connecting"},
        {"down, connecting", true, U, {D, C}, 1, true, "Link_Connecting"},
        {"down, connecting, down", true, U, {D, C, D}, 1, true, "Link_Down"},
        {"down, up", true, U, {D, U}, 1, false, "Link_Down"},
        {"down, up, down", true, U, {D, U, D}, 2, true, "Link_Down"},
        {"connecting, down", true, U, {C, D}, 1, true, "Link_Down"},
        {"attached while down", true, D, {}, 0, true, "Link_Down"},
        {"attached while down, down again", true, D, {D, C, D}, 0, true, "Link_Down"},
        {"attached while down, up, down", true, D, {U, D}, 1, true, "Link_Down"},
        {"alerts off", false, U, {D, U, D}, 0, true, "Link_Down"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::ScriptedLink link;
        // Assigned before attaching, so the model has to read the state itself and cannot learn it
        // from a change.
        link.link = c.atAttach;
        test::CountingSounds sounds;
        // Declared after the link and the sounds, so it is destroyed before the objects it was
        // given pointers to.
        LinkBannerModel model;
        model.setAlerts(c.alerts);
        model.attach(&link, &sounds);
        EXPECT_EQ(link.watches, 1);
        for (StockLink next : c.changes)
            link.set(next);
        EXPECT_EQ(sounds.played.size(), c.sounds);
        for (AppSound sound : sounds.played)
            EXPECT_EQ(sound, AppSound::Disconnected);
        EXPECT_EQ(model.visible(), c.visible);
        EXPECT_EQ(model.messageKey(), QString::fromLatin1(c.key));
    }
}

TEST(LinkBannerModel, ADetachedBannerNoLongerFollows)
{
    test::ScriptedLink link;
    test::CountingSounds sounds;
    LinkBannerModel model;
    model.setAlerts(true);
    model.attach(&link, &sounds);
    model.detach();
    link.set(StockLink::Down);
    EXPECT_FALSE(model.visible());
    EXPECT_TRUE(sounds.played.empty());
}

TEST(LinkBannerModel, WithoutASoundServiceItStillShows)
{
    test::ScriptedLink link;
    LinkBannerModel model;
    model.setAlerts(true);
    model.attach(&link, nullptr);
    link.set(StockLink::Down);
    EXPECT_TRUE(model.visible());
    // The outage counts as announced even though there was nothing to play the sound.
    EXPECT_TRUE(model.alerted());
}

} // namespace
} // namespace vexlane
