/*
 * Runs the catalogue, sections and market page reads on their own, each given a rig's REST client
 * and life mark, against the rig's fake server. Each test scripts the answers per path, awaits one
 * read and then counts the requests, because the count shows where paging stopped. Failure is told
 * apart from ending: a failed read gives its error text or an empty page, while a life that ends
 * during a read throws ObjectDisposedException.
 */
#include "base/Error.h"
#include "betdex/stock/BetDexBrowseReads.h"
#include "betdex/stock/BetDexStockTestSupport.h"

using namespace vexlane;
using namespace vexlane::betdex;
using namespace vexlane::betdex::test;
namespace vt = vexlane::test;

namespace {

/// Page `page` of `total` pages of markets, holding market "m{page}" of event evt-1.
FakeHttpResponse marketsPage(int page, int total)
{
    // Page numbers count from zero, so the last of 3 pages is marketsPage(2, 3) and marketsPage(0,
    // 3) promises two more.
    return FakeHttpResponse::json(
        R"({"_meta":{"_page":{"_pageNumber":)" + QByteArray::number(page) + R"(,"_totalPages":)" +
        QByteArray::number(total) + R"(}},"markets":[{"id":"m)" + QByteArray::number(page) +
        R"(","name":"Match Odds","event":{"_ids":["evt-1"]},"status":"Open"}]})");
}

/// Page `page` of `total` pages of one category's events.
FakeHttpResponse eventsPage(int page, int total)
{
    return FakeHttpResponse::json(R"({"_meta":{"_page":{"_pageNumber":)" +
                                  QByteArray::number(page) + R"(,"_totalPages":)" +
                                  QByteArray::number(total) + R"(}},"events":[{"id":"e)" +
                                  QByteArray::number(page) + R"(","name":"Event"}]})");
}

} // namespace

TEST(BetDexBrowseReadsTest, TheCatalogueReadsEveryPageOfEachCategoryAndFailsWithTheReadsText)
{
    BetDexReadsRig t;
    t.server.on(BetDexReadsRig::kGet, u"/categories"_qs, [](const FakeHttpRequest&) {
        return FakeHttpResponse::json(R"({"categories":[{"id":"SPORTS"},{"id":"ESPORTS"}]})");
    });
    // Answers whichever page is asked and always reports two, so each category needs pages 0 and
    // 1: two categories times two pages makes the four requests counted below.
    t.server.on(BetDexReadsRig::kGet, u"/events"_qs, [](const FakeHttpRequest& r) {
        return eventsPage(r.query.queryItemValue(u"page"_qs).toInt(), 2);
    });
    EXPECT_TRUE(vt::await(BetDexBrowseReads::catalogAsync(t.rest, t.life.mark(), {})));
    EXPECT_EQ(t.count(u"/events"_qs), 4);

    // Replaces the paging handler while /categories keeps its answer, so the second read gets as
    // far as the first event page before it fails.
    t.server.on(BetDexReadsRig::kGet, u"/events"_qs, [](const FakeHttpRequest&) {
        return FakeHttpResponse::json(R"({"title":"Events unavailable"})", 503);
    });
    try {
        vt::await(BetDexBrowseReads::catalogAsync(t.rest, t.life.mark(), {}));
        // Without this line a read that returned normally would skip the catch block and pass
        // unnoticed.
        ADD_FAILURE() << "no failure";
    } catch (const InvalidOperationException& e) {
        EXPECT_EQ(e.message(), u"Events unavailable"_qs);
    }
}

