/*
 * Plays the Betfair side of the market browser in tests. Each read records its arguments and
 * awaits enter(), which counts the call, waits while a gate is held and throws the set failure;
 * the answer is built from the public members only afterwards, so a test can change them while a
 * read waits. hold(), release() and takeGate() work on one gate per kind of read. BrowseSession
 * wraps a StockSession whose factory creates the fake, so its betfair pointer is null until the
 * session has asked for a Betfair adapter.
 */
#pragma once

#include <array>
#include <memory>
#include <optional>
#include <vector>

#include <QHash>
#include <QList>
#include <QPointer>
#include <QStringList>

#include "app/services/AccountServiceFakes.h"
#include "base/Error.h"
#include "base/async/OneShot.h"
#include "betfair/stock/IBetfairBrowse.h"
#include "fakes/FakeStock.h"

namespace vexlane::test {

/// The browse reads of FakeBetfairBrowse, each counted, failable and holdable.
enum class BrowseCall { Sports, Groups, Events, EventMarkets, MainMarkets, States, Games, Count };

/// A Betfair adapter in memory: the browse answers are members the test fills; every read
/// records its arguments, may be made to throw the exchange's error text and may be held
/// back until released, so overlapping loads can be arranged.
class FakeBetfairBrowse : public fakes::FakeStock, public IBetfairBrowse {
public:
    FakeBetfairBrowse() : fakes::FakeStock(StockType::Betfair) {}

    QList<BetfairSport> sports;
    QHash<QString, QList<BetfairGroup>> groups;   ///< by sport id
    QHash<QString, QList<BetfairEvent>> events;   ///< by sport id, or "sport/group"
    QHash<QString, QList<BetfairMarket>> markets; ///< by event id
    QHash<QString, BetfairMarket> mains;          ///< by event id
    QHash<QString, BetfairMarketState> states;    ///< by market id
    QList<StockGameUpdate> games;                 ///< answered when their id is asked
    std::optional<QString> currencyCode = QStringLiteral("GBP");

    /// The browse filter of each list read, in order.
    QList<BetfairBrowse> browses;
    /// The ids each read of `call` was given, in order (event ids, market ids or game ids).
    QList<QStringList> asked(BrowseCall call) const { return m_asked[index(call)]; }
    /// The groups the events reads were given (none for all).
    QList<std::optional<BetfairGroup>> eventGroups;

    int calls(BrowseCall call) const { return m_calls[index(call)]; }
    // The failure stays set for every later read of `call` until clearFailure(); setting it does
    // not wake reads that wait at a gate.
    void failWith(BrowseCall call, QString message) { m_failures[index(call)] = message; }
    void clearFailure(BrowseCall call) { m_failures[index(call)].reset(); }
    void hold(BrowseCall call)
    {
        // A gate already in place is kept, so holding twice leaves earlier and later reads waiting
        // for the same release.
        if (!m_gates[index(call)])
            m_gates[index(call)] = std::make_shared<OneShot<void>>();
    }
    void release(BrowseCall call)
    {
        // The slot is emptied before the gate opens, so a read started by a resumed caller is not
        // held again.
        std::shared_ptr<OneShot<void>> gate = std::move(m_gates[index(call)]);
        if (gate)
            gate->trySetResult();
    }
    int held(BrowseCall call) const { return m_waiting[index(call)]; }
    /// Stops holding later calls of `call` while the waiting ones go on waiting for the
    /// returned gate.
    std::shared_ptr<OneShot<void>> takeGate(BrowseCall call)
    {
        // Moving out leaves the slot null; the result is null when `call` was not held.
        return std::move(m_gates[index(call)]);
    }

