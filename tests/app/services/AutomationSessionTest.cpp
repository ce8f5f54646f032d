// The automation service in the program: made by the container, started and stopped by
// the session.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "app/AppPaths.h"
#include "app/services/AppServices.h"
#include "app/services/AutomationFixture.h"
#include "app/services/AutomationService.h"
#include "app/services/ServiceFakes.h"
#include "app/services/StockSession.h"

using namespace vexlane;
using namespace Qt::StringLiterals;
using test::await;

namespace {

class AutomationSessionTest : public test::AutomationFixture {};

TEST_F(AutomationSessionTest, TheSessionStartsTheEngineAndStopsItBeforeClosingTheAdapter)
{
    // Declared before the telemetry, which is handed this list by reference, so that the list is
    // destroyed after it.
    QStringList journal;
    test::JournalTelemetry telemetry(journal);
    StockSession session(telemetry, *service, {},
                         StockFactory([this](StockType) { return stock; }));
    ASSERT_TRUE(await(session.loginAsync(StockType::Polymarket, u"a"_s, u"b"_s, u"c"_s)));
    ASSERT_TRUE(await(session.activateAsync(StockType::Polymarket)));
    ASSERT_TRUE(test::spinUntil([&] { return service->isRunning(); }));

    session.close();
    // close() is not awaited, so the test spins until the adapter is disposed. The engine must
    // already be stopped at that point, which proves the order of the two steps.
    ASSERT_TRUE(test::spinUntil([&] { return stock->isDisposed(); }));
    EXPECT_FALSE(service->isRunning());
    EXPECT_EQ(lines(u"Engine"_s),
              QStringList{u"[Engine] Started for Polymarket, 0 task(s) restored"_s});
}

TEST(AutomationServiceRegistration, TheContainerMakesTheServiceOnTheDataFoldersDatabase)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    AppPaths::setDataFolder(dir.path());
    {
        // The inner block destroys the container while the data folder is still set and the
        // temporary folder still exists.
        AppServices services{AppServices::Factories()};
        auto* made = dynamic_cast<AutomationService*>(&services.automation());
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(made->databasePath(), dir.path() + u"/engine.db"_s);
        // Making the service only fixes the path; no database file is created.
        EXPECT_FALSE(QFileInfo::exists(made->databasePath()));
    }
    // The data folder is set for the whole process, so it is put back for the tests that run after
    // this one.
    AppPaths::setDataFolder(QString());
}

} // namespace
