// A limit task on the Betfair and BetDEX adapters against their loopback venues, whose
// process is dropped while the venue holds back the placement's answer. These venues give
// no id before the answer, so the next process looks for the order among the market's
// orders: one matched in full as it arrived never rested among the open orders, and is
// still found, and the task completes with the matched stake.
#include <gtest/gtest.h>

#include <functional>

#include "betdex/stock/BetDexStock.h"
#include "betfair/stock/BetfairStock.h"
#include "common/TestSupport.h"
#include "engine/EngineHost.h"
#include "engine/kit/EngineKit.h"
#include "fakes/venues/BetDexVenue.h"
#include "fakes/venues/BetfairVenue.h"

using namespace vexlane;
using namespace vexlane::test;
using namespace Qt::StringLiterals;

namespace {

/// How long the venue holds back the answer of a placement whose process is dropped.
constexpr int kHeldAnswerMs = 1'500;

/// One exchange's venue and what a task there needs.
struct ExchangeCase {
    const char* name;
    StockType type;
    QString marketId;
    QString runnerId;
    const char* price;
    /// The name of the venue's placement operation (its faults are set by it).
    QString placeOp;
};

/// The venue of one exchange and a logged-in adapter on it.
class ExchangeVenue {
public:
    virtual ~ExchangeVenue() = default;
    virtual std::shared_ptr<IStock> logIn(Clock& clock) = 0;
    virtual fakes::VenueFaults& faults() = 0;
    /// The venue's orders, by id, in order.
    virtual QStringList orderIds() const = 0;
    /// Matches the rest of the newest order.
    virtual void matchNewest(const Decimal& stake) = 0;
};

class BetfairPlace final : public ExchangeVenue {
public:
    BetfairPlace() { m_venue.open(); }
    std::shared_ptr<IStock> logIn(Clock& clock) override
    {
        auto stock = std::make_shared<StockAdapter<BetfairStock>>(m_venue.stockOptions(&clock));
        stock->setCredentials(u"ann"_s, u"pw"_s, QString());
        EXPECT_TRUE(await(stock->loginAsync({})));
        return stock;
    }
    fakes::VenueFaults& faults() override { return m_venue.faults(); }
    QStringList orderIds() const override
    {
        QStringList out;
        for (const fakes::BetfairVenue::Bet& b : m_venue.bets())
            out.append(b.betId);
        return out;
    }
    void matchNewest(const Decimal& stake) override
    {
        m_venue.fill(m_venue.bets().last().betId, stake);
    }

private:
    fakes::BetfairVenue m_venue;
};

class BetDexPlace final : public ExchangeVenue {
public:
    BetDexPlace() { m_venue.open(); }
    std::shared_ptr<IStock> logIn(Clock& clock) override
    {
        auto stock =
            std::make_shared<StockAdapter<betdex::BetDexStock>>(m_venue.stockOptions(&clock));
        stock->setSandbox(false);
        stock->setCredentials(QString::fromLatin1(fakes::BetDexVenue::kAppId),
                              QString::fromLatin1(fakes::BetDexVenue::kApiKey),
                              QString::fromLatin1(fakes::BetDexVenue::kWalletId));
        EXPECT_TRUE(await(stock->loginAsync({})));
        return stock;
    }
    fakes::VenueFaults& faults() override { return m_venue.faults(); }
    QStringList orderIds() const override
    {
        QStringList out;
        for (const fakes::BetDexVenue::Order& o : m_venue.orders())
            out.append(o.id);
        return out;
    }
    void matchNewest(const Decimal& stake) override
    {
        m_venue.fill(m_venue.orders().last().id, stake);
    }

private:
    fakes::BetDexVenue m_venue;
};

/// One engine process: its adapter, its store and its host.
struct ExchangeProcess {
    std::shared_ptr<IStock> stock;
    MemoryEngineStore store;
    RecordingJournal journal;
    RecordingNotifier notifier;
    EngineActivity activity;
    std::unique_ptr<EngineHost> host;
};

TEST(ExchangeAdoptionTest, AnOrderMatchedBeforeTheAnswerIsFoundAfterTheProcessDropped)
{
    const ExchangeCase exchanges[] = {
        {"Betfair", StockType::Betfair, u"1.201"_s, u"1.201/101"_s, "2.5", u"placeOrders"_s},
        {"BetDEX", StockType::BetDex, u"mkt-1"_s, u"out-1"_s, "2.14", u"orders"_s},
    };
    for (const ExchangeCase& x : exchanges)
        for (const bool matchedAtOnce : {true, false}) {
            SCOPED_TRACE(x.name);
            SCOPED_TRACE(matchedAtOnce ? "matched at once" : "resting");
            FakeClock clock{QDateTime::currentDateTimeUtc()};
            ScopedLogCapture logs{LogLevel::Info};
            std::unique_ptr<ExchangeVenue> venue;
            if (x.type == StockType::Betfair)
                venue = std::make_unique<BetfairPlace>();
            else
                venue = std::make_unique<BetDexPlace>();
            std::vector<std::unique_ptr<ExchangeProcess>> processes;
            const auto start = [&](const MemoryEngineStore* rows) -> ExchangeProcess& {
                auto p = std::make_unique<ExchangeProcess>();
                p->stock = venue->logIn(clock);
                if (rows)
                    p->store.copyRowsFrom(*rows);
                p->host = std::make_unique<EngineHost>(p->stock, x.type, p->store, p->journal,
                                                       p->notifier, Currency::defaultCurrency(),
                                                       Logger(u"Engine"_s),
                                                       EngineRuntime(clock, p->activity));
                processes.push_back(std::move(p));
                return *processes.back();
            };
            auto setting = std::make_shared<LimitTaskSetting>();
            setting->name = u"Home"_s;
            setting->marketId = x.marketId;
            setting->runnerId = x.runnerId;
            setting->side = StockSide::Back;
            setting->price = dec(x.price);
            setting->size = dec("10");

            // The venue holds the answer back; the process is gone before it comes.
            venue->faults().holdNext(x.placeOp, kHeldAnswerMs);
            if (matchedAtOnce)
                venue->faults().beforeAnswer(x.placeOp,
                                             [&venue] { venue->matchNewest(dec("10")); });
            ExchangeProcess& first = start(nullptr);
            await(first.host->startAsync(setting, CancellationToken::none()));
            ASSERT_TRUE(spinUntil([&] { return venue->orderIds().size() == 1; }));
            ASSERT_TRUE(spinUntil([&] { return !first.store.orders.empty(); }));
            MemoryEngineStore left;
            left.copyRowsFrom(first.store);
            ASSERT_TRUE(left.orders.begin()->second.betId.isEmpty());

            ExchangeProcess& second = start(&left);
            await(second.host->restoreAsync(CancellationToken::none()));
            const auto adopted = [&] {
                return !second.store.orders.begin()->second.betId.isEmpty();
            };
            ASSERT_TRUE(spinUntil(adopted))
                << logs->messages(LogLevel::Info).join(u'\n').toStdString();
            EXPECT_EQ(second.store.orders.begin()->second.betId, venue->orderIds().first());
            const EngineExecutorStatus status =
                matchedAtOnce ? EngineExecutorStatus::Completed : EngineExecutorStatus::Active;
            EXPECT_TRUE(
                spinUntil([&] { return second.store.executors.begin()->second.status == status; }));
            EXPECT_EQ(second.store.tasks.begin()->second.status,
                      matchedAtOnce ? EngineTaskStatus::Completed : EngineTaskStatus::Active);
            EXPECT_EQ(second.store.orders.begin()->second.sizeMatched.value_or(Decimal()),
                      matchedAtOnce ? dec("10") : Decimal());
            EXPECT_EQ(venue->orderIds().size(), 1);

            // The adapters go first, so that the answer still held back ends.
            for (const std::unique_ptr<ExchangeProcess>& p : processes)
                p->stock->dispose();
            for (const std::unique_ptr<ExchangeProcess>& p : processes)
                await(p->host->disposeAsync());
            spinUntil([] { return false; }, kHeldAnswerMs + 200);
            clock.settle();
            processes.clear();
            venue.reset();
            spinUntil([] { return false; }, 50);
        }
}

} // namespace