    QCoro::Task<QList<BetfairSport>> getSportsAsync(BetfairBrowse browse,
                                                    CancellationToken cancel = {}) override
    {
        // Recorded before the wait, so a test can inspect the request of a read that is still
        // held.
        browses.append(browse);
        QCoro::Task<void> entered = enter(BrowseCall::Sports, {}, cancel);
        co_await std::move(entered);
        co_return sports;
    }
    QCoro::Task<QList<BetfairGroup>> getGroupsAsync(QString sportId, BetfairBrowse browse,
                                                    CancellationToken cancel = {}) override
    {
        browses.append(browse);
        QCoro::Task<void> entered = enter(BrowseCall::Groups, {sportId}, cancel);
        co_await std::move(entered);
        co_return groups.value(sportId);
    }
    QCoro::Task<QList<BetfairEvent>> getEventsAsync(QString sportId, BetfairBrowse browse,
                                                    std::optional<BetfairGroup> group,
                                                    CancellationToken cancel = {}) override
    {
        browses.append(browse);
        eventGroups.append(group);
        QCoro::Task<void> entered = enter(BrowseCall::Events, {sportId}, cancel);
        co_await std::move(entered);
        // Sport "1" with group "7" looks up "1/7", without a group just "1"; an unknown key gives
        // an empty list.
        co_return events.value(group ? sportId + u'/' + group->id : sportId);
    }
    QCoro::Task<QList<BetfairMarket>> getEventMarketsAsync(QStringList eventIds,
                                                           BetfairBrowse browse,
                                                           CancellationToken cancel = {}) override
    {
        browses.append(browse);
        QCoro::Task<void> entered = enter(BrowseCall::EventMarkets, eventIds, cancel);
        co_await std::move(entered);
        QList<BetfairMarket> list;
        for (const QString& id : eventIds)
            list.append(markets.value(id));
        co_return list;
    }
    // The first argument is neither recorded nor used: answers are looked up by event id alone.
    QCoro::Task<OrderedMap<QString, BetfairMarket>>
    getMainMarketsAsync(QString, QStringList eventIds, BetfairBrowse browse,
                        CancellationToken cancel = {}) override
    {
        browses.append(browse);
        QCoro::Task<void> entered = enter(BrowseCall::MainMarkets, eventIds, cancel);
        co_await std::move(entered);
        OrderedMap<QString, BetfairMarket> map;
        for (const QString& id : eventIds) {
            // Events without a main market are left out of the map instead of getting a
            // default-constructed one.
            if (mains.contains(id))
                map.insert(id, mains.value(id));
        }
        co_return map;
    }
    QCoro::Task<QList<BetfairMarketState>>
    getMarketStatesAsync(QStringList marketIds, CancellationToken cancel = {}) override
    {
        QCoro::Task<void> entered = enter(BrowseCall::States, marketIds, cancel);
        co_await std::move(entered);
        QList<BetfairMarketState> list;
        for (const QString& id : marketIds) {
            // Unknown markets are skipped, so the answer can be shorter than the list of ids and
            // must be matched by id, not by position.
            if (states.contains(id))
                list.append(states.value(id));
        }
        co_return list;
    }
    QCoro::Task<QList<StockGameUpdate>> getGamesAsync(QStringList gameIds,
                                                      CancellationToken cancel = {}) override
    {
        QCoro::Task<void> entered = enter(BrowseCall::Games, gameIds, cancel);
        co_await std::move(entered);
        QList<StockGameUpdate> list;
        // Walking `games` instead of the ids keeps the order the test filled in, and an id asked
        // twice still gives its update once.
        for (const StockGameUpdate& game : games) {
            if (gameIds.contains(game.gameId))
                list.append(game);
        }
        co_return list;
    }
    const std::optional<QString>& currency() const override { return currencyCode; }

private:
    static std::size_t index(BrowseCall call) { return static_cast<std::size_t>(call); }

    // Common start of every read: it counts and records the call first, so calls() and asked()
    // already include a read that is held or about to fail.
    QCoro::Task<void> enter(BrowseCall call, QStringList ids, CancellationToken cancel)
    {
        const std::size_t i = index(call);
        ++m_calls[i];
        m_asked[i].append(ids);
        // The local copy keeps the gate alive for this read after release() or takeGate() has
        // emptied the slot.
        if (std::shared_ptr<OneShot<void>> gate = m_gates[i]) {
            ++m_waiting[i];
            QCoro::Task<void> wait = gate->wait(cancel);
            co_await std::move(wait);
            --m_waiting[i];
        }
        // Checked after the wait, so a failure set while a read is held hits that read too.
        if (m_failures[i])
            throw InvalidOperationException(*m_failures[i]);
    }

    // Count must stay the last enumerator: it sizes the arrays below, which index() addresses by
    // enumerator value.
    static constexpr std::size_t kCalls = static_cast<std::size_t>(BrowseCall::Count);
    std::array<int, kCalls> m_calls{};
    std::array<int, kCalls> m_waiting{};
    std::array<QList<QStringList>, kCalls> m_asked{};
    std::array<std::optional<QString>, kCalls> m_failures{};
    std::array<std::shared_ptr<OneShot<void>>, kCalls> m_gates{};
};

/// A session whose current adapter is a FakeBetfairBrowse (or a plain fake of another kind).
class BrowseSession {
public:
    // The factory captures `this`, so the session must not outlive this object; each Betfair
    // adapter it creates replaces `betfair`.
    BrowseSession()
        : m_telemetry(m_journal), m_automation(m_journal),
          session(m_telemetry, m_automation, {}, StockFactory([this](StockType kind) {
                      std::shared_ptr<fakes::FakeStock> stock;
                      if (kind == StockType::Betfair) {
                          betfair = std::make_shared<StockAdapter<FakeBetfairBrowse>>();
                          stock = betfair;
                      } else {
                          stock = std::make_shared<StockAdapter<fakes::FakeStock>>(kind);
                      }
                      return stock;
                  }))
    {
    }

    // Logs in with placeholder credentials and then activates, waiting for each step before the
    // next.
    void activate(StockType kind)
    {
        await(session.loginAsync(kind, QStringLiteral("a"), QStringLiteral("b"),
                                 QStringLiteral("c")));
        await(session.activateAsync(kind));
    }

private:
    QStringList m_journal;
    JournalTelemetry m_telemetry;
    JournalAutomation m_automation;

public:
    // Declared before `session`, so it is already constructed whenever the factory assigns it and
    // is still alive while the session is destroyed.
    std::shared_ptr<FakeBetfairBrowse> betfair;
    StockSession session;
};

} // namespace vexlane::test
