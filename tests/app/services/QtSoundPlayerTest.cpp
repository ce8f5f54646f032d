// The Qt Multimedia player's voice limit, volume and clean-up, over fake voices.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include "app/services/QtSoundPlayer.h"
#include "base/Error.h"
#include "base/async/Clock.h"
#include "common/TestSupport.h"

namespace vexlane {
namespace {

/// What the fake voices saw, shared by the test and every voice it made.
struct VoiceLog {
    std::vector<double> startedVolumes;
    int alive = 0;
    bool failNext = false;
};

class FakeVoice final : public SoundVoice {
public:
    explicit FakeVoice(VoiceLog& log) : m_log(log) { ++m_log.alive; }
    ~FakeVoice() override { --m_log.alive; }

    void start(const WaveFile&, double volume) override
    {
        if (m_log.failNext) {
            m_log.failNext = false;
            throw InvalidOperationException(QStringLiteral("QAudioSink failed (1)."));
        }
        m_log.startedVolumes.push_back(volume);
    }
    bool finished() const override { return m_finished; }
    void end()
    {
        m_finished = true;
        Q_EMIT ended();
    }

private:
    VoiceLog& m_log;
    bool m_finished = false;
};

class QtSoundPlayerTest : public ::testing::Test {
protected:
    VoiceLog log;
    std::vector<FakeVoice*> voices;
    FakeClock clock;
    // Last: its voices report to `log` as they go.
    QtSoundPlayer player{Logger(QStringLiteral("Sound")),
                         [this] {
                             auto voice = std::make_unique<FakeVoice>(log);
                             voices.push_back(voice.get());
                             return voice;
                         },
                         &clock};
    const WaveFile wave{1, 22050, 16, QByteArray(64, '\1')};
};

TEST_F(QtSoundPlayerTest, TheVolumeReachesTheVoiceAsGiven)
{
    player.play(wave, 0.5);
    player.play(wave, 1.0);
    EXPECT_EQ(log.startedVolumes, (std::vector<double>{0.5, 1.0}));
}

TEST_F(QtSoundPlayerTest, NoVoiceForSilenceOrAnEmptySound)
{
    player.play(wave, 0.0);
    player.play(wave, -0.1);
    player.play(WaveFile{1, 22050, 16, {}}, 1.0);
    EXPECT_TRUE(voices.empty());
    EXPECT_EQ(player.liveVoices(), 0u);
}

TEST_F(QtSoundPlayerTest, ANinthSoundIsDroppedUntilOneHasEnded)
{
    for (int i = 0; i < 9; ++i)
        player.play(wave, 0.7);
    EXPECT_EQ(voices.size(), 8u);
    EXPECT_EQ(player.liveVoices(), 8u);

    voices[3]->end();
    player.play(wave, 0.7); // the ended voice is pruned at once
    EXPECT_EQ(voices.size(), 9u);
    EXPECT_EQ(player.liveVoices(), 8u);
    QCoreApplication::processEvents(); // its queued release finds it gone
    EXPECT_EQ(player.liveVoices(), 8u);
    EXPECT_EQ(log.alive, 8);
}

TEST_F(QtSoundPlayerTest, AnEndedVoiceIsFreedOnTheEventLoop)
{
    player.play(wave, 0.7);
    player.play(wave, 0.7);
    voices[0]->end();
    EXPECT_EQ(log.alive, 2); // still inside its own signal
    ASSERT_TRUE(test::spinUntil([&] { return log.alive == 1; }));
    EXPECT_EQ(player.liveVoices(), 1u);
}

TEST_F(QtSoundPlayerTest, VoicesThatNeverReportTheirEndAreFreedAfterTheSoundsLength)
{
    // Eight outputs that never say they ended (a device gone mid-sound).
    for (int i = 0; i < 9; ++i)
        player.play(wave, 0.7);
    ASSERT_EQ(voices.size(), 8u);
    const qint64 deadline = QtSoundPlayer::lengthMs(wave) + QtSoundPlayer::EndMarginMs;
    clock.advance(deadline - 1);
    player.play(wave, 0.7);
    EXPECT_EQ(voices.size(), 8u); // still within the sound's length and margin

    clock.advance(1);
    EXPECT_EQ(log.alive, 0);
    player.play(wave, 0.7); // the ninth plays once the slots time out
    EXPECT_EQ(voices.size(), 9u);
    EXPECT_EQ(player.liveVoices(), 1u);

    // A voice that ended in time leaves no timer behind.
    voices.back()->end();
    FakeClock::settle();
    EXPECT_EQ(player.liveVoices(), 0u);
    EXPECT_EQ(clock.pendingTimers(), 0);
}

TEST(QtSoundPlayerLength, TheLengthOfASoundFromItsFormat)
{
    struct Case {
        WaveFile wave;
        qint64 ms;
    };
    const Case cases[] = {
        {{2, 44100, 16, QByteArray(176400, '\0')}, 1000}, // one second of CD stereo
        {{1, 8000, 8, QByteArray(4000, '\0')}, 500},
        {{1, 22050, 16, QByteArray(64, '\0')}, 2}, // 1.45 ms, rounded up
        {{1, 22050, 0, QByteArray(64, '\0')}, 0},  // no frame size: no length
    };
    for (const Case& c : cases)
        EXPECT_EQ(QtSoundPlayer::lengthMs(c.wave), c.ms) << c.wave.data.size();
}

TEST_F(QtSoundPlayerTest, AVoiceThatCannotStartIsLoggedAndFreed)
{
    ScopedLogCapture capture;
    log.failNext = true;
    player.play(wave, 0.7);
    EXPECT_EQ(player.liveVoices(), 0u);
    EXPECT_EQ(log.alive, 0);
    ASSERT_EQ(capture->records().size(), 1u);
    EXPECT_EQ(capture->records()[0].level, LogLevel::Warn);
    EXPECT_EQ(capture->records()[0].message, QStringLiteral("Failed to start sound playback"));
    EXPECT_EQ(capture->records()[0].exception,
              QStringLiteral("InvalidOperationException: QAudioSink failed (1)."));

    player.play(wave, 0.7); // the next sound plays
    EXPECT_EQ(player.liveVoices(), 1u);
}

} // namespace
} // namespace vexlane
