/*
 * Drives a whole stock adapter against a fake HTTP server and checks both its results and the
 * exact requests it sends. The catalogue tests show one read of categories and event pages being
 * shared by concurrent and later callers until it fails or is reset. The later tests cover an
 * event's sections, which follow page after page, and market pages, which fetch one page and hand
 * back a token for the next. Queued answers are used before the handler set for the same path, and
 * many tests rely on that order to script a first answer and a steady state after it.
 */
#include <QFile>
#include <QTimeZone>
#include <QUrlQuery>

#include "base/Error.h"
#include "betdex/stock/BetDexStockTestSupport.h"

using namespace vexlane;
using namespace vexlane::betdex;
using namespace vexlane::betdex::test;
namespace vt = vexlane::test;

namespace {

using Pairs = QList<std::pair<QString, QString>>;

QByteArray browseFile(const QString& name)
{
    return vt::readFile(vt::testData(u"betdex/browse/"_qs + name));
}

/// An adapter whose date windows count the days of a zone two hours ahead of UTC, at 14:00
/// there on 10 June 2024.
class BetDexCatalogueStockTest : public BetDexStockFixture {
protected:
    BetDexCatalogueStockTest()
    {
        // The base fixture has already made an adapter, but the time zone is passed in at
        // construction, so that one is disposed and a new one built. Sandbox, logger and
        // credentials belong to the adapter and must be set again on the new one.
        stock->dispose();
        BetDexStockOptions options = venue.stockOptions(&clock);
        options.meter = &meter;
        options.timeZone = QTimeZone(2 * 3600);
        stock = std::make_shared<StockAdapter<BetDexStock>>(options);
        stock->setSandbox(false);
        stock->setLogger(Logger(u"Test.BetDex"_qs));
        stock->setCredentials(u"app-1"_qs, u"secret-api-key"_qs, u"wal-1"_qs);
        // 12:00 UTC is 14:00 in the adapter's zone, so its today runs from 22:00 UTC on 9 June to
        // 22:00 UTC on 10 June.
        clock.setUtcNow(QDateTime(QDate(2024, 6, 10), QTime(12, 0), Qt::UTC));
    }

    /// Serves the catalogue fixture: the categories and each category's event pages.
    void serveCatalogue()
    {
        http.on(kGet, u"/categories"_qs, [](const FakeHttpRequest&) {
            return FakeHttpResponse::json(browseFile(u"categories.json"_qs));
        });
        http.on(kGet, u"/events"_qs, [](const FakeHttpRequest& r) {
            // The file name is built from the request: categoryIds=SPORTS with page=1 reads
            // events-SPORTS-1.json. A page without a file answers 404, so a read that runs past
            // the fixture's pages fails instead of seeing an empty page.
            const QString name = u"events-"_qs + r.query.queryItemValue(u"categoryIds"_qs) +
                                 u"-"_qs + r.query.queryItemValue(u"page"_qs) + u".json"_qs;
            if (!QFile::exists(vt::testData(u"betdex/browse/"_qs + name)))
                return FakeHttpResponse::json(R"({"title":"No such page"})", 404);
            return FakeHttpResponse::json(browseFile(name));
        });
    }

    /// Path and decoded query pairs of every request so far.
    QList<std::pair<QString, Pairs>> sent() const
    {
        QList<std::pair<QString, Pairs>> out;
        for (const FakeHttpRequest& r : http.requests()) {
            Pairs pairs;
            // Full decoding lets tests write dates with plain colons and plus signs. A list of
            // pairs, unlike a map, keeps the order of the query and repeated keys such as
            // eventIds.
            for (const auto& [k, v] : r.query.queryItems(QUrl::FullyDecoded))
                pairs << std::make_pair(k, v);
            out << std::make_pair(r.path, pairs);
        }
        return out;
    }

