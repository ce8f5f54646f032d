#include <gtest/gtest.h>

#include "base/Logger.h"
#include "base/async/Clock.h"
#include "common/TestSupport.h"
#include "fakes/FakeHttpServer.h"
#include "polymarket/net/PolymarketClobClient.h"
#include "polymarket/stock/PolyVenue.h"
#include "../PolymarketTestAccount.h"

using namespace vexlane;
using fakes::FakeHttpRequest;
using fakes::FakeHttpResponse;
using fakes::FakeHttpServer;

TEST(PolyVenueTest, ASessionNeedsTheSignerKeyAndTheOrderBooksCredentialsOfTheClientsMadeLast)
{
    FakeHttpServer server;
    FakeClock clock;
    Logger logger{u"Stock"_qs};
    StockLife life{u"PolymarketStock"_qs};
    PolyVenue venue(clock, logger, life.mark());
    // Nothing made yet: no session, and closing closes nothing.
    venue.closeClients();
    EXPECT_FALSE(venue.hasSession());
    EXPECT_EQ(venue.now(), clock.utcNow());

    const QString base = server.baseUrl().toString();
    venue.makeClients(base, base, base, base, Logger(u"PolyVenueTest"_qs), false);
    ASSERT_TRUE(venue.gamma && venue.clob && venue.data && venue.relayer && venue.http);
    server.enqueue(u"GET"_qs, u"/auth/derive-api-key"_qs,
                   FakeHttpResponse::json(test::polymarket::credsJson()));
    ASSERT_EQ(test::await(venue.clob->authenticateAsync(test::polymarket::kKey, 137)),
              std::nullopt);
    // The credentials alone are no session: orders are signed with the key.
    EXPECT_FALSE(venue.hasSession());
    venue.signerKey = test::polymarket::kKey;
    EXPECT_TRUE(venue.hasSession());

    // New clients (new credentials of the adapter) start without the order book's.
    const PolymarketClobClient* before = venue.clob.get();
    venue.makeClients(base, base, base, base, Logger(u"PolyVenueTest"_qs), false);
    EXPECT_NE(venue.clob.get(), before);
    EXPECT_FALSE(venue.hasSession());
}
