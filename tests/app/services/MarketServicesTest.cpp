// The market catalogue, icon cache and opener as the container makes them: they read the
// session's active adapter and open through the registered market windows.
#include <gtest/gtest.h>

#include <memory>

#include "CatalogTestSupport.h"
#include "app/services/AppServices.h"
#include "app/services/IAutomationService.h"
#include "app/services/IMarketCatalog.h"
#include "app/services/IMarketOpener.h"
#include "app/services/IMarketWindows.h"
#include "app/services/StockSession.h"
#include "common/TestSupport.h"
#include "fakes/FakeSecretStore.h"
#include "fakes/FakeStock.h"

using namespace Qt::StringLiterals;

namespace vexlane {
namespace {

// Builds the service container with fake adapters and checks that its catalogue and opener find
// the exchange through the session and open windows through the registered factory. The recorder
// puts ladder and grid openings in one list. `connect` logs in and activates the adapter, which
// must come before a read can find a market. Without an active session reads give null, and
// without a windows factory an opening returns false and is logged.
class GridRecorder final : public IMarketWindows {
public:
    void openLadderWindow(StockMarketPtr market, std::shared_ptr<const StockLadder>) override
    {
        opened.append(market);
    }
    void openGridWindow(StockMarketPtr market) override { opened.append(market); }
    std::optional<LadderPick> ladderPick() const override { return std::nullopt; }

    QList<StockMarketPtr> opened;
};

class MarketServicesTest : public ::testing::Test {
protected:
    AppServices::Factories factories(bool withWindows)
    {
        AppServices::Factories f;
        f.stocks = [this](StockType kind) {
            // Each adapter knows market m from the start, so a read has something to find once the
            // session is active.
            auto stock = std::make_shared<StockAdapter<fakes::FakeStock>>(kind);
            stock->markets.insert(u"m"_s, market);
            return stock;
        };
        // No keychain is asked and no engine runs: their work would outlive the test.
        f.secretStore = [](AppServices&) { return std::make_unique<fakes::FakeSecretStore>(); };
        f.automation = [](AppServices&) { return std::make_unique<NullAutomationService>(); };
        if (withWindows)
            f.marketWindows = [this](AppServices&) -> IMarketWindows& { return windows; };
        return f;
    }
    static void connect(AppServices& services)
    {
        test::await(services.session().loginAsync(StockType::Polymarket, u"a"_s, u"b"_s, u"c"_s));
        // A failed ASSERT leaves only this function; the test that called it goes on.
        ASSERT_TRUE(test::await(services.session().activateAsync(StockType::Polymarket)));
    }

    ScopedLogCapture log;
    GridRecorder windows;
    StockMarketPtr market = test::makeMarketWithRunners(u"m"_s, QString(), 2);
};

TEST_F(MarketServicesTest, TheOpenerReadsTheActiveAdapterAndOpensThroughTheWindows)
{
    AppServices services(factories(true));
    EXPECT_EQ(&services.marketOpener(), &services.marketOpener());
    // This null must not be remembered, as the same id has to open after connecting.
    EXPECT_EQ(test::await(services.marketCatalog().getAsync(u"m"_s)), nullptr); // no session
    connect(services);
    EXPECT_TRUE(test::await(services.marketOpener().openByIdAsync(u"m"_s, false, nullptr)));
    EXPECT_EQ(windows.opened, QList<StockMarketPtr>{market});
    EXPECT_EQ(services.marketCatalog().peek(u"m"_s), market);

    services.session().close();
    // A known m would be answered from memory, so the catalogue is emptied for the next read to
    // depend on the closed session.
    services.marketCatalog().clear();
    EXPECT_EQ(test::await(services.marketCatalog().getAsync(u"m"_s)), nullptr);
}

TEST_F(MarketServicesTest, WithoutMarketWindowsAnOpeningFailsAsAnError)
{
    AppServices services(factories(false));
    connect(services);
    // The session is connected and knows m, so the failure comes from the missing windows.
    EXPECT_FALSE(test::await(services.marketOpener().openByIdAsync(u"m"_s, true, nullptr)));
    EXPECT_TRUE(log->contains(u"Failed to load outcomes for m"_s));
}

} // namespace
} // namespace vexlane
