// The exchange kinds of this build and the adapters the factory makes of them.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>

#include <QCoro/QCoroTask>

#include "api/StockCatalog.h"
#include "api/StockFactory.h"
#include "base/Error.h"
#include "betdex/stock/BetDexStock.h"
#include "betfair/stock/BetfairStock.h"
#include "common/TestSupport.h"
#include "polymarket/stock/PolymarketStock.h"

using namespace Qt::StringLiterals;
using namespace vexlane;

namespace {

// Real adapters end their socket loops by queued calls once destroyed: let them run.
class StockFactoryTest : public ::testing::Test {
protected:
    // Runs after the test body, when the adapters held in its local shared pointers are already
    // gone and their queued calls are waiting.
    void TearDown() override
    {
        // Several rounds, because a call handled in one round may queue another or schedule an
        // object for deletion.
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::processEvents();
            // Deferred deletes are sent explicitly, since processEvents() does not deliver them
            // when no event loop is running.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }
};

TEST(StockCatalogTest, OffersTheThreeAdaptersInListOrder)
{
    // List equality compares position by position, so a changed order fails as well as a missing
    // or added kind.
    EXPECT_EQ(StockCatalog::all(),
              (QList<StockType>{StockType::BetDex, StockType::Polymarket, StockType::Betfair}));
    EXPECT_TRUE(StockCatalog::hasChoice());
}

TEST_F(StockFactoryTest, EveryCatalogueKindGetsItsOwnAdapterWithDefaults)
{
    const StockFactory factory;
    for (StockType kind : StockCatalog::all()) {
        // Names the kind in failure messages, which would otherwise look alike for each pass of
        // the loop.
        SCOPED_TRACE(enumName(kind).toStdString());
        const std::shared_ptr<IStock> stock = factory.getStock(kind);
        // Fatal on purpose: the lines below dereference the pointer. A null adapter ends the whole
        // test, so later kinds are not tried.
        ASSERT_TRUE(stock);
        // A pointer cast gives null on a wrong class, so a mismatch shows as false. The last
        // branch takes every kind that is neither BetDex nor Polymarket as Betfair; a fourth
        // catalogue kind needs a branch of its own.
        const bool rightClass =
            kind == StockType::BetDex ? dynamic_cast<betdex::BetDexStock*>(stock.get()) != nullptr
            : kind == StockType::Polymarket ? dynamic_cast<PolymarketStock*>(stock.get()) != nullptr
                                            : dynamic_cast<BetfairStock*>(stock.get()) != nullptr;
        EXPECT_TRUE(rightClass);
        // The reference cast throws std::bad_cast if the adapter does not derive from BetStock,
        // which also fails the test.
        const auto& base = dynamic_cast<const BetStock&>(*stock);
        EXPECT_TRUE(base.sandbox());
        EXPECT_FALSE(base.logRaw());
        EXPECT_FALSE(base.hasCredentials());
        EXPECT_EQ(base.logger().name(), u"Stock"_s);
    }
}

// One refused kind: the label for the failure trace, the value passed in and the exact error text
// expected.
struct MissingKindCase {
    const char* name;
    StockType kind;
    QString message;
};

// Two named kinds that the catalogue test does not list, and the number 9, for which the message
// shows the number in place of a name.
const MissingKindCase kMissingKinds[] = {
    {"BetSx", StockType::BetSx, u"Stock type BetSx is not part of this build"_s},
    {"Kraken", StockType::Kraken, u"Stock type Kraken is not part of this build"_s},
    {"Unnamed", static_cast<StockType>(9), u"Stock type 9 is not part of this build"_s},
};

TEST_F(StockFactoryTest, KindsWithoutAdapterAreRefusedByBothForms)
{
    const StockFactory factory;
    for (const MissingKindCase& c : kMissingKinds) {
        SCOPED_TRACE(c.name);
        try {
            factory.getStock(c.kind);
            // Reached only when getStock() returns normally. An exception of another type passes
            // the catch and is reported by GoogleTest as a failure.
            ADD_FAILURE() << "no error";
        } catch (const ArgumentException& e) {
            EXPECT_EQ(e.message(), c.message);
        }
        // The form with settings gets its own try block, so both forms are checked even if the
        // first one fails, and both must give the same message.
        try {
            factory.getStock(c.kind, u"a"_s, u"b"_s, u"c"_s, false, std::nullopt, false);
            ADD_FAILURE() << "no error";
        } catch (const ArgumentException& e) {
            EXPECT_EQ(e.message(), c.message);
        }
    }
}

TEST_F(StockFactoryTest, ConfiguredBetDexUsesProductionWhenSandboxIsOff)
{
    const StockFactory factory;
    // The first flag is the sandbox switch and the last one raw logging, as the checks below show;
    // they are given opposite values so that a mix-up would be noticed.
    const std::shared_ptr<IStock> live = factory.getStock(StockType::BetDex, u"app"_s, u"key"_s,
                                                          u"wallet"_s, false, std::nullopt, true);
    const auto& dex = dynamic_cast<const betdex::BetDexStock&>(*live);
    EXPECT_FALSE(dex.sandbox());
    EXPECT_TRUE(dex.logRaw());
    EXPECT_TRUE(dex.hasCredentials());
    EXPECT_EQ(dex.restBase(), u"https://prod.api.btdx.io/"_s);
    EXPECT_EQ(dex.streamUri(), u"wss://prod.stream.btdx.io"_s);

    // The same settings with the sandbox on must change the REST address.
    const std::shared_ptr<IStock> test = factory.getStock(StockType::BetDex, u"app"_s, u"key"_s,
                                                          u"wallet"_s, true, std::nullopt, false);
    EXPECT_EQ(dynamic_cast<const betdex::BetDexStock&>(*test).restBase(),
              u"https://sandbox.api.btdx.io/"_s);
}

// A Polymarket adapter without a key logs a warning at login and touches no network: the
// line shows which logger the adapter writes through.
TEST_F(StockFactoryTest, TheGivenLoggerReplacesTheDefaultOne)
{
    const StockFactory factory;
    // An empty optional stands for "no logger given" and must lead to the default name, Stock.
    const struct {
        std::optional<Logger> given;
        QString expected;
    } cases[] = {{Logger(u"Custom"_s), u"Custom"_s}, {std::nullopt, u"Stock"_s}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected.toStdString());
        // Created inside the loop, so that each case has its own capture for the count of one
        // record below.
        ScopedLogCapture capture(LogLevel::Info);
        const std::shared_ptr<IStock> stock = factory.getStock(
            StockType::Polymarket, u"eoa"_s, QString(), QString(), false, c.given, false);
        EXPECT_FALSE(test::await(stock->loginAsync({})));
        // Fatal, because the next lines index the first record and an empty list has none.
        ASSERT_EQ(capture.sink().records().size(), 1u);
        EXPECT_EQ(capture.sink().records()[0].logger, c.expected);
        EXPECT_EQ(capture.sink().records()[0].message, u"Polymarket login: no private key"_s);
    }
}

} // namespace
