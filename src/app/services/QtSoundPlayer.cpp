#include "app/services/QtSoundPlayer.h"

#include <algorithm>

#include <QAudioFormat>
#include <QAudioSink>
#include <QBuffer>
#include <QMediaDevices>
#include <QPointer>

#include "base/Error.h"

namespace vexlane {

SoundVoice::~SoundVoice() = default;

struct QtSoundVoice::Output {
    QBuffer buffer;
    std::unique_ptr<QAudioSink> sink;
};

QtSoundVoice::QtSoundVoice(QObject* parent) : SoundVoice(parent) {}

QtSoundVoice::~QtSoundVoice()
{
    if (m_output && m_output->sink) {
        m_output->sink->disconnect(this);
        m_output->sink->stop();
    }
}

void QtSoundVoice::start(const WaveFile& wave, double volume)
{
    QAudioFormat format;
    format.setSampleRate(wave.sampleRate);
    format.setChannelCount(wave.channels);
    switch (wave.bitsPerSample) {
    case 8:
        format.setSampleFormat(QAudioFormat::UInt8);
        break;
    case 16:
        format.setSampleFormat(QAudioFormat::Int16);
        break;
    case 32:
        format.setSampleFormat(QAudioFormat::Int32);
        break;
    default:
        throw InvalidOperationException(
            QStringLiteral("Unsupported sample size (%1 bits).").arg(wave.bitsPerSample));
    }
    const QAudioDevice device = QMediaDevices::defaultAudioOutput();
    if (device.isNull())
        throw InvalidOperationException(QStringLiteral("No audio output."));

    m_output = std::make_unique<Output>();
    m_output->buffer.setData(wave.data);
    m_output->buffer.open(QIODevice::ReadOnly);
    m_output->sink = std::make_unique<QAudioSink>(device, format);
    m_output->sink->setVolume(std::clamp(volume, 0.0, 1.0));
    connect(m_output->sink.get(), &QAudioSink::stateChanged, this, [this](QAudio::State state) {
        if (m_finished || (state != QAudio::IdleState && state != QAudio::StoppedState))
            return;
        m_finished = true;
        Q_EMIT ended();
    });
    m_output->sink->start(&m_output->buffer);
    if (const QAudio::Error error = m_output->sink->error(); error != QAudio::NoError)
        throw InvalidOperationException(
            QStringLiteral("QAudioSink failed (%1).").arg(qint32(error)));
}

QtSoundPlayer::QtSoundPlayer(Logger logger, VoiceFactory makeVoice, QObject* parent)
    : QObject(parent), m_logger(std::move(logger)), m_makeVoice(std::move(makeVoice))
{
    if (!m_makeVoice)
        m_makeVoice = [] { return std::make_unique<QtSoundVoice>(); };
}

QtSoundPlayer::~QtSoundPlayer() = default;

void QtSoundPlayer::play(const WaveFile& wave, double volume)
{
    if (volume <= 0 || wave.data.isEmpty())
        return;
    std::erase_if(m_voices, [](const auto& voice) { return voice->finished(); });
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
        voice->start(wave, volume);
        m_voices.push_back(std::move(voice));
    } catch (const std::exception& e) {
        m_logger.warn(e, u"Failed to start sound playback");
    }
}

void QtSoundPlayer::release(SoundVoice* voice)
{
    std::erase_if(m_voices, [voice](const auto& v) { return v.get() == voice; });
}

std::unique_ptr<ISoundPlayer> createSoundPlayer(const Logger& logger)
{
    if (QMediaDevices::audioOutputs().isEmpty())
        return std::make_unique<SilentSoundPlayer>();
    return std::make_unique<QtSoundPlayer>(logger);
}

} // namespace vexlane
