#pragma once

#include <optional>

#include <QByteArray>
#include <QtGlobal>

class QIODevice;

namespace vexlane {

/// A PCM sound read from a RIFF/WAVE file: its format and its raw sample bytes.
struct WaveFile {
    quint16 channels = 0;
    /// Samples per second.
    qint32 sampleRate = 0;
    quint16 bitsPerSample = 0;
    /// A copy of the file's "data" chunk (possibly empty); copies of the WaveFile share it.
    QByteArray data;

    /// Bytes per sample frame: channels x bitsPerSample / 8.
    quint16 blockAlign() const { return quint16(channels * bitsPerSample / 8); }

    /// The sound in `bytes`; none when they hold no usable sound. Tolerant: other chunks are
    /// skipped, a truncated "data" chunk keeps the bytes present; "fmt " must come first.
    static std::optional<WaveFile> parse(const QByteArray& bytes);
    /// Reads `device` to its end (it stays open) and parses those bytes.
    static std::optional<WaveFile> parse(QIODevice& device);
};

} // namespace vexlane
