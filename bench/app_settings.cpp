// links: vexlane_app
// Settings file: the record serialised and read back, and a whole save through the manager
// (temporary file, flush and rename included).
#include <benchmark/benchmark.h>

#include <QTemporaryDir>

#include "app/AppPaths.h"
#include "app/settings/AppSettingsJson.h"
#include "app/settings/SettingManager.h"

using namespace vexlane;

namespace {

// A record as a user who trades on three exchanges might have it.
AppSettings usedSettings()
{
    AppSettings s;
    s.marketCategory = QStringLiteral("Sports");
    s.lastStock = StockType::Polymarket;
    s.stakesFor(StockType::Polymarket).defaultStake = Decimal::parse(std::string_view("12.50"));
    // The returned stakes are dropped here and on the next line: these calls matter only for what
    // they do to the record, and just Polymarket is given a stake of its own.
    s.stakesFor(StockType::Betfair);
    s.stakesFor(StockType::BetDex);
    s.installId = QStringLiteral("0a1b2c3d");
    for (int i = 0; i < 6; ++i)
        s.sounds.optionFor(static_cast<AppSound>(i)).volume = 50 + i;
    QStringList markets;
    // Gives twenty distinct ids, from 1.23456780 to 1.234567819, so the last ten are one character
    // longer.
    for (int i = 0; i < 20; ++i)
        markets << QStringLiteral("1.2345678%1").arg(i);
    s.favourites.insert(QStringLiteral("Betfair"), markets);
    s.acceptedTerms = QStringLiteral("2024-05");
    // Taken from the clock, so the serialised record is not byte for byte the same from run to
    // run.
    s.acceptedTermsAt = QDateTime::currentDateTimeUtc();
    return s;
}

} // namespace

static void BM_WriteDefaultSettings(benchmark::State& state)
{
    const AppSettings settings;
    for (auto _ : state) {
        const QByteArray file = AppSettingsJson::write(settings);
        benchmark::DoNotOptimize(file.constData());
    }
}
BENCHMARK(BM_WriteDefaultSettings);

static void BM_WriteUsedSettings(benchmark::State& state)
{
    // Built before the loop, so the time measured is that of serialising alone.
    const AppSettings settings = usedSettings();
    for (auto _ : state) {
        const QByteArray file = AppSettingsJson::write(settings);
        benchmark::DoNotOptimize(file.constData());
    }
}
BENCHMARK(BM_WriteUsedSettings);

static void BM_ReadUsedSettings(benchmark::State& state)
{
    // The reader is fed the writer's own output, made once outside the timed loop.
    const QByteArray file = AppSettingsJson::write(usedSettings());
    for (auto _ : state) {
        const std::optional<AppSettings> settings = AppSettingsJson::readSettings(file);
        benchmark::DoNotOptimize(settings);
    }
    // Widened to 64 bits before the multiplication; the total turns the timing into bytes read per
    // second.
    state.SetBytesProcessed(int64_t(state.iterations()) * file.size());
}
BENCHMARK(BM_ReadUsedSettings);

static void BM_SaveDefaultSettings(benchmark::State& state)
{
    QTemporaryDir folder;
    // Set before the manager is constructed, so that it works in the temporary folder from the
    // start.
    AppPaths::setDataFolder(folder.path());
    SettingManager manager;
    for (auto _ : state)
        manager.save();
    // The setting outlives this function, while the temporary folder is deleted on return.
    AppPaths::setDataFolder(QString());
}
BENCHMARK(BM_SaveDefaultSettings)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
