// The sound service's switches, volumes, load cache and balance hook, over a recording
// player.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "AccountServiceFakes.h"
#include "app/services/AppSounds.h"
#include "app/services/IBalanceService.h"
#include "app/services/SoundService.h"
#include "base/Error.h"

namespace vexlane {
namespace {

using test::dec;

// The channel count stands in for the file's identity. Equality compares the volumes as exact
// doubles, so expected values must be what the service's arithmetic gives.
struct Played {
    qint32 channels;
    double volume;
    friend bool operator==(const Played&, const Played&) = default;
};

// The service owns its player, so the record lives outside it, in a vector the test can still
// read.
class RecordingPlayer final : public ISoundPlayer {
public:
    explicit RecordingPlayer(std::vector<Played>& played) : m_played(played) {}
    void play(const WaveFile& wave, double volume) override
    {
        m_played.push_back({wave.channels, volume});
    }

private:
    std::vector<Played>& m_played;
};

/// A balance service that only raises changed() when told.
class FakeBalance final : public IBalanceService {
public:
    void start() override {}
    void stop() override {}
    std::optional<StockBalance> current() const override { return {}; }
    Decimal positionsValue() const override { return {}; }
    QString availableText() const override { return {}; }
    QString totalText() const override { return {}; }
    QString symbol() const override { return {}; }
    QCoro::Task<void> updatePositionsAsync(CancellationToken) override { co_return; }

    /// A change of the cash total from `before` (none: the first push) to `after`, with the
    /// positions value moving by `positions`.
    void change(std::optional<Decimal> before, Decimal after, Decimal positions = {})
    {
        // `previous` stays empty for a first push, and only the later positions value is filled
        // in. The service reacts within the signal, which is why tests check `played` right after
        // this call without running the event loop.
        BalanceChange c;
        if (before) {
            c.previous = StockBalance{};
            c.previous->total = *before;
        }
        c.current.total = after;
        c.positionsAfter = positions;
        Q_EMIT changed(c);
    }
};

class SoundServiceTest : public ::testing::Test {
protected:
    // Removes the options the settings start with, so each test sees just the ones it adds.
    SoundServiceTest() { settings.record.sounds.events.clear(); }

    SoundService makeService(QString folder = AppSounds::mediaFolder())
    {
        // Returned as a temporary, which C++17 builds directly in the caller's variable, so the
        // service needs no copy or move.
        return SoundService(settings, Logger(QStringLiteral("App")),
                            std::make_unique<RecordingPlayer>(played), std::move(folder));
    }

