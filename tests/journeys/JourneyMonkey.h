#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <initializer_list>
#include <map>
#include <optional>
#include <random>
#include <tuple>

#include <QCoreApplication>
#include <QHash>
#include <QList>
#include <QProcess>
#include <QPointer>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include "JourneyFixture.h"
#include "JourneyLadder.h"
#include "app/views/cards/OrderModel.h"
#include "app/views/cards/OwnOrderViewModel.h"
#include "app/views/cards/TradeViewModel.h"
#include "app/views/orders/OpenOrdersViewModel.h"
#include "app/windows/grid/GridViewModel.h"
#include "base/Decimal.h"
#include "base/Logger.h"
#include "common/TestSupport.h"
#include "fakes/venues/VenueFaults.h"

namespace vexlane::test {

/// A random trader's day: a seeded list of steps (trader actions and venue events), each
/// followed by a check of what the windows show against what the venue holds. The steps
/// are made from the seed before the first runs and each reads its numbers as it likes
/// against the state it meets, so any subset of them is still a day that can be run: a
/// failing day is shrunk by running subsets of its steps again, each in a fresh process of
/// this test program.
///
/// VEXLANE_MONKEY_SEED and VEXLANE_MONKEY_STEPS choose the day (by hand, for longer runs);
/// VEXLANE_MONKEY_KEEP (comma-separated step numbers) runs only those steps of it;
/// VEXLANE_MONKEY_LOG=1 prints what the program logged (debug and up) during the step that
/// failed.
namespace monkey {

/// One step: its kind (an index into the day's kinds) and three numbers it picks with.
struct Step {
    int kind = 0;
    quint32 a = 0;
    quint32 b = 0;
    quint32 c = 0;
};

/// A kind of step: its name (in reports), how often it comes, and what it does.
struct Kind {
    const char* name;
    int weight;
    std::function<void(const Step&)> run;
};

/// An order as the venue holds it for the account, in the window's terms.
struct VenueOrder {
    QString id;
    QString outcomeId;
    StockSide side = StockSide::Back;
    Decimal price;
    Decimal size;
    Decimal matched;
    Decimal remaining; ///< still on the book; 0 when matched, cancelled or lapsed
};

/// With VEXLANE_MONKEY_LOG set, the program's log (from debug up) goes to stderr for the
/// life of the object, each step's start marked in it: to read what led to a fault.
class DayLog {
    struct ToStderr final : LogSink {
        void write(const LogRecord& record) override
        {
            std::fprintf(stderr, "%s %s %s %s %s\n",
                         qPrintable(record.time.toString(u"HH:mm:ss.zzz")),
                         qPrintable(logLevelName(record.level)), qPrintable(record.logger),
                         qPrintable(record.message), qPrintable(record.exception));
        }
    };

public:
    DayLog()
    {
        if (!qEnvironmentVariableIsSet("VEXLANE_MONKEY_LOG"))
            return;
        m_sink = std::make_shared<ToStderr>();
        m_previous = LogManager::minimumLevel();
        LogManager::setMinimumLevel(LogLevel::Debug);
        LogManager::addSink(m_sink);
    }
    DayLog(const DayLog&) = delete;
    DayLog& operator=(const DayLog&) = delete;
    ~DayLog()
    {
        if (!m_sink)
            return;
        LogManager::removeSink(m_sink);
        LogManager::setMinimumLevel(m_previous);
    }
    void mark(const QString& text) const
    {
        if (m_sink)
            std::fprintf(stderr, "==== %s\n", qPrintable(text));
    }

private:
    std::shared_ptr<LogSink> m_sink;
    LogLevel m_previous = LogLevel::Info;
};

inline quint64 envNumber(const char* name, quint64 fallback)
{
    bool ok = false;
    const quint64 value = qEnvironmentVariable(name).toULongLong(&ok);
    return ok ? value : fallback;
}

/// The step numbers of the ranges `from`..`to` (both included), in order: a shrunk day
/// that kept whole stretches of its steps.
inline QList<int> stepsIn(std::initializer_list<std::pair<int, int>> ranges)
{
    QList<int> out;
    for (const auto& [from, to] : ranges) {
        for (int n = from; n <= to; ++n)
            out.append(n);
    }
    return out;
}

/// The steps of the day `seed` of `count` steps over `kinds`, drawn by their weights.
inline QList<Step> plan(quint64 seed, int count, const QList<Kind>& kinds)
{
    std::mt19937_64 random(seed);
    std::vector<int> weights;
    for (const Kind& kind : kinds)
        weights.push_back(kind.weight);
    std::discrete_distribution<int> pick(weights.begin(), weights.end());
    QList<Step> out;
    for (int i = 0; i < count; ++i) {
        Step step;
        step.kind = pick(random);
        step.a = quint32(random());
        step.b = quint32(random());
        step.c = quint32(random());
        out.append(step);
    }
    return out;
}

inline QString describe(const QList<Kind>& kinds, const Step& step)
{
    return QStringLiteral("%1(%2,%3,%4)")
        .arg(QLatin1String(kinds.at(step.kind).name))
        .arg(step.a % 1000)
        .arg(step.b % 1000)
        .arg(step.c % 1000);
}

inline QString joined(const QList<int>& numbers)
{
    QStringList out;
    for (int n : numbers)
        out.append(QString::number(n));
    return out.join(u',');
}

/// Whether the day `seed` of `count` steps, run with only the steps `keep`, fails: runs
/// this test again in a child process.
inline bool failsWith(quint64 seed, int count, const QList<int>& keep)
{
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("GTEST_SHARD_INDEX"));
    env.remove(QStringLiteral("GTEST_TOTAL_SHARDS"));
    env.remove(QStringLiteral("GTEST_FILTER"));
    env.remove(QStringLiteral("VEXLANE_MONKEY_LOG"));
    env.insert(QStringLiteral("VEXLANE_MONKEY_SEED"), QString::number(seed));
    env.insert(QStringLiteral("VEXLANE_MONKEY_STEPS"), QString::number(count));
    env.insert(QStringLiteral("VEXLANE_MONKEY_KEEP"), keep.isEmpty() ? QStringLiteral("none")
                                                                      : joined(keep));
    env.insert(QStringLiteral("VEXLANE_MONKEY_SHRINKING"), QStringLiteral("1"));
    QProcess child;
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.setStandardOutputFile(QProcess::nullDevice());
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=%1.%2")
                     .arg(QLatin1String(info->test_suite_name()), QLatin1String(info->name()))});
    if (!child.waitForFinished(240'000)) {
        child.kill();
        child.waitForFinished();
        return false;
    }
    return child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0;
}

