#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include <QStringList>

#include "app/AppLifecycle.h"
#include "app/diagnostics/MemorySettings.h"
#include "app/services/ServiceFakes.h"
#include "app/services/StockSession.h"
#include "base/Logger.h"
#include "common/TestSupport.h"
#include "fakes/FakeSecretStore.h"
#include "fakes/FakeStock.h"
#include "themes/toast/INotificationShow.h"

namespace vexlane::test {

/// A toast host that keeps every toast as "title | body".
class RecordingHost final : public INotificationShow {
public:
    void show(NotificationType type, const QString& title, const QString& message) override
    {
        types.push_back(type);
        toasts.append(title + QStringLiteral(" | ") + message);
    }
    std::vector<NotificationType> types;
    QStringList toasts;
};

/// What every login card test needs: a session whose factory makes FakeStocks (none for
/// SX Bet, as the program's factory), an in-memory secret store, settings, a toast host,
/// a log capture and a count of main windows opened.
class CardFixture : public ::testing::Test {
public:
    CardFixture()
        : telemetry(journal), automation(journal), setup(journal, QStringLiteral("setup")),
          session(telemetry, automation, {&setup}, StockFactory([this](StockType kind) {
                      std::shared_ptr<fakes::FakeStock> stock;
                      if (kind == StockType::BetSx)
                          return stock; // no adapter for this kind, as in the program
                      stock = std::make_shared<StockAdapter<fakes::FakeStock>>(kind);
                      stock->balances = balances;
                      stock->scriptedAccount = account;
                      if (prepare)
                          prepare(*stock);
                      made.push_back(stock);
                      return stock;
                  }))
    {
        AppLifecycle::install(&lifecycle);
        lifecycle.setReady();
    }
    ~CardFixture() override { AppLifecycle::install(nullptr); }

    /// The card logger's lines as "LEVEL message", in order.
    QStringList lines(const QString& loggerName) const
    {
        QStringList out;
        for (const LogRecord& r : capture.sink().records()) {
            if (r.logger == loggerName)
                out.append(logLevelName(r.level) + u' ' + r.message);
        }
        return out;
    }

    QStringList journal;
    JournalTelemetry telemetry;
    JournalAutomation automation;
    JournalSetup setup;
    /// What the next adapters answer.
    QList<StockBalance> balances{StockBalance{QStringLiteral("pUSD"), dec("12.5"), dec("12.5")}};
    std::optional<StockAccount> account =
        StockAccount{QStringLiteral("0xABCDEF0123456789"), QStringLiteral("Safe Wallet")};
    std::function<void(fakes::FakeStock&)> prepare;
    std::vector<std::shared_ptr<fakes::FakeStock>> made;
    StockSession session;
    /// Ready from the start; a test that needs the gate closed makes its own.
    AppLifecycle lifecycle{AppLifecycle::Host{}};
    fakes::FakeSecretStore store;
    MemorySettings settings;
    RecordingHost host;
    mutable ScopedLogCapture capture{LogLevel::Trace};
    int mainWindows = 0;
};

} // namespace vexlane::test
