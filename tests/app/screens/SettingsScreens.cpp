/*
 * Builds the settings window's view model for the screenshot program, one picture per function.
 * The functions differ in the tab, the state of the fake secret store and an optional change to
 * the pages; settingsWindow does the shared work. A store's state must be set before that call,
 * because the call builds the relayer page and waits for it to be ready. The `prepare` change
 * comes after that, on the finished view model, and the result owns both the view model and the
 * store.
 */
#include "SettingsScreens.h"

#include "ScreenServices.h"
#include "app/services/AppServices.h"
#include "app/services/ISoundService.h"
#include "app/services/PolymarketRelayerKey.h"
#include "app/settings/ISettingManager.h"
#include "app/windows/settings/SettingsViewModel.h"
#include "app/windows/settings/SoundItemViewModel.h"
#include "common/TestSupport.h"
#include "fakes/FakeSecretStore.h"

namespace vexlane::screens {

namespace {

using namespace Qt::StringLiterals;

/// The relayer page's own secret store, kept while the screen is drawn.
struct KeyStore : QObject {
    explicit KeyStore(bool usable) : store(usable) {}
    // Declared before `key`, which is built from it: members are constructed in this order and
    // destroyed in reverse.
    fakes::FakeSecretStore store;
    PolymarketRelayerKey key{store, Logger(u"App"_s)};
};

/// Sounds that play nothing: the screens open no audio device.
struct SilentSounds final : ISoundService {
    void play(AppSound) override {}
    void emit(AppSound, qint32) override {}
    void attach(IBalanceService&) override {}
    void detach(IBalanceService&) override {}
};

/// The window's view model over the screens' services, with the relayer page over `keys`,
/// showing the tab at `tab`.
ScreenSetup settingsWindow(int tab, std::unique_ptr<KeyStore> keys,
                           void (*prepare)(SettingsViewModel&) = nullptr)
{
    AppServices& services = ScreenServices::instance().services();
    StockSession& session = services.session();
    SettingsViewModel::Pages pages;
    pages.general = std::make_unique<GeneralViewModel>(services.settings(), services.loc());
    // Static, so it still exists while the view model built over it is drawn, after this function
    // has returned.
    static SilentSounds silent;
    pages.sounds = std::make_unique<SoundViewModel>(services.settings(), silent);
    pages.ladder = std::make_unique<LadderSettingsViewModel>(services.settings(), session);
    pages.diagnostics =
        std::make_unique<DiagnosticsViewModel>(services.settings(), session, services.balance(),
                                               services.telemetry(), [](const QString&) {});
    // The key and store stay at their heap address when `keys` is moved below. The lambda looks up
    // the current stock at each call instead of fixing one here.
    pages.polymarket = std::make_unique<PolymarketSettingsViewModel>(
        keys->key, keys->store, [&session] { return session.current(); });
    PolymarketSettingsViewModel& relayer = *pages.polymarket;
    test::spinUntil([&] { return relayer.isReady(); });

    auto viewModel = std::make_unique<SettingsViewModel>(std::move(pages));
    if (prepare)
        prepare(*viewModel);
    ScreenSetup setup;
    // The raw pointer is taken before the move below empties `viewModel`; the object itself does
    // not move.
    setup.properties = {{u"viewModel"_s, QVariant::fromValue<QObject*>(viewModel.get())},
                        {u"currentIndex"_s, tab}};
    setup.owned.push_back(std::move(viewModel)); // before the store it asks
    setup.owned.push_back(std::move(keys));
    return setup;
}

} // namespace

ScreenSetup settingsGeneral(ScreenContext&)
{
    return settingsWindow(0, std::make_unique<KeyStore>(true));
}

ScreenSetup settingsSounds(ScreenContext&)
{
    // Without captures the lambda converts to the plain function pointer `prepare`, so it reaches
    // the pages only through `vm`.
    return settingsWindow(1, std::make_unique<KeyStore>(true), [](SettingsViewModel& vm) {
        SoundViewModel& sounds = *vm.sounds();
        sounds.item(1)->setVolume(45);
        sounds.item(3)->setIsEnabled(false);
        sounds.item(5)->setVolume(100);
    });
}

ScreenSetup settingsLadder(ScreenContext&)
{
    return settingsWindow(2, std::make_unique<KeyStore>(true), [](SettingsViewModel& vm) {
        // 5, 10 and 25 are plain numbers; 1e3 is in exponent form.
        vm.ladder()->setStakes(u"5, 10, 25, 1e3"_s);
    });
}

ScreenSetup settingsDiagnostics(ScreenContext&)
{
    return settingsWindow(3, std::make_unique<KeyStore>(true),
                          [](SettingsViewModel& vm) { vm.diagnostics()->saveReport(); });
}

ScreenSetup settingsPolymarketStored(ScreenContext&)
{
    auto keys = std::make_unique<KeyStore>(true);
    keys->store.entries.insert(PolymarketRelayerKey::kEntry.toString(),
                               u"7c3e9a15-d2f4-4b8e-9a61-3f5b2c8d7e40"_s);
    return settingsWindow(5, std::move(keys));
}

ScreenSetup settingsPolymarketNoStore(ScreenContext&)
{
    return settingsWindow(5, std::make_unique<KeyStore>(false));
}

ScreenSetup settingsPolymarketUnreadable(ScreenContext&)
{
    auto keys = std::make_unique<KeyStore>(true);
    // The store is usable but its reads fail, unlike the screen above, whose store is not usable
    // at all.
    keys->store.readFails = true;
    return settingsWindow(5, std::move(keys));
}

} // namespace vexlane::screens