/// The shortest subset of `failing` (step numbers of the day) found that still fails,
/// keeping only its last steps, then dropping halves, quarters and single steps, within
/// `budget` runs.
inline QList<int> shrink(quint64 seed, int count, QList<int> failing, int budget)
{
    // A fault mostly needs only the last few steps before it: try those first.
    for (qsizetype last = 1; last < failing.size() && budget > 0; last *= 2) {
        const QList<int> tail = failing.mid(failing.size() - last);
        --budget;
        if (failsWith(seed, count, tail)) {
            failing = tail;
            break;
        }
    }
    for (int chunk = std::max<qsizetype>(1, failing.size() / 2); chunk >= 1 && budget > 0;
         chunk /= 2) {
        for (qsizetype at = 0; at < failing.size() - 1 && budget > 0;) {
            // The last step, where the fault showed, is always kept.
            QList<int> fewer = failing;
            fewer.remove(at, std::min<qsizetype>(chunk, failing.size() - 1 - at));
            --budget;
            if (failsWith(seed, count, fewer))
                failing = fewer;
            else
                at += chunk;
        }
    }
    return failing;
}

/// Runs the day `seed` of `count` steps (both from the environment when set there) over
/// `kinds`: `beforeStep` runs before each step (told the step's number and whether it is the
/// last to run), and after it `settle` spins until `check` answers no fault or its time is
/// up, and the first fault fails the test with the day's seed and the shortest run of its
/// steps that still fails. `check` answers a fault's description, empty when none. `keep`
/// (unless the environment names steps) runs only those steps of the day.
inline void runDay(quint64 seed, int count, const QList<Kind>& kinds,
                   const std::function<void(int index, bool last)>& beforeStep,
                   const std::function<QString()>& check,
                   const std::function<QString(const std::function<QString()>&)>& settle,
                   QList<int> keep = {})
{
    const bool shrinking = qEnvironmentVariableIsSet("VEXLANE_MONKEY_SHRINKING");
    // A day kept as a regression test runs as kept, unless it is being shrunk.
    if (keep.isEmpty() || shrinking) {
        seed = envNumber("VEXLANE_MONKEY_SEED", seed);
        count = int(envNumber("VEXLANE_MONKEY_STEPS", quint64(count)));
        if (const QString kept = qEnvironmentVariable("VEXLANE_MONKEY_KEEP"); !kept.isEmpty()) {
            keep.clear();
            for (const QString& n : kept.split(u',', Qt::SkipEmptyParts)) {
                if (n != u"none") // no step at all
                    keep.append(n.toInt());
            }
        }
    }
    if (keep.isEmpty() && qEnvironmentVariable("VEXLANE_MONKEY_KEEP") != u"none") {
        for (int i = 0; i < count; ++i)
            keep.append(i);
    }
    const QList<Step> steps = plan(seed, count, kinds);
    keep.removeIf([&](int index) { return index < 0 || index >= steps.size(); });
    const DayLog log;
    QList<int> ran;
    for (int index : keep) {
        ran.append(index);
        const Step& step = steps.at(index);
        log.mark(QStringLiteral("step %1 %2").arg(index).arg(describe(kinds, step)));
        beforeStep(index, ran.size() == keep.size());
        kinds.at(step.kind).run(step);
        if (::testing::Test::HasFatalFailure() || ::testing::Test::HasNonfatalFailure()) {
            ADD_FAILURE() << "day " << seed << ": step " << index << " "
                          << describe(kinds, step).toStdString() << " failed";
            break;
        }
        const QString fault = settle(check);
        if (fault.isEmpty())
            continue;
        QStringList report;
        report.append(QStringLiteral("day %1 failed after step %2 %3: %4")
                          .arg(seed)
                          .arg(index)
                          .arg(describe(kinds, step), fault));
        if (!shrinking) {
            const QList<int> shortest = shrink(seed, count, ran, 40);
            QStringList described;
            for (int n : shortest)
                described.append(QString::number(n) + u' ' + describe(kinds, steps.at(n)));
            report.append(QStringLiteral("shortest run found: VEXLANE_MONKEY_SEED=%1 "
                                         "VEXLANE_MONKEY_STEPS=%2 VEXLANE_MONKEY_KEEP=%3")
                              .arg(seed)
                              .arg(count)
                              .arg(joined(shortest)));
            report.append(described);
        }
        ADD_FAILURE() << report.join(u'\n').toStdString();
        return;
    }
}

