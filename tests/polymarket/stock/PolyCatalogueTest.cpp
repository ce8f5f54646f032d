/*
 * The Polymarket catalogue is tested from its pure rules up to whole reads over HTTP. The first
 * tests pass hand-built events to PolyCatalogueRules; later ones use Fixture, a full stock adapter
 * whose base addresses all lead to one loopback server. A window of events is read and cached,
 * split into tag groups, and listed as nodes whose ids carry the path: t: for tags, e: for events,
 * m: for markets. The server's request log shows whether a read came from the cache. The last test
 * builds the catalogue from its parts, so that it can end the venue's life during a read.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimeZone>

#include "base/Error.h"
#include "base/async/Clock.h"
#include "common/TestSupport.h"
#include "fakes/FakeHttpServer.h"
#include "polymarket/net/PolymarketJson.h"
#include "polymarket/stock/PolyCaches.h"
#include "polymarket/stock/PolyCatalogue.h"
#include "polymarket/stock/PolyMarketOpening.h"
#include "polymarket/stock/PolymarketStock.h"
#include "PolyVenueRig.h"

using namespace vexlane;
using fakes::FakeHttpRequest;
using fakes::FakeHttpResponse;
using fakes::FakeHttpServer;

namespace {

using Query = QList<std::pair<QString, std::optional<QString>>>;

GammaTag tag(const QString& id, const QString& label = {}, bool published = true)
{
    GammaTag t;
    t.id = id;
    // An empty label leaves the field unset, so that tests can tell a tag without a label from one
    // whose label is empty.
    if (!label.isEmpty())
        t.label = label;
    if (published)
        t.publishedAt = u"2024-01-01"_qs;
    return t;
}

GammaEvent event(const QString& id, const std::optional<QString>& title = std::nullopt,
                 QList<GammaTag> tags = {})
{
    GammaEvent e;
    e.id = id;
    e.title = title;
    e.tags = std::move(tags);
    return e;
}

GammaMarket market(std::optional<bool> active, std::optional<bool> closed,
                   std::optional<bool> archived, std::optional<bool> accepting)
{
    // The flags stay optional because the rules treat an absent flag differently from false: an
    // absent active flag does not finish a market, while active = false does.
    GammaMarket m;
    m.active = active;
    m.closed = closed;
    m.archived = archived;
    m.acceptingOrders = accepting;
    return m;
}

QStringList idsOf(const QList<GammaEvent>& events)
{
    QStringList out;
    for (const GammaEvent& e : events)
        out.append(e.id.value_or(u"-"_qs));
    // An event without an id shows as a dash, so it would stand out in a compared list instead of
    // vanishing.
    return out;
}

QStringList render(const Query& query)
{
    QStringList out;
    // A parameter without a value prints as its key and a bare equals sign. The order is kept, so
    // the golden queries compare the order of parameters too.
    for (const auto& [k, v] : query)
        out.append(k + u'=' + v.value_or(QString()));
    return out;
}

// An adapter whose catalogue talks to `server`, on a fake clock in a fixed UTC+02:00 zone.
// Now is 2026-03-10 23:30 UTC, already 11 March in that zone.
struct Fixture {
    Fixture() : clock(QDateTime(QDate(2026, 3, 10), QTime(23, 30), Qt::UTC))
    {
        PolymarketStockOptions o;
        const QString base = server.baseUrl().toString();
        // All services share one server, so requests are told apart by path alone.
        o.clobBase = o.gammaBase = o.dataBase = o.relayerBase = base;
        o.clock = &clock;
        // A fixed zone makes the local date in the expected queries independent of the machine
        // that runs the tests.
        o.timeZone = QTimeZone(2 * 3600);
        stock = std::make_unique<StockAdapter<PolymarketStock>>(o);
        stock->setSandbox(false);
        // The call is needed even with empty values: an adapter that never received credentials
        // has no catalogue client, and its reads throw InvalidOperationException.
        stock->setCredentials({}, {}, {});
    }
    PolyCatalogue& catalogue() { return stock->catalogue(); }
    qsizetype count(const QString& path) const
    {
        return std::count_if(server.requests().begin(), server.requests().end(),
                             [&](const FakeHttpRequest& r) { return r.path == path; });
    }

    FakeHttpServer server;
    FakeClock clock;
    // Declared last so that it is destroyed first: the adapter holds a pointer to clock and talks
    // to server.
    std::unique_ptr<PolymarketStock> stock;
};

QByteArray json(const QJsonValue& value)
{
    return value.isArray() ? QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact)
                           : QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact);
}

QJsonObject eventJson(const QString& id, const QString& title, const QString& start = {},
                      const QJsonArray& tags = {})
{
    // The event gets one active market whose condition is "0x" plus the event id, so it does not
    // count as finished. The start goes on the market as its game time, because the event's start
    // is worked out from its markets.
    QJsonObject m{{u"conditionId"_qs, QString(u"0x"_qs + id)}, {u"active"_qs, true}};
    if (!start.isEmpty())
        m.insert(u"gameStartTime"_qs, start);
    return QJsonObject{
        {u"id"_qs, id}, {u"title"_qs, title}, {u"markets"_qs, QJsonArray{m}}, {u"tags"_qs, tags}};
}

} // namespace

TEST(PolyCatalogueShapeTest, FinishedStartsAndGames)
{
    // With no flag set the market counts as open. Any one of the four cases below is enough to
    // finish it: not accepting orders, not active, archived or closed.
    EXPECT_FALSE(PolyCatalogueRules::isFinished(market({}, {}, {}, {})));
    EXPECT_FALSE(PolyCatalogueRules::isFinished(market(true, false, false, true)));
    EXPECT_TRUE(PolyCatalogueRules::isFinished(market(true, false, false, false)));
    EXPECT_TRUE(PolyCatalogueRules::isFinished(market(false, {}, {}, {})));
    EXPECT_TRUE(PolyCatalogueRules::isFinished(market({}, {}, true, {})));
    EXPECT_TRUE(PolyCatalogueRules::isFinished(market({}, true, {}, {})));

    GammaEvent ended = event(u"1"_qs);
    ended.ended = true;
    ended.markets = QList<GammaMarket>{market(true, false, false, true)};
    // The event's own ended flag wins over the open market it still holds.
    EXPECT_TRUE(PolyCatalogueRules::isFinished(ended));
    GammaEvent bare = event(u"2"_qs);
    EXPECT_FALSE(PolyCatalogueRules::isFinished(bare));
    // No market list and an empty list are treated alike: an event finishes through its markets
    // only if it has some and each of them is finished.
    bare.markets = QList<GammaMarket>{};
    EXPECT_FALSE(PolyCatalogueRules::isFinished(bare));
    bare.markets = QList<GammaMarket>{market({}, true, {}, {}), market(false, {}, {}, {})};
    EXPECT_TRUE(PolyCatalogueRules::isFinished(bare));
    // One open market among the three is enough to keep the event.
    bare.markets->append(market(true, false, false, true));
    EXPECT_FALSE(PolyCatalogueRules::isFinished(bare));

    GammaEvent timed = event(u"3"_qs);
    GammaMarket a;
    // The start is the earliest game time that can be read. Both spellings of the time are
    // understood, "soon" is skipped, and 17:30 wins over 18:00 although it comes second. With
    // nothing but "soon" there is no start.
    a.gameStartTime = u"2026-03-12 18:00:00+00"_qs;
    GammaMarket b;
    b.gameStartTime = u"2026-03-12T17:30:00Z"_qs;
    GammaMarket c;
    c.gameStartTime = u"soon"_qs;
    timed.markets = QList<GammaMarket>{a, b, c};
    EXPECT_EQ(PolyCatalogueRules::eventStart(timed),
              QDateTime(QDate(2026, 3, 12), QTime(17, 30), Qt::UTC));
    timed.markets = QList<GammaMarket>{c};
    EXPECT_EQ(PolyCatalogueRules::eventStart(timed), std::nullopt);

    GammaEvent noTitle = event(u"9"_qs);
    noTitle.gameId = u"42"_qs;
    GammaEvent noId;
    noId.title = u"A vs B"_qs;
    // Events join by the title before " - ", so event 2 joins event 1 although others stand
    // between them, and a game keeps the place of its first event. An event without an id is left
    // out, one without a title forms a game of its own, and a separator at the very start does not
    // cut the title, as that would leave an empty name.
    const QList<QList<GammaEvent>> games = PolyCatalogueRules::mergeGames(
        {event(u"1"_qs, u"A vs B"_qs), noTitle, noId, event(u"2"_qs, u"A vs B - Player Props"_qs),
         event(u"3"_qs, u" - Odd"_qs)});
    ASSERT_EQ(games.size(), 3);
    EXPECT_EQ(idsOf(games[0]), (QStringList{u"1"_qs, u"2"_qs}));
    EXPECT_EQ(idsOf(games[1]), QStringList{u"9"_qs});
    EXPECT_EQ(idsOf(games[2]), QStringList{u"3"_qs});
    EXPECT_EQ(PolyCatalogueRules::gameName(games[0]), u"A vs B"_qs);
    // With no title the name falls back to the event id, 9, and not to the game id, 42.
    EXPECT_EQ(PolyCatalogueRules::gameName(games[1]), u"9"_qs);
    EXPECT_EQ(PolyCatalogueRules::gameName(games[2]), u" - Odd"_qs);
    // A name keeps its " - " part when no shorter title exists in the game; the cut serves to join
    // events, not to rename them.
    EXPECT_EQ(PolyCatalogueRules::gameName({event(u"4"_qs, u"X - Y"_qs)}), u"X - Y"_qs);
}

TEST(PolyCatalogueShapeTest, TalliesCollapseUncoveredAndIcons)
{
    GammaTag slugOnly;
    slugOnly.id = u"s"_qs;
    slugOnly.slug = u"brazil"_qs;
    slugOnly.publishedAt = u"2025-05-01T00:00:00Z"_qs;
    GammaTag noId;
    noId.label = u"Nothing"_qs;
    // The first event leaves just s and u. The games tag 100639, labels that begin with "deprec"
    // in any case, the tag without an id and the excluded x all drop out. "depre" in the second
    // event is one letter short of that beginning and stays.
    const QList<GammaEvent> events{
        event(u"1"_qs, u"x"_qs,
              {tag(u"100639"_qs, u"Games"_qs), tag(u"d"_qs, u"Deprecated stats"_qs),
               tag(u"d2"_qs, u"deprec"_qs), tag(u"k"_qs, u"Deprec"_qs + QString()), slugOnly, noId,
               tag(u"x"_qs, u"excluded"_qs), tag(u"u"_qs, u"unpublished"_qs, false)}),
        event(u"2"_qs, u"y"_qs, {slugOnly, tag(u"short"_qs, u"depre"_qs)}),
    };
    const PolyTallies tallies = PolyCatalogueRules::tagCounts(events, {u"x"_qs});
    EXPECT_EQ(QSet<QString>(tallies.keyBegin(), tallies.keyEnd()),
              (QSet<QString>{u"s"_qs, u"u"_qs, u"short"_qs}));
    // This tag has no label, so its slug supplies one, with a capital first letter.
    EXPECT_EQ(tallies[u"s"_qs].label, u"Brazil"_qs);
    // Each tally holds the ids of its events, and its count is the size of that set.
    EXPECT_EQ(tallies[u"s"_qs].count(), 2);
    EXPECT_TRUE(tallies[u"s"_qs].published);
    EXPECT_FALSE(tallies[u"u"_qs].published);
    EXPECT_EQ(tallies[u"short"_qs].label, u"Depre"_qs);

    // t1 holds ten events; t2's six all lie in it; t3 has two outside; t4 repeats t3's set.
    PolyTallies sets;
    for (int i = 0; i < 10; ++i)
        sets[u"t1"_qs].events.insert(QString::number(i));
    for (int i = 0; i < 6; ++i)
        sets[u"t2"_qs].events.insert(QString::number(i));
    for (int i = 6; i < 12; ++i)
        sets[u"t3"_qs].events.insert(QString::number(i));
    sets[u"t4"_qs] = sets[u"t3"_qs];
    // Larger groups are taken first whatever the input order, otherwise t2 would be kept before t1
    // is seen. t1 holds 0 to 9, which covers t2's 0 to 5. t3 holds 6 to 11, and 10 and 11 lie
    // outside t1, so it stays; t4 has the same set as t3 and goes. "none" has no tally and is
    // dropped despite its count of 20.
    const QList<PolyTagGroup> kept = PolyCatalogueRules::collapse({{u"t2"_qs, u"B"_qs, 6},
                                                                   {u"t3"_qs, u"C"_qs, 6},
                                                                   {u"t4"_qs, u"D"_qs, 6},
                                                                   {u"t1"_qs, u"A"_qs, 10},
                                                                   {u"none"_qs, u"N"_qs, 20}},
                                                                  sets);
    ASSERT_EQ(kept.size(), 2);
    EXPECT_EQ(kept[0].tagId, u"t1"_qs);
    EXPECT_EQ(kept[1].tagId, u"t3"_qs);
    // An id without a tally, here zz, gives no group instead of an empty one.
    EXPECT_EQ(PolyCatalogueRules::relatedGroups({u"t3"_qs, u"zz"_qs, u"t1"_qs}, sets).size(), 2);

    // Event b carries other tags than t1, and c has no tags at all; both count as uncovered.
    const QList<GammaEvent> mixed{event(u"a"_qs, {}, {tag(u"t1"_qs)}),
                                  event(u"b"_qs, {}, {noId, tag(u"q"_qs)}), event(u"c"_qs)};
    EXPECT_EQ(idsOf(PolyCatalogueRules::uncovered(mixed, {{u"t1"_qs, {}, 1}})),
              (QStringList{u"b"_qs, u"c"_qs}));

    struct IconCase {
        const char* name;
        QStringList icons; // one per event carrying the tag; "" for none
        std::optional<QString> expected;
    };
    // An icon is shared when enough of the tag's events show it, and at least five events must
    // carry the tag: four out of four is refused for being too few, and three of five for being
    // too small a part.
    const IconCase iconCases[] = {
        {"four of five (80 %)", {u"i"_qs, u"i"_qs, u"i"_qs, u"i"_qs, u"j"_qs}, u"i"_qs},
        {"seven of ten (70 %)",
         {u"i"_qs, u"i"_qs, u"i"_qs, u"i"_qs, u"i"_qs, u"i"_qs, u"i"_qs, u"j"_qs, u""_qs, u""_qs},
         u"i"_qs},
        {"three of five (60 %)", {u"i"_qs, u"i"_qs, u"i"_qs, u"j"_qs, u"k"_qs}, std::nullopt},
        {"only four events", {u"i"_qs, u"i"_qs, u"i"_qs, u"i"_qs}, std::nullopt},
        {"no icons", {u""_qs, u""_qs, u""_qs, u""_qs, u""_qs}, std::nullopt},
    };
    for (const IconCase& c : iconCases) {
        SCOPED_TRACE(c.name);
        // This event shows the same icon under a different tag. If it were counted, the case with
        // four events would reach five and pass.
        QList<GammaEvent> list{event(u"other"_qs, {}, {tag(u"zz"_qs)})};
        list.first().icon = u"i"_qs;
        for (qsizetype i = 0; i < c.icons.size(); ++i) {
            GammaEvent e = event(QString::number(i), {}, {tag(u"t"_qs)});
            if (!c.icons[i].isEmpty())
                e.icon = c.icons[i];
            list.append(e);
        }
        EXPECT_EQ(PolyCatalogueRules::sharedIcon(list, u"t"_qs), c.expected);
    }
}

TEST(PolyCatalogueShapeTest, CountriesAndTheSportsRegistry)
{
    // The country comes from the last part of the host name, in any case, and uk is turned into
    // gb. Endings such as io and us give no country although they have two letters, and an address
    // without a host gives none even if its file name ends in .de.
    const std::pair<const char*, std::optional<QString>> countries[] = {
        {"https://www.bundesliga.de/logo.png", u"de"_qs},
        {"https://www.premierleague.co.uk/x", u"gb"_qs},
        {"https://CDN.EXAMPLE.FR/x.png", u"fr"_qs},
        {"https://www.nba.com/x.png", std::nullopt},
        {"https://x.io/a", std::nullopt},
        {"https://x.us/a", std::nullopt},
        {"https://x.info/a", std::nullopt},
        {"/images/flag.de", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [address, expected] : countries)
        EXPECT_EQ(PolyCatalogueRules::countryOf(QString::fromLatin1(address)), expected) << address;

    const std::optional<QList<GammaSportRow>> rows = PolymarketJson::read<QList<GammaSportRow>>(
        test::readFile(test::testData(u"polymarket/catalogue/sports.json"_qs)));
    ASSERT_TRUE(rows);
    const PolySportsRegistry registry = PolySportsRegistry::build(*rows);
    // 100350 is carried by three rows; the IPL row has no shared tag, so 99 is a sport too.
    EXPECT_EQ(registry.sports, (QStringList{u"100350"_qs, u"99"_qs}));
    QStringList leagues;
    // The expected order is neither numeric nor alphabetical, so a container that sorts its keys
    // would fail here.
    for (const auto& [id, league] : registry.leagues)
        leagues.append(id);
    EXPECT_EQ(leagues, (QStringList{u"82"_qs, u"1494"_qs, u"100100"_qs, u"99"_qs}));
    EXPECT_EQ(*registry.leagues.find(u"82"_qs),
              (PolyLeague{u"Premier League"_qs, u"100350"_qs, u"gb"_qs,
                          u"https://img.example/epl.png"_qs}));
    EXPECT_EQ(registry.leagues.find(u"1494"_qs)->country, u"de"_qs);
    EXPECT_EQ(registry.leagues.find(u"100100"_qs)->country, std::nullopt);
    // A league that is a sport of its own has an empty sport id, and its country stays unset.
    EXPECT_EQ(*registry.leagues.find(u"99"_qs),
              (PolyLeague{u"IPL"_qs, QString(), std::nullopt, u"https://img.example/ipl.png"_qs}));
}

TEST(PolyCatalogueQueryTest, GoldenEventQueries)
{
    Fixture f;
    struct Case {
        const char* name;
        // The page count in here does not show in the query: the case with 3 pages still asks for
        // one page of 20. Repeating the query is left to windowAsync.
        PolyBrowse browse;
        QString tag;
        // The page token is an offset written as text. None, or one that is not a number such as
        // "abc", starts at 0.
        std::optional<QString> token;
        // The size is held between 1 and 100: 0 is sent as 1 and 500 as 100.
        qint32 limit;
        // Added to the offset of the token: 40 + 40 is sent as offset=80, and 100 + 100 as 200.
        qint32 extra;
        // When set, the closed parameter is left out altogether; it is not sent as closed=true.
        bool includeClosed;
        // Sent in UTC with seven decimals: 21:00 at +02:00 becomes 19:00:00.0000000Z.
        std::optional<QDateTime> from;
        QStringList expected;
    };
    // A tag made of digits goes out as tag_id and any other as tag_slug. Matches then adds the
    // games tag under the key that is still free, tag_slug=games in the first case and
    // tag_id=100639 in the second, so neither key appears twice. Futures excludes the games tag
    // instead. Today is sent as 11 March because the fixture's zone is already past midnight.
    const Case cases[] = {
        {"slug tag, defaults",
         {PolySort::Volume24Hr, PolyScope::All, PolyDates::All, 1},
         u"sports"_qs,
         {},
         20,
         0,
         false,
         {},
         {u"limit=20"_qs, u"offset=0"_qs, u"order=volume24hr"_qs, u"ascending=false"_qs,
          u"closed=false"_qs, u"tag_slug=sports"_qs}},
        {"numeric tag, matches, today, page 40 plus 40",
         {PolySort::EndingSoon, PolyScope::Matches, PolyDates::Today, 3},
         u"1234"_qs,
         u"40"_qs,
         20,
         40,
         false,
         {},
         {u"limit=20"_qs, u"offset=80"_qs, u"order=endDate"_qs, u"ascending=true"_qs,
          u"closed=false"_qs, u"tag_id=1234"_qs, u"tag_slug=games"_qs,
          u"event_date=2026-03-11"_qs}},
        {"slug tag, matches, tomorrow, unreadable token, size below 1",
         {PolySort::Newest, PolyScope::Matches, PolyDates::Tomorrow, 1},
         u"sports"_qs,
         u"abc"_qs,
         0,
         0,
         false,
         {},
         {u"limit=1"_qs, u"offset=0"_qs, u"order=startDate"_qs, u"ascending=false"_qs,
          u"closed=false"_qs, u"tag_slug=sports"_qs, u"tag_id=100639"_qs,
          u"event_date=2026-03-12"_qs}},
        {"no tag, futures, live, size above 100",
         {PolySort::Liquidity, PolyScope::Futures, PolyDates::Live, 1},
         {},
         u"5"_qs,
         500,
         0,
         false,
         {},
         {u"limit=100"_qs, u"offset=5"_qs, u"order=liquidity"_qs, u"ascending=false"_qs,
          u"closed=false"_qs, u"exclude_tag_id=100639"_qs,
          u"start_date_max=2026-03-10T23:30:00Z"_qs}},
        {"closed included, after, earliest start",
         {PolySort::Competitive, PolyScope::All, PolyDates::After, 1},
         u"politics"_qs,
         {},
         50,
         0,
         true,
         QDateTime(QDate(2026, 3, 10), QTime(21, 0), QTimeZone(2 * 3600)),
         {u"limit=50"_qs, u"offset=0"_qs, u"order=competitive"_qs, u"ascending=false"_qs,
          u"tag_slug=politics"_qs, u"start_date_min=2026-03-10T19:00:00.0000000Z"_qs}},
        {"volume",
         {PolySort::Volume, PolyScope::All, PolyDates::All, 1},
         u"12"_qs,
         u"100"_qs,
         100,
         100,
         false,
         {},
         {u"limit=100"_qs, u"offset=200"_qs, u"order=volume"_qs, u"ascending=false"_qs,
          u"closed=false"_qs, u"tag_id=12"_qs}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StockMarketFilter filter;
        filter.pageToken = c.token;
        filter.limit = c.limit;
        filter.includeClosed = c.includeClosed;
        filter.from = c.from;
        EXPECT_EQ(render(f.catalogue().eventQuery(filter, c.tag, c.browse, c.extra)), c.expected);
    }
}

TEST(PolyCatalogueWindowTest, FiltersOrderAndPages)
{
    Fixture f;
    // Local now is 2026-03-11 01:30 (+02:00): After starts at 2026-03-13 00:00 local,
    // 2026-03-12 22:00 UTC.
    QJsonObject ended = eventJson(u"ended"_qs, u"Ended"_qs, u"2026-03-12T10:00:00Z"_qs);
    ended.insert(u"ended"_qs, true);
    QJsonObject closed = eventJson(u"closed"_qs, u"Closed"_qs, u"2026-03-12T10:00:00Z"_qs);
    // The only market is closed, so this event counts as finished without an ended flag of its
    // own.
    closed.insert(u"markets"_qs,
                  QJsonArray{QJsonObject{{u"conditionId"_qs, u"0xc"_qs}, {u"closed"_qs, true}}});
    QJsonObject live = eventJson(u"live"_qs, u"Live"_qs, u"2026-03-10T23:00:00Z"_qs);
    live.insert(u"live"_qs, true);
    QJsonObject noMarkets{{u"id"_qs, u"bare"_qs}, {u"title"_qs, u"Bare"_qs}};
    // "late" starts exactly at the lower bound of After and "early" one second before it, which
    // shows that the bound itself is included.
    const QJsonArray page{eventJson(u"late"_qs, u"Late"_qs, u"2026-03-12T22:00:00Z"_qs),
                          eventJson(u"none"_qs, u"No start"_qs),
                          eventJson(u"early"_qs, u"Early"_qs, u"2026-03-12T21:59:59Z"_qs),
                          ended,
                          closed,
                          live,
                          noMarkets};
    // The same page is served whatever the query says, so the differences between the cases below
    // come from what the catalogue does with the events after the read.
    f.server.on(u"GET"_qs, u"/events"_qs,
                [&](const FakeHttpRequest&) { return FakeHttpResponse::json(json(page)); });
    StockMarketFilter filter;
    filter.limit = 50;
    struct Case {
        PolyDates dates;
        QStringList expected;
    };
    // The ended and the closed event drop out in each case. All keeps the order of the venue,
    // while Today sorts by start and puts events without one last, in their old order. Today does
    // not check the day again, since "late" on 12 March stays: the date is left to the query.
    // After drops events without a start.
    const Case cases[] = {
        {PolyDates::All, {u"late"_qs, u"none"_qs, u"early"_qs, u"live"_qs, u"bare"_qs}},
        {PolyDates::Today, {u"live"_qs, u"early"_qs, u"late"_qs, u"none"_qs, u"bare"_qs}},
        {PolyDates::Live, {u"live"_qs}},
        {PolyDates::After, {u"late"_qs}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.dates));
        const PolyBrowse browse{PolySort::Volume24Hr, PolyScope::All, c.dates, 1};
        EXPECT_EQ(idsOf(test::await(f.catalogue().windowAsync(u"sports"_qs, filter, browse, {}))),
                  c.expected);
    }

    // Page scans: a short first page stops at once; full pages stop at five whatever the budget.
    Fixture g;
    qint32 served = 0;
    g.server.on(u"GET"_qs, u"/events"_qs, [&](const FakeHttpRequest& r) {
        ++served;
        // Each answer holds two events numbered from the offset, so a page of two is always full,
        // and the joined ids reveal a skipped or repeated page.
        const qint32 offset = r.query.queryItemValue(u"offset"_qs).toInt();
        return FakeHttpResponse::json(json(
            QJsonArray{eventJson(QString::number(offset), u"A"_qs + QString::number(offset)),
                       eventJson(QString::number(offset + 1), u"B"_qs + QString::number(offset))}));
    });
    StockMarketFilter two;
    two.limit = 2;
    const QList<GammaEvent> scanned = test::await(g.catalogue().windowAsync(
        u"sports"_qs, two, {PolySort::Volume24Hr, PolyScope::All, PolyDates::All, 9}, {}));
    // Nine pages were asked for, but the scan ends after five: offsets 0, 2, 4, 6 and 8, ten
    // events in all.
    EXPECT_EQ(served, 5);
    EXPECT_EQ(idsOf(scanned).join(u','), u"0,1,2,3,4,5,6,7,8,9"_qs);
    StockMarketFilter three;
    // Two events against a size of three make a short page, which is taken as the last one
    // although four more pages were allowed.
    three.limit = 3;
    served = 0;
    EXPECT_EQ(test::await(g.catalogue().windowAsync(
                              u"sports"_qs, three,
                              {PolySort::Volume24Hr, PolyScope::All, PolyDates::All, 5}, {}))
                  .size(),
              2);
    EXPECT_EQ(served, 1);
}

TEST(PolyCatalogueWindowTest, ResetBrowseWindowMakesTheNextReadAskTheVenue)
{
    Fixture f;
    qint32 served = 0;
    f.server.on(u"GET"_qs, u"/events"_qs, [&served](const FakeHttpRequest&) {
        ++served;
        QJsonArray events{eventJson(u"1"_qs, u"One"_qs)};
        // The second event appears from the second answer on, so the size of the result tells a
        // cached window from a fresh one.
        if (served > 1)
            events.append(eventJson(u"2"_qs, u"Two"_qs));
        return FakeHttpResponse::json(json(events));
    });
    const PolyBrowse browse{PolySort::Volume24Hr, PolyScope::All, PolyDates::All, 1};
    StockMarketFilter filter;
    filter.limit = 20;
    const auto read = [&] {
        return test::await(f.catalogue().windowAsync(u"sports"_qs, filter, browse, {})).size();
    };
    EXPECT_EQ(read(), 1);
    EXPECT_EQ(read(), 1); // the same window within its minute: no read
    EXPECT_EQ(served, 1);
    f.stock->resetBrowseWindow();
    EXPECT_EQ(read(), 2); // read again, and the fresh events replace the old ones
    EXPECT_EQ(served, 2);
    EXPECT_EQ(read(), 2);
    EXPECT_EQ(served, 2);
    f.stock->resetBrowseWindow();
    // The window is still read just once afterwards, as the count of 3 below shows.
    f.stock->resetBrowseWindow(); // twice in a row is harmless
    EXPECT_EQ(read(), 2);
    EXPECT_EQ(served, 3);
}

TEST(PolyCatalogueWindowTest, CacheKeyHoldsEveryInputAndExpires)
{
    Fixture f;
    f.server.on(u"GET"_qs, u"/events"_qs, [](const FakeHttpRequest&) {
        return FakeHttpResponse::json(json(QJsonArray{eventJson(u"1"_qs, u"One"_qs)}));
    });
    const PolyBrowse browse{PolySort::Volume24Hr, PolyScope::All, PolyDates::All, 1};
    StockMarketFilter base;
    base.limit = 20;
    // Returns the number of event requests so far and not the size of the window, so an unchanged
    // number means the window came from the cache.
    const auto read = [&](const StockMarketFilter& filter, const PolyBrowse& b,
                          const QString& tag = u"sports"_qs) {
        (void)test::await(f.catalogue().windowAsync(tag, filter, b, {}));
        return f.count(u"/events"_qs);
    };
    EXPECT_EQ(read(base, browse), 1);
    EXPECT_EQ(read(base, browse), 1);
    struct Change {
        const char* name;
        std::function<void(StockMarketFilter&, PolyBrowse&, QString&)> apply;
    };
    // Each entry changes a single input of the window. One that the cache key left out would be
    // answered with the wrong window and fail under its name.
    const Change changes[] = {
        {"page token", [](StockMarketFilter& q, PolyBrowse&, QString&) { q.pageToken = u"20"_qs; }},
        {"page size", [](StockMarketFilter& q, PolyBrowse&, QString&) { q.limit = 30; }},
        {"earliest start",
         [](StockMarketFilter& q, PolyBrowse&, QString&) {
             q.from = QDateTime(QDate(2026, 3, 11), QTime(0, 0), Qt::UTC);
         }},
        {"latest start",
         [](StockMarketFilter& q, PolyBrowse&, QString&) {
             q.to = QDateTime(QDate(2026, 3, 11), QTime(0, 0), Qt::UTC);
         }},
        {"in play", [](StockMarketFilter& q, PolyBrowse&, QString&) { q.inPlayOnly = true; }},
        {"closed", [](StockMarketFilter& q, PolyBrowse&, QString&) { q.includeClosed = true; }},
        {"sort", [](StockMarketFilter&, PolyBrowse& b, QString&) { b.sort = PolySort::Volume; }},
        {"scope",
         [](StockMarketFilter&, PolyBrowse& b, QString&) { b.scope = PolyScope::Futures; }},
        {"dates", [](StockMarketFilter&, PolyBrowse& b, QString&) { b.dates = PolyDates::Today; }},
        {"pages", [](StockMarketFilter&, PolyBrowse& b, QString&) { b.pages = 2; }},
        {"tag", [](StockMarketFilter&, PolyBrowse&, QString& t) { t = u"politics"_qs; }},
    };
    qsizetype expected = 1;
    for (const Change& c : changes) {
        SCOPED_TRACE(c.name);
        StockMarketFilter q = base;
        PolyBrowse b = browse;
        QString t = u"sports"_qs;
        c.apply(q, b, t);
        // One more request for the changed input. With pages = 2 it is still one, since a single
        // event is short of the size of 20 and ends the scan.
        EXPECT_EQ(read(q, b, t), ++expected);
        // Going back to the first window costs a request as well: the changed window took its
        // place, so the cache holds one window at a time. Eleven changes therefore add 22
        // requests.
        EXPECT_EQ(read(base, browse), ++expected);
    }
    // An entry is read again once it is older than 60 s.
    f.clock.advance(59'000);
    EXPECT_EQ(read(base, browse), expected);
    // At exactly 60 s after the read the window is no longer served from the cache.
    f.clock.advance(1'000);
    EXPECT_EQ(read(base, browse), ++expected);

    // A failed read raises the venue's text and keeps the cached entry.
    Fixture g;
    // The queued answer serves the first read; later ones reach the handler below and get status
    // 429.
    g.server.enqueue(u"GET"_qs, u"/events"_qs,
                     FakeHttpResponse::json(json(QJsonArray{eventJson(u"1"_qs, u"One"_qs)})));
    g.server.on(u"GET"_qs, u"/events"_qs, [](const FakeHttpRequest&) {
        return FakeHttpResponse::json(R"({"error":"slow down"})", 429);
    });
    (void)test::await(g.catalogue().windowAsync(u"sports"_qs, base, browse, {}));
    StockMarketFilter other = base;
    // A different size misses the cache and so forces the read that fails.
    other.limit = 5;
    try {
        (void)test::await(g.catalogue().windowAsync(u"sports"_qs, other, browse, {}));
        ADD_FAILURE() << "no error";
    } catch (const std::exception& e) {
        EXPECT_NE(QString::fromUtf8(e.what()).indexOf(u"slow down"), -1) << e.what();
    }
    // The server would now answer 429, so getting one event means that the window read before the
    // failure was kept.
    EXPECT_EQ(test::await(g.catalogue().windowAsync(u"sports"_qs, base, browse, {})).size(), 1);
}

namespace {

// Category tags answer with ids "c-<slug>"; politics is "2". The related tags of politics
// are `related`.
void serveCategories(FakeHttpServer& server, const QStringList& related = {})
{
    for (const QString& slug : PolyCatalogue::categorySlugs()) {
        const QString id = slug == u"politics" ? u"2"_qs : u"c-"_qs + slug;
        // The id and the slug are captured by value because the handler runs long after the loop
        // variables are gone.
        server.on(u"GET"_qs, u"/tags/slug/"_qs + slug, [id, slug](const FakeHttpRequest&) {
            return FakeHttpResponse::json(
                json(QJsonObject{{u"id"_qs, id}, {u"label"_qs, slug}, {u"slug"_qs, slug}}));
        });
    }
    QJsonArray tags;
    for (const QString& id : related)
        tags.append(QJsonObject{{u"id"_qs, id}, {u"label"_qs, id}});
    server.on(u"GET"_qs, u"/tags/slug/politics/related-tags/tags"_qs,
              [tags](const FakeHttpRequest&) { return FakeHttpResponse::json(json(tags)); });
}

/// The sports registry of the sample data.
void serveSports(FakeHttpServer& server)
{
    const QByteArray sports =
        test::readFile(test::testData(u"polymarket/catalogue/sports.json"_qs));
    server.on(u"GET"_qs, u"/sports"_qs,
              [sports](const FakeHttpRequest&) { return FakeHttpResponse::json(sports); });
}

QStringList groupIds(const QList<PolyTagGroup>& groups)
{
    QStringList out;
    // Each group becomes "tag id/label/count", so that one comparison covers content and order.
    for (const PolyTagGroup& g : groups)
        out.append(g.tagId + u'/' + g.label + u'/' + QString::number(g.count));
    return out;
}

} // namespace

TEST(PolyCatalogueGroupTest, ExtraGroupsAfterThirtyPercentUncovered)
{
    // `covered` events carry the related tag r; 30 more carry only x (on ten of them).
    const auto build = [](int covered) {
        QList<GammaEvent> events;
        for (int i = 0; i < covered; ++i)
            events.append(event(u"r"_qs + QString::number(i), {}, {tag(u"r"_qs, u"rel"_qs)}));
        // These are the events the related tag does not cover. Ten of them share a tag that can
        // become an extra group, and the rest carry none.
        for (int i = 0; i < 30; ++i)
            events.append(
                event(u"u"_qs + QString::number(i), {},
                      i < 10 ? QList<GammaTag>{tag(u"x"_qs, u"extra"_qs)} : QList<GammaTag>{}));
        return events;
    };
    // With 70 covered events, 30 of 100 are uncovered, exactly 30 %, and the extra group appears.
    // With 71 it is 30 of 101, about 29.7 %, and it does not. The groups are ordered by label,
    // which puts Extra before Rel in spite of its smaller count.
    for (const auto& [covered, expected] :
         {std::pair{70, QStringList{u"x/Extra/10"_qs, u"r/Rel/70"_qs}},
          std::pair{71, QStringList{u"r/Rel/71"_qs}}}) {
        SCOPED_TRACE(covered);
        Fixture f;
        // No event carries the tag "missing", so although it is related to politics it gives no
        // group.
        serveCategories(f.server, {u"r"_qs, u"missing"_qs});
        EXPECT_EQ(
            groupIds(test::await(f.catalogue().groupsAsync(build(covered), {u"politics"_qs}, {}))),
            expected);
    }
}

TEST(PolyCatalogueGroupTest, ExtraGroupRules)
{
    // 100 events, no related tags: every event is uncovered.
    QList<GammaEvent> events;
    for (int i = 0; i < 100; ++i) {
        QList<GammaTag> tags;
        // 60 of 100 events is still accepted as an extra group, while the tag on 61 below is too
        // broad to divide the list and is left out.
        if (i < 60)
            tags.append(tag(u"p60"_qs, u"sixty"_qs));
        if (i < 61)
            tags.append(tag(u"p61"_qs, u"sixty-one"_qs));
        // Three events are the fewest that make an extra group. They lie outside the first 60, so
        // the group is not swallowed by the larger one; the tag on two events that follows is
        // dropped.
        if (i >= 60 && i < 63)
            tags.append(tag(u"p3"_qs, u"three"_qs));
        if (i >= 63 && i < 65)
            tags.append(tag(u"p2"_qs, u"two"_qs));
        // Ten events would be enough by number, but the tag was never published and therefore
        // gives no extra group.
        if (i >= 70 && i < 80)
            tags.append(tag(u"unpub"_qs, u"unpublished"_qs, false));
        if (i >= 80 && i < 90)
            tags.append(tag(u"2"_qs, u"politics"_qs)); // a navigation tag
        if (i >= 90 && i < 95)
            tags.append(tag(u"chosen"_qs, u"chosen"_qs));
        events.append(event(QString::number(i), {}, tags));
    }
    Fixture f;
    serveCategories(f.server);
    EXPECT_EQ(groupIds(test::await(f.catalogue().groupsAsync(events, {u"politics"_qs}, {}))),
              (QStringList{u"chosen/Chosen/5"_qs, u"p60/Sixty/60"_qs, u"p3/Three/3"_qs}));
    // Deeper paths have no base groups and never group by a tag already chosen.
    EXPECT_EQ(groupIds(test::await(
                  f.catalogue().groupsAsync(events, {u"politics"_qs, u"chosen"_qs}, {}))),
              (QStringList{u"p60/Sixty/60"_qs, u"p3/Three/3"_qs}));
    // Without events there is nothing to group, and the share of uncovered events is not an issue.
    EXPECT_TRUE(test::await(f.catalogue().groupsAsync({}, {u"politics"_qs}, {})).isEmpty());
    // The related tags and the navigation ids are read once per adapter.
    EXPECT_EQ(f.count(u"/tags/slug/politics/related-tags/tags"_qs), 1);
    EXPECT_EQ(f.count(u"/tags/slug/politics"_qs), 1);
}

TEST(PolyCatalogueGroupTest, SportsGroupsFromTheRegistry)
{
    Fixture f;
    serveCategories(f.server);
    serveSports(f.server);
    // Soccer 100350 on all; 82 (gb) on four events with one icon; 1494 (de) on three; 99 (the
    // IPL, a sport of its own without country) on two.
    QList<GammaEvent> events;
    for (int i = 0; i < 9; ++i) {
        // The last branch below replaces the list instead of adding to it, so events 7 and 8 carry
        // no soccer tag. That gives soccer seven events and cricket two.
        QList<GammaTag> tags{tag(u"100350"_qs, u"soccer"_qs)};
        if (i < 4)
            tags.append(tag(u"82"_qs, u"epl"_qs));
        else if (i < 7)
            tags.append(tag(u"1494"_qs, u"bundesliga"_qs));
        else
            tags = {tag(u"99"_qs, u"cricket"_qs)};
        GammaEvent e = event(QString::number(i), u"Game "_qs + QString::number(i), tags);
        e.icon = u"icon"_qs;
        events.append(e);
    }
    EXPECT_EQ(groupIds(test::await(f.catalogue().groupsAsync(events, {u"sports"_qs}, {}))),
              (QStringList{u"99/IPL/2"_qs, u"100350/Soccer/7"_qs}));
    // The events are counted as passed in, not narrowed to the path, which is why the IPL with its
    // two cricket events shows up under soccer. The order is by label: Bundesliga, IPL, Premier
    // League.
    EXPECT_EQ(
        groupIds(test::await(f.catalogue().groupsAsync(events, {u"sports"_qs, u"100350"_qs}, {}))),
        (QStringList{u"1494/Bundesliga/3"_qs, u"99/IPL/2"_qs, u"82/Premier League/4"_qs}));
    // A league as the last entry gives no registry groups.
    const QList<PolyTagGroup> underLeague =
        test::await(f.catalogue().registryGroupsAsync({u"sports"_qs, u"82"_qs}, {}, {}));
    EXPECT_TRUE(underLeague.isEmpty());
    // Stored state is handed out as copies: reading it twice gives the same registry.
    EXPECT_EQ(test::await(f.catalogue().sportsRegistryAsync({})).leagues.size(), 4);
    EXPECT_EQ(test::await(f.catalogue().sportsRegistryAsync({})).sports.size(), 2);
    EXPECT_EQ(f.count(u"/sports"_qs), 1);
    // leagueOf and countryOfEvent are not awaited; they answer at once from the registry that the
    // calls above have loaded.
    EXPECT_EQ(f.catalogue().leagueOf(u"82"_qs)->country, u"gb"_qs);
    // Event 5 carries league 1494, whose country is de. Event 8 belongs to the IPL, which has
    // none.
    EXPECT_EQ(f.catalogue().countryOfEvent(events[5]), u"de"_qs);
    EXPECT_EQ(f.catalogue().countryOfEvent(events[8]), std::nullopt);
}

TEST(PolyCatalogueNodeTest, CategoriesAndTheirFailures)
{
    {
        // Before credentials there is no catalogue client: a clear error, no crash.
        StockAdapter<PolymarketStock> bare;
        StockMarketFilter query;
        query.nodeId = u"e:1"_qs;
        EXPECT_THROW((void)test::await(bare.catalogue().getNodesAsync(query, {}, {})),
                     InvalidOperationException);
        EXPECT_THROW((void)test::await(bare.catalogue().getCategoriesAsync({})),
                     InvalidOperationException);
    }
    {
        Fixture f;
        serveCategories(f.server);
        // Takes the place of the crypto handler set just before. The answer has no label, so the
        // slug is used as the name.
        f.server.on(u"GET"_qs, u"/tags/slug/crypto"_qs, [](const FakeHttpRequest&) {
            return FakeHttpResponse::json(R"({"id":"21","slug":"crypto"})");
        });
        const QList<PolyCategory> categories = test::await(f.catalogue().getCategoriesAsync({}));
        ASSERT_EQ(categories.size(), 12);
        // The list follows the fixed order of the slugs, with politics first and elections
        // twelfth, although the tags are asked for all at once.
        EXPECT_EQ(categories[0], (PolyCategory{u"2"_qs, u"politics"_qs, u"politics"_qs}));
        EXPECT_EQ(categories[2], (PolyCategory{u"21"_qs, u"crypto"_qs, u"crypto"_qs}));
        EXPECT_EQ(categories[11].slug, u"elections"_qs);
        // A filter with neither a node id nor a text asks for the root, which lists the categories
        // as expandable nodes without a parent.
        StockMarketFilter root;
        const StockNodePage page = test::await(f.catalogue().getNodesAsync(root, {}, {}));
        ASSERT_EQ(page.nodes.size(), 12);
        EXPECT_EQ(page.nodes[1].id, u"t:sports"_qs);
        EXPECT_EQ(page.nodes[1].kind, 0);
        EXPECT_TRUE(page.nodes[1].expandable);
        EXPECT_EQ(page.nodes[1].parentId, std::nullopt);
    }
    {
        Fixture f;
        for (const QString& slug : PolyCatalogue::categorySlugs())
            f.server.on(u"GET"_qs, u"/tags/slug/"_qs + slug, [slug](const FakeHttpRequest&) {
                // One tag out of twelve can be read. The categories that answer are listed and the
                // failures of the others do not fail the call.
                if (slug == u"world")
                    return FakeHttpResponse::json(R"({"id":"7","label":"World"})");
                return FakeHttpResponse::json(R"({"error":"tag service down"})", 500);
            });
        const QList<PolyCategory> one = test::await(f.catalogue().getCategoriesAsync({}));
        ASSERT_EQ(one.size(), 1);
        // The answer named no slug, so the one that was asked for is filled in.
        EXPECT_EQ(one[0], (PolyCategory{u"7"_qs, u"world"_qs, u"World"_qs}));
    }
    {
        Fixture f;
        // No read yields a category here, so the call fails and carries the text the venue gave
        // for politics.
        f.server.on(u"GET"_qs, u"/tags/slug/politics"_qs, [](const FakeHttpRequest&) {
            return FakeHttpResponse::json(R"({"error":"tag service down"})", 500);
        });
        try {
            (void)test::await(f.catalogue().getCategoriesAsync({}));
            ADD_FAILURE() << "no error";
        } catch (const std::exception& e) {
            EXPECT_NE(QString::fromUtf8(e.what()).indexOf(u"tag service down"), -1) << e.what();
        }
    }
    {
        // Every read answers, none with a tag: no categories, and no failure either.
        Fixture f;
        for (const QString& slug : PolyCatalogue::categorySlugs())
            f.server.on(u"GET"_qs, u"/tags/slug/"_qs + slug,
                        [](const FakeHttpRequest&) { return FakeHttpResponse::json("{}"); });
        EXPECT_TRUE(test::await(f.catalogue().getCategoriesAsync({})).isEmpty());
    }
    {
        // The navigation ids pass a failed read on and keep nothing: the next call reads again.
        Fixture f;
        // Captured by reference, so one assignment brings the whole tag service back for the
        // second attempt.
        bool down = true;
        for (const QString& slug : PolyCatalogue::categorySlugs())
            f.server.on(u"GET"_qs, u"/tags/slug/"_qs + slug, [&down, slug](const FakeHttpRequest&) {
                if (down)
                    return FakeHttpResponse::json(R"({"error":"tag service down"})", 500);
                return FakeHttpResponse::json(
                    json(QJsonObject{{u"id"_qs, QString(u"c-"_qs + slug)}, {u"slug"_qs, slug}}));
            });
        EXPECT_THROW((void)test::await(f.catalogue().navTagIdsAsync({})), HttpRequestException);
        down = false;
        const QSet<QString> ids = test::await(f.catalogue().navTagIdsAsync({}));
        EXPECT_EQ(ids.size(), 12);
        EXPECT_TRUE(ids.contains(u"c-sports"_qs));
        // One request from the failed attempt and one from the good one. The ids are kept after
        // that, so the call below adds none.
        EXPECT_EQ(f.count(u"/tags/slug/sports"_qs), 2);
        (void)test::await(f.catalogue().navTagIdsAsync({}));
        EXPECT_EQ(f.count(u"/tags/slug/sports"_qs), 2);
    }
}

TEST(PolyCatalogueNodeTest, GroupNodesEventNodesAndMarketNodes)
{
    Fixture f;
    serveCategories(f.server);
    serveSports(f.server);
    const QJsonArray soccer{QJsonObject{{u"id"_qs, u"100350"_qs}, {u"label"_qs, u"soccer"_qs}}};
    // The array is taken by value, so adding the league leaves the shared soccer array as it was.
    const auto with = [&](QJsonArray tags, const QString& id) {
        tags.append(QJsonObject{{u"id"_qs, id}, {u"label"_qs, id}});
        return tags;
    };
    // Second event of the same game, with an earlier start, a second market and the live flag.
    // Each of these differs from event 10, so the folded node shows how the two are combined.
    QJsonObject more = eventJson(u"11"_qs, u"Team A vs Team B - More Markets"_qs,
                                 u"2026-03-11T18:00:00Z"_qs, with(soccer, u"82"_qs));
    // toArray gives a copy, so the longer list has to be inserted again for the event to change.
    QJsonArray twoMarkets = more[u"markets"_qs].toArray();
    twoMarkets.append(QJsonObject{{u"conditionId"_qs, u"0x11b"_qs}, {u"active"_qs, true}});
    more.insert(u"markets"_qs, twoMarkets);
    more.insert(u"live"_qs, true);
    const QJsonArray window{
        eventJson(u"10"_qs, u"Team A vs Team B"_qs, u"2026-03-11T19:00:00Z"_qs,
                  with(soccer, u"82"_qs)),
        more,
        eventJson(u"12"_qs, u"Team C vs Team D"_qs, u"2026-03-12T19:00:00Z"_qs,
                  with(soccer, u"1494"_qs)),
        eventJson(u"13"_qs, u"Loose game"_qs, {}, soccer),
        eventJson(u"14"_qs, u"Cricket final"_qs, {}, QJsonArray{QJsonObject{{u"id"_qs, u"99"_qs}}}),
    };
    f.server.on(u"GET"_qs, u"/events"_qs,
                [&](const FakeHttpRequest&) { return FakeHttpResponse::json(json(window)); });
    // Default browsing is one page of all events, and the window of five is short of the limit of
    // 50, so one request reads it whole.
    const PolyBrowse browse{};
    StockMarketFilter query;
    query.limit = 50;

    query.nodeId = u"t:sports"_qs;
    const StockNodePage top = test::await(f.catalogue().getNodesAsync(query, browse, {}));
    ASSERT_EQ(top.nodes.size(), 2);
    EXPECT_EQ(top.nodes[0].id, u"t:sports|99"_qs);
    EXPECT_EQ(top.nodes[0].title, u"IPL"_qs);
    EXPECT_EQ(top.nodes[0].count, 1);
    EXPECT_EQ(top.nodes[0].iconUrl, u"https://img.example/ipl.png"_qs); // a league without country
    EXPECT_EQ(top.nodes[1].id, u"t:sports|100350"_qs);
    EXPECT_EQ(top.nodes[1].parentId, u"t:sports"_qs);

    query.nodeId = u"t:sports|100350"_qs;
    const StockNodePage leagues = test::await(f.catalogue().getNodesAsync(query, browse, {}));
    // Two leagues and the rest. Each count is of events, not games: the Premier League shows 2
    // although its two events later fold into one game.
    ASSERT_EQ(leagues.nodes.size(), 3);
    EXPECT_EQ(leagues.nodes[0].title, u"Bundesliga"_qs);
    EXPECT_EQ(leagues.nodes[0].countryCode, u"de"_qs);
    // A league with a country shows the country code and no icon; the IPL above has no country and
    // shows its icon.
    EXPECT_EQ(leagues.nodes[0].iconUrl, std::nullopt);
    EXPECT_EQ(leagues.nodes[1].title, u"Premier League"_qs);
    EXPECT_EQ(leagues.nodes[1].count, 2);
    // An exclamation mark as the last path entry stands for the events that none of the groups
    // holds, here event 13 with nothing but the soccer tag.
    EXPECT_EQ(leagues.nodes[2].id, u"t:sports|100350|!"_qs);
    EXPECT_EQ(leagues.nodes[2].title, u"Ungrouped"_qs);
    EXPECT_EQ(leagues.nodes[2].count, 1);

    // One group at a level lists the events instead; the two events of one game fold.
    query.nodeId = u"t:sports|100350|82"_qs;
    const StockNodePage games = test::await(f.catalogue().getNodesAsync(query, browse, {}));
    ASSERT_EQ(games.nodes.size(), 1);
    const StockNode& game = games.nodes[0];
    // The node id lists the ids of all folded events, so opening the node can read the markets of
    // each.
    EXPECT_EQ(game.id, u"e:10,11"_qs);
    EXPECT_EQ(game.title, u"Team A vs Team B"_qs);
    EXPECT_EQ(game.kind, 1);
    // Counts markets: one from event 10 and two from event 11.
    EXPECT_EQ(game.count, 3);
    // One live event is enough to make the whole game in play.
    EXPECT_TRUE(game.inPlay);
    EXPECT_EQ(game.countryCode, u"gb"_qs);
    EXPECT_EQ(game.parentId, u"t:sports|100350|82"_qs);
    // The earliest start of the folded events, 18:00 from event 11, and not the 19:00 of the
    // first.
    EXPECT_EQ(game.startTime, QDateTime(QDate(2026, 3, 11), QTime(18, 0), Qt::UTC));

    query.nodeId = u"t:sports|100350|!"_qs;
    const StockNodePage loose = test::await(f.catalogue().getNodesAsync(query, browse, {}));
    ASSERT_EQ(loose.nodes.size(), 1);
    EXPECT_EQ(loose.nodes[0].id, u"e:13"_qs);

    // Search inside a category: every word, any case; latest start and in-play filters.
    query.nodeId = u"t:sports"_qs;
    // The doubled space makes no empty word. Both "team" and "b" must occur, which the game of A
    // and B meets and the one of C and D does not.
    query.text = u"team  b"_qs;
    EXPECT_EQ(test::await(f.catalogue().getNodesAsync(query, browse, {})).nodes.size(), 1);
    // The whole subtree so far came from one window read.
    EXPECT_EQ(f.count(u"/events"_qs), 1);
    query.text = u"TEAM"_qs;
    query.to = QDateTime(QDate(2026, 3, 12), QTime(0, 0), Qt::UTC);
    // Team C vs Team D starts at 19:00 on 12 March, after the latest start, so one game is left.
    EXPECT_EQ(test::await(f.catalogue().getNodesAsync(query, browse, {})).nodes.size(), 1);
    query.to.reset();
    query.inPlayOnly = true;
    // Event 11 is the only live one, so the game now shows without event 10.
    EXPECT_EQ(test::await(f.catalogue().getNodesAsync(query, browse, {})).nodes.size(), 1);
    // A latest start and the in-play switch are inputs of the window: each read anew.
    EXPECT_EQ(f.count(u"/events"_qs), 3);

    // Paths of four entries list events, never groups.
    query = StockMarketFilter{};
    query.limit = 50;
    query.nodeId = u"t:sports|100350|82|100350"_qs;
    EXPECT_EQ(test::await(f.catalogue().getNodesAsync(query, browse, {})).nodes.size(), 1);

    // Market nodes.
    for (const char* id : {"1", "2", "3"}) {
        const QString eventId = QString::fromLatin1(id);
        // Outcomes and token ids are served as JSON arrays packed into strings. The second market
        // has no condition id and gives no node, which leaves one market for each event.
        QJsonObject e{{u"id"_qs, eventId},
                      {u"title"_qs, QString(u"Event "_qs + eventId)},
                      {u"markets"_qs,
                       QJsonArray{QJsonObject{{u"conditionId"_qs, QString(u"0xm"_qs + eventId)},
                                              {u"question"_qs, QString(u"Q"_qs + eventId)},
                                              {u"active"_qs, true},
                                              {u"outcomes"_qs, u"[\"Yes\",\"No\"]"_qs},
                                              {u"clobTokenIds"_qs, u"[\"1\",\"2\"]"_qs}},
                                  QJsonObject{{u"question"_qs, u"no condition"_qs}}}}};
        f.server.on(u"GET"_qs, u"/events/"_qs + eventId,
                    [e](const FakeHttpRequest&) { return FakeHttpResponse::json(json(e)); });
    }
    // The ids are split at commas, blanks around them are removed and empty entries are skipped,
    // so this text asks for events 1, 2 and 3. The parent id of the nodes keeps the text as it was
    // given.
    query.nodeId = u"e:1, 2,,3"_qs;
    const StockNodePage markets = test::await(f.catalogue().getNodesAsync(query, browse, {}));
    ASSERT_EQ(markets.nodes.size(), 3);
    EXPECT_EQ(markets.nodes[1].id, u"m:0xm2"_qs);
    EXPECT_EQ(markets.nodes[1].title, u"Q2"_qs);
    EXPECT_EQ(markets.nodes[1].kind, 2);
    EXPECT_FALSE(markets.nodes[1].expandable);
    EXPECT_EQ(markets.nodes[1].parentId, u"e:1, 2,,3"_qs);
    EXPECT_EQ(markets.nodes[1].state, StockMarketState::Open);
    ASSERT_TRUE(markets.nodes[1].market);
    EXPECT_EQ(markets.nodes[1].market->eventName, u"Event 2"_qs);
    // A market is a leaf: asking for its children gives an empty page and no error.
    query.nodeId = u"m:0xm2"_qs;
    EXPECT_TRUE(test::await(f.catalogue().getNodesAsync(query, browse, {})).nodes.isEmpty());
}

namespace {

QJsonObject catalogueMarketJson(const QString& condition, const QString& title, const QString& type,
                                double volume, bool negRisk = false, bool closed = false)
{
    // The token ids are the condition followed by y and n, which keeps them distinct between
    // markets.
    QJsonObject m{{u"conditionId"_qs, condition},
                  {u"question"_qs, QString(u"Question "_qs + title)},
                  {u"groupItemTitle"_qs, title},
                  {u"active"_qs, true},
                  {u"closed"_qs, closed},
                  {u"negRisk"_qs, negRisk},
                  {u"volumeNum"_qs, volume},
                  {u"outcomes"_qs, u"[\"Yes\",\"No\"]"_qs},
                  {u"clobTokenIds"_qs,
                   QString(u"[\""_qs + condition + u"y\",\""_qs + condition + u"n\"]"_qs)}};
    // Without a type the field is left out, and such a market ends up in the general Markets
    // section.
    if (!type.isEmpty())
        m.insert(u"sportsMarketType"_qs, type);
    return m;
}

} // namespace

TEST(PolyCatalogueSectionTest, FamilySectionsByTypeAndLine)
{
    Fixture f;
    // The totals are listed out of order, with the line that has no number first, so the expected
    // section shows the sorting by line.
    const QJsonObject child{
        {u"id"_qs, u"c1"_qs},
        {u"title"_qs, u"A vs B"_qs},
        {u"parentEventId"_qs, u"p"_qs},
        {u"markets"_qs,
         QJsonArray{catalogueMarketJson(u"0xt1"_qs, u"Over"_qs, u"totals"_qs, 1),
                    catalogueMarketJson(u"0xm"_qs, u"A vs B"_qs, u"moneyline"_qs, 10),
                    catalogueMarketJson(u"0xt3"_qs, u"Over 3.5"_qs, u"totals"_qs, 3),
                    catalogueMarketJson(u"0xt2"_qs, u"Over 2.5"_qs, u"totals"_qs, 2),
                    catalogueMarketJson(u"0xq"_qs, u"Odd one"_qs, {}, 4)}}};
    // The parent's single market is closed. It shares the moneyline type with an open market but
    // adds no row to Match Odds.
    const QJsonObject parent{
        {u"id"_qs, u"p"_qs},
        {u"title"_qs, u"A vs B - parent"_qs},
        {u"markets"_qs,
         QJsonArray{catalogueMarketJson(u"0xold"_qs, u"Old"_qs, u"moneyline"_qs, 9, false, true)}}};
    // The three markets exclude one another (negRisk), so they fold into a single row under the
    // event's id: volume 1 + 2 + 3.5 = 6.5 and one runner for each outcome.
    const QJsonObject winner{
        {u"id"_qs, u"c2"_qs},
        {u"title"_qs, u"A vs B - Winner"_qs},
        {u"parentEventId"_qs, u"p"_qs},
        {u"markets"_qs,
         QJsonArray{catalogueMarketJson(u"0xw1"_qs, u"A"_qs, u"winner"_qs, 1, true),
                    catalogueMarketJson(u"0xw2"_qs, u"B"_qs, u"winner"_qs, 2, true),
                    catalogueMarketJson(u"0xw3"_qs, u"Draw"_qs, u"winner"_qs, 3.5, true)}}};
    f.server.on(u"GET"_qs, u"/events/c1"_qs,
                [&](const FakeHttpRequest&) { return FakeHttpResponse::json(json(child)); });
    f.server.on(u"GET"_qs, u"/events/p"_qs,
                [&](const FakeHttpRequest&) { return FakeHttpResponse::json(json(parent)); });
    f.server.on(u"GET"_qs, u"/events/c2"_qs,
                [&](const FakeHttpRequest&) { return FakeHttpResponse::json(json(winner)); });
    f.server.on(u"GET"_qs, u"/events"_qs, [&](const FakeHttpRequest& r) {
        // Checked inside the handler, so that a child list asked for under any other id fails the
        // test.
        EXPECT_EQ(r.query.queryItemValue(u"parent_event_id"_qs), u"p"_qs);
        return FakeHttpResponse::json(json(QJsonArray{child, winner}));
    });

    // The path is event c1, then its parent p, then the children of p, which bring in c2. The id
    // "missing" has no answer set up, and the sections of the others still arrive.
    const QList<StockMarketSection> sections =
        test::await(f.stock->getSectionsAsync(u"e:c1, missing"_qs, {}));
    QStringList shape;
    for (const StockMarketSection& s : sections) {
        QStringList rows;
        for (const StockMarketRow& r : s.rows)
            rows.append(r.title + u'@' + r.volume.toString() + u'#' + r.market->id);
        shape.append(s.title + u": "_qs + rows.join(u", "_qs));
    }
    EXPECT_EQ(shape,
              (QStringList{u"Match Odds: A vs B@10#0xm"_qs, u"Winner: Winner@6.5#c2"_qs,
                           u"Totals / Over-Under: Over 2.5@2#0xt2, Over 3.5@3#0xt3, Over@1#0xt1"_qs,
                           u"Markets: Odd one@4#0xq"_qs}));
    // The cast is needed for the event fields, which belong to the Polymarket market type; the row
    // holds a pointer to the general one.
    const auto* plain = static_cast<const PolymarketMarket*>(sections[0].rows[0].market.get());
    EXPECT_EQ(plain->eventId, u"c1"_qs);
    EXPECT_EQ(plain->eventName, u"A vs B"_qs);
    EXPECT_EQ(plain->runners().size(), 1); // a YES/NO pair shows its YES token
    EXPECT_EQ(sections[1].rows[0].market->runners().size(), 3);
    // One read per requested id and root, one child list; known events are not read again.
    EXPECT_EQ(f.count(u"/events/c1"_qs), 1);
    EXPECT_EQ(f.count(u"/events/p"_qs), 1);
    EXPECT_EQ(f.count(u"/events"_qs), 1);
}

TEST(PolyCatalogueSectionTest, MarketPagesAndEventMarkets)
{
    Fixture f;
    qint32 served = 100;
    f.server.on(u"GET"_qs, u"/markets"_qs, [&](const FakeHttpRequest&) {
        QJsonArray list;
        for (qint32 i = 0; i < served; ++i) {
            QJsonObject m = catalogueMarketJson(u"0x"_qs + QString::number(i), u"M"_qs, {}, i);
            // Every tenth market has no condition; the first starts after the latest start.
            if (i % 10 == 9)
                m.remove(u"conditionId"_qs);
            m.insert(u"gameStartTime"_qs,
                     i == 0 ? u"2026-03-20T12:00:00Z"_qs : u"2026-03-11T12:00:00Z"_qs);
            list.append(m);
        }
        return FakeHttpResponse::json(json(list));
    });
    StockMarketFilter query;
    query.pageToken = u"200"_qs;
    query.limit = 100;
    query.to = QDateTime(QDate(2026, 3, 15), QTime(0, 0), Qt::UTC);
    const StockMarketPage full = test::await(f.stock->getMarketsAsync(query, {}));
    // 100 served, less ten without a condition, less index 0, which starts on 20 March and so
    // after the latest start of 15 March.
    EXPECT_EQ(full.markets.size(), 89);
    // 200 + 100. Whether another page follows depends on the 100 markets served, not on the 89
    // that were kept.
    EXPECT_EQ(full.nextPageToken, u"300"_qs);
    const FakeHttpRequest& sent = f.server.requests().last();
    EXPECT_EQ(QString::fromUtf8(sent.rawQuery),
              u"limit=100&offset=200&order=volumeNum&ascending=false&closed=false&active=true"_qs);
    // One short of the limit, so this is the last page. It has nine markets without a condition,
    // indexes 9 to 89, and with the latest start lifted index 0 stays, which gives 90.
    served = 99;
    query.to.reset();
    query.includeClosed = true;
    query.pageToken = u"x"_qs;
    const StockMarketPage last = test::await(f.stock->getMarketsAsync(query, {}));
    EXPECT_EQ(last.markets.size(), 90);
    EXPECT_EQ(last.nextPageToken, std::nullopt);
    // An unreadable token starts at offset 0, and including closed markets drops the active
    // parameter along with the closed one.
    EXPECT_EQ(QString::fromUtf8(f.server.requests().last().rawQuery),
              u"limit=100&offset=0&order=volumeNum&ascending=false"_qs);

    f.server.on(u"GET"_qs, u"/events/e7"_qs, [](const FakeHttpRequest&) {
        return FakeHttpResponse::json(json(
            QJsonObject{{u"id"_qs, u"e7"_qs},
                        {u"title"_qs, u"Seven"_qs},
                        {u"markets"_qs, QJsonArray{catalogueMarketJson(u"0xa"_qs, u"A"_qs, {}, 1),
                                                   QJsonObject{{u"question"_qs, u"no id"_qs}}}}}));
    });
    f.server.on(u"GET"_qs, u"/events/e8"_qs, [](const FakeHttpRequest&) {
        return FakeHttpResponse::json(R"({"error":"gone"})", 404);
    });
    StockMarketFilter ofEvent;
    ofEvent.eventId = u"e7"_qs;
    const StockMarketPage event = test::await(f.stock->getMarketsAsync(ofEvent, {}));
    // The market without a condition id is dropped here as well.
    ASSERT_EQ(event.markets.size(), 1);
    EXPECT_EQ(event.markets[0]->eventName, u"Seven"_qs);
    EXPECT_EQ(event.nextPageToken, std::nullopt);
    ofEvent.eventId = u"e8"_qs;
    // An event the venue does not know gives an empty page; the 404 does not surface as an error.
    EXPECT_TRUE(test::await(f.stock->getMarketsAsync(ofEvent, {})).markets.isEmpty());
}

TEST(PolyCatalogueSectionTest, MarketPageMarketsTakeTheirOwnEvents)
{
    // A page of the busiest markets: each market names its own event, none is passed in.
    // Now is 2026-03-10 23:30 UTC.
    Fixture f;
    const QByteArray page =
        test::readFile(test::testData(u"polymarket/catalogue/markets_page.json"_qs));
    f.server.on(u"GET"_qs, u"/markets"_qs,
                [page](const FakeHttpRequest&) { return FakeHttpResponse::json(page); });
    const auto at = [](int day, int hour, int minute) {
        return QDateTime(QDate(2026, 3, day), QTime(hour, minute), Qt::UTC);
    };
    struct Case {
        const char* id;
        const char* eventId;
        const char* eventName;
        const char* gameId;
        // The state of the event decides when the market has one, and the clock is consulted for
        // 0xe5, which has none. A start date in the past does not make a market in play: 0xc3
        // began on 1 March and is still false.
        bool inPlay;
        // Taken from the first that is present: the game time, then the start of the event, then
        // the start date of the market.
        QDateTime start;
    };
    const Case cases[] = {
        // The event is live, though its game time is two days off.
        {"0xa1", "e-alpha", "Alpha vs. Beta", "90091234", true, at(12, 19, 45)},
        // No game time: the event's start time.
        {"0xb2", "e-gamma", "Gamma vs. Delta", "", false, at(11, 18, 0)},
        // Neither: the market's start date.
        {"0xc3", "e-index", "Index close", "", false, at(1, 9, 0)},
        // The game time has passed, but the event has ended.
        {"0xd4", "e-eps", "Epsilon vs. Zeta", "90095678", false, at(10, 19, 0)},
        // No event: in play once the game time has passed.
        {"0xe5", "", "", "", true, at(10, 23, 0)},
        {"0xf6", "e-iota", "Iota vs. Kappa", "", false, at(20, 19, 0)},
    };
    StockMarketFilter query;
    const StockMarketPage all = test::await(f.stock->getMarketsAsync(query, {}));
    // Stops the test on a different size, as the loop below uses the same index for both lists.
    ASSERT_EQ(all.markets.size(), std::size(cases));
    for (qsizetype i = 0; i < all.markets.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.id);
        const auto& m = static_cast<const PolymarketMarket&>(*all.markets[i]);
        EXPECT_EQ(m.id, QString::fromLatin1(c.id));
        EXPECT_EQ(m.eventId, QString::fromLatin1(c.eventId));
        EXPECT_EQ(m.eventName, QString::fromLatin1(c.eventName));
        EXPECT_EQ(m.gameId, QString::fromLatin1(c.gameId));
        EXPECT_EQ(m.inPlay, c.inPlay);
        EXPECT_EQ(m.startTime, c.start);
    }

    const auto ids = [](const StockMarketPage& p) {
        QStringList out;
        for (const StockMarketPtr& m : p.markets)
            out.append(m->id);
        return out;
    };
    // Drops 0xf6 alone, which starts on 20 March; the other starts lie on 12 March or earlier.
    query.to = at(15, 0, 0);
    EXPECT_EQ(ids(test::await(f.stock->getMarketsAsync(query, {}))),
              (QStringList{u"0xa1"_qs, u"0xb2"_qs, u"0xc3"_qs, u"0xd4"_qs, u"0xe5"_qs}));
    query.to.reset();
    query.inPlayOnly = true;
    EXPECT_EQ(ids(test::await(f.stock->getMarketsAsync(query, {}))),
              (QStringList{u"0xa1"_qs, u"0xe5"_qs}));
}

namespace {

// The catalogue over a venue of its own whose clients point at one loopback server; the
// test ends the venue's life as the adapter's destructor would.
struct CatalogueLifeRig {
    test::polymarket::PolyReadsRig rig{u"PolyCatalogueTest"_qs, false};
    // No channel follows anything here, so the caches hand out no order terms.
    PolyCaches caches{rig.venue,
                      PolyCaches::Hooks{.followsTicks = [](const QString&) { return false; }}};
    PolyMarketOpening opening{rig.venue, caches};
    // Declared last because it is built over the venue, the caches and the opening above it, and
    // destroyed before them for the same reason.
    PolyCatalogue catalogue{rig.venue, caches, opening, QTimeZone(2 * 3600)};
};

// A read of the catalogue, its answer dropped: only how it ends counts.
using CatalogueRead = std::function<void(PolyCatalogue&)>;

// One read the adapter's end overtakes as the venue is asked `endsAt` (answered `answer`).
struct CatalogueEndCase {
    const char* name;
    /// Paths answered before, as the read needs them.
    QList<std::pair<QString, QByteArray>> served;
    // The request during which the venue's life ends. Paths answered before it are listed in
    // served, so the same kind of read can be cut off at different steps.
    const char* endsAt;
    QByteArray answer;
    CatalogueRead read;
    /// Every path the venue is asked for by the read, sorted.
    std::string asked;
};

// The limit matters to the window cases: with a limit of 1 a single event fills the page, and a
// scan would go on to the next one.
StockMarketFilter underNode(const QString& nodeId, qint32 limit = 50)
{
    StockMarketFilter f;
    f.nodeId = nodeId;
    f.limit = limit;
    return f;
}

} // namespace

TEST(PolyCatalogueLifeTest, AReadTheAdaptersEndOvertakesEndsDisposedAndAsksNothingMore)
{
    // The event has one market and carries league tag 82, so the window is not empty and the read
    // goes on to its grouping step.
    const QByteArray one = json(
        eventJson(u"1"_qs, u"Alpha vs Beta"_qs, {}, QJsonArray{QJsonObject{{u"id"_qs, u"82"_qs}}}));
    const QByteArray window = "[" + one + "]";
    QStringList categoryReads;
    for (const QString& slug : PolyCatalogue::categorySlugs())
        categoryReads.append(u"/tags/slug/"_qs + slug);
    // The category requests go out together and may arrive in any order, so the expected paths are
    // sorted, as are those read back from the server.
    categoryReads.sort();
    const CatalogueEndCase cases[] = {
        {"the categories, all asked at once",
         {},
         "/tags/slug/politics",
         R"({"id":"2","slug":"politics"})",
         [](PolyCatalogue& c) { (void)test::await(c.getCategoriesAsync({})); },
         categoryReads.join(u' ').toStdString()},
        {"a category's window, before its next page",
         {},
         "/events",
         window,
         [](PolyCatalogue& c) {
             // Two pages of size 1, with one event served: the first page is full, so a second
             // /events request would follow if the end did not stop the scan.
             PolyBrowse twoPages;
             twoPages.pages = 2;
             (void)test::await(c.getNodesAsync(underNode(u"t:politics"_qs, 1), twoPages, {}));
         },
         "/events"},
        {"a category's groups, at its related tags",
         {{u"/events"_qs, window}},
         "/tags/slug/politics/related-tags/tags",
         "[]",
         [](PolyCatalogue& c) {
             (void)test::await(c.getNodesAsync(underNode(u"t:politics"_qs), {}, {}));
         },
         "/events /tags/slug/politics/related-tags/tags"},
        {"the sports groups, at the registry",
         {{u"/events"_qs, window}},
         "/sports",
         "[]",
         [](PolyCatalogue& c) {
             (void)test::await(c.getNodesAsync(underNode(u"t:sports"_qs), {}, {}));
         },
         "/events /sports"},
        {"an event's market nodes, at its first event",
         {},
         "/events/1",
         one,
         [](PolyCatalogue& c) {
             (void)test::await(c.getNodesAsync(underNode(u"e:1,2"_qs), {}, {}));
         },
         "/events/1"},
        {"a search",
         {},
         "/public-search",
         R"({"events":[])" + one + "]}",
         [](PolyCatalogue& c) {
             // A text without a node goes to the venue's own search. Inside a category, the text
             // filters the events of the window instead.
             StockMarketFilter f;
             f.text = u"alpha"_qs;
             (void)test::await(c.getNodesAsync(f, {}, {}));
         },
         "/public-search"},
        {"a market page",
         {},
         "/markets",
         "[]",
         [](PolyCatalogue& c) { (void)test::await(c.getMarketsAsync({}, {})); },
         "/markets"},
        {"an event's market page",
         {},
         "/events/1",
         one,
         [](PolyCatalogue& c) {
             // An event id turns the market page into a read of that one event, so /markets is not
             // asked.
             StockMarketFilter f;
             f.eventId = u"1"_qs;
             (void)test::await(c.getMarketsAsync(f, {}));
         },
         "/events/1"},
        {"an event family's sections, at the event",
         {},
         "/events/1",
         one,
         [](PolyCatalogue& c) { (void)test::await(c.getSectionsAsync(u"e:1"_qs, {})); },
         "/events/1"},
        {"an event family's sections, at its children",
         {{u"/events/1"_qs, one}},
         "/events",
         "[]",
         [](PolyCatalogue& c) { (void)test::await(c.getSectionsAsync(u"e:1"_qs, {})); },
         "/events /events/1"},
    };
    for (const CatalogueEndCase& c : cases) {
        SCOPED_TRACE(c.name);
        CatalogueLifeRig t;
        // The answers for the earlier steps are queued first, so that the read gets as far as the
        // path where the end is set.
        for (const auto& [path, body] : c.served)
            t.rig.server.enqueue(u"GET"_qs, path, FakeHttpResponse::json(body));
        t.rig.endOn(u"GET"_qs, QString::fromLatin1(c.endsAt), FakeHttpResponse::json(c.answer));
        // The life ends while the answer is under way, and the read throws although the venue
        // itself answered properly.
        EXPECT_THROW(c.read(t.catalogue), ObjectDisposedException);
        // Reads started together still arrive after the first ends the read.
        ASSERT_TRUE(t.rig.server.waitForRequests(
            qsizetype(std::count(c.asked.begin(), c.asked.end(), ' ') + 1)));
        // Waits until no answer is in progress, so that a request sent after the end would have
        // had time to be recorded.
        ASSERT_TRUE(test::spinUntil([&] { return !t.rig.server.isAnswering(); }));
        // Compares all the paths, sorted, and so fails both on a request too many and on one too
        // few.
        EXPECT_EQ(test::polymarket::askedPaths(t.rig.server, true), c.asked);
    }
}