    // The query expected for one catalogue event page, in the order it is sent, since the lists
    // are compared pair by pair.
    static Pairs eventPage(const char* category, int page)
    {
        return {{u"categoryIds"_qs, QString::fromLatin1(category)},
                {u"active"_qs, u"true"_qs},
                {u"size"_qs, u"200"_qs},
                {u"page"_qs, QString::number(page)}};
    }
};

TEST_F(BetDexCatalogueStockTest, TheCatalogueIsReadOnceForConcurrentAndLaterCallers)
{
    serveCatalogue();
    // A QCoro task starts running when it is called, so the second call is made before the first
    // has been awaited and joins the read already begun.
    QCoro::Task<QList<BetDexSport>> first = stock->getSportsAsync({});
    QCoro::Task<QList<BetDexSport>> second = stock->getSportsAsync({});
    const QList<BetDexSport> sports = vt::await(std::move(first));
    EXPECT_EQ(vt::await(std::move(second)), sports);
    // The names are in alphabetical order without regard to case; by character code Football would
    // come before eSports.
    const QList<BetDexSport> expected{
        {u"LOL"_qs, u"eSports"_qs}, {u"FOOTBALL"_qs, u"Football"_qs}, {u"TENNIS"_qs, u"tennis"_qs}};
    EXPECT_EQ(sports, expected);

    // Pages of a category follow its page count; a page without one ends the category.
    const QList<std::pair<QString, Pairs>> reads{{u"/categories"_qs, {}},
                                                 {u"/events"_qs, eventPage("SPORTS", 0)},
                                                 {u"/events"_qs, eventPage("SPORTS", 1)},
                                                 {u"/events"_qs, eventPage("ESPORTS", 0)}};
    EXPECT_EQ(sent(), reads);

    // Browsing filters the same catalogue without reading again; 23:30 UTC is the next day
    // two hours ahead.
    BetDexBrowse today{u"FOOTBALL"_qs, std::nullopt, std::nullopt, BetDexDates::Today};
    const BetDexEventPage page = vt::await(stock->getEventsAsync(today, {}));
    EXPECT_EQ(ids(page.events), QStringList({u"evt-liv-eve"_qs, u"evt-ars-che"_qs}));
    // Counted in UTC days, evt-late would belong to today; finding it under tomorrow shows that
    // the adapter's zone sets the limits of the day.
    BetDexBrowse tomorrow{u"FOOTBALL"_qs, std::nullopt, std::nullopt, BetDexDates::Tomorrow};
    EXPECT_EQ(ids(vt::await(stock->getEventsAsync(tomorrow, {})).events),
              QStringList({u"evt-late"_qs}));
    EXPECT_EQ(vt::await(stock->getSportsAsync({})), expected);
    // Still the four requests of the first load, after two event queries and another call for the
    // sports.
    EXPECT_EQ(http.requests().size(), reads.size());
}

TEST_F(BetDexCatalogueStockTest, AFailedLoadFailsItsCallersAndTheNextCallLoadsAgain)
{
    // The queue scripts two failing loads: the first stops at the categories, the second gets the
    // categories and stops at its first event page.
    http.enqueue(kGet, u"/categories"_qs,
                 FakeHttpResponse::json(R"({"title":"Categories unavailable"})", 503));
    http.enqueue(kGet, u"/categories"_qs,
                 FakeHttpResponse::json(browseFile(u"categories.json"_qs)));
    http.enqueue(kGet, u"/events"_qs,
                 FakeHttpResponse::json(R"({"title":"Events unavailable"})", 503));

    // The two callers want different things, sports and events, yet both depend on the same
    // catalogue load and must both receive its failure.
    QCoro::Task<QList<BetDexSport>> first = stock->getSportsAsync({});
    QCoro::Task<BetDexEventPage> second = stock->getEventsAsync(
        BetDexBrowse{u"FOOTBALL"_qs, std::nullopt, std::nullopt, BetDexDates::All}, {});
    for (int i = 0; i < 2; ++i) {
        try {
            if (i == 0)
                vt::await(std::move(first));
            else
                vt::await(std::move(second));
            ADD_FAILURE() << "caller " << i << " did not fail";
        } catch (const InvalidOperationException& e) {
            EXPECT_EQ(e.message(), u"Categories unavailable"_qs);
        }
    }
    // One request for two failed callers proves that the second joined the first load instead of
    // starting its own.
    EXPECT_EQ(count(kGet, u"/categories"_qs), 1);

    // The failure is not kept: this call starts over from the categories, gets past them and
    // reports the later error.
    try {
        vt::await(stock->getSportsAsync({}));
        ADD_FAILURE() << "the event page failure was not reported";
    } catch (const InvalidOperationException& e) {
        EXPECT_EQ(e.message(), u"Events unavailable"_qs);
    }

    serveCatalogue();
    EXPECT_EQ(vt::await(stock->getSportsAsync({})).size(), 3);
    // One categories request per load: two failed and one complete.
    EXPECT_EQ(count(kGet, u"/categories"_qs), 3);
}

TEST_F(BetDexCatalogueStockTest, ACallerThatStopsWaitingLeavesTheReadToTheOthers)
{
    serveCatalogue();
    http.enqueue(kGet, u"/categories"_qs, [] {
        // The delay holds the catalogue read open long enough for one caller to give up while the
        // other still waits.
        FakeHttpResponse slow = FakeHttpResponse::json(browseFile(u"categories.json"_qs));
        slow.delayMs = 200;
        return slow;
    }());
    CancellationSource impatient;
    QCoro::Task<QList<BetDexSport>> first = stock->getSportsAsync(impatient.token());
    QCoro::Task<QList<BetDexSport>> second = stock->getSportsAsync({});
    // Cancelling before the request is out would test a read that never began, so the test first
    // waits until the server has seen it.
    ASSERT_TRUE(http.waitForRequests(1));
    impatient.cancel();
    EXPECT_THROW(vt::await(std::move(first)), OperationCanceledException);
    EXPECT_EQ(vt::await(std::move(second)).size(), 3);
    EXPECT_EQ(vt::await(stock->getSportsAsync({})).size(), 3);
    // The cancelled caller neither aborted the shared read nor caused a second one, and the last
    // call used the finished result.
    EXPECT_EQ(count(kGet, u"/categories"_qs), 1);
}

TEST_F(BetDexCatalogueStockTest, ResettingTheCatalogueMakesTheNextReadFetchItAgain)
{
    serveCatalogue();
    stock->resetCatalog(); // nothing read yet: harmless
    EXPECT_EQ(vt::await(stock->getSportsAsync({})).size(), 3);
    EXPECT_EQ(count(kGet, u"/categories"_qs), 1);

    stock->resetCatalog();
    stock->resetCatalog(); // twice in a row drops no more than once
    // The reload is triggered through the events this time, and the sports call after it adds no
    // request, so both kinds of call use the one reloaded catalogue.
    const BetDexEventPage page = vt::await(stock->getEventsAsync(
        BetDexBrowse{u"FOOTBALL"_qs, std::nullopt, std::nullopt, BetDexDates::All}, {}));
    EXPECT_FALSE(page.events.isEmpty());
    EXPECT_EQ(count(kGet, u"/categories"_qs), 2);
    EXPECT_EQ(vt::await(stock->getSportsAsync({})).size(), 3);
    EXPECT_EQ(count(kGet, u"/categories"_qs), 2);

    // A read in progress is not dropped: its callers and a caller after the reset share it.
    http.enqueue(kGet, u"/categories"_qs, [] {
        FakeHttpResponse slow = FakeHttpResponse::json(browseFile(u"categories.json"_qs));
        slow.delayMs = 100;
        return slow;
    }());
    // Drops the finished catalogue so that the next call has to read and meets the slow answer;
    // the second reset below then falls inside that read.
    stock->resetCatalog();
    QCoro::Task<QList<BetDexSport>> first = stock->getSportsAsync({});
    // Earlier reads are already in the request count, so the wait is for one beyond the present
    // number rather than for a fixed one.
    ASSERT_TRUE(http.waitForRequests(int(http.requests().size()) + 1));
    stock->resetCatalog();
    QCoro::Task<QList<BetDexSport>> second = stock->getSportsAsync({});
    EXPECT_EQ(vt::await(std::move(first)).size(), 3);
    EXPECT_EQ(vt::await(std::move(second)).size(), 3);
    // Two earlier loads plus the shared slow one; had the reset dropped the read in progress, the
    // second caller would have sent a fourth request.
    EXPECT_EQ(count(kGet, u"/categories"_qs), 3);
}

/// One page of `total` (none: no page count) holding one market "Total Goals {page}.5".
FakeHttpResponse linePage(int page, std::optional<int> total)
{
    QByteArray body = R"({"_meta":{"_page":{"_pageNumber":)" + QByteArray::number(page);
    if (total)
        body += R"(,"_totalPages":)" + QByteArray::number(*total);
    // Page 3 gives market m3, named "Total Goals 3.5" with value 3.5. The market refers to its
    // event by id, and the event's name comes from the separate events list.
    body += R"(}},"markets":[{"id":"m)" + QByteArray::number(page) + R"(","name":"Total Goals )" +
            QByteArray::number(page) +
            R"(.5","marketType":{"_ids":["OVER_UNDER"]},"marketValue":")" +
            QByteArray::number(page) +
            R"(.5","event":{"_ids":["evt-1"]},"status":"Open"}],)"
            R"("events":[{"id":"evt-1","name":"Arsenal v Chelsea"}]})";
    return FakeHttpResponse::json(body);
}