/// The faults between what the venue holds and what `grid` and the columns of `ladder`
/// show: each order on the venue's book has exactly one working card in the grid and one
/// in its column's strip, with its size left, and its rung a badge; no working card stands
/// for an order the venue does not have on its book; the fills listed per outcome and side
/// add up to what the venue matched. `fillsPerMatch` is how many cards one order or match
/// makes in the grid: a prediction market lists each on both outcomes, the second as the
/// first's mirror, which is counted but not summed.
inline QString compare(const QList<VenueOrder>& venue, const GridViewModel* grid,
                       const JourneyLadder& ladder, int fillsPerMatch = 1)
{
    QStringList faults;
    QHash<QString, const VenueOrder*> onBook;
    std::map<std::tuple<QString, int>, Decimal> matched;
    for (const VenueOrder& order : venue) {
        matched[{order.outcomeId, int(order.side)}] += order.matched;
        if (order.remaining.sign() > 0)
            onBook.insert(order.id, &order);
    }
    // What a card shows left, by value: "1.40" is the 1.4 the venue holds. `mirrors` picks
    // the cards that stand for the order on the other outcome instead.
    const auto sizes = [](const QList<OwnOrderViewModel*>& cards, const QString& id,
                          bool mirrors = false) {
        QList<Decimal> out;
        for (const OwnOrderViewModel* card : cards) {
            if (card->isWorking() && card->cancelId() == id && card->isMirror() == mirrors)
                out.append(card->sizeRemaining());
        }
        return out;
    };
    const auto text = [](const QList<Decimal>& amounts) {
        QStringList out;
        for (const Decimal& amount : amounts)
            out.append(amount.toString());
        return out.join(u',');
    };
    for (const VenueOrder* order : onBook) {
        const QString want = order->remaining.toString();
        if (grid) {
            const QList<Decimal> shown = sizes(grid->cards(), order->id);
            const QList<Decimal> mirrored = sizes(grid->cards(), order->id, true);
            if (shown != QList<Decimal>{order->remaining} || mirrored.size() != fillsPerMatch - 1)
                faults.append(QStringLiteral("grid shows order %1 (%2 left) as [%3] and [%4]")
                                  .arg(order->id, want, text(shown), text(mirrored)));
        }
        if (ladder) {
            const OutcomeLadderColumn* column = ladder.tab()->column(order->outcomeId);
            const QList<Decimal> shown =
                column ? sizes(column->orders(), order->id) : QList<Decimal>();
            if (shown != QList<Decimal>{order->remaining})
                faults.append(QStringLiteral("ladder shows order %1 (%2 left) as [%3]")
                                  .arg(order->id, want, text(shown)));
            const int rung = column ? JourneyLadder::rungOf(*column, order->price) : -1;
            if (rung >= 0 && !column->rows().at(rung).hasBet())
                faults.append(QStringLiteral("rung %1 of %2 has no badge for order %3")
                                  .arg(order->price.toString(), order->outcomeId, order->id));
        }
    }
    const auto unknown = [&](const QList<OwnOrderViewModel*>& cards, const QString& where) {
        for (const OwnOrderViewModel* card : cards) {
            if (card->isWorking() && !onBook.contains(card->cancelId()))
                faults.append(QStringLiteral("%1 shows a working card for order %2 (%3 left) "
                                             "the venue has not on its book")
                                  .arg(where, card->orderId(), card->sizeRemainingText()));
        }
    };
    if (grid)
        unknown(grid->cards(), QStringLiteral("grid"));
    if (ladder) {
        for (const OutcomeLadderColumn* column : ladder.tab()->allColumns())
            unknown(column->orders(), column->runnerId());
    }
    if (grid) {
        std::map<std::tuple<QString, int>, Decimal> listed;
        qsizetype mirrors = 0;
        for (const TradeViewModel* trade : grid->trades()) {
            if (trade->tradeId().endsWith(u'~'))
                ++mirrors; // a match seen on the other outcome
            else
                listed[{trade->outcomeId(), int(trade->side())}] += trade->fill().size;
        }
        for (auto& [key, size] : matched) {
            if (listed[key] != size)
                faults.append(QStringLiteral("grid lists fills of %1 on %2 side %3; the "
                                             "venue matched %4")
                                  .arg(listed[key].toString(), std::get<0>(key))
                                  .arg(std::get<1>(key))
                                  .arg(size.toString()));
        }
        if (mirrors != (grid->trades().size() - mirrors) * (fillsPerMatch - 1))
            faults.append(QStringLiteral("grid lists %1 fills and %2 mirrors of them")
                              .arg(grid->trades().size() - mirrors)
                              .arg(mirrors));
    }
    return faults.join(QStringLiteral("; "));
}

/// The faults between what the venue holds and the Orders tab's open orders: each order on
/// the venue's book is listed once, with its size, and no other order is listed.
inline QString compare(const QList<VenueOrder>& venue, const OpenOrdersViewModel& tab)
{
    QStringList faults;
    QHash<QString, QList<Decimal>> listed;
    for (const OpenOrderRowViewModel* row : tab.allRows())
        listed[row->orderId()].append(row->value());
    for (const VenueOrder& order : venue) {
        if (order.remaining.sign() <= 0)
            continue;
        const QList<Decimal> shown = listed.take(order.id);
        if (shown.size() != 1 || shown.first() != order.size) {
            QStringList texts;
            for (const Decimal& size : shown)
                texts.append(size.toString());
            faults.append(QStringLiteral("the Orders tab lists order %1 (size %2) as [%3]")
                              .arg(order.id, order.size.toString(), texts.join(u',')));
        }
    }
    for (auto it = listed.cbegin(); it != listed.cend(); ++it)
        faults.append(QStringLiteral("the Orders tab lists order %1, which the venue has not on "
                                     "its book")
                          .arg(it.key()));
    return faults.join(QStringLiteral("; "));
}

/// The faults between the positions per outcome the venue holds and those the program
/// holds; an outcome missing on one side counts as 0.
inline QString compare(const QMap<QString, Decimal>& venue, const QMap<QString, Decimal>& shown)
{
    QStringList faults;
    QMap<QString, Decimal> all = venue;
    for (auto it = shown.cbegin(); it != shown.cend(); ++it)
        all.insert(it.key(), venue.value(it.key()));
    for (auto it = all.cbegin(); it != all.cend(); ++it) {
        if (it.value() != shown.value(it.key()))
            faults.append(QStringLiteral("the position on %1 is %2; the venue holds %3")
                              .arg(it.key(), shown.value(it.key()).toString(),
                                   it.value().toString()));
    }
    return faults.join(QStringLiteral("; "));
}

/// The toasts of `now` that `before` did not have.
inline QStringList newToasts(const QStringList& before, const QStringList& now)
{
    QStringList out = now;
    for (const QString& t : before)
        out.removeOne(t);
    return out;
}

/// Whether one of `toasts` says that an order was refused or that nothing rests.
inline bool saidRefused(const QStringList& toasts)
{
    return std::any_of(toasts.cbegin(), toasts.cend(), [](const QString& t) {
        return t.startsWith(QStringLiteral("Order rejected | ")) ||
               t.startsWith(QStringLiteral("Bet not moved | "));
    });
}

} // namespace monkey
} // namespace vexlane::test

