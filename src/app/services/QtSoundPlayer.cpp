/*
 * Plays wave data through an audio module loaded at run time, giving each sound a voice of its
 * own. play() prunes finished voices, starts a new one and keeps it with a deadline timer; the
 * slot is freed by the ended signal, the deadline or a later play(), whichever comes first.
 * createSoundPlayer() chooses this player only where the module loads and reports an output, and a
 * silent one otherwise.
 */
#include "app/services/QtSoundPlayer.h"

#include <algorithm>

#include <QCoreApplication>
#include <QLibrary>
#include <QPointer>

#include "audio/AudioOutput.h"
#include "base/Error.h"

namespace vexlane {

namespace {

/// The audio module's entry points, or why there are none.
struct AudioModule {
    MakeAudioOutput make = nullptr;
    HasAudioOutput has = nullptr;
    QString error;
};

/// The audio module next to the program, loaded on first use and kept until the process
/// ends (its outputs live in it).
const AudioModule& audioModule()
{
    // Runs once per process, so a failed load is remembered too: later calls get the same error
    // without another attempt.
    static const AudioModule module = [] {
        AudioModule m;
        // Destroying a QLibrary does not unload it, so the resolved pointers stay valid after this
        // local is gone.
        QLibrary library(QCoreApplication::applicationDirPath() + QStringLiteral("/vexlane_audio"));
        if (!library.load()) {
            m.error = QStringLiteral("The audio module did not load: ") + library.errorString();
            return m;
        }
        m.make = reinterpret_cast<MakeAudioOutput>(library.resolve(kMakeAudioOutput));
        m.has = reinterpret_cast<HasAudioOutput>(library.resolve(kHasAudioOutput));
        // Both or neither: callers test only the one pointer they need, so a half-resolved module
        // must look like none.
        if (!m.make || !m.has) {
            m.make = nullptr;
            m.has = nullptr;
            m.error = QStringLiteral("The audio module lacks its entry points.");
        }
        return m;
    }();
    return module;
}

} // namespace

SoundVoice::~SoundVoice() = default;

struct QtSoundVoice::Output {
    std::unique_ptr<AudioOutput> audio;
};

QtSoundVoice::QtSoundVoice(QObject* parent) : SoundVoice(parent) {}

QtSoundVoice::~QtSoundVoice() = default;

void QtSoundVoice::start(const WaveFile& wave, double volume)
{
    const AudioModule& module = audioModule();
    if (!module.make)
        throw InvalidOperationException(module.error);
    m_output = std::make_unique<Output>();
    m_output->audio.reset(module.make());
    const QPointer<QtSoundVoice> self(this);
    // The output may call this after the voice is gone, which the QPointer detects; m_finished
    // keeps a repeated call from emitting twice.
    auto ended = [self] {
        if (!self || self->m_finished)
            return;
        self->m_finished = true;
        Q_EMIT self->ended();
    };
    const QString failure = m_output->audio->start(wave.data, wave.sampleRate, wave.channels,
                                                   wave.bitsPerSample, volume, std::move(ended));
    if (!failure.isEmpty())
        throw InvalidOperationException(failure);
}

QtSoundPlayer::QtSoundPlayer(Logger logger, VoiceFactory makeVoice, Clock* clock, QObject* parent)
    : QObject(parent), m_logger(std::move(logger)), m_makeVoice(std::move(makeVoice)),
      m_clock(clock ? *clock : Clock::system())
{
    if (!m_makeVoice)
        m_makeVoice = [] { return std::make_unique<QtSoundVoice>(); };
}

QtSoundPlayer::~QtSoundPlayer()
{
    // The deadlines capture `this` and the clock may outlive the player, so none may stay pending.
    for (Voice& voice : m_voices)
        m_clock.cancelTimer(voice.deadline);
}

qint64 QtSoundPlayer::lengthMs(const WaveFile& wave)
{
    // Widened before multiplying, so a large rate cannot overflow an int. A zero rate or block
    // size ends below instead of dividing by zero.
    const qint64 bytesPerSecond = qint64(wave.sampleRate) * wave.blockAlign();
    if (bytesPerSecond <= 0)
        return 0;
    // Rounds up to whole milliseconds: 1,000 bytes at 176,400 bytes per second last about 5.67 ms
    // and give 6.
    return (qint64(wave.data.size()) * 1000 + bytesPerSecond - 1) / bytesPerSecond;
}

void QtSoundPlayer::play(const WaveFile& wave, double volume)
{
    if (volume <= 0 || wave.data.isEmpty())
        return;
    // Done before the limit is tested, since a voice may have finished while its queued ended
    // signal still waits for the event loop.
    std::erase_if(m_voices, [this](Voice& voice) {
        if (!voice.voice->finished())
            return false;
        drop(voice);
        return true;
    });
    // With every slot taken the new sound is dropped, not queued.
    if (m_voices.size() >= MaxVoices)
        return;
    try {
        std::unique_ptr<SoundVoice> voice = m_makeVoice();
        // Freed on the next turn of the event loop (the voice is still inside its signal),
        // unless a later play() has pruned it already.
        connect(
            voice.get(), &SoundVoice::ended, this,
            [this, voice = QPointer<SoundVoice>(voice.get())] {
                if (voice)
                    release(voice);
            },
            Qt::QueuedConnection);
        // If this throws, the voice is still owned by the local pointer alone and takes no slot.
        voice->start(wave, volume);
        // An output that never reports the end (a device gone mid-sound) must not hold its
        // slot for good: eight such voices would silence the program.
        SoundVoice* started = voice.get();
        const Clock::TimerId deadline =
            m_clock.callAfter(lengthMs(wave) + EndMarginMs, [this, started] { release(started); });
        m_voices.push_back(Voice{std::move(voice), deadline});
    } catch (const std::exception& e) {
        m_logger.warn(e, u"Failed to start sound playback");
    }
}

void QtSoundPlayer::drop(Voice& voice)
{
    // Cancelled before the voice is freed; otherwise the timer could later match a new voice at
    // the same address.
    m_clock.cancelTimer(voice.deadline);
    voice.deadline = 0;
}

void QtSoundPlayer::release(SoundVoice* voice)
{
    // The pointer is only compared, never followed, so a voice that was already pruned simply
    // matches nothing.
    std::erase_if(m_voices, [this, voice](Voice& v) {
        if (v.voice.get() != voice)
            return false;
        drop(v);
        return true;
    });
}

std::unique_ptr<ISoundPlayer> createSoundPlayer(const Logger& logger)
{
    const AudioModule& module = audioModule();
    if (!module.has) {
        logger.warn(u"No sound output: {0}", module.error);
        return std::make_unique<SilentSoundPlayer>();
    }
    // A working module on a system without an output is no failure, so the silent player is chosen
    // without a warning.
    if (!module.has())
        return std::make_unique<SilentSoundPlayer>();
    return std::make_unique<QtSoundPlayer>(logger);
}

} // namespace vexlane