    // The service and its player refer to these two members; being part of the fixture, they
    // outlive a service local to a test.
    test::MemorySettings settings;
    std::vector<Played> played;
};

// FundsIn is the one stereo file: its channel count tells it apart from the others.
TEST_F(SoundServiceTest, PlayFollowsTheSwitchesAndVolumes)
{
    struct Case {
        const char* name;
        bool master;
        std::optional<SoundOption> option;
        std::vector<Played> expected;
    };
    // Volumes are percentages that reach the player as fractions: 40 becomes 0.4, while 150 is cut
    // to 100 and gives 1.0. Volume 0 still calls the player, unlike a switch that is off.
    const Case cases[] = {
        {"master on, option on", true, SoundOption{true, 40}, {{2, 0.4}}},
        {"master off", false, SoundOption{true, 40}, {}},
        {"option off", true, SoundOption{false, 40}, {}},
        {"volume 0 reaches the player as 0", true, SoundOption{true, 0}, {{2, 0.0}}},
        {"volume 150 is clamped", true, SoundOption{true, 150}, {{2, 1.0}}},
        {"volume -5 is clamped", true, SoundOption{true, -5}, {{2, 0.0}}},
        {"no option plays at 70", true, std::nullopt, {{2, 0.7}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        played.clear();
        settings.record.sounds.enabled = c.master;
        // Cleared for each row because options carry over, and because playing a sound without one
        // adds it to the settings.
        settings.record.sounds.events.clear();
        if (c.option)
            settings.record.sounds.events.insert(AppSound::FundsIn, *c.option);
        SoundService service = makeService();
        service.play(AppSound::FundsIn);
        EXPECT_EQ(played, c.expected);
    }
}

TEST_F(SoundServiceTest, AMissingOptionIsAddedInMemoryOnly)
{
    SoundService service = makeService();
    service.play(AppSound::OrderPlaced);
    // ASSERT rather than EXPECT: the next line dereferences the result of find(), which would be
    // the end iterator if the option were missing.
    ASSERT_TRUE(settings.record.sounds.events.contains(AppSound::OrderPlaced));
    EXPECT_EQ(*settings.record.sounds.events.find(AppSound::OrderPlaced), (SoundOption{true, 70}));
    EXPECT_EQ(settings.saves, 0);
}

TEST_F(SoundServiceTest, OneSoundSwitchedOffLeavesTheOthers)
{
    settings.record.sounds.events.insert(AppSound::OrderPlaced, SoundOption{false, 70});
    SoundService service = makeService();
    service.play(AppSound::OrderPlaced);
    service.play(AppSound::OrderMatched);
    // The single entry comes from OrderMatched, a mono file without an option of its own, which
    // therefore plays at the default 70.
    EXPECT_EQ(played, (std::vector<Played>{{1, 0.7}}));
}

// emit() takes its volume from the caller, so neither the switches nor the stored volume of 10
// count: 55 gives 0.55 and 300 is cut to 1.0.
TEST_F(SoundServiceTest, EmitIgnoresTheSwitchesButClampsTheVolume)
{
    settings.record.sounds.enabled = false;
    settings.record.sounds.events.insert(AppSound::FundsIn, SoundOption{false, 10});
    SoundService service = makeService();
    service.emit(AppSound::FundsIn, 55);
    service.emit(AppSound::FundsIn, 300);
    EXPECT_EQ(played, (std::vector<Played>{{2, 0.55}, {2, 1.0}}));
}

TEST_F(SoundServiceTest, AMissingFileIsLoggedOnceAndStaysSilent)
{
    QTemporaryDir empty;
    ScopedLogCapture capture;
    // path() has no slash at its end, so one is added to make it a folder prefix.
    SoundService service = makeService(empty.path() + u'/');
    service.play(AppSound::OrderFailed);
    service.play(AppSound::OrderFailed);
    // play() and emit() share the remembered failure: three attempts in all give one Warn line.
    service.emit(AppSound::OrderFailed, 100);
    EXPECT_TRUE(played.empty());
    // Must hold before the next line may index the first record.
    ASSERT_EQ(capture->messages(LogLevel::Warn),
              QStringList{QStringLiteral("Failed to load sound error.wav")});
    EXPECT_TRUE(capture->records()[0].exception.startsWith(QStringLiteral("IOException: ")));
}

TEST_F(SoundServiceTest, AFileThatIsNoWaveIsSilentWithoutALogLine)
{
    QTemporaryDir folder;
    QFile file(folder.filePath(QStringLiteral("taken.wav")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The length is given because the text contains zero bytes; as a plain C string it would end
    // after "RIFF". The result is a 12-byte header with no chunks behind it.
    file.write("RIFF\0\0\0\0WAVE", 12);
    // Closing flushes the bytes to disk before the service reads the file.
    file.close();
    ScopedLogCapture capture;
    SoundService service = makeService(folder.path() + u'/');
    service.play(AppSound::OrderMatched);
    EXPECT_TRUE(played.empty());
    EXPECT_TRUE(capture->messages(LogLevel::Warn).isEmpty());
}

TEST_F(SoundServiceTest, AFileIsReadOnce)
{
    QTemporaryDir folder;
    // Copied to the name the service looks for, since the bundled original can't be removed.
    ASSERT_TRUE(QFile::copy(AppSounds::asset(AppSound::OrderCancelled),
                            folder.filePath(QStringLiteral("delete.wav"))));
    SoundService service = makeService(folder.path() + u'/');
    service.play(AppSound::OrderCancelled);
    // With the file gone, the second play can only succeed from the copy kept in memory.
    ASSERT_TRUE(QFile::remove(folder.filePath(QStringLiteral("delete.wav"))));
    service.play(AppSound::OrderCancelled);
    EXPECT_EQ(played, (std::vector<Played>{{1, 0.7}, {1, 0.7}}));
}

TEST_F(SoundServiceTest, ASilentPlayerPlaysNothingAndLogsNothing)
{
    ScopedLogCapture capture;
    SoundService service(settings, Logger(QStringLiteral("App")),
                         std::make_unique<SilentSoundPlayer>());
    service.play(AppSound::FundsIn);
    service.emit(AppSound::Disconnected, 100);
    // Checks records of every level, not just warnings.
    EXPECT_TRUE(capture->records().empty());
}

// The sound depends on the change in cash and positions together, so moving value between the two
// is not a gain.
TEST_F(SoundServiceTest, ABalanceGainPlaysFundsInWhileAttached)
{
    struct Case {
        const char* name;
        std::optional<Decimal> before;
        Decimal after;
        Decimal positions;
        bool plays;
    };
    const Case cases[] = {
        // Cash up 5, positions down 2: the account gained 3.
        {"cash 5, total 3", dec("10"), dec("15"), dec("-2"), true},
        // Money moved from positions to cash.
        {"cash 5, total 0", dec("10"), dec("15"), dec("-5"), false},
        {"cash down", dec("15"), dec("10"), dec("0"), false},
        {"first push", std::nullopt, dec("15"), dec("0"), false},
    };
    // Declared before the service, so it is still alive when the service is destroyed.
    FakeBalance balance;
    SoundService service = makeService();
    service.attach(balance);
    // If this connected a second time, a gain would play twice and the count of 1 below would
    // fail.
    service.attach(balance); // once is enough
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        played.clear();
        balance.change(c.before, c.after, c.positions);
        EXPECT_EQ(played.size(), c.plays ? 1u : 0u);
    }

    // A single detach has to undo both attaches. The change that follows, cash up 5 with positions
    // unmoved, would otherwise play.
    service.detach(balance);
    played.clear();
    balance.change(dec("10"), dec("15"));
    EXPECT_TRUE(played.empty());
}

TEST(AppSounds, TheTableInEnumOrder)
{
    const QStringList files{QStringLiteral("funds.wav"), QStringLiteral("unmatched.wav"),
                            QStringLiteral("taken.wav"), QStringLiteral("delete.wav"),
                            QStringLiteral("error.wav"), QStringLiteral("suspended.wav")};
    // Casting the index to the enum ties each row to its enum value, so a row out of order fails
    // here.
    for (qint32 i = 0; i < 6; ++i) {
        const SoundEvent& row = AppSounds::of(AppSound(i));
        EXPECT_EQ(row.sound, AppSound(i));
        EXPECT_EQ(row.file, files[i]);
        EXPECT_EQ(AppSounds::asset(AppSound(i)), u":/Vexlane/App/assets/Media/" + files[i]);
    }
    EXPECT_EQ(AppSounds::of(AppSound::FundsIn).description,
              QStringLiteral("Money arrived — a deposit or a trade closed in profit"));
    EXPECT_EQ(AppSounds::of(AppSound::OrderFailed).title, QStringLiteral("Order rejected"));
    // 6 and -1 lie just outside the valid 0 to 5; the lookup must throw instead of reading past
    // the table.
    EXPECT_THROW(AppSounds::of(AppSound(6)), ArgumentOutOfRangeException);
    EXPECT_THROW(AppSounds::of(AppSound(-1)), ArgumentOutOfRangeException);
}

} // namespace
} // namespace vexlane