namespace vexlane::test::monkey {

/// What a trader's day needs of a loopback venue, in the window's terms.
struct DayVenue {
    QStringList outcomes;
    /// What the venue holds for the account in the market.
    std::function<QList<VenueOrder>()> orders;
    /// The best price the venue offers on `outcomeId`, near which the trader clicks.
    std::function<Decimal(const QString& outcomeId)> bestPrice;
    /// Matches `size` more of an order.
    std::function<void(const QString& orderId, const Decimal& size)> fill;
    /// Ends the stream connection(s) that carry the account's orders.
    std::function<void()> dropStream;
    /// The venue ends what is left of a working order on its own (a lapse, or another
    /// client's cancel); unset where a day does not draw it.
    std::function<void(const QString& orderId)> end;
    /// Moves the offers of outcome `outcome` (`n` picks the side and size).
    std::function<void(const QString& outcomeId, quint32 n)> moveOffers;
    fakes::VenueFaults* faults = nullptr;
    QString placeOp; ///< the REST operation of a placement, as the faults name it
    QString cancelOp;
    /// Moves the adapter's clock on, when it runs on one.
    std::function<void(int ms)> advance = [](int) {};
    /// Which stakes the trader types (the smallest the venue takes, and some above).
    QStringList stakes{QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("5"),
                       QStringLiteral("2.5"), QStringLiteral("10")};
    /// The REST operations that read the account's orders back (for slow reads).
    QStringList readOps;
    /// Whether the venue's order stream can deliver two messages the other way round (it
    /// numbers none of them).
    bool reorders = false;
    /// How many cards an order makes in the grid (a two-outcome prediction market mirrors
    /// it on the other outcome).
    int cardsPerOrder = 1;
    /// The account's position per outcome as the venue holds it; unset when not compared.
    std::function<QMap<QString, Decimal>()> positions;
    /// Takes back one of the venue's matches that still stands (`n` picks which), as a venue
    /// whose matches can fail to settle does; unset where the venue never takes one back.
    std::function<void(quint32 n)> failMatch;
    /// Matches `size` more of an order while the venue tries its trade's settlement again:
    /// the venue counts the match until a later step confirms or fails it; unset where the
    /// venue settles every match as it makes it.
    std::function<void(const QString& orderId, const Decimal& size)> retriedFill;
    /// Ends the settlement of one match still being retried (`n` picks which): confirmed,
    /// or failed (the venue takes it back). Set with retriedFill.
    std::function<void(quint32 n, bool confirmed)> settleRetried;
};

/// What a trader's day needs of the program: its windows, opened as the journeys open them.
struct DayWindows {
    std::function<GridViewModel*()> openGrid;
    std::function<JourneyLadder()> openLadder;
    std::function<QStringList()> gridToasts;
    std::function<bool()> ladderClosed;
    /// The main window's Orders tab on its open orders; unset when the day leaves it out.
    std::function<OpenOrdersViewModel*()> openOrders;
    /// The program's position per outcome; unset when not compared.
    std::function<QMap<QString, Decimal>()> positions;
};

/// A random trader's day over one market of `venue`, in a depth grid and the ladder window
/// of its event: one-click orders on rungs near the best, drafts from either window, moves,
/// green-ups, cancels from the strip, the badge, the grid and the Orders tab, one-click
/// toggled, the ladder closed and opened again, and the venue's fills, held, lost, failed
/// and unknown answers, fills before an answer and during a cancel, held and lost cancels,
/// slow reads, duplicated and swapped stream messages, stream drops and moving offers
/// between them. The Orders tab and the positions are compared every few steps and after
/// the last (the tab reads the orders again only once they rest a while).
class TraderDay {
    /// The fixture's draft staging, a tap on a grid's best cell.
    struct Stage : JourneyFixture {
        using JourneyFixture::stageBest;
    };

public:
    /// Which kinds of step a day draws from: those of the first days (the days kept from
    /// then draw the same steps as then), all of the days kept later, or all of those and
    /// the moves that race the venue's match, with the check that the venue never holds
    /// more stake on an outcome and side than the trader's clicks asked for; or all of the
    /// days kept later and the matches the venue takes back.
    /// `Ends` adds to the races the venue ending working orders on its own (with the order
    /// stream up, while it is down, and just before a move's cancel) and a green-up whose
    /// hedge the venue fills at once, with the checks that stake the venue ended is never
    /// placed again and that a filled green-up leaves the outcome level.
    /// `Retries` adds to the failures matches whose settlement the venue tries again (with
    /// the order stream up or down as they are made), confirmed or failed later, or not
    /// within the day.
    enum class Mix { First, All, Races, Failures, Ends, Retries };

    TraderDay(DayVenue venue, DayWindows windows)
        : m_venue(std::move(venue)), m_windows(std::move(windows))
    {
    }

    /// Runs the day `seed` of `steps` steps over `mix`, only the steps `keep` when given.
    void run(quint64 seed, int steps, const QList<int>& keep = {}, Mix mix = Mix::All)
    {
        m_mix = mix;
        std::optional<ScopedLogCapture> log;
        if (qEnvironmentVariableIsSet("VEXLANE_MONKEY_LOG"))
            log.emplace(LogLevel::Debug);
        m_grid = m_windows.openGrid();
        ASSERT_NE(m_grid, nullptr);
        m_ladder = m_windows.openLadder();
        ASSERT_TRUE(m_ladder);
        if (m_windows.openOrders) {
            m_tab = m_windows.openOrders();
            ASSERT_NE(m_tab, nullptr);
        }
        bool checkpoint = false;
        qsizetype ordersBefore = 0;
        QStringList toastsBefore;
        const auto toastsNow = [this] { return m_windows.gridToasts() + m_ladder.toasts(); };
        const auto check = [&]() -> QString {
            const QList<VenueOrder> orders = m_venue.orders();
            QStringList faults{compare(orders, m_grid, m_ladder, m_venue.cardsPerOrder)};
            if (checkpoint && m_tab)
                faults.append(compare(orders, *m_tab));
            if (checkpoint && m_venue.positions && m_windows.positions)
                faults.append(compare(m_venue.positions(), m_windows.positions()));
            faults.removeAll(QString());
            QString fault = faults.join(QStringLiteral("; "));
            if (orders.size() > m_asked)
                fault += QStringLiteral("; the venue holds %1 orders, the trader asked for %2")
                             .arg(orders.size())
                             .arg(m_asked);
            if (m_mix == Mix::Races || m_mix == Mix::Ends)
                fault += overAsked(orders);
            if (failures())
                fault += ladderMatched(orders);
            if (m_mix == Mix::Ends)
                fault += unlevelled(orders);
            if (const QStringList told = newToasts(toastsBefore, toastsNow());
                orders.size() > ordersBefore && saidRefused(told))
                fault += QStringLiteral("; a toast said refused for an order the venue placed (%1)")
                             .arg(told.join(QStringLiteral(" / ")));
            return fault;
        };
        qsizetype askedBefore = 0;
        const auto settle = [&](const std::function<QString()>& faults) {
            // A step that asked for an order has settled once the order reached the venue or
            // a toast said what became of it: the windows and the venue agree before that
            // too, and the order would land in a later step.
            for (int round = 0; m_asked > askedBefore && round < 50 &&
                                m_venue.orders().size() <= ordersBefore &&
                                toastsNow() == toastsBefore;
                 ++round) {
                m_venue.advance(250);
                spinUntil([] { return false; }, 30);
            }
            QString fault;
            int agreed = 0;
            for (int round = 0; round < 150 && agreed < 3; ++round) {
                m_venue.advance(500); // the adapter's back-offs (up to 30 s) and heartbeats
                spinUntil([] { return false; }, 40);
                fault = faults();
                agreed = fault.isEmpty() ? agreed + 1 : 0;
            }
            return agreed >= 3 ? QString() : fault;
        };
        runDay(
            seed, steps, kinds(),
            [&](int index, bool last) {
                if (log)
                    log->sink().clear();
                checkpoint = last || index % kCheckpointEvery == kCheckpointEvery - 1;
                askedBefore = m_asked;
                ordersBefore = m_venue.orders().size();
                toastsBefore = toastsNow();
            },
            check, settle, keep);
        if (log && ::testing::Test::HasFailure()) {
            for (const LogRecord& record : log->sink().records())
                std::fprintf(stderr, "%s %s\n", qPrintable(record.logger),
                             qPrintable(record.message));
        }
    }

private:
    /// Every how many steps the Orders tab and the positions are compared.
    static constexpr int kCheckpointEvery = 8;

