#pragma once

#include <functional>
#include <memory>
#include <vector>

#include <QObject>

#include "app/services/ISoundPlayer.h"
#include "base/Logger.h"
#include "base/async/Clock.h"

namespace vexlane {

/// One playing sound on its own output stream.
class SoundVoice : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;
    ~SoundVoice() override;

    /// Starts `wave` at `volume` (0 to 1); throws a vexlane::Error when the output cannot
    /// take it or does not start.
    virtual void start(const WaveFile& wave, double volume) = 0;
    /// Whether the sound has played to its end (or its output stopped).
    virtual bool finished() const = 0;

Q_SIGNALS:
    /// Once, when the sound has ended.
    void ended();
};

/// A voice on the default audio output, played by the audio module (loaded on first use,
/// see audio/AudioOutput.h); a voice that cannot start throws with the module's reason.
class QtSoundVoice final : public SoundVoice {
    Q_OBJECT

public:
    explicit QtSoundVoice(QObject* parent = nullptr);
    ~QtSoundVoice() override;

    void start(const WaveFile& wave, double volume) override;
    bool finished() const override { return m_finished; }

private:
    struct Output;
    std::unique_ptr<Output> m_output;
    bool m_finished = false;
};

/// Plays sounds through the audio module (Qt Multimedia), one voice per sound so that sounds
/// overlap, at most 8 at once (more are dropped). A voice is freed when its sound has ended,
/// or, should its output never say so, once the sound's length plus `EndMarginMs` has
/// passed. Used on the UI thread.
class QtSoundPlayer final : public QObject, public ISoundPlayer {
    Q_OBJECT

public:
    using VoiceFactory = std::function<std::unique_ptr<SoundVoice>()>;
    static constexpr std::size_t MaxVoices = 8;
    static constexpr qint64 EndMarginMs = 2'000;

    /// `makeVoice` makes each voice; empty: QtSoundVoice. `clock`: null for the system's.
    explicit QtSoundPlayer(Logger logger, VoiceFactory makeVoice = {}, Clock* clock = nullptr,
                           QObject* parent = nullptr);
    ~QtSoundPlayer() override;

    void play(const WaveFile& wave, double volume) override;
    /// Voices started and not yet freed.
    std::size_t liveVoices() const { return m_voices.size(); }
    /// How long `wave` plays, in milliseconds (rounded up).
    static qint64 lengthMs(const WaveFile& wave);

private:
    struct Voice {
        std::unique_ptr<SoundVoice> voice;
        Clock::TimerId deadline = 0; // frees the voice should it never report its end
    };

    void release(SoundVoice* voice);
    void drop(Voice& voice);

    Logger m_logger;
    VoiceFactory m_makeVoice;
    Clock& m_clock;
    std::vector<Voice> m_voices;
};

/// The player for this system: QtSoundPlayer when there is an audio output, else a silent
/// one (with a warning when the audio module itself is missing). Loads the audio module.
std::unique_ptr<ISoundPlayer> createSoundPlayer(const Logger& logger);

} // namespace vexlane
