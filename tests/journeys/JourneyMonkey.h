#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <random>
#include <tuple>

#include <QCoreApplication>
#include <QList>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include "JourneyLadder.h"
#include "app/views/cards/OwnOrderViewModel.h"
#include "app/views/cards/TradeViewModel.h"
#include "app/windows/grid/GridViewModel.h"
#include "base/Decimal.h"
#include "common/TestSupport.h"

namespace vexlane::test {

/// A random trader's day: a seeded list of steps (trader actions and venue events), each
/// followed by a check of what the windows show against what the venue holds. The steps
/// are made from the seed before the first runs and each reads its numbers as it likes
/// against the state it meets, so any subset of them is still a day that can be run: a
/// failing day is shrunk by running subsets of its steps again, each in a fresh process of
/// this test program.
///
/// VEXLANE_MONKEY_SEED and VEXLANE_MONKEY_STEPS choose the day (by hand, for longer runs);
/// VEXLANE_MONKEY_KEEP (comma-separated step numbers) runs only those steps of it.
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

inline quint64 envNumber(const char* name, quint64 fallback)
{
    bool ok = false;
    const quint64 value = qEnvironmentVariable(name).toULongLong(&ok);
    return ok ? value : fallback;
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
/// dropping first halves, then quarters, then single steps, within `budget` runs.
inline QList<int> shrink(quint64 seed, int count, QList<int> failing, int budget)
{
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
/// `kinds`: `beforeStep` runs before each step, and after it `settle` spins until `check` answers no fault or its time is
/// up, and the first fault fails the test with the day's seed and the shortest run of its
/// steps that still fails. `check` answers a fault's description, empty when none.
inline void runDay(quint64 seed, int count, const QList<Kind>& kinds,
                   const std::function<void()>& beforeStep, const std::function<QString()>& check,
                   const std::function<QString(const std::function<QString()>&)>& settle)
{
    seed = envNumber("VEXLANE_MONKEY_SEED", seed);
    count = int(envNumber("VEXLANE_MONKEY_STEPS", quint64(count)));
    const QList<Step> steps = plan(seed, count, kinds);
    QList<int> keep;
    const QString kept = qEnvironmentVariable("VEXLANE_MONKEY_KEEP");
    if (kept.isEmpty()) {
        for (int i = 0; i < count; ++i)
            keep.append(i);
    } else if (kept != u"none") {
        for (const QString& n : kept.split(u','))
            keep.append(n.toInt());
    }
    const bool shrinking = qEnvironmentVariableIsSet("VEXLANE_MONKEY_SHRINKING");
    QList<int> ran;
    for (int index : keep) {
        if (index < 0 || index >= steps.size())
            continue;
        ran.append(index);
        const Step& step = steps.at(index);
        beforeStep();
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
/// add up to what the venue matched. `fillsPerMatch` is how many fill cards one match
/// makes in the grid (a prediction market lists it on both outcomes).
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
    const auto sizes = [](const QList<OwnOrderViewModel*>& cards, const QString& id) {
        QStringList out;
        for (const OwnOrderViewModel* card : cards) {
            if (card->isWorking() && card->cancelId() == id)
                out.append(card->sizeRemaining().toString());
        }
        return out;
    };
    for (const VenueOrder* order : onBook) {
        const QString want = order->remaining.toString();
        if (grid) {
            const QStringList shown = sizes(grid->cards(), order->id);
            if (shown.size() != fillsPerMatch || shown.first() != want)
                faults.append(QStringLiteral("grid shows order %1 (%2 left) as [%3]")
                                  .arg(order->id, want, shown.join(u',')));
        }
        if (ladder) {
            const OutcomeLadderColumn* column = ladder.tab()->column(order->outcomeId);
            const QStringList shown = column ? sizes(column->orders(), order->id) : QStringList();
            if (shown != QStringList{want})
                faults.append(QStringLiteral("ladder shows order %1 (%2 left) as [%3]")
                                  .arg(order->id, want, shown.join(u',')));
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
        for (const TradeViewModel* trade : grid->trades())
            listed[{trade->outcomeId(), int(trade->side())}] += trade->fill().size;
        if (fillsPerMatch == 1) {
            for (auto& [key, size] : matched) {
                if (listed[key] != size)
                    faults.append(QStringLiteral("grid lists fills of %1 on %2 side %3; the "
                                                 "venue matched %4")
                                      .arg(listed[key].toString(), std::get<0>(key))
                                      .arg(std::get<1>(key))
                                      .arg(size.toString()));
            }
        }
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
