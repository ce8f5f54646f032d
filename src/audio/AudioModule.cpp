// The program's audio module: sounds on the default audio output through Qt Multimedia.
#include <algorithm>
#include <memory>

#include <QAudioFormat>
#include <QAudioSink>
#include <QBuffer>
#include <QMediaDevices>

#include "audio/AudioOutput.h"

namespace vexlane {
namespace {

// Plays one sound per object: the buffer feeds the sink, and m_ended is never reset, so an object
// cannot report a second end. The buffer is declared before the sink and is therefore destroyed
// after it, which keeps the data readable as long as the sink exists.
class SinkOutput final : public AudioOutput {
public:
    ~SinkOutput() override
    {
        // Disconnecting first keeps stop(), which changes the sink's state, from calling ended
        // during destruction.
        if (m_sink) {
            m_sink->disconnect();
            m_sink->stop();
        }
    }

    QString start(const QByteArray& pcm, int sampleRate, int channels, int bitsPerSample,
                  double volume, std::function<void()> ended) override
    {
        QAudioFormat format;
        format.setSampleRate(sampleRate);
        format.setChannelCount(channels);
        // Only these three sizes map to a format; 24, for example, returns the error text before a
        // device is opened.
        switch (bitsPerSample) {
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
            return QStringLiteral("Unsupported sample size (%1 bits).").arg(bitsPerSample);
        }
        const QAudioDevice device = QMediaDevices::defaultAudioOutput();
        if (device.isNull())
            return QStringLiteral("No audio output.");

        // The data is set before opening, since QBuffer ignores setData while it is open.
        m_buffer.setData(pcm);
        m_buffer.open(QIODevice::ReadOnly);
        m_sink = std::make_unique<QAudioSink>(device, format);
        m_sink->setVolume(std::clamp(volume, 0.0, 1.0));
        // Connected before start so that no state change is missed. Idle means the sink ran out of
        // data and Stopped that it halted; one sound can pass through both, so m_ended lets only
        // the first call ended.
        QObject::connect(m_sink.get(), &QAudioSink::stateChanged, m_sink.get(),
                         [this, ended = std::move(ended)](QAudio::State state) {
                             if (m_ended ||
                                 (state != QAudio::IdleState && state != QAudio::StoppedState))
                                 return;
                             m_ended = true;
                             ended();
                         });
        // The sink pulls from the buffer by itself from here on, so the buffer must stay open and
        // unchanged while it plays.
        m_sink->start(&m_buffer);
        if (const QAudio::Error error = m_sink->error(); error != QAudio::NoError)
            return QStringLiteral("QAudioSink failed (%1).").arg(qint32(error));
        return {};
    }

private:
    QBuffer m_buffer;
    std::unique_ptr<QAudioSink> m_sink;
    bool m_ended = false;
};

} // namespace
} // namespace vexlane

// C linkage keeps the symbol name unmangled, so it matches the string in AudioOutput.h. The caller
// owns the returned object and must delete it.
extern "C" Q_DECL_EXPORT vexlane::AudioOutput* vexlane_make_audio_output()
{
    return new vexlane::SinkOutput;
}

// Asks for the device list anew on each call, so the answer follows devices being plugged in or
// removed.
extern "C" Q_DECL_EXPORT bool vexlane_has_audio_output()
{
    return !QMediaDevices::audioOutputs().isEmpty();
}
