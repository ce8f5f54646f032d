#pragma once

#include <memory>
#include <vector>

#include <QStringList>

#include "ServiceFakes.h"
#include "app/services/StockSession.h"
#include "app/settings/ISettingManager.h"
#include "base/async/Clock.h"
#include "common/TestSupport.h"
#include "fakes/FakeStock.h"

namespace vexlane::test {

/// Settings kept in memory that count their saves and announce no change (the settings
/// fake of the service tests announces each save).
class QuietSettings final : public ISettingManager {
public:
    AppSettings& settings() override { return record; }
    void save() override { ++saves; }

    AppSettings record;
    int saves = 0;
};

/// A session on fake adapters and a fake clock for the account services: connect() logs in
/// and activates a new FakeStock, disconnect() closes the session as going back to the
/// connection window does.
class AccountFixture {
public:
    AccountFixture()
        : telemetry(journal), automation(journal),
          session(telemetry, automation, {}, StockFactory([this](StockType kind) {
                      auto stock = std::make_shared<StockAdapter<fakes::FakeStock>>(kind);
                      made.push_back(stock);
                      return stock;
                  }))
    {
    }
    /// The services are gone by now: what their cancelled loops queued runs to its end while
    /// the clock still lives.
    ~AccountFixture() { FakeClock::settle(); }

    /// A logged-in FakeStock of `kind`, now the session's current adapter.
    std::shared_ptr<fakes::FakeStock> connect(StockType kind = StockType::Polymarket)
    {
        await(session.loginAsync(kind, QStringLiteral("a"), QStringLiteral("b"),
                                 QStringLiteral("c")));
        EXPECT_TRUE(await(session.activateAsync(kind)));
        return made.back();
    }
    void disconnect()
    {
        session.close();
        FakeClock::settle();
    }

    FakeClock clock;
    QStringList journal;
    JournalTelemetry telemetry;
    JournalAutomation automation;
    std::vector<std::shared_ptr<fakes::FakeStock>> made;
    StockSession session;
};

} // namespace vexlane::test