    OutcomeLadderColumn* columnOf(quint32 n) const
    {
        return m_ladder.tab()->column(m_venue.outcomes.at(qsizetype(n % m_venue.outcomes.size())));
    }
    QString outcomeOf(quint32 n) const
    {
        return m_venue.outcomes.at(qsizetype(n % quint32(m_venue.outcomes.size())));
    }
    /// A rung near the best price of the column's outcome: `n` picks how far and which way.
    int rungNear(const OutcomeLadderColumn& column, quint32 n) const
    {
        const int at = JourneyLadder::rungOf(column, m_venue.bestPrice(column.runnerId()));
        const int rung = (at < 0 ? int(column.rows().count()) / 2 : at) + int(n % 9) - 4;
        return std::clamp(rung, 0, int(column.rows().count()) - 1);
    }
    QString stakeOf(quint32 n) const
    {
        return m_venue.stakes.at(qsizetype(n % quint32(m_venue.stakes.size())));
    }
    /// A working card of the ladder's strips that is not busy, `n` picking which.
    OwnOrderViewModel* workingCard(quint32 n, OutcomeLadderColumn*& in) const
    {
        QList<std::pair<OutcomeLadderColumn*, OwnOrderViewModel*>> cards;
        for (OutcomeLadderColumn* column : m_ladder.tab()->allColumns()) {
            for (OwnOrderViewModel* card : column->orders()) {
                if (card->isWorking() && !card->isBusy() && !card->isMirror())
                    cards.append({column, card});
            }
        }
        if (cards.isEmpty())
            return nullptr;
        const auto& picked = cards.at(qsizetype(n % quint32(cards.size())));
        in = picked.first;
        return picked.second;
    }
    /// An order on the venue's book, `n` picking which.
    std::optional<VenueOrder> onBook(quint32 n) const
    {
        QList<VenueOrder> resting;
        for (const VenueOrder& order : m_venue.orders()) {
            if (order.remaining.sign() > 0)
                resting.append(order);
        }
        if (resting.isEmpty())
            return std::nullopt;
        return resting.at(qsizetype(n % quint32(resting.size())));
    }
    std::optional<VenueOrder> venueOrder(const QString& id) const
    {
        for (const VenueOrder& order : m_venue.orders()) {
            if (order.id == id)
                return order;
        }
        return std::nullopt;
    }
    void setOneClick(OutcomeLadderColumn* column, bool on, const QString& stake)
    {
        if (column->oneClick() != on)
            m_ladder.click(m_ladder.itemIn(QStringLiteral("Orders"), column,
                                           QStringLiteral("OneClick")));
        column->setStakeText(stake);
    }

    /// A working order's drag on its column from its rung to a rung near it.
    struct Drag {
        OutcomeLadderColumn* column = nullptr;
        VenueOrder order;
        int from = -1;
        int to = -1;
    };
    /// The drag of a working card's order, `s` picking which and where to; none when there
    /// is nothing to drag.
    std::optional<Drag> dragOf(const Step& s) const
    {
        Drag drag;
        OwnOrderViewModel* card = workingCard(s.a, drag.column);
        const std::optional<VenueOrder> order = card ? venueOrder(card->cancelId()) : std::nullopt;
        if (!order)
            return std::nullopt;
        drag.order = *order;
        drag.from = JourneyLadder::rungOf(*drag.column, order->price);
        drag.to = std::clamp(drag.from + (s.b % 2 ? 1 : -1) * int(1 + s.c % 2), 0,
                             int(drag.column->rows().count()) - 1);
        if (drag.from < 0 || drag.to == drag.from)
            return std::nullopt;
        return drag;
    }
    /// A click that asks the venue for `stake` more on the outcome and side.
    void ask(const QString& outcomeId, StockSide side, const Decimal& stake)
    {
        ++m_asked;
        m_stakeAsked[{outcomeId, int(side)}] += stake;
    }
    /// A green-up clicked on `rung` of `column`: what it asks, as the column counts it.
    void askGreenUp(const OutcomeLadderColumn& column, int rung)
    {
        ++m_asked;
        const Decimal price = column.rows().at(rung).price();
        const Decimal diff = column.profitIfWin() - column.profitIfLose();
        if (price > Decimal(1) && diff.sign() != 0)
            m_stakeAsked[{column.runnerId(),
                          int(diff.sign() > 0 ? StockSide::Lay : StockSide::Back)}] +=
                (diff.abs() / price).round(2, MidpointRounding::ToZero);
    }
    /// The outcomes and sides on which the venue holds (matched plus open) more than the
    /// clicks asked for, to the cent per order. Not on a two-outcome prediction market,
    /// where a lay of one outcome is a buy of the other, in other money.
    QString overAsked(const QList<VenueOrder>& orders) const
    {
        if (m_venue.cardsPerOrder != 1)
            return {};
        std::map<std::pair<QString, int>, std::pair<Decimal, int>> held;
        for (const VenueOrder& order : orders) {
            auto& [stake, count] = held[{order.outcomeId, int(order.side)}];
            stake += order.matched + order.remaining;
            ++count;
        }
        QString out;
        for (const auto& [key, entry] : held) {
            const auto asked = m_stakeAsked.find(key);
            const Decimal wanted = asked == m_stakeAsked.end() ? Decimal() : asked->second;
            if (entry.first > wanted + Decimal::fromScaled(entry.second, 2))
                out += QStringLiteral("; the venue holds %1 on %2 %3, the clicks asked for %4")
                           .arg(entry.first.toString(), key.first,
                                key.second == int(StockSide::Back) ? QStringLiteral("back")
                                                                   : QStringLiteral("lay"),
                                wanted.toString());
        }
        return out;
    }

