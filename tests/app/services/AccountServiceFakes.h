/*
 * Test doubles for services that depend on an exchange session, its link state or sounds. A login
 * through the session runs its factory, which makes a FakeStock and records it, so a test can
 * steer the adapter the session is using. The link and sound fakes need no session: one is driven
 * by the test, the other records what it is asked.
 */
#pragma once

#include <memory>
#include <vector>

#include <QStringList>

#include "ServiceFakes.h"
#include "app/services/ILinkService.h"
#include "app/services/ISoundService.h"
#include "app/services/StockSession.h"
#include "app/diagnostics/MemorySettings.h"
#include "app/settings/ISettingManager.h"
#include "common/TestSupport.h"
#include "fakes/FakeStock.h"

namespace vexlane::test {

/// A session over FakeStocks; activate() logs one in and makes it the current adapter.
class FakeSession {
public:
    FakeSession()
        : m_telemetry(m_journal), m_automation(m_journal),
          session(m_telemetry, m_automation, {}, StockFactory([this](StockType kind) {
                      auto stock = std::make_shared<StockAdapter<fakes::FakeStock>>(kind);
                      made.push_back(stock);
                      return stock;
                  }))
    {
    }

    // Returns the last stock the factory made, so the login has to have run the factory. The
    // reference stays good as long as `made` holds it.
    fakes::FakeStock& activate(StockType kind)
    {
        await(session.loginAsync(kind, QStringLiteral("a"), QStringLiteral("b"),
                                 QStringLiteral("c")));
        await(session.activateAsync(kind));
        return *made.back();
    }

private:
    // Members are made in declaration order: these go to the session's constructor, so they stand
    // before it and end after it.
    QStringList m_journal;
    JournalTelemetry m_telemetry;
    JournalAutomation m_automation;

public:
    std::vector<std::shared_ptr<fakes::FakeStock>> made;
    StockSession session;
};

/// A link service whose state the test sets; set() raises changed() at once.
class ScriptedLink final : public ILinkService {
public:
    StockLink state() const override { return link; }
    void watch() override { ++watches; }
    void set(StockLink next)
    {
        // Stored before the signal, so a slot that reads state() sees the new value.
        link = next;
        Q_EMIT changed();
    }

    StockLink link = StockLink::Up;
    int watches = 0;
};

/// Counts the sounds asked for.
class CountingSounds final : public ISoundService {
public:
    void play(AppSound sound) override { played.push_back(sound); }
    void emit(AppSound, qint32) override {}
    void attach(IBalanceService&) override {}
    void detach(IBalanceService&) override {}

    std::vector<AppSound> played;
};

} // namespace vexlane::test
