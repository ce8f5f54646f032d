/*
 * Finds the format and samples of a RIFF/WAVE sound in a byte array. The parser checks the 12-byte
 * header, then walks the chunks until "data" ends the search; running out of bytes first yields
 * none.
 */
#include "app/services/WaveFile.h"

#include <QIODevice>

namespace vexlane {

namespace {

quint32 readU32(const char* p)
{
    const auto* u = reinterpret_cast<const uchar*>(p);
    return quint32(u[0]) | quint32(u[1]) << 8 | quint32(u[2]) << 16 | quint32(u[3]) << 24;
}

quint16 readU16(const char* p)
{
    const auto* u = reinterpret_cast<const uchar*>(p);
    return quint16(u[0] | u[1] << 8);
}

bool idIs(const char* p, const char (&id)[5])
{
    return p[0] == id[0] && p[1] == id[1] && p[2] == id[2] && p[3] == id[3];
}

} // namespace

std::optional<WaveFile> WaveFile::parse(const QByteArray& bytes)
{
    // Offsets are 64-bit: a chunk size near 4 GiB must not wrap around.
    const qint64 n = bytes.size();
    const char* p = bytes.constData();
    if (n < 12 || !idIs(p, "RIFF") || !idIs(p + 8, "WAVE"))
        return std::nullopt;

    WaveFile wave;
    bool formatSeen = false;
    qint64 o = 12;
    while (true) {
        if (o + 8 > n)
            return std::nullopt;
        qint64 size = readU32(p + o + 4);
        // Cutting the size to the bytes present keeps every later read inside the buffer.
        if (o + 8 + size > n)
            size = n - (o + 8);
        const char* chunk = p + o;
        // The 16 bytes required cover the last field read: bitsPerSample ends at 24, which is 8 of
        // chunk header plus 16.
        if (idIs(chunk, "fmt ") && size >= 16) {
            wave.channels = readU16(chunk + 10);
            wave.sampleRate = qint32(readU32(chunk + 12));
            wave.bitsPerSample = readU16(chunk + 22);
            formatSeen = true;
        } else if (idIs(chunk, "data")) {
            if (!formatSeen || wave.channels == 0 || wave.bitsPerSample == 0 ||
                wave.sampleRate == 0)
                return std::nullopt;
            wave.data = bytes.sliced(o + 8, size);
            return wave;
        }
        // Chunks start at even offsets: a 5-byte body moves on by 8 + 5 + 1 = 14.
        o += 8 + size + (size & 1);
    }
}

std::optional<WaveFile> WaveFile::parse(QIODevice& device)
{
    return parse(device.readAll());
}

} // namespace vexlane