    QList<Kind> kinds()
    {
        QList<Kind> out{
            Kind{"OneClick", 6,
                 [this](const Step& s) {
                     OutcomeLadderColumn* column = columnOf(s.a);
                     setOneClick(column, true, stakeOf(s.c));
                     ask(column->runnerId(), s.c % 2 ? StockSide::Back : StockSide::Lay,
                         Decimal::parse(stakeOf(s.c)));
                     m_ladder.click(column, rungNear(*column, s.b),
                                    s.c % 2 ? RungCell::Back : RungCell::Lay);
                 }},
            Kind{"LadderDraft", 3,
                 [this](const Step& s) {
                     OutcomeLadderColumn* column = columnOf(s.a);
                     setOneClick(column, false, stakeOf(s.c));
                     const int rung = rungNear(*column, s.b);
                     if (s.c % 2)
                         column->backAt(rung);
                     else
                         column->layAt(rung);
                     if (!column->drafts().isEmpty()) {
                         const OrderModel* draft = column->drafts().first();
                         ask(column->runnerId(), draft->side(), draft->size());
                         column->drafts().first()->send();
                     }
                 }},
            Kind{"GridDraft", 3,
                 [this](const Step& s) {
                     DraftOrderViewModel* draft = Stage::stageBest(
                         *m_grid, outcomeOf(s.a), s.b % 2 ? StockSide::Back : StockSide::Lay,
                         stakeOf(s.c));
                     if (draft) {
                         ask(draft->outcomeId(), draft->side(), draft->stake());
                         await(m_grid->sendDraftAsync(draft));
                     }
                 }},
            Kind{"Move", 3,
                 [this](const Step& s) {
                     if (const std::optional<Drag> drag = dragOf(s)) {
                         ++m_asked;
                         drag->column->moveBet(drag->from, drag->to);
                     }
                 }},
            Kind{"GreenUp", 2,
                 [this](const Step& s) {
                     OutcomeLadderColumn* column = columnOf(s.a);
                     setOneClick(column, true, stakeOf(s.c));
                     const int rung = rungNear(*column, s.b);
                     askGreenUp(*column, rung);
                     column->greenAt(rung);
                 }},
            Kind{"CancelInStrip", 3,
                 [this](const Step& s) {
                     OutcomeLadderColumn* column = nullptr;
                     if (OwnOrderViewModel* card = workingCard(s.a, column))
                         column->cancelOrder(card);
                 }},
            Kind{"CancelAtBadge", 2,
                 [this](const Step& s) {
                     OutcomeLadderColumn* column = nullptr;
                     OwnOrderViewModel* card = workingCard(s.a, column);
                     const std::optional<VenueOrder> order =
                         card ? venueOrder(card->cancelId()) : std::nullopt;
                     if (order)
                         m_ladder.cancelAtBadge(column,
                                                JourneyLadder::rungOf(*column, order->price));
                 }},
            Kind{"CancelInGrid", 2,
                 [this](const Step& s) {
                     QList<OwnOrderViewModel*> cards;
                     for (OwnOrderViewModel* card : m_grid->cards()) {
                         if (card->isWorking() && !card->isBusy())
                             cards.append(card);
                     }
                     if (!cards.isEmpty())
                         await(m_grid->cancelAsync(
                             cards.at(qsizetype(s.a % quint32(cards.size())))));
                 }},
            Kind{"ToggleOneClick", 1,
                 [this](const Step& s) {
                     m_ladder.click(m_ladder.itemIn(QStringLiteral("Orders"), columnOf(s.a),
                                                    QStringLiteral("OneClick")));
                 }},
            Kind{"CloseAndReopen", 1,
                 [this](const Step&) {
                     m_ladder.window()->window()->close();
                     ASSERT_TRUE(spinUntil(m_windows.ladderClosed));
                     m_ladder = m_windows.openLadder();
                     ASSERT_TRUE(m_ladder);
                 }},
            // The venue's side of the day.
            Kind{"Fill", 5,
                 [this](const Step& s) {
                     if (const std::optional<VenueOrder> order = onBook(s.a)) {
                         const Decimal part[] = {Decimal(1), Decimal(2), order->remaining};
                         m_venue.fill(order->id, part[s.b % 3]);
                     }
                 }},
            Kind{"HoldPlacement", 2,
                 [this](const Step& s) {
                     m_venue.faults->holdNext(m_venue.placeOp, 300 + int(s.a % 900));
                 }},
            Kind{"LosePlacement", 1,
                 [this](const Step&) { m_venue.faults->loseNext(m_venue.placeOp); }},
            Kind{"UnknownPlacement", 1,
                 [this](const Step&) { m_venue.faults->unknownStatusNext(m_venue.placeOp); }},
            Kind{"FillBeforeAnswer", 2,
                 [this](const Step& s) {
                     m_venue.faults->holdNext(m_venue.placeOp, 300 + int(s.a % 500));
                     m_venue.faults->beforeAnswer(m_venue.placeOp, [this, s] {
                         const QList<VenueOrder> orders = m_venue.orders();
                         if (!orders.isEmpty())
                             m_venue.fill(orders.last().id,
                                          s.b % 2 ? orders.last().size : Decimal(1));
                     });
                 }},
            Kind{"HoldCancel", 1,
                 [this](const Step& s) {
                     m_venue.faults->holdNext(m_venue.cancelOp, 300 + int(s.a % 900));
                 }},
            Kind{"LoseCancel", 1,
                 [this](const Step&) { m_venue.faults->loseNext(m_venue.cancelOp); }},
            Kind{"DropStream", 1,
                 [this](const Step& s) {
                     m_venue.dropStream();
                     if (const std::optional<VenueOrder> order = onBook(s.a); order && s.b % 2)
                         m_venue.fill(order->id, Decimal(1)); // told only by the rejoin
                 }},
            Kind{"OfferMoves", 3,
                 [this](const Step& s) { m_venue.moveOffers(outcomeOf(s.a), s.b); }},
        };
        if (m_mix == Mix::First)
            return out;
        out += QList<Kind>{
            Kind{"ServerError", 1,
                 [this](const Step& s) {
                     m_venue.faults->failNext(s.a % 2 ? m_venue.placeOp : m_venue.cancelOp);
                 }},
            Kind{"FillDuringCancel", 2,
                 [this](const Step& s) {
                     // The venue matches part of the order between the cancel's arrival
                     // and its work: the cancel ends what is left, its answer comes late.
                     OutcomeLadderColumn* column = nullptr;
                     OwnOrderViewModel* card = workingCard(s.a, column);
                     const std::optional<VenueOrder> order =
                         card ? venueOrder(card->cancelId()) : std::nullopt;
                     if (!order || order->remaining.sign() <= 0)
                         return;
                     const QString id = order->id;
                     const Decimal part = s.b % 3 ? Decimal(1) : order->remaining;
                     m_venue.faults->beforeWork(m_venue.cancelOp,
                                                [this, id, part] { m_venue.fill(id, part); });
                     m_venue.faults->holdNext(m_venue.cancelOp, 200 + int(s.c % 800));
                     column->cancelOrder(card);
                 }},
            Kind{"SlowRead", 2,
                 [this](const Step& s) {
                     // The next read of the own orders answers what the venue held when it
                     // arrived, late; a drop makes the rejoin read now.
                     if (m_venue.readOps.isEmpty())
                         return;
                     m_venue.faults->holdNext(
                         m_venue.readOps.at(qsizetype(s.a % quint32(m_venue.readOps.size()))),
                         500 + int(s.b % 1500));
                     if (s.c % 2)
                         m_venue.dropStream();
                 }},
            Kind{"DuplicateMessage", 2,
                 [this](const Step& s) {
                     m_venue.faults->duplicateNextMessage();
                     if (const std::optional<VenueOrder> order = onBook(s.a); order && s.b % 2)
                         m_venue.fill(order->id, Decimal(1));
                 }},
        };
        if (m_mix == Mix::Races || m_mix == Mix::Ends)
            out.append(Kind{"MoveDuringMatch", 3, [this](const Step& s) {
                                // The venue matches part or all of the order just before it
                                // works the move's cancel.
                                const std::optional<Drag> drag = dragOf(s);
                                if (!drag || drag->order.remaining.sign() <= 0)
                                    return;
                                const QString id = drag->order.id;
                                const Decimal part = s.c % 3 ? Decimal(1) : drag->order.remaining;
                                m_venue.faults->beforeWork(
                                    m_venue.cancelOp, [this, id, part] { m_venue.fill(id, part); });
                                ++m_asked;
                                drag->column->moveBet(drag->from, drag->to);
                            }});
        if (m_venue.reorders)
            out.append(Kind{"SwapMessages", 2, [this](const Step& s) {
                                // Two fills of one order, the first's message told last.
                                m_venue.faults->swapNextMessages();
                                if (const std::optional<VenueOrder> order = onBook(s.a)) {
                                    m_venue.fill(order->id, Decimal(1));
                                    if (s.b % 3)
                                        m_venue.fill(order->id, Decimal(1));
                                }
                            }});
        if (m_mix == Mix::Retries && m_venue.retriedFill)
            out += retryKinds();
        if (failures() && m_venue.failMatch)
            out.append(Kind{"FailMatch", 3, [this](const Step& s) {
                                // A match the venue reported fails to settle: it is taken back.
                                if (s.b % 2) {
                                    if (const std::optional<VenueOrder> order = onBook(s.a))
                                        m_venue.fill(order->id, Decimal(2));
                                }
                                m_venue.failMatch(s.c);
                            }});
        if (m_mix == Mix::Ends && m_venue.end)
            out += endKinds();
        if (m_windows.openOrders)
            out.append(
                Kind{"CancelInOrdersTab", 2, [this](const Step& s) {
                         if (!m_tab || m_tab->allRows().isEmpty())
                             return;
                         const QList<OpenOrderRowViewModel*>& rows = m_tab->allRows();
                         await(m_tab->cancelAsync(rows.at(qsizetype(s.a % quint32(rows.size())))));
                     }});
        return out;
    }