TEST_F(BetDexCatalogueStockTest, SectionsReadAtMostTwentyPagesOfOpenMarkets)
{
    // Offers 25 pages, five more than a sections read takes, so it is the limit and not the page
    // count that ends the reading.
    http.on(kGet, u"/markets"_qs, [](const FakeHttpRequest& r) {
        return linePage(r.query.queryItemValue(u"page"_qs).toInt(), 25);
    });
    const QList<StockMarketSection> sections = vt::await(stock->getSectionsAsync(u"evt-1"_qs, {}));
    ASSERT_EQ(http.requests().size(), 20);
    const Pairs firstPage{{u"eventIds"_qs, u"evt-1"_qs},
                          {u"statuses"_qs, u"Open"_qs},
                          {u"size"_qs, u"200"_qs},
                          {u"page"_qs, u"0"_qs}};
    EXPECT_EQ(sent().constFirst().second, firstPage);
    // The page is the last pair of the query, so this checks that the final request was for page
    // 19, the twentieth counted from zero.
    EXPECT_EQ(sent().constLast().second.constLast(), std::make_pair(u"page"_qs, u"19"_qs));

    // The twenty markets share a type and the name before the line, so they form one section, and
    // each row's title keeps just the line, such as "7.5".
    ASSERT_EQ(sections.size(), 1);
    EXPECT_EQ(sections[0].title, u"Total Goals"_qs);
    ASSERT_EQ(sections[0].rows.size(), 20);
    // Rows must follow the lines as numbers: sorted as text, 10.5 would come before 2.5.
    for (int i = 0; i < 20; ++i) {
        EXPECT_EQ(sections[0].rows[i].title, QString::number(i) + u".5"_qs);
        ASSERT_TRUE(sections[0].rows[i].market);
        EXPECT_EQ(sections[0].rows[i].market->id, u"m"_qs + QString::number(i));
        EXPECT_EQ(sections[0].rows[i].market->eventName, u"Arsenal v Chelsea"_qs);
    }
}

