#pragma once
// The flood of price changes the stream benchmarks send through the loopback Betfair venue:
// a market of 20 runners with ten offers a side each around the runner's own centre, and
// change n of the stream, which sets one offer of one runner to a size that offer has not
// had. Shared by the benchmarks that time the program against that stream.
#include <ctime>

#include <QList>
#include <QString>

#include "VenueThread.h"
#include "base/Decimal.h"
#include "betfair/stock/BetfairTicks.h"
#include "fakes/venues/BetfairVenue.h"

namespace vexlane::bench::flood {

constexpr int kRunners = 20;
constexpr int kLevels = 10; // offers per side of a runner that the stream changes
/// Changes between two changes of the same offer: every runner, side and level once.
constexpr int kCycle = kRunners * 2 * kLevels;
/// The flooded market's id and its first runner's selection id.
inline const QString kMarketId = QStringLiteral("1.301");
constexpr qint64 kFirstSelection = 501;

inline double processCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

inline double threadCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

inline qint64 nowNs()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return qint64(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

/// The tick index at the middle of runner `r`'s book: its backs below, its lays above.
inline int centreOf(int r)
{
    return int(BetfairTicks::prices().indexOf(Decimal(2))) + 8 * r;
}

/// The size change n sets: one more each time its offer comes round, so never one that
/// offer has had. Change n is the (n / kCycle)-th change of its offer, which sets 2 + that.
inline Decimal sizeOf(int n)
{
    return Decimal(quint32(2 + n / kCycle));
}

/// Change n of the stream: runner n % 20, then each side and level of it in turn, to
/// sizeOf(n).
inline fakes::BetfairVenue::OfferChange changeOf(int n)
{
    const int runner = n % kRunners;
    const int step = n / kRunners;
    const bool back = step % 2 == 0;
    const int level = (step / 2) % kLevels;
    const int centre = centreOf(runner);
    const QList<Decimal>& ticks = BetfairTicks::prices();
    return {kMarketId, kFirstSelection + runner, back,
            ticks[back ? centre - 1 - level : centre + 1 + level], sizeOf(n)};
}

/// The venue on a thread of its own, open, with the 20-runner market added to its exchange
/// (an event's third market, next to the two open() makes).
class FloodVenue : public VenueThread<fakes::BetfairVenue> {
public:
    FloodVenue()
        : VenueThread<fakes::BetfairVenue>([](fakes::BetfairVenue& venue) {
              venue.open();
              fakes::BetfairVenue::Market market{kMarketId, QStringLiteral("To Win"),
                                                 QStringLiteral("WIN"), {}};
              const QList<Decimal>& ticks = BetfairTicks::prices();
              for (int r = 0; r < kRunners; ++r) {
                  fakes::BetfairVenue::Runner runner{
                      kFirstSelection + r, QStringLiteral("Runner ") + QString::number(r + 1),
                      {}, {}};
                  for (int level = 0; level < kLevels; ++level) {
                      runner.toBack[ticks[centreOf(r) - 1 - level]] =
                          Decimal(quint32(1000 + level));
                      runner.toLay[ticks[centreOf(r) + 1 + level]] = Decimal(quint32(1000 + level));
                  }
                  market.runners.append(runner);
              }
              venue.markets().append(market);
          })
    {
    }
};

} // namespace vexlane::bench::flood
