/*
 * Fills a fake Betfair adapter with records that refer to each other by id. Small lambdas build
 * one event, market, market state or game each, and the assignments below put them in the fake's
 * lists and maps. An event id such as e1 is the key to its main market, its market list and its
 * score, while a market id such as 1.101 is the key to its state, so an id changed in one place
 * has to change in the others. Start times are offsets from `now`, so the picture stays the same
 * whatever the clock says.
 */
#pragma once

#include <QDateTime>
#include <QString>

#include "FakeBetfairBrowse.h"
#include "base/Decimal.h"

namespace vexlane::test {

/// A small Betfair catalogue around `now` for the browser page's tests and screens: soccer
/// with one match in play (clock, score) and one later, a competition to choose; tennis with
/// a match in play whose clock stands at the break; horse racing in two countries, with a
/// race of two markets at Ascot.
inline void fillBrowseSample(FakeBetfairBrowse& fake, const QDateTime& now)
{
    using namespace Qt::StringLiterals;
    const auto event = [](QString id, QString name, QDateTime open,
                          std::optional<QString> country = std::nullopt) {
        BetfairEvent e;
        e.id = std::move(id);
        e.name = std::move(name);
        e.openDate = std::move(open);
        e.countryCode = std::move(country);
        return e;
    };
    const auto market = [](QString id, QString name, QString eventId, const char* matched,
                           std::optional<QDateTime> start = std::nullopt,
                           std::optional<QString> venue = std::nullopt,
                           std::optional<QString> type = std::nullopt) {
        BetfairMarket m;
        m.id = std::move(id);
        m.name = std::move(name);
        // Copied first and moved only on the next line; in the other order `eventId` would be read
        // after the move. The event's name is filled with its id, so a market here shows "e1" as
        // its event name.
        m.eventId = eventId;
        m.eventName = std::move(eventId);
        m.startAt = std::move(start);
        m.venue = std::move(venue);
        m.marketType = std::move(type);
        m.matched = Decimal::parse(std::string_view(matched));
        return m;
    };
    const auto state = [](QString id, bool inPlay, const char* matched) {
        return BetfairMarketState{std::move(id), inPlay, Decimal::parse(std::string_view(matched))};
    };
    const auto game = [](QString id, QString score, std::optional<QString> elapsed,
                         std::optional<QString> period = std::nullopt) {
        StockGameUpdate g;
        g.gameId = std::move(id);
        g.summary = std::move(score);
        g.elapsed = std::move(elapsed);
        g.period = std::move(period);
        g.isLive = true;
        return g;
    };

    fake.sports = {{u"1"_s, u"Soccer"_s, 120}, {u"2"_s, u"Tennis"_s, 48},
                   {u"7"_s, u"Horse Racing"_s, 300}};
    fake.groups[u"1"_s] = {{u"10932509"_s, u"English Premier League"_s, u"GBR"_s, 60, false}};
    fake.events[u"1"_s] = {
        event(u"e1"_s, u"Arsenal v Chelsea"_s, now.addSecs(-40 * 60)),
        event(u"e2"_s, u"Leeds v Hull"_s, now.addSecs(2 * 3600)),
    };
    fake.events[u"2"_s] = {
        event(u"e3"_s, u"Sinner v Alcaraz"_s, now.addSecs(-90 * 60)),
        event(u"e4"_s, u"Swiatek v Gauff"_s, now.addSecs(3 * 3600)),
    };
    fake.events[u"7"_s] = {
        event(u"r1"_s, u"Ascot"_s, now.addSecs(3600), u"GB"_s),
        event(u"r2"_s, u"Gulfstream Park"_s, now.addSecs(5 * 3600), u"US"_s),
    };
    fake.mains[u"e1"_s] = market(u"1.101"_s, u"Match Odds"_s, u"e1"_s, "1254000");
    fake.mains[u"e2"_s] = market(u"1.102"_s, u"Match Odds"_s, u"e2"_s, "8400");
    fake.mains[u"e3"_s] = market(u"1.103"_s, u"Match Odds"_s, u"e3"_s, "356000");
    fake.mains[u"e4"_s] = market(u"1.104"_s, u"Match Odds"_s, u"e4"_s, "21500");
    // States are looked up by market id, not by event id. The two in play belong to the events
    // that started before `now`, and the amounts repeat those of the main markets.
    fake.states[u"1.101"_s] = state(u"1.101"_s, true, "1254000");
    fake.states[u"1.102"_s] = state(u"1.102"_s, false, "8400");
    fake.states[u"1.103"_s] = state(u"1.103"_s, true, "356000");
    fake.states[u"1.104"_s] = state(u"1.104"_s, false, "21500");
    // The tennis game has a period and no minute, which makes its clock stand.
    fake.games = {game(u"e1"_s, u"2 - 1"_s, u"67"_s), game(u"e3"_s, u"6-4 3-5"_s, std::nullopt,
                                                           u"Break"_s)};
    // The first entry is the main market again, with the same id and amount.
    fake.markets[u"e1"_s] = {market(u"1.101"_s, u"Match Odds"_s, u"e1"_s, "1254000"),
                             market(u"1.111"_s, u"Over/Under 2.5 Goals"_s, u"e1"_s, "310500"),
                             market(u"1.112"_s, u"Correct Score"_s, u"e1"_s, "0")};
    // The first two markets share start and venue, which makes them one race; the third starts 35
    // minutes later, at `now` plus 95 minutes, and is a race of its own.
    const QDateTime off = now.addSecs(3600);
    fake.markets[u"r1"_s] = {
        market(u"1.201"_s, u"2m Hcap"_s, u"r1"_s, "48200", off, u"Ascot"_s, u"WIN"_s),
        market(u"1.202"_s, u"To Be Placed"_s, u"r1"_s, "6100", off, u"Ascot"_s, u"PLACE"_s),
        market(u"1.203"_s, u"1m Mdn Stks"_s, u"r1"_s, "15800", off.addSecs(35 * 60),
               u"Ascot"_s, u"WIN"_s),
    };
}

} // namespace vexlane::test