TEST_F(BetDexCatalogueStockTest, SectionsEndWithoutAPageCountAndFailWithTheReadsText)
{
    http.enqueue(kGet, u"/markets"_qs, linePage(0, std::nullopt));
    EXPECT_EQ(vt::await(stock->getSectionsAsync(u"evt-1"_qs, {})).size(), 1);
    EXPECT_EQ(http.requests().size(), 1);

    // An answer with neither page details nor a markets list counts as no sections, not as a
    // failure.
    http.enqueue(kGet, u"/markets"_qs, FakeHttpResponse::json(R"({"_meta":{}})"));
    EXPECT_TRUE(vt::await(stock->getSectionsAsync(u"evt-1"_qs, {})).isEmpty());

    // A failure on a later page loses what the earlier pages brought.
    http.enqueue(kGet, u"/markets"_qs, linePage(0, 2));
    // Page 0 announces two pages, so the read goes on to page 1 and fails there. Unlike a market
    // page, which turns a failure into an empty result, sections throw.
    http.enqueue(kGet, u"/markets"_qs,
                 FakeHttpResponse::json(R"({"title":"Markets unavailable"})", 503));
    try {
        vt::await(stock->getSectionsAsync(u"evt-1"_qs, {}));
        ADD_FAILURE() << "no failure";
    } catch (const InvalidOperationException& e) {
        EXPECT_EQ(e.message(), u"Markets unavailable"_qs);
    }
}