TEST(BetDexBrowseReadsTest, AnAdapterEndedWhileAPageIsReadEndsTheReadDisposedAndAsksNoMorePages)
{
    {
        BetDexReadsRig t;
        t.server.enqueue(BetDexReadsRig::kGet, u"/categories"_qs,
                         FakeHttpResponse::json(R"({"categories":[{"id":"SPORTS"},{"id":"X"}]})"));
        // The answer says page 0 of 3 and a second category waits, so a read that went on would
        // ask for more; the count of 1 rules out both.
        t.endOn(u"/events"_qs, eventsPage(0, 3));
        EXPECT_THROW(vt::await(BetDexBrowseReads::catalogAsync(t.rest, t.life.mark(), {})),
                     ObjectDisposedException);
        EXPECT_EQ(t.count(u"/events"_qs), 1);
    }
    {
        BetDexReadsRig t;
        t.server.enqueue(BetDexReadsRig::kGet, u"/markets"_qs, marketsPage(0, 3));
        // The queued page 0 is used up first, so the life ends during page 1. Page 2 is still due
        // by the page count, and the total of 2 requests shows it was not asked.
        t.endOn(u"/markets"_qs, marketsPage(1, 3));
        EXPECT_THROW(
            vt::await(BetDexBrowseReads::sectionsAsync(t.rest, t.life.mark(), u"evt-1"_qs, {})),
            ObjectDisposedException);
        EXPECT_EQ(t.count(u"/markets"_qs), 2);
    }
    // A market page of a category: its events, then their markets, which are never asked.
    BetDexReadsRig t;
    t.endOn(u"/events"_qs, FakeHttpResponse::json(R"({"events":[{"id":"e1"}]})"));
    StockMarketFilter filter;
    filter.nodeId = u"SPORTS"_qs;
    // An event read that merely fails gives an empty page, but an ended life must surface as an
    // exception, even though e1 was delivered and could have been used.
    EXPECT_THROW(vt::await(BetDexBrowseReads::marketPageAsync(t.rest, t.life.mark(), filter, {})),
                 ObjectDisposedException);
    EXPECT_EQ(t.count(u"/markets"_qs), 0);
}

TEST(BetDexBrowseReadsTest, AMarketPageOfACategoryAsksItsEventsMarketsAndIsEmptyWhenAReadFails)
{
    BetDexReadsRig t;
    StockMarketFilter filter;
    filter.nodeId = u"SPORTS"_qs;
    t.server.enqueue(BetDexReadsRig::kGet, u"/events"_qs,
                     FakeHttpResponse::json(R"({"events":[{"id":"e1"},{"id":"e2"}]})"));
    // Page 0 of 2 leaves one more page, so the token expected below is 0 + 1, as the text "1".
    t.server.enqueue(BetDexReadsRig::kGet, u"/markets"_qs, marketsPage(0, 2));
    const StockMarketPage page =
        vt::await(BetDexBrowseReads::marketPageAsync(t.rest, t.life.mark(), filter, {}));
    ASSERT_EQ(page.markets.size(), 1);
    EXPECT_EQ(page.markets[0]->id, u"m0"_qs);
    EXPECT_EQ(page.nextPageToken, u"1"_qs);
    // The eventIds key is repeated once per event, in the order the events arrived, so all its
    // values are read rather than the first.
    EXPECT_EQ(t.server.requests().constLast().query.allQueryItemValues(u"eventIds"_qs),
              QStringList({u"e1"_qs, u"e2"_qs}));

    t.server.enqueue(BetDexReadsRig::kGet, u"/events"_qs,
                     FakeHttpResponse::json(R"({"events":[{"id":"e1"}]})"));
    // Here the events arrive and the market read fails, with a plain text body instead of JSON;
    // the caller still gets an empty page and no exception.
    t.server.enqueue(BetDexReadsRig::kGet, u"/markets"_qs, FakeHttpResponse::text("down", 503));
    EXPECT_TRUE(vt::await(BetDexBrowseReads::marketPageAsync(t.rest, t.life.mark(), filter, {}))
                    .markets.isEmpty());
    // A category without events asks no markets.
    t.server.enqueue(BetDexReadsRig::kGet, u"/events"_qs, FakeHttpResponse::text("down", 503));
    EXPECT_TRUE(vt::await(BetDexBrowseReads::marketPageAsync(t.rest, t.life.mark(), filter, {}))
                    .markets.isEmpty());
    // One request from the full page and one from the failed market read; the failed event read
    // added none.
    EXPECT_EQ(t.count(u"/markets"_qs), 2);
}
