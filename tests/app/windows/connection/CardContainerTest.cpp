// Every login card is made anew through the service container, over its session, secret
// store and settings.
#include <gtest/gtest.h>

#include "CardFixture.h"
#include "app/services/AppServices.h"
#include "app/windows/connection/BetDexViewModel.h"
#include "app/windows/connection/BetSxViewModel.h"
#include "app/windows/connection/PolymarketViewModel.h"

using namespace Qt::StringLiterals;

namespace vexlane {
namespace {

// Swaps every outside service for a fake before the container exists, then has it build two cards
// of one kind and two of others. What the cards report is traced back to the fakes, which shows
// that they share the container's services yet are separate objects.
TEST(CardContainer, CardsAreMadePerCallerOverTheContainersServices)
{
    QStringList journal;
    // Filled by the factory below and null until the container calls it. The container owns the
    // store; this pointer only looks in.
    fakes::FakeSecretStore* store = nullptr;
    AppServices::Factories f;
    f.telemetry = [&](AppServices&) { return std::make_unique<test::JournalTelemetry>(journal); };
    f.automation = [&](AppServices&) { return std::make_unique<test::JournalAutomation>(journal); };
    f.stocks = [](StockType kind) {
        return std::make_shared<StockAdapter<fakes::FakeStock>>(kind);
    };
    f.settings = [](AppServices&) { return std::make_unique<test::MemorySettings>(); };
    f.secretStore = [&](AppServices&) {
        auto made = std::make_unique<fakes::FakeSecretStore>();
        // Put in before any card can ask, so the SX Bet card finds a stored signer when it opens.
        made->entries.insert(u"BetSx-signer"_s, u"signer"_s);
        store = made.get();
        return made;
    };
    AppServices services(std::move(f));
    services.settings().settings().hideBalance = true;
    test::RecordingHost host;

    const std::unique_ptr<BetSxViewModel> one = services.create<BetSxViewModel>(&host);
    const std::unique_ptr<BetSxViewModel> two = services.create<BetSxViewModel>(&host);
    const std::unique_ptr<BetDexViewModel> betDex = services.create<BetDexViewModel>(&host);
    const std::unique_ptr<PolymarketViewModel> polymarket =
        services.create<PolymarketViewModel>(&host);
    ASSERT_NE(one.get(), two.get());
    // Opening goes on in the event loop, so the stored state is read only after this wait.
    EXPECT_TRUE(test::spinUntil([&]() { return one->isOpened() && polymarket->isOpened(); }));
    EXPECT_TRUE(one->isStored()); // the container's store
    ASSERT_NE(store, nullptr);
    EXPECT_TRUE(store->calls.contains(u"exists BetSx-signer"_s));
    EXPECT_TRUE(betDex->balanceHidden()); // the container's settings
    EXPECT_TRUE(polymarket->balanceHidden());
    EXPECT_EQ(polymarket->stock(), StockType::Polymarket);
}

} // namespace
} // namespace vexlane