    /// Whether the day draws matches the venue takes back.
    bool failures() const { return m_mix == Mix::Failures || m_mix == Mix::Retries; }

    /// The steps of matches whose settlement the venue tries again.
    QList<Kind> retryKinds()
    {
        return {
            Kind{"RetriedMatch", 3,
                 [this](const Step& s) {
                     // Matched while its trade is retried; told live, or only by the
                     // catch-up after the stream comes back. Some settle at once.
                     if (s.b % 4 == 0)
                         m_venue.dropStream();
                     if (const std::optional<VenueOrder> order = onBook(s.a))
                         m_venue.retriedFill(order->id, Decimal(s.c % 2 ? 1 : 2));
                     if (s.b % 3 == 1)
                         m_venue.settleRetried(s.c, s.c % 4 == 0);
                 }},
            Kind{"SettleRetried", 2,
                 [this](const Step& s) { m_venue.settleRetried(s.a, s.b % 2 == 0); }},
        };
    }

    /// The venue ended `order`'s rest on its own: the clicks no longer ask for it, so a
    /// window that placed it again holds more than they asked.
    void ended(const VenueOrder& order)
    {
        m_stakeAsked[{order.outcomeId, int(order.side)}] -= order.remaining;
    }

    /// The steps of the venue ending orders on its own, and of a green-up filled at once.
    QList<Kind> endKinds()
    {
        return {
            Kind{"VenueEnds", 2,
                 [this](const Step& s) {
                     if (const std::optional<VenueOrder> order = onBook(s.a)) {
                         ended(*order);
                         m_venue.end(order->id);
                     }
                 }},
            Kind{"VenueEndsWhileDown", 1,
                 [this](const Step& s) {
                     m_venue.dropStream();
                     if (const std::optional<VenueOrder> order = onBook(s.a)) {
                         ended(*order);
                         m_venue.end(order->id); // told only by the rejoin
                     }
                 }},
            Kind{"MoveOfAnEndedOrder", 2,
                 [this](const Step& s) {
                     // The venue ends the order just before it works the move's cancel.
                     const std::optional<Drag> drag = dragOf(s);
                     if (!drag || drag->order.remaining.sign() <= 0)
                         return;
                     const VenueOrder order = drag->order;
                     m_venue.faults->beforeWork(m_venue.cancelOp, [this, order] {
                         if (const std::optional<VenueOrder> now = venueOrder(order.id)) {
                             ended(*now);
                             m_venue.end(order.id);
                         }
                     });
                     ++m_asked;
                     drag->column->moveBet(drag->from, drag->to);
                 }},
            Kind{"GreenUpFilled", 2,
                 [this](const Step& s) {
                     // A green-up of an outcome with nothing else working there, its hedge
                     // filled in full by the venue as soon as it rests.
                     OutcomeLadderColumn* column = columnOf(s.a);
                     // On a two-outcome prediction market a hedge may be an order on the
                     // other outcome: what works there is not told apart here.
                     if (m_venue.cardsPerOrder != 1 || !column->hasPosition() ||
                         column->isGreening() || workingOn(column->runnerId()))
                         return;
                     setOneClick(column, true, stakeOf(s.c));
                     const int rung = rungNear(*column, s.b);
                     const qsizetype before = m_venue.orders().size();
                     askGreenUp(*column, rung);
                     column->greenAt(rung);
                     if (!spinUntil([&] { return m_venue.orders().size() > before; }, 3000))
                         return;
                     const VenueOrder hedge = m_venue.orders().last();
                     if (hedge.remaining.sign() > 0)
                         m_venue.fill(hedge.id, hedge.remaining);
                     m_levelled.insert(column->runnerId(),
                                       {hedge.id, column->rows().at(rung).price()});
                 }},
        };
    }