TEST_F(BetDexCatalogueStockTest, AnAdapterEndedWhileASectionsPageIsReadEndsDisposedAndAsksNoMore)
{
    http.enqueue(kGet, u"/markets"_qs, linePage(0, 5));
    http.on(kGet, u"/markets"_qs, [this](const FakeHttpRequest& r) {
        // Drops the fixture's pointer to the adapter while the sections read is waiting for this
        // very answer, which is page 1 because the queued page 0 went first.
        stock.reset();
        return linePage(r.query.queryItemValue(u"page"_qs).toInt(), 5);
    });
    QCoro::Task<QList<StockMarketSection>> reading = stock->getSectionsAsync(u"evt-1"_qs, {});
    EXPECT_THROW(vt::await(std::move(reading)), ObjectDisposedException);
    EXPECT_EQ(stock, nullptr);
    EXPECT_EQ(sent().constLast().second.constLast(), std::make_pair(u"page"_qs, u"1"_qs));
    // Page 1 of 5 left three pages to ask for, and none was requested once the adapter had ended.
    EXPECT_EQ(http.requests().size(), 2);
    // The handler left the pointer null, so the fixture gets an adapter again before the test
    // ends.
    stock = venue.adapter(&clock);
}

// The text is placed as it stands inside the "_page" object, so a caller can leave out the page
// number or the page count. The market is open and also flagged suspended, which must come out as
// the suspended state.
FakeHttpResponse marketPage(const QByteArray& meta)
{
    return FakeHttpResponse::json(
        R"({"_meta":{"_page":{)" + meta +
        R"(}},"markets":[{"id":"m1","name":"Match Odds","status":"Open","suspended":true}]})");
}

TEST_F(BetDexCatalogueStockTest, AMarketPageAsksWithTheFiltersPairsInOrder)
{
    http.enqueue(kGet, u"/events"_qs,
                 FakeHttpResponse::json(
                     R"({"events":[{"id":"e1"},{"name":"no id"},{"id":"e2"},{"id":"e3"}]})"));
    http.enqueue(kGet, u"/markets"_qs, marketPage(R"("_pageNumber":0,"_totalPages":3)"));
    StockMarketFilter filter;
    filter.nodeId = u"SPORTS"_qs;
    filter.limit = 50;
    filter.inPlayOnly = true;
    // Given as 14:00 two hours ahead of UTC and expected in the query as 12:00 UTC, while the
    // upper limit is in UTC already and keeps its time.
    filter.from = QDateTime(QDate(2024, 6, 10), QTime(14, 0), QTimeZone(2 * 3600));
    filter.to = QDateTime(QDate(2024, 6, 11), QTime(1, 30, 15), Qt::UTC);
    filter.pageToken = u"4"_qs;
    const StockMarketPage page = vt::await(stock->getMarketsAsync(filter, {}));

    // The events come first because the market query needs their ids. The entry without an id is
    // skipped, leaving e1, e2 and e3, and the market query names no category, just those ids.
    const QList<std::pair<QString, Pairs>> reads{
        {u"/events"_qs, {{u"categoryIds"_qs, u"SPORTS"_qs}, {u"active"_qs, u"true"_qs}}},
        {u"/markets"_qs,
         {{u"size"_qs, u"50"_qs},
          {u"statuses"_qs, u"Open"_qs},
          {u"inPlayStatuses"_qs, u"InPlay"_qs},
          {u"fromDateTime"_qs, u"2024-06-10T12:00:00.0000000+00:00"_qs},
          {u"toDateTime"_qs, u"2024-06-11T01:30:15.0000000+00:00"_qs},
          {u"page"_qs, u"4"_qs},
          {u"eventIds"_qs, u"e1"_qs},
          {u"eventIds"_qs, u"e2"_qs},
          {u"eventIds"_qs, u"e3"_qs}}}};
    EXPECT_EQ(sent(), reads);
    ASSERT_EQ(page.markets.size(), 1);
    EXPECT_EQ(page.markets[0]->id, u"m1"_qs);
    EXPECT_EQ(page.markets[0]->state, StockMarketState::Suspended);
    // The token follows the page number in the answer, 0 + 1, and not the token "4" that was sent.
    EXPECT_EQ(page.nextPageToken, u"1"_qs);
}

