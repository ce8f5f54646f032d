// The relayer key over the secret store, and as the session's set-up step.
#include <gtest/gtest.h>

#include <memory>

#include "app/services/PolymarketRelayerKey.h"
#include "base/Error.h"
#include "base/Logger.h"
#include "common/TestSupport.h"
#include "fakes/FakeSecretStore.h"
#include "fakes/FakeStock.h"
#include "fakes/RefusedPort.h"
#include "polymarket/stock/PolymarketStock.h"

using namespace Qt::StringLiterals;

namespace vexlane {
namespace {

// Checks the relayer key as one entry of a secret store: saving, existence and deletion against a
// fake store, then the set-up step that copies the entry into a Polymarket adapter. The fake's
// `entries` and `calls` and the captured log are compared whole, which pins what was stored, what
// was asked and what was logged. The adapter is a real one whose addresses refuse connections, so
// set-up is checked through relayerKey() without any outside service.
const QString kRelayerEntry = u"Polymarket-RelayerKey"_s;
const QString kRelayerKey = u"0b7c1a52-6f4e-4a8e-9d3f-2c1b5e7a9f10"_s;

/// A Polymarket adapter whose every address is a closed loopback port.
std::shared_ptr<PolymarketStock> loopbackRelayerPolymarket()
{
    PolymarketStockOptions o;
    const fakes::RefusedPort& nobody = fakes::RefusedPort::forProgram();
    const QString closed = nobody.url(u"http"_s, QString());
    o.clobBase = o.gammaBase = o.dataBase = o.relayerBase = o.webSite = closed;
    o.marketStreamUri = o.userStreamUri = o.sportsStreamUri = nobody.url(u"ws"_s, QString());
    return std::make_shared<StockAdapter<PolymarketStock>>(o);
}

TEST(PolymarketRelayerKeyTest, SaveStoresTheKeyTrimmedAndLogsWithoutIt)
{
    ScopedLogCapture log;
    fakes::FakeSecretStore store;
    PolymarketRelayerKey relayer(store, Logger(u"App"_s));
    EXPECT_FALSE(test::await(relayer.existsAsync()));

    // Both ends are padded, with space and tab in front and spaces and a newline behind. The map
    // comparison then needs exactly one entry, holding the bare key.
    test::await(relayer.saveAsync(u" \t"_s + kRelayerKey + u"  \n"_s));
    EXPECT_EQ(store.entries, (QMap<QString, QString>{{kRelayerEntry, kRelayerKey}}));
    EXPECT_TRUE(test::await(relayer.existsAsync()));

    test::await(relayer.deleteAsync());
    EXPECT_TRUE(store.entries.isEmpty());
    EXPECT_FALSE(test::await(relayer.existsAsync()));
    // Comparing the full list means an extra line, or the key inside one of these two, would fail;
    // it also shows that existsAsync logs nothing.
    EXPECT_EQ(log->messages(), (QStringList{u"Polymarket relayer key saved"_s,
                                            u"Polymarket relayer key deleted"_s}));
}

TEST(PolymarketRelayerKeyTest, WithoutStoreSavingFailsUnloggedAndNothingExists)
{
    ScopedLogCapture log;
    fakes::FakeSecretStore store(/*usable=*/false);
    PolymarketRelayerKey relayer(store, Logger(u"App"_s));
    try {
        test::await(relayer.saveAsync(kRelayerKey));
        // Reached only when the save returns normally, so a save that silently did nothing cannot
        // pass.
        ADD_FAILURE() << "saved without a store";
    } catch (const PlatformNotSupportedException& e) {
        EXPECT_STREQ(e.what(), "No secure secret store on this OS.");
    }
    EXPECT_FALSE(test::await(relayer.existsAsync()));
    EXPECT_EQ(log->messages(), QStringList());

    fakes::FakeSecretStore refusing;
    // This store is usable but refuses the write, so the error has another type. The saved line
    // may therefore be logged only after the write has succeeded.
    refusing.saveFailure = u"Keychain save failed (3): Denied"_s;
    PolymarketRelayerKey refused(refusing, Logger(u"App"_s));
    EXPECT_THROW(test::await(refused.saveAsync(kRelayerKey)), InvalidOperationException);
    EXPECT_EQ(log->messages(), QStringList()) << "no saved line for a refused save";
}

TEST(PolymarketRelayerKeyTest, OnlyAPolymarketAdapterIsGivenTheStoredKeyOrNone)
{
    fakes::FakeSecretStore store;
    PolymarketRelayerKey relayer(store, Logger(u"App"_s));

    // Other exchanges: the store is not even asked.
    store.entries.insert(kRelayerEntry, kRelayerKey);
    for (StockType kind : {StockType::Betfair, StockType::BetDex}) {
        test::await(relayer.applyAsync(std::make_shared<StockAdapter<fakes::FakeStock>>(kind)));
    }
    EXPECT_EQ(store.calls, QStringList());

    const std::shared_ptr<PolymarketStock> polymarket = loopbackRelayerPolymarket();
    test::await(relayer.applyAsync(polymarket));
    EXPECT_EQ(polymarket->relayerKey(), kRelayerKey);

    // A key removed since the last session is taken away, not kept from before.
    store.entries.clear();
    test::await(relayer.applyAsync(polymarket));
    EXPECT_EQ(polymarket->relayerKey(), std::nullopt);

    // An entry that cannot be read gives none as well.
    polymarket->setRelayerKey(u"stale"_s);
    store.entries.insert(kRelayerEntry, kRelayerKey);
    // The entry is present and an old key is set by hand, so only a set-up step that clears the
    // key on a failed read ends with none.
    store.readFails = true;
    test::await(relayer.applyAsync(polymarket));
    EXPECT_EQ(polymarket->relayerKey(), std::nullopt);
}

} // namespace
} // namespace vexlane