    /// Whether the venue holds a working order on the outcome.
    bool workingOn(const QString& outcomeId) const
    {
        const QList<VenueOrder> orders = m_venue.orders();
        return std::any_of(orders.cbegin(), orders.cend(), [&](const VenueOrder& order) {
            return order.outcomeId == outcomeId && order.remaining.sign() > 0;
        });
    }

    /// The outcomes whose green-up hedge has filled while nothing else works there, yet
    /// whose profit if it wins and if it loses differ by more than a cent of the hedge's
    /// stake at its price (the column sizes a green-up to the cent). An outcome leaves the
    /// check once another order of it is placed.
    QString unlevelled(const QList<VenueOrder>& orders)
    {
        QString out;
        for (auto it = m_levelled.begin(); it != m_levelled.end();) {
            const QString outcomeId = it.key();
            const auto hedge = std::find_if(orders.cbegin(), orders.cend(),
                                            [&](const VenueOrder& o) { return o.id == it->first; });
            // Any order of the outcome placed after the hedge changes what it levelled.
            const bool others =
                hedge != orders.cend() &&
                std::any_of(std::next(hedge), orders.cend(),
                            [&](const VenueOrder& o) { return o.outcomeId == outcomeId; });
            if (others || hedge == orders.cend() || hedge->remaining.sign() > 0 ||
                hedge->matched.sign() <= 0) {
                it = m_levelled.erase(it);
                continue;
            }
            const OutcomeLadderColumn* column = m_ladder.tab()->column(outcomeId);
            const Decimal off =
                column ? (column->profitIfWin() - column->profitIfLose()).abs() : Decimal();
            if (off > Decimal::fromScaled(1, 2) * it->second)
                out += QStringLiteral("; the green-up of %1 filled, yet it wins %2 and loses %3")
                           .arg(outcomeId, column->profitIfWin().toString(),
                                column->profitIfLose().toString());
            ++it;
        }
        return out;
    }

    /// The faults between what the venue matched per outcome and side and the fills the
    /// ladder's columns list (each column its outcome's own, mirrors not summed).
    QString ladderMatched(const QList<VenueOrder>& orders) const
    {
        if (!m_ladder)
            return {};
        std::map<std::pair<QString, int>, Decimal> matched;
        for (const VenueOrder& order : orders)
            matched[{order.outcomeId, int(order.side)}] += order.matched;
        std::map<std::pair<QString, int>, Decimal> listed;
        QSet<QString> shown;
        for (const OutcomeLadderColumn* column : m_ladder.tab()->allColumns()) {
            shown.insert(column->runnerId());
            for (const TradeViewModel* trade : column->trades()) {
                if (!trade->tradeId().endsWith(u'~'))
                    listed[{trade->outcomeId(), int(trade->side())}] += trade->fill().size;
            }
        }
        QString out;
        for (const auto& [key, size] : matched) {
            if (shown.contains(key.first) && listed[key] != size)
                out += QStringLiteral("; the ladder lists fills of %1 on %2 side %3; the venue "
                                      "matched %4")
                           .arg(listed[key].toString(), key.first)
                           .arg(key.second)
                           .arg(size.toString());
        }
        return out;
    }

    DayVenue m_venue;
    DayWindows m_windows;
    /// Outcome → (the order of its green-up whose hedge the venue filled, its price).
    QHash<QString, std::pair<QString, Decimal>> m_levelled;
    GridViewModel* m_grid = nullptr;
    QPointer<OpenOrdersViewModel> m_tab;
    Mix m_mix = Mix::All;
    JourneyLadder m_ladder;
    qsizetype m_asked = 0;
    /// (outcome, side) → the stake the trader's clicks asked for there.
    std::map<std::pair<QString, int>, Decimal> m_stakeAsked;
};

} // namespace vexlane::test::monkey
