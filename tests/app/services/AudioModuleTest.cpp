// The audio module the program loads on its first sound: its entry points and its answer
// for a sample size it cannot play, loaded from where it was built; and the program's voice
// and player where the module is not next to the program (as next to this test program).
#include <gtest/gtest.h>

#include <memory>

#include <QLibrary>

#include "app/services/QtSoundPlayer.h"
#include "audio/AudioOutput.h"
#include "base/Error.h"
#include "base/Logger.h"

namespace vexlane {
namespace {

using namespace Qt::StringLiterals;

TEST(AudioModule, ItsOutputRefusesASampleSizeItCannotPlay)
{
    QLibrary library(QStringLiteral(VEXLANE_AUDIO_MODULE));
    ASSERT_TRUE(library.load()) << library.errorString().toStdString();
    auto make = reinterpret_cast<MakeAudioOutput>(library.resolve(kMakeAudioOutput));
    ASSERT_NE(make, nullptr);
    ASSERT_NE(library.resolve(kHasAudioOutput), nullptr);
    for (const int bits : {0, 24, 64}) {
        SCOPED_TRACE(bits);
        std::unique_ptr<AudioOutput> output(make());
        bool ended = false;
        EXPECT_EQ(output->start(QByteArray(64, '\1'), 22050, 1, bits, 0.5, [&] { ended = true; }),
                  u"Unsupported sample size (%1 bits)."_s.arg(bits));
        EXPECT_FALSE(ended);
    }
}

TEST(AudioModule, WithoutItAVoiceFailsWithTheReasonAndThePlayerIsSilent)
{
    ScopedLogCapture log;
    const WaveFile wave{1, 22050, 16, QByteArray(64, '\1')};
    QtSoundVoice voice;
    QString failure;
    try {
        voice.start(wave, 0.5);
    } catch (const InvalidOperationException& e) {
        failure = QString::fromUtf8(e.what());
    }
    EXPECT_TRUE(failure.startsWith(u"The audio module did not load: "_s)) << failure.toStdString();
    EXPECT_FALSE(voice.finished());

    const std::unique_ptr<ISoundPlayer> player = createSoundPlayer(Logger(u"Sound"_s));
    EXPECT_EQ(dynamic_cast<QtSoundPlayer*>(player.get()), nullptr);
    player->play(wave, 1.0);
    ASSERT_EQ(log->messages().size(), 1);
    EXPECT_EQ(log->messages().front(), u"No sound output: "_s + failure);
}

} // namespace
} // namespace vexlane
