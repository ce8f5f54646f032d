/*
 * Supplies the in-memory services that the settings tests share and a container that wires them
 * together. SettingsServices builds an AppServices whose factories return these fakes, and it
 * keeps plain pointers to the settings, the secret store and the sounds. A test prepares or
 * inspects them through those pointers while the page under test uses the same objects through the
 * container. If an exchange kind is given, the constructor also logs it in and makes it active, so
 * the session is ready once the object exists.
 */
#pragma once

#include <memory>

#include <QStringList>

#include "app/windows/AccountServiceFakes.h"
#include "app/AppPaths.h"
#include "app/diagnostics/ITelemetry.h"
#include "app/services/AppServices.h"
#include "app/services/ISoundService.h"
#include "app/services/ServiceFakes.h"
#include "app/settings/ISettingManager.h"
#include "common/TestSupport.h"
#include "fakes/FakeSecretStore.h"
#include "fakes/FakeStock.h"

namespace vexlane::test {

/// A settings manager in memory that counts its saves; the container does not own it.
class CountingSettings final : public ISettingManager {
public:
    // Hands out the record itself, so an edit by a page shows in the test at once, saved or not;
    // the save count is what tells the two apart.
    AppSettings& settings() override { return record; }
    void save() override
    {
        // Counted before the signal, so a slot connected to changed already sees the new number.
        ++saves;
        Q_EMIT changed();
    }

    AppSettings record;
    int saves = 0;
};

/// Sound service that writes every trial play ("emit <sound number> <volume>").
class PreviewSounds final : public ISoundService {
public:
    void play(AppSound sound) override
    {
        journal.append(QStringLiteral("play %1").arg(int(sound)));
    }
    // Written in other words than play(), so a test can tell a trial at a given volume from an
    // ordinary event sound.
    void emit(AppSound sound, qint32 volume) override
    {
        journal.append(QStringLiteral("emit %1 %2").arg(int(sound)).arg(volume));
    }
    void attach(IBalanceService&) override {}
    void detach(IBalanceService&) override {}

    QStringList journal;
};

/// Telemetry whose switch is a plain flag, counting how often it was written.
class SwitchTelemetry final : public ITelemetry {
public:
    bool enabled() const override { return on; }
    void setEnabled(bool value) override
    {
        // Counts each call, even one that sets the present value, so a caller that writes
        // needlessly is caught.
        ++writes;
        on = value;
    }
    void track(TelemetryKind) override {}
    void identify(const QString&) override {}
    void report(const std::exception_ptr&, const QString&) override {}
    QCoro::Task<void> flushAsync(std::chrono::milliseconds) override { co_return; }
    void persist() override {}

    bool on = true;
    int writes = 0;
};

/// A container over fakes that the test reaches through the pointers below, with a session
/// that has `connected` logged in and active (none: no exchange connected).
class SettingsServices {
public:
    // The factories capture this to fill the pointers, so the object must stay at the address
    // where it was built.
    explicit SettingsServices(std::optional<StockType> connected, bool storeUsable = true)
    {
        AppServices::Factories f;
        f.settings = [this](AppServices&) {
            auto made = std::make_unique<CountingSettings>();
            // The pointer is taken before ownership moves to the container; it stays valid as long
            // as services does.
            settings = made.get();
            return made;
        };
        f.secretStore = [this, storeUsable](AppServices&) {
            auto made = std::make_unique<fakes::FakeSecretStore>(storeUsable);
            store = made.get();
            return made;
        };
        f.sounds = [this](AppServices&) {
            auto made = std::make_unique<PreviewSounds>();
            sounds = made.get();
            return made;
        };
        f.telemetry = [this](AppServices&) { return std::make_unique<JournalTelemetry>(journal); };
        f.automation = [this](AppServices&) {
            return std::make_unique<JournalAutomation>(journal);
        };
        f.balance = [this](AppServices&) { return std::make_unique<JournalBalance>(journal); };
        f.stocks = [](StockType kind) {
            return std::make_shared<StockAdapter<fakes::FakeStock>>(kind);
        };
        services = std::make_unique<AppServices>(std::move(f));
        // Asking for the three services here makes their factories run, so the pointers are set
        // before the constructor ends.
        services->settings();
        services->secretStore();
        services->sounds();
        if (connected) {
            StockSession& session = services->session();
            const std::shared_ptr<IStock> in = await(session.loginAsync(
                *connected, QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")));
            // The login must yield a stock before activation is tried. EXPECT is used because
            // gtest's ASSERT macros do not work in a constructor.
            EXPECT_TRUE(in && await(session.activateAsync(*connected)));
        }
    }

    // Declared before services, so it outlives the journal fakes that were given it.
    QStringList journal;
    std::unique_ptr<AppServices> services;
    CountingSettings* settings = nullptr;
    fakes::FakeSecretStore* store = nullptr;
    PreviewSounds* sounds = nullptr;
};

} // namespace vexlane::test
