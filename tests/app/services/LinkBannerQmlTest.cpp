// The link banner's strip in QML, following the container's link service.
#include <gtest/gtest.h>

#include <QQuickItem>

#include "AccountServiceFakes.h"
#include "app/QmlPaths.h"
#include "app/services/AppServices.h"
#include "common/QmlHarness.h"

namespace vexlane {
namespace {

using namespace Qt::StringLiterals;

// Loads the link banner's QML with the link and sound services replaced by fakes, then changes the
// link state and checks the strip's visibility, text and sounds. Each factory gives ownership to
// the container and keeps a plain pointer, through which the test steers or reads the fake. The
// container is installed before the QML is loaded and removed after the inner block has ended, so
// the QML is gone before the services it uses.
TEST(LinkBannerQml, TheStripFollowsTheContainersLinkAndSoundsWithAlerts)
{
    test::ScriptedLink* link = nullptr;
    test::CountingSounds* sounds = nullptr;
    AppServices::Factories factories;
    factories.linkService = [&](AppServices&) {
        auto made = std::make_unique<test::ScriptedLink>();
        link = made.get();
        return made;
    };
    factories.sounds = [&](AppServices&) {
        auto made = std::make_unique<test::CountingSounds>();
        sounds = made.get();
        return made;
    };
    AppServices services(std::move(factories));
    AppServices::install(&services);

    {
        test::QmlHarness qml;
        auto* banner =
            qobject_cast<QQuickItem*>(qml.load(qmlUrl(u"views/LinkBanner"), {{u"alerts"_s, true}}));
        ASSERT_NE(banner, nullptr) << qml.warningText().toStdString();
        ASSERT_NE(link, nullptr);
        EXPECT_EQ(link->watches, 1);
        EXPECT_FALSE(banner->isVisible());
        EXPECT_EQ(sounds, nullptr); // taken only when it first sounds

        auto* message = banner->findChild<QObject*>(u"message"_s);
        ASSERT_NE(message, nullptr);
        link->set(StockLink::Down);
        EXPECT_TRUE(banner->isVisible());
        EXPECT_EQ(message->property("text").toString(), u"Connection to the exchange lost"_s);
        ASSERT_NE(sounds, nullptr);
        EXPECT_EQ(sounds->played, std::vector<AppSound>{AppSound::Disconnected});

        link->set(StockLink::Connecting);
        EXPECT_EQ(message->property("text").toString(), u"Reconnecting to the exchange…"_s);
        link->set(StockLink::Up);
        EXPECT_FALSE(banner->isVisible());
        // Still the one sound played for the loss: neither reconnecting nor coming back up adds
        // another.
        EXPECT_EQ(sounds->played.size(), 1u);
        EXPECT_TRUE(qml.warnings().isEmpty()) << qml.warningText().toStdString();
    }
    AppServices::install(nullptr);
}

} // namespace
} // namespace vexlane
