#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "app/services/AutomationService.h"
#include "base/Logger.h"
#include "base/async/Clock.h"
#include "common/TestSupport.h"
#include "engine/storage/SqliteEngineStore.h"
#include "engine/tasks/EngineTaskSettings.h"
#include "fakes/FakeStock.h"

namespace vexlane::test {

using namespace Qt::StringLiterals;

/// A Polymarket account "fake-account" with market M1 (runner R1) and a service on a
/// database in a temporary folder, timed by a fake clock.
class AutomationFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        service = makeService();
        ASSERT_TRUE(await(stock->loginAsync({})));
        addMarket(u"M1"_s);
    }

    void TearDown() override
    {
        if (service)
            await(service->stopAsync());
        service.reset();
        FakeClock::settle();
    }

    std::unique_ptr<AutomationService> makeService()
    {
        AutomationService::Options options;
        options.clock = &clock;
        return std::make_unique<AutomationService>(path(), options);
    }

    QString path() const { return dir.filePath(u"data/engine.db"_s); }

    void addMarket(const QString& id)
    {
        auto market = std::make_shared<StockMarket>();
        market->id = id;
        market->name = u"Market "_s + id;
        market->eventId = u"E1"_s;
        market->eventName = u"Event one"_s;
        market->state = StockMarketState::Open;
        market->setRunners({std::make_shared<StockRunner>(u"R1"_s, u"Runner R1"_s)});
        stock->markets.insert(id, market);
    }

    static std::shared_ptr<LimitTaskSetting> setting(const QString& market = u"M1"_s)
    {
        auto s = std::make_shared<LimitTaskSetting>();
        s->name = u"Alpha"_s;
        s->marketId = market;
        s->runnerId = u"R1"_s;
        s->side = StockSide::Back;
        s->price = dec("0.45");
        s->size = dec("10");
        return s;
    }

    void start(StockType kind = StockType::Polymarket)
    {
        await(service->startAsync(stock, kind));
        FakeClock::settle();
    }

    TaskDraft draft(const QString& market = u"M1"_s)
    {
        std::optional<TaskDraft> made = await(service->createDraftAsync(setting(market)));
        if (!made)
            throw std::runtime_error("no draft");
        return *made;
    }

    /// Runs the event loop until `done` holds (the store answers from its own thread).
    static bool waitFor(const std::function<bool()>& done) { return spinUntil(done); }

    /// Waits until the running engine holds one task whose one order the exchange took.
    bool waitForTakenOrder()
    {
        return waitFor([this] {
            const EngineSnapshot s = service->snapshot();
            return s.tasks.size() == 1 && s.tasks[0].workers.size() == 1 &&
                   s.tasks[0].workers[0].orders.size() == 1 &&
                   s.tasks[0].workers[0].orders[0].status == EngineOrderStatus::Executable;
        });
    }

    /// Waits until the running engine holds no task.
    bool waitForNoTask()
    {
        return waitFor([this] { return service->snapshot().tasks.empty(); });
    }

    /// The messages of one logger, in order.
    QStringList lines(const QString& logger)
    {
        QStringList out;
        for (const LogRecord& r : logs.sink().records())
            if (r.logger == logger)
                out.append(r.message);
        return out;
    }
    QStringList linesStarting(const QString& prefix)
    {
        QStringList out;
        for (const LogRecord& r : logs.sink().records())
            if (r.message.startsWith(prefix))
                out.append(r.message);
        return out;
    }

    /// The drafts stored in the database, read through a store of its own (the service's
    /// store must be closed or idle).
    QList<StoredDraft> storedDrafts()
    {
        std::unique_ptr<SqliteEngineStore> other =
            await(SqliteEngineStore::openAsync(path(), clock));
        QList<StoredDraft> rows =
            await(other->loadDrafts(StockType::Polymarket, u"fake-account"_s));
        await(other->closeAsync());
        return rows;
    }
    /// Adds a draft row to the database behind the service's back.
    qint64 storeDraft(EngineTaskType type, const QString& json)
    {
        std::unique_ptr<SqliteEngineStore> other =
            await(SqliteEngineStore::openAsync(path(), clock));
        StoredDraft row;
        row.account = u"fake-account"_s;
        row.type = type;
        row.setting = json;
        const qint64 id = await(other->addDraft(row));
        await(other->closeAsync());
        return id;
    }

    QTemporaryDir dir;
    FakeClock clock{QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7), Qt::UTC)};
    ScopedLogCapture logs;
    std::shared_ptr<fakes::FakeStock> stock = std::make_shared<StockAdapter<fakes::FakeStock>>();
    std::unique_ptr<AutomationService> service;
};

} // namespace vexlane::test