TEST_F(BetDexCatalogueStockTest, MarketPageTokensAndEmptyPages)
{
    struct Case {
        const char* name;
        QByteArray meta;
        std::optional<QString> next;
    };
    // A token needs a page number and a page after it: 2 + 1 reaches the count of 3 and gives
    // none, 1 + 1 stays below it and gives "2", and a count without a number gives none.
    const Case cases[] = {
        {"last page", R"("_pageNumber":2,"_totalPages":3)", std::nullopt},
        {"no page number", R"("_totalPages":3)", std::nullopt},
        {"middle page", R"("_pageNumber":1,"_totalPages":3)", u"2"_qs},
    };
    StockMarketFilter byEvent;
    byEvent.eventId = u"evt-1"_qs;
    byEvent.nodeId = u"SPORTS"_qs; // an event id makes the category moot
    byEvent.limit = 100;
    // Including closed markets removes the statuses pair from the query, as the expected pairs
    // below show.
    byEvent.includeClosed = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        http.enqueue(kGet, u"/markets"_qs, marketPage(c.meta));
        const StockMarketPage page = vt::await(stock->getMarketsAsync(byEvent, {}));
        EXPECT_EQ(page.markets.size(), 1);
        EXPECT_EQ(page.nextPageToken, c.next);
    }
    const Pairs eventOnly{{u"size"_qs, u"100"_qs}, {u"eventIds"_qs, u"evt-1"_qs}};
    EXPECT_EQ(sent().constLast().second, eventOnly);
    EXPECT_EQ(count(kGet, u"/events"_qs), 0);

    // A category without events, or whose events cannot be read, asks for no markets.
    StockMarketFilter byCategory;
    byCategory.nodeId = u"EMPTY"_qs;
    // Two ways to end up without event ids, one answer for each pass of the loop: an event that
    // has no id, and a failed read.
    http.enqueue(kGet, u"/events"_qs, FakeHttpResponse::json(R"({"events":[{"name":"no id"}]})"));
    http.enqueue(kGet, u"/events"_qs, FakeHttpResponse::json(R"({"title":"Down"})", 503));
    for (int i = 0; i < 2; ++i) {
        const StockMarketPage page = vt::await(stock->getMarketsAsync(byCategory, {}));
        EXPECT_TRUE(page.markets.isEmpty());
        EXPECT_EQ(page.nextPageToken, std::nullopt);
    }
    // All three come from the cases above. With no event ids, nothing in a market query would tie
    // it to the category, so none is sent.
    EXPECT_EQ(count(kGet, u"/markets"_qs), 3);

    // A failed market read is an empty page.
    http.enqueue(kGet, u"/markets"_qs, FakeHttpResponse::json(R"({"title":"Down"})", 503));
    // The missing token matters as much as the empty list: a caller that pages by token stops
    // here.
    const StockMarketPage failed = vt::await(stock->getMarketsAsync(byEvent, {}));
    EXPECT_TRUE(failed.markets.isEmpty());
    EXPECT_EQ(failed.nextPageToken, std::nullopt);
}

} // namespace
