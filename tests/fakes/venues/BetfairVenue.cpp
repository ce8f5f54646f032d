/*
 * Imitates a Betfair exchange for tests: form login, JSON REST calls and a line-based stream work
 * on one set of markets and bets held in memory. After open(), REST handlers read or change that
 * state, while offer and bet changes are also sent to stream connections that have subscribed.
 * Authenticated REST calls pass the session check in route() and then the scripted faults, in that
 * order. Placements, fills, cancels and endings meet in sendOrderChange(), so stream and REST
 * describe the same bet. Money figures are worked out from the bets on request, not stored as a
 * balance.
 */
#include "fakes/venues/BetfairVenue.h"

#include <utility>

#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTimer>

#include "base/Error.h"
#include "base/async/Cancellation.h"
#include "betfair/stock/BetfairTicks.h"
#include "fakes/TestTls.h"
#include "fakes/venues/VenueBook.h"

using namespace Qt::StringLiterals;

namespace vexlane::fakes {

namespace {

using venue::decimalOf;
using venue::isoTime;

using venue::number;

// Compact JSON has no line breaks, which the stream depends on: a message there is one line, so an
// indented document would arrive as several broken ones.
QByteArray compact(const QJsonObject& o)
{
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

// The status stays 200 unless told otherwise, so a refused login is told in its body alone, while
// route() passes 400 for a missing or wrong session.
FakeHttpResponse betfairAnswer(const QJsonDocument& doc, int status = 200)
{
    return FakeHttpResponse::json(doc.toJson(QJsonDocument::Compact), status);
}

// The code sits three objects deep, under detail, APINGException and errorCode, and a client has
// to walk that path to tell one refusal from another.
QJsonDocument apiError(const QString& code)
{
    return QJsonDocument(QJsonObject{
        {u"detail"_s, QJsonObject{{u"APINGException"_s, QJsonObject{{u"errorCode"_s, code}}}}}});
}

QJsonArray ladderSide(const std::map<Decimal, Decimal>& side, bool descending, bool asPairs)
{
    QJsonArray out;
    const auto add = [&](const Decimal& price, const Decimal& size) {
        if (asPairs)
            out.append(QJsonArray{number(price), number(size)});
        else
            out.append(QJsonObject{{u"price"_s, number(price)}, {u"size"_s, number(size)}});
    };
    if (descending) {
        for (auto it = side.rbegin(); it != side.rend(); ++it)
            add(it->first, it->second);
    } else {
        for (const auto& [price, size] : side)
            add(price, size);
    }
    return out;
}

/// The order stream's word of a bet's persistence.
QString streamPersistence(const BetfairVenue::Bet& b)
{
    return b.persistence == u"PERSIST"_s ? u"P"_s : u"L"_s;
}

// A missing value or one that is not an array gives an empty list, which the callers with optional
// filters take as no restriction. An item that is not a string becomes an empty string, so ids
// sent as JSON numbers match nothing.
QStringList stringsOf(const QJsonValue& v)
{
    QStringList out;
    for (const QJsonValue& item : v.toArray())
        out.append(item.toString());
    return out;
}

} // namespace

// The pointer leads into this market's own runner list, so it must not be kept across a change of
// that list. The callers test it for null, the answer for an unknown selection.
BetfairVenue::Runner* BetfairVenue::Market::runner(qint64 selectionId)
{
    return venue::findBy(runners, selectionId, &Runner::selectionId);
}

BetfairVenue::BetfairVenue(QObject* parent) : BetfairVenue(FakeTransport::Plain, parent) {}

// The transport chosen here concerns the REST server alone; the stream is served over TLS either
// way.
BetfairVenue::BetfairVenue(FakeTransport rest, QObject* parent) : QObject(parent), m_http(rest)
{
    // The server speaks first on a new connection, before any request. The id is built from the
    // connection's index, so connection 0 is greeted as c0.
    connect(&m_stream, &FakeTlsLineServer::clientConnected, this, [this](int c) {
        m_stream.sendLine(c, R"({"op":"connection","connectionId":"c)" + QByteArray::number(c) +
                                 "\"}");
    });
    connect(&m_stream, &FakeTlsLineServer::lineReceived, this,
            [this](int c, const QByteArray& line) { answerStream(c, line); });
}

BetfairVenue::~BetfairVenue() = default;

// An empty op gives the bare directory, such as /id0/api/, from which stockOptions() builds the
// identity base address.
QString BetfairVenue::identityPath(qint32 jurisdiction, const QString& op)
{
    return u"/id"_s + QString::number(jurisdiction) + u"/api/"_s + op;
}

// The trailing slash belongs to the path registered with the HTTP server, here and in account();
// dropping it on one side would leave the client's calls without a handler.
QString BetfairVenue::betting(const QString& op)
{
    return u"/exchange/betting/rest/v1.0/"_s + op + u'/';
}

QString BetfairVenue::account(const QString& op)
{
    return u"/exchange/account/rest/v1.0/"_s + op + u'/';
}

// Takes the default key and stream setting of stockOptions() and adds the credentials that the
// login handler compares against. Nothing is sent from here, so logging in is left to the test.
std::shared_ptr<BetfairStock> BetfairVenue::adapter(Clock* clock) const
{
    auto stock = std::make_shared<StockAdapter<BetfairStock>>(stockOptions(clock));
    stock->setCredentials(QString::fromLatin1(kUser), QString::fromLatin1(kPassword), QString());
    return stock;
}

// Points every address of the adapter at this venue. The base URL and stream port are read now and
// copied, so the options have to be made once the servers have their addresses. With streamUp
// false the stream's host name fails to resolve while REST goes on working.
BetfairStockOptions BetfairVenue::stockOptions(Clock* clock, std::optional<QString> key,
                                               bool streamUp) const
{
    BetfairStockOptions options;
    const QString root = m_http.baseUrl().toString();
    options.exchangeBase = root + u"exchange/"_s;
    options.scoreBase = root + u"inplayservice/v1/"_s;
    // The root is captured by value, so the function does not reach back into the venue. It is
    // joined directly to relative paths and so has to end in a slash; mid(1) drops the leading
    // slash of identityPath(), or there would be two.
    options.identityHosts = [root](BetfairJurisdiction j) -> QString {
        return root + identityPath(qint32(j), QString()).mid(1);
    };
    options.applicationKey = std::move(key);
    options.clock = clock;
    options.stream.host = u"localhost"_s;
    options.stream.port = m_stream.port();
    options.stream.socket.tls = clientConfigTrustingTestCa();
    // The resolver is a coroutine, so its exception reaches the adapter when the returned task is
    // awaited, as a failed name lookup would. The flag is copied into the lambda and stays as it
    // was when the options were made.
    options.stream.socket.resolver =
        [streamUp](QString, CancellationToken) -> QCoro::Task<QList<QHostAddress>> {
        if (!streamUp)
            throw IOException(u"No such host is known"_s);
        co_return QList<QHostAddress>{QHostAddress(u"127.0.0.1"_s)};
    };
    return options;
}

// Lists the ops in the order the lines are held by the stream server, including those that were
// refused or left unanswered. A line that is not a JSON object adds an empty string.
// forgetHistory() starts the list afresh.
QStringList BetfairVenue::streamOps() const
{
    QStringList ops;
    for (const QByteArray& line : m_stream.allLines())
        ops.append(QJsonDocument::fromJson(line).object().value(u"op"_s).toString());
    return ops;
}

BetfairVenue::Market* BetfairVenue::market(const QString& marketId)
{
    return venue::findBy(m_markets, marketId, &Market::id);
}

// The pointer leads into m_bets. Appending a bet or removing finished ones can move the elements,
// so look it up again after such a step, and carry the bet id rather than the pointer into
// anything that runs later.
BetfairVenue::Bet* BetfairVenue::bet(const QString& betId)
{
    return venue::findBy(m_bets, betId, &Bet::betId);
}

// Zero or negative, as the exchange reports it. A bet counts with what is matched or still open:
// of a size of 10 with 4 matched and 6 cancelled, 4 stays at risk. Clearing a bet does not change
// its part here. Bets dropped by forgetHistory() live on in m_forgottenLiability, the starting
// value.
Decimal BetfairVenue::exposure() const
{
    Decimal liability = m_forgottenLiability;
    for (const Bet& b : m_bets) {
        liability +=
            venue::liability(b.side == u"BACK"_s, b.price, b.size - b.cancelled - b.lapsed);
    }
    return -liability;
}

// Exposure already carries its minus sign, hence the addition: funds shrink as liability grows.
Decimal BetfairVenue::available() const
{
    return Decimal(kFunds) + exposure();
}

// Keeps long runs from piling up records without moving the balance. Open bets stay, as they can
// still be filled or cancelled. Bets removed here can no longer be found by id or listed as
// cleared, and pointers from bet() are no longer valid afterwards.
void BetfairVenue::forgetHistory()
{
    m_bets.removeIf([this](const Bet& b) {
        if (!b.complete())
            return false;
        // The liability has to be added before the bet goes, with the same formula as in
        // exposure(). Otherwise available() would jump up just because the history was forgotten.
        m_forgottenLiability +=
            venue::liability(b.side == u"BACK"_s, b.price, b.size - b.cancelled - b.lapsed);
        return true;
    });
    m_placements.clear();
    m_cancels.clear();
    m_http.forgetRequests();
    m_stream.forgetLines();
}

// ---------------------------------------------------------------------------------------
// The exchange's state and REST answers

void BetfairVenue::open()
{
    // From here on the stream checks the key and session and sends images and changes. Before
    // this, it answers an unscripted request with a bare success.
    m_open = true;
    // The event starts three hours after opening, which keeps it ahead of the clock during a test.
    // Catalogue and event answers share this one value and so agree on the start.
    m_start = QDateTime::currentDateTimeUtc().addSecs(3 * 3600);
    const auto offers = venue::levels;
    // Assigning the list replaces the markets and their prices, so pointers obtained from market()
    // earlier must not be used after open(). In these books the best back price lies below the
    // best lay price, as 2.5 and 2.52 for runner 101.
    m_markets = {
        Market{u"1.201"_s, u"Match Odds"_s, u"MATCH_ODDS"_s,
               {Runner{101, u"Ajax"_s, offers({{"2.5", "120"}, {"2.48", "80"}}),
                       offers({{"2.52", "90"}, {"2.54", "40"}})},
                Runner{102, u"PSV"_s, offers({{"3.1", "60"}}), offers({{"3.2", "70"}})},
                Runner{103, u"The Draw"_s, offers({{"3.6", "30"}}), offers({{"3.75", "25"}})}}},
        Market{u"1.202"_s, u"Over/Under 2.5 Goals"_s, u"OVER_UNDER_25"_s,
               {Runner{201, u"Under 2.5 Goals"_s, offers({{"2.1", "50"}}),
                       offers({{"2.14", "50"}})},
                Runner{202, u"Over 2.5 Goals"_s, offers({{"1.88", "50"}}),
                       offers({{"1.9", "50"}})}}},
    };

    // Login is registered directly and not through route(), because there is no session yet to
    // check and the body is a form, not JSON. Scripted faults still apply to it under the name
    // login.
    m_http.on(u"POST"_s, identityPath(0, u"login"_s), [this](const FakeHttpRequest& r) {
        return m_faults.apply(u"login"_s, [&] {
            // The values are compared fully decoded, so a user name or password with
            // percent-encoded characters matches its plain form.
            const QUrlQuery form(QString::fromUtf8(r.body));
            const bool good =
                r.header("X-Application") == kAppKey &&
                form.queryItemValue(u"username"_s, QUrl::FullyDecoded) == QLatin1String(kUser) &&
                form.queryItemValue(u"password"_s, QUrl::FullyDecoded) == QLatin1String(kPassword);
            // A wrong key, name or password is an ordinary HTTP answer with status FAIL, so a
            // client that looks at the HTTP status alone would take it for a login.
            if (!good)
                return betfairAnswer(
                    QJsonDocument(QJsonObject{{u"token"_s, QString()},
                                              {u"status"_s, u"FAIL"_s},
                                              {u"error"_s, u"INVALID_USERNAME_OR_PASSWORD"_s}}));
            return betfairAnswer(QJsonDocument(QJsonObject{{u"token"_s, QLatin1String(kToken)},
                                                           {u"product"_s, QLatin1String(kAppKey)},
                                                           {u"status"_s, u"SUCCESS"_s},
                                                           {u"error"_s, QString()}}));
        });
    });
    // Returns the token the login gave, so the session the client holds stays valid and route()
    // needs to know just one.
    route(identityPath(0, u"keepAlive"_s), u"keepAlive"_s, [](const QJsonObject&) {
        return QJsonDocument(QJsonObject{{u"token"_s, QLatin1String(kToken)},
                                         {u"status"_s, u"SUCCESS"_s}});
    });

    route(account(u"getAccountDetails"_s), u"getAccountDetails"_s, [](const QJsonObject&) {
        return QJsonDocument(QJsonObject{{u"currencyCode"_s, u"GBP"_s},
                                         {u"firstName"_s, u"Ann"_s},
                                         {u"lastName"_s, u"Lee"_s}});
    });
    route(account(u"listCurrencyRates"_s), u"listCurrencyRates"_s, [](const QJsonObject&) {
        return QJsonDocument(QJsonArray{QJsonObject{{u"currencyCode"_s, u"GBP"_s}, {u"rate"_s, 1}}});
    });
    // Both figures are computed when the call arrives, so a placement, cancel or lapse shows in
    // the next answer without any step to update a balance.
    route(account(u"getAccountFunds"_s), u"getAccountFunds"_s, [this](const QJsonObject&) {
        return QJsonDocument(QJsonObject{{u"availableToBetBalance"_s, number(available())},
                                         {u"exposure"_s, number(exposure())},
                                         {u"retainedCommission"_s, 0},
                                         {u"exposureLimit"_s, -10000},
                                         {u"discountRate"_s, 0},
                                         {u"pointsBalance"_s, 0}});
    });

    route(betting(u"listEventTypes"_s), u"listEventTypes"_s, [](const QJsonObject&) {
        return QJsonDocument(QJsonArray{QJsonObject{
            {u"eventType"_s, QJsonObject{{u"id"_s, QString::number(kEventTypeId)},
                                         {u"name"_s, u"Soccer"_s}}},
            {u"marketCount"_s, 2}}});
    });
    route(betting(u"listCompetitions"_s), u"listCompetitions"_s, [](const QJsonObject&) {
        return QJsonDocument(QJsonArray{QJsonObject{
            {u"competition"_s, QJsonObject{{u"id"_s, u"9404054"_s},
                                           {u"name"_s, QLatin1String(kCompetitionName)}}},
            {u"competitionRegion"_s, u"NLD"_s},
            {u"marketCount"_s, 2}}});
    });
    route(betting(u"listCountries"_s), u"listCountries"_s, [](const QJsonObject&) {
        return QJsonDocument(
            QJsonArray{QJsonObject{{u"countryCode"_s, u"NL"_s}, {u"marketCount"_s, 2}}});
    });
    route(betting(u"listEvents"_s), u"listEvents"_s, [this](const QJsonObject&) {
        return QJsonDocument(QJsonArray{QJsonObject{
            {u"event"_s, QJsonObject{{u"id"_s, QLatin1String(kEventId)},
                                     {u"name"_s, QLatin1String(kEventName)},
                                     {u"countryCode"_s, u"NL"_s},
                                     {u"timezone"_s, u"GMT"_s},
                                     {u"openDate"_s, isoTime(m_start)}}},
            {u"marketCount"_s, 2}}});
    });
    // The two filters add up: a market has to pass both. An empty or missing list does not
    // restrict, so a call without a filter returns every market. All markets belong to the one
    // event, which is why the event test compares the same id for each.
    route(betting(u"listMarketCatalogue"_s), u"listMarketCatalogue"_s,
          [this](const QJsonObject& body) {
              const QJsonObject filter = body.value(u"filter"_s).toObject();
              const QStringList ids = stringsOf(filter.value(u"marketIds"_s));
              const QStringList events = stringsOf(filter.value(u"eventIds"_s));
              QJsonArray out;
              for (const Market& m : m_markets) {
                  if (!ids.isEmpty() && !ids.contains(m.id))
                      continue;
                  if (!events.isEmpty() && !events.contains(QLatin1String(kEventId)))
                      continue;
                  out.append(catalogueOf(m));
              }
              return QJsonDocument(out);
          });
    // Books and profits share eachMarket() and differ in the member function that turns one market
    // into JSON.
    route(betting(u"listMarketBook"_s), u"listMarketBook"_s,
          [this](const QJsonObject& body) { return eachMarket(body, &BetfairVenue::bookOf); });
    route(betting(u"listMarketProfitAndLoss"_s), u"listMarketProfitAndLoss"_s,
          [this](const QJsonObject& body) { return eachMarket(body, &BetfairVenue::profitOf); });
    route(betting(u"placeOrders"_s), u"placeOrders"_s,
          [this](const QJsonObject& body) { return place(body); });
    route(betting(u"cancelOrders"_s), u"cancelOrders"_s,
          [this](const QJsonObject& body) { return cancel(body); });
    route(betting(u"listCurrentOrders"_s), u"listCurrentOrders"_s,
          [this](const QJsonObject& body) { return currentOrders(body); });
    route(betting(u"listClearedOrders"_s), u"listClearedOrders"_s,
          [this](const QJsonObject& body) { return clearedOrders(body); });
}

// Registers a JSON call behind the session check. A call refused for its session is counted and
// returns before m_faults is asked, so a fault scripted for that op is not reached by it. The op
// is the name tests use to script faults, so renaming it here means renaming it there.
void BetfairVenue::route(const QString& path, const QString& op, Handler handler)
{
    m_http.on(u"POST"_s, path, [this, op, handler](const FakeHttpRequest& r) {
        // Every exchange call carries the application key and the session of the login.
        if (r.header("X-Application") != kAppKey || r.header("X-Authentication") != kToken) {
            ++m_refusedForSession;
            return betfairAnswer(apiError(u"INVALID_SESSION_INFORMATION"_s), 400);
        }
        // The handler runs inside the fault wrapper, and the body is parsed there too. A body that
        // is not a JSON object reaches the handler as an empty object, so handlers must cope with
        // missing fields.
        return m_faults.apply(
            op, [&] { return betfairAnswer(handler(QJsonDocument::fromJson(r.body).object())); });
    });
}

// Unlike the catalogue, an empty id list here selects nothing. Unknown ids are left out without an
// error, and the answer follows the venue's order of markets rather than the order of the request,
// so a client has to match results by marketId.
QJsonDocument BetfairVenue::eachMarket(const QJsonObject& body,
                                       QJsonObject (BetfairVenue::*of)(const Market&) const) const
{
    const QStringList ids = stringsOf(body.value(u"marketIds"_s));
    QJsonArray out;
    for (const Market& m : m_markets) {
        if (ids.contains(m.id))
            out.append((this->*of)(m));
    }
    return QJsonDocument(out);
}

// Joins the market's own data with the fixed event and competition.
QJsonObject BetfairVenue::catalogueOf(const Market& m) const
{
    QJsonArray runners;
    int priority = 0;
    for (const Runner& r : m.runners)
        runners.append(QJsonObject{{u"selectionId"_s, r.selectionId},
                                   {u"runnerName"_s, r.name},
                                   {u"handicap"_s, 0},
                                   {u"sortPriority"_s, ++priority}});
    return QJsonObject{
        {u"marketId"_s, m.id},
        {u"marketName"_s, m.name},
        {u"marketStartTime"_s, isoTime(m_start)},
        {u"totalMatched"_s, 15230.5},
        {u"description"_s,
         QJsonObject{{u"marketType"_s, m.type}, {u"turnInPlayEnabled"_s, true}}},
        {u"runners"_s, runners},
        {u"eventType"_s,
         QJsonObject{{u"id"_s, QString::number(kEventTypeId)}, {u"name"_s, u"Soccer"_s}}},
        {u"competition"_s,
         QJsonObject{{u"id"_s, u"9404054"_s}, {u"name"_s, QLatin1String(kCompetitionName)}}},
        {u"event"_s, QJsonObject{{u"id"_s, QLatin1String(kEventId)},
                                 {u"name"_s, QLatin1String(kEventName)},
                                 {u"countryCode"_s, u"NL"_s},
                                 {u"timezone"_s, u"GMT"_s},
                                 {u"openDate"_s, isoTime(m_start)}}},
    };
}

// Each runner carries its bets, finished and cleared ones included, next to its prices. The side
// is shortened to B or L here, while summaryOf() writes the full word.
QJsonObject BetfairVenue::bookOf(const Market& m) const
{
    QJsonArray runners;
    for (const Runner& r : m.runners) {
        QJsonArray orders;
        for (const Bet& b : m_bets) {
            if (b.marketId != m.id || b.selectionId != r.selectionId)
                continue;
            orders.append(QJsonObject{
                {u"betId"_s, b.betId},
                {u"side"_s, b.side == u"BACK"_s ? u"B"_s : u"L"_s},
                {u"status"_s, b.complete() ? u"EXECUTION_COMPLETE"_s : u"EXECUTABLE"_s},
                {u"price"_s, number(b.price)},
                {u"size"_s, number(b.size)},
                {u"sizeMatched"_s, number(b.matched)},
                {u"avgPriceMatched"_s, number(b.matched.isZero() ? Decimal() : b.price)},
                {u"sizeRemaining"_s, number(b.remaining())},
                {u"sizeCancelled"_s, number(b.cancelled)},
                {u"persistenceType"_s, b.persistence},
                {u"placedDate"_s, isoTime(b.placed)},
            });
        }
        runners.append(QJsonObject{
            {u"selectionId"_s, r.selectionId},
            {u"handicap"_s, 0},
            {u"status"_s, u"ACTIVE"_s},
            {u"ex"_s, QJsonObject{{u"availableToBack"_s, ladderSide(r.toBack, true, false)},
                                  {u"availableToLay"_s, ladderSide(r.toLay, false, false)},
                                  {u"tradedVolume"_s, QJsonArray()}}},
            {u"orders"_s, orders},
        });
    }
    return QJsonObject{{u"marketId"_s, m.id},    {u"status"_s, u"OPEN"_s},
                       {u"inplay"_s, false},     {u"betDelay"_s, 0},
                       {u"totalMatched"_s, 15230.5}, {u"runners"_s, runners}};
}

// The REST picture of one bet. A match is made at the bet's own price, so the average price is
// that price, or zero while nothing is matched. The order reference and match date are left out
// when there is none, instead of being sent empty; the match date given is the placing time.
QJsonObject BetfairVenue::summaryOf(const Bet& b) const
{
    QJsonObject o{
        {u"betId"_s, b.betId},
        {u"marketId"_s, b.marketId},
        {u"selectionId"_s, b.selectionId},
        {u"handicap"_s, 0},
        {u"priceSize"_s, QJsonObject{{u"price"_s, number(b.price)}, {u"size"_s, number(b.size)}}},
        {u"side"_s, b.side},
        {u"status"_s, b.complete() ? u"EXECUTION_COMPLETE"_s : u"EXECUTABLE"_s},
        {u"persistenceType"_s, b.persistence},
        {u"orderType"_s, u"LIMIT"_s},
        {u"placedDate"_s, isoTime(b.placed)},
        {u"averagePriceMatched"_s, number(b.matched.isZero() ? Decimal() : b.price)},
        {u"sizeMatched"_s, number(b.matched)},
        {u"sizeRemaining"_s, number(b.remaining())},
        {u"sizeLapsed"_s, number(b.lapsed)},
        {u"sizeCancelled"_s, number(b.cancelled)},
        {u"sizeVoided"_s, 0},
    };
    if (!b.reference.isEmpty())
        o.insert(u"customerOrderRef"_s, b.reference);
    if (!b.matched.isZero())
        o.insert(u"matchedDate"_s, isoTime(b.placed));
    return o;
}

// Unmatched stakes do not count. A bet on another runner of the market does, since this runner's
// win settles that bet as well; the second argument of venue::ifWin tells the two cases apart.
QJsonObject BetfairVenue::profitOf(const Market& m) const
{
    // What each runner's win would bring on the matched part of every bet of the market.
    QJsonArray lines;
    for (const Runner& r : m.runners) {
        Decimal ifWin;
        for (const Bet& b : m_bets) {
            if (b.marketId == m.id && !b.matched.isZero())
                ifWin += venue::ifWin(b.side == u"BACK"_s, b.selectionId == r.selectionId, b.price,
                                      b.matched);
        }
        lines.append(QJsonObject{{u"selectionId"_s, r.selectionId}, {u"ifWin"_s, number(ifWin)}});
    }
    return QJsonObject{{u"marketId"_s, m.id}, {u"commissionApplied"_s, 0},
                       {u"profitAndLosses"_s, lines}};
}

// Handles a single limit order. The checks run from the market down to the size and the first
// failure answers, leaving no bet behind. An accepted bet is stored, streamed, perhaps matched in
// part, announced by betPlaced and then answered, so subscribers are told of it before the REST
// answer is returned.
QJsonDocument BetfairVenue::place(const QJsonObject& body)
{
    // Recorded before the checks, so refused placements appear in the history too.
    m_placements.append(body);
    const QString marketId = body.value(u"marketId"_s).toString();
    const QJsonArray instructions = body.value(u"instructions"_s).toArray();
    // Builds a failure with two levels: the code of the whole report and, when given, the code of
    // the instruction. An empty second argument leaves the inner code out, for refusals that do
    // not concern one order's content.
    const auto refuse = [&](const QString& report, const QString& instruction) {
        QJsonObject one{{u"status"_s, u"FAILURE"_s}};
        if (!instruction.isEmpty())
            one.insert(u"errorCode"_s, instruction);
        return QJsonDocument(QJsonObject{{u"status"_s, u"FAILURE"_s},
                                         {u"errorCode"_s, report},
                                         {u"marketId"_s, marketId},
                                         {u"instructionReports"_s, QJsonArray{one}}});
    };
    // The market has to be found first, because the runner check below uses the pointer.
    Market* m = market(marketId);
    if (!m)
        return refuse(u"MARKET_NOT_OPEN_FOR_BETTING"_s, QString());
    if (instructions.size() != 1)
        return refuse(u"INVALID_INPUT_DATA"_s, QString());
    const QJsonObject in = instructions.first().toObject();
    const QJsonObject limit = in.value(u"limitOrder"_s).toObject();
    const qint64 selection = in.value(u"selectionId"_s).toInteger();
    const QString side = in.value(u"side"_s).toString();
    const Decimal price = decimalOf(limit.value(u"price"_s));
    const Decimal size = decimalOf(limit.value(u"size"_s));
    if (in.value(u"orderType"_s).toString() != u"LIMIT"_s || !m->runner(selection))
        return refuse(u"BET_ACTION_ERROR"_s, u"RUNNER_REMOVED"_s);
    if (side != u"BACK"_s && side != u"LAY"_s)
        return refuse(u"BET_ACTION_ERROR"_s, u"INVALID_BET_SIZE"_s);
    // The price has to be exactly one of the Betfair ticks; a price between two ticks is refused
    // and not rounded.
    if (!BetfairTicks::prices().contains(price))
        return refuse(u"BET_ACTION_ERROR"_s, u"INVALID_ODDS"_s);
    // Rounding to two places must not change the size: 2.01 passes, 2.005 is refused, and so are
    // zero and negative sizes.
    if (size.sign() <= 0 || size.round(2) != size)
        return refuse(u"BET_ACTION_ERROR"_s, u"INVALID_BET_SIZE"_s);
    Bet bet;
    bet.betId = QString::number(m_nextBet++);
    bet.marketId = marketId;
    bet.selectionId = selection;
    bet.side = side;
    bet.price = price;
    bet.size = size;
    bet.reference = in.value(u"customerOrderRef"_s).toString();
    // Another or a missing value keeps the bet's default, which the stream reports as L.
    if (limit.value(u"persistenceType"_s).toString() == u"PERSIST"_s)
        bet.persistence = u"PERSIST"_s;
    bet.placed = QDateTime::currentDateTimeUtc();
    // The bet has to be in the list before fill() looks it up by id.
    m_bets.append(bet);
    sendOrderChange(bet);
    // Crossed as it arrived: the answer tells the match the stream tells first.
    if (const std::optional<Decimal> part = std::exchange(m_matchNextPart, std::nullopt)) {
        fill(bet.betId, *part);
        // fill() changed the bet in the list, while this variable is a copy from before it.
        // Without reading it back, the answer would tell nothing matched.
        bet = *this->bet(bet.betId);
    }
    // Emitted before the answer is built, so a directly connected slot can act on the bet while
    // the client still waits. What it changes goes out on the stream, but the answer uses the copy
    // taken above.
    Q_EMIT betPlaced(bet.betId);
    return QJsonDocument(QJsonObject{
        {u"status"_s, u"SUCCESS"_s},
        {u"marketId"_s, marketId},
        {u"instructionReports"_s,
         QJsonArray{QJsonObject{
             {u"status"_s, u"SUCCESS"_s},
             {u"instruction"_s, in},
             {u"orderStatus"_s, bet.complete() ? u"EXECUTION_COMPLETE"_s : u"EXECUTABLE"_s},
             {u"betId"_s, bet.betId},
             {u"placedDate"_s, isoTime(bet.placed)},
             {u"averagePriceMatched"_s, number(bet.matched.isZero() ? Decimal() : bet.price)},
             {u"sizeMatched"_s, number(bet.matched)}}}},
    });
}

// Each instruction is judged by itself and gets its own report, in the order of the request. The
// outer status is SUCCESS even if instructions failed, so the outcome has to be read from the
// reports.
QJsonDocument BetfairVenue::cancel(const QJsonObject& body)
{
    m_cancels.append(body);
    // Spent by this request whether or not it cancels something, and it applies to every
    // successful report in it.
    const bool sizeLeftOut = std::exchange(m_leaveOutSizeCancelled, false);
    const QString marketId = body.value(u"marketId"_s).toString();
    QJsonArray reports;
    for (const QJsonValue& v : body.value(u"instructions"_s).toArray()) {
        const QString betId = v.toObject().value(u"betId"_s).toString();
        Bet* b = bet(betId);
        // An unknown bet, one of another market and a finished one get the same error code. This
        // is also the answer after endAsNextCancelArrives().
        if (!b || b->marketId != marketId || b->complete()) {
            reports.append(QJsonObject{{u"status"_s, u"FAILURE"_s},
                                       {u"errorCode"_s, u"BET_TAKEN_OR_LAPSED"_s},
                                       {u"instruction"_s, v}});
            continue;
        }
        // The amount is kept before cancelled grows, as the report below needs it. The whole
        // remaining size is taken, whatever else the instruction contains.
        const Decimal taken = b->remaining();
        b->cancelled += taken;
        sendOrderChange(*b);
        QJsonObject report{{u"status"_s, u"SUCCESS"_s},
                           {u"instruction"_s, v},
                           {u"sizeCancelled"_s, number(taken)},
                           {u"cancelledDate"_s, isoTime(QDateTime::currentDateTimeUtc())}};
        if (sizeLeftOut)
            report.remove(u"sizeCancelled"_s);
        reports.append(report);
    }
    return QJsonDocument(QJsonObject{{u"status"_s, u"SUCCESS"_s},
                                     {u"marketId"_s, marketId},
                                     {u"instructionReports"_s, reports}});
}

// Bet and market filters apply together, and an empty list does not restrict. Finished bets stay
// listed until cleared, unless the request asks for EXECUTABLE ones; a cleared bet is found
// through clearedOrders() instead.
QJsonDocument BetfairVenue::currentOrders(const QJsonObject& body) const
{
    const QStringList betIds = stringsOf(body.value(u"betIds"_s));
    const QStringList marketIds = stringsOf(body.value(u"marketIds"_s));
    const bool executableOnly = body.value(u"orderProjection"_s).toString() == u"EXECUTABLE"_s;
    QJsonArray out;
    for (const Bet& b : m_bets) {
        if ((!betIds.isEmpty() && !betIds.contains(b.betId)) ||
            (!marketIds.isEmpty() && !marketIds.contains(b.marketId)) ||
            (executableOnly && b.complete()) || b.cleared)
            continue;
        out.append(summaryOf(b));
    }
    return QJsonDocument(QJsonObject{{u"currentOrders"_s, out}, {u"moreAvailable"_s, false}});
}

// Lists cleared bets of one betStatus. That field has to be given, since a missing one equals none
// of the three statuses.
QJsonDocument BetfairVenue::clearedOrders(const QJsonObject& body) const
{
    const QStringList betIds = stringsOf(body.value(u"betIds"_s));
    const QStringList marketIds = stringsOf(body.value(u"marketIds"_s));
    const QString betStatus = body.value(u"betStatus"_s).toString();
    QJsonArray out;
    for (const Bet& b : m_bets) {
        // One status per bet, with a match weighing most: size 10 with 4 matched and 6 lapsed is
        // SETTLED, with sizeSettled 4 and sizeCancelled 6. LAPSED needs a lapse and nothing
        // cancelled; the rest is CANCELLED.
        const QString clearedAs = !b.matched.isZero()                           ? u"SETTLED"_s
                                  : b.lapsed.sign() > 0 && b.cancelled.isZero() ? u"LAPSED"_s
                                                                                : u"CANCELLED"_s;
        if (!b.cleared || clearedAs != betStatus ||
            (!betIds.isEmpty() && !betIds.contains(b.betId)) ||
            (!marketIds.isEmpty() && !marketIds.contains(b.marketId)))
            continue;
        QJsonObject o{{u"eventTypeId"_s, QString::number(kEventTypeId)},
                      {u"eventId"_s, QLatin1String(kEventId)},
                      {u"marketId"_s, b.marketId},
                      {u"selectionId"_s, b.selectionId},
                      {u"handicap"_s, 0},
                      {u"betId"_s, b.betId},
                      {u"placedDate"_s, isoTime(b.placed)},
                      {u"persistenceType"_s, b.persistence},
                      {u"orderType"_s, u"LIMIT"_s},
                      {u"side"_s, b.side},
                      {u"priceRequested"_s, number(b.price)},
                      {u"sizeSettled"_s, number(b.matched)},
                      {u"sizeCancelled"_s, number(b.cancelled + b.lapsed)}};
        if (!b.matched.isZero())
            o.insert(u"priceMatched"_s, number(b.price));
        out.append(o);
    }
    return QJsonDocument(QJsonObject{{u"clearedOrders"_s, out}, {u"moreAvailable"_s, false}});
}

// Moves a finished bet from the current to the cleared list. A bet that is still working or
// unknown is left alone, so a test has to fill or end it first.
void BetfairVenue::clear(const QString& betId)
{
    if (Bet* b = bet(betId); b && b->complete())
        b->cleared = true;
}

// Changes the book alone, so clients see it in the next REST book or stream image. An unknown
// market or runner is ignored.
void BetfairVenue::setOfferQuietly(const QString& marketId, qint64 selectionId, bool toBack,
                                   Decimal price, Decimal size)
{
    Market* m = market(marketId);
    if (Runner* r = m ? m->runner(selectionId) : nullptr)
        venue::setLevel(toBack ? r->toBack : r->toLay, price, size);
}

// The book is changed before the message goes out, so an image sent afterwards agrees with the
// change. The message carries the level's new total size, not the difference: a level going from
// 120 to 100 is sent as 100.
void BetfairVenue::setOffer(const QString& marketId, qint64 selectionId, bool toBack,
                            Decimal price, Decimal size)
{
    setOfferQuietly(marketId, selectionId, toBack, price, size);
    // A value, not an array: braces around a lone QJsonArray copy it with clang.
    const QJsonValue level = QJsonArray{number(price), number(size)};
    sendMarketChange(marketId,
                     QJsonObject{{u"id"_s, marketId},
                                 {u"rc"_s, QJsonArray{QJsonObject{
                                               {u"id"_s, selectionId},
                                               {toBack ? u"atb"_s : u"atl"_s,
                                                QJsonArray{level}}}}}});
}

// Matches no more than what remains: a fill of 5 on a bet with 2 left adds 2. The change is
// streamed even when nothing was added, so filling a finished bet repeats its state.
void BetfairVenue::fill(const QString& betId, Decimal size)
{
    Bet* b = bet(betId);
    if (!b)
        return;
    b->matched += std::min(size, b->remaining());
    sendOrderChange(*b);
}

// The remaining size is booked as lapsed or cancelled, and clearedOrders() later derives the
// status from that choice. A finished bet is left as it is and nothing is streamed.
void BetfairVenue::end(const QString& betId, VenueEnd how)
{
    Bet* b = bet(betId);
    if (!b || b->complete())
        return;
    (how == VenueEnd::Lapse ? b->lapsed : b->cancelled) += b->remaining();
    sendOrderChange(*b);
}

// The hook runs when the cancel arrives, ahead of its handler, which then finds the bet finished.
// It captures the id, as the list may have moved the bet by then. The name has to equal the op
// given to route().
void BetfairVenue::endAsNextCancelArrives(const QString& betId, VenueEnd how)
{
    m_faults.beforeWork(u"cancelOrders"_s, [this, betId, how] { end(betId, how); });
}

// Streams count offer changes at a steady rate, asking next for each by its index from 0. A rate
// below 1 becomes 1 and a negative count 0. A call during a run replaces it, and the old run then
// ends without its own streamEnded.
void BetfairVenue::streamAt(int perSecond, int count, std::function<OfferChange(int)> next,
                            std::function<void(int)> written)
{
    // The timer is made and connected once; connecting on each call would run sendDue() several
    // times per tick.
    if (!m_pacer) {
        m_pacer = std::make_unique<QTimer>();
        m_pacer->setTimerType(Qt::PreciseTimer);
        m_pacer->setInterval(1);
        connect(m_pacer.get(), &QTimer::timeout, this, &BetfairVenue::sendDue);
    }
    m_paced = Paced{std::max(perSecond, 1), std::max(count, 0), 0, std::move(next),
                    std::move(written), {}};
    m_paced.since.start();
    m_pacer->start();
    // The first change goes out at once and not a tick later. With a count of 0 or 1 the run is
    // over before this call returns, so connect to streamEnded beforehand.
    sendDue();
}

void BetfairVenue::sendDue()
{
    // Every change whose time has come, so a late tick catches up instead of slowing the rate.
    const qint64 due = std::min<qint64>(
        m_paced.count, m_paced.since.nsecsElapsed() * m_paced.perSecond / 1'000'000'000 + 1);
    for (; m_paced.sent < due; ++m_paced.sent) {
        // written runs after the change is made but before setOffer() sends it, so a time noted
        // there includes the sending.
        const OfferChange change = m_paced.next(m_paced.sent);
        if (m_paced.written)
            m_paced.written(m_paced.sent);
        setOffer(change.marketId, change.selectionId, change.toBack, change.price, change.size);
    }
    if (m_paced.sent >= m_paced.count) {
        // Stopped before the signal, so a slot that starts a new run with streamAt() does not have
        // its timer stopped again here.
        m_pacer->stop();
        Q_EMIT streamEnded();
    }
}

// Looks at the newest connection, the one with the highest index. Without a connection the lookup
// uses -1, finds nothing and gives false. Subscriptions of earlier connections do not count.
bool BetfairVenue::streams(const QString& marketId) const
{
    return m_subscribed.value(m_stream.connectionCount() - 1).contains(marketId);
}

// Goes through every index handed out so far, without saying goodbye on the stream; a client sees
// the connection break.
void BetfairVenue::dropStream()
{
    for (int c = 0; c < m_stream.connectionCount(); ++c)
        m_stream.drop(c);
}

// ---------------------------------------------------------------------------------------
// The stream

void BetfairVenue::answerStream(int c, const QByteArray& line)
{
    const QJsonObject request = QJsonDocument::fromJson(line).object();
    const QString op = request.value(u"op"_s).toString();
    const qint32 id = request.value(u"id"_s).toInt();
    const QByteArray idText = QByteArray::number(id);
    // The script is keyed by op and used up by one request: drop cuts the connection, hold leaves
    // the request unanswered, and other text is sent as the error code. It is removed before
    // acting, so a retry gets the regular answer.
    const QByteArray how = streamAnswer.value(op);
    if (how == "drop") {
        streamAnswer.remove(op);
        m_stream.drop(c);
        return;
    }
    if (how == "hold") {
        streamAnswer.remove(op);
        return;
    }
    if (!how.isEmpty()) {
        streamAnswer.remove(op);
        // The code is put into the JSON text as it stands, without escaping, so a script should
        // use plain codes free of quotes and backslashes.
        m_stream.sendLine(c, R"({"op":"status","id":)" + idText +
                                 R"(,"statusCode":"FAILURE","errorCode":")" + how + R"("})");
        return;
    }
    // Key and session are checked once the venue is open; until then authentication succeeds with
    // whatever is sent.
    if (m_open && op == u"authentication"_s &&
        (request.value(u"appKey"_s).toString() != QLatin1String(kAppKey) ||
         request.value(u"session"_s).toString() != QLatin1String(kToken))) {
        m_stream.sendLine(c, R"({"op":"status","id":)" + idText +
                                 R"(,"statusCode":"FAILURE","errorCode":"NO_SESSION",)"
                                 R"("connectionClosed":true})");
        return;
    }
    m_stream.sendLine(c, R"({"op":"status","id":)" + idText + R"(,"statusCode":"SUCCESS"})");
    if (!m_open)
        return;
    if (op == u"marketSubscription"_s) {
        const QStringList ids =
            stringsOf(request.value(u"marketFilter"_s).toObject().value(u"marketIds"_s));
        // The id is kept because later changes have to repeat it. A second subscription on the
        // same connection replaces the first, markets included. Both entries come before
        // sendImage(), which reads the subscribed set to choose its markets.
        m_marketSub.insert(c, id);
        m_subscribed[c] = QSet<QString>(ids.begin(), ids.end());
        sendImage(c, id, u"SUB_IMAGE"_s);
    } else if (op == u"orderSubscription"_s) {
        m_orderSub.insert(c, id);
        sendOrderImage(c, id);
    }
}

// Sends the full state of the connection's subscribed markets in one message. img tells the client
// to replace what it holds instead of merging. Unknown ids are passed over, so the list of markets
// may be empty.
void BetfairVenue::sendImage(int c, qint32 id, const QString& changeType)
{
    QJsonArray changes;
    for (const Market& m : m_markets) {
        if (!m_subscribed.value(c).contains(m.id))
            continue;
        QJsonArray definitions;
        QJsonArray runners;
        for (const Runner& r : m.runners) {
            definitions.append(QJsonObject{{u"id"_s, r.selectionId}, {u"status"_s, u"ACTIVE"_s}});
            runners.append(QJsonObject{{u"id"_s, r.selectionId},
                                       {u"atb"_s, ladderSide(r.toBack, true, true)},
                                       {u"atl"_s, ladderSide(r.toLay, false, true)}});
        }
        changes.append(QJsonObject{
            {u"id"_s, m.id},
            {u"img"_s, true},
            {u"marketDefinition"_s,
             QJsonObject{{u"status"_s, u"OPEN"_s},
                         {u"inPlay"_s, false},
                         {u"betDelay"_s, 0},
                         {u"marketType"_s, m.type},
                         {u"eventId"_s, QLatin1String(kEventId)},
                         {u"eventTypeId"_s, QString::number(kEventTypeId)},
                         {u"runners"_s, definitions}}},
            {u"rc"_s, runners}});
    }
    // One counter numbers market and order messages on all connections, so a client sees rising
    // values with gaps.
    const QString clk = QString::number(++m_clk);
    m_stream.sendLine(c, compact(QJsonObject{{u"op"_s, u"mcm"_s},
                                             {u"id"_s, id},
                                             {u"ct"_s, changeType},
                                             {u"clk"_s, clk},
                                             {u"initialClk"_s, clk},
                                             {u"pt"_s, QDateTime::currentMSecsSinceEpoch()},
                                             {u"mc"_s, changes}}));
}

// Lists the bets still working, grouped by market and runner. Runners and markets without one are
// left out, so a bet that ended while the client was away is missing here, and the message may
// hold no markets at all. It is sent directly, while order changes pass through the scripted
// faults.
void BetfairVenue::sendOrderImage(int c, qint32 id)
{
    QJsonArray markets;
    for (const Market& m : m_markets) {
        QJsonArray runners;
        for (const Runner& r : m.runners) {
            QJsonArray orders;
            for (const Bet& b : m_bets) {
                if (b.marketId != m.id || b.selectionId != r.selectionId || b.complete())
                    continue;
                QJsonObject order{{u"id"_s, b.betId},
                                  {u"p"_s, number(b.price)},
                                  {u"s"_s, number(b.size)},
                                  {u"side"_s, b.side.left(1)},
                                  {u"status"_s, u"E"_s},
                                  {u"pt"_s, streamPersistence(b)},
                                  {u"sm"_s, number(b.matched)},
                                  {u"sr"_s, number(b.remaining())},
                                  {u"sc"_s, number(b.cancelled)}};
                // As in a change: a matched order tells its average price and match time.
                if (!b.matched.isZero()) {
                    order.insert(u"avp"_s, number(b.price));
                    order.insert(u"md"_s, QDateTime::currentMSecsSinceEpoch());
                }
                orders.append(order);
            }
            if (!orders.isEmpty())
                runners.append(QJsonObject{{u"id"_s, r.selectionId},
                                           {u"fullImage"_s, true},
                                           {u"uo"_s, orders}});
        }
        if (!runners.isEmpty())
            markets.append(QJsonObject{{u"id"_s, m.id}, {u"fullImage"_s, true}, {u"orc"_s, runners}});
    }
    m_stream.sendLine(c, compact(QJsonObject{{u"op"_s, u"ocm"_s},
                                             {u"id"_s, id},
                                             {u"ct"_s, u"SUB_IMAGE"_s},
                                             {u"clk"_s, QString::number(++m_clk)},
                                             {u"pt"_s, QDateTime::currentMSecsSinceEpoch()},
                                             {u"oc"_s, markets}}));
}

// Each subscribed connection gets its own copy with its own subscription id and clock value.
// Connections that follow other markets hear nothing, as the exchange would not tell them.
void BetfairVenue::sendMarketChange(const QString& marketId, const QJsonObject& change)
{
    for (auto it = m_marketSub.cbegin(); it != m_marketSub.cend(); ++it) {
        if (!m_subscribed.value(it.key()).contains(marketId))
            continue;
        m_stream.sendLine(it.key(),
                          compact(QJsonObject{{u"op"_s, u"mcm"_s},
                                              {u"id"_s, it.value()},
                                              {u"clk"_s, QString::number(++m_clk)},
                                              {u"pt"_s, QDateTime::currentMSecsSinceEpoch()},
                                              {u"mc"_s, QJsonArray{change}}}));
    }
}

// Sends the bet's whole current state and not just what changed, so call it after the bet has been
// updated. Without an order subscription nothing is sent, and the bet shows up in the next image
// if it is still working.
void BetfairVenue::sendOrderChange(const Bet& b)
{
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    QJsonObject order{{u"id"_s, b.betId},
                      {u"p"_s, number(b.price)},
                      {u"s"_s, number(b.size)},
                      {u"side"_s, b.side.left(1)},
                      {u"status"_s, b.complete() ? u"EC"_s : u"E"_s},
                      {u"pt"_s, streamPersistence(b)},
                      {u"ot"_s, u"L"_s},
                      {u"pd"_s, b.placed.toMSecsSinceEpoch()},
                      {u"sm"_s, number(b.matched)},
                      {u"sr"_s, number(b.remaining())},
                      {u"sl"_s, number(b.lapsed)},
                      {u"sc"_s, number(b.cancelled)},
                      {u"sv"_s, 0}};
    // Average price and match time are added once something is matched. The time is that of this
    // message, so it moves on with a later change such as a cancel of the rest.
    if (!b.matched.isZero()) {
        order.insert(u"avp"_s, number(b.price));
        order.insert(u"md"_s, now);
    }
    if (!b.reference.isEmpty())
        order.insert(u"rfo"_s, b.reference);
    const QJsonObject change{
        {u"id"_s, b.marketId},
        {u"orc"_s, QJsonArray{QJsonObject{{u"id"_s, b.selectionId}, {u"uo"_s, QJsonArray{order}}}}}};
    for (auto it = m_orderSub.cbegin(); it != m_orderSub.cend(); ++it) {
        const int c = it.key();
        // Order changes go through the fault script, which is handed the finished line and the
        // function that sends it. That function copies the connection's index and does not refer
        // to the loop or the bet, so it stays valid if called later.
        m_faults.stream(this,
                        QString::fromUtf8(compact(QJsonObject{{u"op"_s, u"ocm"_s},
                                                              {u"id"_s, it.value()},
                                                              {u"clk"_s, QString::number(++m_clk)},
                                                              {u"pt"_s, now},
                                                              {u"oc"_s, QJsonArray{change}}})),
                        [this, c](const QString& line) { m_stream.sendLine(c, line.toUtf8()); });
    }
}

} // namespace vexlane::fakes
